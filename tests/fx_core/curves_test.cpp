// Value curves, oscillators, the screen shake and the visuals list.
#include <gtest/gtest.h>

#include <cmath>

#include "base/globals.h"
#include "fx/curves.h"
#include "support.h"

namespace {

// These are process-wide globals. The fixture resets them both before and after each test, so
// visuals or a clock left over from one test cannot change the list sizes or the times seen by the
// next.
struct VisualsTest : ::testing::Test {
    VisualsTest() {
        VisualsList.clear();
        GameClock.Set(0);
        ScreenShakeOffset = {};
    }
    ~VisualsTest() override {
        VisualsList.clear();
        GameClock.Set(0);
        ScreenShakeOffset = {};
    }
};

// A visual that appends its name to a shared log on each Draw, so a test can check which entries
// were drawn and in what order. Each Update counts dieAfter down and sets Death when it reaches
// zero, so a life of 1 dies on the first update.
struct Probe : TVisuals {
    std::string name;
    std::vector<std::string>* log;
    int dieAfter;
    Probe(std::string n, std::vector<std::string>* l, int d = 1000) : name(std::move(n)), log(l), dieAfter(d) {}
    int Update(float) override {
        if (--dieAfter <= 0) Death = 1;
        return 0;
    }
    int Draw() override {
        log->push_back(name);
        return 0;
    }
};

}  // namespace

// A curve from 1 to 0 with curve 10 removes a tenth of the remaining distance per frame step: 1
// becomes 0.9, then 0.81, 0.729 and 0.6561.
TEST(CurveValue, RemovesAShareOfTheDistancePerFrameStep) {
    auto c = TCurveValue::Create(1, 0, 10);
    const float expect[] = {0.9f, 0.81f, 0.729f, 0.6561f};
    for (float v : expect) {
        c->Update(1);
        EXPECT_NEAR(c->value, v, 1e-6);
        EXPECT_EQ(c->ValueAchieved(), 0);
    }
    // The count starts at 4 to include the updates already made. The cap of 1000 stops the loop if
    // the value never settles.
    int frames = 4;
    while (!c->ValueAchieved() && frames < 1000) c->Update(1), ++frames;
    EXPECT_LT(std::fabs(c->value), 0.001f);
    EXPECT_EQ(frames, 66);  // 0.9^66 < 0.001 <= 0.9^65
}

TEST(CurveValue, SlowFramesAndZeroCurveLandOnTheTargetWithoutOvershoot) {
    auto c = TCurveValue::Create(0, 100, 2);
    c->Update(5);  // more than twice the curve would swing past and diverge
    EXPECT_FLOAT_EQ(c->value, 100);
    // With a curve of 0, a single update jumps straight to the target and reports it as reached.
    auto z = TCurveValue::Create(3, 7, 0);
    z->Update(1);
    EXPECT_FLOAT_EQ(z->value, 7);
    EXPECT_EQ(z->ValueAchieved(), 1);
}

TEST_F(VisualsTest, LinearValueFollowsTheGameClockFromItsFirstUpdate) {
    GameClock.Set(1000);
    auto v = TLinearValue::Create(0, 100, 600);
    EXPECT_EQ(v->ValueAchieved(), 1);  // not started: the whole clock counts as elapsed
    v->value = 0;
    // The first update takes the current clock (1000) as StartTime and leaves the value at the
    // start.
    v->Update();
    EXPECT_FLOAT_EQ(v->value, 0);
    EXPECT_EQ(v->StartTime, 1000);
    struct Step {
        float at, value;
        int achieved;
    };
    // At 1300, 300 of the 600 ms have passed, giving 50. At 1600 the value is 100 but is not yet
    // reported as reached; only at 1601, past start plus duration, does ValueAchieved become 1.
    for (Step s : {Step{1300, 50, 0}, Step{1600, 100, 0}, Step{1601, 100, 1}, Step{5000, 100, 1}}) {
        GameClock.Set(s.at);
        v->Update();
        EXPECT_FLOAT_EQ(v->value, s.value) << s.at;
        EXPECT_EQ(v->ValueAchieved(), s.achieved) << s.at;
    }
}

// Checks that a StartTime of 0 taken at clock 0 is kept by the next update, so 300 ms of 600 gives
// 50 rather than restarting from 0.
TEST_F(VisualsTest, LinearValueStartedAtClockZeroDoesNotRestart) {
    GameClock.Set(0);
    auto v = TLinearValue::Create(0, 100, 600);
    v->Update();
    GameClock.Set(300);
    v->Update();
    EXPECT_FLOAT_EQ(v->value, 50);
}

TEST_F(VisualsTest, ImpulseSwingsAndDecays) {
    // Phase advanced by 1 per update: the output at phases 0, 1 and 2.
    auto imp = TImpulse::CreateImpulse(18, 0.6f, 1);
    ASSERT_EQ(VisualsList.size(), 1u);
    // The expected values are 18·e^(−0.6·phase)·cos(π·phase) at phases 0, 1 and 2: a damped swing
    // that changes sign at each whole phase.
    const float expect[] = {18.0f, -18.0f * std::exp(-0.6f), 18.0f * std::exp(-1.2f)};
    for (float v : expect) {
        imp->Update(1);
        EXPECT_NEAR(imp->impulse_strength, v, 1e-3);
    }
    EXPECT_NEAR(expect[1], -9.88f, 0.01f);
    EXPECT_NEAR(expect[2], 5.42f, 0.01f);
    EXPECT_EQ(imp->Death, 0);
    imp->Update(1);  // phase 3 -> 4, past pi
    EXPECT_EQ(imp->Death, 1);
}

// With a phase step of 0.15, 20 updates reach phase 3.0, which is still below π. The 21st reaches
// 3.15, past π, so the impulse dies and UpdateVisuals removes it from the list.
TEST_F(VisualsTest, MenuImpulseLastsTwentyOneFrameSteps) {
    auto imp = TImpulse::CreateImpulse(12, 0.6f, 0.15f);
    int steps = 0;
    while (!VisualsList.empty() && steps < 100) TVisuals::UpdateVisuals(1), ++steps;
    EXPECT_EQ(steps, 21);
    EXPECT_EQ(imp->Death, 1);
}

TEST_F(VisualsTest, ScreenShakeMovesTheOffsetAndResetsItWhenDone) {
    // A fixed seed makes the random sign of each axis the same on every run.
    plat::SeedRnd(3);
    auto s = TScreenShake::CreateScreenShake(10, 0.5f);
    EXPECT_TRUE(s->x == 1 || s->x == -1);
    EXPECT_TRUE(s->y == 1 || s->y == -1);
    TVisuals::UpdateVisuals(1);
    // The first update is at phase 0, where the damping and cosine are both 1, so the offset is
    // the full strength 10 times each axis sign.
    EXPECT_FLOAT_EQ(ScreenShakeOffset.x, float(10 * s->x));
    EXPECT_FLOAT_EQ(ScreenShakeOffset.y, float(10 * s->y));
    TVisuals::UpdateVisuals(1);  // phase 0.15: truncated toward zero
    const float m = std::exp(-0.5f * 0.15f) * std::cos(3.14159265f * 0.15f) * 10;
    EXPECT_FLOAT_EQ(ScreenShakeOffset.x, std::trunc(float(s->x) * m));
    // n counts the two updates already made. The shake ends after 21 steps, like the impulse
    // above, and its removal puts the offset back to zero.
    int n = 2;
    while (!VisualsList.empty() && n < 100) TVisuals::UpdateVisuals(1), ++n;
    EXPECT_EQ(n, 21);
    EXPECT_FLOAT_EQ(ScreenShakeOffset.x, 0);
    EXPECT_FLOAT_EQ(ScreenShakeOffset.y, 0);
}

TEST_F(VisualsTest, ListDrawsByLayerDropsTheDeadAndClearsAllButConstants) {
    std::vector<std::string> log;
    // Builds a probe with the given layer and lifetime flags and pushes it into the global list
    // directly, without going through any create call.
    auto add = [&](const char* name, int under, int over, int drawable, int constant, int life = 1000) {
        auto p = std::make_shared<Probe>(name, &log, life);
        p->Under = under, p->Over = over, p->Drawable = drawable, p->Constant = constant;
        VisualsList.push_back(p);
    };
    add("plain", 0, 0, 1, 0);
    add("under", 1, 0, 1, 0);
    add("over", 0, 1, 1, 1);
    add("both", 1, 1, 1, 0);
    add("hidden", 0, 0, 0, 0);
    add("brief", 0, 0, 1, 0, 1);
    TVisuals::DrawVisuals();
    TVisuals::DrawVisuals_Under();
    TVisuals::DrawVisuals_Over();
    // The plain pass drew the drawable entries with neither flag ("hidden" is skipped). The Under
    // and Over passes drew only entries carrying just their own flag, so "both" was drawn by none
    // of the three.
    EXPECT_EQ(log, (std::vector<std::string>{"plain", "brief", "under", "over"}));
    TVisuals::UpdateVisuals(1);
    EXPECT_EQ(VisualsList.size(), 5u);  // "brief" died
    TVisuals::ClearVisuals();
    // Only the entry marked Constant ("over") survives ClearVisuals.
    ASSERT_EQ(VisualsList.size(), 1u);
    EXPECT_EQ(VisualsList[0]->Over, 1);
}
