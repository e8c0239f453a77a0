// The help window ("window_help"): seven pages of pictures with previous and
// next buttons (the arrow keys turn them too). Opens on page 1 every time.
#pragma once
#include <memory>

#include "gui/controls.h"
#include "gui/dialog.h"

class THelp : public TDialog {
public:
    static constexpr int Button_OK_ID = 1;
    static constexpr int Button_LEFT_ID = 2;
    static constexpr int Button_RIGHT_ID = 3;
    static constexpr int kPages = 7;

    TButtonWidgetRef BUTTON_LEFT, BUTTON_RIGHT, BUTTON_OK;
    int CurrentScreen = 1;  // 1..kPages

    THelp();

    int AddedToManager() override;
    int DePress(int id) override;
    // Left and right turn the pages, Esc closes; the focus starts on "ok".
    int NavCommand(int cmd) override;
    TWidget* DefaultFocus() override { return BUTTON_OK.get(); }
    int OnShow() override;
    int Draw() override;
};
using THelpRef = std::shared_ptr<THelp>;

// Opens the help window. Called by the main menu and the pause menu.
std::shared_ptr<THelp> ShowHelp();
