// Whole levels of the content pack played by the bot through the real game.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "base/globals.h"
#include "bot.h"
#include "fx/impulse.h"
#include "fx/particles.h"
#include "game/display.h"
#include "game/geometry.h"
#include "game/gryph.h"
#include "game/midi.h"
#include "harness.h"
#include "level_suite.h"
#include "platform/input.h"

using namespace sim;

namespace {

class Sim : public LevelSuite {
protected:
    void SetUp() override {
        LevelSuite::SetUp();
        if (IsSkipped()) return;
        if (levels_.empty()) GTEST_SKIP() << "media/levels.xml lists no level";
    }
    static const std::vector<TLevelInfoRef>& Levels() { return levels_; }
    // Chart notes (after the complexity shift) on one line.
    static int NotesOnLine(const TLevelInfo& level, int line) {
        TMidiFile chart;
        chart.Diagnostics = nullptr;
        chart.Load("media/songs/" + level.song + "/notes.mid", level.complexity);
        int n = 0;
        for (auto& e : chart.notes) n += e->note == MIDI_LINE_FIRST + line ? 1 : 0;
        return n;
    }
    static LevelRun Play(const TLevelInfo& level, BotMode mode, FrameRate rate, uint32_t pauseAt = 0,
                         uint32_t pauseMs = 0) {
        Harness h;
        h.Levels = levels_;
        Bot bot(mode, uint32_t(level.id));
        return h.Play(level, &bot, rate, pauseAt, pauseMs);
    }
};

// The window is 1.75 units long and is tested once per frame, so a frame must
// move an item less than that for a perfect player to be sure of a catch.
bool WindowSafe(const TLevelInfo& level, int hz) { return level.speed * (1000.0f / float(hz) + 1) / 30.0f < 1.75f; }

}  // namespace

TEST_F(Sim, PerfectBotCatchesEverythingAndEarnsTheStarsTheChartAllows) {
    for (int id : {1, 8, 14, 22, 28}) {
        const TLevelInfo& level = Level(id);
        SCOPED_TRACE("level " + std::to_string(level.id) + " " + level.song);
        const LevelRun r = Play(level, BotMode::Perfect, FrameRate::Hz(60));
        ASSERT_TRUE(r.started);
        ASSERT_TRUE(r.completed);
        EXPECT_EQ(r.stat.NotesAll, r.chartNotes);
        EXPECT_EQ(r.stat.NotesCount, r.chartNotes);
        EXPECT_EQ(r.stat.Accuracy, 100);
        EXPECT_EQ(r.events.count("notefail"), 0u);
        EXPECT_EQ(r.events.count("starclickfailed"), 0u) << "every star clicked";
        EXPECT_EQ(r.events.count("fretclick") ? r.events.at("fretclick") : 0, r.chartFrets);
        // Every star clicked and every fret caught earns more than twice the
        // plain points, which is what the three stars ask.
        EXPECT_EQ(r.stat.StarsForLevel, 3) << "score " << r.points;
        EXPECT_EQ(r.finalLevel, level.id == 28 ? 1 : 0);
    }
}

TEST_F(Sim, IdleBotCatchesOnlyWhatFallsOnItsLineAndTheLevelEndsWithTheMusic) {
    const TLevelInfo& level = Level(3);
    const LevelRun r = Play(level, BotMode::Idle, FrameRate::Hz(75));
    ASSERT_TRUE(r.completed);
    EXPECT_EQ(r.stat.NotesAll, r.chartNotes);
    EXPECT_EQ(r.stat.NotesCount, NotesOnLine(level, 1)) << "the resting pick is on line 1";
    EXPECT_EQ(r.events.count("fretclick"), 0u);
    EXPECT_EQ(r.events.count("starclick"), 0u);
    EXPECT_EQ(r.stat.Frets, 0);
    EXPECT_NEAR(double(r.gameMs), double(r.musicMs), 30.0) << "the level lasts as long as its music";
}

TEST_F(Sim, PausingTenSecondsKeepsNotesAndMusicInStep) {
    const TLevelInfo& level = Level(2);
    const LevelRun plain = Play(level, BotMode::Perfect, FrameRate::Hz(60));
    const LevelRun paused = Play(level, BotMode::Perfect, FrameRate::Hz(60), plain.musicMs / 2, 10000);
    ASSERT_TRUE(plain.completed);
    ASSERT_TRUE(paused.completed);
    EXPECT_EQ(paused.stat.NotesCount, plain.stat.NotesCount);
    EXPECT_EQ(paused.stat.Accuracy, 100);
    EXPECT_NEAR(double(paused.gameMs), double(plain.gameMs), 30.0);
    EXPECT_NEAR(double(paused.clockMs), double(plain.clockMs) + 10000.0, 40.0);
}

TEST_F(Sim, ResultsAgreeAcrossFrameRates) {
    // Counts must agree exactly; the points of stars and frets depend on how
    // close to the catch point the frame lands, within the catch window.
    for (int id : {5, 12}) {
        const TLevelInfo& level = Level(id);
        SCOPED_TRACE("level " + std::to_string(level.id));
        const LevelRun ref = Play(level, BotMode::Perfect, FrameRate::Hz(75));
        ASSERT_TRUE(ref.completed);
        for (FrameRate rate : {FrameRate::Hz(30), FrameRate::Hz(60), FrameRate::Irregular(7, 8, 30)}) {
            SCOPED_TRACE(rate.Name());
            const LevelRun r = Play(level, BotMode::Perfect, rate);
            ASSERT_TRUE(r.completed);
            if (rate.Name() == "30 Hz" && !WindowSafe(level, 30)) continue;
            EXPECT_EQ(r.stat.NotesAll, ref.stat.NotesAll);
            EXPECT_EQ(r.stat.NotesCount, ref.stat.NotesCount);
            EXPECT_EQ(r.stat.Accuracy, ref.stat.Accuracy);
            EXPECT_EQ(r.stat.StarsForLevel, ref.stat.StarsForLevel);
            EXPECT_NEAR(double(r.gameMs), double(ref.gameMs), 40.0);
            EXPECT_NEAR(double(r.points), double(ref.points), 0.06 * ref.points);
        }
    }
}

TEST_F(Sim, FairBotMissesSomeAndStillFinishes) {
    const TLevelInfo& level = Level(6);
    const LevelRun r = Play(level, BotMode::Fair, FrameRate::Hz(75));
    ASSERT_TRUE(r.completed);
    EXPECT_GT(r.stat.Accuracy, 70);
    EXPECT_LT(r.stat.Accuracy, 95);
    EXPECT_GT(r.events.count("notefail") ? r.events.at("notefail") : 0, 0);
    EXPECT_GT(r.events.count("starclickfailed") ? r.events.at("starclickfailed") : 0, 0);
    // The same seed plays the same game.
    const LevelRun again = Play(level, BotMode::Fair, FrameRate::Hz(75));
    EXPECT_EQ(again.stat.NotesCount, r.stat.NotesCount);
}

namespace {

// When a hand acts, in ms from the moment each note reaches the catch line.
struct HandStyle {
    double move = -90;   // onto the note's line
    double press = -60;  // the button, for starred notes
    double release = -35;
    double fretPress = -60;  // the button, for frets
    double fretRelease = -35;
    double leaveTail = -1;  // leave a long note's line this far into its tail (share of it; -1: hold it)
};
// As careful players do: everything well before the note.
constexpr HandStyle kEarlyHand{};
// Inside the windows: moves 20 ms late, stars clicked exactly on the beat,
// frets 10 ms late, long notes let go half way down their tails.
constexpr HandStyle kLateHand{20, 0, 15, 10, 25, 0.5};

// A hand that plays a chart by the clock alone, as a person would by ear.
// Its events are fed with the clock time they happen at, whatever the frame
// rate.
struct TimedHand {
    struct Action {
        double at;  // song ms
        int kind;   // 0 move, 1 press, 2 release
        float dx;
    };
    std::vector<Action> plan;
    size_t next = 0;
    int stars = 0, frets = 0, longs = 0;

    explicit TimedHand(const TLevelInfo& level, const HandStyle& style = kEarlyHand) {
        TMidiFile chart;
        chart.Diagnostics = nullptr;
        chart.Errors = nullptr;
        chart.Load("media/songs/" + level.song + "/notes.mid", level.complexity);
        std::vector<TMidiNoteRef> ev;
        for (auto& n : chart.notes)
            if (n->note >= MIDI_LINE_FIRST && n->note <= MIDI_FRET) ev.push_back(n);
        std::sort(ev.begin(), ev.end(), [](auto& a, auto& b) { return a->StartTime < b->StartTime; });
        float mx = geo::PickMinX;
        plan.push_back({-2000, 0, -1000});
        double lastPress = -1e9;
        for (size_t i = 0; i < ev.size(); ++i) {
            const TMidiNote& n = *ev[i];
            const double t = n.StartTime;
            const bool fret = n.note == MIDI_FRET;
            if (!fret) {
                const float dx = (geo::PickKeyX[n.note - MIDI_LINE_FIRST] - mx) / MouseSensitivity;
                if (dx != 0) plan.push_back({t + style.move, 0, dx});
                mx = geo::PickKeyX[n.note - MIDI_LINE_FIRST];
                // Half way down a long note's tail, a step aside and back
                // before the next note.
                const double tail = double(n.Length) * MIDI_TIME_UNIT_MS / double(LevelSpeed);
                const double nextAt = i + 1 < ev.size() ? ev[i + 1]->StartTime : 1e18;
                if (style.leaveTail >= 0 && n.Length > 0 && t + tail + 150 < nextAt) {
                    const float away = mx > geo::PickKeyX[2] ? -150.0f : 150.0f;
                    plan.push_back({t + tail * style.leaveTail, 0, away / MouseSensitivity});
                    plan.push_back({t + tail + 60, 0, -away / MouseSensitivity});
                    ++longs;
                }
            }
            if ((fret || n.Starred) && t - lastPress > 80) {
                plan.push_back({t + (fret ? style.fretPress : style.press), 1, 0});
                plan.push_back({t + (fret ? style.fretRelease : style.release), 2, 0});
                lastPress = t;
                (fret ? frets : stars) += 1;
            }
        }
        std::stable_sort(plan.begin(), plan.end(), [](auto& a, auto& b) { return a.at < b.at; });
    }
    // Feeds every action due by clock time `until`; song time 0 is clock `t0`.
    void Feed(uint32_t t0, uint32_t until) {
        auto& in = plat::GetInput();
        for (; next < plan.size(); ++next) {
            const Action& a = plan[next];
            const double at = std::max(0.0, a.at);
            if (double(t0) + at > double(until)) break;
            const uint32_t ms = t0 + uint32_t(std::lround(at));
            if (a.kind == 0)
                in.FeedMouseMotion(a.dx, 0, ms);
            else
                in.FeedMouseButton(1, a.kind == 1, ms);
        }
    }
};

struct Verdicts {
    TLevelStat stat;
    int points = 0;
    std::map<std::string, int> events;
    bool completed = false;
};

// Plays a level with the timed hand at the given frame lengths (`frame(i)` is
// the length of frame i in ms).
template <typename FrameFn>
Verdicts PlayTimed(const TLevelInfo& level, const std::vector<TLevelInfoRef>& levels, FrameFn frame,
                   const HandStyle& style = kEarlyHand) {
    Harness h;
    h.Levels = levels;
    Verdicts v;
    if (!h.Start(level)) return v;
    TimedHand hand(level, style);
    const uint32_t t0 = h.Clock().Millisecs();
    for (int i = 0; h.Results.empty() && i < 2000000; ++i) {
        const uint32_t ms = frame(i);
        hand.Feed(t0, h.Clock().Millisecs() + ms);
        h.Frame(ms);
    }
    v.completed = !h.Results.empty();
    if (v.completed) v.stat = *h.Results.back();
    v.points = Game->Session.Points;
    v.events = h.Events;
    // Sent once a frame while they hold: not verdicts.
    for (const char* perFrame : {"notesended", "x2", "x4"}) v.events.erase(perFrame);
    return v;
}

}  // namespace

TEST_F(Sim, TheSamePlayGivesTheSameVerdictsAtEveryFrameRate) {
    // A slow level and the fastest one (speed 1.6: the catch window lasts 33 ms).
    for (int id : {3, 28}) {
        const TLevelInfo& level = Level(id);
        SCOPED_TRACE("level " + std::to_string(level.id));
        const Verdicts ref = PlayTimed(level, Levels(), [](int) { return 13u; });
        ASSERT_TRUE(ref.completed);
        EXPECT_GE(ref.stat.Accuracy, 99);
        for (int hz : {20, 30, 60, 75, 144, 240}) {
            SCOPED_TRACE(std::to_string(hz) + " frames a second");
            FrameRate rate = FrameRate::Hz(hz);
            const Verdicts r = PlayTimed(level, Levels(), [&](int) { return rate.Next(); });
            ASSERT_TRUE(r.completed);
            EXPECT_EQ(r.stat.NotesAll, ref.stat.NotesAll);
            EXPECT_EQ(r.stat.NotesCount, ref.stat.NotesCount);
            EXPECT_EQ(r.stat.Notes, ref.stat.Notes);
            EXPECT_EQ(r.stat.Stars, ref.stat.Stars);
            EXPECT_EQ(r.stat.Frets, ref.stat.Frets);
            EXPECT_EQ(r.stat.Melodies, ref.stat.Melodies);
            EXPECT_EQ(r.points, ref.points);
            EXPECT_EQ(r.events, ref.events);
        }
    }
}

TEST_F(Sim, AHandInsideTheWindowsScoresTheSameAtEveryFrameRate) {
    // Moves 20 ms after the note, stars clicked exactly on the beat, frets
    // 10 ms late, long notes let go half way: all inside the windows, so all
    // caught, every star and fret counted as clicked, at any frame rate. A
    // game that judged a frame at a time, or a click after the catch as spent,
    // fails here.
    for (int id : {1, 28}) {
        const TLevelInfo& level = Level(id);
        SCOPED_TRACE("level " + std::to_string(level.id));
        const TimedHand plan(level, kLateHand);
        ASSERT_GT(plan.stars + plan.frets, 0);
        const Verdicts ref = PlayTimed(
            level, Levels(), [](int) { return 13u; }, kLateHand);
        ASSERT_TRUE(ref.completed);
        EXPECT_EQ(ref.stat.NotesCount, ref.stat.NotesAll) << "every note caught";
        EXPECT_EQ(ref.events.count("starclick") ? ref.events.at("starclick") : 0, plan.stars);
        EXPECT_EQ(ref.events.count("fretclick") ? ref.events.at("fretclick") : 0, plan.frets);
        EXPECT_EQ(ref.events.count("starclickfailed"), 0u);
        for (int hz : {20, 30, 60, 75, 144, 240}) {
            SCOPED_TRACE(std::to_string(hz) + " frames a second");
            FrameRate rate = FrameRate::Hz(hz);
            const Verdicts r = PlayTimed(
                level, Levels(), [&](int) { return rate.Next(); }, kLateHand);
            ASSERT_TRUE(r.completed);
            EXPECT_EQ(r.stat.NotesCount, ref.stat.NotesCount);
            EXPECT_EQ(r.stat.Stars, ref.stat.Stars);
            EXPECT_EQ(r.stat.Frets, ref.stat.Frets);
            EXPECT_EQ(r.stat.Notes, ref.stat.Notes);
            EXPECT_EQ(r.points, ref.points);
            EXPECT_EQ(r.events, ref.events);
        }
    }
}

TEST_F(Sim, AStallInsideTheCatchWindowStillCatches) {
    // Every note of the level is given a 100 ms frame that starts just before it
    // enters the catch window and ends after the window has closed.
    const TLevelInfo& level = Level(28);
    const Verdicts ref = PlayTimed(level, Levels(), [](int) { return 13u; });
    ASSERT_TRUE(ref.completed);
    int stalls = 0;
    const Verdicts r = PlayTimed(level, Levels(), [&](int i) {
        // 13 ms frames with a 100 ms one every 77 frames: over the level the
        // stalls fall on notes, on their windows' edges and between notes.
        if (i % 77 == 40) {
            ++stalls;
            return 100u;
        }
        return 13u;
    });
    ASSERT_TRUE(r.completed);
    EXPECT_GT(stalls, 50);
    EXPECT_EQ(r.stat.NotesCount, ref.stat.NotesCount);
    EXPECT_EQ(r.stat.Accuracy, ref.stat.Accuracy);
    EXPECT_EQ(r.points, ref.points);
}

TEST_F(Sim, NothingOfALevelLeftDuringACatchReachesTheNextLevel) {
    // A star clicked, the pause menu within half a second, "exit to menu",
    // another level: the first level's sparks and impulses must be gone, and
    // no spark run may start when the new clock passes the old catch time.
    Harness h;
    h.Levels = levels_;
    Bot bot(BotMode::Perfect, 1);
    ASSERT_TRUE(h.Start(Level(1)));
    bot.Reset();
    for (int i = 0; i < 60 * 240 && !h.Events.count("starclick"); ++i) {
        bot.BeforeFrame(16);
        h.Frame(16);
    }
    ASSERT_TRUE(h.Events.count("starclick")) << "the bot clicked no star in level 1";
    ASSERT_FALSE(ImpulseEffects.empty());
    const int caughtAt = ImpulseEffects.back()->StartTime;
    for (int i = 0; i < 10; ++i) {  // 160 ms later
        bot.BeforeFrame(16);
        h.Frame(16);
    }
    Game->PauseGame();
    for (int i = 0; i < 30; ++i) h.Frame(16);

    // Everything the level has running, watched without keeping it alive.
    std::vector<std::weak_ptr<TEmitter>> emitters;
    std::vector<std::weak_ptr<TImpulseEffect>> impulses;
    for (auto* list : {&Game->Gryph->Emitters, &Game->Gryph->EmittersBack, &Game->PointsWindow->Emitters})
        for (auto& e : *list) emitters.push_back(e);
    for (auto& imp : ImpulseEffects) {
        impulses.push_back(imp);
        for (auto& e : imp->Emitter) emitters.push_back(e);
    }
    ASSERT_FALSE(impulses.empty()) << "the impulse of the catch is still running when the level is left";
    auto survivors = [&] {
        int n = 0;
        for (auto& e : emitters) n += e.expired() ? 0 : 1;
        for (auto& i : impulses) n += i.expired() ? 0 : 1;
        return n;
    };

    Game->ExitToMainMenu();
    for (int i = 0; i < 60; ++i) h.Frame(16);  // a second in the menus
    ASSERT_TRUE(h.Start(Level(2)));
    EXPECT_EQ(survivors(), 0);
    EXPECT_TRUE(ImpulseEffects.empty());
    EXPECT_TRUE(Game->Gryph->Emitters.empty());
    EXPECT_TRUE(Game->Gryph->EmittersBack.empty());

    // Nobody touches the new level; its clock runs past the old catch time.
    while (GameTime < float(caughtAt + 1000)) {
        h.Frame(16);
        for (auto& imp : ImpulseEffects)
            ASSERT_LE(imp->StartTime, int(GameTime)) << "an impulse from another clock at " << GameTime;
    }
    EXPECT_EQ(survivors(), 0);
}
