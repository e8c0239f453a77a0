// The pause menu of a level ("window_ingamemenu"): resume, back to the main
// menu, help, quit (asked again in a message box), and practice of the part
// being played (back to the practice screen while a part loops).
#pragma once
#include <memory>

#include "gui/controls.h"
#include "gui/dialog.h"

class TInGameMenu : public TDialog {
public:
    static constexpr int Button_RESUME_ID = 1;
    static constexpr int Button_EXIT_TO_MENU_ID = 2;
    static constexpr int Button_QUIT_GAME_ID = 3;
    static constexpr int Button_HELP_ID = 4;
    static constexpr int Button_PRACTISE_ID = 5;

    TButtonWidgetRef BUTTON_RESUME, BUTTON_EXIT_TO_MENU;
    // Opened because the sound device went away: says so, and says when it is back.
    bool SoundLost = false;

    TInGameMenu();

    int AddedToManager() override;
    int Draw() override;
    int RemovedFromManager() override;
    int OnShow() override;
    int DePress(int id) override;
    // Esc (or a controller's back) resumes; the focus starts on "resume".
    int NavCommand(int cmd) override;
    TWidget* DefaultFocus() override { return BUTTON_RESUME.get(); }
};
using TInGameMenuRef = std::shared_ptr<TInGameMenu>;

// Pauses the level (Game->PauseGame()) and opens the pause menu over it;
// soundLost: because the sound device went away.
std::shared_ptr<TInGameMenu> ShowInGameMenu(bool soundLost = false);
