// Practice loops on the simulation harness: the real game looping part of a
// story song with the silent back end keeping the stretched music's time, the
// bot playing through the input.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "base/globals.h"
#include "base/settings.h"
#include "bot.h"
#include "game/gryph.h"
#include "game/midi.h"
#include "harness.h"
#include "level_suite.h"
#include "menus/practice.h"
#include "platform/input.h"

using namespace sim;

namespace {

class PracticeSim : public LevelSuite {
protected:
    void SetUp() override {
        LevelSuite::SetUp();
        if (IsSkipped()) return;
        LevelsCount = int(levels_.size());
        // The loop writes its best speeds (and the settings, when it ends)
        // beside the game: none of it may stay in the content pack.
        for (const char* f : {practice::kBestFile, settings::kFile})
            existed_.push_back(std::filesystem::exists(f));
        savedOffset_ = AudioOffsetMs;
    }
    void TearDown() override {
        if (!ready_) return;
        const char* files[] = {practice::kBestFile, settings::kFile};
        for (size_t i = 0; i < existed_.size(); ++i)
            if (!existed_[i]) std::filesystem::remove(files[i]);
        settings::Practice = settings::PracticeSettings{};
        AudioOffsetMs = savedOffset_;
    }

    static TPracticePlan Plan(const char* song, const char* speed, const char* from, const char* to) {
        TPracticeRequest r;
        r.wanted = true;
        r.song = song;
        r.speed = speed;
        r.from = from;
        r.to = to;
        TPracticePlan plan;
        std::string why;
        EXPECT_TRUE(ResolvePracticeRequest(r, plan, why)) << why;
        return plan;
    }
    // Chart notes and frets starting in [from, to) at a complexity.
    static int NotesIn(const TPracticeSong& song, int from, int to) {
        TMidiFile chart;
        chart.Diagnostics = nullptr;
        chart.Load(song.folder + "notes.mid", song.complexity);
        int n = 0;
        for (auto& e : chart.notes)
            if (e->note >= MIDI_LINE_FIRST && e->note <= MIDI_FRET && e->StartTime >= from && e->StartTime < to) ++n;
        return n;
    }

    std::vector<bool> existed_;
    float savedOffset_ = 0;
};

}  // namespace

TEST_F(PracticeSim, ACleanPlayerIsSpedUpAndTheChartFollowsTheStretchedMusic) {
    Harness h;
    h.Levels = levels_;
    settings::Practice = settings::PracticeSettings{75, true, 50, 100, 100};
    // The latency offset is real time: at 75 % it is three quarters of it in song time.
    AudioOffsetMs = 40;
    const TPracticePlan plan = Plan("palm_harbour", "75", "20", "40");
    ASSERT_EQ(plan.fromMs, 20000);
    ASSERT_EQ(plan.toMs, 40000);
    ASSERT_TRUE(StartPracticePlan(plan));
    ASSERT_TRUE(PracticeRunning());
    TGryph& neck = *Game->Gryph;
    ASSERT_TRUE(neck.Practising());

    Bot bot(BotMode::Perfect, 1);
    FrameRate rate = FrameRate::Hz(60);
    double worstLag = 0;
    int checked = 0;
    for (int frame = 0; PracticeState().passes < 3 && frame < 60 * 200; ++frame) {
        bot.BeforeFrame(60);
        h.Frame(rate.Next());
        if (neck.SongChannel && neck.SongChannel->Playing() && neck.SongClockMs > neck.CurrentPass().leadInMs + 500) {
            // The song clock the chart runs on against the music's own time.
            const double music = neck.SongChannel->PlayPositionMs() - AudioOffsetMs * neck.PlaybackRate;
            worstLag = std::max(worstLag, std::fabs(music - neck.SongClockMs));
            ++checked;
        }
    }
    const TPracticeState& s = PracticeState();
    ASSERT_EQ(s.passes, 3);
    EXPECT_GT(checked, 1000);
    EXPECT_LT(worstLag, 3.0) << "ms between the chart's clock and the stretched music";
    const int judged = NotesIn(plan.song, 20000, 40000);
    ASSERT_GT(judged, 10);
    const int speeds[] = {75, 80, 85};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE("pass " + std::to_string(i + 1));
        EXPECT_EQ(s.results[size_t(i)].speed, speeds[i]);
        EXPECT_EQ(s.results[size_t(i)].notes, judged) << "the count-in bar's notes are shown, not judged";
        EXPECT_EQ(s.results[size_t(i)].accuracy, 100);
        EXPECT_TRUE(s.results[size_t(i)].missMs.empty());
    }
    EXPECT_EQ(neck.PlaybackRate, 0.90);
    EXPECT_EQ(s.lines.size(), 3u);
    // Practice is no level: no result, no prize, no score.
    EXPECT_TRUE(h.Results.empty());
    EXPECT_TRUE(h.Events.empty());
    // The best speed of the sections in the loop is kept.
    practice::BestSpeeds best;
    ASSERT_TRUE(best.Load());
    const size_t a = practice::SectionAt(plan.song.sections, 20000);
    EXPECT_EQ(best.Get("", plan.song.key, practice::SectionKey(plan.song.sections, a)), 85);
    EndPractice();
}

TEST_F(PracticeSim, MissesAreKeptWhereTheyFellAndTheSpeedAskedForComesWithTheNextPass) {
    Harness h;
    h.Levels = levels_;
    settings::Practice = settings::PracticeSettings{60, true, 55, 100, 100};
    AudioOffsetMs = 0;
    const TPracticePlan plan = Plan("palm_harbour", "60", "verse", "verse");
    ASSERT_TRUE(StartPracticePlan(plan));
    FrameRate rate = FrameRate::Hz(75);
    // Nobody plays: every pass fails. "+" three times during the first pass
    // asks for 75 % next, whatever the ramp says; then the ramp takes over.
    for (int frame = 0; PracticeState().passes < 3 && frame < 75 * 300; ++frame) {
        if (frame == 100)
            for (int k = 0; k < 3; ++k) plat::GetInput().FeedChar(u'+');
        h.Frame(rate.Next());
    }
    const TPracticeState& s = PracticeState();
    ASSERT_EQ(s.passes, 3);
    EXPECT_EQ(s.results[0].speed, 60);
    EXPECT_EQ(s.results[1].speed, 75);
    EXPECT_EQ(s.results[2].speed, 70);
    for (const practice::PassResult& r : s.results) {
        EXPECT_LT(r.accuracy, 100);
        ASSERT_FALSE(r.missMs.empty());
        for (int ms : r.missMs) {
            EXPECT_GE(ms, plan.fromMs);
            EXPECT_LT(ms, plan.toMs);
        }
    }
    EndPractice();
}
