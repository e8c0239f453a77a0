// The game clock against the music, on the real OpenAL Soft path in real time:
//
//   sync/clock:  a whole level (the shortest of the story) played by the perfect
//                bot on OpenAL Soft's null device (it keeps real time without a
//                sound card). Every frame compares the song clock the chart runs
//                on with the position of the music stream (its mixer offset less
//                the output latency, carried on between mixer updates), both at
//                one instant after the frame. Reports p50, p99 and max of the difference in
//                ms. Target: p99 under 2 ms. The music is read afresh after each
//                frame, not taken from the reading the clock was pulled towards.
//   sync/heard:  the same level with its guitar track replaced by a sharp click
//                on every chart note, on OpenAL Soft's wave-file writer. For each
//                note, the moment its frame shows it on the catch line
//                (interpolated between the two frames around it) against the
//                moment its click is heard: when the mixer wrote it into the
//                recording (the recording's sample clock, tied to the steady
//                clock through the device clock) plus the latency the device
//                reports between mixing and hearing. Reports the median and p99
//                of click minus picture, ms. Target: median under 5 ms.
//   sync/practice: the same with 20 s of the click song practised at 75 %
//                (its clicks 40 ms plucks of a tone, which the time-stretch
//                has something to stretch): one pass, each note of the part
//                against its pluck as heard. Target: median 5 ms or less,
//                p90 of |click - picture| 10 ms or less.
//
// Both take as long as the level's music (about two and a half minutes each).
// OpenAL Soft reads its configuration once a process: run one at a time
// (--benchmark_filter=sync/clock, then sync/heard), as bench/run.sh does.
#include <benchmark/benchmark.h>

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/app.h"
#include "audio.h"
#include "base/globals.h"
#include "game/gryph.h"
#include "game/level.h"
#include "game/midi.h"
#include "menus/practice.h"
#include "platform/clock.h"
#include "platform/sound.h"
#include "platform/stream.h"
#include "scenes.h"

namespace fs = std::filesystem;

namespace {

double SteadyMs() {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double Percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t i = std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5));
    return v[i];
}

// The level with the shortest music.
TLevelInfoRef ShortestLevel(const std::vector<TLevelInfoRef>& levels) {
    TLevelInfoRef best;
    uint32_t bestMs = ~0u;
    for (const auto& l : levels) {
        const uint32_t ms = plat::SoundFileDurationMs("media/songs/" + l->song + "/song.ogg");
        if (ms > 0 && ms < bestMs) {
            bestMs = ms;
            best = l;
        }
    }
    return best;
}

// Plays a level in real time at 75 Hz with the perfect bot, calling `each`
// after every frame with the steady time the frame was presented.
template <typename Each>
bool PlayRealTime(sim::Harness& h, const TLevelInfo& level, Each each) {
    plat::SetClock(nullptr);  // the real clock: the music runs in real time
    sim::Bot bot(sim::BotMode::Perfect, 1);
    if (!h.Start(level)) return false;
    bot.Reset();
    plat::FrameTimer timer(75);
    ResetGameClock();
    Game->Gryph->RulesDoneMs = Game->Gryph->SongClockMs;
    const size_t before = h.Results.size();
    while (h.Results.size() == before) {
        timer.Wait();
        bot.BeforeFrame(13);
        StepFrame();
        each(SteadyMs());
    }
    return true;
}

void BM_Clock(benchmark::State& state) {
    if (!bench::Ready()) return state.SkipWithError("no content pack");
    for (auto _ : state) {
        setenv("ALSOFT_DRIVERS", "null", 1);
        sim::Harness h;
        h.Levels = sim::ReadLevels();
        plat::InitAudio(plat::AudioBackend::OpenAL);
        if (std::string(plat::GetAudio().Name()) != "openal") return state.SkipWithError("OpenAL Soft did not open");
        TLevelInfoRef level = ShortestLevel(h.Levels);
        if (!level) return state.SkipWithError("no level");
        std::vector<double> diff;
        // RI_SYNC_TRACE=file writes every frame: steady ms, song clock, music, mixer position.
        FILE* trace = std::getenv("RI_SYNC_TRACE") ? std::fopen(std::getenv("RI_SYNC_TRACE"), "w") : nullptr;
        const bool ok = PlayRealTime(h, *level, [&](double shown) {
            TGryph& g = *Game->Gryph;
            if (!g.SongChannel || !g.SongChannel->Playing()) return;
            // The music read afresh after the frame, not the reading the
            // clock was pulled towards: the song clock carried on to this
            // moment against where the music is heard now.
            const double readAt = plat::PreciseMs();
            const double music = g.SongChannel->PlayPositionMs() - double(AudioOffsetMs);
            const double clock = g.SongClockMs + (readAt - double(FrameClockMs));
            if (trace) std::fprintf(trace, "%.3f %.3f %.3f %u\n", shown, clock, music, g.SongChannel->PositionMs());
            // The first mixer update starts the music: from then on.
            if (g.MusicAtStepMs <= 0 || music <= 0) return;
            diff.push_back(std::fabs(clock - music));
        });
        if (trace) std::fclose(trace);
        plat::InitAudio(plat::AudioBackend::Silent);
        if (!ok) return state.SkipWithError("the level did not start");
        state.counters["p50_ms"] = Percentile(diff, 0.5);
        state.counters["p99_ms"] = Percentile(diff, 0.99);
        state.counters["max_ms"] = Percentile(diff, 1.0);
        state.counters["frames"] = double(diff.size());
        std::printf("clock: %s, %zu frames, |song clock - music| p50 %.2f p99 %.2f max %.2f ms\n", level->song.c_str(),
                    diff.size(), Percentile(diff, 0.5), Percentile(diff, 0.99), Percentile(diff, 1.0));
    }
}

// A working folder that sees the whole data folder and one more song.
struct ClickSongFolder {
    fs::path root;
    fs::path previous;
    std::string song = "bench_clicks";
    explicit ClickSongFolder(const fs::path& data) {
        previous = fs::current_path();
        root = fs::temp_directory_path() / ("ri-bench-sync-" + std::to_string(::getpid()));
        fs::remove_all(root);
        fs::create_directories(root / "media" / "songs" / song);
        for (const auto& e : fs::directory_iterator(data))
            if (e.path().filename() != "media") fs::create_symlink(e.path(), root / e.path().filename());
        for (const auto& e : fs::directory_iterator(data / "media"))
            if (e.path().filename() != "songs") fs::create_symlink(e.path(), root / "media" / e.path().filename());
        for (const auto& e : fs::directory_iterator(data / "media" / "songs"))
            fs::create_symlink(e.path(), root / "media" / "songs" / e.path().filename());
        fs::current_path(root);
    }
    ~ClickSongFolder() {
        fs::current_path(previous);
        fs::remove_all(root);
    }
};

// The click track: a 2 ms burst at full scale on every note and fret of the
// chart (their exact song times), and a silent backing of the same length.
bool WriteClickSong(const TLevelInfo& level, const std::string& dir, std::vector<double>& noteMs, bool plucks = false) {
    TMidiFile chart;
    chart.Diagnostics = nullptr;
    chart.Errors = nullptr;
    chart.Load("media/songs/" + level.song + "/notes.mid", level.complexity);
    if (!chart.Error.empty()) return false;
    const uint32_t ms = plat::SoundFileDurationMs("media/songs/" + level.song + "/song.ogg");
    songs::Stereo guitar, backing;
    const size_t frames = size_t(double(ms) * 44.1);
    guitar.Resize(frames);
    backing.Resize(frames);
    double last = -1e9;
    for (const auto& n : chart.notes) {
        if (n->note < MIDI_LINE_FIRST || n->note > MIDI_FRET) continue;
        // Chords share one click; the picture is the same moment.
        if (n->StartTime - last < 150) continue;
        last = n->StartTime;
        noteMs.push_back(n->StartTime);
        const size_t at = size_t(double(n->StartTime) * 44.1);
        if (plucks) {
            // A stretched track needs a tone to stretch: 40 ms of 1 kHz from
            // full scale down.
            for (size_t i = 0; i < 1764 && at + i < frames; ++i) {
                const double t = double(i) / 44100.0;
                const float v = float(0.9 * std::sin(2 * M_PI * 1000.0 * t) * std::exp(-t / 0.008));
                guitar.s[2 * (at + i)] = guitar.s[2 * (at + i) + 1] = v;
            }
            continue;
        }
        for (size_t i = 0; i < 88 && at + i < frames; ++i) {
            const float v = (i % 2 ? -0.9f : 0.9f) * float(std::exp(-double(i) / 30.0));
            guitar.s[2 * (at + i)] = guitar.s[2 * (at + i) + 1] = v;
        }
    }
    std::string err;
    if (!songs::WriteOggVorbis(dir + "/guitar.ogg", guitar, 0.6f, err)) return false;
    if (!songs::WriteOggVorbis(dir + "/song.ogg", backing, 0.2f, err)) return false;
    fs::copy_file("media/songs/" + level.song + "/notes.mid", dir + "/notes.mid");
    return true;
}

// The left channel of the wave writer's recording (16-bit PCM, any header
// layout), scaled to -1..1. Empty when it cannot be read.
std::vector<float> ReadRecording(const std::string& path, int& rate) {
    std::vector<uint8_t> b;
    std::vector<float> left;
    if (!plat::ReadFileBytes(path, b) || b.size() < 44) return left;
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
            // The writer may leave the length unset until it closes.
            if (len == 0 || i + 8 + len > b.size()) len = b.size() - i - 8;
            if (channels <= 0 || bits != 16) return left;
            for (size_t k = i + 8; k + size_t(2 * channels) <= i + 8 + len; k += size_t(2 * channels))
                left.push_back(float(int16_t(u16(k))) / 32768.0f);
            return left;
        }
        i += 8 + len + (len & 1);
    }
    return left;
}

// Sample times of the clicks in a recording: the first sample over 0.3 of full
// scale at least 100 ms after the previous click. The clicks are at about 0.45
// (near full scale at the game's volume); the game's own sound effects stay
// well under 0.3.
std::vector<double> ClickSamples(const std::vector<float>& rec, int rate) {
    std::vector<double> at;
    const double gap = 0.1 * rate;
    double last = -1e18;
    for (size_t i = 0; i < rec.size(); ++i)
        if (std::fabs(rec[i]) > 0.3f && double(i) - last > gap) {
            at.push_back(double(i));
            last = double(i);
        }
    return at;
}

// Practice of the click song from 20 s to 40 s at 75 %, one pass, in real
// time with the perfect bot; `each` after every frame as PlayRealTime does.
constexpr int kPracticeFromMs = 20000, kPracticeToMs = 40000, kPracticeSpeed = 75;
template <typename Each>
bool PractiseRealTime(sim::Harness& h, const std::string& song, Each each) {
    plat::SetClock(nullptr);
    LevelsCount = int(h.Levels.size());
    TPracticeRequest r;
    r.wanted = true;
    r.song = song;
    r.speed = std::to_string(kPracticeSpeed);
    r.from = std::to_string(kPracticeFromMs / 1000);
    r.to = std::to_string(kPracticeToMs / 1000);
    TPracticePlan plan;
    std::string why;
    if (!ResolvePracticeRequest(r, plan, why) || !StartPracticePlan(plan)) {
        std::fprintf(stderr, "practice: %s\n", why.c_str());
        return false;
    }
    sim::Bot bot(sim::BotMode::Perfect, 1);
    bot.Reset();
    plat::FrameTimer timer(75);
    while (PracticeState().passes < 1) {
        timer.Wait();
        bot.BeforeFrame(13);
        StepFrame();
        each(SteadyMs());
    }
    EndPractice();
    return true;
}

// What a listener hears against what a player sees: sync/heard plays a
// level, sync/practice practises 20 s of it at 75 %.
void Heard(benchmark::State& state, bool practice) {
    if (!bench::Ready()) return state.SkipWithError("no content pack");
    for (auto _ : state) {
        sim::Harness h;
        h.Levels = sim::ReadLevels();
        TLevelInfoRef base = ShortestLevel(h.Levels);
        if (!base) return state.SkipWithError("no level");
        ClickSongFolder folder(fs::current_path());
        TLevelInfo level = *base;
        level.song = folder.song;
        std::vector<double> notes;
        if (!WriteClickSong(*base, "media/songs/" + folder.song, notes, practice))
            return state.SkipWithError("no click song");
        if (practice)
            std::erase_if(notes, [](double n) { return n < kPracticeFromMs || n >= kPracticeToMs; });
        const std::string wav = (folder.root / "heard.wav").string();
        const std::string conf = (folder.root / "alsoft.conf").string();
        {
            std::ofstream c(conf);
            c << "[general]\ndrivers=wave\nfrequency=44100\nchannels=stereo\nsample-type=int16\n[wave]\nfile=" << wav
              << "\n";
        }
        setenv("ALSOFT_CONF", conf.c_str(), 1);
        setenv("ALSOFT_DRIVERS", "wave", 1);
        plat::InitAudio(plat::AudioBackend::OpenAL);
        if (std::string(plat::GetAudio().Name()) != "openal") return state.SkipWithError("OpenAL Soft did not open");
        // When a sample of the recording is heard: the device clock counts
        // the samples mixed, and the device says how long mixed sound takes
        // to be heard (its latency; the wave writer plays the part of a sound
        // card that far behind the mixer).
        ALCdevice* dev = alcGetContextsDevice(alcGetCurrentContext());
        auto getClock = reinterpret_cast<LPALCGETINTEGER64VSOFT>(alcGetProcAddress(dev, "alcGetInteger64vSOFT"));
        double latency = 0;
        std::vector<std::pair<double, double>> devClock;  // steady ms, device clock ms
        auto watchDevice = [&] {
            if (!getClock) return;
            ALCint64SOFT v[2] = {0, 0};
            getClock(dev, ALC_DEVICE_CLOCK_LATENCY_SOFT, 2, v);
            devClock.push_back({SteadyMs(), double(v[0]) / 1e6});
            latency = double(v[1]) / 1e6;
        };
        ALCint refresh = 0;
        alcGetIntegerv(dev, ALC_REFRESH, 1, &refresh);
        const double update = refresh > 0 ? 1000.0 / refresh : 0;
        // Song clock and presentation time of every frame.
        std::vector<std::pair<double, double>> frames;
        auto eachFrame = [&](double shown) {
            watchDevice();
            frames.push_back({Game->Gryph->SongClockMs, shown});
        };
        const bool ok = practice ? PractiseRealTime(h, folder.song, eachFrame) : PlayRealTime(h, level, eachFrame);
        plat::InitAudio(plat::AudioBackend::Silent);  // closes the file
        unsetenv("ALSOFT_CONF");
        if (!ok) return state.SkipWithError("the level did not start");
        if (devClock.size() < 100) return state.SkipWithError("the device clock cannot be read");
        int rate = 0;
        const std::vector<float> rec = ReadRecording(wav, rate);
        if (rec.empty() || rate <= 0) return state.SkipWithError("no recording from the wave-file writer");
        // The device clock steps once a mix; read at random moments it lies a
        // uniform 0..one update behind the line of the mix moments. A line
        // through the readings (the device may run a little fast or slow
        // against the steady clock) less half an update gives when each
        // sample was mixed.
        double st = 0, sd = 0, stt = 0, std_ = 0;
        const double t0 = devClock.empty() ? 0 : devClock.front().first;
        for (const auto& [t, d] : devClock) {
            st += t - t0;
            sd += d;
            stt += (t - t0) * (t - t0);
            std_ += (t - t0) * d;
        }
        const double n = double(devClock.size());
        const double slope = n * stt - st * st > 0 ? (n * std_ - st * sd) / (n * stt - st * st) : 1.0;
        const double icept = (sd - slope * st) / std::max(n, 1.0);
        std::vector<double> clicks;
        for (double k : ClickSamples(rec, rate)) {
            const double mixedAt = t0 + (k * 1000.0 / rate - icept) / slope - update / 2;
            clicks.push_back(mixedAt + latency);
        }
        // Each note: when its frame showed it on the catch line.
        std::vector<double> offsets;
        size_t f = 1;
        for (double n : notes) {
            while (f < frames.size() && frames[f].first < n) ++f;
            if (f >= frames.size()) break;
            const auto& a = frames[f - 1];
            const auto& b = frames[f];
            const double k = b.first > a.first ? (n - a.first) / (b.first - a.first) : 0;
            const double shown = a.second + k * (b.second - a.second);
            // Its click: the nearest one.
            auto it = std::lower_bound(clicks.begin(), clicks.end(), shown);
            double best = 1e300;
            if (it != clicks.end()) best = *it - shown;
            if (it != clicks.begin() && std::fabs(*(it - 1) - shown) < std::fabs(best)) best = *(it - 1) - shown;
            if (std::fabs(best) < 100) offsets.push_back(best);
        }
        std::vector<double> absOff;
        for (double o : offsets) absOff.push_back(std::fabs(o));
        state.counters["median_ms"] = Percentile(offsets, 0.5);
        state.counters["p99_abs_ms"] = Percentile(absOff, 0.99);
        state.counters["p90_abs_ms"] = Percentile(absOff, 0.9);
        state.counters["notes"] = double(offsets.size());
        state.counters["clicks"] = double(clicks.size());
        state.counters["latency_ms"] = latency;
        state.counters["device_rate"] = slope;
        float peak = 0;
        for (float v : rec) peak = std::max(peak, std::fabs(v));
        std::printf(
            "%s: %zu notes matched of %zu (%zu clicks recorded, peak %.2f, %d missed by the bot), "
            "device latency %.1f ms, click - picture median %.2f ms, p90 |.| %.2f, p99 |.| %.2f ms\n",
            practice ? "practice at 75 %" : "heard", offsets.size(), notes.size(), clicks.size(), double(peak),
            h.Events.count("notefail") ? h.Events["notefail"] : 0, latency, Percentile(offsets, 0.5),
            Percentile(absOff, 0.9), Percentile(absOff, 0.99));
        if (std::getenv("RI_SYNC_TRACE"))
            for (size_t i = 0; i < offsets.size(); ++i) std::printf("offset %zu %.2f\n", i, offsets[i]);
        if (const char* keep = std::getenv("RI_SYNC_KEEP"))
            fs::copy_file(wav, keep, fs::copy_options::overwrite_existing);
    }
}

}  // namespace

BENCHMARK(BM_Clock)->Name("sync/clock")->Iterations(1)->Unit(benchmark::kMillisecond);
void BM_Heard(benchmark::State& state) { Heard(state, false); }
void BM_PracticeHeard(benchmark::State& state) { Heard(state, true); }
BENCHMARK(BM_Heard)->Name("sync/heard")->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PracticeHeard)->Name("sync/practice")->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
