#include "app/app.h"

#include <cstdio>
#include <cstdlib>

#include "base/fatal.h"
#include "base/globals.h"
#include "gui/widget.h"
#include "platform/display.h"
#include "platform/input.h"
#include "platform/sound.h"

int AppRunning = 0;
plat::FrameTimer FrameTimer(75);
int32_t LastFrameTime = 0;
float TimeScale = 1.0f;
std::function<void(int)> TerminateHook;

static int32_t NowMs() { return int32_t(plat::Millisecs()); }

void ResetGameClock() {
    GameClock.Set(0);
    LastFrameTime = NowMs();
    FrameClockMs = uint32_t(LastFrameTime);
}

void CenterWindow() {
    plat::WinRect d = plat::DesktopRect();
    plat::WinRect w = plat::WindowRect();
    TWinRect desk{0, 0, d.R - d.L, d.B - d.T};
    TWinRect win{w.L, w.T, w.R, w.B};
    int x = desk.R / 2 - (win.R - win.L) / 2;
    int y = desk.B / 2 - (win.B - win.T) / 2;
    plat::MoveWindow(x, y);
}

static void OpenDisplayMode(bool full) {
    if (!plat::OpenDisplay(full)) {
        FatalError("The display could not be opened.");
    }
    plat::Gfx().SetBlend(plat::BLEND_ALPHA);
    // Deep dusk blue behind everything, so a screen that leaves a gap never shows black.
    plat::Gfx().SetClsColor(20, 24, 52);
}

void SetDisplayFullScreen() { OpenDisplayMode(true); }
void SetDisplayWindowed() { OpenDisplayMode(false); }

float StepFrame() {
    // One clock read a frame: the time that passed is exactly the time the
    // next frame measures from, so the clock never loses what a frame took.
    const int32_t now = NowMs();
    const int32_t elapsed = now - LastFrameTime;
    LastFrameTime = now;
    FrameClockMs = uint32_t(now);
    FrameElapsedMs = float(elapsed);
    GameClock.Advance(float(elapsed));
    const float step = float(elapsed) / 17.0f * TimeScale;
    WidgetManager->Update(step);
    WidgetManager->Draw();
    // This frame's key and button hits have been seen; collect the next ones.
    plat::GetInput().EndFrame();
    plat::ProcessEvents();
    plat::GetAudio().Update();
    plat::Gfx().Flip(true);
    // Closing the window ends the game like "quit" does: everything a player
    // changes is saved when it changes, so there is nothing left to lose.
    if (plat::CloseRequested()) TApp::Terminate();
    return step;
}

void RunFrame() {
    plat::Gfx().Cls();
    FrameTimer.Wait();
    StepFrame();
}

// With a display that paces presentation (vertical sync on real hardware),
// frames follow the screen: 60, 75, 144 Hz alike, the game steps by the time
// each frame took. The timer then only caps a driver that ignores the swap
// interval. Without it (software OpenGL, a virtual X server), the 75 Hz timer.
void ChooseFramePacing() {
    const int hz = plat::DisplayRefreshHz();
    if (hz >= 30 && plat::PresentWaitsForVsync())
        FrameTimer = plat::FrameTimer(hz + hz / 2);
    else
        FrameTimer = plat::FrameTimer(75);
}

void RunLoop() {
    AppRunning = 1;
    ChooseFramePacing();
    plat::Gfx().SetBlend(plat::BLEND_ALPHA);
    ResetGameClock();
    while (AppRunning) RunFrame();
}

// One frame of the start-up screens: windowed presentation is paced at about
// 85 frames per second, full screen by the display.
static void PresentStartFrame() {
    const bool sync = plat::DisplayFullScreen();
    plat::ProcessEvents();
    // Closing the window during a splash ends the game now, not after loading.
    if (plat::CloseRequested()) TApp::Terminate();
    plat::Gfx().Flip(sync);
    if (!sync) plat::GetClock().Sleep(1000 / 85);
}

void TApp::ShowBlankUntil(const std::function<bool()>& ready) {
    // A frame that repeats the last one is not presented again, so this
    // costs the first frame and then only the polling.
    while (!ready()) {
        plat::Gfx().Cls();
        PresentStartFrame();
    }
}

int TApp::ShowSplash(const plat::ImageRef& image) {
    if (!image) return 0;
    auto& g = plat::Gfx();
    auto present = [] { PresentStartFrame(); };
    auto phase = [&](uint32_t length, auto&& body) {
        const uint32_t start = plat::Millisecs();
        for (uint32_t now = start; now - start <= length; now = plat::Millisecs()) {
            body(float(now - start) / 1000.0f);
            present();
        }
    };
    phase(1000, [&](float t) {
        g.Cls();
        g.SetAlpha(t);
        g.DrawImageRect(image.get(), 0, 0, 800, 600, 0);
    });
    phase(2000, [&](float) {
        g.SetAlpha(1);
        g.DrawImageRect(image.get(), 0, 0, 800, 600, 0);
    });
    phase(1000, [&](float t) {
        g.Cls();
        g.SetAlpha(1 - t);
        g.DrawImageRect(image.get(), 0, 0, 800, 600, 0);
    });
    g.SetAlpha(1);
    return 0;
}

void TApp::Terminate() {
    // Tests install a hook that leaves the loop by throwing.
    if (TerminateHook) TerminateHook(0);
    plat::ShutdownAudio();
    plat::CloseDisplay();
    std::fflush(stdout);
    std::exit(0);
}
