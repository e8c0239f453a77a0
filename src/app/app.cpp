#include "app/app.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "base/fatal.h"
#include "base/globals.h"
#include "game/playlog.h"
#include "gui/widget.h"
#include "menus/profiles.h"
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

namespace {

// How long after its clock reading a frame is seen: the median of the last
// frames, so one slow swap does not move the neck.
struct PresentLags {
    static constexpr int kFrames = 15;
    float lag[kFrames] = {};
    int n = 0, next = 0;
    void Add(float v) {
        lag[next] = v;
        next = (next + 1) % kFrames;
        n = std::min(n + 1, kFrames);
    }
    float Median() const {
        if (n == 0) return 0;
        float sorted[kFrames];
        std::copy(lag, lag + n, sorted);
        std::nth_element(sorted, sorted + n / 2, sorted + n);
        return sorted[n / 2];
    }
};
PresentLags s_lags;

// Frame pacing. With vertical sync a frame starts so that its swap meets the
// screen's next refresh with a little to spare: the wait before it pumps the
// window's events every millisecond instead of sleeping inside the swap.
struct Pacing {
    bool vsync = false;       // frames follow the screen's refreshes
    bool swapSync = true;     // what the swap is asked for
    double period = 0;        // ms between the frames shown, with vsync
    double lastPresent = -1;  // precise clock when the last swap returned
    double work = 4;          // ms from a frame's start to its swap, followed slowly
};
Pacing s_pacing;
int s_pacedCap = -1;  // the frame cap the pacing was chosen for

// Pumps the window's events every millisecond until the clock reads `until`.
void PumpUntil(double until) {
    auto& clock = plat::GetClock();
    for (double now = clock.PreciseMs(); now < until; now = clock.PreciseMs()) {
        plat::PumpEvents();
        clock.SleepPrecise(std::min(1.0, until - now));
    }
}

}  // namespace

float StepFrame() {
    // One clock read a frame: the time that passed is exactly the time the
    // next frame measures from, so the clock never loses what a frame took.
    const double started = plat::PreciseMs();
    const int32_t now = NowMs();
    // Everything the hand did up to this clock reading is judged in this
    // frame: after a slow frame the timer does not wait (and so does not
    // pump), and what came during the last swap is still unread.
    plat::ProcessEvents();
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
    const double swapAt = plat::PreciseMs();
    plat::Gfx().Flip(s_pacing.swapSync);
    const double presented = plat::PreciseMs();
    if (playlog::Enabled()) playlog::FramePresented(plat::MonotonicMsAtClockZero() + presented);
    // The picture is seen when the swap returns: at the refresh it waited for
    // with vertical sync, once it is copied to the window without.
    s_lags.Add(float(presented - double(now)));
    PresentLeadMs = s_lags.Median();
    s_pacing.lastPresent = presented;
    s_pacing.work += (std::clamp(swapAt - started, 0.0, 50.0) - s_pacing.work) * 0.1;
    // Closing the window ends the game like "quit" does: everything a player
    // changes is saved when it changes, so there is nothing left to lose.
    if (plat::CloseRequested()) TApp::Terminate();
    return step;
}

void WaitForNextFrame() {
    if (s_pacing.vsync && s_pacing.lastPresent >= 0) {
        // Start so the frame's work is done 2 ms before the refresh it is for.
        PumpUntil(s_pacing.lastPresent + s_pacing.period - s_pacing.work - 2.0);
    } else {
        FrameTimer.Wait();
    }
}

void RunFrame() {
    // The options' frame rate takes effect at the next frame.
    if (s_pacedCap >= 0 && FrameCap != s_pacedCap) ChooseFramePacing();
    plat::Gfx().Cls();
    WaitForNextFrame();
    StepFrame();
}

// With a display that paces presentation (vertical sync on real hardware),
// frames follow the screen: 60, 75, 144 Hz alike, the game steps by the time
// each frame took; a frame cap below the refresh shows every second (third...)
// refresh, one above it lets frames go without waiting for the screen.
// Without vertical sync (software OpenGL, a virtual X server), the timer: the
// cap, or 75 Hz.
void ChooseFramePacing() {
    const int hz = plat::DisplayRefreshHz();
    const bool vsync = hz >= 30 && plat::PresentWaitsForVsync();
    s_pacing = Pacing{};
    s_pacedCap = FrameCap;
    if (vsync && (FrameCap == 0 || FrameCap <= hz)) {
        const int every = FrameCap > 0 ? std::max(1, (hz + FrameCap - 1) / FrameCap) : 1;
        s_pacing.vsync = true;
        s_pacing.period = 1000.0 * every / hz;
        FrameTimer = plat::FrameTimer(hz * 2);  // the start-up frames and a driver that ignores the interval
    } else {
        s_pacing.swapSync = !vsync;  // above the refresh: swaps do not wait for it
        FrameTimer = plat::FrameTimer(FrameCap > 0 ? FrameCap : 75);
    }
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
    // A prize saved in the background is on disk before the game ends.
    TUserOptions::FinishSaves();
    // Tests install a hook that leaves the loop by throwing.
    if (TerminateHook) TerminateHook(0);
    plat::ShutdownAudio();
    plat::CloseDisplay();
    std::fflush(stdout);
    std::exit(0);
}
