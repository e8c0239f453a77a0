#include "platform/input.h"

#include "platform/clock.h"

namespace plat {

namespace {
bool ValidButton(int b) { return b >= 1 && b <= 3; }
bool ValidKey(int k) { return k > 0 && k < KEY_COUNT; }
}  // namespace

// A press released again before the frame read it still counts as down for
// that frame: at a low frame rate a quick click would otherwise never be seen.
bool Input::MouseDown(int button) const { return ValidButton(button) && (buttons_[button] || buttonHits_[button] > 0); }
int Input::MouseHit(int button) const { return ValidButton(button) ? buttonHits_[button] : 0; }
bool Input::KeyDown(int key) const { return ValidKey(key) && keys_[key]; }
int Input::KeyHit(int key) const { return ValidKey(key) ? keyHits_[key] : 0; }

int Input::TakeKeyHit(int key) {
    if (!ValidKey(key)) return 0;
    const int n = keyHits_[key];
    keyHits_[key] = 0;
    return n;
}

std::string Input::TakeDrop() {
    if (drops_.empty()) return "";
    std::string p = std::move(drops_.front());
    drops_.pop_front();
    return p;
}

char16_t Input::GetChar() {
    if (chars_.empty()) return 0;
    char16_t c = chars_.front();
    chars_.pop_front();
    return c;
}

void Input::MoveMouse(float x, float y) {
    mx_ = x;
    my_ = y;
    if (warpHook) warpHook(x, y);
}

void Input::ShowPointer(bool show) {
    pointerShown_ = show;
    if (pointerHook) pointerHook(show);
}

void Input::CapturePointer(bool capture) {
    if (captured_ == capture) return;
    captured_ = capture;
    if (captureHook) captureHook(capture);
}

void Input::Log(const InputEvent& e) {
    // A frame that never ends (a long stall) must not grow the log for ever.
    if (events_.size() >= 4096) return;
    // In the order they happened: the window's events and the raw motion of
    // the same pump come in two runs. Equal times keep the order they came in.
    auto at = events_.end();
    while (at != events_.begin() && int32_t((at - 1)->ms - e.ms) > 0) --at;
    events_.insert(at, e);
}

void Input::FeedMouseMotion(float dx, float dy) { FeedMouseMotion(dx, dy, Millisecs()); }

void Input::FeedMouseMotion(float dx, float dy, uint32_t ms) {
    mdx_ += dx;
    mdy_ += dy;
    InputEvent e;
    e.kind = InputEvent::Motion;
    e.dx = dx;
    e.dy = dy;
    e.ms = ms;
    Log(e);
}

void Input::FlushKeys() {
    for (int i = 0; i < KEY_COUNT; ++i) {
        keys_[i] = false;
        keyHits_[i] = 0;
    }
    chars_.clear();
}

void Input::FlushMouse() {
    for (int i = 0; i < 4; ++i) {
        buttons_[i] = false;
        buttonHits_[i] = 0;
    }
    mdx_ = mdy_ = 0;
    wheel_ = 0;
}

void Input::FeedMouseButton(int button, bool down) { FeedMouseButton(button, down, Millisecs()); }

void Input::LogChange(InputEvent::Kind kind, int code, bool down, uint32_t ms) {
    InputEvent e;
    e.kind = kind;
    e.code = code;
    e.down = down;
    e.ms = ms;
    Log(e);
}

void Input::FeedMouseButton(int button, bool down, uint32_t ms) {
    if (!ValidButton(button)) return;
    if (down && !buttons_[button]) ++buttonHits_[button];
    if (down != buttons_[button]) LogChange(InputEvent::Button, button, down, ms);
    buttons_[button] = down;
}

void Input::FeedKey(int key, bool down) { FeedKey(key, down, Millisecs()); }

void Input::FeedKey(int key, bool down, uint32_t ms) {
    if (!ValidKey(key)) return;
    // Auto-repeat presses count as hits too, so held arrows repeat in text fields.
    if (down) ++keyHits_[key];
    if (down != keys_[key]) LogChange(InputEvent::Key, key, down, ms);
    keys_[key] = down;
}

void Input::EndFrame() {
    for (int i = 0; i < 4; ++i) buttonHits_[i] = 0;
    for (int i = 0; i < KEY_COUNT; ++i) keyHits_[i] = 0;
    mdx_ = mdy_ = 0;
    wheel_ = 0;
    events_.clear();
}

void Input::Reset() {
    FlushKeys();
    FlushMouse();
    mx_ = my_ = 0;
    mdx_ = mdy_ = 0;
    events_.clear();
    focused_ = true;
    // The pointer visibility belongs to the window; keep it.
}

Input& GetInput() {
    static Input input;
    return input;
}

}  // namespace plat
