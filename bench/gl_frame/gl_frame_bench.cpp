// Whole frames on the real OpenGL back end in an 800x600 window: clear,
// update, draw, present without vertical retrace, timed on the wall clock.
// On a machine without a GPU (Mesa llvmpipe under Xvfb, as bench/run.sh runs
// it) this is what a player gets. Scenes: see bench/scenes/scenes.h.
//
// Counters: median_ms and p90_ms of the frame (wall time), cpu_ms (median CPU
// time of the whole process per frame, llvmpipe's drawing threads included:
// on a busy machine the wall time says little, this still does), fill (screens).
// Budgets: plain play 12 ms median, heaviest scene 25 ms median.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <vector>

#include "app/app.h"
#include "base/globals.h"
#include "gui/widget.h"
#include "platform/display.h"
#include "platform/input.h"
#include "platform/sound.h"
#include "scenes.h"

namespace {

bool WindowReady() {
    static bool ok = [] {
        if (!bench::Ready()) return false;
        if (!plat::OpenDisplay(false)) {
            std::fprintf(stderr, "bench_gl_frame: no display (bench/run.sh starts xvfb-run)\n");
            return false;
        }
        plat::Gfx().SetBlend(plat::BLEND_ALPHA);
        plat::Gfx().SetClsColor(20, 24, 52);
        return true;
    }();
    return ok;
}

double ProcessCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1000.0 + double(ts.tv_nsec) / 1e6;
}

void RunScene(benchmark::State& state, bench::SceneKind kind) {
    if (!WindowReady()) {
        state.SkipWithError("no content pack or no display");
        return;
    }
    bench::Scene s(kind, false);
    s.SetFrameFunction([&s](uint32_t ms) { bench::WindowFrame(s.Harness().Clock(), ms); });
    s.Start();
    // Every picture reaches the GPU on its first draw: warm up first.
    for (int i = 0; i < 20; ++i) s.Frame(s.Prepare());
    std::vector<double> ms, cpu;
    double fill = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const uint32_t step = s.Prepare();
        state.ResumeTiming();
        const auto t0 = std::chrono::steady_clock::now();
        const double c0 = ProcessCpuMs();
        s.Frame(step);
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
        cpu.push_back(ProcessCpuMs() - c0);
        fill += plat::Gfx().LastFrameFill();
    }
    if (ms.empty()) return;
    std::sort(ms.begin(), ms.end());
    state.counters["median_ms"] = ms[ms.size() / 2];
    state.counters["p90_ms"] = ms[std::min(ms.size() - 1, ms.size() * 9 / 10)];
    std::sort(cpu.begin(), cpu.end());
    state.counters["cpu_ms"] = cpu[cpu.size() / 2];
    state.counters["fill"] = fill / double(ms.size());
}

}  // namespace

BENCHMARK_CAPTURE(RunScene, heaviest, bench::SceneKind::Heaviest)->Iterations(400)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunScene, plain, bench::SceneKind::Plain)->Iterations(400)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunScene, main_menu, bench::SceneKind::MainMenu)->Iterations(200)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunScene, story_map, bench::SceneKind::StoryMap)->Iterations(200)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunScene, results, bench::SceneKind::Results)->Iterations(200)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    plat::CloseDisplay();
    return 0;
}
