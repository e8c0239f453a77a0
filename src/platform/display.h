// The window: a window of the player's size (800x600 centred on the desktop at
// first), or desktop-sized full screen, the 800x600 picture scaled to fit and
// centred in either. Switching keeps every image (pixmaps stay in memory;
// textures are uploaded again on first draw).
#pragma once
#include <string>

namespace plat {

struct WinRect {
    int L = 0, T = 0, R = 0, B = 0;
};

// Opens (or reopens in the other mode) the display and installs the OpenGL
// renderer as Gfx(). Returns false when no display can be opened.
bool OpenDisplay(bool fullScreen);
void CloseDisplay();
bool DisplayOpen();
bool DisplayFullScreen();
void SetWindowTitle(const std::string& utf8);
// Pending window-system events: input is fed to GetInput(); a close request
// is remembered (CloseRequested()).
void ProcessEvents();
bool CloseRequested();
WinRect DesktopRect();
WinRect WindowRect();
void MoveWindow(int x, int y);

// Where the window lies when it is not full screen, in desktop coordinates:
// the player may move it and resize it by its edges (the picture keeps its
// shape, with bars on the long side). The game keeps it between runs.
struct WindowPlacement {
    int x = 0, y = 0, w = 0, h = 0;  // w or h 0: the 800x600 window centred on the desktop
    bool maximised = false;
};
// Taken by the next window opened (call before OpenDisplay) and by the next
// switch back from full screen.
void SetWindowPlacement(const WindowPlacement& p);
WindowPlacement GetWindowPlacement();
// Called a moment after the player has moved or resized the window (not on
// every step of a drag), and when the display closes after such a change.
void SetWindowPlacementHook(void (*hook)(const WindowPlacement&));
// Called when the player presses F11 or Alt+Enter, wherever the game is: the
// game switches the mode with OpenDisplay and keeps it. The keys themselves
// reach nobody else (Enter with Alt held does not confirm a dialog).
void SetFullScreenToggleHook(void (*hook)());

// A modal message box (works without a display: falls back to stderr; with
// RI_MESSAGE_BOX=stderr in the environment it always goes to stderr).
// Returns the index of the pressed button (0 for OK).
int ShowMessageBox(const std::string& title, const std::string& text);

// Opens a document with the desktop's handler; false when it does not exist or fails.
bool OpenDocument(const std::string& path);

// How frames can be paced on this display: its refresh rate (0 when unknown)
// and whether presenting waits for it. Software OpenGL (Mesa's llvmpipe,
// softpipe) and X servers without a real screen never wait, whatever they
// accept as a swap interval.
int DisplayRefreshHz();
bool PresentWaitsForVsync();

// Reads the back buffer (800x600 logical picture) into a PNG, for tests and
// tools; with wholeDrawable, the whole drawable at its own size instead.
bool SaveScreenshot(const std::string& pngPath, bool wholeDrawable = false);

}  // namespace plat
