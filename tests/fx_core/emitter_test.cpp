// The emitter's clock: rate, delay, time-out, slow frames, pause, the rate's
// edge cases and the limits that keep a bad effect from flooding.
#include <algorithm>
#include <cmath>
#include <functional>

#include "fx_fixture.h"

using fxtest::EffectFromXml;
using fxtest::FxTest;

namespace {

const char* kLong = R"(<LifeTime min="100000" max="100000"/>)";

TEffectRef Rate(const std::string& genSpeed, const std::string& extra = "") {
    return EffectFromXml("<e><GenSpeed value=\"" + genSpeed + "\"/>" + kLong + extra + "</e>");
}

// Milliseconds from creation to the first particle, stepping the clock 1 ms at a time.
int FirstSpawnAfter(TEmitter& e, testsupport::ScopedManualClock& clock, int limit) {
    const uint32_t t0 = clock.Now();
    for (int i = 0; i < limit; ++i) {
        clock.Advance(1);
        e.Update(1.0f / 17);
        if (!e.Particles.empty()) return int(clock.Now() - t0);
    }
    return -1;
}

}  // namespace

TEST_F(FxTest, TimeOutSpawnsOnePerIntervalThatStillLeavesTimeThenDies) {
    // 100 ms interval, 1000 ms of generation: 9 particles, then the stop, then
    // death once the last particle has expired.
    auto fx = EffectFromXml(R"(<e><GenSpeed value="10"/><TimeOut value="1000"/>
                               <LifeTime min="1500" max="1500"/></e>)");
    auto e = TEmitter::Create(0, 0, fx, 0);
    Run(*e, 120, 10);
    EXPECT_EQ(e->GenerationStop, 1);
    EXPECT_EQ(e->Particles.size(), 9u);
    EXPECT_EQ(e->Death, 0);
    Run(*e, 20, 10);
    EXPECT_EQ(e->Particles.size(), 9u);  // none generated after the stop
    Run(*e, 140, 10);
    EXPECT_TRUE(e->Particles.empty());
    EXPECT_EQ(e->Death, 1);
}

TEST_F(FxTest, FirstParticleComesOneIntervalAfterGenerationStarts) {
    auto e = TEmitter::Create(0, 0, Rate("10"), 0);
    // Generation starts on the first update after creation (1 ms), the first
    // particle one whole interval later.
    int t = FirstSpawnAfter(*e, clock, 1000);
    EXPECT_GE(t, 101);
    EXPECT_LE(t, 102);
}

TEST_F(FxTest, TimeDelayHoldsGenerationBack) {
    auto e = TEmitter::Create(0, 0, Rate("100", R"(<TimeDelay value="500.7"/>)"), 0);
    EXPECT_EQ(e->Config->TimeDelay, 500);
    int t = FirstSpawnAfter(*e, clock, 2000);
    EXPECT_GT(t, 500 + 10);
    EXPECT_LE(t, 500 + 12);
}

TEST_F(FxTest, SlowFrameGivesSeveralParticlesInOneUpdate) {
    auto e = TEmitter::Create(0, 0, Rate("10"), 0);
    Step(*e, 1);  // generation starts
    Step(*e, 350);
    EXPECT_EQ(e->Particles.size(), 3u);
    // They all got their first update in the same call.
    for (auto& p : e->Particles) EXPECT_EQ(p.TimeStart, int64_t(clock.Now()));
}

TEST_F(FxTest, PauseAndResumeProduceNoBurst) {
    struct Case {
        const char* name;
        bool updateWhilePaused;
    };
    for (Case c : {Case{"updated while paused", true}, Case{"frozen while paused", false}}) {
        SCOPED_TRACE(c.name);
        auto e = TEmitter::Create(0, 0, Rate("10"), 0);
        Run(*e, 100, 10);  // 1 s
        const size_t before = e->Particles.size();
        EXPECT_GE(before, 8u);
        e->Pause = 1;
        if (c.updateWhilePaused) {
            Run(*e, 200, 10);
            EXPECT_EQ(e->Particles.size(), before);
        } else {
            clock.Advance(2000);
        }
        e->Pause = 0;
        e->OldTime = int64_t(clock.Now());
        Step(*e, 10);
        EXPECT_EQ(e->Particles.size(), before);
        Run(*e, 100, 10);
        EXPECT_LE(e->Particles.size(), before + 10);
        EXPECT_GE(e->Particles.size(), before + 9);
    }
}

TEST_F(FxTest, ParticlesKeepAgeingWhileTheEmitterIsPaused) {
    auto e =
        TEmitter::Create(0, 0, EffectFromXml(R"(<e><GenSpeed value="10"/><LifeTime min="300" max="300"/></e>)"), 0);
    Run(*e, 50, 10);
    ASSERT_FALSE(e->Particles.empty());
    e->Pause = 1;
    Run(*e, 40, 10);
    EXPECT_TRUE(e->Particles.empty());
    EXPECT_EQ(e->Death, 0);  // paused is not stopped
}

TEST_F(FxTest, GenerationStopFromTheOwnerLetsTheLastParticlesFadeOut) {
    auto e =
        TEmitter::Create(0, 0, EffectFromXml(R"(<e><GenSpeed value="50"/><LifeTime min="200" max="200"/></e>)"), 0);
    Run(*e, 30, 10);
    ASSERT_FALSE(e->Particles.empty());
    e->GenerationStop = 1;
    Step(*e, 10);
    EXPECT_FALSE(e->Particles.empty());
    EXPECT_EQ(e->Death, 0);
    Run(*e, 25, 10);
    EXPECT_EQ(e->Death, 1);
}

TEST_F(FxTest, RatesOutsideTheUsableRangeNeitherHangNorFlood) {
    // Zero, negative, absent or not-a-number rates generate nothing and stop,
    // so the emitter dies instead of lingering; rates above 1000 a second
    // count as 1000 (one per ms); a vanishing rate waits forever without stopping.
    struct Case {
        const char* genSpeed;  // nullptr: element absent
        size_t after100ms;
        int stopped;
    };
    const Case cases[] = {
        {nullptr, 0, 1}, {"0", 0, 1},     {"-5", 0, 1},   {"nan", 0, 1},   {"-inf", 0, 1},
        {"5000", 99, 0}, {"1e30", 99, 0}, {"inf", 99, 0}, {"1000", 99, 0}, {"1e-30", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.genSpeed ? c.genSpeed : "absent");
        auto fx = c.genSpeed ? Rate(c.genSpeed) : EffectFromXml(std::string("<e>") + kLong + "</e>");
        auto e = TEmitter::Create(0, 0, fx, 0);
        Step(*e, 1);
        Step(*e, 100);
        EXPECT_EQ(e->Particles.size(), c.after100ms);
        EXPECT_EQ(e->GenerationStop, c.stopped);
        EXPECT_EQ(e->Death, c.stopped);
    }
}

TEST_F(FxTest, IntervalIsTheTruncatedPeriod) {
    struct Case {
        float genSpeed;
        int interval;
    };
    for (Case c : {Case{10, 100}, Case{300, 3}, Case{1000, 1}, Case{999, 1}, Case{3, 333}, Case{0.5f, 2000},
                   Case{2000, 1}, Case{0, 0}, Case{-1, 0}}) {
        TEffect fx;
        fx.GenSpeed = c.genSpeed;
        EXPECT_EQ(fx.Interval(), c.interval) << c.genSpeed;
    }
}

TEST_F(FxTest, NullEffectGivesAnEmitterThatDiesAtOnce) {
    auto e = TEmitter::Create(5, 5, nullptr, 0);
    Step(*e, 17);
    EXPECT_EQ(e->Death, 1);
    e->Draw();
    EXPECT_TRUE(rec->calls.empty());
}

TEST_F(FxTest, SelfNestedChildrenStayWithinTheLimits) {
    // An effect whose particles carry the effect itself, at the top rate and
    // the longest life: nesting stops at the depth limit and the whole tree
    // stays under the particle limit.
    auto fx = EffectFromXml(R"(<e><GenSpeed value="1000"/><LifeTime min="1e9" max="1e9"/>
                                 <Child name="EFFECT_SELF"/></e>)");
    fxtest::AddEffect("EFFECT_SELF", fx);
    auto e = TEmitter::Create(0, 0, fx, 0);
    Run(*e, 150, 17);
    EXPECT_LE(e->TreeParticles(), TEmitter::kMaxTreeParticles);
    EXPECT_GT(e->TreeParticles(), TEmitter::kMaxTreeParticles / 2);
    // Levels of emitters in the tree, the root being one.
    std::function<int(const TEmitter&)> levels = [&](const TEmitter& em) {
        int deepest = 0;
        for (const TParticle& p : em.Particles)
            if (p.Child) deepest = std::max(deepest, levels(*p.Child));
        return 1 + deepest;
    };
    const int depth = levels(*e);
    EXPECT_GE(depth, 3);
    EXPECT_LE(depth, TEmitter::kMaxChildDepth + 1);
    e->Draw();  // a tree that deep still draws
    e.reset();  // and frees without trouble
}

TEST_F(FxTest, LongStallIsCountedNotLooped) {
    // Four billion milliseconds at one particle per ms: capped at the limit, at once.
    auto e =
        TEmitter::Create(0, 0, EffectFromXml(R"(<e><GenSpeed value="1000"/><LifeTime min="10" max="10"/></e>)"), 0);
    Step(*e, 1);
    Step(*e, 4000000000u);
    EXPECT_EQ(e->TreeParticles(), TEmitter::kMaxTreeParticles);
    Step(*e, 17);
    EXPECT_LE(e->TreeParticles(), 17);
}

TEST_F(FxTest, StorageIsReusedOnceTheEmitterIsInSteadyState) {
    auto e =
        TEmitter::Create(0, 0, EffectFromXml(R"(<e><GenSpeed value="500"/><LifeTime min="400" max="400"/></e>)"), 0);
    Run(*e, 100, 13);
    const size_t cap = e->Particles.capacity();
    const TParticle* data = e->Particles.data();
    Run(*e, 300, 13);
    EXPECT_EQ(e->Particles.capacity(), cap);
    EXPECT_EQ(e->Particles.data(), data);
}

namespace fxtest {
namespace {

// The box Reach gives holds every pixel Draw touches: drawn clipped to it, the
// particles fill exactly as much as drawn unclipped (the map redraws splashes
// inside these boxes only, so a box too small would cut them).
TEST_F(FxTest, ReachHoldsEverythingTheParticlesDraw) {
    plat::ImageRef pic = AddImage("IMAGE_SPARK", 1, 16);
    plat::ImageRef corner = AddImage("IMAGE_CORNER", 1, 10);
    corner->handleX = corner->handleY = 0;  // turns about its corner
    struct Case {
        const char* what;
        const plat::ImageRef* image;
        float scaleX, scaleY, scale, angle;
        int shadow;
        bool glow, child;
    };
    const Case cases[] = {
        {"plain", &pic, 1, 1, 1, 0, 0, false, false},
        {"stretched and turned", &pic, 3.5f, 0.5f, 1.2f, 33, 0, false, false},
        {"handle at a corner, turned", &corner, 2, 2, 1, 135, 0, false, false},
        {"shadow", &pic, 1, 1, 1, 0, 9, false, false},
        {"halo", &pic, 1, 1, 1, 0, 0, true, false},
        {"a child's particle far away", &pic, 1, 1, 1, 0, 0, false, true},
    };
    auto& g = plat::Gfx();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GlowImage = c.glow ? AddImage("IMAGE_GLOW", 1, 24) : nullptr;
        auto e = TEmitter::Create(0, 0, nullptr, 0);
        TParticle p;
        p.x = 300.5f;
        p.y = 200.25f;
        p.Image = *c.image;
        p.ScaleX = c.scaleX;
        p.ScaleY = c.scaleY;
        p.Scale = c.scale;
        p.angle = c.angle;
        p.Shadow = c.shadow ? 1 : 0;
        p.ShadowOffcet = c.shadow;
        p.Glowing = c.glow ? 1 : 0;
        p.TimeStart = int64_t(plat::Millisecs()) - 1000;  // old enough for its halo
        if (c.child) {
            p.Child = TEmitter::Create(0, 0, nullptr, 0);
            TParticle far;
            far.x = 520;
            far.y = 90;
            far.Image = pic;
            p.Child->Particles.push_back(std::move(far));
        }
        e->Particles.push_back(std::move(p));

        float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
        e->Reach(x0, y0, x1, y1);
        auto fill = [&](plat::IRect view) {
            g.SetState(plat::DrawState{});
            g.SetViewport(view.x, view.y, view.w, view.h);
            const double before = g.FillScreens();
            e->Draw();
            return g.FillScreens() - before;
        };
        const double whole = fill(plat::IRect{0, 0, plat::kScreenW, plat::kScreenH});
        const int bx = int(std::floor(x0)), by = int(std::floor(y0));
        const double inside = fill(plat::IRect{bx, by, int(std::ceil(x1)) - bx, int(std::ceil(y1)) - by});
        EXPECT_GT(whole, 0);
        EXPECT_NEAR(inside, whole, 1e-9);
        g.SetState(plat::DrawState{});
    }
    GlowImage = nullptr;
}

}  // namespace
}  // namespace fxtest
