// What the keys and the controllers' buttons do in a level, and the player's
// choices of them (the controls page, kept in settings.ini as `bind_...`).
//
// Each action can be bound once per device: on the keyboard, on a gamepad and
// on a guitar controller. The pick reads the line actions, the neck the click,
// the level the pause. Esc and the right mouse button always pause, whatever
// is bound: they are also how every window is left.
#pragma once
#include <array>
#include <string>

namespace keymap {

enum Action {
    LINE1,  // put the pick on a line (the first is the left one as the neck is drawn)
    LINE2,
    LINE3,
    LINE4,
    LINE5,
    LINE_LEFT,  // move the pick one line to the left / right
    LINE_RIGHT,
    CLICK,  // a click, as the left mouse button (stars and frets)
    CLICK2,
    PAUSE,
    ACTION_COUNT
};

enum Device { KEYBOARD, GAMEPAD, GUITAR, DEVICE_COUNT };

// Bound key codes (plat::Key; 0 for none), per action and device.
using Table = std::array<std::array<int, DEVICE_COUNT>, ACTION_COUNT>;

// The bindings a new player gets.
const Table& Defaults();
// The bindings in force (Defaults() until the player changes them).
Table& Current();

// The action a key performs in a level, or -1. Looks at every device.
int ActionOf(int key);
// True when `key` is bound to `action` on any device.
bool Is(int key, Action action);
// Line 0..4 for a key bound to a line action, else -1.
int LineOf(int key);

// Which device a key code belongs to (a keyboard key, a gamepad's or a guitar's).
Device DeviceOf(int key);

// Binds `key` to `action` on `device`. Refused (false) when the key cannot be
// bound there (Esc, a key of another device: `conflict` is -1) or another
// action of the same device has it already (`conflict` is that action).
bool Bind(Action action, Device device, int key, int& conflict);
// Unbinds one cell.
void Unbind(Action action, Device device);
void ResetToDefaults();

// The name of a key as the controls page shows it ("X", "Space", "Pad A",
// "Fret 1"...) and as settings.ini keeps it; "" for 0.
std::string KeyName(int key);
// The key of a name KeyName gives (case does not matter), or 0.
int KeyFromName(const std::string& name);
// settings.ini's name of a cell: "bind_key_line1", "bind_pad_click"...
std::string SettingName(Action action, Device device);

// settings.ini: BeginReading starts from the defaults; ReadSetting takes one
// line's key and value if it is a binding (true); WriteSettings gives every
// binding that differs from the default. A default that the file's bindings
// take for another action gives way to them.
void BeginReading();
bool ReadSetting(const std::string& key, const std::string& value, const std::string& file);
std::string WriteSettings();

}  // namespace keymap
