// ri-listen: a listener at a sound server's output, for the end-to-end tests.
//
//   ri-listen clicktrack CHART COMPLEXITY LENGTH_FROM OUTDIR
//       writes a song whose guitar track is a sharp click on every note and
//       fret of the chart (a silent backing as long as LENGTH_FROM, an .ogg)
//       into OUTDIR: guitar.ogg, song.ogg, and clicks.txt (the chart time of
//       each click, ms, one a line; chords share one click).
//   ri-listen record SOURCE SECONDS OUT
//       records SECONDS of a PulseAudio source (a sink's monitor: what that
//       sink plays) as 48 kHz mono: OUT.raw (16-bit) and OUT.times, a line per
//       read: the samples recorded so far and the monotonic ms at which the
//       last of them was played (the read's time less the latency the server
//       reports for the stream).
//   ri-listen sync OUT PLAYLOG CLICKS
//       for every click of CLICKS, the moment it was heard (found in the
//       recording, placed on the monotonic clock through OUT.times) against
//       the moment the game showed its note on the catch line (the play
//       log's "frame chart_ms=... presented_ms=..." lines, interpolated).
//       Prints "sync notes=N median=M p90=A p99=B held_back=H frame_ms=F"
//       (heard minus shown, ms; p90 and p99 of its size; H notes left out as
//       they fell on a frame the machine held back, more than 1.6 times the
//       usual F ms after the one before) and writes OUT.sync, one difference
//       a line.
#include <pulse/error.h>
#include <pulse/simple.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

#include "audio.h"
#include "game/midi.h"
#include "platform/sound.h"

namespace {

constexpr int kRate = 48000;

double NowMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) * 1000.0 + double(ts.tv_nsec) / 1e6;
}

double Percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5))];
}

int ClickTrack(const std::string& chartPath, int complexity, const std::string& lengthFrom, const std::string& dir) {
    TMidiFile chart;
    chart.Diagnostics = nullptr;
    chart.Errors = nullptr;
    chart.Load(chartPath, complexity);
    if (!chart.Error.empty()) {
        std::fprintf(stderr, "ri-listen: %s: %s\n", chartPath.c_str(), chart.Error.c_str());
        return 1;
    }
    const uint32_t ms = plat::SoundFileDurationMs(lengthFrom);
    if (ms == 0) {
        std::fprintf(stderr, "ri-listen: %s has no length\n", lengthFrom.c_str());
        return 1;
    }
    songs::Stereo guitar, backing;
    const size_t frames = size_t(double(ms) * 44.1);
    guitar.Resize(frames);
    backing.Resize(frames);
    std::vector<int> times;
    for (const auto& n : chart.notes)
        if ((n->note >= MIDI_LINE_FIRST && n->note <= MIDI_LINE_LAST) || n->note == MIDI_FRET)
            times.push_back(n->StartTime);
    std::sort(times.begin(), times.end());
    std::ofstream list(dir + "/clicks.txt");
    double last = -1e9;
    for (int t : times) {
        if (t - last < 150) continue;  // one click for a chord or a quick run
        last = t;
        list << t << "\n";
        const size_t at = size_t(double(t) * 44.1);
        for (size_t i = 0; i < 88 && at + i < frames; ++i) {
            const float v = (i % 2 ? -0.9f : 0.9f) * float(std::exp(-double(i) / 30.0));
            guitar.s[2 * (at + i)] = guitar.s[2 * (at + i) + 1] = v;
        }
    }
    std::string err;
    if (!songs::WriteOggVorbis(dir + "/guitar.ogg", guitar, 0.6f, err) ||
        !songs::WriteOggVorbis(dir + "/song.ogg", backing, 0.2f, err)) {
        std::fprintf(stderr, "ri-listen: %s\n", err.c_str());
        return 1;
    }
    return 0;
}

int Record(const std::string& source, double seconds, const std::string& out) {
    pa_sample_spec ss{PA_SAMPLE_S16LE, kRate, 1};
    pa_buffer_attr attr;
    attr.maxlength = uint32_t(-1);
    attr.tlength = uint32_t(-1);
    attr.prebuf = uint32_t(-1);
    attr.minreq = uint32_t(-1);
    attr.fragsize = kRate / 200 * 2;  // 5 ms a read
    int error = 0;
    pa_simple* s = pa_simple_new(nullptr, "ri-listen", PA_STREAM_RECORD, source.c_str(), "what the player hears", &ss,
                                 nullptr, &attr, &error);
    if (!s) {
        std::fprintf(stderr, "ri-listen: cannot record %s: %s\n", source.c_str(), pa_strerror(error));
        return 1;
    }
    FILE* raw = std::fopen((out + ".raw").c_str(), "wb");
    FILE* times = std::fopen((out + ".times").c_str(), "w");
    if (!raw || !times) return 1;
    std::vector<int16_t> buf(kRate / 200);
    uint64_t total = 0;
    const double end = NowMs() + seconds * 1000.0;
    while (NowMs() < end) {
        if (pa_simple_read(s, buf.data(), buf.size() * 2, &error) < 0) {
            std::fprintf(stderr, "ri-listen: %s\n", pa_strerror(error));
            break;
        }
        const double now = NowMs();
        const pa_usec_t latency = pa_simple_get_latency(s, &error);
        total += buf.size();
        std::fwrite(buf.data(), 2, buf.size(), raw);
        std::fprintf(times, "%llu %.3f\n", static_cast<unsigned long long>(total), now - double(latency) / 1000.0);
    }
    std::fclose(raw);
    std::fclose(times);
    pa_simple_free(s);
    return 0;
}

int Sync(const std::string& out, const std::string& playLog, const std::string& clicksPath) {
    // The recording's samples on the monotonic clock: a line through the
    // reads (a read's own time wobbles by the scheduler; the server's clock
    // does not).
    std::ifstream tf(out + ".times");
    std::vector<std::pair<double, double>> reads;
    for (double n = 0, t = 0; tf >> n >> t;) reads.push_back({n, t});
    if (reads.size() < 50) {
        std::fprintf(stderr, "ri-listen: too few reads in %s.times\n", out.c_str());
        return 1;
    }
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    const double x0 = reads.front().first, y0 = reads.front().second;
    for (const auto& [n, t] : reads) {
        const double x = n - x0, y = t - y0;
        sx += x;
        sy += y;
        sxx += x * x;
        sxy += x * y;
    }
    const double k = double(reads.size());
    const double slope = (k * sxy - sx * sy) / (k * sxx - sx * sx);
    const double icept = (sy - slope * sx) / k;
    auto sampleMs = [&](double i) { return y0 + icept + slope * (i - x0); };

    std::vector<int16_t> pcm;
    if (FILE* f = std::fopen((out + ".raw").c_str(), "rb")) {
        int16_t b[4096];
        for (size_t n; (n = std::fread(b, 2, 4096, f)) > 0;) pcm.insert(pcm.end(), b, b + n);
        std::fclose(f);
    }
    // The clicks: the first sample over half the loudest 100 ms after the
    // last (the clicks are far louder than the game's own effects, whatever
    // volume the options set).
    int peak = 0;
    for (int16_t v : pcm) peak = std::max(peak, std::abs(int(v)));
    const int threshold = std::max(1600, peak / 2);
    std::vector<double> heard;
    double lastAt = -1e18;
    for (size_t i = 0; i < pcm.size(); ++i)
        if (std::abs(int(pcm[i])) > threshold && double(i) - lastAt > kRate / 10.0) {
            heard.push_back(sampleMs(double(i)));
            lastAt = double(i);
        }

    std::vector<std::pair<double, double>> frames;  // chart ms, presented ms
    std::ifstream lf(playLog);
    for (std::string line; std::getline(lf, line);) {
        if (line.rfind("frame ", 0) != 0) continue;
        const char* c = std::strstr(line.c_str(), "chart_ms=");
        const char* p = std::strstr(line.c_str(), "presented_ms=");
        if (c && p) frames.push_back({std::atof(c + 9), std::atof(p + 13)});
    }
    // The usual time between two presented frames. A frame presented much
    // later than that after the one before it was held back by the machine
    // (on a busy two-core bench, the scheduler; not the game's clock, which
    // chose the picture for the moment it expected to show it): such a frame
    // does not tell when the game shows a note. Notes that fall on one are
    // counted and left out; the caller bounds how many.
    std::vector<double> gaps;
    for (size_t i = 1; i < frames.size(); ++i) gaps.push_back(frames[i].second - frames[i - 1].second);
    const double usualGap = gaps.empty() ? 0 : Percentile(gaps, 0.5);
    auto heldBack = [&](size_t i) { return i > 0 && frames[i].second - frames[i - 1].second > 1.6 * usualGap; };
    std::ifstream cf(clicksPath);
    std::vector<double> diffs;
    size_t held = 0;
    FILE* each = std::fopen((out + ".sync").c_str(), "w");
    for (double note = 0; cf >> note;) {
        // The first frame that showed the note at or past the catch line, and the one before.
        size_t f = 1;
        while (f < frames.size() && (frames[f].first < note || frames[f - 1].first > note)) ++f;
        if (f >= frames.size()) continue;
        const auto& a = frames[f - 1];
        const auto& b = frames[f];
        // A pause or a jump between them: no frame of this note to go by.
        if (b.first - a.first > 60 || b.second - a.second > 60) continue;
        if (heldBack(f - 1) || heldBack(f)) {
            ++held;
            if (each) std::fprintf(each, "%.0f held-back frame\n", note);
            continue;
        }
        const double u = b.first > a.first ? (note - a.first) / (b.first - a.first) : 0;
        const double shown = a.second + u * (b.second - a.second);
        auto it = std::lower_bound(heard.begin(), heard.end(), shown);
        double best = 1e300;
        if (it != heard.end()) best = *it - shown;
        if (it != heard.begin() && std::fabs(*(it - 1) - shown) < std::fabs(best)) best = *(it - 1) - shown;
        if (std::fabs(best) > 100) continue;  // not heard (the device was away)
        diffs.push_back(best);
        if (each) std::fprintf(each, "%.0f %.2f\n", note, best);
    }
    if (each) std::fclose(each);
    std::vector<double> size;
    for (double d : diffs) size.push_back(std::fabs(d));
    std::printf("sync notes=%zu clicks=%zu median=%.2f p90=%.2f p99=%.2f held_back=%zu frame_ms=%.1f\n", diffs.size(),
                heard.size(), Percentile(diffs, 0.5), Percentile(size, 0.9), Percentile(size, 0.99), held, usualGap);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string cmd = argc > 1 ? argv[1] : "";
    if (cmd == "clicktrack" && argc == 6) return ClickTrack(argv[2], std::atoi(argv[3]), argv[4], argv[5]);
    if (cmd == "record" && argc == 5) return Record(argv[2], std::atof(argv[3]), argv[4]);
    if (cmd == "sync" && argc == 5) return Sync(argv[2], argv[3], argv[4]);
    std::fprintf(stderr,
                 "usage: ri-listen clicktrack CHART COMPLEXITY LENGTH_FROM OUTDIR | record SOURCE SECONDS OUT | "
                 "sync OUT PLAYLOG CLICKS\n");
    return 2;
}
