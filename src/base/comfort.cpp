/*
 * Holds the comfort settings as globals and turns them into settings.ini lines and back through
 * two tables, one of ranged numbers and one of 0/1 flags, each tying a key to the global it fills.
 * BeginReading resets every value and then the keymap's; ReadSetting claims a key either table
 * names, else hands it to the keymap. WriteSettings prints both tables in order and appends the
 * keymap's lines, and Owns tells which keys it writes again.
 */
#include "base/comfort.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "base/globals.h"
#include "base/keymap.h"

namespace comfort {

float MusicVolume = 1, GuitarVolume = 1, EffectsVolume = 1;
float NoteSpeed = 1;
float VisualOffsetMs = 0;
bool Lefty = false, ColourAid = false, ReducedFlashing = false, StickLines = false;

namespace {

// Strips spaces, tabs and carriage returns from both ends; a string of nothing else gives an empty
// one.
std::string Trim(const std::string& s) {
    const size_t a = s.find_first_not_of(" \t\r");
    const size_t b = s.find_last_not_of(" \t\r");
    return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

// Accepts only a whole trimmed number with nothing after it, finite and within lo..hi once
// narrowed to float; on any refusal out keeps its value, so "0.5x", or "1.5" for a 0..1 volume,
// changes nothing.
bool Number(const std::string& text, float lo, float hi, float& out) {
    const std::string t = Trim(text);
    if (t.empty()) return false;
    char* end = nullptr;
    const double v = std::strtod(t.c_str(), &end);
    if (end == t.c_str() || *end != 0 || !std::isfinite(v) || float(v) < lo || float(v) > hi) return false;
    out = float(v);
    return true;
}

// Only an exact "0" or "1" after trimming is taken; "true" or "2" leave out unchanged.
bool Flag(const std::string& text, bool& out) {
    const std::string t = Trim(text);
    if (t != "0" && t != "1") return false;
    out = t == "1";
    return true;
}

struct NumberSetting {
    const char* key;
    float* value;
    float lo, hi;
    const char* format;
};
struct FlagSetting {
    const char* key;
    bool* value;
};

const NumberSetting kNumbers[] = {
    {"music_volume", &MusicVolume, 0, 1, "%.2f"},
    {"guitar_volume", &GuitarVolume, 0, 1, "%.2f"},
    {"effects_volume", &EffectsVolume, 0, 1, "%.2f"},
    {"note_speed", &NoteSpeed, kMinNoteSpeed, kMaxNoteSpeed, "%.2f"},
    {"visual_offset_ms", &VisualOffsetMs, kMinVisualOffsetMs, kMaxVisualOffsetMs, "%.0f"},
};
const FlagSetting kFlags[] = {
    {"lefty", &Lefty},
    {"colour_aid", &ColourAid},
    {"reduced_flashing", &ReducedFlashing},
    {"stick_lines", &StickLines},
};

}  // namespace

void ResetToDefaults() {
    MusicVolume = GuitarVolume = EffectsVolume = 1;
    NoteSpeed = 1;
    VisualOffsetMs = 0;
    Lefty = ColourAid = ReducedFlashing = StickLines = false;
}

void ApplyLineColours() {
    // The game's own colours, as they were before the aid first changed them.
    static const std::array<TColorRef, 5> own = [] {
        std::array<TColorRef, 5> c;
        for (size_t i = 0; i < 5; ++i) c[i] = MakeColor(LineColors[i]->r, LineColors[i]->g, LineColors[i]->b);
        return c;
    }();
    for (size_t i = 0; i < 5; ++i) {
        if (!LineColors[i]) LineColors[i] = MakeColor(0, 0, 0);
        const int* rgb = kAidColorsRGB[i];
        LineColors[i]->r = ColourAid ? rgb[0] : own[i]->r;
        LineColors[i]->g = ColourAid ? rgb[1] : own[i]->g;
        LineColors[i]->b = ColourAid ? rgb[2] : own[i]->b;
    }
}

float MusicLevel() { return SoundVolume * MusicVolume; }
float GuitarLevel() { return SoundVolume * GuitarVolume; }
float EffectsLevel() { return SoundVolume * EffectsVolume; }

void BeginReading() {
    ResetToDefaults();
    keymap::BeginReading();
}

bool ReadSetting(const std::string& key, const std::string& value, const std::string& file) {
    for (const NumberSetting& n : kNumbers)
        if (key == n.key) {
            // A refused value is reported and the global keeps what it had (the default after
            // BeginReading), yet the key still counts as read.
            if (!Number(value, n.lo, n.hi, *n.value))
                std::fprintf(stderr, "%s: %s \"%s\" ignored\n", file.c_str(), key.c_str(), Trim(value).c_str());
            return true;
        }
    for (const FlagSetting& f : kFlags)
        if (key == f.key) {
            if (!Flag(value, *f.value))
                std::fprintf(stderr, "%s: %s \"%s\" ignored\n", file.c_str(), key.c_str(), Trim(value).c_str());
            return true;
        }
    // Keys neither table names go to the keymap, whose answer is returned.
    return keymap::ReadSetting(key, value, file);
}

bool Owns(const std::string& key) {
    for (const NumberSetting& n : kNumbers)
        if (key == n.key) return true;
    for (const FlagSetting& f : kFlags)
        if (key == f.key) return true;
    // Every binding is written again (the ones at their default are left out).
    for (int a = 0; a < keymap::ACTION_COUNT; ++a)
        for (int d = 0; d < keymap::DEVICE_COUNT; ++d)
            if (key == keymap::SettingName(keymap::Action(a), keymap::Device(d))) return true;
    return false;
}

std::string WriteSettings() {
    std::string out;
    char buf[64];
    for (const NumberSetting& n : kNumbers) {
        // Each number uses its table's format: volumes with two decimals, the offset in whole
        // milliseconds, so 12.6 is written 13.
        std::snprintf(buf, sizeof buf, n.format, double(*n.value));
        out += std::string(n.key) + "=" + buf + "\n";
    }
    for (const FlagSetting& f : kFlags) out += std::string(f.key) + "=" + (*f.value ? "1" : "0") + "\n";
    return out + keymap::WriteSettings();
}

}  // namespace comfort
