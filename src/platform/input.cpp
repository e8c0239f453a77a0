#include "platform/input.h"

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
}

void Input::FeedMouseButton(int button, bool down) {
    if (!ValidButton(button)) return;
    if (down && !buttons_[button]) ++buttonHits_[button];
    buttons_[button] = down;
}

void Input::FeedKey(int key, bool down) {
    if (!ValidKey(key)) return;
    // Auto-repeat presses count as hits too, so held arrows repeat in text fields.
    if (down) ++keyHits_[key];
    keys_[key] = down;
}

void Input::EndFrame() {
    for (int i = 0; i < 4; ++i) buttonHits_[i] = 0;
    for (int i = 0; i < KEY_COUNT; ++i) keyHits_[i] = 0;
}

void Input::Reset() {
    FlushKeys();
    FlushMouse();
    mx_ = my_ = 0;
    focused_ = true;
    // The pointer visibility belongs to the window; keep it.
}

Input& GetInput() {
    static Input input;
    return input;
}

}  // namespace plat
