#include "game/pickinput.h"

#include <algorithm>

#include "base/comfort.h"
#include "base/keymap.h"
#include "game/geometry.h"

namespace pickinput {

namespace {

// Frets held, as the events told (bit k: fret of line k).
unsigned fretsHeld = 0;

// The lane (0..4, left to right in the neck's own space) of the pick at x.
int LaneOf(float x) {
    int lane = 0;
    while (lane < 4 && x > geo::PickLineLimits[lane]) ++lane;
    return lane;
}

// A line on the screen, in the neck's own space (and back: it is its own inverse).
int FromScreen(int line) { return comfort::Lefty ? 4 - line : line; }

bool HighestFret(float& x) {
    for (int k = 4; k >= 0; --k)
        if (fretsHeld & (1u << k)) {
            x = geo::PickKeyX[k];
            return true;
        }
    return false;
}

}  // namespace

int LineOfKey(int key) {
    if (key >= plat::KEY_STICK_LINE1 && key <= plat::KEY_STICK_LINE5)
        return comfort::StickLines ? key - plat::KEY_STICK_LINE1 : -1;
    return keymap::DeviceOf(key) == keymap::GUITAR ? -1 : keymap::LineOf(key);
}

float LineX(int screenLine) { return geo::PickKeyX[FromScreen(std::clamp(screenLine, 0, 4))]; }

bool LineKeyHeld(int screenLine) {
    if (screenLine < 0 || screenLine > 4) return false;
    auto& in = plat::GetInput();
    const keymap::Table& t = keymap::Current();
    const size_t action = size_t(keymap::LINE1 + screenLine);
    if (in.KeyDown(t[action][keymap::KEYBOARD]) || in.KeyDown(t[action][keymap::GAMEPAD])) return true;
    return comfort::StickLines && in.KeyDown(plat::KEY_STICK_LINE1 + screenLine);
}

bool TargetOf(const plat::InputEvent& e, float mx, float& x) {
    if (e.kind != plat::InputEvent::Key) return false;
    const int key = e.code;
    if (keymap::DeviceOf(key) == keymap::GUITAR) {
        const int line = keymap::LineOf(key);
        if (line < 0) return false;
        if (e.down)
            fretsHeld |= 1u << line;
        else
            fretsHeld &= ~(1u << line);
        return HighestFret(x);
    }
    if (!e.down) return false;
    int step = 0;
    if (keymap::Is(key, keymap::LINE_LEFT)) step = -1;
    if (keymap::Is(key, keymap::LINE_RIGHT)) step = 1;
    if (!comfort::StickLines && key == plat::KEY_STICK_LEFT) step = -1;
    if (!comfort::StickLines && key == plat::KEY_STICK_RIGHT) step = 1;
    if (step == 0) return false;
    // A step to the left on the mirrored neck is a step right in its own space.
    if (comfort::Lefty) step = -step;
    x = geo::PickKeyX[std::clamp(LaneOf(mx) + step, 0, 4)];
    return true;
}

bool HeldTarget(float& x) {
    // Frets the window let go of (the focus went) are not held any more.
    auto& in = plat::GetInput();
    const keymap::Table& t = keymap::Current();
    for (int k = 0; k < 5; ++k)
        if (!in.KeyDown(t[size_t(keymap::LINE1 + k)][keymap::GUITAR])) fretsHeld &= ~(1u << k);
    return HighestFret(x);
}

void Reset() { fretsHeld = 0; }

bool IsClickKey(int key) { return keymap::Is(key, keymap::CLICK) || keymap::Is(key, keymap::CLICK2); }

bool ClickKeyHeld() {
    auto& in = plat::GetInput();
    const keymap::Table& t = keymap::Current();
    for (int d = 0; d < keymap::DEVICE_COUNT; ++d)
        if (in.KeyDown(t[keymap::CLICK][size_t(d)]) || in.KeyDown(t[keymap::CLICK2][size_t(d)])) return true;
    return false;
}

}  // namespace pickinput
