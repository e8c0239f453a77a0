/*
 * Shared setup and capture steps for the menu screenshot tools: the options both tools read, a
 * manual clock with a fixed seed and silent audio, the resource scopes and GUI layout the menus
 * need, and the frame loop that saves the last frame. A caller starts the steady clock, opens a
 * display, loads the content and builds its scene, then passes the same clock to ShootFrames,
 * which advances it 17 ms per frame and closes the display. KeepUserFile snapshots User.dat when
 * built and restores it when destroyed.
 */
#include "menuview.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "base/globals.h"
#include "data/language.h"
#include "data/resources.h"
#include "data/strings.h"
#include "fx/bindings.h"
#include "fx/particles.h"
#include "gui/layout.h"
#include "gui/widget.h"
#include "platform/platform.h"

namespace menuview {

bool FullScreen = false;

bool ReadViewOption(int argc, char** argv, int& i, int& frames, float& mx, float& my) {
    const std::string a = argv[i];
    if (a == "--full") {
        FullScreen = true;
        return true;
    }
    if (a == "--frames" && i + 1 < argc) {
        // At least one frame, so ShootFrames always saves a screenshot; "--frames 0" or a
        // non-number becomes 1.
        frames = std::max(1, std::atoi(argv[++i]));
        return true;
    }
    if (a == "--mouse" && i + 2 < argc) {
        mx = float(std::atof(argv[++i]));
        my = float(std::atof(argv[++i]));
        return true;
    }
    return false;
}

std::shared_ptr<plat::ManualClock> StartSteadyClock() {
    auto clock = std::make_shared<plat::ManualClock>(100000);
    plat::SetClock(clock);
    plat::SeedRnd(7);
    plat::InitAudio(plat::AudioBackend::Silent);
    return clock;
}

void LoadMenuContent(const char* tool) {
    // The language as the game would choose it from the environment
    // (LANG=de_DE.UTF-8 ri-menuview-main ... shows the German screens).
    lang::Load(lang::FromEnvironment());
    InstallEffectLoader();
    if (!LoadResourceList("res.xml")) std::fprintf(stderr, "%s: res.xml not read\n", tool);
    // Each scope is loaded before its bind call, in this order; a failed res.xml or gui.xml read
    // only warns and loading goes on.
    ResManager->LoadScope("Init");
    BindInitResources();
    ResManager->LoadScope("ORV");
    BindSplashResources();
    ResManager->LoadScope("Menu");
    BindMenuResources();
    ResManager->LoadScope("Gryph");
    BindGryphResources();
    if (!LoadGuiXml("gui.xml")) std::fprintf(stderr, "%s: gui.xml not read\n", tool);
}

KeepUserFile::KeepUserFile() {
    std::ifstream in("User.dat", std::ios::binary);
    // had_ records whether the file existed, so the destructor knows whether to write the bytes
    // back or delete a file a scene created.
    had_ = bool(in);
    if (had_) bytes_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

KeepUserFile::~KeepUserFile() {
    if (!had_) {
        std::error_code ec;
        // The error_code overload keeps an absent file from throwing.
        std::filesystem::remove("User.dat", ec);
        return;
    }
    std::ofstream out("User.dat", std::ios::binary | std::ios::trunc);
    out.write(bytes_.data(), std::streamsize(bytes_.size()));
}

int ShootFrames(const char* tool, int frames, float mx, float my, const std::string& out, plat::ManualClock& clock) {
    auto& g = plat::Gfx();
    auto& input = plat::GetInput();
    int lastDraws = 0;
    for (int f = 0; f < frames; ++f) {
        plat::ProcessEvents();
        input.FeedMouseMove(mx, my);
        input.FeedFocus(true);
        g.Cls();
        GameClock.Advance(17);
        WidgetManager->Update(1);
        WidgetManager->Draw();
        input.EndFrame();
        lastDraws = g.DrawsThisFrame();
        // Only the final frame is saved, after drawing and before Flip; a failed save returns 1
        // without closing the display.
        if (f == frames - 1 && !plat::SaveScreenshot(out, FullScreen)) {
            std::fprintf(stderr, "%s: could not save %s\n", tool, out.c_str());
            return 1;
        }
        g.Flip(false);
        clock.Advance(17);
    }
    // Drawn area of the last frame in screens: the budget for the menu is 4.
    std::printf("saved %s (fill %.2f screens, %d draws)\n", out.c_str(), g.LastFrameFill(), lastDraws);
    plat::CloseDisplay();
    return 0;
}

}  // namespace menuview
