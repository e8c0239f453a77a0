// The main menu: a landscape with a turning sun and walking animals, a frame
// that rises and a logo that drops in with a bounce, five buttons flying in
// from the sides, a help line under the frame, the player's name with a
// change-player link, and two statues whose eyes follow the mouse.
#pragma once
#include <array>
#include <functional>
#include <memory>
#include <string>

#include "base/values.h"
#include "fx/curves.h"
#include "gui/controls.h"
#include "gui/dialog.h"
#include "menus/menusound.h"  // the menu music the menu starts
#include "menus/quit.h"       // MenuTerminate, which the start-up sets
#include "menus/statue.h"
#include "platform/gfx.h"
#include "platform/sound.h"

class TMainMenu;

// One element flying to a target: it speeds up as it goes, snaps onto the
// target, rings around it with its bounce (if it has one), then settles.
class TAccelObject {
public:
    float accel = 5.0f;
    float SpeedAccel = 0.2f;
    std::shared_ptr<TImpulse> impulse;  // the bounce running now
    int Stopped = 0;
    float Target = 0;
    std::shared_ptr<TImpulse> ObjectImpulse;  // the bounce started on arrival
    int Death = 0;

    // A bounce of (scale, attenuation, speed); scale 0 means none.
    static std::shared_ptr<TAccelObject> Create(float target, float speedAccel, float bounceScale = 0,
                                                float bounceAttenuation = 0.6f, float bounceSpeed = 0.15f);
    // Moves pos by one step; dir +1 towards larger values, -1 towards smaller.
    int Update(float f, float& pos, int dir);
    int IsDeath() const { return Death; }
};
using TAccelObjectRef = std::shared_ptr<TAccelObject>;

// The help line under the frame; fades between texts.
class THelpText : public TWidget {
public:
    float alpha = 0;
    std::u16string text;
    int state = 0;  // 0 hidden, 1 fading in, 2 shown, 3 fading out

    THelpText();
    int SetText(const std::u16string& s);
    int Update(float f) override;
    int Draw() override;
};
using THelpTextRef = std::shared_ptr<THelpText>;

// The running show or hide animation of the menu.
class TMainMenuUpdater {
public:
    TMainMenu* menu = nullptr;  // owns this updater
    int state = 0;              // 1 showing, 2 hiding
    int Stage = 0;
    TAccelObjectRef FrameAccel, LogoAccel, ClassicAccel, OptionsAccel, HelpAccel, ScoresAccel, QuitAccel;
    int Death = 0;  // a hide animation has finished

    static std::shared_ptr<TMainMenuUpdater> Create(TMainMenu* menu);
    int StartShow();
    int StartHiding();
    int Update(float f);
    int UpdateShowing(float f);
    int UpdateHiding(float f);
    int IsDeath() const { return Death; }
    int IsHiding() const { return state == 2 ? 1 : 0; }
    int IsShowing() const { return state == 1 ? 1 : 0; }
};
using TMainMenuUpdaterRef = std::shared_ptr<TMainMenuUpdater>;

class TMainMenu : public TDialog {
public:
    static constexpr int Button_MODE1_ID = 1;
    static constexpr int Button_OPTIONS_ID = 4;
    static constexpr int Button_SCORES_ID = 5;
    static constexpr int Button_HELP_ID = 6;
    static constexpr int Button_QUIT_ID = 7;
    static constexpr int USER_LINK_ID = 8;
    static constexpr int Button_LOGO_ID = 9;
    static constexpr int FREE_PLAY_LINK_ID = 10;
    static constexpr int kKeyHide = 72;  // H
    static constexpr int kKeyShow = 83;  // S

    TButtonWidgetRef Button_MODE1, Button_OPTIONS, Button_SCORES, Button_HELP, Button_QUIT;
    TButtonWidgetRef Button_LOGO;
    THelpTextRef HelpText;
    TMainMenuUpdaterRef MainMenuUpdater;
    float IMAGE_FRAME_Y = 0;
    float IMAGE_LOGO_Y = 0;
    THyperLinkRef UserLink;
    THyperLinkRef FreePlayLink;  // opens the song list
    std::array<float, 3> AnimalX{};
    std::shared_ptr<TStatue> StatueLeft, StatueRight;
    // The landscape, frame, logo and player's line as one picture, redrawn
    // each frame under the animals (and the sun when the frame leaves it in sight).
    plat::LayerCache StillLayers;

    TMainMenu();
    ~TMainMenu() override;

    int AddedToManager() override;
    int RemovedFromManager() override;
    // Restarts the show animation and shows the menu (back from the map or a level).
    int Show();
    int StartShow();
    int StartHiding();
    int Update(float f) override;
    int Draw() override;
    int DePress(int id) override;
    int EventMouseOver(int id) override;
    int EventMouseLeave(int id) override;
    int InputFinished(int id, const std::u16string& text) override;
    // The focus starts on the big button; Esc asks whether to leave.
    TWidget* DefaultFocus() override { return Button_MODE1.get(); }
    int NavCommand(int cmd) override;

private:
    // cut: the landscape, the frame and the logo as the strips the moving parts reach.
    void DrawLandscape(bool moving, bool cut = false);
    void CutReach();
    void DrawMoving(const plat::DrawState& base);
    uint64_t StillKey() const;
    bool SunHidden() const;
    uint64_t lastStillKey_ = 0;
    bool sunHidden_ = false;
    float sunAngle_ = 0;
    // Under and over the moving parts, only what they can reach is drawn
    // again each frame: those strips of the big pictures are all that needs
    // to stay a texture once the still layers are kept.
    struct Cut {
        plat::ImageRef from, image;
        float x = 0, y = 0;  // where the strip is drawn
    };
    Cut backCut_, foreCut_, frameCut_;
    plat::IRect cutReach_{};
    float cutFrameY_ = 0;
    // Called (through lang::Listen) after the language changed: captions,
    // the player link, the help line and the story map's buttons read their
    // words again. Pictures with words were already swapped by then.
    int LanguageChanged();
    int LanguageListener = 0;
};
using TMainMenuRef = std::shared_ptr<TMainMenu>;

extern TMainMenuRef MainMenu;
// The file the logo button opens with the desktop's handler, when it exists.
inline constexpr const char* kWebsiteFile = "website.url";
