// Song folders built the way players' downloads are: stems of every name and
// audio type (written with libsndfile), one difficulty only, Windows names
// and code pages, charts with open notes and old track names, zipped.
#pragma once
#include <sndfile.h>
#include <zip.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "game/midiwrite.h"
#include "song_fixtures.h"

namespace playerfix {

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

// A sine of `hz` on every channel, `seconds` long.
inline bool WriteTone(const fs::path& p, Kind kind, double seconds, double hz, int rate = 44100, int channels = 2,
                      float level = 0.2f) {
    SF_INFO info{};
    info.samplerate = kind == Kind::Opus ? 48000 : rate;
    info.channels = channels;
    info.format = SfFormat(kind);
    SNDFILE* f = sf_open(p.c_str(), SFM_WRITE, &info);
    if (!f) return false;
    const long frames = long(seconds * info.samplerate);
    std::vector<float> block(size_t(4096 * channels));
    for (long at = 0; at < frames; at += 4096) {
        long n = std::min(4096L, frames - at);
        for (long i = 0; i < n; ++i)
            for (int c = 0; c < channels; ++c)
                block[size_t(i * channels + c)] =
                    level * float(std::sin(2 * M_PI * hz * double(at + i) / info.samplerate));
        sf_writef_float(f, block.data(), n);
    }
    return sf_close(f) == 0;
}

// Power of `hz` in a stretch of a decoded file, against the stretch's whole
// power (1 for a pure tone of that pitch, about 1/n for one of n equal tones).
inline double ToneShare(const fs::path& p, double hz, double fromS = 1.0, double lengthS = 1.0) {
    SF_INFO info{};
    SNDFILE* f = sf_open(p.c_str(), SFM_READ, &info);
    if (!f) return -1;
    sf_seek(f, sf_count_t(fromS * info.samplerate), SEEK_SET);
    std::vector<float> buf(size_t(lengthS * info.samplerate) * size_t(info.channels));
    sf_count_t got = sf_readf_float(f, buf.data(), sf_count_t(lengthS * info.samplerate));
    sf_close(f);
    double re = 0, im = 0, all = 0;
    for (sf_count_t i = 0; i < got; ++i) {
        double v = buf[size_t(i * info.channels)];
        double a = 2 * M_PI * hz * double(i) / info.samplerate;
        re += v * std::cos(a);
        im += v * std::sin(a);
        all += v * v;
    }
    if (all <= 0 || got <= 0) return 0;
    return 2 * (re * re + im * im) / double(got) / all;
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

// An Expert part of sixteenths at `bpm` (`count` notes walking the lanes),
// the first `firstBeat` beats in; written as notes.mid under the track name.
inline void WriteExpertOnlyMid(const fs::path& p, int count, double bpm, double firstBeat = 4,
                               const std::string& track = "PART GUITAR") {
    const int ppq = 480;
    smf::Song s;
    s.ppqn = ppq;
    s.tempos = {{0, uint32_t(60000000.0 / bpm)}};
    smf::Track& g = s.AddTrack(track);
    for (int i = 0; i < count; ++i) g.Note(int64_t(firstBeat * ppq) + i * ppq / 4, 60, 96 + i % 5, 100);
    std::vector<uint8_t> b = smf::Write(s);
    songfix::WriteText(p, std::string(b.begin(), b.end()));
}

// Zips the files of a folder under `prefix` (which may be "").
inline bool ZipFolder(const fs::path& dir, const fs::path& zipPath, const std::string& prefix) {
    int err = 0;
    zip_t* z = zip_open(zipPath.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!z) return false;
    for (const auto& e : fs::directory_iterator(dir)) {
        zip_source_t* src = zip_source_file(z, e.path().c_str(), 0, -1);
        if (!src || zip_file_add(z, (prefix + e.path().filename().string()).c_str(), src, ZIP_FL_ENC_UTF_8) < 0) {
            zip_discard(z);
            return false;
        }
    }
    return zip_close(z) == 0;
}

}  // namespace playerfix
