// ri-menuview-dialogs <scene> <screenshot.png> [options]
//
// Shows one of the small windows the way the game opens them (the resource
// list, the scopes "Init", "ORV", "Menu" and "Gryph", gui.xml, the string
// table, the real menu and window classes), runs frames on a steady 17 ms
// clock and saves the last one. Run it in a data folder. Nothing is written
// there: the profiles live in memory and saving is switched off.
//
// Scenes:
//   options      the options window over the main menu
//   help         the help window, page 1 (--page N for another page)
//   users        the player list with three profiles
//   users-full   the player list with five profiles ("new" is off)
//   delete       the delete confirmation over the player list
//   name         the name box with a name being typed, over the main menu
//   pause        the pause menu over a level being played
//   quit         the quit question of the pause menu
//   timing       the timing page over the options (--phase idle|clicking|done)
//   controls     the controls page over the options, waiting for the pause key
//                and telling of a key another action has
//   switch       the options window across a switch to full screen and back
//                (the display modes of the options' OK, without saving)
//
// Options:
//   --frames N     frames to run after the window opens (default 60)
//   --mouse X Y    where the pointer rests (default: over the first button)
//   --full         full screen; the screenshot is the whole screen at its size
//   --page N       help page to show
//   --phase P      timing page: idle, clicking (mid-way, clicks 30 ms late) or done
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/globals.h"
#include "data/resources.h"
#include "data/strings.h"
#include "fx/bindings.h"
#include "fx/particles.h"
#include "game/hooks.h"
#include "game/level.h"
#include "gui/layout.h"
#include "menus/controlspage.h"
#include "menus/help.h"
#include "menus/ingame.h"
#include "menus/mainmenu.h"
#include "menus/menuhooks.h"
#include "menus/options.h"
#include "menus/profiles.h"
#include "menus/timing.h"
#include "menus/users.h"
#include "menuview.h"
#include "platform/platform.h"

namespace {

int Usage() {
    std::fprintf(
        stderr,
        "usage: ri-menuview-dialogs options|help|users|users-full|delete|name|pause|quit|timing|controls|switch "
        "out.png "
        "[--frames N] [--mouse X Y] [--page N]\n");
    return 2;
}

std::shared_ptr<plat::ManualClock> Clock;

// Frames of the game loop without presenting, to let animations settle.
void RunFrames(int n, float mx, float my) {
    auto& input = plat::GetInput();
    for (int f = 0; f < n; ++f) {
        plat::ProcessEvents();
        input.FeedMouseMove(mx, my);
        input.FeedFocus(true);
        GameClock.Advance(17);
        FrameClockMs = Clock->Millisecs();
        WidgetManager->Update(1);
        input.EndFrame();
        Clock->Advance(17);
    }
}

void MakeProfiles(std::initializer_list<const char16_t*> names, int current) {
    for (const char16_t* n : names) TUserOptions::CreateUser(n);
    CurrentUser = UserList[size_t(current - 1)];
}

// The centre of a widget, for the pointer to rest on.
void Over(const TWidgetRef& w, float& mx, float& my) {
    if (!w || mx >= 0) return;
    mx = w->_x + float(w->_width) / 2;
    my = w->_y + float(w->_height) / 2;
}

// The main menu after its show animation, behind the window.
void MainMenuBehind() {
    CreateMenus();
    MainMenu->Show();
    RunFrames(200, 400, 580);
}

// A level of the story started and played for a few seconds.
bool LevelBehind() {
    CreateMenus();
    Game = std::make_shared<TGame>();
    Game->Resize(0, 0, plat::kScreenW, plat::kScreenH);
    WidgetManager->AddWidget(Game);
    Game->SetHided(1);
    MainMenu->SetHided(1);
    Game->LevelInfo = hooks::GetLevelById(3);
    if (!Game->LevelInfo || !Game->StartLevel(0)) {
        std::fprintf(stderr, "ri-menuview-dialogs: the level did not start; the main menu stands in\n");
        MainMenu->Show();
        RunFrames(200, 400, 580);
        return false;
    }
    RunFrames(420, 400, 520);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return Usage();
    const std::string scene = argv[1], out = argv[2];
    int frames = 60, page = 1;
    std::string phase = "idle";
    float mx = -1, my = -1;
    for (int i = 3; i < argc; ++i) {
        if (std::string(argv[i]) == "--page" && i + 1 < argc)
            page = std::clamp(std::atoi(argv[++i]), 1, THelp::kPages);
        else if (std::string(argv[i]) == "--phase" && i + 1 < argc)
            phase = argv[++i];
        else if (!menuview::ReadViewOption(argc, argv, i, frames, mx, my))
            return Usage();
    }

    const menuview::KeepUserFile keepUserFile;
    FatalResourceHook = [](const std::string& path) { std::fprintf(stderr, "%s not found\n", path.c_str()); };
    Clock = menuview::StartSteadyClock();
    if (!TOptions::SetWindowed()) {
        std::fprintf(stderr, "ri-menuview-dialogs: no display\n");
        return 1;
    }
    menuview::LoadMenuContent("ri-menuview-dialogs");
    InstallProfileHooks();
    // The data folder is somebody's game: keep its User.dat as it is.
    GameHooks.SaveUserList = [] {};
    SoundVolume = 0.7f;
    FullScreen = 1;

    if (scene == "switch") {
        MakeProfiles({u"Marina"}, 1);
        MainMenuBehind();
        auto w = ShowOptions();
        RunFrames(10, 2, 2);
        if (!TOptions::SetFullScreen()) return 1;
        std::printf("full screen: %d\n", plat::DisplayFullScreen() ? 1 : 0);
        RunFrames(10, 2, 2);
        if (!TOptions::SetWindowed()) return 1;
        std::printf("full screen: %d\n", plat::DisplayFullScreen() ? 1 : 0);
        Over(w->BUTTON_CANCEL, mx, my);
    } else if (scene == "options") {
        MakeProfiles({u"Marina"}, 1);
        MainMenuBehind();
        auto w = ShowOptions();
        Over(w->BUTTON_OK, mx, my);
    } else if (scene == "controls") {
        MakeProfiles({u"Marina"}, 1);
        MainMenuBehind();
        ShowOptions();
        auto w = ShowControls();
        // A refused key (X is line 1's), then the pause cell waiting.
        w->StartWaiting(int(keymap::PAUSE) * int(keymap::DEVICE_COUNT) + int(keymap::KEYBOARD));
        w->Capture('X');
        const std::u16string refused = w->Status;
        w->StartWaiting(int(keymap::PAUSE) * int(keymap::DEVICE_COUNT) + int(keymap::KEYBOARD));
        w->Status = refused;
        Over(w->BUTTON_OK, mx, my);
    } else if (scene == "timing") {
        MakeProfiles({u"Marina"}, 1);
        MainMenuBehind();
        ShowOptions();
        auto w = ShowTiming();
        if (phase == "clicking" || phase == "done") {
            w->Start();
            // On the silent back end the track keeps time on the steady clock:
            // run to the seventh beat (clicks 30 ms late) and, for "done", to the end.
            const double until =
                phase == "done" ? 11000 : TTimingWindow::kFirstBeatMs + 6 * TTimingWindow::kBeatMs + 20;
            for (double t = 0; t < until; t += 17) {
                for (double b : TTimingWindow::Beats())
                    if (b + 30 >= t && b + 30 < t + 17)
                        plat::GetInput().FeedMouseButton(1, true), plat::GetInput().FeedMouseButton(1, false);
                RunFrames(1, 0, 0);
            }
        }
        Over(w->BUTTON_OK, mx, my);
    } else if (scene == "help") {
        MakeProfiles({u"Marina"}, 1);
        MainMenuBehind();
        auto w = ShowHelp();
        for (int p = 1; p < page; ++p) w->DePress(THelp::Button_RIGHT_ID);
        Over(w->BUTTON_RIGHT, mx, my);
    } else if (scene == "users" || scene == "users-full" || scene == "delete") {
        if (scene == "users-full")
            MakeProfiles({u"Marina", u"Jonas", u"Zoë", u"Мария", u"李小龍"}, 4);
        else
            MakeProfiles({u"Marina", u"Jonas", u"Zoë"}, 2);
        MainMenuBehind();
        auto w = ShowUserOptions();
        if (scene == "delete") {
            w->DePress(TUserOptions::Button_DELETE_ID);
            if (auto box = std::dynamic_pointer_cast<TMessageBox>(WidgetManager->TopModalWidget))
                Over(box->Button_2, mx, my);
        } else {
            Over(w->Button_NEW, mx, my);
        }
    } else if (scene == "name") {
        MainMenuBehind();  // no profile yet: the main menu opens the name box itself
        auto box = std::dynamic_pointer_cast<TInputBox>(WidgetManager->TopModalWidget);
        if (!box) box = ShowInputBox(MainMenu.get());
        RunFrames(2, 0, 0);
        plat::GetInput().FeedChar(u'S');
        for (char16_t c : std::u16string(u"ören Ø")) plat::GetInput().FeedChar(c);
        RunFrames(8, 0, 0);
        Over(box->Button_OK, mx, my);
    } else if (scene == "pause" || scene == "quit") {
        MakeProfiles({u"Marina"}, 1);
        LevelBehind();
        auto m = ShowInGameMenu();
        if (scene == "quit") {
            m->DePress(TInGameMenu::Button_QUIT_GAME_ID);
            if (auto box = std::dynamic_pointer_cast<TMessageBox>(WidgetManager->TopModalWidget))
                Over(box->Button_1, mx, my);
        } else {
            Over(m->BUTTON_RESUME, mx, my);
        }
    } else {
        return Usage();
    }
    if (mx < 0) mx = 2, my = 2;

    return menuview::ShootFrames("ri-menuview-dialogs", frames, mx, my, out, *Clock);
}
