// The program's start and the start-up sequence: resources, display, splashes,
// the menus behind the loading screen.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "app/app.h"
#include "base/comfort.h"
#include "base/fatal.h"
#include "base/globals.h"
#include "base/settings.h"
#include "data/language.h"
#include "data/resources.h"
#include "data/strings.h"
#include "data/xml.h"
#include "fx/bindings.h"
#include "fx/particles.h"
#include "game/hooks.h"
#include "game/level.h"
#include "gui/layout.h"
#include "gui/widget.h"
#include "menus/mainmenu.h"
#include "menus/menuhooks.h"
#include "menus/options.h"
#include "menus/practice.h"
#include "menus/profiles.h"
#include "menus/storymenu.h"
#include "platform/controller.h"
#include "platform/display.h"
#include "platform/input.h"
#include "platform/sound.h"

bool StartWithoutDisplay = false;
// Set by the command line: starts a practice loop over the first screen.
static std::function<void()> PracticeOnStart;

// Freed blocks at the top of the heap, and the whole pages freed inside it,
// go back to the system after a load instead of counting as the game's.
static void ReturnFreeMemory() {
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

// The loading screen is shown again only when the next scope loads: until
// then its pictures need neither pixels nor textures.
static void ReleaseLoadingPictures() {
    const plat::ImageRef none;
    const plat::ImageRef& stone = LoadingStone ? LoadingStone->Image : none;
    for (const plat::ImageRef* img : std::initializer_list<const plat::ImageRef*>{
             &IMAGE_LOADING_BACK, &IMAGE_LOADING_EMPTY, &IMAGE_LOADING_FULL, &stone})
        if (*img && (*img)->Source()) (*img)->Source()->Unload(true);
}

void LoadingScreen(float percent) {
    // Loading calls back before every resource, some 170 for the menus, and a
    // frame costs several milliseconds on a software renderer (tens on a
    // large screen): present at most at the frame rate, and leave the
    // loading at least three times what the last frame took (the bar's end
    // is always shown).
    static uint32_t lastFrame = 0, frameCost = 0;
    static bool drawn = false;
    const uint32_t now = plat::Millisecs();
    if (drawn && percent < 100 && now - lastFrame < std::max<uint32_t>(1000 / 75, 4 * frameCost)) {
        plat::ProcessEvents();
        return;
    }
    drawn = true;
    lastFrame = now;
    auto& g = plat::Gfx();
    g.Cls();
    {
        TGraphicsStateGuard keep;
        g.SetBlend(plat::BLEND_ALPHA);
        // Keeps the stone animating while the frame loop is not running.
        GameClock.Set(float(plat::Millisecs()));
        if (IMAGE_LOADING_BACK) g.DrawImage(IMAGE_LOADING_BACK.get(), 0, 0, 0);
        if (LoadingStone) LoadingStone->Draw(360, 225);
        if (IMAGE_LOADING_EMPTY && IMAGE_LOADING_FULL) {
            const int x0 = 400 - IMAGE_LOADING_EMPTY->Width() / 2;
            g.DrawImage(IMAGE_LOADING_EMPTY.get(), float(x0), 480, 0);
            TGraphicsStateGuard keep;
            g.SetViewport(x0, 480, int(float(IMAGE_LOADING_FULL->Width()) * percent / 100.0f),
                          IMAGE_LOADING_FULL->Height());
            g.DrawImage(IMAGE_LOADING_FULL.get(), float(x0), 480, 0);
        }
    }
    plat::ProcessEvents();
    if (plat::CloseRequested()) TApp::Terminate();
    g.Flip(false);
    frameCost = plat::Millisecs() - now;
    if (percent >= 100) ReleaseLoadingPictures();
}

void LoadMenuResources() {
    ResManager->DrawLoading = LoadingScreen;
    LoadingStone = TAnimImage::Load2("IMAGE_LOADING_STONE", -1);
    ResManager->ResetLoadingPanel();
    ResManager->LoadingPanelAddScope("Menu");
    ResManager->LoadingPanelAddScope("Gryph");
    ResManager->LoadScope("Menu");
    BindMenuResources();
    ResManager->LoadScope("Gryph");
    BindGryphResources();
    // The level's pictures are not drawn before a level starts, and it decodes
    // them again then: until that, the menus have the memory.
    ResManager->ReleasePictures("Gryph", false);
    ReleaseLoadingPictures();
    ReturnFreeMemory();
}

// The splashes are shown once a run: their pictures and textures are let go.
static void ReleaseSplashes() {
    for (const TResRef& r : ResManager->Resources)
        if (r->name == "image_orv_splash1" || r->name == "image_orv_splash2") r->UnLoad();
    IMAGE_ORV_SPLASH1 = nullptr;
    IMAGE_ORV_SPLASH2 = nullptr;
}

// A layout that was read and places at least one window.
static bool GuiHasWindows() {
    const sdXMLnode* root = GuiRoot();
    for (const sdXMLnode* n = root ? root->firstchild : nullptr; n; n = n->NextNode)
        if (n->Tag == "window") return true;
    return false;
}

// The places where the layers below reach the application.
static void InstallAppHooks() {
    GameHooks.ResetGameClock = [] { ResetGameClock(); };
    MenuTerminate = [] { TApp::Terminate(); };
}

int TApp::Init() {
#ifdef __GLIBC__
    // Pictures are big blocks that come and go (decoded, uploaded, given up):
    // served by their own mappings they go back to the system when freed,
    // instead of staying in the heap.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    // A fixed mapping threshold also fixes the heap's trim threshold at its
    // 128 KB default, and a software rasteriser allocates and frees a frame's
    // worth of small blocks (1.5 MB in the menu) every frame: the heap's top
    // then went back to the system and was faulted in again 75 times a second,
    // each shrink flushing the TLBs of the renderer's threads, which cost an
    // idle menu a third of a core. A few megabytes stay at the top instead;
    // loads still give everything back (malloc_trim).
    mallopt(M_TRIM_THRESHOLD, 8 * 1024 * 1024);
#endif
    InstallAppHooks();
    InstallEffectLoader();  // effect files are read by the effects layer
    // Without the resource list nothing can be loaded, and without the layout
    // no window has a button: either way there is no game to play, so the
    // player is told which file is at fault instead of meeting blank screens.
    LoadResourceList("res.xml");
    if (ResManager->Resources.empty()) FatalResourceError("res.xml");
    if (!GuiHasWindows()) FatalResourceError("gui.xml");
    TOptions::LoadOptions();
    settings::Load();
    // The window comes back where the player left it; F11 and Alt+Enter
    // switch the mode from anywhere.
    plat::SetWindowPlacement(settings::Window);
    plat::SetWindowPlacementHook([](const plat::WindowPlacement& p) {
        settings::Window = p;
        if (!settings::Save()) std::fprintf(stderr, "The window's place could not be saved to %s\n", settings::kFile);
    });
    plat::SetFullScreenToggleHook([] { TOptions::ToggleFullScreen(); });
    const int opened = FullScreen ? TOptions::SetFullScreen() : TOptions::SetWindowed();
    if (!opened && !StartWithoutDisplay) {
        // Without a window nothing can be seen, clicked or closed: a game that
        // went on would play its menu music until someone killed it.
        FatalError("The game window could not be opened: no display was found (is DISPLAY set?).");
    }
    // The splash pictures decode on a second core once the window is open:
    // opening it is the slowest part of the start (the GL driver loads), and
    // the splash fades in from the cleared screen, so the first frames can be
    // presented before its picture is there.
    ResManager->PrefetchPictures("ORV");
    if (settings::Window.w <= 0) CenterWindow();
    TUserOptions::LoadUserList();
    plat::GetInput().ShowPointer(false);
    ShowBlankUntil([] { return ResManager->PrefetchDone(); });
    ResManager->LoadScope("ORV");
    BindSplashResources();
    ShowSplash(IMAGE_ORV_SPLASH2);
    // Fonts, the loading screen's pictures and the sound device are first
    // needed after the splashes: the first picture comes sooner without them.
    ResManager->LoadScope("Init");
    BindInitResources();
    plat::GetAudio();
    ShowSplash(IMAGE_ORV_SPLASH1);
    ReleaseSplashes();
    LoadMenuResources();
    plat::GetInput().ShowPointer(true);
    InstallProfileHooks();
    CreateMenus();
    comfort::ApplyLineColours();
    // Gamepads and guitars, with the player's own mappings beside the saves.
    plat::InitControllers("gamecontrollerdb.txt");
    Game = std::make_shared<TGame>();
    Game->Resize(0, 0, plat::kScreenW, plat::kScreenH);
    WidgetManager->AddWidget(Game);
    Game->SetHided(1);
    return 0;
}

int TApp::Run(int mode, int arg) {
    StartMode = mode;
    if (mode == START_MODE_GAME && StoryMenu)
        StoryMenu->StartLevel(arg);
    else if (MainMenu)
        MainMenu->Show();
    if (PracticeOnStart) std::exchange(PracticeOnStart, nullptr)();
    RunLoop();
    return 0;
}

namespace {

// A command line the game cannot follow ends the run before a window opens.
[[noreturn]] void UsageError(const std::string& why) {
    std::fprintf(stderr, "riffislands: %s\n", why.c_str());
    std::fflush(stderr);
    std::exit(2);
}

}  // namespace

int RunGame(int argc, char** argv) {
    TPracticeRequest practice;
    std::string why;
    if (!ParsePracticeArgs(argc, argv, practice, why)) UsageError(why);
    LoadGuiXml("gui.xml");
    plat::SeedRnd(plat::Millisecs());
    // The language comes before anything has words: the player's choice from
    // settings.ini, else the environment's.
    settings::Load();
    lang::Load(lang::Resolve(settings::Language));
    plat::SetWindowTitle(plat::Utf16To8(GetString(110)));
    TPracticePlan plan;
    // The song and the range are checked before the window opens: a launcher
    // with a wrong name hears of it at once.
    if (practice.wanted && !ResolvePracticeRequest(practice, plan, why)) UsageError(why);
    TApp::Init();
    if (practice.wanted) {
        // Again, now that the story's levels (the song's difficulty) are known.
        if (!ResolvePracticeRequest(practice, plan, why)) UsageError(why);
        PracticeOnStart = [plan] {
            if (!StartPracticePlan(plan)) UsageError("the song \"" + plan.song.song + "\" could not be started");
        };
    }
    TApp::Run(START_MODE_MENU, 1);
    return 0;
}
