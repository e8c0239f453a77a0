// Sound files (WAV and Ogg Vorbis) are read from disk by path, so each input
// is written to a scratch file and read back the way the game reads it.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/sound.h"
#include "platform/sound_internal.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = "/tmp/fuzz_sound_" + std::to_string(getpid());
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    plat::SoundFileDurationMs(path);
    plat::snd::Pcm pcm;
    if (plat::snd::DecodeWhole(path, pcm) && pcm.bits == 16 && pcm.bytes.size() % size_t(2 * pcm.channels) != 0)
        __builtin_trap();  // whole frames only
    std::remove(path.c_str());
    return 0;
}
