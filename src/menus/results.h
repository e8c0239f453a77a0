// The end of a level: the results window that counts the points up category
// by category, lays out the prizes won and fills up to three stars; and the
// window shown instead of a further level when the story is finished.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/values.h"
#include "fx/curves.h"
#include "game/level.h"
#include "gui/controls.h"
#include "gui/dialog.h"

// The full-screen layer of the counters' bursts, a child of the results window.
class TLevelCompleteEffects : public TWidget {
public:
    TLevelCompleteEffects();
    // A burst of EFFECT_COUNTER at pos, in the results window's coordinates.
    int AddPointsEffect(const TVector& pos);
    int Update(float f) override;
    int Draw() override;
};

class TLevelComplete : public TDialog {
public:
    static constexpr int Button_MENU_ID = 1;
    static constexpr int Button_REPLAY_ID = 2;
    static constexpr int Button_NEXT_ID = 3;
    TButtonWidgetRef BUTTON_NEXT;

    TLinearValueRef Notes, Stars, Frets, Melodies, Accuracy, TotalScore, StarsForLevel;
    int IsHiScore = 0;
    int LabelsShowingState = 0;  // step of the counting sequence, 0..7
    // Every counter, prize and star is in place (or the window counts nothing).
    bool CountedUp() const { return !Notes || LabelsShowingState >= 7; }
    std::shared_ptr<TLevelCompleteEffects> EffectsLayer;
    int PrizesX = 0;        // x of the next prize icon, in the window
    int PrizesAddTime = 0;  // system-clock ms of the last icon; 0 = none yet
    int FinalLevel = 0;

    // Once the window holds still, everything under its buttons and bursts:
    // the level behind it, the frame, titles, counters, prizes and stars.
    plat::LayerCache StillLayers;

    TLevelComplete();
    int AddedToManager() override;
    int RemovedFromManager() override;
    int Update(float f) override;
    int Draw() override;
    bool CoversWidgetsBelow() override;
    int OnShow() override;
    int DePress(int id) override;
    // Esc goes back as "menu" does; the focus starts on "next".
    int NavCommand(int cmd) override;
    TWidget* DefaultFocus() override { return BUTTON_NEXT.get(); }

    int AddNextPrize();
    int UpdateLabels();
    // The end of the label's text, in window coordinates; null without such a label.
    TVectorRef GetLabelPos(const std::string& labelId);

private:
    void FinishCounter(const std::string& labelId);
    // Changes whenever anything the still layers show changes.
    uint64_t StillKey() const;
    void DrawOwn();
    // The children that hold still (all but the buttons and the bursts) and
    // the prize icons laid out over the window.
    std::vector<TWidget*> StillWidgets() const;
    void KeepStillWidgetsInLayers(bool kept);
    // The window's body where its centre tile hides everything under it
    // (empty when that tile lets anything through).
    plat::IRect OpaqueBody();
    void DrawMovingUnder();
    // Where the widgets under the window change by the clock alone; false
    // when one of them may change anywhere.
    bool MovingUnder(std::vector<plat::IRect>& reach) const;

    std::vector<std::weak_ptr<TWidget>> PrizeIcons;
    uint64_t lastStillKey_ = 0;
    int bodyOpaque_ = -1;  // -1 not looked at yet
};
using TLevelCompleteRef = std::shared_ptr<TLevelComplete>;

// "window_gameover": the story is finished; "ok" returns to the map.
class TGameOver : public TDialog {
public:
    static constexpr int Button_OK_ID = 1;
    TGameOver();
    int AddedToManager() override;
    int OnShow() override;
    int DePress(int id) override;
    int NavCommand(int cmd) override;
    TWidget* DefaultFocus() override { return BUTTON_OK.get(); }
    TButtonWidgetRef BUTTON_OK;
};
using TGameOverRef = std::shared_ptr<TGameOver>;

// Opens the results of a finished level. The accuracy is clamped into
// 0..100 (also in stat). finalLevel is 1 after the last level of the story.
TLevelCompleteRef ShowLevelComplete(const TLevelStatRef& stat, int finalLevel);
TGameOverRef ShowGameOver();
