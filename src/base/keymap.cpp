/*
 * Keeps one table of bound key codes per action and device, starting as a copy of the built-in
 * defaults, and answers which action a pressed key performs by looking only in the column of the
 * device its code falls in. Bind refuses keys a device cannot take and keys another action of that
 * device already holds, and reports which action holds it. settings.ini is read by calling
 * BeginReading, then ReadSetting for each line; fromFile records which cells the file has set, so
 * a file line can take a key from its default owner but not from an earlier file line.
 * WriteSettings emits only the cells that differ from the defaults.
 */
#include "base/keymap.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "platform/input.h"

namespace keymap {

namespace {

using plat::Key;

// Keyboard lines get X C V N M and guitar lines get KEY_FRET1 + i, which relies on the five fret
// codes being consecutive. The gamepad has no line keys, and every cell not set here stays 0,
// meaning unbound.
Table MakeDefaults() {
    Table t{};
    const int keys[5] = {'X', 'C', 'V', 'N', 'M'};
    for (int i = 0; i < 5; ++i) {
        t[size_t(LINE1 + i)][KEYBOARD] = keys[i];
        t[size_t(LINE1 + i)][GUITAR] = plat::KEY_FRET1 + i;
    }
    t[LINE_LEFT][KEYBOARD] = plat::KEY_LEFT;
    t[LINE_RIGHT][KEYBOARD] = plat::KEY_RIGHT;
    t[CLICK][KEYBOARD] = plat::KEY_SPACE;
    t[PAUSE][KEYBOARD] = 'P';
    t[LINE_LEFT][GAMEPAD] = plat::KEY_PAD_LEFT;
    t[LINE_RIGHT][GAMEPAD] = plat::KEY_PAD_RIGHT;
    t[CLICK][GAMEPAD] = plat::KEY_PAD_A;
    t[CLICK2][GAMEPAD] = plat::KEY_PAD_RT;
    t[PAUSE][GAMEPAD] = plat::KEY_PAD_START;
    t[CLICK][GUITAR] = plat::KEY_STRUM_DOWN;
    t[CLICK2][GUITAR] = plat::KEY_STRUM_UP;
    t[PAUSE][GUITAR] = plat::KEY_GUITAR_START;
    return t;
}

struct Named {
    int key;
    const char* name;
};

// Names of the keys that are not a single letter or digit. KeyName and KeyFromName both search
// this table in order and take the first match, so each key needs one entry and each name must
// differ from the others ignoring case for the round trip through settings.ini to hold.
constexpr Named kNames[] = {
    {plat::KEY_SPACE, "Space"},
    {plat::KEY_LEFT, "Left"},
    {plat::KEY_RIGHT, "Right"},
    {plat::KEY_UP, "Up"},
    {plat::KEY_DOWN, "Down"},
    {plat::KEY_TAB, "Tab"},
    {plat::KEY_RETURN, "Return"},
    {plat::KEY_BACKSPACE, "Backspace"},
    {plat::KEY_DELETE, "Delete"},
    {plat::KEY_HOME, "Home"},
    {plat::KEY_END, "End"},
    {plat::KEY_F1, "F1"},
    {plat::KEY_ENTER_PAD, "Enter"},
    {plat::KEY_SHIFT, "Shift"},
    {plat::KEY_CTRL, "Ctrl"},
    {plat::KEY_ALT, "Alt"},
    {plat::KEY_ESCAPE, "Esc"},
    {plat::KEY_PAD_A, "Pad A"},
    {plat::KEY_PAD_B, "Pad B"},
    {plat::KEY_PAD_X, "Pad X"},
    {plat::KEY_PAD_Y, "Pad Y"},
    {plat::KEY_PAD_BACK, "Pad Back"},
    {plat::KEY_PAD_START, "Pad Start"},
    {plat::KEY_PAD_LB, "Pad LB"},
    {plat::KEY_PAD_RB, "Pad RB"},
    {plat::KEY_PAD_LT, "Pad LT"},
    {plat::KEY_PAD_RT, "Pad RT"},
    {plat::KEY_PAD_UP, "Pad Up"},
    {plat::KEY_PAD_DOWN, "Pad Down"},
    {plat::KEY_PAD_LEFT, "Pad Left"},
    {plat::KEY_PAD_RIGHT, "Pad Right"},
    {plat::KEY_STICK_UP, "Stick Up"},
    {plat::KEY_STICK_DOWN, "Stick Down"},
    {plat::KEY_STICK_LEFT, "Stick Left"},
    {plat::KEY_STICK_RIGHT, "Stick Right"},
    {plat::KEY_FRET1, "Fret 1"},
    {plat::KEY_FRET2, "Fret 2"},
    {plat::KEY_FRET3, "Fret 3"},
    {plat::KEY_FRET4, "Fret 4"},
    {plat::KEY_FRET5, "Fret 5"},
    {plat::KEY_STRUM_UP, "Strum Up"},
    {plat::KEY_STRUM_DOWN, "Strum Down"},
    {plat::KEY_GUITAR_START, "Guitar Start"},
    {plat::KEY_GUITAR_BACK, "Guitar Back"},
};

// Indexed by the Action and Device enums, so the order must follow theirs: SettingName builds the
// file keys from these, and reordering either table would rename every saved binding.
constexpr const char* kActionNames[ACTION_COUNT] = {"line1",     "line2",      "line3", "line4",  "line5",
                                                    "line_left", "line_right", "click", "click2", "pause"};
constexpr const char* kDeviceNames[DEVICE_COUNT] = {"key", "pad", "guitar"};

std::string Lower(std::string s) {
    // The cast to unsigned char keeps bytes above 127 from reaching tolower as negative values,
    // which is undefined.
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The cells settings.ini has set since BeginReading.
std::array<std::array<bool, DEVICE_COUNT>, ACTION_COUNT> fromFile{};

std::string Trim(const std::string& s) {
    const size_t a = s.find_first_not_of(" \t\r");
    const size_t b = s.find_last_not_of(" \t\r");
    // When a is npos the string is empty or all blanks. Otherwise b cannot be npos, so b - a + 1
    // is the kept length: "  Pad A\r" gives "Pad A".
    return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

// Keys a device may bind: the keyboard's keys but Esc; a gamepad's buttons,
// triggers, d-pad and stick directions; a guitar's frets, strum bar and buttons.
bool Bindable(Device d, int key) {
    // 0 is rejected here, and 0 is what KeyFromName returns for an unknown name, so an unreadable
    // value never binds. A keyboard key also needs a name, so every bound key can be written back
    // to the file.
    if (key <= 0 || key >= plat::KEY_COUNT) return false;
    switch (d) {
        case KEYBOARD: return key < plat::KEY_PAD_A && key != plat::KEY_ESCAPE && !KeyName(key).empty();
        case GAMEPAD: return key >= plat::KEY_PAD_A && key <= plat::KEY_STICK_RIGHT;
        case GUITAR: return key >= plat::KEY_FRET1 && key <= plat::KEY_GUITAR_BACK;
        default: return false;
    }
}

}  // namespace

const Table& Defaults() {
    // Built once, on the first call.
    static const Table t = MakeDefaults();
    return t;
}

Table& Current() {
    // Copied from the defaults on the first call. Bind, Unbind and ResetToDefaults edit this one
    // copy.
    static Table t = Defaults();
    return t;
}

Device DeviceOf(int key) {
    // The guitar range is tested first. Any code outside the guitar and pad ranges counts as a
    // keyboard key.
    if (key >= plat::KEY_FRET1 && key <= plat::KEY_GUITAR_BACK) return GUITAR;
    if (key >= plat::KEY_PAD_A && key <= plat::KEY_STICK_LINE5) return GAMEPAD;
    return KEYBOARD;
}

// Only the key's own device column is searched. Bind keeps a key in at most one action per device,
// so the first match is the only one. Unbound cells hold 0, and keys <= 0 return early, so an
// empty cell never matches.
int ActionOf(int key) {
    if (key <= 0) return -1;
    const Device d = DeviceOf(key);
    const Table& t = Current();
    for (int a = 0; a < ACTION_COUNT; ++a)
        if (t[size_t(a)][d] == key) return a;
    return -1;
}

bool Is(int key, Action action) { return key > 0 && ActionOf(key) == action; }

int LineOf(int key) {
    const int a = ActionOf(key);
    // With the defaults, 'V' is LINE3 and gives 2.
    return a >= LINE1 && a <= LINE5 ? a - LINE1 : -1;
}

bool Bind(Action action, Device device, int key, int& conflict) {
    // Reset first, so that a refusal for a bad action, device or key reports -1.
    conflict = -1;
    if (action < 0 || action >= ACTION_COUNT || device < 0 || device >= DEVICE_COUNT) return false;
    if (!Bindable(device, key)) return false;
    Table& t = Current();
    // Rebinding the key the action already holds succeeds, because the loop skips the action
    // itself. Only the same device's column is checked, and the action's previous key is
    // overwritten.
    for (int a = 0; a < ACTION_COUNT; ++a)
        if (a != action && t[size_t(a)][device] == key) {
            conflict = a;
            return false;
        }
    t[size_t(action)][device] = key;
    return true;
}

void Unbind(Action action, Device device) {
    if (action >= 0 && action < ACTION_COUNT && device >= 0 && device < DEVICE_COUNT)
        Current()[size_t(action)][device] = 0;
}

// Also used by BeginReading, so every file read starts from the defaults.
void ResetToDefaults() { Current() = Defaults(); }

std::string KeyName(int key) {
    // Letter and digit codes equal their ASCII characters, so they name themselves. An unknown
    // code gives "".
    if (key >= 'A' && key <= 'Z') return std::string(1, char(key));
    if (key >= '0' && key <= '9') return std::string(1, char(key));
    for (const Named& n : kNames)
        if (n.key == key) return n.name;
    return "";
}

int KeyFromName(const std::string& name) {
    const std::string n = Lower(Trim(name));
    if (n.size() == 1) {
        // Lower made the character lowercase; it goes back to uppercase because letter codes are
        // the uppercase ASCII values: "x" gives 'X'.
        const char c = char(std::toupper(static_cast<unsigned char>(n[0])));
        if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return c;
    }
    for (const Named& k : kNames)
        if (Lower(k.name) == n) return k.key;
    return 0;
}

std::string SettingName(Action action, Device device) {
    // (CLICK, GAMEPAD) gives "bind_pad_click". The indices are not checked, so the arguments must
    // be valid enum values.
    return std::string("bind_") + kDeviceNames[device] + "_" + kActionNames[action];
}

void BeginReading() {
    ResetToDefaults();
    // Must come before the ReadSetting calls for a file; clearing fromFile lets the defaults give
    // way to that file's lines again.
    fromFile = {};
}

bool ReadSetting(const std::string& key, const std::string& value, const std::string& file) {
    // False only for keys without the "bind_" prefix; every "bind_" line is claimed, even one that
    // names no cell or carries an unreadable value.
    if (key.rfind("bind_", 0) != 0) return false;
    for (int a = 0; a < ACTION_COUNT; ++a)
        for (int d = 0; d < DEVICE_COUNT; ++d) {
            if (key != SettingName(Action(a), Device(d))) continue;
            const std::string v = Lower(Trim(value));
            // An empty value or "none" clears the cell and counts as set by the file.
            if (v == "none" || v.empty()) {
                Unbind(Action(a), Device(d));
                fromFile[size_t(a)][size_t(d)] = true;
                return true;
            }
            const int k = KeyFromName(v);
            int conflict = -1;
            bool bound = Bind(Action(a), Device(d), k, conflict);
            // The key's default owner gives it up (the file names its new key
            // too, or it was left without one); a key bound twice in the file
            // stays with the first line.
            if (!bound && conflict >= 0 && !fromFile[size_t(conflict)][size_t(d)]) {
                Unbind(Action(conflict), Device(d));
                bound = Bind(Action(a), Device(d), k, conflict);
            }
            if (bound)
                fromFile[size_t(a)][size_t(d)] = true;
            else
                std::fprintf(stderr, "%s: %s \"%s\" ignored\n", file.c_str(), key.c_str(), Trim(value).c_str());
            return true;
        }
    return true;  // an unknown binding: left alone, and kept by the writer
}

std::string WriteSettings() {
    std::string out;
    const Table& t = Current();
    const Table& def = Defaults();
    for (int a = 0; a < ACTION_COUNT; ++a)
        for (int d = 0; d < DEVICE_COUNT; ++d) {
            const int k = t[size_t(a)][size_t(d)];
            // Unchanged cells are skipped. With only the keyboard CLICK changed to X and the
            // keyboard LINE1 cleared, the output is "bind_key_line1=none" followed by
            // "bind_key_click=X", in action order and then device order.
            if (k == def[size_t(a)][size_t(d)]) continue;
            out += SettingName(Action(a), Device(d)) + "=" + (k ? KeyName(k) : std::string("none")) + "\n";
        }
    return out;
}

}  // namespace keymap
