// How long a level start spends reading its chart. Budget: a 5000-event chart
// well under 5 ms. The "budget_share" counter is the measured time divided by
// that budget.
#include <benchmark/benchmark.h>

#include <chrono>
#include <ostream>
#include <streambuf>

#include "game/midi.h"
#include "game/midiwrite.h"

namespace {

constexpr double kBudgetMs = 5.0;

// A chart as a song tool would write it: two tracks, a mix of plain, long,
// starred and melody notes, frets, bonuses, lights and messages, Note Offs
// for every note, running status.
std::vector<uint8_t> MakeChart(int events) {
    smf::Song s;
    s.ppqn = 480;
    s.tempos.push_back({0, 500000});
    smf::Track& lines = s.AddTrack("lines");
    smf::Track& extra = s.AddTrack("extra");
    uint32_t seed = 12345;
    auto next = [&seed](int n) {
        seed = seed * 1103515245u + 12345u;
        return int((seed >> 16) % uint32_t(n));
    };
    int64_t tick = 480;
    for (int i = 0; i < events; ++i) {
        tick += 60 + next(200);
        int kind = next(20);
        if (kind < 12) {
            static const int kVelocities[] = {70, 45, 10, 10, 100, 127, 30, 60};
            int vel = kVelocities[next(8)];
            lines.Note(tick, vel == 100 ? 480 : 40, 84 + next(5), vel);
        } else if (kind < 14) {
            lines.Note(tick, 40, 89, 70);
        } else if (kind < 16) {
            extra.Note(tick, 40, 91, 64);
        } else if (kind < 19) {
            extra.Note(tick, 40, 92, 20 + next(80));
        } else {
            extra.Note(tick, 960, 90, 1 + next(6));
        }
    }
    return smf::Write(s);
}

class NullBuffer : public std::streambuf {
protected:
    int overflow(int c) override { return c; }
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

void ReadChart(benchmark::State& state, bool listing) {
    const std::vector<uint8_t> bytes = MakeChart(int(state.range(0)));
    NullBuffer sink;
    std::ostream out(&sink);
    TMidiFile probe;
    probe.Diagnostics = nullptr;
    probe.LoadFromBytes(bytes.data(), bytes.size(), 0);
    auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        TMidiFile f;
        f.Diagnostics = listing ? &out : nullptr;
        f.LoadFromBytes(bytes.data(), bytes.size(), 0);
        benchmark::DoNotOptimize(f.notes.data());
    }
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    state.counters["kept"] = double(probe.notes.size() + probe.Messages.size());
    state.counters["file_kb"] = double(bytes.size()) / 1024.0;
    state.counters["budget_share"] = ms / double(state.iterations()) / kBudgetMs;
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_ReadChart(benchmark::State& state) { ReadChart(state, false); }
void BM_ReadChartWithListing(benchmark::State& state) { ReadChart(state, true); }

}  // namespace

BENCHMARK(BM_ReadChart)->Arg(5000)->Arg(20000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReadChartWithListing)->Arg(5000)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
