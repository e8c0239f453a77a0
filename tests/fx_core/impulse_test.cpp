// The neck impulse against a fake neck: travel times, positions along the
// guide lines, the spawn multipliers and the end of the impulse.
#include <cmath>

#include "base/globals.h"
#include "fx/impulse.h"
#include "fx_fixture.h"

using fxtest::EffectFromXml;

namespace {

// Stands in for the neck and the pick of the game layer.
struct FakeNeck {
    // The line the fake pick reports. Tests set it before creating an impulse.
    int line = 2;
    // Collects, in order, the emitters the impulse hands to the neck.
    std::vector<TEmitterRef> back;
    // Installs callbacks in the global ImpulseHost that capture this object. The destructor
    // empties the host so no callback outlives the object it points at.
    FakeNeck() {
        ImpulseHost.PickLine = [this] { return line; };
        ImpulseHost.AddBackEmitter = [this](const TEmitterRef& e) { back.push_back(e); };
    }
    ~FakeNeck() { ImpulseHost = {}; }
};

// Members are built in declaration order: the neck's callbacks are in place before fx is loaded,
// and before the constructor body sets the game clock to 10000 and resets the controller.
class ImpulseTest : public fxtest::FxTest {
protected:
    FakeNeck neck;
    TEffectRef fx = EffectFromXml("<e><GenSpeed value=\"100\"/><LifeTime min=\"200\" max=\"200\"/></e>");
    ImpulseTest() {
        GameClock.Set(10000);
        TImpulseEffectController::Reset();
    }
    ~ImpulseTest() override {
        TImpulseEffectController::Reset();
        GameClock.Set(0);
    }
};

}  // namespace

TEST_F(ImpulseTest, BoundariesNearThePickFinishFirst) {
    struct Case {
        int line;
        std::array<float, 6> times;
    };
    for (Case c : {Case{2, {475, 425, 375, 375, 425, 475}}, Case{0, {375, 375, 425, 475, 525, 575}},
                   Case{4, {575, 525, 475, 425, 375, 375}}}) {
        neck.line = c.line;
        auto imp = TImpulseEffect::Create(fx);
        for (int i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(imp->LineTime[size_t(i)], c.times[size_t(i)]) << c.line << " " << i;
    }
}

// Creating through the controller registers one impulse, stamped with the game clock (10000). It
// also passes its six emitters to the neck in line order, each placed at its line's Start point.
TEST_F(ImpulseTest, EmittersStartAtTheNearEndAndGoToTheNeck) {
    TImpulseEffectController::CreateImpulse(fx);
    ASSERT_EQ(ImpulseEffects.size(), 1u);
    ASSERT_EQ(neck.back.size(), 6u);
    const auto& imp = ImpulseEffects[0];
    EXPECT_EQ(imp->StartTime, 10000);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(neck.back[size_t(i)], imp->Emitter[size_t(i)]);
        EXPECT_FLOAT_EQ(neck.back[size_t(i)]->x, ImpulseLines[size_t(i)]->Start->x);
        EXPECT_FLOAT_EQ(neck.back[size_t(i)]->y, ImpulseLines[size_t(i)]->Start->y);
    }
}

TEST_F(ImpulseTest, HalfWayUpTheLineParticlesAreSmallerAndFainter) {
    neck.line = 2;
    TImpulseEffectController::CreateImpulse(fx);
    GameClock.Set(10000 + 237.5f);  // half of line 0's 475 ms
    TImpulseEffectController::Update(1);
    const TEmitter& e0 = *neck.back[0];
    EXPECT_FLOAT_EQ(e0.ScaleMult, 1.25f);
    EXPECT_FLOAT_EQ(e0.AlphaMult, 0.5f);
    float mx, my;
    // The emitter sits at the point its line gives for the fraction of its time elapsed.
    ImpulseLines[0]->GetPoint(0.5f, mx, my);
    EXPECT_FLOAT_EQ(e0.x, mx);
    EXPECT_FLOAT_EQ(e0.y, my);
    // Line 2 (375 ms) is further along.
    EXPECT_NEAR(neck.back[2]->AlphaMult, 1 - 237.5f / 375, 1e-6);
}

TEST_F(ImpulseTest, EachEmitterStopsAtItsEndAndTheImpulseDiesWithTheLast) {
    neck.line = 2;
    TImpulseEffectController::CreateImpulse(fx);
    GameClock.Set(10000 + 376);
    TImpulseEffectController::Update(1);
    EXPECT_EQ(neck.back[2]->GenerationStop, 1);
    EXPECT_EQ(neck.back[3]->GenerationStop, 1);
    EXPECT_EQ(neck.back[0]->GenerationStop, 0);
    ASSERT_EQ(ImpulseEffects.size(), 1u);
    GameClock.Set(10000 + 476);
    TImpulseEffectController::Update(1);
    for (auto& e : neck.back) EXPECT_EQ(e->GenerationStop, 1);
    EXPECT_TRUE(ImpulseEffects.empty());
}

TEST_F(ImpulseTest, EmittersStoppedFromOutsideEndTheImpulse) {
    TImpulseEffectController::CreateImpulse(nullptr);  // an effect that was never loaded
    for (auto& e : neck.back) e->Update(1);            // the neck runs them: they stop at once
    // The controller sees that all six emitters have stopped and drops the impulse.
    TImpulseEffectController::Update(1);
    EXPECT_TRUE(ImpulseEffects.empty());
}

TEST_F(ImpulseTest, WithoutANeckTheImpulseStillRuns) {
    ImpulseHost = {};
    auto imp = TImpulseEffect::Create(fx);
    EXPECT_FLOAT_EQ(imp->LineTime[2], 375);  // the pick counts as on the middle line
    EXPECT_FLOAT_EQ(imp->LineTime[0], 475);
    // 600 ms is past the longest line time of 475 ms, so this update ends the impulse even though
    // no neck ever received its emitters.
    GameClock.Set(10000 + 600);
    imp->Update(1);
    EXPECT_EQ(imp->Death, 1);
}
