// Engine cost of one gameplay frame (update + draw into the recording
// renderer, StepFrame on a manual clock at 75 Hz) and its fill, in two scenes:
//
//   heaviest: the gold rush held (warm-up 80), a dense stream of notes on all
//             five lines with long starred tails, clicked stars, frets and
//             bonuses, caught by the perfect bot, so bursts go off on every
//             line and the impulses run up the neck;
//   plain:    the first level as a fair player plays it.
//
// Counters: p50_ms / p99_ms of the frame (thread CPU time), fill (screens drawn per frame, mean
// and max), draws per frame and live particles. Budgets: 0.5 ms p99 and fill 7
// in the heaviest scene, fill 4 in plain play.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <cstdio>
#include <vector>

#include "app/globals.h"
#include "bot.h"
#include "fx/particles.h"
#include "game/gryph.h"
#include "game/level.h"
#include "harness.h"

namespace {

bool Ready() {
    static bool ok = [] {
        std::string error;
        if (sim::Harness::Setup(sim::DefaultDataDir(), &error)) return true;
        std::fprintf(stderr, "bench_game_frame: %s\n", error.c_str());
        return false;
    }();
    return ok;
}

TMidiNoteRef Event(int note, int ms, int velocity, int length = 0) {
    auto n = std::make_shared<TMidiNote>();
    n->note = note;
    n->StartTime = ms;
    n->velocity = velocity;
    n->single = 1;
    n->Length = length;
    n->Starred = velocity > 120 ? 1 : 0;
    return n;
}

// Replaces the rest of the chart with a dense one: an event every 60 ms,
// cycling through plain notes, starred notes, long notes with starred tails,
// frets, bonuses and three-note melodies, over every line.
void DenseChart(TGryph& g, int fromMs, int toMs) {
    auto& notes = g.MIDI->notes;
    notes.clear();
    TMidiNoteRef prev;
    int k = 0;
    for (int t = fromMs; t < toMs; t += 60, ++k) {
        const int line = 84 + (k * 3) % 5;
        TMidiNoteRef n;
        switch (k % 8) {
            case 0: n = Event(line, t, 70); break;
            case 1: n = Event(line, t, 125); break;
            case 2: n = Event(line, t, 100, 20); break;  // 600 ms tail with five stars
            case 3: n = Event(89, t, 70); break;
            case 4: n = Event(91, t, 70); break;
            case 5:
                n = Event(line, t, 45);
                n->single = 0;
                n->StartLine = 1;
                break;
            case 6:
            case 7:
                n = Event(line, t, 10);
                n->single = 0;
                if (prev) prev->next_ = n;
                break;
        }
        if (n->note == 92 || n->note == 91) {
            notes.push_back(n);
            continue;
        }
        notes.push_back(n);
        prev = n->single ? nullptr : n;
        if (k % 40 == 0) notes.push_back(Event(92, t + 60, 80));  // a light flash now and then
    }
    auto msg = Event(90, fromMs, 2);
    msg->Length = toMs - fromMs;
    g.MIDI->Messages.push_back(msg);
}

struct Scene {
    std::unique_ptr<sim::Harness> h;
    std::unique_ptr<sim::Bot> bot;
    sim::FrameRate rate = sim::FrameRate::Hz(75);
    bool heavy = false;
    TLevelInfo level;

    void Start() {
        h = std::make_unique<sim::Harness>();
        h->Levels = sim::ReadLevels();
        bot = std::make_unique<sim::Bot>(heavy ? sim::BotMode::Perfect : sim::BotMode::Fair, 3);
        h->Start(level);
        bot->Reset();
        if (heavy) {
            TGryph& g = *Game->Gryph;
            DenseChart(g, 1500, 600000);
            for (int i = 0; i < 20; ++i) g.AddRazogrev(4);
            g.Razogrev = 80;
            // Into the stream, so the neck is full from the first measured frame.
            for (int i = 0; i < 450; ++i) Step();
        }
    }
    void Step() {
        const uint32_t ms = rate.Next();
        bot->BeforeFrame(ms);
        h->Frame(ms);
    }
};

double ThreadMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1000.0 + double(ts.tv_nsec) / 1e6;
}

int LiveParticles(TGryph& g) {
    int n = 0;
    for (auto* list : {&g.Emitters, &g.EmittersBack})
        for (auto& e : *list) n += e->TreeParticles();
    return n;
}

void RunScene(benchmark::State& state, bool heavy) {
    if (!Ready()) {
        state.SkipWithError("no content pack (build the content target)");
        return;
    }
    Scene s;
    s.heavy = heavy;
    auto levels = sim::ReadLevels();
    if (levels.empty()) {
        state.SkipWithError("media/levels.xml lists no level");
        return;
    }
    s.level = *levels.front();
    s.Start();
    std::vector<double> ms;
    double fill = 0, maxFill = 0, draws = 0, particles = 0;
    for (auto _ : state) {
        if (!s.h->Results.empty()) {  // the music ended: start again
            state.PauseTiming();
            s.Start();
            state.ResumeTiming();
        }
        const uint32_t step = s.rate.Next();
        s.bot->BeforeFrame(step);
        // Thread CPU time: the machine is shared, and a frame preempted by
        // another process says nothing about the engine.
        const double t0 = ThreadMs();
        s.h->Frame(step);
        ms.push_back(ThreadMs() - t0);
        const double f = s.h->Recorder().LastFrameFill();
        fill += f;
        maxFill = std::max(maxFill, f);
        draws += double(s.h->Recorder().calls.size());
        particles += LiveParticles(*Game->Gryph);
    }
    if (ms.empty()) return;
    std::sort(ms.begin(), ms.end());
    const double n = double(ms.size());
    state.counters["p50_ms"] = ms[ms.size() / 2];
    state.counters["p99_ms"] = ms[std::min(ms.size() - 1, size_t(n * 0.99))];
    state.counters["fill"] = fill / n;
    state.counters["fill_max"] = maxFill;
    state.counters["draws"] = draws / n;
    state.counters["particles"] = particles / n;
    state.counters["gold_rush"] = Game->GoldRush();
}

}  // namespace

BENCHMARK_CAPTURE(RunScene, heaviest, true)->Iterations(4000)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(RunScene, plain, false)->Iterations(4000)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
