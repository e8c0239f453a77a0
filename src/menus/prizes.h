// Prizes: eighteen kinds, each watching the event words of play ("notepick",
// "starclick", ...). The first time a profile earns one it is stored under its
// class name, pops up on screen and is queued for the results window. Also the
// prize icon widget and the prizes window of the main menu.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "base/values.h"
#include "gui/controls.h"
#include "gui/dialog.h"
#include "gui/widget.h"
#include "platform/gfx.h"

// The base of every prize kind. Event() answers 1 when this word earns it.
class TPrize {
public:
    plat::ImageRef Image;
    int Label = 0;  // string table entry of its name

    virtual ~TPrize() = default;
    virtual int Event(const std::string& event);
};
using TPrizeRef = std::shared_ptr<TPrize>;

// A prize earned when a count reaches its target exactly: `Up` adds one,
// `Reset` starts the count again.
class TCountedPrize : public TPrize {
public:
    int Count = 0;
    int Value = 0;  // the target
    std::string Up, Reset;

    int Event(const std::string& event) override;

protected:
    TCountedPrize(int label, const plat::ImageRef& image, const char* up, const char* reset, int target);
};

// A prize earned by one event word.
class TSingleEventPrize : public TPrize {
public:
    std::string Word;
    int Event(const std::string& event) override;

protected:
    TSingleEventPrize(int label, const plat::ImageRef& image, const char* word);
};

// The class names are what a profile stores; they must not change.
class TPRIZE_10STARS : public TCountedPrize {
public:
    TPRIZE_10STARS();
};
class TPRIZE_20STARS : public TCountedPrize {
public:
    TPRIZE_20STARS();
};
class TPRIZE_10LINES : public TCountedPrize {
public:
    TPRIZE_10LINES();
};
class TPRIZE_20LINES : public TCountedPrize {
public:
    TPRIZE_20LINES();
};
class TPRIZE_10MELODY : public TCountedPrize {
public:
    TPRIZE_10MELODY();
};
class TPRIZE_20MELODY : public TCountedPrize {
public:
    TPRIZE_20MELODY();
};
class TPRIZE_30MELODY : public TCountedPrize {
public:
    TPRIZE_30MELODY();
};
class TPRIZE_25SERIES : public TCountedPrize {
public:
    TPRIZE_25SERIES();
};
class TPRIZE_50SERIES : public TCountedPrize {
public:
    TPRIZE_50SERIES();
};
class TPRIZE_75SERIES : public TCountedPrize {
public:
    TPRIZE_75SERIES();
};
class TPRIZE_100SERIES : public TCountedPrize {
public:
    TPRIZE_100SERIES();
};
class TPRIZE_X2 : public TSingleEventPrize {
public:
    TPRIZE_X2();
};
class TPRIZE_X4 : public TSingleEventPrize {
public:
    TPRIZE_X4();
};
// A level's notes all caught: "notesended" with no "notefail" before it.
class TPRIZE_ALLNOTES : public TPrize {
public:
    int CountFails = 0;
    TPRIZE_ALLNOTES();
    int Event(const std::string& event) override;
};
class TPRIZE_NOTES : public TSingleEventPrize {
public:
    TPRIZE_NOTES();
};
class TPRIZE_LINES : public TSingleEventPrize {
public:
    TPRIZE_LINES();
};
class TPRIZE_MELODY : public TSingleEventPrize {
public:
    TPRIZE_MELODY();
};
class TPRIZE_LONG : public TSingleEventPrize {
public:
    TPRIZE_LONG();
};

// One fresh instance of every kind, in the fixed order (the order of the
// prizes window and of awarding within one event).
std::vector<TPrizeRef> MakeAllPrizes();

// A prize icon: a pop-up during play (fades out over its last second), an
// icon of the results window, or an entry of the prizes window.
class TPrizeWidget : public TWidget {
public:
    plat::ImageRef Image;
    int StartTime = 0;      // trunc(GameTime) at creation
    int HideAfterTime = 0;  // lifetime in ms; 0 or less stays until removed
    float Alpha = 1.0f;
    int Label = 0;  // name shown when hovered in the prizes window; 0 = none

    // Centred on p.x with its top at p.y; registered and listed in PrizeWidgets.
    static std::shared_ptr<TPrizeWidget> Create(const TVector& p, const plat::ImageRef& image, int lifetime);
    // The first of 100, 174, 248, ... that is no listed icon's top.
    static int GetActivePrizesHeight();
    int Update(float f) override;
    int Draw() override;
    // In the prizes window the keys walk the icons to read their names.
    bool Focusable() const override { return Label > 0; }
    // Leaves the widget manager and PrizeWidgets.
    int remove();
    // Every listed icon leaves (a level stopped).
    static void RemoveAll();
};
using TPrizeWidgetRef = std::shared_ptr<TPrizeWidget>;

// The prizes of the level being played. Never instantiated: class-level lists.
class TPrizesControl {
public:
    static constexpr int kMaxLevelPrizes = 5;
    static inline std::vector<TPrizeRef> PendingPrizes;       // may still fire this level
    static inline std::vector<TPrizeRef> LevelPrizes;         // newly won, at most 5, in order won
    static inline std::vector<TPrizeWidgetRef> PrizeWidgets;  // every live icon

    // Fresh counters at the start of a level.
    static void CreatePrizes();
    // An event word of play (any case).
    static void SendEvent(const std::string& event);
    // Sum over LevelPrizes of (icon width + 10).
    static int CollectedWidth();
};

// "window_prizes": every kind, those the current profile lacks at half alpha,
// the name of the hovered one under them.
class TPrizesWindow : public TDialog {
public:
    static constexpr int Button_OK_ID = 1;
    std::u16string PrizeLabel;

    TPrizesWindow();
    int AddedToManager() override;
    int RemovedFromManager() override;
    int OnShow() override;
    int Update(float f) override;
    int Draw() override;
    int DePress(int id) override;
    int NavCommand(int cmd) override;  // Esc closes
    TWidget* DefaultFocus() override { return BUTTON_OK.get(); }
    TButtonWidgetRef BUTTON_OK;
};
using TPrizesWindowRef = std::shared_ptr<TPrizesWindow>;

// Opens the prizes window (the main menu's "scores").
TPrizesWindowRef ShowPrizesWindow();

// Whether the current profile owns the prize kind of that class name (false
// without a profile).
bool ProfileHasPrize(const std::string& typeName);
