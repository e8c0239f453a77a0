// What a recording holds: for each half second of a WAV file (its first
// channel), the share of its power at each frequency asked for (1: nothing
// but that tone, 0: none of it).
//   ri-tones WAV HZ...   prints "seconds share share ..." a line each
#include <sndfile.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "audio_files.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: ri-tones WAV HZ...\n");
        return 2;
    }
    SF_INFO info{};
    SNDFILE* f = sf_open(argv[1], SFM_READ, &info);
    if (!f) {
        std::fprintf(stderr, "ri-tones: cannot read %s: %s\n", argv[1], sf_strerror(nullptr));
        return 1;
    }
    const long window = info.samplerate / 2;
    std::vector<float> buf(size_t(window) * size_t(info.channels));
    for (long at = 0;; at += window) {
        const sf_count_t got = sf_readf_float(f, buf.data(), window);
        if (got < window) break;
        std::printf("%.1f", double(at) / info.samplerate);
        for (int i = 2; i < argc; ++i)
            std::printf(" %.3f", audiofix::ShareOf(buf.data(), window, info.channels, info.samplerate, std::atof(argv[i])));
        std::printf("\n");
    }
    sf_close(f);
    return 0;
}
