/*
 * Checks the frame loop against a manual clock and the recording renderer. StepFrame turns the
 * milliseconds since the last frame into a step counted in 17 ms units, passes it to the widgets'
 * Update, adds the elapsed time to GameTime and flips once. RunFrame adds the 75 Hz timer on top,
 * and ShowSplash and PlayGameSound are checked on their own. Each test starts with a fresh widget
 * manager that holds one probe and a freshly reset game clock, so the first step is measured from
 * SetUp.
 */
#include <gtest/gtest.h>

#include "app/app.h"
#include "base/globals.h"
#include "gui/widget.h"
#include "platform/sound.h"
#include "support.h"

using testsupport::ScopedManualClock;
using testsupport::ScopedRecorder;

namespace {

// Keeps every step value its Update receives, so a test can compare what a widget saw with what
// StepFrame returned.
struct StepProbe : TWidget {
    std::vector<float> steps;
    int Update(float f) override {
        steps.push_back(f);
        return 0;
    }
};

class FrameLoopTest : public ::testing::Test {
protected:
    ScopedRecorder rec;
    ScopedManualClock clock{5000};
    std::shared_ptr<StepProbe> probe = std::make_shared<StepProbe>();
    void SetUp() override {
        // The silent back end lets PlayGameSound load and play a sound with no audio device.
        plat::InitAudio(plat::AudioBackend::Silent);
        WidgetManager = std::make_shared<TWidgetmanager>();
        WidgetManager->AddWidget(probe);
        // Reset last, so the first StepFrame of a test measures from the clock as SetUp left it,
        // with GameTime at 0.
        ResetGameClock();
    }
    // Replacing the manager drops the probe, so no later test updates it.
    void TearDown() override { WidgetManager = std::make_shared<TWidgetmanager>(); }
};

TEST_F(FrameLoopTest, StepAndGameClockFollowElapsedTime) {
    struct Case {
        uint32_t advance;
        float step;
        float time;
    } cases[] = {
        {17, 1.0f, 17},              // one step is 17 ms
        {0, 0.0f, 17},               // two frames in one millisecond
        {1000, 1000 / 17.0f, 1017},  // a stall is passed on whole, not clamped
        {13, 13 / 17.0f, 1030},      // 75 frames per second
    };
    // The cases run in order on one clock and GameTime accumulates: 17 + 0 + 1000 + 13 = 1030 ms.
    // The steps are those times divided by 17, for example 1000 / 17 ≈ 58.82.
    for (const auto& c : cases) {
        clock.Advance(c.advance);
        float step = StepFrame();
        EXPECT_NEAR(step, c.step, 1e-4) << c.advance;
        EXPECT_NEAR(probe->steps.back(), c.step, 1e-4);
        EXPECT_FLOAT_EQ(GameTime, c.time);
    }
    // One flip for each StepFrame call, four calls in all.
    EXPECT_EQ(rec->flips, 4);
}

TEST_F(FrameLoopTest, ResetMeasuresTheNextStepFromTheReset) {
    // The 500 ms before the reset must not reach the next step. Only the 34 ms after it counts,
    // which is 34 / 17 = 2 steps.
    clock.Advance(500);
    ResetGameClock();
    EXPECT_EQ(GameTime, 0);
    clock.Advance(34);
    EXPECT_NEAR(StepFrame(), 2.0f, 1e-5);
    EXPECT_FLOAT_EQ(GameTime, 34);
}

TEST_F(FrameLoopTest, TimerNeverRunsFasterThan75Hz) {
    // With a manual clock the timer advances the clock itself instead of sleeping.
    // The first wait returns at once; the 75 frames after it span 75 ticks.
    RunFrame();
    uint32_t t0 = clock.Now();
    for (int i = 0; i < 75; ++i) RunFrame();
    uint32_t spent = clock.Now() - t0;
    // 75 frames at 75 Hz span about 1000 ms. The bounds allow 10 ms either way.
    EXPECT_GE(spent, 990u);
    EXPECT_LE(spent, 1010u);
    // The first frame plus the 75 that were timed.
    EXPECT_EQ(probe->steps.size(), 76u);
}

TEST_F(FrameLoopTest, SplashIsSkippedWithoutAPictureAndTakesFourSecondsWithOne) {
    uint32_t t0 = clock.Now();
    TApp::ShowSplash(nullptr);
    // Without a picture, ShowSplash returns without advancing the clock at all.
    EXPECT_EQ(clock.Now(), t0);
    // The name lets rec->Find pick out the splash's draws among everything else the renderer
    // recorded.
    auto pm = std::make_shared<plat::Pixmap>(4, 4, 0xffffffffu);
    auto img = plat::Image::FromPixmap(pm);
    img->name = "splash";
    rec->Clear();
    TApp::ShowSplash(img);
    uint32_t spent = clock.Now() - t0;
    // At least the four seconds, with up to 100 ms of extra frames allowed.
    EXPECT_GE(spent, 4000u);
    EXPECT_LE(spent, 4100u);
    auto draws = rec->Find("splash");
    ASSERT_FALSE(draws.empty());
    EXPECT_FLOAT_EQ(draws.front()->state.alpha, 0.0f);  // fades in from nothing
    // The 4×4 picture is drawn stretched to the full 800×600 screen.
    EXPECT_FLOAT_EQ(draws.front()->w, 800);
    EXPECT_FLOAT_EQ(draws.front()->h, 600);
    // The drawing alpha is back at 1 once the splash ends.
    EXPECT_FLOAT_EQ(plat::Gfx().GetAlpha(), 1.0f);
}

TEST_F(FrameLoopTest, PlayGameSoundUsesTheVolumeOfTheMoment) {
    testsupport::TempDir dir;
    // A 100 ms silent WAV.
    std::string wav = "RIFF";
    auto u32 = [](uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
    auto u16 = [](uint16_t v) { return std::string{char(v), char(v >> 8)}; };
    uint32_t samples = 4410;
    // A RIFF header: the chunk size is 36 plus the data bytes, then a 16-byte fmt chunk (PCM
    // format 1, one channel, 44100 Hz, 88200 bytes a second, 2-byte frames, 16 bits), then the
    // data chunk of zero samples.
    wav += u32(36 + samples * 2) + "WAVEfmt " + u32(16) + u16(1) + u16(1) + u32(44100) + u32(88200) + u16(2) + u16(16) +
           "data" + u32(samples * 2) + std::string(samples * 2, '\0');
    dir.Write("blip.wav", wav);
    auto snd = plat::GetAudio().LoadSound(dir.File("blip.wav"), false);
    ASSERT_TRUE(snd);
    SoundVolume = 0.3f;
    // The channel takes SoundVolume as it stands when the sound starts.
    auto ch = PlayGameSound(snd);
    ASSERT_TRUE(ch);
    EXPECT_FLOAT_EQ(ch->Volume(), 0.3f);
    SoundVolume = 0.9f;
    // Changing the global later does not touch a channel that is already playing.
    EXPECT_FLOAT_EQ(ch->Volume(), 0.3f);
    // Passing the channel back reuses it, and the volume is read again at that moment.
    auto same = PlayGameSound(snd, ch);
    EXPECT_EQ(same, ch);
    EXPECT_FLOAT_EQ(ch->Volume(), 0.9f);
    // Leaves the global at 0, so later tests do not inherit 0.9.
    SoundVolume = 0;
}

}  // namespace
