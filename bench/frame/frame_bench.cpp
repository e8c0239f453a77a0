// Engine cost of one frame: WidgetManager Update + Draw into the recording
// renderer on a manual clock, so only our own code is measured. Each scene
// reports its fill (drawn area / screen area) next to the time.
#include <benchmark/benchmark.h>

#include <functional>
#include <map>

#include "app/app.h"
#include "base/globals.h"
#include "gui/widget.h"
#include "platform/clock.h"
#include "platform/gfx.h"
#include "platform/sound.h"

namespace {

// A widget that draws n copies of a picture, the simplest stand-in for a screen.
struct Sprites : TWidget {
    plat::ImageRef img;
    int n;
    Sprites(plat::ImageRef i, int count) : img(std::move(i)), n(count) {}
    int Draw() override {
        auto& g = plat::Gfx();
        for (int i = 0; i < n; ++i) g.DrawImage(img.get(), float((i * 37) % 780), float((i * 53) % 580));
        return 0;
    }
};

struct Scene {
    std::function<void()> setup;
};

std::map<std::string, Scene>& Scenes() {
    static std::map<std::string, Scene> s;
    return s;
}

void RunScene(benchmark::State& state, const std::string& name) {
    auto rec = std::make_shared<plat::RecordingRenderer>();
    plat::SetRenderer(rec);
    auto clock = std::make_shared<plat::ManualClock>(1000);
    plat::SetClock(clock);
    plat::InitAudio(plat::AudioBackend::Silent);
    WidgetManager = std::make_shared<TWidgetmanager>();
    Scenes()[name].setup();
    ResetGameClock();
    double fill = 0;
    int frames = 0;
    for (auto _ : state) {
        clock->Advance(13);
        rec->calls.clear();
        StepFrame();
        fill += rec->LastFrameFill();
        ++frames;
    }
    state.counters["fill"] = frames ? fill / frames : 0;
    WidgetManager = std::make_shared<TWidgetmanager>();
    plat::SetClock(nullptr);
    plat::SetRenderer(nullptr);
}

const bool registered = [] {
    Scenes()["empty"] = {[] {}};
    Scenes()["sprites_200"] = {[] {
        auto pm = std::make_shared<plat::Pixmap>(32, 32, 0xffffffffu);
        auto w = std::make_shared<Sprites>(plat::Image::FromPixmap(pm), 200);
        w->Resize(0, 0, 800, 600);
        WidgetManager->AddWidget(w);
    }};
    for (auto& [name, scene] : Scenes())
        benchmark::RegisterBenchmark(("frame/" + name).c_str(), [n = name](benchmark::State& s) { RunScene(s, n); });
    return true;
}();

}  // namespace

BENCHMARK_MAIN();
