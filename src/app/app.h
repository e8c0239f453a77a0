// The application object, the frame loop and the display modes.
#pragma once
#include <cstdint>
#include <functional>

#include "platform/clock.h"
#include "platform/gfx.h"

class TApp {
public:
    static constexpr int START_MODE_MENU = 1;
    static constexpr int START_MODE_GAME = 2;

    // The start-up sequence: resources, options, display, profiles, splashes, menus.
    static int Init();
    // Shows the first screen and runs the frame loop; does not return.
    static int Run(int mode, int arg);
    // One full-screen picture: fade in 1 s, hold 2 s, fade out 1 s. Not skippable.
    static int ShowSplash(const plat::ImageRef& image);
    // The splash's first frames, the cleared screen the fade starts from,
    // presented until ready() says its picture can be had.
    static void ShowBlankUntil(const std::function<bool()>& ready);
    // Ends the process with exit code 0.
    [[noreturn]] static void Terminate();
};
constexpr int START_MODE_MENU = TApp::START_MODE_MENU;
constexpr int START_MODE_GAME = TApp::START_MODE_GAME;

struct TWinRect {
    int32_t L = 0, T = 0, R = 0, B = 0;
};

// Frame-loop state, used by no other part of the game.
extern int AppRunning;
extern plat::FrameTimer FrameTimer;
extern int32_t LastFrameTime;
extern float TimeScale;

void CenterWindow();
// Sets the frame pacing for the display and the frame cap: the screen's
// refreshes when presenting waits for vertical sync, else a timer (the cap,
// or 75 Hz).
void ChooseFramePacing();
void RunLoop();
// Waits for the next frame, pumping the window's events every millisecond.
void WaitForNextFrame();
// One frame: clear, wait for the next frame, then StepFrame().
void RunFrame();
// The frame after the timer: measure time, advance GameTime, update and draw the
// widget tree, deliver window events, present. Returns the frame step.
float StepFrame();
void ResetGameClock();

// The two display modes: each (re)opens the display, sets the 800x600 virtual
// resolution and alpha blending.
void SetDisplayFullScreen();
void SetDisplayWindowed();

// Replaces process exit (tests): called with the exit code instead of ending.
extern std::function<void(int)> TerminateHook;

// Set by the simulation harness, which runs the whole start-up with no display:
// start-up then goes on without a window. Otherwise a window that cannot be
// opened stops the game with a message and exit code 1.
extern bool StartWithoutDisplay;

// The program: platform and globals, string table, window title, audio, then
// TApp::Init and TApp::Run. Returns only when a test hook stops the loop.
int RunGame(int argc, char** argv);
