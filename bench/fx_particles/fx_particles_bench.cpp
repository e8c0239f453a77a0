// Per-frame cost of particles: 2000 live particles updated and drawn into the
// recording renderer on a manual clock at 75 frames a second. Reports the
// time per frame, the fill (drawn area / screen area), the live particle count
// and the heap allocations per frame in steady state.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "fx/particles.h"
#include "platform/clock.h"
#include "platform/gfx.h"
#include "platform/stream.h"

// Counts every heap allocation of the process, so a frame that allocates shows.
// (GCC cannot see that these replacements pair malloc with free.)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
static std::atomic<long> g_allocs{0};
void* operator new(std::size_t n) {
    g_allocs.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

constexpr uint32_t kFrameMs = 13;  // 75 Hz
constexpr float kStep = kFrameMs / 17.0f;

TEffectRef EffectFromXml(const std::string& xml) {
    return TEffect::Load(std::make_shared<plat::MemoryStream>(std::vector<uint8_t>(xml.begin(), xml.end())));
}

plat::ImageRef Sprite(const char* name, int size) {
    auto pm = std::make_shared<plat::Pixmap>(size, size, 0xffffffffu);
    auto img = plat::Image::FromPixmap(pm);
    img->name = name;  // short: the recorder copies the name of every call
    img->MidHandle();
    return img;
}

// Four emitters of 500 particles a second living one second each: 2000 live.
// `extra` adds settings to every emitter's effect.
void RunParticles(benchmark::State& state, const std::string& extra, bool glow, bool draw = true) {
    auto rec = std::make_shared<plat::RecordingRenderer>();
    plat::SetRenderer(rec);
    auto clock = std::make_shared<plat::ManualClock>(100000);
    plat::SetClock(clock);
    plat::SeedRnd(1);

    auto spark = Sprite("spark", 16);
    GlowImage = glow ? Sprite("halo", 32) : nullptr;
    auto fx = EffectFromXml(
        "<effect><GenSpeed value=\"500\"/><LifeTime min=\"1000\" max=\"1000\"/>"
        "<PosX min=\"-20\" max=\"20\"/><PosY min=\"-20\" max=\"20\"/><Dir min=\"0\" max=\"360\"/>"
        "<Speed min=\"0.5\" max=\"2\"/><GravitationY value=\"0.02\"/><Rotation min=\"-3\" max=\"3\"/>"
        "<ScaleX min=\"0.6\" max=\"1.2\"/><Scale start=\"1\" end=\"0.3\"/>"
        "<Red start=\"255\" End=\"255\"/><Green start=\"220\" End=\"120\"/><Blue start=\"120\" End=\"20\"/>"
        "<Alpha start=\"1\" end=\"0\"/>" +
        extra + "</effect>");
    fx->Image = spark;
    std::vector<TEmitterRef> emitters;
    for (int i = 0; i < 4; ++i) emitters.push_back(TEmitter::Create(150.0f + 170 * i, 300, fx, 0));

    auto frame = [&] {
        clock->Advance(kFrameMs);
        rec->calls.clear();
        for (auto& e : emitters) e->Update(kStep);
        if (draw)
            for (auto& e : emitters) e->Draw();
        rec->Flip(false);
    };
    for (int i = 0; i < 200; ++i) frame();  // past one lifetime: steady state

    double fill = 0, live = 0;
    long frames = 0;
    const long allocs0 = g_allocs.load();
    for (auto _ : state) {
        frame();
        fill += rec->LastFrameFill();
        for (auto& e : emitters) live += double(e->Particles.size());
        ++frames;
    }
    const long allocs = g_allocs.load() - allocs0;
    state.counters["fill"] = frames ? fill / double(frames) : 0;
    state.counters["particles"] = frames ? live / double(frames) : 0;
    state.counters["allocs_per_frame"] = frames ? double(allocs) / double(frames) : 0;
    state.counters["budget_ms"] = 0.5;

    emitters.clear();
    GlowImage = nullptr;
    plat::SetClock(nullptr);
    plat::SetRenderer(nullptr);
}

void BM_Particles2000(benchmark::State& s) { RunParticles(s, "<Image blend=\"4\"/>", false); }
void BM_Particles2000_ShadowGlow(benchmark::State& s) {
    RunParticles(s, "<Image blend=\"3\"/><Glowing enabled=\"1\"/><Shadow enabled=\"1\" min=\"2\" max=\"4\"/>", true);
}
void BM_Particles2000_Sinusoid(benchmark::State& s) {
    RunParticles(s, "<Image blend=\"4\"/><Trajectory id=\"1\"/>", false);
}

// The same scene without drawing: the particles' own share of the frame.
void BM_Particles2000_UpdateOnly(benchmark::State& s) { RunParticles(s, "<Image blend=\"4\"/>", false, false); }

BENCHMARK(BM_Particles2000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Particles2000_UpdateOnly)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Particles2000_ShadowGlow)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Particles2000_Sinusoid)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
