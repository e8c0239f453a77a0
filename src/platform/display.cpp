// The SDL window, its GL context and the window-system events.
#include "platform/display.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_opengl.h>
#include <SDL2/SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/clock.h"
#include "platform/controller.h"
#include "platform/gl_renderer.h"
#include "platform/input.h"
#include "platform/stream.h"
#include "platform/text.h"
#include "platform/x11input.h"

namespace plat {

namespace {

// The window may be made no smaller than this.
constexpr int kMinWindowW = 320, kMinWindowH = 240;

struct DisplayState {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    std::shared_ptr<GLRenderer> renderer;
    bool fullScreen = false;
    bool closeRequested = false;
    std::string title = "Riff Islands";
    unsigned generation = 0;
    // The X server's own stamps for the hand's events (none off X11).
    std::unique_ptr<x11::RawInput> raw;
    std::vector<x11::RawEvent> rawPending;
    // While the pointer is captured its motion comes from the raw events, as
    // long as they come from devices that report motion.
    uint32_t captureSince = 0;
    bool rawMotion = true;
    int sdlMotionsSinceCapture = 0, rawMotionsSinceCapture = 0;
    WindowPlacement placement;     // the window when not full screen
    bool placementChanged = false;  // by the player, since the hook last heard of it
    uint32_t placementAt = 0;       // SDL ticks of the last change
    bool toggleAsked = false;       // F11 or Alt+Enter pressed
    uint32_t ownMovesUntil = 0;     // SDL ticks until which moves and sizes are the game's own
    void (*placementHook)(const WindowPlacement&) = nullptr;
    void (*toggleHook)() = nullptr;
};

DisplayState& D() {
    static DisplayState d;
    return d;
}

void ReleaseTexture(unsigned id, unsigned gen) {
    DisplayState& d = D();
    // Textures of an earlier context died with it.
    if (d.renderer && gen == d.renderer->Generation()) d.renderer->QueueTextureDelete(id);
}

void WarpPointer(float x, float y) {
    DisplayState& d = D();
    if (!d.window || !d.renderer) return;
    int wx = 0, wy = 0;
    d.renderer->LogicalToWindow(x, y, wx, wy);
    SDL_WarpMouseInWindow(d.window, wx, wy);
}

void ShowSystemPointer(bool show) {
    if (D().window && !GetInput().PointerCaptured()) SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
}

// During play the pointer is held in the window and only its motion counts:
// SDL's relative mode reads raw motion where the server offers it (XInput2,
// Wayland's relative pointer) and never hands the game a warped position.
void CaptureSystemPointer(bool capture) {
    if (!D().window) return;
    if (capture) {
        DisplayState& d = D();
        d.captureSince = Millisecs();
        d.rawMotion = d.raw != nullptr;
        d.sdlMotionsSinceCapture = d.rawMotionsSinceCapture = 0;
    }
    if (SDL_SetRelativeMouseMode(capture ? SDL_TRUE : SDL_FALSE) != 0 && capture)
        std::fprintf(stderr, "display: no relative mouse mode (%s)\n", SDL_GetError());
    if (!capture) SDL_ShowCursor(GetInput().PointerShown() ? SDL_ENABLE : SDL_DISABLE);
}

// An event's time on the platform clock (SDL stamps events with its own ticks).
uint32_t EventMs(Uint32 sdlTicks) {
    const Uint32 now = SDL_GetTicks();
    const uint32_t age = now >= sdlTicks ? now - sdlTicks : 0;
    const uint32_t ms = Millisecs();
    return age < ms ? ms - age : 0;
}

void PumpHook() { ProcessEvents(); }

// The time a button or key event of the window happened: the stamp the X
// server gave the same press or release, when the raw reader saw it (SDL's
// own stamp is the moment the events were pumped).
uint32_t StampOf(InputEvent::Kind kind, int code, bool down, uint32_t pumped) {
    DisplayState& d = D();
    auto& raw = d.rawPending;
    auto same = [&](const x11::RawEvent& r) { return r.kind == kind && r.code == code && r.down == down; };
    for (int look = 0; look < 2; ++look) {
        for (size_t i = 0; i < raw.size(); ++i) {
            if (!same(raw[i])) continue;
            if (int32_t(raw[i].ms - pumped) > 2) break;  // a later press of the same: not this one
            const uint32_t ms = raw[i].ms;
            // Older ones of the same never reached the window (it had no focus).
            size_t at = 0;
            std::erase_if(raw, [&](const x11::RawEvent& r) { return at++ <= i && same(r); });
            return ms;
        }
        // The window read it a moment before this connection: read again.
        if (d.raw) d.raw->Drain(raw);
    }
    return pumped;
}

// The raw motion of the captured pointer, at the instants it happened.
void FeedRawMotion() {
    DisplayState& d = D();
    Input& in = GetInput();
    auto& raw = d.rawPending;
    for (const x11::RawEvent& r : raw) {
        if (r.kind != InputEvent::Motion) continue;
        if (!in.PointerCaptured() || int32_t(r.ms - d.captureSince) < 0) continue;
        ++d.rawMotionsSinceCapture;
        // A tablet or a virtual machine's pointer gives positions: the
        // window's relative motion is the one to follow then.
        if (r.absolute) d.rawMotion = false;
        if (d.rawMotion) in.FeedMouseMotion(r.dx, r.dy, r.ms);
    }
    // Presses and releases wait a second for the window's own event.
    const uint32_t now = Millisecs();
    std::erase_if(raw,
                  [&](const x11::RawEvent& r) { return r.kind == InputEvent::Motion || int32_t(now - r.ms) > 1000; });
}

int MapKey(SDL_Keycode k) {
    if (k >= SDLK_a && k <= SDLK_z) return 'A' + (k - SDLK_a);
    if (k >= SDLK_0 && k <= SDLK_9) return '0' + (k - SDLK_0);
    switch (k) {
        case SDLK_BACKSPACE: return KEY_BACKSPACE;
        case SDLK_TAB: return KEY_TAB;
        case SDLK_RETURN: return KEY_RETURN;
        case SDLK_ESCAPE: return KEY_ESCAPE;
        case SDLK_SPACE: return KEY_SPACE;
        case SDLK_LEFT: return KEY_LEFT;
        case SDLK_RIGHT: return KEY_RIGHT;
        case SDLK_UP: return KEY_UP;
        case SDLK_DOWN: return KEY_DOWN;
        case SDLK_DELETE: return KEY_DELETE;
        case SDLK_HOME: return KEY_HOME;
        case SDLK_END: return KEY_END;
        case SDLK_F1: return KEY_F1;
        case SDLK_KP_ENTER: return KEY_ENTER_PAD;
        case SDLK_LSHIFT:
        case SDLK_RSHIFT: return KEY_SHIFT;
        case SDLK_LCTRL:
        case SDLK_RCTRL: return KEY_CTRL;
        case SDLK_LALT:
        case SDLK_RALT: return KEY_ALT;
        default: return KEY_NONE;
    }
}

// Editing keys also reach the typed-character queue, as the text fields expect.
char16_t ControlChar(int key) {
    switch (key) {
        case KEY_BACKSPACE: return 8;
        case KEY_RETURN:
        case KEY_ENTER_PAD: return 13;
        case KEY_ESCAPE: return 27;
        default: return 0;
    }
}

void FeedMousePos(float wx, float wy) {
    DisplayState& d = D();
    if (!d.renderer) return;
    float lx = 0, ly = 0;
    d.renderer->WindowToLogical(wx, wy, lx, ly);
    GetInput().FeedMouseMove(lx, ly);
}

int MapButton(Uint8 b) {
    switch (b) {
        case SDL_BUTTON_LEFT: return 1;
        case SDL_BUTTON_RIGHT: return 2;
        case SDL_BUTTON_MIDDLE: return 3;
        default: return 0;
    }
}

// The X server went away (the session ended, the server was killed). Xlib
// would call exit() from inside a drawing call, and the destructors that run
// then would tear down a GL context still in use. End at once instead: saves
// are written whole or not at all, so nothing is left half-done.
int DisplayLost(::Display*) {
    FlushBackgroundWrites();  // a prize just won is kept
    std::fflush(stdout);
    std::fputs("display: the connection to the X server was lost\n", stderr);
    std::_Exit(1);
}

// The X connection of a window; null when it is not shown through X11.
::Display* X11DisplayOf(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return nullptr;
    return info.info.x11.display;
}

// False on an X server where no window manager announces itself on the root
// window. Nobody would answer a full-screen request there, and SDL waits 100 ms
// for that answer each time.
bool WindowManagerRuns(SDL_Window* window) {
    ::Display* dpy = X11DisplayOf(window);
    if (!dpy) return true;
    const Atom check = XInternAtom(dpy, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == None) return false;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const bool found = XGetWindowProperty(dpy, DefaultRootWindow(dpy), check, 0, 1, False, XA_WINDOW, &type, &format,
                                          &count, &after, &data) == Success &&
                       type == XA_WINDOW && count == 1;
    if (data) XFree(data);
    return found;
}

// The remembered window where a desktop can show it: a size that fits the
// desktop, a place whose title bar is reachable; else 800x600 centred.
SDL_Rect WindowedRect() {
    DisplayState& d = D();
    const WindowPlacement& p = d.placement;
    SDL_Rect r{int(SDL_WINDOWPOS_CENTERED), int(SDL_WINDOWPOS_CENTERED), kScreenW, kScreenH};
    if (p.w < kMinWindowW || p.h < kMinWindowH) return r;
    r.w = p.w;
    r.h = p.h;
    const int displays = SDL_GetNumVideoDisplays();
    for (int i = 0; i < displays; ++i) {
        SDL_Rect b;
        if (SDL_GetDisplayBounds(i, &b) != 0) continue;
        // The top-left corner on this display, with some of the title bar in it.
        if (p.x >= b.x && p.y >= b.y && p.x + 64 <= b.x + b.w && p.y + 32 <= b.y + b.h) {
            r.x = p.x;
            r.y = p.y;
            r.w = std::min(r.w, b.w);
            r.h = std::min(r.h, b.h);
            return r;
        }
    }
    SDL_Rect b;
    if (SDL_GetDisplayBounds(0, &b) == 0) {
        r.w = std::min(r.w, b.w);
        r.h = std::min(r.h, b.h);
    }
    return r;
}

// The player moved or resized the window (not full screen): remembered, and
// told to the game once it has stood still for a moment.
void NotePlacement() {
    DisplayState& d = D();
    if (!d.window || d.fullScreen) return;
    // The window the game itself just opened or placed is not the player's doing.
    if (int32_t(d.ownMovesUntil - SDL_GetTicks()) > 0) return;
    const Uint32 flags = SDL_GetWindowFlags(d.window);
    if (flags & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) return;
    WindowPlacement p = d.placement;
    p.maximised = (flags & SDL_WINDOW_MAXIMIZED) != 0;
    if (!p.maximised) {
        SDL_GetWindowPosition(d.window, &p.x, &p.y);
        SDL_GetWindowSize(d.window, &p.w, &p.h);
    }
    if (p.x == d.placement.x && p.y == d.placement.y && p.w == d.placement.w && p.h == d.placement.h &&
        p.maximised == d.placement.maximised)
        return;
    d.placement = p;
    d.placementChanged = true;
    d.placementAt = SDL_GetTicks();
}

void TellPlacement(bool now) {
    DisplayState& d = D();
    if (!d.placementChanged || (!now && SDL_GetTicks() - d.placementAt < 1000)) return;
    d.placementChanged = false;
    if (d.placementHook) d.placementHook(d.placement);
}

// F11 and Alt+Enter switch the mode wherever the game is: taken out of the
// queue as they arrive, so no screen sees them as keys.
int TakeModeKeys(void*, SDL_Event* e) {
    if (e->type != SDL_KEYDOWN && e->type != SDL_KEYUP) return 1;
    const SDL_Keycode k = e->key.keysym.sym;
    const bool alt = (e->key.keysym.mod & KMOD_ALT) != 0;
    if (k != SDLK_F11 && !(alt && (k == SDLK_RETURN || k == SDLK_KP_ENTER))) return 1;
    if (e->type == SDL_KEYDOWN && !e->key.repeat) D().toggleAsked = true;
    return 0;
}

void ApplyWindowMode(bool fullScreen) {
    DisplayState& d = D();
    d.ownMovesUntil = SDL_GetTicks() + 750;
    if (fullScreen) {
        // Cover the desktop ourselves before asking for desktop full screen:
        // without a window manager the request alone leaves the window as it was
        // while SDL reports the desktop size, so then it is not made at all.
        SDL_Rect b;
        int index = SDL_GetWindowDisplayIndex(d.window);
        if (SDL_GetDisplayBounds(index < 0 ? 0 : index, &b) == 0) {
            SDL_SetWindowBordered(d.window, SDL_FALSE);
            SDL_SetWindowPosition(d.window, b.x, b.y);
            SDL_SetWindowSize(d.window, b.w, b.h);
        }
        if (WindowManagerRuns(d.window)) SDL_SetWindowFullscreen(d.window, SDL_WINDOW_FULLSCREEN_DESKTOP);
    } else {
        SDL_SetWindowFullscreen(d.window, 0);
        SDL_SetWindowBordered(d.window, SDL_TRUE);
        const SDL_Rect r = WindowedRect();
        SDL_SetWindowSize(d.window, r.w, r.h);
        SDL_SetWindowPosition(d.window, r.x, r.y);
        if (d.placement.maximised) SDL_MaximizeWindow(d.window);
    }
    d.fullScreen = fullScreen;
}

// Window-mode work that follows the events of a frame.
void AfterEvents() {
    DisplayState& d = D();
    TellPlacement(false);
    if (d.toggleAsked) {
        d.toggleAsked = false;
        if (d.toggleHook) d.toggleHook();
    }
}

}  // namespace

void SetWindowPlacement(const WindowPlacement& p) { D().placement = p; }
WindowPlacement GetWindowPlacement() { return D().placement; }
void SetWindowPlacementHook(void (*hook)(const WindowPlacement&)) { D().placementHook = hook; }
void SetFullScreenToggleHook(void (*hook)()) { D().toggleHook = hook; }

bool OpenDisplay(bool fullScreen) {
    DisplayState& d = D();
    if (d.window) {
        // Same window and GL context, other mode: every texture stays valid.
        ApplyWindowMode(fullScreen);
        ProcessEvents();
        return true;
    }
    // With no display at all SDL falls back to a driver whose windows nobody
    // sees and nobody can close; only someone who asks for it by name gets it.
    // An X display that is named but refuses this one connection (a server
    // busy with many clients coming and going) is asked again a few times
    // before the game gives up on it.
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    const char* x = SDL_getenv("DISPLAY");
    for (int attempt = 1;; ++attempt) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
            std::fprintf(stderr, "display: %s\n", SDL_GetError());
            return false;
        }
        const char* driver = SDL_GetCurrentVideoDriver();
        if (!driver || (asked && *asked) ||
            (std::strcmp(driver, "offscreen") != 0 && std::strcmp(driver, "dummy") != 0))
            break;
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        if (!(x && *x) || attempt == 4) {
            std::fprintf(stderr, "display: no display to open a window on\n");
            return false;
        }
        std::fprintf(stderr, "display: %s did not answer, asking again\n", x);
        SDL_Delay(Uint32(100 * attempt));
    }
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    // High-density desktops (a Wayland scale, say) hand over the drawable's
    // own pixels; the picture is drawn at that size.
    const Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_RESIZABLE;
    const SDL_Rect at = fullScreen ? SDL_Rect{int(SDL_WINDOWPOS_CENTERED), int(SDL_WINDOWPOS_CENTERED), kScreenW,
                                              kScreenH}
                                   : WindowedRect();
    d.window = SDL_CreateWindow(d.title.c_str(), at.x, at.y, at.w, at.h, flags);
    d.ownMovesUntil = SDL_GetTicks() + 750;
    if (!d.window) {
        std::fprintf(stderr, "display: %s\n", SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        return false;
    }
    d.context = SDL_GL_CreateContext(d.window);
    if (!d.context) {
        std::fprintf(stderr, "display: %s\n", SDL_GetError());
        SDL_DestroyWindow(d.window);
        d.window = nullptr;
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        return false;
    }
    SDL_GL_MakeCurrent(d.window, d.context);
    if (::Display* x = X11DisplayOf(d.window)) {
        XSetIOErrorHandler(DisplayLost);
        const char* use = std::getenv("RI_RAW_INPUT");
        if (!(use && std::strcmp(use, "0") == 0)) d.raw = x11::StartRawInput(DisplayString(x));
    }
    SDL_SetWindowMinimumSize(d.window, kMinWindowW, kMinWindowH);
    SDL_SetEventFilter(TakeModeKeys, nullptr);
    if (fullScreen)
        ApplyWindowMode(true);
    else if (d.placement.maximised)
        SDL_MaximizeWindow(d.window);
    d.fullScreen = fullScreen;
    d.closeRequested = false;
    // Each context gets a new generation: pixmaps uploaded to an older one upload again.
    d.renderer = std::make_shared<GLRenderer>(d.window, ++d.generation);
    d.renderer->SetState(Gfx().State());  // keep what was set before the window existed
    SetRenderer(d.renderer);
    SetTextureReleaseHook(ReleaseTexture);
    SetEventPumpHook(PumpHook);
    Input& in = GetInput();
    in.warpHook = WarpPointer;
    in.pointerHook = ShowSystemPointer;
    in.captureHook = CaptureSystemPointer;
    SDL_ShowCursor(in.PointerShown() ? SDL_ENABLE : SDL_DISABLE);
    if (in.PointerCaptured()) CaptureSystemPointer(true);
    SDL_StartTextInput();
    d.renderer->Cls();
    d.renderer->Flip(false);
    return true;
}

void CloseDisplay() {
    DisplayState& d = D();
    if (!d.window) return;
    TellPlacement(true);
    SDL_SetEventFilter(nullptr, nullptr);
    DrawState keep = Gfx().State();
    SetRenderer(nullptr);
    Gfx().SetState(keep);
    d.renderer.reset();  // deletes queued textures while the context is current
    SetTextureReleaseHook(nullptr);
    SetEventPumpHook(nullptr);
    GetInput().warpHook = nullptr;
    GetInput().pointerHook = nullptr;
    GetInput().captureHook = nullptr;
    SDL_StopTextInput();
    d.raw.reset();
    d.rawPending.clear();
    SDL_GL_DeleteContext(d.context);
    SDL_DestroyWindow(d.window);
    d.context = nullptr;
    d.window = nullptr;
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    // Nothing else of SDL in use: let it release its own helpers (D-Bus) too.
    if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
}

bool DisplayOpen() { return D().window != nullptr; }
bool DisplayFullScreen() { return D().window && D().fullScreen; }

void SetWindowTitle(const std::string& utf8) {
    D().title = utf8;
    if (D().window) SDL_SetWindowTitle(D().window, utf8.c_str());
}

void ProcessEvents() {
    DisplayState& d = D();
    PumpControllers();
    if (!d.window) return;
    Input& in = GetInput();
    // What the raw reader has is taken first: the window's events match it.
    if (d.raw) d.raw->Drain(d.rawPending);
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
            case SDL_QUIT: d.closeRequested = true; break;
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_CLOSE) d.closeRequested = true;
                // What the window showed may be gone: the next frame is presented
                // even if it repeats the last.
                if (d.renderer &&
                    (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SHOWN ||
                     e.window.event == SDL_WINDOWEVENT_RESTORED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED))
                    d.renderer->RequestPresent();
                if (e.window.event == SDL_WINDOWEVENT_MOVED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
                    e.window.event == SDL_WINDOWEVENT_MAXIMIZED || e.window.event == SDL_WINDOWEVENT_RESTORED)
                    NotePlacement();
                if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) in.FeedFocus(true);
                if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                    in.FeedFocus(false);
                    // The pointer belongs to the desktop again at once.
                    in.CapturePointer(false);
                    // Releases would go to another window: nothing may stay held.
                    for (int b = 1; b <= 3; ++b) in.FeedMouseButton(b, false);
                    for (int k = 1; k < KEY_COUNT; ++k)
                        if (in.KeyDown(k)) in.FeedKey(k, false);
                }
                break;
            case SDL_MOUSEMOTION:
                // A captured pointer has no position worth reading, only motion.
                if (!in.PointerCaptured()) FeedMousePos(float(e.motion.x), float(e.motion.y));
                if (e.motion.xrel != 0 || e.motion.yrel != 0) {
                    if (in.PointerCaptured()) {
                        ++d.sdlMotionsSinceCapture;
                        // Raw motion that never comes (a server that keeps it
                        // from us): follow the window's.
                        if (d.rawMotion && d.rawMotionsSinceCapture == 0 && d.sdlMotionsSinceCapture > 8)
                            d.rawMotion = false;
                        if (d.rawMotion) break;
                    }
                    in.FeedMouseMotion(float(e.motion.xrel), float(e.motion.yrel), EventMs(e.motion.timestamp));
                }
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
                if (!in.PointerCaptured()) FeedMousePos(float(e.button.x), float(e.button.y));
                if (int b = MapButton(e.button.button)) {
                    const bool down = e.type == SDL_MOUSEBUTTONDOWN;
                    in.FeedMouseButton(b, down, StampOf(InputEvent::Button, b, down, EventMs(e.button.timestamp)));
                }
                break;
            case SDL_MOUSEWHEEL: {
                // Some mice and touchpads turn the other way round by choice.
                int steps = e.wheel.y;
                if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) steps = -steps;
                if (steps) in.FeedWheel(steps);
                break;
            }
            case SDL_KEYDOWN:
            case SDL_KEYUP: {
                int key = MapKey(e.key.keysym.sym);
                if (key == KEY_NONE) break;
                bool down = e.type == SDL_KEYDOWN;
                // Held keys repeat only where repeating is wanted (editing).
                char16_t c = ControlChar(key);
                if (down && e.key.repeat && key != KEY_BACKSPACE && key != KEY_DELETE && key != KEY_LEFT &&
                    key != KEY_RIGHT)
                    break;
                in.FeedKey(key, down, StampOf(InputEvent::Key, key, down, EventMs(e.key.timestamp)));
                if (down && c) in.FeedChar(c);
                break;
            }
            case SDL_DROPFILE:
                if (e.drop.file) {
                    in.FeedDrop(e.drop.file);
                    SDL_free(e.drop.file);
                }
                break;
            case SDL_TEXTINPUT: {
                for (char16_t c : Utf8To16(e.text.text)) in.FeedChar(c);
                break;
            }
            default: HandleControllerEvent(e); break;
        }
    }
    if (d.raw) {
        d.raw->Drain(d.rawPending);
        FeedRawMotion();
    }
    AfterEvents();
}

bool CloseRequested() { return D().closeRequested; }

WinRect DesktopRect() {
    WinRect r;
    SDL_Rect b;
    int index = D().window ? SDL_GetWindowDisplayIndex(D().window) : 0;
    if (SDL_WasInit(SDL_INIT_VIDEO) && SDL_GetDisplayBounds(index < 0 ? 0 : index, &b) == 0) {
        r.L = b.x;
        r.T = b.y;
        r.R = b.x + b.w;
        r.B = b.y + b.h;
    }
    return r;
}

WinRect WindowRect() {
    WinRect r;
    if (!D().window) return r;
    int x = 0, y = 0, w = 0, h = 0;
    SDL_GetWindowPosition(D().window, &x, &y);
    SDL_GetWindowSize(D().window, &w, &h);
    r.L = x;
    r.T = y;
    r.R = x + w;
    r.B = y + h;
    return r;
}

void MoveWindow(int x, int y) {
    if (!D().window || D().fullScreen) return;
    D().ownMovesUntil = SDL_GetTicks() + 750;
    SDL_SetWindowPosition(D().window, x, y);
}

int ShowMessageBox(const std::string& title, const std::string& text) {
    // RI_MESSAGE_BOX=stderr keeps scripted runs (the tests) from waiting on a
    // window nobody will click.
    const char* mode = std::getenv("RI_MESSAGE_BOX");
    const bool toStderr = mode && std::strcmp(mode, "stderr") == 0;
    if (toStderr ||
        SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, title.c_str(), text.c_str(), D().window) != 0) {
        // No display to show it on: the message still reaches whoever started us.
        std::fprintf(stderr, "%s: %s\n", title.c_str(), text.c_str());
    }
    return 0;
}

bool OpenDocument(const std::string& path) {
    std::string p = NormalisePath(path);
    if (!FileExists(p)) return false;
    char full[PATH_MAX];
    if (!realpath(p.c_str(), full)) return false;
    std::string url = "file://";
    // Percent-encode everything but the characters a path can keep as is.
    for (const unsigned char* s = reinterpret_cast<const unsigned char*>(full); *s; ++s) {
        unsigned char c = *s;
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' || c == '-' ||
            c == '_' || c == '.' || c == '~') {
            url.push_back(char(c));
        } else {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            url += hex;
        }
    }
    return SDL_OpenURL(url.c_str()) == 0;
}

int DisplayRefreshHz() {
    DisplayState& d = D();
    if (!d.window) return 0;
    SDL_DisplayMode mode;
    const int index = SDL_GetWindowDisplayIndex(d.window);
    if (SDL_GetCurrentDisplayMode(index < 0 ? 0 : index, &mode) != 0) return 0;
    return mode.refresh_rate;
}

bool PresentWaitsForVsync() {
    DisplayState& d = D();
    if (!d.window || !d.context) return false;
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    const std::string r = renderer ? renderer : "";
    if (r.find("llvmpipe") != std::string::npos || r.find("softpipe") != std::string::npos ||
        r.find("Software") != std::string::npos || r.find("swrast") != std::string::npos)
        return false;
    // Asked for (the frame loop presents with sync) and accepted by the driver.
    if (SDL_GL_SetSwapInterval(1) != 0) return false;
    const int interval = SDL_GL_GetSwapInterval();
    return interval == 1 || interval == -1;
}

bool SaveScreenshot(const std::string& pngPath, bool wholeDrawable) {
    DisplayState& d = D();
    if (!d.renderer) return false;
    Pixmap pm;
    if (!(wholeDrawable ? d.renderer->ReadDrawable(pm) : d.renderer->ReadPicture(pm))) return false;
    return SavePngFile(pm, pngPath);
}

}  // namespace plat
