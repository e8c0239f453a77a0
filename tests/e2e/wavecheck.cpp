// ri-wavecheck: what a recording of practice sounds like against the song.
//
//   ri-wavecheck RECORDING.wav SONG_FOLDER FROM_S TO_S
//
// Finds the stretch FROM_S..TO_S of the song (both tracks, mixed) in the
// recording and prints how fast it was heard and how far its pitch moved:
//   tempo: the scale of time that best lines up the song's onset pattern
//          (spectral flux) with the recording's, searched from 0.5 to 1.2
//          of the song's tempo; printed as "tempo 0.750";
//   pitch: the shift, in cents, between the long-term spectra (on a
//          logarithmic frequency axis, 80 Hz to 5 kHz) of the song's stretch
//          and of where it was found in the recording; printed as
//          "pitch_cents -0.4".
// Exits 1 when the recording or the song cannot be read.
#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/sound_internal.h"
#include "platform/stream.h"

namespace {

constexpr int kFft = 1024;
constexpr int kHop = 441;  // 10 ms at 44.1 kHz

void Fft(std::vector<std::complex<double>>& x) {
    const size_t n = x.size();
    for (size_t i = 1, j = 0; i < n; ++i) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) std::swap(x[i], x[j]);
    }
    for (size_t len = 2; len <= n; len <<= 1) {
        const double a = -2 * M_PI / double(len);
        const std::complex<double> wl(std::cos(a), std::sin(a));
        for (size_t i = 0; i < n; i += len) {
            std::complex<double> w(1);
            for (size_t k = 0; k < len / 2; ++k) {
                const auto u = x[i + k], v = x[i + k + len / 2] * w;
                x[i + k] = u + v;
                x[i + k + len / 2] = u - v;
                w *= wl;
            }
        }
    }
}

// Magnitude spectra every hop.
std::vector<std::vector<double>> Spectra(const std::vector<float>& m, int size, int hop) {
    std::vector<std::vector<double>> out;
    std::vector<std::complex<double>> x(static_cast<size_t>(size));
    for (size_t at = 0; at + size_t(size) <= m.size(); at += size_t(hop)) {
        for (int i = 0; i < size; ++i) x[size_t(i)] = m[at + size_t(i)] * (0.5 - 0.5 * std::cos(2 * M_PI * i / size));
        Fft(x);
        std::vector<double> mag(size_t(size / 2));
        for (int k = 0; k < size / 2; ++k) mag[size_t(k)] = std::abs(x[size_t(k)]);
        out.push_back(std::move(mag));
    }
    return out;
}

// Onset strength: the rise of the log spectrum from one hop to the next.
std::vector<double> Flux(const std::vector<float>& m) {
    const auto s = Spectra(m, kFft, kHop);
    std::vector<double> f(s.size(), 0.0);
    for (size_t t = 1; t < s.size(); ++t)
        for (size_t k = 2; k < s[t].size(); ++k)
            f[t] += std::max(0.0, std::log1p(100 * s[t][k]) - std::log1p(100 * s[t - 1][k]));
    // Less its local mean, so loud and soft passages weigh alike.
    std::vector<double> g(f.size());
    for (size_t t = 0; t < f.size(); ++t) {
        double sum = 0;
        int n = 0;
        for (size_t k = t >= 20 ? t - 20 : 0; k < std::min(f.size(), t + 21); ++k, ++n) sum += f[k];
        g[t] = std::max(0.0, f[t] - sum / n);
    }
    return g;
}

// Log-frequency long-term spectrum (1-cent bins from 80 Hz to 5 kHz).
std::vector<double> LongTerm(const std::vector<float>& m, int rate) {
    const int n = 8192;
    const auto s = Spectra(m, n, n / 2);
    std::vector<double> acc(size_t(n / 2), 0.0);
    for (const auto& frame : s)
        for (size_t k = 0; k < frame.size(); ++k) acc[k] += frame[k];
    std::vector<double> out;
    for (double c = 0;; c += 1) {
        const double hz = 80 * std::pow(2, c / 1200);
        if (hz > 5000) break;
        const double k = hz * n / rate;
        const size_t k0 = size_t(k);
        const double fr = k - double(k0);
        out.push_back(std::log(1e-9 + acc[k0] * (1 - fr) + acc[k0 + 1] * fr));
    }
    double mean = 0;
    for (double v : out) mean += v;
    mean /= double(out.size());
    for (double& v : out) v -= mean;
    return out;
}

bool ReadWav(const std::string& path, std::vector<float>& mono, int& rate) {
    std::vector<uint8_t> b;
    if (!plat::ReadFileBytes(path, b) || b.size() < 44) return false;
    auto u16 = [&](size_t i) { return unsigned(b[i]) | unsigned(b[i + 1]) << 8; };
    auto u32 = [&](size_t i) { return u16(i) | u16(i + 2) << 16; };
    int channels = 0, bits = 0;
    for (size_t i = 12; i + 8 <= b.size();) {
        const std::string id(reinterpret_cast<const char*>(&b[i]), 4);
        size_t len = u32(i + 4);
        if (id == "fmt ") {
            channels = int(u16(i + 10));
            rate = int(u32(i + 12));
            bits = int(u16(i + 22));
        } else if (id == "data") {
            // The writer leaves the length unset until it closes.
            if (len == 0 || i + 8 + len > b.size()) len = b.size() - i - 8;
            if (channels <= 0 || bits != 16) return false;
            for (size_t k = i + 8; k + size_t(2 * channels) <= i + 8 + len; k += size_t(2 * channels)) {
                float v = 0;
                for (int c = 0; c < channels; ++c) v += float(int16_t(u16(k + size_t(2 * c)))) / 32768.0f;
                mono.push_back(v / float(channels));
            }
            return !mono.empty();
        }
        i += 8 + len + (len & 1);
    }
    return false;
}

// Both tracks of the song from..to seconds, mixed to mono.
bool ReadSong(const std::string& folder, double fromS, double toS, std::vector<float>& mono, int& rate) {
    for (const char* name : {"guitar.ogg", "song.ogg"}) {
        plat::snd::OggFile ogg;
        if (!ogg.Open(folder + "/" + name)) return false;
        rate = ogg.Rate();
        const int ch = ogg.Channels();
        if (!ogg.SeekFrame(int64_t(fromS * rate))) return false;
        const long frames = long((toS - fromS) * rate);
        std::vector<int16_t> pcm(size_t(frames) * size_t(ch));
        long got = 0;
        while (got < frames) {
            const long n = ogg.Read(pcm.data() + size_t(got) * size_t(ch), frames - got);
            if (n <= 0) break;
            got += n;
        }
        if (mono.size() < size_t(got)) mono.resize(size_t(got), 0.0f);
        for (long i = 0; i < got; ++i) {
            float v = 0;
            for (int c = 0; c < ch; ++c) v += float(pcm[size_t(i) * size_t(ch) + size_t(c)]) / 32768.0f;
            mono[size_t(i)] += v / float(ch);
        }
    }
    return !mono.empty();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: ri-wavecheck RECORDING.wav SONG_FOLDER FROM_S TO_S\n");
        return 2;
    }
    std::vector<float> rec, song;
    int recRate = 0, songRate = 0;
    if (!ReadWav(argv[1], rec, recRate)) {
        std::fprintf(stderr, "ri-wavecheck: cannot read the recording %s\n", argv[1]);
        return 1;
    }
    if (!ReadSong(argv[2], std::atof(argv[3]), std::atof(argv[4]), song, songRate) || songRate != recRate) {
        std::fprintf(stderr, "ri-wavecheck: cannot read the song in %s (or its rate is not the recording's)\n", argv[2]);
        return 1;
    }
    const std::vector<double> a = Flux(song), b = Flux(rec);
    // Recording time = scale x song time: the best scale and offset.
    double bestCorr = -1, bestScale = 1;
    long bestAt = 0;
    for (double tempo = 0.5; tempo <= 1.2001; tempo += 0.0025) {
        const double scale = 1.0 / tempo;
        const size_t n = size_t(double(a.size()) * scale);
        if (n >= b.size()) continue;
        std::vector<double> s(n);
        double ss = 0;
        for (size_t k = 0; k < n; ++k) {
            const double x = double(k) / scale;
            const size_t i = size_t(x);
            const double fr = x - double(i);
            s[k] = i + 1 < a.size() ? a[i] * (1 - fr) + a[i + 1] * fr : a.back();
            ss += s[k] * s[k];
        }
        for (size_t at = 0; at + n <= b.size(); ++at) {
            double dot = 0, bb = 0;
            for (size_t k = 0; k < n; ++k) {
                dot += s[k] * b[at + k];
                bb += b[at + k] * b[at + k];
            }
            const double c = dot / std::sqrt(ss * bb + 1e-12);
            if (c > bestCorr) {
                bestCorr = c;
                bestScale = scale;
                bestAt = long(at);
            }
        }
    }
    // The pitch where the song was found.
    const size_t from = size_t(bestAt) * kHop, len = size_t(double(song.size()) * bestScale);
    if (from + len > rec.size()) {
        std::fprintf(stderr, "ri-wavecheck: the song's stretch was not found whole in the recording\n");
        return 1;
    }
    const std::vector<float> heard(rec.begin() + long(from), rec.begin() + long(from + len));
    const std::vector<double> A = LongTerm(song, songRate), B = LongTerm(heard, recRate);
    auto corr = [&](int lag) {
        double sum = 0;
        for (size_t i = 100; i + 100 < A.size(); ++i) sum += A[i] * B[size_t(long(i) + lag)];
        return sum;
    };
    int bestLag = 0;
    double best = -1e300;
    for (int lag = -100; lag <= 100; ++lag)
        if (double c = corr(lag); c > best) {
            best = c;
            bestLag = lag;
        }
    const double c0 = corr(bestLag - 1), c1 = corr(bestLag), c2 = corr(bestLag + 1);
    const double den = c0 - 2 * c1 + c2;
    const double cents = bestLag + (den != 0 ? (c0 - c2) / (2 * den) : 0);
    std::printf("tempo %.3f\npitch_cents %.1f\nfound_at_s %.2f\nmatch %.2f\n", 1.0 / bestScale, cents,
                double(from) / recRate, bestCorr);
    return 0;
}
