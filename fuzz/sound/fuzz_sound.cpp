// Sound files (WAV, Ogg Vorbis, Ogg Opus, MP3, FLAC) are read from disk by
// path, so each input is written to a scratch file and read back the way the
// game reads it: whole, and streamed a piece at a time after a lead-in, with
// a seek part way in as a song started from its preview point.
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
    if (plat::snd::DecoderRef d = plat::snd::OpenDecoder(path, 250)) {
        if (d->Channels() < 1 || d->Channels() > 2 || d->Rate() <= 0) __builtin_trap();
        int16_t buf[4096 * 2];
        long total = 0;
        for (int i = 0; i < 64; ++i) {
            const long n = d->Read(buf, 4096);
            if (n < 0 || n > 4096) __builtin_trap();
            if (n == 0) break;
            total += n;
        }
        if (d->SeekFrame(total / 2)) d->Read(buf, 4096);
    }
    std::remove(path.c_str());
    return 0;
}
