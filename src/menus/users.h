// The small windows around the profiles and the menus: the player list
// (TUserOptions, declared with the profile list in menus/profiles.h), the
// one-line name entry box and the message box with one or two buttons.
// Each reports to a listener widget: the name box through
// InputFinished(InputID, text), the message box through DePress(15001 or 15002).
#pragma once
#include <memory>
#include <string>

#include "gui/controls.h"
#include "gui/dialog.h"
#include "menus/profiles.h"
#include "platform/gfx.h"

// Where a player's name is shown, and how much room it has there: the list
// of the player list window, and the "playing as" line of the main menu
// (which holds the line's caption too).
constexpr int kPlayerListWidth = 214;
constexpr int kPlayerLineWidth = 300;

// "window_inputbox": a name typed from the keyboard. Enter or "ok" hands the
// text to the listener, Esc hands it the empty text; the box closes either way.
class TInputBox : public TDialog {
public:
    static constexpr int Button_OK_ID = 1;

    std::u16string Name;  // typed so far
    TListenerRef Listener;
    TButtonWidgetRef Button_OK;
    plat::ImageFontRef InputFont;  // FONT_MAIN
    int InputID = 0;

    TInputBox();

    int AddedToManager() override;
    int DePress(int id) override;
    int Update(float f) override;
    int Draw() override;
    int Resize(int x, int y, int width, int height) override;
    int OK();
    int CANCEL();
    bool TakesTyping() const override { return true; }  // Space is part of a name
    // True when the name fits everywhere it will be shown: in this box (with
    // its cursor), on a line of the player list and on the main menu's
    // "playing as" line. Typing stops at the first character that would not.
    bool NameFits(const std::u16string& name) const;
};
using TInputBoxRef = std::shared_ptr<TInputBox>;

// "messagebox": a word-wrapped text and one or two buttons ("button_1",
// "button_2"). Enter acts as the first button, Esc as the second (when there
// is one). The box closes, then the listener gets DePress(button id).
class TMessageBox : public TDialog {
public:
    static constexpr int Button_1_ID = 15001;
    static constexpr int Button_2_ID = 15002;

    TListenerRef Listener;
    TButtonWidgetRef Button_1, Button_2;
    std::u16string Text;
    int ButtonsCount = 1;
    std::u16string ButtonName1, ButtonName2;

    TMessageBox();

    int AddedToManager() override;
    int Resize(int x, int y, int width, int height) override;
    int Update(float f) override;
    int DePress(int id) override;
    int Draw() override;
    int RemovedFromManager() override;
};
using TMessageBoxRef = std::shared_ptr<TMessageBox>;

// Opens the player list. Called by the main menu's change-player link.
TUserOptionsRef ShowUserOptions();
// Opens a name box reporting to `listener` (may be null).
TInputBoxRef ShowInputBox(TWidget* listener);
// Opens a message box with these fields set before it is built; callers may
// add more content to the returned box (BuildStatics of "window_exit").
TMessageBoxRef ShowMessageBox(TWidget* listener, const std::u16string& text, int buttonsCount,
                              const std::u16string& caption1, const std::u16string& caption2);
