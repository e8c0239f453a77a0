// The window: an 800x600 window centred on the desktop, or desktop-sized full
// screen with the 800x600 picture scaled and letterboxed. Switching keeps every
// image (pixmaps stay in memory; textures are uploaded again on first draw).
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

// Reads the back buffer (800x600 logical picture) into a PNG, for tests and tools.
bool SaveScreenshot(const std::string& pngPath);

}  // namespace plat
