/*
 * Turns SDL game-controller events into the game's own keys, stamped with the time they happened
 * on the platform clock. Open adds one Pad per device instance id to a shared State, and Close
 * removes it. Button and axis events are mapped through the guitar or gamepad table and go through
 * Press, which keeps each pad's held list so that only real changes reach GetInput().FeedKey. Axes
 * read as buttons with separate press and release thresholds, and the left stick's x also picks
 * one of five line zones. Nothing happens until InitControllers has started the subsystem.
 */
#include "platform/controller.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/clock.h"
#include "platform/input.h"
#include "platform/stream.h"

namespace plat {

namespace {

// Past half way a trigger or a stick counts as pressed; it lets go again
// only below a quarter, so a trembling thumb does not chatter.
constexpr int kPressAt = 16384, kReleaseAt = 8192;
// The stick's zones for the five lines overlap by this much of its travel,
// for the same reason.
constexpr float kZoneHysteresis = 0.06f;

// One open controller. It is found by the instance id SDL puts on its events, and its held list
// lets a disconnect release everything it pressed.
struct Pad {
    SDL_GameController* gc = nullptr;
    SDL_JoystickID id = -1;
    bool guitar = false;
    std::string name;
    std::vector<int> held;  // keys this controller holds down
    int stickZone = -1;     // 0..4, -1 before the first reading
    float stickX = 0;
};

// started is set only once the subsystem is initialised, and every entry point checks it before
// touching SDL.
struct State {
    bool started = false;
    int userAdded = 0;
    std::vector<Pad> pads;
};

State& S() {
    static State s;
    return s;
}

// An event's time on the platform clock (SDL stamps events with its own ticks).
uint32_t EventMs(Uint32 sdlTicks) {
    // The event's age on SDL's ticks is taken from the platform clock's now. For example, SDL now
    // 5000 and stamp 4990 give an age of 10, so a clock of 20000 gives 19990. A stamp ahead of
    // SDL's now counts as age 0, and an age at or past the clock gives 0 instead of wrapping.
    const Uint32 now = SDL_GetTicks();
    const uint32_t age = now >= sdlTicks ? now - sdlTicks : 0;
    const uint32_t ms = Millisecs();
    return age < ms ? ms - age : 0;
}

Pad* FindPad(SDL_JoystickID id) {
    for (Pad& p : S().pads)
        if (p.id == id) return &p;
    return nullptr;
}

// Repeated downs or ups of a key already in that state are dropped here, so each press reaches the
// input once and each release only after a press.
void Press(Pad& p, int key, bool down, uint32_t ms) {
    auto at = std::find(p.held.begin(), p.held.end(), key);
    const bool wasDown = at != p.held.end();
    if (down == wasDown) return;
    if (down)
        p.held.push_back(key);
    else
        p.held.erase(at);
    GetInput().FeedKey(key, down, ms);
}

// A guitar's buttons as the common mapping of guitar controllers reports
// them: the frets on the face buttons and the left shoulder, the strum bar
// on the d-pad's up and down.
int GuitarKey(int button) {
    switch (button) {
        case SDL_CONTROLLER_BUTTON_A: return KEY_FRET1;
        case SDL_CONTROLLER_BUTTON_B: return KEY_FRET2;
        case SDL_CONTROLLER_BUTTON_Y: return KEY_FRET3;
        case SDL_CONTROLLER_BUTTON_X: return KEY_FRET4;
        case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: return KEY_FRET5;
        case SDL_CONTROLLER_BUTTON_DPAD_UP: return KEY_STRUM_UP;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return KEY_STRUM_DOWN;
        case SDL_CONTROLLER_BUTTON_START: return KEY_GUITAR_START;
        case SDL_CONTROLLER_BUTTON_BACK: return KEY_GUITAR_BACK;
        default: return KEY_NONE;
    }
}

int PadKey(int button) {
    switch (button) {
        case SDL_CONTROLLER_BUTTON_A: return KEY_PAD_A;
        case SDL_CONTROLLER_BUTTON_B: return KEY_PAD_B;
        case SDL_CONTROLLER_BUTTON_X: return KEY_PAD_X;
        case SDL_CONTROLLER_BUTTON_Y: return KEY_PAD_Y;
        case SDL_CONTROLLER_BUTTON_BACK: return KEY_PAD_BACK;
        case SDL_CONTROLLER_BUTTON_START: return KEY_PAD_START;
        case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: return KEY_PAD_LB;
        case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: return KEY_PAD_RB;
        case SDL_CONTROLLER_BUTTON_DPAD_UP: return KEY_PAD_UP;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return KEY_PAD_DOWN;
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return KEY_PAD_LEFT;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return KEY_PAD_RIGHT;
        default: return KEY_NONE;
    }
}

// An axis read as a button: pressed past kPressAt, released below kReleaseAt.
void AxisButton(Pad& p, int key, int value, uint32_t ms) {
    // Between the two thresholds neither call fires, so the key keeps its state: 20000 presses it,
    // and 12000 afterwards leaves it pressed until the value drops below 8192.
    if (value >= kPressAt) Press(p, key, true, ms);
    if (value < kReleaseAt) Press(p, key, false, ms);
}

void StickLine(Pad& p, float x, uint32_t ms) {
    p.stickX = x;
    // Zone k covers [-1 + 0.4k, -1 + 0.4(k+1)); keep the zone until the stick
    // is clearly inside another one.
    const float u = (std::clamp(x, -1.0f, 1.0f) + 1.0f) / 0.4f;
    int zone = std::clamp(int(u), 0, 4);
    // In u units the overlap is 0.06 / 0.4 = 0.15. Held in zone 2, a reading of u = 3.1 lies below
    // hi = 3.15 and stays in zone 2; the zone changes only at 3.15 or above.
    if (p.stickZone >= 0 && zone != p.stickZone) {
        const float lo = float(p.stickZone) - kZoneHysteresis / 0.4f,
                    hi = float(p.stickZone + 1) + kZoneHysteresis / 0.4f;
        if (u >= lo && u < hi) zone = p.stickZone;
    }
    if (zone == p.stickZone) return;
    // The old line is released before the new one is pressed, so at most one line key is held per
    // pad.
    if (p.stickZone >= 0) Press(p, KEY_STICK_LINE1 + p.stickZone, false, ms);
    p.stickZone = zone;
    Press(p, KEY_STICK_LINE1 + zone, true, ms);
}

void OnAxis(Pad& p, int axis, int value, uint32_t ms) {
    switch (axis) {
        case SDL_CONTROLLER_AXIS_TRIGGERLEFT: AxisButton(p, KEY_PAD_LT, value, ms); break;
        case SDL_CONTROLLER_AXIS_TRIGGERRIGHT: AxisButton(p, KEY_PAD_RT, value, ms); break;
        case SDL_CONTROLLER_AXIS_LEFTX:
            // A guitar's stick axes are ignored; only its triggers and buttons are read.
            if (p.guitar) break;
            AxisButton(p, KEY_STICK_RIGHT, value, ms);
            // Negating the value makes a push to the left read as a positive press for
            // KEY_STICK_LEFT.
            AxisButton(p, KEY_STICK_LEFT, -value, ms);
            // -32768 maps slightly below -1; StickLine clamps it.
            StickLine(p, float(value) / 32767.0f, ms);
            break;
        case SDL_CONTROLLER_AXIS_LEFTY:
            if (p.guitar) break;
            AxisButton(p, KEY_STICK_DOWN, value, ms);
            AxisButton(p, KEY_STICK_UP, -value, ms);
            break;
        default: break;
    }
}

void Open(int deviceIndex) {
    State& s = S();
    const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(deviceIndex);
    // Skips an invalid id or a pad that is already open. InitControllers opens the pads that are
    // present, and SDL then also announces them as added.
    if (id < 0 || FindPad(id)) return;
    const char* jname = SDL_JoystickNameForIndex(deviceIndex);
    if (!SDL_IsGameController(deviceIndex)) {
        std::printf("controller: \"%s\" has no button mapping; add one to gamecontrollerdb.txt in the game folder\n",
                    jname ? jname : "?");
        std::fflush(stdout);
        return;
    }
    SDL_GameController* gc = SDL_GameControllerOpen(deviceIndex);
    if (!gc) {
        std::printf("controller: \"%s\" could not be opened (%s)\n", jname ? jname : "?", SDL_GetError());
        std::fflush(stdout);
        return;
    }
    Pad p;
    p.gc = gc;
    p.id = id;
    const char* name = SDL_GameControllerName(gc);
    p.name = name ? name : (jname ? jname : "");
    std::string lower = p.name;
    for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
    // A pad counts as a guitar if SDL types it so or if its name contains "guitar" in any case.
    p.guitar =
        SDL_JoystickGetDeviceType(deviceIndex) == SDL_JOYSTICK_TYPE_GUITAR || lower.find("guitar") != std::string::npos;
    std::printf("controller: \"%s\" connected (%s)\n", p.name.c_str(), p.guitar ? "guitar" : "gamepad");
    std::fflush(stdout);
    s.pads.push_back(std::move(p));
}

void Close(SDL_JoystickID id, uint32_t ms) {
    State& s = S();
    auto it = std::find_if(s.pads.begin(), s.pads.end(), [&](const Pad& p) { return p.id == id; });
    if (it == s.pads.end()) return;
    // Nothing it held stays held after it is gone.
    std::vector<int> held = it->held;
    for (int k : held) Press(*it, k, false, ms);
    std::printf("controller: \"%s\" disconnected\n", it->name.c_str());
    std::fflush(stdout);
    SDL_GameControllerClose(it->gc);
    s.pads.erase(it);
}

}  // namespace

bool InitControllers(const std::string& userMappings) {
    State& s = S();
    // The subsystem starts only once; a later call still reads the mapping file again and opens
    // new pads.
    if (!s.started) {
        if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
            std::fprintf(stderr, "controller: no controller support (%s)\n", SDL_GetError());
            return false;
        }
        s.started = true;
    }
    // Reset first so a missing file reads as 0, while a failed read stores SDL's negative result.
    s.userAdded = 0;
    if (!userMappings.empty() && FileExists(userMappings)) {
        const int n = SDL_GameControllerAddMappingsFromFile(userMappings.c_str());
        s.userAdded = n;
        if (n < 0) {
            std::printf("controller: %s could not be read (%s)\n", userMappings.c_str(), SDL_GetError());
            std::fflush(stdout);
        }
    }
    // Whatever is plugged in now (SDL also announces it, which finds it open).
    for (int i = 0; i < SDL_NumJoysticks(); ++i) Open(i);
    return true;
}

void QuitControllers() {
    State& s = S();
    for (Pad& p : s.pads) SDL_GameControllerClose(p.gc);
    s.pads.clear();
    // The pads are closed before the subsystem shuts down, and started is cleared so events are
    // ignored until the next init.
    if (s.started) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    s.started = false;
}

bool HandleControllerEvent(const SDL_Event& e) {
    State& s = S();
    // Before init nothing is claimed, so the caller's other handling still sees the event.
    if (!s.started) return false;
    switch (e.type) {
        case SDL_CONTROLLERDEVICEADDED: Open(e.cdevice.which); return true;
        case SDL_CONTROLLERDEVICEREMOVED: Close(e.cdevice.which, EventMs(e.cdevice.timestamp)); return true;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP: {
            Pad* p = FindPad(e.cbutton.which);
            // Events of a pad that is not open are still taken as controller events and simply
            // dropped.
            if (!p) return true;
            const int key = p->guitar ? GuitarKey(e.cbutton.button) : PadKey(e.cbutton.button);
            // Buttons outside the active table, such as a guitar's right shoulder, map to KEY_NONE
            // and are ignored.
            if (key != KEY_NONE) Press(*p, key, e.type == SDL_CONTROLLERBUTTONDOWN, EventMs(e.cbutton.timestamp));
            return true;
        }
        case SDL_CONTROLLERAXISMOTION: {
            if (Pad* p = FindPad(e.caxis.which)) OnAxis(*p, e.caxis.axis, e.caxis.value, EventMs(e.caxis.timestamp));
            return true;
        }
        default:
            // The raw joystick events of a controller: its buttons come mapped above.
            return e.type >= SDL_JOYAXISMOTION && e.type < SDL_FINGERDOWN;
    }
}

// Only events in the joystick-to-finger type range are taken, so window and keyboard events stay
// queued for the display's loop. The queue is drained 32 at a time until it is empty.
void PumpControllers() {
    if (!S().started) return;
    SDL_PumpEvents();
    SDL_Event batch[32];
    for (;;) {
        const int n = SDL_PeepEvents(batch, 32, SDL_GETEVENT, SDL_JOYAXISMOTION, SDL_FINGERDOWN - 1);
        if (n <= 0) break;
        for (int i = 0; i < n; ++i) HandleControllerEvent(batch[i]);
    }
}

int ControllersOpen() { return int(S().pads.size()); }

// Counts the open pads flagged as guitars, one per pad.
int GuitarsOpen() {
    int n = 0;
    for (const Pad& p : S().pads) n += p.guitar ? 1 : 0;
    return n;
}

// The first pad still open, in the order the pads were opened.
std::string ControllerName() { return S().pads.empty() ? std::string() : S().pads.front().name; }

int UserMappingsAdded() { return S().userAdded; }

}  // namespace plat
