// Mouse and keyboard state, polled once per frame. Fed by the window's events in
// the game and by a script in tests; read by everything above the platform.
//
// Everything fed between two frames is one frame's input: the held state, the
// hits, the relative mouse motion summed, and the same events in order with
// the clock time each happened at, so the level can judge a catch at the
// instant a move or a click was made rather than at the frame boundary.
#pragma once
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace plat {

// Key codes: letters and digits are their upper-case ASCII codes ('A', '0'),
// the rest are named here.
enum Key : int {
    KEY_NONE = 0,
    KEY_BACKSPACE = 8,
    KEY_TAB = 9,
    KEY_RETURN = 13,
    KEY_ESCAPE = 27,
    KEY_SPACE = 32,
    KEY_LEFT = 256,
    KEY_RIGHT,
    KEY_UP,
    KEY_DOWN,
    KEY_DELETE,
    KEY_HOME,
    KEY_END,
    KEY_F1,
    KEY_ENTER_PAD,
    KEY_SHIFT,
    KEY_CTRL,
    KEY_ALT,
    // Game controllers feed their buttons as keys of their own (see
    // controller.h): a gamepad's buttons, its stick pushed to a side, and a
    // guitar's frets and strum bar.
    KEY_PAD_A = 320,
    KEY_PAD_B,
    KEY_PAD_X,
    KEY_PAD_Y,
    KEY_PAD_BACK,
    KEY_PAD_START,
    KEY_PAD_LB,
    KEY_PAD_RB,
    KEY_PAD_LT,
    KEY_PAD_RT,
    KEY_PAD_UP,  // the d-pad
    KEY_PAD_DOWN,
    KEY_PAD_LEFT,
    KEY_PAD_RIGHT,
    KEY_STICK_UP,  // the left stick pushed past half way
    KEY_STICK_DOWN,
    KEY_STICK_LEFT,
    KEY_STICK_RIGHT,
    KEY_STICK_LINE1,  // the left stick's position read as one of the five lines
    KEY_STICK_LINE2,
    KEY_STICK_LINE3,
    KEY_STICK_LINE4,
    KEY_STICK_LINE5,
    KEY_FRET1,  // a guitar's frets, green to orange
    KEY_FRET2,
    KEY_FRET3,
    KEY_FRET4,
    KEY_FRET5,
    KEY_STRUM_UP,
    KEY_STRUM_DOWN,
    KEY_GUITAR_START,
    KEY_GUITAR_BACK,
    KEY_PAD_LAST = KEY_GUITAR_BACK,
    KEY_COUNT = 384
};

// True for the keys a game controller feeds.
inline bool IsControllerKey(int key) { return key >= KEY_PAD_A && key <= KEY_PAD_LAST; }

// One input event of the frame, stamped with the platform clock (ms).
struct InputEvent {
    enum Kind : uint8_t { Motion, Button, Key };
    Kind kind = Motion;
    bool down = false;     // Button, Key
    int code = 0;          // button 1..3 or key code
    float dx = 0, dy = 0;  // Motion: relative motion in window pixels
    uint32_t ms = 0;
};

class Input {
public:
    // --- read by the game ---
    float MouseX() const { return mx_; }  // logical 800x600 units
    float MouseY() const { return my_; }
    // 1 left, 2 right, 3 middle; also true in the frame of a press already released.
    bool MouseDown(int button) const;
    int MouseHit(int button) const;  // presses since the previous frame
    bool KeyDown(int key) const;
    int KeyHit(int key) const;  // presses since the previous frame
    // The presses of `key` since the previous frame, which nobody else then
    // sees this frame (a key the focus acted on is not acted on again).
    int TakeKeyHit(int key);
    // Return or the keypad's Enter pressed since the previous frame.
    bool EnterHit() const { return KeyHit(KEY_RETURN) > 0 || KeyHit(KEY_ENTER_PAD) > 0; }
    // Next typed character (UTF-16 code unit), or 0 when the queue is empty.
    char16_t GetChar();
    // Next path dropped on the window, or "" when none is waiting.
    std::string TakeDrop();
    bool FocusLost() const { return !focused_; }
    // Relative motion since the previous frame, in window pixels (whatever the
    // pointer's absolute position, and also while it is captured).
    float MouseDX() const { return mdx_; }
    float MouseDY() const { return mdy_; }
    // Wheel notches since the previous frame: positive away from the player
    // (up), negative towards (down).
    int WheelSteps() const { return wheel_; }
    // This frame's events in the order they came, with their clock times.
    const std::vector<InputEvent>& Events() const { return events_; }
    // Moves the pointer (in logical units); the window back end warps the real one.
    void MoveMouse(float x, float y);
    void ShowPointer(bool show);
    bool PointerShown() const { return pointerShown_; }
    // Captures the pointer in the window and reports only relative motion
    // (play), or gives it back (menus, pause, focus lost).
    void CapturePointer(bool capture);
    bool PointerCaptured() const { return captured_; }
    void FlushKeys();
    void FlushMouse();

    // --- fed by the window back end or a test script ---
    // Times are platform clock milliseconds; none means "now".
    void FeedMouseMove(float x, float y) {
        mx_ = x;
        my_ = y;
    }
    void FeedMouseMotion(float dx, float dy);
    void FeedMouseMotion(float dx, float dy, uint32_t ms);
    void FeedMouseButton(int button, bool down);
    void FeedMouseButton(int button, bool down, uint32_t ms);
    void FeedKey(int key, bool down);
    void FeedKey(int key, bool down, uint32_t ms);
    void FeedChar(char16_t c) { chars_.push_back(c); }
    void FeedWheel(int steps) { wheel_ += steps; }
    // A file or folder dropped on the window (its path, UTF-8).
    void FeedDrop(const std::string& path) { drops_.push_back(path); }
    void FeedFocus(bool focused) { focused_ = focused; }
    // Called once per frame, after the game has read this frame's hits.
    void EndFrame();
    void Reset();

    // Window back end hooks (set by the display; null in tests).
    void (*warpHook)(float x, float y) = nullptr;
    void (*pointerHook)(bool show) = nullptr;
    void (*captureHook)(bool capture) = nullptr;

private:
    void Log(const InputEvent& e);
    void LogChange(InputEvent::Kind kind, int code, bool down, uint32_t ms);
    float mx_ = 0, my_ = 0;
    float mdx_ = 0, mdy_ = 0;
    int wheel_ = 0;
    std::vector<InputEvent> events_;
    bool buttons_[4] = {};
    int buttonHits_[4] = {};
    bool keys_[KEY_COUNT] = {};
    int keyHits_[KEY_COUNT] = {};
    std::deque<char16_t> chars_;
    std::deque<std::string> drops_;
    bool focused_ = true;
    bool pointerShown_ = true;
    bool captured_ = false;
};

Input& GetInput();

}  // namespace plat
