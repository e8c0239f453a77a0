// settings.ini on arbitrary bytes: every value read stays in its range, the
// key bindings never give one key to two actions of a device, and what is
// written reads back to the same settings.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "base/comfort.h"
#include "base/globals.h"
#include "base/keymap.h"
#include "base/settings.h"

namespace {

struct Snapshot {
    float music, guitar, effects, speed, visual, audio, sensitivity;
    bool lefty, aid, flashing, stick;
    keymap::Table table;
    bool operator==(const Snapshot&) const = default;
};

Snapshot Take() {
    return {comfort::MusicVolume,     comfort::GuitarVolume,   comfort::EffectsVolume,
            comfort::NoteSpeed,       comfort::VisualOffsetMs, AudioOffsetMs,
            MouseSensitivity,         comfort::Lefty,          comfort::ColourAid,
            comfort::ReducedFlashing, comfort::StickLines,     keymap::Current()};
}

bool Within(float v, float lo, float hi) { return v >= lo && v <= hi; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = "/tmp/fuzz_settings_" + std::to_string(::getpid()) + ".ini";
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data), long(size));
    AudioOffsetMs = 0;
    MouseSensitivity = 1.2f;
    settings::Language.clear();
    settings::Load(path);
    const Snapshot read = Take();
    if (!Within(read.music, 0, 1) || !Within(read.guitar, 0, 1) || !Within(read.effects, 0, 1) ||
        !Within(read.speed, comfort::kMinNoteSpeed, comfort::kMaxNoteSpeed) ||
        !Within(read.visual, comfort::kMinVisualOffsetMs, comfort::kMaxVisualOffsetMs))
        std::abort();
    for (int d = 0; d < keymap::DEVICE_COUNT; ++d)
        for (int a = 0; a < keymap::ACTION_COUNT; ++a)
            for (int b = a + 1; b < keymap::ACTION_COUNT; ++b) {
                const int k = read.table[size_t(a)][size_t(d)];
                if (k && k == read.table[size_t(b)][size_t(d)]) std::abort();
            }
    if (!settings::Save(path)) return 0;
    settings::Load(path);
    // Written numbers are rounded (two decimals, whole ms): compare what was written.
    const Snapshot once = Take();
    settings::Save(path);
    settings::Load(path);
    if (!(Take() == once)) std::abort();
    if (once.table != read.table || once.lefty != read.lefty || once.aid != read.aid) std::abort();
    return 0;
}
