// Engine cost of one frame (update + draw into the recording renderer,
// StepFrame on a manual clock at 75 Hz) and its fill, in the heaviest gameplay
// scene, in plain play, in the main menu, on the map and in the results
// window after a level (see bench/scenes/scenes.h).
//
// Counters: p50_ms / p99_ms of the frame (thread CPU time), fill (screens
// drawn per frame, mean and max), draws per frame and live particles.
// Budgets: 0.5 ms p99 in the heaviest scene; fill 7 there, 4 in plain play
// and 4 in the main menu; 1.5 in the results window.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "game/level.h"
#include "scenes.h"

namespace {

void RunScene(benchmark::State& state, bench::SceneKind kind) {
    if (!bench::Ready()) {
        state.SkipWithError("no content pack (build the content target)");
        return;
    }
    bench::Scene s(kind);
    s.Start();
    std::vector<double> ms;
    double fill = 0, maxFill = 0, draws = 0, particles = 0;
    for (auto _ : state) {
        state.PauseTiming();  // a level that ended starts again outside the clock
        const uint32_t step = s.Prepare();
        state.ResumeTiming();
        // Thread CPU time: the machine is shared, and a frame preempted by
        // another process says nothing about the engine.
        const double t0 = bench::ThreadMs();
        s.Frame(step);
        ms.push_back(bench::ThreadMs() - t0);
        auto& rec = s.Harness().Recorder();
        const double f = rec.LastFrameFill();
        fill += f;
        maxFill = std::max(maxFill, f);
        draws += double(rec.calls.size());
        particles += s.LiveParticles();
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
    if (kind == bench::SceneKind::Heaviest || kind == bench::SceneKind::Plain)
        state.counters["gold_rush"] = Game->GoldRush();
}

}  // namespace

BENCHMARK_CAPTURE(RunScene, heaviest, bench::SceneKind::Heaviest)->Iterations(4000)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(RunScene, plain, bench::SceneKind::Plain)->Iterations(4000)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(RunScene, main_menu, bench::SceneKind::MainMenu)->Iterations(2000)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(RunScene, story_map, bench::SceneKind::StoryMap)->Iterations(2000)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(RunScene, results, bench::SceneKind::Results)->Iterations(2000)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
