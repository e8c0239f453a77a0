// The loads a player waits through:
//
//   scopes/decode:  the "Menu" and "Gryph" scopes read, decoded and bound, as
//                   the start-up does it, with nothing drawn meanwhile;
//   scopes/window:  the same through the start-up's own LoadMenuResources in
//                   a real window, which draws the loading screen before each
//                   resource (what a player sees). Budget 400 ms.
//   level/silent:   a level's chart and its two tracks (the longest song of
//                   the pack, at its level's complexity) loaded and started on
//                   the silent back end (what runs without a sound card);
//   level/openal:   the same on OpenAL Soft (its null device when the machine
//                   has no sound card). Budget 150 ms.
//
// Each reports ms (wall time, median of its iterations).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "base/globals.h"
#include "data/resources.h"
#include "fx/bindings.h"
#include "game/gryph.h"
#include "game/level.h"
#include "platform/display.h"
#include "platform/sound.h"
#include "scenes.h"

// The start-up's loading of the menu scopes (src/app/startup.cpp).
void LoadMenuResources();

namespace {

double NowMs() {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void Report(benchmark::State& state, std::vector<double>& ms) {
    if (ms.empty()) return;
    std::sort(ms.begin(), ms.end());
    state.counters["ms"] = ms[ms.size() / 2];
    state.counters["min_ms"] = ms.front();
}

void UnloadMenuScopes() {
    ResManager->UnLoadScope("Menu");
    ResManager->UnLoadScope("Gryph");
}

void BM_ScopesDecode(benchmark::State& state) {
    if (!bench::Ready()) return state.SkipWithError("no content pack");
    std::vector<double> ms;
    for (auto _ : state) {
        state.PauseTiming();
        UnloadMenuScopes();
        ResManager->DrawLoading = nullptr;
        state.ResumeTiming();
        const double t0 = NowMs();
        ResManager->LoadScope("Menu");
        BindMenuResources();
        ResManager->LoadScope("Gryph");
        BindGryphResources();
        ms.push_back(NowMs() - t0);
    }
    Report(state, ms);
}
BENCHMARK(BM_ScopesDecode)->Name("scopes/decode")->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_ScopesWindow(benchmark::State& state) {
    if (!bench::Ready()) return state.SkipWithError("no content pack");
    if (!plat::OpenDisplay(false)) return state.SkipWithError("no display (bench/run.sh starts xvfb-run)");
    plat::Gfx().SetBlend(plat::BLEND_ALPHA);
    plat::Gfx().SetClsColor(20, 24, 52);
    std::vector<double> ms;
    int resources = 0;
    for (auto _ : state) {
        state.PauseTiming();
        UnloadMenuScopes();
        state.ResumeTiming();
        const double t0 = NowMs();
        LoadMenuResources();
        ms.push_back(NowMs() - t0);
    }
    for (auto& r : ResManager->Resources) resources += r->Scope == "menu" || r->Scope == "gryph";
    ResManager->DrawLoading = nullptr;
    plat::CloseDisplay();
    Report(state, ms);
    state.counters["resources"] = resources;
}
BENCHMARK(BM_ScopesWindow)->Name("scopes/window")->Iterations(3)->Unit(benchmark::kMillisecond);

// The level with the longest music.
TLevelInfoRef LongestLevel(uint32_t* musicMs) {
    TLevelInfoRef best;
    uint32_t bestMs = 0;
    for (auto& l : sim::ReadLevels()) {
        const std::string dir = "media/songs/" + l->song + "/";
        const uint32_t ms =
            std::max(plat::SoundFileDurationMs(dir + "guitar.ogg"), plat::SoundFileDurationMs(dir + "song.ogg"));
        if (ms > bestMs) best = l, bestMs = ms;
    }
    *musicMs = bestMs;
    return best;
}

void LevelLoad(benchmark::State& state, bool openal) {
    if (!bench::Ready()) return state.SkipWithError("no content pack");
    uint32_t musicMs = 0;
    TLevelInfoRef level = LongestLevel(&musicMs);
    if (!level) return state.SkipWithError("no level with music");
    sim::Harness h;
    if (!h.Start(*level)) return state.SkipWithError("the level does not start");
    Game->Gryph->StopGame();
    if (openal && std::string(plat::InitAudio(plat::AudioBackend::OpenAL).Name()) != "openal")
        return state.SkipWithError("OpenAL opened no device");
    std::vector<double> ms;
    size_t notes = 0;
    for (auto _ : state) {
        const double t0 = NowMs();
        const bool ok = Game->Gryph->Load(level->song, level->complexity, 0);
        ms.push_back(NowMs() - t0);
        state.PauseTiming();
        if (Game->Gryph->MIDI) notes = Game->Gryph->MIDI->notes.size();
        if (!ok) {
            state.SkipWithError("the level's files do not load");
            break;
        }
        Game->Gryph->StopGame();
        plat::GetAudio().Update();
        state.ResumeTiming();
    }
    Report(state, ms);
    state.counters["music_s"] = musicMs / 1000.0;
    state.counters["notes"] = double(notes);
    plat::InitAudio(plat::AudioBackend::Silent);
}
BENCHMARK_CAPTURE(LevelLoad, silent, false)->Name("level/silent")->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LevelLoad, openal, true)->Name("level/openal")->Iterations(20)->Unit(benchmark::kMillisecond);

}  // namespace

// Whether OpenAL Soft opens a device as it is set up here. Asked in a child
// process: OpenAL reads its configuration once per process.
bool OpenALHasDevice() {
    const pid_t pid = fork();
    if (pid == 0) {
        const int null = open("/dev/null", O_WRONLY);
        if (null >= 0) dup2(null, 2);  // ALSA's complaints
        _exit(std::string(plat::InitAudio(plat::AudioBackend::OpenAL).Name()) == "openal" ? 0 : 1);
    }
    int status = 0;
    return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

int main(int argc, char** argv) {
    // Without a sound card OpenAL Soft opens nothing; its null device still
    // decodes and mixes, which is what the OpenAL figure is about.
    if (!std::getenv("ALSOFT_DRIVERS") && !OpenALHasDevice()) setenv("ALSOFT_DRIVERS", "null", 1);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
