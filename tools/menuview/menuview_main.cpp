// ri-menuview-main <scene> <screenshot.png> [options]
//
// Shows one of the screens around the levels the way the game builds it (the
// resource list, the scopes "Init", "ORV", "Menu" and "Gryph", gui.xml, the
// string table, the real menu classes), runs frames on a steady 17 ms clock
// and saves the last one. Run it in a data folder. Nothing is left written
// there: the profile lives in memory, and the User.dat a scene saves (a prize
// won) is put back as it was.
//
// Scenes:
//   main        the main menu after its show animation
//   map-new     the story map of a new profile
//   map-mid     the map in the middle of the story (CurrentLevel 13)
//   map-done    the map of a finished story
//   results     the results window of a level with stars and prizes, counted up
//   prizes      the prizes window over the main menu, a prize hovered
//   gameover    the end-of-story window
//
// Options:
//   --frames N     frames to run (default: long enough for the scene to settle)
//   --mouse X Y    where the pointer rests (default: a spot that shows hover)
//   --full         full screen; the screenshot is the whole screen at its size
#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/globals.h"
#include "data/resources.h"
#include "data/strings.h"
#include "fx/bindings.h"
#include "fx/particles.h"
#include "game/level.h"
#include "gui/layout.h"
#include "menus/mainmenu.h"
#include "menus/menuhooks.h"
#include "menus/prizes.h"
#include "menus/profiles.h"
#include "menus/results.h"
#include "menus/storymenu.h"
#include "menuview.h"
#include "platform/platform.h"

namespace {

int Usage() {
    std::fprintf(stderr,
                 "usage: ri-menuview-main main|map-new|map-mid|map-done|results|prizes|gameover out.png "
                 "[--frames N] [--mouse X Y]\n");
    return 2;
}

// A profile part way through the story: stars on the levels behind it.
void MakeProfile(int currentLevel, std::initializer_list<const char*> prizes) {
    auto u = TUserOptions::CreateUser(u"Marina");
    CurrentUser = u;
    auto& d = *u->GameData;
    d.CurrentLevel = currentLevel;
    for (int id = 1; id < currentLevel && id <= 28; ++id) {
        d.SetLevelStars(id, 1 + (id * 7) % 3);
        d.SetHiScore(id, 10000 + id * 731);
    }
    for (const char* p : prizes) d.AddPrize(p);
}

// A backdrop for the windows that open over a level: the islands, drawn as
// the map draws them (its sea picture is half size, doubled).
class Backdrop : public TWidget {
public:
    int Draw() override {
        auto& g = plat::Gfx();
        TGraphicsStateGuard keep;
        if (IMAGE_STORY_BACK) {
            g.SetScale(2, 2);
            g.DrawImage(IMAGE_STORY_BACK.get(), 0, 0);
            g.SetScale(1, 1);
        }
        if (IMAGE_STORY_ISLANDS) g.DrawImage(IMAGE_STORY_ISLANDS.get(), 0, 0);
        return 0;
    }
    static void Add() {
        auto b = std::make_shared<Backdrop>();
        b->Resize(0, 0, plat::kScreenW, plat::kScreenH);
        WidgetManager->AddWidget(b);
    }
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return Usage();
    const std::string scene = argv[1], out = argv[2];
    int frames = -1;
    float mx = -1, my = -1;
    for (int i = 3; i < argc; ++i)
        if (!menuview::ReadViewOption(argc, argv, i, frames, mx, my)) return Usage();

    const menuview::KeepUserFile keepUserFile;
    FatalResourceHook = [](const std::string& path) { std::fprintf(stderr, "%s not found\n", path.c_str()); };
    auto clock = menuview::StartSteadyClock();
    if (!plat::OpenDisplay(menuview::FullScreen)) {
        std::fprintf(stderr, "ri-menuview-main: no display\n");
        return 1;
    }
    plat::Gfx().SetBlend(plat::BLEND_ALPHA);
    menuview::LoadMenuContent("ri-menuview-main");

    int settle = 240;
    if (scene == "main") {
        MakeProfile(6, {});
        CreateMenus();
        MainMenu->Show();
        if (mx < 0) mx = 160, my = 330;  // near the left statue: its eyes look
        settle = 200;
    } else if (scene == "map-new" || scene == "map-mid" || scene == "map-done") {
        MakeProfile(scene == "map-new" ? 1 : scene == "map-mid" ? 13 : 29, {});
        CreateMenus();
        StoryMenu->SetHided(0);
        if (mx < 0) {
            // Hover the current level's point (the first one on a finished map).
            const int n = std::min(CurrentUser->GameData->CurrentLevel, 28);
            const auto& p = TStoryMenu::Points[size_t(n - 1)];
            mx = p->_x + float(p->_width / 2);
            my = p->_y + float(p->_height / 2);
        }
        settle = 120;
    } else if (scene == "results") {
        MakeProfile(8, {});
        Backdrop::Add();
        TPrizesControl::CreatePrizes();
        for (const char* e : {"starclick", "x2", "longpick"}) TPrizesControl::SendEvent(e);
        TPrizeWidget::RemoveAll();  // the pop-ups of play are gone by the end
        auto stat = std::make_shared<TLevelStat>();
        stat->Notes = 18450;
        stat->Stars = 4200;
        stat->Frets = 2600;
        stat->Melodies = 1500;
        stat->Accuracy = 87;
        stat->StarsForLevel = 2;
        stat->IsHiScore = 1;
        ShowLevelComplete(stat, 0);
        if (mx < 0) mx = 2, my = 2;
        settle = 420;
    } else if (scene == "prizes") {
        MakeProfile(10, {"TPRIZE_10STARS", "TPRIZE_X2", "TPRIZE_X4", "TPRIZE_NOTES", "TPRIZE_LINES", "TPRIZE_25SERIES",
                         "TPRIZE_LONG"});
        CreateMenus();
        MainMenu->Show();
        for (int f = 0; f < 240; ++f) {
            GameClock.Advance(17);
            WidgetManager->Update(1);
            clock->Advance(17);
        }
        auto w = ShowPrizesWindow();
        if (mx < 0) {
            // The third icon of the first row.
            mx = w->_x + 40 + 2 * 64;
            my = w->_y + 100 + 32;
        }
        settle = 60;
    } else if (scene == "gameover") {
        MakeProfile(29, {});
        Backdrop::Add();
        ShowGameOver();
        if (mx < 0) mx = 2, my = 2;
        settle = 60;
    } else {
        return Usage();
    }
    if (frames < 0) frames = settle;

    return menuview::ShootFrames("ri-menuview-main", frames, mx, my, out, *clock);
}
