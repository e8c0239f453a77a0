#include <gtest/gtest.h>

#include <set>

#include "platform/clock.h"
#include "platform/input.h"

namespace {

// Installs a manual clock for one test and puts the real one back.
class ManualClockTest : public testing::Test {
protected:
    void SetUp() override {
        clock = std::make_shared<plat::ManualClock>(5000);
        plat::SetClock(clock);
    }
    void TearDown() override {
        plat::SetClock(nullptr);
        plat::SetEventPumpHook(nullptr);
    }
    std::shared_ptr<plat::ManualClock> clock;
};

int g_pumps = 0;

TEST_F(ManualClockTest, FrameTimerWaitsForTheNextTickWithoutBlocking) {
    plat::SetEventPumpHook([] { ++g_pumps; });
    plat::FrameTimer timer(100);  // a tick every 10 ms
    timer.Wait();                 // the first wait starts the tick train
    const uint32_t t0 = plat::Millisecs();
    g_pumps = 0;
    timer.Wait();  // no tick passed: advances the clock to the next one
    EXPECT_EQ(plat::Millisecs() - t0, 10u);
    EXPECT_GT(g_pumps, 0);

    // A tick passed since the previous wait: returns at once.
    clock->Advance(13);
    const uint32_t t1 = plat::Millisecs();
    timer.Wait();
    EXPECT_EQ(plat::Millisecs(), t1);
    // The next one waits for the following tick (30 ms after t0), not 10 ms after now.
    timer.Wait();
    EXPECT_EQ(plat::Millisecs() - t0, 30u);
}

TEST_F(ManualClockTest, AFrameTimerAt75HzPacesFrames) {
    plat::FrameTimer timer(75);
    timer.Wait();
    const uint32_t start = plat::Millisecs();
    for (int i = 0; i < 75; ++i) timer.Wait();
    // 75 ticks of 13.33 ms: one second, give or take the millisecond rounding.
    EXPECT_NEAR(double(plat::Millisecs() - start), 1000.0, 2.0);
}

TEST_F(ManualClockTest, LongStallDoesNotRushLaterFrames) {
    plat::FrameTimer timer(100);
    timer.Wait();
    clock->Advance(500);
    timer.Wait();  // at once
    const uint32_t t = plat::Millisecs();
    timer.Wait();  // then a normal wait, not a burst of catch-up ticks
    EXPECT_GT(plat::Millisecs(), t);
    EXPECT_LE(plat::Millisecs() - t, 10u);
}

TEST(Random, ClosedRangeSwappedBoundsAndSeeding) {
    plat::SeedRnd(7);
    std::set<int> seen;
    for (int i = 0; i < 2000; ++i) {
        int v = plat::Rand(3, 1);
        ASSERT_GE(v, 1);
        ASSERT_LE(v, 3);
        seen.insert(v);
        float f = plat::RndF();
        ASSERT_GE(f, 0.0f);
        ASSERT_LT(f, 1.0f);
    }
    EXPECT_EQ(seen.size(), 3u);
    EXPECT_EQ(plat::Rand(5, 5), 5);
    plat::SeedRnd(99);
    int a = plat::Rand(0, 1000000);
    float fa = plat::RndF();
    plat::SeedRnd(99);
    EXPECT_EQ(plat::Rand(0, 1000000), a);
    EXPECT_EQ(plat::RndF(), fa);
}

TEST(Input, HitsLastOneFrameHeldStateStays) {
    plat::Input in;
    in.FeedMouseButton(1, true);
    in.FeedMouseButton(1, true);  // a repeated down without an up is not a new press
    in.FeedKey('H', true);
    in.FeedKey('H', false);
    in.FeedKey('H', true);
    EXPECT_TRUE(in.MouseDown(1));
    EXPECT_EQ(in.MouseHit(1), 1);
    EXPECT_EQ(in.KeyHit('H'), 2);
    EXPECT_TRUE(in.KeyDown('H'));
    in.EndFrame();
    EXPECT_EQ(in.MouseHit(1), 0);
    EXPECT_EQ(in.KeyHit('H'), 0);
    EXPECT_TRUE(in.MouseDown(1));
    EXPECT_TRUE(in.KeyDown('H'));
}

TEST(Input, AClickInsideOneFrameIsDownForThatFrame) {
    plat::Input in;
    in.FeedMouseButton(1, true);
    in.FeedMouseButton(1, false);
    EXPECT_TRUE(in.MouseDown(1));
    EXPECT_EQ(in.MouseHit(1), 1);
    in.EndFrame();
    EXPECT_FALSE(in.MouseDown(1));
}

TEST(Input, OutOfRangeCodesAreIgnored) {
    plat::Input in;
    in.FeedMouseButton(0, true);
    in.FeedMouseButton(7, true);
    in.FeedKey(-1, true);
    in.FeedKey(plat::KEY_COUNT, true);
    EXPECT_FALSE(in.MouseDown(7));
    EXPECT_EQ(in.MouseHit(-3), 0);
    EXPECT_FALSE(in.KeyDown(100000));
    EXPECT_EQ(in.KeyHit(plat::KEY_COUNT), 0);
}

TEST(Input, CharacterQueueAndFlush) {
    plat::Input in;
    in.FeedChar(u'a');
    in.FeedChar(8);
    EXPECT_EQ(in.GetChar(), u'a');
    EXPECT_EQ(in.GetChar(), 8);
    EXPECT_EQ(in.GetChar(), 0);
    in.FeedChar(u'z');
    in.FeedKey(plat::KEY_LEFT, true);
    in.FlushKeys();
    EXPECT_EQ(in.GetChar(), 0);
    EXPECT_FALSE(in.KeyDown(plat::KEY_LEFT));
}

float g_warpX = -1, g_warpY = -1;
bool g_shown = true;

TEST(Input, MoveMouseAndPointerGoThroughTheWindowHooks) {
    plat::Input in;
    in.MoveMouse(10, 20);  // no hooks: just the state
    EXPECT_EQ(in.MouseX(), 10);
    in.warpHook = [](float x, float y) {
        g_warpX = x;
        g_warpY = y;
    };
    in.pointerHook = [](bool s) { g_shown = s; };
    in.MoveMouse(400, 300);
    in.ShowPointer(false);
    EXPECT_EQ(g_warpX, 400);
    EXPECT_EQ(g_warpY, 300);
    EXPECT_EQ(in.MouseY(), 300);
    EXPECT_FALSE(g_shown);
    EXPECT_FALSE(in.PointerShown());
    in.FeedFocus(false);
    EXPECT_TRUE(in.FocusLost());
}

}  // namespace
