// settings.ini on arbitrary bytes: every value read stays in its range (a
// window too large or too far off to show is refused, not opened), the key
// bindings never give one key to two actions of a device, and what is written
// reads back to the same settings.
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "base/comfort.h"
#include "base/globals.h"
#include "base/keymap.h"
#include "base/settings.h"

namespace {

// Creates one private folder with mkdtemp on the first call and returns it on every later call; it
// aborts if the folder cannot be made.
std::string Folder() {
    static const std::string dir = [] {
        char tmpl[] = "/tmp/fuzz_settings.XXXXXX";
        const char* made = mkdtemp(tmpl);
        if (!made) std::abort();
        return std::string(made);
    }();
    return dir;
}

// Holds every value the settings file can carry. Equality compares the window placement field by
// field.
struct Snapshot {
    float music, guitar, effects, speed, visual, audio, sensitivity;
    bool lefty, aid, flashing, stick;
    int frameCap;
    keymap::Table table;
    std::string language;
    plat::WindowPlacement window;
    bool operator==(const Snapshot& o) const {
        return music == o.music && guitar == o.guitar && effects == o.effects && speed == o.speed &&
               visual == o.visual && audio == o.audio && sensitivity == o.sensitivity && lefty == o.lefty &&
               aid == o.aid && flashing == o.flashing && stick == o.stick && frameCap == o.frameCap &&
               table == o.table && language == o.language && window.x == o.window.x && window.y == o.window.y &&
               window.w == o.window.w && window.h == o.window.h && window.maximised == o.window.maximised;
    }
};

// The aggregate initialiser must list values in Snapshot's member order.
Snapshot Take() {
    return {comfort::MusicVolume, comfort::GuitarVolume, comfort::EffectsVolume, comfort::NoteSpeed,
            comfort::VisualOffsetMs, AudioOffsetMs, MouseSensitivity, comfort::Lefty,
            comfort::ColourAid, comfort::ReducedFlashing, comfort::StickLines, FrameCap,
            keymap::Current(), settings::Language, settings::Window};
}

bool Within(float v, float lo, float hi) { return v >= lo && v <= hi; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = Folder() + "/settings.ini";
    // The raw input replaces any previous settings.ini.
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data), long(size));
    // These globals are reset before each load, so values left by an earlier input cannot leak
    // into the checks of this one.
    AudioOffsetMs = 0;
    MouseSensitivity = 1.2f;
    FrameCap = 0;
    settings::Language.clear();
    settings::Window = {};
    settings::Load(path);
    const Snapshot read = Take();
    const plat::WindowPlacement& w = read.window;
    // A frame cap of 0 is allowed; otherwise it must lie within the settings limits. Window size
    // and offset are each bounded by 100000.
    if (!Within(read.music, 0, 1) || !Within(read.guitar, 0, 1) || !Within(read.effects, 0, 1) ||
        !Within(read.speed, comfort::kMinNoteSpeed, comfort::kMaxNoteSpeed) ||
        !Within(read.visual, comfort::kMinVisualOffsetMs, comfort::kMaxVisualOffsetMs) ||
        !Within(read.audio, settings::kMinOffsetMs, settings::kMaxOffsetMs) ||
        !Within(read.sensitivity, settings::kMinSensitivity, settings::kMaxSensitivity) ||
        (read.frameCap != 0 && (read.frameCap < settings::kMinFrameCap || read.frameCap > settings::kMaxFrameCap)) ||
        w.w < 0 || w.w > 100000 || w.h < 0 || w.h > 100000 || std::abs(w.x) > 100000 || std::abs(w.y) > 100000)
        std::abort();
    // For each device, every pair of distinct actions is compared once (a < b); a key of 0 may
    // repeat.
    for (int d = 0; d < keymap::DEVICE_COUNT; ++d)
        for (int a = 0; a < keymap::ACTION_COUNT; ++a)
            for (int b = a + 1; b < keymap::ACTION_COUNT; ++b) {
                // The table is indexed by action first, then by device.
                const int k = read.table[size_t(a)][size_t(d)];
                if (k && k == read.table[size_t(b)][size_t(d)]) std::abort();
            }
    // If saving fails, there is nothing written to read back, so the round trip is skipped.
    if (!settings::Save(path)) return 0;
    // The window is cleared before each reload, so the placement compared is only what the file
    // held.
    settings::Window = {};
    settings::Load(path);
    // Written numbers are rounded (two decimals, whole ms): compare what was written.
    const Snapshot once = Take();
    // The second save and load must reproduce the first reload exactly, so rounding may change
    // values once but not again.
    settings::Save(path);
    settings::Window = {};
    settings::Load(path);
    if (!(Take() == once)) std::abort();
    // Key bindings, flags, frame cap and language are compared with the first read, because these
    // values must pass through writing without rounding.
    if (once.table != read.table || once.lefty != read.lefty || once.aid != read.aid ||
        once.frameCap != read.frameCap || once.language != read.language)
        std::abort();
    return 0;
}
