// Practice's time-stretch on the real tracks of a story song:
//
//   practice/stretch_cpu:  both tracks of palm_harbour (guitar.ogg and
//                          song.ogg) from 20 s to 40 s, decoded and stretched
//                          to 75 % as a stream does it (4096 frames a read).
//                          Reports the CPU time of the stretch alone, as a
//                          share of the real time the stretched music lasts
//                          (core_pct; goal 10 % of a core for both tracks),
//                          and of the decoding for comparison.
//   practice/speed_change: a speed asked for is heard when the next pass
//                          starts: both tracks seek to the pass's lead-in and
//                          a stretcher at the new speed is primed and fills
//                          the stream's first buffer. Reports how long that
//                          takes (ms) and the engine's own delay, which the
//                          stream takes off (ms of music).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "platform/sound_internal.h"
#include "platform/sound_stretch.h"

namespace {

const std::string kSong = std::string(RI_DATA_DIR) + "/media/songs/palm_harbour/";
constexpr double kFromS = 20, kToS = 40, kTempo = 0.75;
constexpr long kRead = 4096;

double ThreadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

double WallMs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// A track's frames from..to, decoded up front.
bool DecodeStretch(const std::string& path, std::vector<int16_t>& pcm, int& channels, int& rate) {
    plat::snd::OggFile ogg;
    if (!ogg.Open(path)) return false;
    channels = ogg.Channels();
    rate = ogg.Rate();
    if (!ogg.SeekFrame(int64_t(kFromS * rate))) return false;
    const long frames = long((kToS - kFromS) * rate);
    pcm.resize(size_t(frames) * size_t(channels));
    long got = 0;
    while (got < frames) {
        const long n = ogg.Read(pcm.data() + size_t(got) * size_t(channels), frames - got);
        if (n <= 0) break;
        got += n;
    }
    pcm.resize(size_t(got) * size_t(channels));
    return got > 0;
}

void StretchCpu(benchmark::State& state) {
    std::vector<int16_t> tracks[2];
    int channels[2] = {}, rates[2] = {};
    double decodeCpu = 0;
    for (int t = 0; t < 2; ++t) {
        const double c0 = ThreadCpuMs();
        if (!DecodeStretch(kSong + (t ? "song.ogg" : "guitar.ogg"), tracks[t], channels[t], rates[t])) {
            state.SkipWithError("no palm_harbour tracks in the data folder (build the content target)");
            return;
        }
        decodeCpu += ThreadCpuMs() - c0;
    }
    double cpu = 0, heardMs = 0;
    for (auto _ : state) {
        for (int t = 0; t < 2; ++t) {
            plat::snd::Stretcher st(channels[t], rates[t], kTempo);
            size_t at = 0;
            const std::vector<int16_t>& in = tracks[t];
            const size_t ch = size_t(channels[t]);
            auto pull = [&](int16_t* out, long frames) {
                const long n = std::min<long>(frames, long((in.size() - at) / ch));
                std::copy(in.begin() + long(at), in.begin() + long(at + size_t(n) * ch), out);
                at += size_t(n) * ch;
                return n;
            };
            std::vector<int16_t> buf(size_t(kRead) * ch);
            long out = 0;
            const double c0 = ThreadCpuMs();
            for (long n; (n = st.Read(buf.data(), kRead, pull)) > 0;) out += n;
            cpu += ThreadCpuMs() - c0;
            if (t == 0) heardMs += double(out) * 1000.0 / rates[t];
        }
    }
    state.counters["core_pct"] = 100.0 * cpu / heardMs;
    state.counters["decode_core_pct"] = 100.0 * decodeCpu / ((kToS - kFromS) * 1000.0 / kTempo);
    state.counters["stretched_s"] = heardMs / 1000.0 / double(state.iterations());
}
BENCHMARK(StretchCpu)->Name("practice/stretch_cpu")->Unit(benchmark::kMillisecond)->Iterations(3);

void SpeedChange(benchmark::State& state) {
    std::vector<double> ms;
    double delayMs = 0;
    for (auto _ : state) {
        const double w0 = WallMs();
        for (const char* name : {"guitar.ogg", "song.ogg"}) {
            plat::snd::OggFile ogg;
            if (!ogg.Open(kSong + name)) {
                state.SkipWithError("no palm_harbour tracks in the data folder (build the content target)");
                return;
            }
            ogg.SeekFrame(int64_t(kFromS * ogg.Rate()));
            plat::snd::Stretcher st(ogg.Channels(), ogg.Rate(), 0.8);
            st.Restart(int64_t(kFromS * ogg.Rate()));
            std::vector<int16_t> buf(size_t(kRead) * size_t(ogg.Channels()));
            st.Read(buf.data(), kRead, [&](int16_t* out, long frames) { return ogg.Read(out, frames); });
        }
        ms.push_back(WallMs() - w0);
    }
    std::sort(ms.begin(), ms.end());
    state.counters["restart_ms"] = ms[ms.size() / 2];
    // The engine's start delay is taken off its output: what is left of it is
    // the stream's own buffering, the same as at 100 %.
    plat::snd::Stretcher probe(2, 44100, 0.8);
    delayMs = probe.StartDelayFrames() * 1000.0 / 44100.0;
    state.counters["engine_delay_ms"] = delayMs;
}
BENCHMARK(SpeedChange)->Name("practice/speed_change")->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
