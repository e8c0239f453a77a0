// Audio files of every type players' folders hold, written with libsndfile
// (a sine per file), and measures of what a decoded file holds.
#pragma once
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <vector>

namespace audiofix {

namespace fs = std::filesystem;

enum class Kind { Ogg, Opus, Mp3, Flac, Wav };

inline int SfFormat(Kind k) {
    switch (k) {
        case Kind::Ogg: return SF_FORMAT_OGG | SF_FORMAT_VORBIS;
        case Kind::Opus: return SF_FORMAT_OGG | SF_FORMAT_OPUS;
        case Kind::Mp3: return SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;
        case Kind::Flac: return SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
        case Kind::Wav: return SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    }
    return 0;
}

// A sine of its own on each channel (0: silence), `seconds` long.
inline bool WriteChannels(const fs::path& p, Kind kind, double seconds, const std::vector<double>& hz,
                          int rate = 44100, float level = 0.2f) {
    SF_INFO info{};
    info.samplerate = kind == Kind::Opus ? 48000 : rate;
    info.channels = int(hz.size());
    info.format = SfFormat(kind);
    SNDFILE* f = sf_open(p.c_str(), SFM_WRITE, &info);
    if (!f) return false;
    const int channels = info.channels;
    const long frames = long(seconds * info.samplerate);
    std::vector<float> block(size_t(4096 * channels));
    for (long at = 0; at < frames; at += 4096) {
        long n = std::min(4096L, frames - at);
        for (long i = 0; i < n; ++i)
            for (int c = 0; c < channels; ++c)
                block[size_t(i * channels + c)] =
                    level * float(std::sin(2 * M_PI * hz[size_t(c)] * double(at + i) / info.samplerate));
        sf_writef_float(f, block.data(), n);
    }
    return sf_close(f) == 0;
}

// A sine of `hz` on every channel, `seconds` long (Opus is always 48 kHz).
inline bool WriteTone(const fs::path& p, Kind kind, double seconds, double hz, int rate = 44100, int channels = 2,
                      float level = 0.2f) {
    return WriteChannels(p, kind, seconds, std::vector<double>(size_t(channels), hz), rate, level);
}

// Power of `hz` in `frames` samples (every `stride`-th from `x`), against
// their whole power: 1 for a pure tone of that pitch, about 1/n for one of n
// equal tones, 0 for silence.
template <class Sample>
double ShareOf(const Sample* x, long frames, int stride, int rate, double hz) {
    double re = 0, im = 0, all = 0;
    for (long i = 0; i < frames; ++i) {
        const double v = double(x[size_t(i) * size_t(stride)]);
        const double a = 2 * M_PI * hz * double(i) / rate;
        re += v * std::cos(a);
        im += v * std::sin(a);
        all += v * v;
    }
    if (all <= 0 || frames <= 0) return 0;
    return 2 * (re * re + im * im) / double(frames) / all;
}

// The same of a stretch of a decoded file (its first channel).
inline double ToneShare(const fs::path& p, double hz, double fromS = 1.0, double lengthS = 1.0) {
    SF_INFO info{};
    SNDFILE* f = sf_open(p.c_str(), SFM_READ, &info);
    if (!f) return -1;
    sf_seek(f, sf_count_t(fromS * info.samplerate), SEEK_SET);
    std::vector<float> buf(size_t(lengthS * info.samplerate) * size_t(info.channels));
    sf_count_t got = sf_readf_float(f, buf.data(), sf_count_t(lengthS * info.samplerate));
    sf_close(f);
    return ShareOf(buf.data(), long(got), info.channels, info.samplerate, hz);
}

// The largest sample of a stretch.
inline double Peak(const fs::path& p, double fromS, double lengthS) {
    SF_INFO info{};
    SNDFILE* f = sf_open(p.c_str(), SFM_READ, &info);
    if (!f) return -1;
    sf_seek(f, sf_count_t(fromS * info.samplerate), SEEK_SET);
    std::vector<float> buf(size_t(lengthS * info.samplerate) * size_t(info.channels));
    sf_count_t got = sf_readf_float(f, buf.data(), sf_count_t(lengthS * info.samplerate));
    sf_close(f);
    double peak = 0;
    for (sf_count_t i = 0; i < got * info.channels; ++i) peak = std::max(peak, double(std::fabs(buf[size_t(i)])));
    return peak;
}

inline SF_INFO Info(const fs::path& p) {
    SF_INFO info{};
    if (SNDFILE* f = sf_open(p.c_str(), SFM_READ, &info)) sf_close(f);
    return info;
}

}  // namespace audiofix
