// settings.ini on arbitrary bytes: whatever it holds, the values read are in
// their ranges (a window too large or too far off to show is refused, not
// opened), and what is saved from them reads back the same.
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/globals.h"
#include "base/settings.h"
#include "platform/stream.h"

namespace {

std::string Folder() {
    static const std::string dir = [] {
        char tmpl[] = "/tmp/fuzz_settings.XXXXXX";
        const char* made = mkdtemp(tmpl);
        if (!made) std::abort();
        return std::string(made);
    }();
    return dir;
}

bool InRange() {
    const plat::WindowPlacement& w = settings::Window;
    return AudioOffsetMs >= settings::kMinOffsetMs && AudioOffsetMs <= settings::kMaxOffsetMs &&
           MouseSensitivity >= settings::kMinSensitivity && MouseSensitivity <= settings::kMaxSensitivity &&
           w.w >= 0 && w.w <= 100000 && w.h >= 0 && w.h <= 100000 && std::abs(w.x) <= 100000 &&
           std::abs(w.y) <= 100000;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = Folder() + "/settings.ini";
    AudioOffsetMs = 0;
    MouseSensitivity = 1.2f;
    settings::Language.clear();
    settings::Window = {};
    if (!plat::WriteFileAtomic(path, data, size)) std::abort();
    settings::Load(path);
    if (!InRange()) std::abort();
    const float offset = AudioOffsetMs, sensitivity = MouseSensitivity;
    const std::string language = settings::Language;
    const plat::WindowPlacement window = settings::Window;
    if (!settings::Save(path)) std::abort();
    settings::Window = {};
    settings::Load(path);
    // The offset is written as whole milliseconds, the sensitivity to two places.
    if (std::lround(AudioOffsetMs) != std::lround(offset) || std::fabs(MouseSensitivity - sensitivity) > 0.006f ||
        settings::Language != language)
        std::abort();
    if (window.w > 0 && window.h > 0 &&
        (settings::Window.x != window.x || settings::Window.y != window.y || settings::Window.w != window.w ||
         settings::Window.h != window.h || settings::Window.maximised != window.maximised))
        std::abort();
    return 0;
}
