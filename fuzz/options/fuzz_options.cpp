// The options.dat check on arbitrary bytes: accepted values are always in
// range, and an accepted file is exactly what saving those values writes.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "menus/options.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    float volume = -1;
    int full = -1;
    const std::vector<uint8_t> bytes(data, data + size);
    if (!TOptions::ParseOptions(bytes, volume, full)) return 0;
    if (!(volume >= 0.0f && volume <= 1.0f) || (full != 0 && full != 1)) std::abort();
    std::vector<uint8_t> written(4);
    std::memcpy(written.data(), &volume, 4);
    written.push_back(uint8_t(full));
    if (written != bytes) std::abort();
    return 0;
}
