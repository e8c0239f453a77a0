/*
 * Runs the pause menu shown over a level. ShowInGameMenu pauses the game before setting up the
 * window. When sound is lost, it makes the menu taller and recentres it so Draw has room for the
 * sound message under the buttons. The buttons resume, go back to the main menu (ending practice
 * first), practise the current part, open help on top, or ask about quitting through a message box
 * whose first button's press arrives back in DePress. Removing the menu flushes pending keys.
 */
#include "menus/ingame.h"

#include "base/globals.h"
#include "data/strings.h"
#include "fx/bindings.h"
#include "game/level.h"
#include "gui/layout.h"
#include "menus/help.h"
#include "menus/menusound.h"
#include "menus/practice.h"
#include "menus/quit.h"
#include "menus/users.h"
#include "platform/input.h"
#include "platform/sound.h"

namespace {
// Null when no level exists, so every caller here checks the pointer before using it.
TGame* PlayingGame() { return Game.get(); }
// "The sound device was lost..." and "The sound is back...".
constexpr int kSoundLostText = 900, kSoundBackText = 901;
// The menu's buttons end here; a taller menu shows the sound's message under them.
constexpr int kButtonsEnd = 400, kWithMessageHeight = 500;
}  // namespace

TInGameMenu::TInGameMenu() { id = "window_ingamemenu"; }

int TInGameMenu::AddedToManager() {
    BuildStatics(this, "");
    BUTTON_RESUME = BuildButton(this, "resume", Button_RESUME_ID, 1);
    BUTTON_EXIT_TO_MENU = BuildButton(this, "exit_to_menu", Button_EXIT_TO_MENU_ID, 1);
    BuildButton(this, "quitgame", Button_QUIT_GAME_ID, 1);
    BuildButton(this, "help", Button_HELP_ID, 1);
    BuildButton(this, "practise", Button_PRACTISE_ID, 1);
    return TDialog::AddedToManager();
}

int TInGameMenu::RemovedFromManager() {
    TDialog::RemovedFromManager();
    // Flushing after the base removal drops presses still queued from the menu.
    plat::GetInput().FlushKeys();
    return 0;
}

int TInGameMenu::OnShow() {
    PlayMenuSound(SOUND_MENU_DIALOGOPEN);
    return 0;
}

int TInGameMenu::DePress(int pressed) {
    auto self = weak_from_this().lock();
    // close first checks that the manager still holds the menu, so calling it again after the menu
    // is gone does nothing.
    auto close = [&] {
        if (self && WidgetManager->Contains(self.get())) WidgetManager->RemoveWidget(self);
    };
    switch (pressed) {
        case Button_RESUME_ID:
            // Without sound the level stays paused (the menu says why).
            if (plat::GetAudio().DeviceLost()) break;
            if (TGame* g = PlayingGame()) g->ResumeGame();
            close();
            break;
        case Button_EXIT_TO_MENU_ID:
            if (PracticeRunning()) EndPractice();
            if (TGame* g = PlayingGame()) g->ExitToMainMenu();
            close();
            break;
        case Button_PRACTISE_ID:
            close();
            // If PractiseCurrentPart returns false, the level resumes instead of staying paused
            // with its menu already closed.
            if (!PractiseCurrentPart())
                if (TGame* g = PlayingGame()) g->ResumeGame();
            break;
        case Button_HELP_ID:
            ShowHelp();  // over the pause menu, which stays open
            break;
        case Button_QUIT_GAME_ID: {
            // The same question as the main menu's quit.
            TMessageBoxRef box = ShowMessageBox(this, GetString(62), 2, GetString(60), GetString(61));
            BuildStatics(box.get(), "window_exit");
            break;
        }
        // The quit box was opened with this menu passed in, and its first button's press comes
        // back here.
        case TMessageBox::Button_1_ID: QuitGame(); break;
        default: break;
    }
    return 0;
}

int TInGameMenu::NavCommand(int cmd) {
    if (cmd != NAV_BACK) return 0;
    // Back behaves exactly like resume, so while the sound device is lost it leaves the menu open.
    DePress(Button_RESUME_ID);
    return 1;
}

int TInGameMenu::Draw() {
    TDialog::Draw();
    auto& audio = plat::GetAudio();
    // Only a menu opened for lost sound shows a message; it switches to the second text once the
    // device returns.
    if (!SoundLost) return 0;
    // Under the buttons: why the level waits, or that it need not any more.
    const std::u16string text = GetString(audio.DeviceLost() ? kSoundLostText : kSoundBackText);
    auto& g = plat::Gfx();
    TGraphicsStateGuard keep;
    g.SetBlend(plat::BLEND_ALPHA);
    if (FONT_HELP) g.SetImageFont(FONT_HELP);
    g.SetColor(250, 232, 190);
    DrawTextBlock(16, float(kButtonsEnd) + 12, text, _width - 32, 1, 1);
    return 0;
}

std::shared_ptr<TInGameMenu> ShowInGameMenu(bool soundLost) {
    auto menu = std::make_shared<TInGameMenu>();
    // The flag is set when the caller asks for it or the device is already gone, and it does not
    // change afterwards.
    menu->SoundLost = soundLost || plat::GetAudio().DeviceLost();
    if (TGame* g = PlayingGame()) g->PauseGame();
    SetupWindow(menu);
    // The height grows to 500 only after SetupWindow, so the menu is centred again for its new
    // size.
    if (menu->SoundLost) {
        menu->_height = kWithMessageHeight;
        menu->CenterToScreen();
    }
    return menu;
}
