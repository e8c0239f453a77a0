// The timing page: a player clicking along with the click track is measured on
// the track's own clock, OK keeps the offset in settings.ini, Cancel does not,
// and too few clicks on the beat measure nothing.
#include <cmath>
#include <fstream>

#include "base/settings.h"
#include "fixture.h"
#include "menus/timing.h"

namespace menutest {
namespace {

// Minimal layout given to the timing window through GuiXml: a 600 by 420 window, a horizontal
// offset slider at 160,276 and the start, ok and cancel buttons in one row.
const char* kTimingLayout = R"(<gui>
  <window id="window_timing" size="600 420"/>
  <scrollbarh window_id="window_timing" id="offset" image_empty="IMAGE_E" image_full="IMAGE_F" image_marker="IMAGE_M" height="24" pos="160 276"/>
  <button window_id="window_timing" id="start" image="IMAGE_B" pos="60 336"/>
  <button window_id="window_timing" id="ok" image="IMAGE_B" pos="250 336"/>
  <button window_id="window_timing" id="cancel" image="IMAGE_B" pos="440 336"/>
</gui>)";

class TimingTest : public MenuTest {
protected:
    // Read when the fixture is constructed, before SetUp zeroes AudioOffsetMs, so TearDown can
    // restore the value that other tests see.
    float savedOffset = AudioOffsetMs;
    void SetUp() override {
        MenuTest::SetUp();
        GuiXml = XmlParse(reinterpret_cast<const uint8_t*>(kTimingLayout), std::strlen(kTimingLayout));
        // The silent audio backend is started so the click track below can be loaded and played in
        // the test.
        plat::InitAudio(plat::AudioBackend::Silent);
        dir.Write("clicks.wav", testsupport::SilentWav(10400));
        SOUND_MENU_TIMING_CLICKS = plat::GetAudio().LoadSound("clicks.wav", false);
        ASSERT_NE(SOUND_MENU_TIMING_CLICKS, nullptr);
        AudioOffsetMs = 0;
    }
    void TearDown() override {
        // The sound is released before the audio system shuts down.
        SOUND_MENU_TIMING_CLICKS = nullptr;
        plat::ShutdownAudio();
        AudioOffsetMs = savedOffset;
        MenuTest::TearDown();
    }
    // Plays the track through, the player pressing `late` ms after each of
    // the given beats (their exact clock times, whatever the frames).
    void PlayAlong(const std::shared_ptr<TTimingWindow>& w, const std::vector<double>& beats, double late) {
        // Pressing start must put the window into its count-in phase before any beat is clicked.
        w->DePress(TTimingWindow::Button_START_ID);
        ASSERT_EQ(w->State, TTimingWindow::Phase::CountIn);
        // Beat times are millisecond offsets from this clock reading.
        const uint32_t start = clock.Now();
        size_t next = 0;
        // At most 800 frames of 17 ms (13.6 s); the loop ends as soon as the window leaves
        // count-in and clicking.
        for (int f = 0;
             f < 800 && (w->State == TTimingWindow::Phase::CountIn || w->State == TTimingWindow::Phase::Clicking);
             ++f) {
            clock.Advance(17);
            // Every beat whose press time (start + beat + late) has passed by this frame is fed
            // now, so one frame may carry several clicks.
            for (; next < beats.size() && double(start) + beats[next] + late <= double(clock.Now()); ++next) {
                // The press is stamped with its exact time, not the frame time: start 1000, beat
                // 500 and late 40 give 1540, and the release follows 40 ms later.
                const uint32_t at = start + uint32_t(std::lround(beats[next] + late));
                plat::GetInput().FeedMouseButton(1, true, at);
                plat::GetInput().FeedMouseButton(1, false, at + 40);
            }
            // The frame clock is set before the update, and EndFrame clears this frame's input
            // before the next one.
            FrameClockMs = clock.Now();
            WidgetManager->Update(1);
            plat::GetInput().EndFrame();
        }
    }
};

TEST_F(TimingTest, APlayerClicking40msLateIsMeasuredAt40AndOkKeepsIt) {
    auto w = ShowTiming();
    ASSERT_TRUE(Open(w));
    PlayAlong(w, TTimingWindow::Beats(), 40);
    ASSERT_EQ(w->State, TTimingWindow::Phase::Done);
    EXPECT_NEAR(w->Measured, 40, 5);
    EXPECT_NEAR(w->Offset, 40, 5);
    // The slider is moved to show the measured offset.
    EXPECT_FLOAT_EQ(w->Scroll_Offset->Value, TTimingWindow::SliderOf(w->Offset));
    w->DePress(TTimingWindow::Button_OK_ID);
    EXPECT_FALSE(Open(w));
    EXPECT_NEAR(AudioOffsetMs, 40, 5);
    std::ifstream in(settings::kFile);
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The settings file must hold the offset as a whole number of milliseconds.
    EXPECT_NE(all.find("audio_offset_ms=" + std::to_string(int(AudioOffsetMs))), std::string::npos) << all;
}

TEST_F(TimingTest, TooFewClicksMeasureNothingAndCancelKeepsTheOldOffset) {
    AudioOffsetMs = 25;
    auto w = ShowTiming();
    const std::vector<double> beats = TTimingWindow::Beats();
    // Only three beats are clicked, which is too few: the window fails and keeps the offset it
    // opened with.
    PlayAlong(w, {beats[0], beats[1], beats[2]}, 10);
    EXPECT_EQ(w->State, TTimingWindow::Phase::Failed);
    EXPECT_FLOAT_EQ(w->Offset, 25);
    // The slider alone, then cancel: nothing changes, nothing is written.
    w->ScrollBarChanged(TTimingWindow::Scroll_OFFSET_ID, TTimingWindow::SliderOf(100));
    // The slider sets the offset even after a failed measurement, but Cancel below throws the
    // change away.
    EXPECT_FLOAT_EQ(w->Offset, 100);
    w->DePress(TTimingWindow::Button_CANCEL_ID);
    EXPECT_FALSE(Open(w));
    EXPECT_FLOAT_EQ(AudioOffsetMs, 25);
    EXPECT_FALSE(std::filesystem::exists(settings::kFile));
}

TEST_F(TimingTest, SliderCoversTheWholeRangeInWholeMilliseconds) {
    // SliderOf maps -300..300 ms onto 0..1 and clamps beyond it: -999 gives 0 and 999 gives 1.
    const struct { float ms, slider; } cases[] = {{-300, 0}, {0, 0.5f}, {300, 1}, {-999, 0}, {999, 1}};
    for (const auto& c : cases) EXPECT_FLOAT_EQ(TTimingWindow::SliderOf(c.ms), c.slider) << c.ms;
    EXPECT_FLOAT_EQ(TTimingWindow::OffsetOf(0.5f), 0);
    // The slider spans 600 ms, so a step of 1/600 is one millisecond; OffsetOf(2), past the end,
    // clamps to 300.
    EXPECT_FLOAT_EQ(TTimingWindow::OffsetOf(0.5f + 1.0f / 600), 1);
    EXPECT_FLOAT_EQ(TTimingWindow::OffsetOf(2), 300);
}

}  // namespace
}  // namespace menutest
