// The rules of play on a neck without a song: when chart events are released,
// the catch window, the points of a catch, the warm-up level and what misses do.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

#include "base/globals.h"
#include "fixture.h"
#include "game/bat.h"
#include "game/rules.h"
#include "platform/input.h"

using namespace gametest;

namespace {

TMidiNoteRef Event(int note, int startMs, int velocity = 70) {
    auto n = std::make_shared<TMidiNote>();
    n->note = note;
    n->StartTime = startMs;
    n->velocity = velocity;
    n->single = 1;
    return n;
}

struct NeckFixture : GameFixture {
    NeckFixture() {
        GameClock.Set(10000);  // clear of the first 300 ms, where a click counts as fresh
        Neck().MIDI = std::make_shared<TMidiFile>();
        Neck().Session.NewStat();
        Neck().Bat = std::make_shared<TBat>();
        Neck().Bat->owner = &Neck();
    }
    std::shared_ptr<TNote> Note(int line, float time, int starred = 0) {
        auto n = TNote::Create(line, 1, 0, starred);
        n->owner = &Neck();
        n->time = time;
        n->MidiNote = Event(84 + line, 0);
        return n;
    }
    std::shared_ptr<TFret> Fret(float time) {
        auto f = TFret::Create();
        f->owner = &Neck();
        f->time = time;
        f->MidiNote = Event(89, 0);
        return f;
    }
};

}  // namespace

TEST(GameRules, ReleaseTimeFollowsSpeedAndKind) {
    struct Case {
        int note;
        float levelSpeed;
        int songTime;
        bool released;
    } cases[] = {
        {84, 1.0f, 2554, false}, {84, 1.0f, 2555, true},  // 5000 - 2445
        {88, 1.5f, 3369, false}, {88, 1.5f, 3370, true},  // 5000 - 1630
        {89, 1.5f, 3370, true},                           // frets travel at the level speed
        {91, 1.0f, 3369, false}, {91, 1.0f, 3370, true},  // a bonus always travels at 1.5
        {92, 1.0f, 4999, false}, {92, 1.0f, 5000, true},  // a light flash is due at its own time
    };
    for (const Case& c : cases) {
        NeckFixture fx;
        LevelSpeed = c.levelSpeed;
        fx.Neck().MIDI->notes.push_back(Event(c.note, 5000, 80));
        fx.Neck().SongTime = c.songTime;
        fx.Neck().ReleaseEvents();
        SCOPED_TRACE(testing::Message() << "note " << c.note << " speed " << c.levelSpeed << " at " << c.songTime);
        EXPECT_EQ(fx.Neck().MIDI->notes.empty(), c.released);
        if (c.note == 92) {
            EXPECT_TRUE(fx.Neck().Items.empty());
            if (c.released) {
                EXPECT_FLOAT_EQ(fx.Neck().LightSFXAlpha->value, 0.8f);
            }
        } else {
            EXPECT_EQ(fx.Neck().Items.size(), c.released ? 1u : 0u);
        }
    }
}

TEST(GameRules, EarlyEventsStartFurtherDownTheNeck) {
    struct Case {
        float speed;
        int start;
        float time;
    } cases[] = {{1.0f, 1000, 81.5f - 1000.0f / 30.0f}, {1.5f, 1000, 31.5f}, {1.0f, 2445, 0.0f}, {1.0f, 0, 81.5f}};
    for (const Case& c : cases) {
        NeckFixture fx;
        LevelSpeed = c.speed;
        fx.Neck().MIDI->notes.push_back(Event(85, c.start));
        fx.Neck().ReleaseEvents();
        ASSERT_EQ(fx.Neck().Items.size(), 1u);
        EXPECT_FLOAT_EQ(fx.Neck().Items[0]->time, c.time) << "speed " << c.speed << " start " << c.start;
        EXPECT_EQ(fx.Stat().NotesAll, 1);
    }
}

TEST(GameRules, ItemsReachThePickOnTheGameClock) {
    // Progress 0 to the catch point takes 2445 ms at speed 1 and 1630 ms at 1.5,
    // however the time is cut into frames.
    for (float speed : {1.0f, 1.5f}) {
        for (int frame : {13, 17, 33}) {
            NeckFixture fx;
            LevelSpeed = speed;
            auto n = TNote::Create(0, 1, 0, 0);
            const int total = speed == 1.0f ? 2445 : 1630;
            n->Update(0);
            for (int t = 0; t < total; t += frame) {
                GameClock.Advance(float(std::min(frame, total - t)));
                n->Update(1);
            }
            EXPECT_NEAR(n->time, 81.5f, 1e-3f) << speed << " " << frame;
        }
    }
}

TEST(GameRules, CatchWindowEdges) {
    struct Case {
        float time;
        bool caught;
    } cases[] = {{81.25f, false}, {81.26f, true}, {81.5f, true}, {82.99f, true}, {83.0f, false}, {80.0f, false}};
    for (const Case& c : cases) {
        NeckFixture fx;
        auto n = fx.Note(1, c.time);
        EXPECT_EQ(fx.Neck().CanPickUpItem(*n), c.caught ? 1 : 0) << c.time;
        // Only on the pick's line.
        auto other = fx.Note(2, c.time);
        EXPECT_EQ(fx.Neck().CanPickUpItem(*other), 0);
    }
}

TEST(GameRules, PointsOfACatch) {
    struct Case {
        const char* what;
        float time;
        bool click;
        int points;
    } cases[] = {
        {"fret", 81.5f, true, 600}, {"fret", 82.5f, true, 400},  {"fret", 82.0f, true, 500},
        {"star", 81.5f, true, 450}, {"star", 82.5f, true, 300},  {"star", 81.5f, false, 100},
        {"note", 81.5f, true, 100}, {"note", 82.9f, false, 100},
    };
    for (const Case& c : cases) {
        NeckFixture fx;
        fx.Neck().MouseDowned = c.click ? 1 : 0;
        fx.Neck().MouseUppTime = 0;
        std::shared_ptr<TItem> item;
        if (std::string(c.what) == "fret")
            item = fx.Fret(c.time);
        else
            item = fx.Note(1, c.time, std::string(c.what) == "star");
        ASSERT_EQ(fx.Neck().CanPickUpItem(*item), 1) << c.what << " " << c.time;
        EXPECT_EQ(item->Points, c.points) << c.what << " " << c.time;
        if (c.click) {
            EXPECT_EQ(fx.Neck().MouseDowned, 0) << "the click is used up";
        }
    }
}

TEST(GameRules, FretNeedsAClickOrTheSpaceBar) {
    NeckFixture fx;
    auto f = fx.Fret(81.5f);
    fx.Pick().LineNum = 4;  // any line
    EXPECT_EQ(fx.Neck().CanPickUpItem(*f), 0);
    fx.input.KeyDown(plat::KEY_SPACE);
    EXPECT_EQ(fx.Neck().CanPickUpItem(*f), 1);
    EXPECT_EQ(fx.Count("fretclick"), 1);
    ASSERT_EQ(fx.Neck().RazogrevList.size(), 1u);
    EXPECT_EQ(fx.Neck().RazogrevList[0].value, 4);
}

TEST(GameRules, AClickLastsUntilUsedOrReleasedPlus300ms) {
    NeckFixture fx;
    TGryph& g = fx.Neck();
    g.TrackMouseButton();  // button up
    EXPECT_EQ(g.MouseUpped, 1);
    GameClock.Advance(1000);
    EXPECT_FALSE(g.ClickAvailable());
    fx.input.Press(1);
    g.TrackMouseButton();
    EXPECT_TRUE(g.ClickAvailable());
    auto s1 = fx.Note(1, 81.5f, 1);
    g.CanPickUpItem(*s1);
    EXPECT_EQ(s1->Points, 450);
    // The same press does not serve the next star...
    auto s2 = fx.Note(1, 81.5f, 1);
    g.CanPickUpItem(*s2);
    EXPECT_EQ(s2->Points, 100);
    // ...but releasing it (in a later frame) gives 300 ms in which a click counts.
    plat::GetInput().EndFrame();
    fx.input.Release(1);
    g.TrackMouseButton();
    GameClock.Advance(299);
    EXPECT_TRUE(g.ClickAvailable());
    GameClock.Advance(2);
    EXPECT_FALSE(g.ClickAvailable());
}

TEST(GameRules, FretsRaiseTheMultiplierAndStartTheGoldRush) {
    NeckFixture fx;
    TGryph& g = fx.Neck();
    fx.input.KeyDown(plat::KEY_SPACE);
    auto catchFrets = [&](int n) {
        for (int i = 0; i < n; ++i) {
            auto f = fx.Fret(81.5f);
            ASSERT_EQ(g.CanPickUpItem(*f), 1);
        }
    };
    auto settle = [&] {
        for (int i = 0; i < 60; ++i) {
            GameClock.Advance(17);
            g.UpdateRazogrev(1.0f);
        }
    };
    catchFrets(8);
    settle();
    EXPECT_NEAR(g.Razogrev, 32.0f, 0.01f);
    EXPECT_EQ(Game->GetPointsMult(), 2);
    EXPECT_EQ(Game->GoldRush(), 0);
    EXPECT_EQ(g.GOldRushLastTime, 0);
    catchFrets(3);
    settle();
    EXPECT_NEAR(g.Razogrev, 44.0f, 0.01f);
    EXPECT_EQ(Game->GetPointsMult(), 4);
    EXPECT_EQ(Game->GoldRush(), 1);
    EXPECT_GT(g.GOldRushLastTime, 0) << "the gold rush began";
}

TEST(GameRules, WarmUpDecaysButKeepsFifteenEntries) {
    NeckFixture fx;
    TGryph& g = fx.Neck();
    for (int i = 0; i < 18; ++i) g.AddRazogrev(1);
    g.RazogrevLastMinus = int(GameTime);
    auto run = [&](int ms) {
        for (int t = 0; t < ms; t += 10) {
            GameClock.Advance(10);
            g.UpdateRazogrev(10.0f / 17.0f);
        }
    };
    run(1990);
    EXPECT_EQ(g.RazogrevList.size(), 18u);
    run(30);
    EXPECT_EQ(g.RazogrevList.size(), 17u);
    run(60000);
    EXPECT_EQ(g.RazogrevList.size(), 15u) << "the decay never takes the last fifteen";
    // A list never grows past 70.
    for (int i = 0; i < 80; ++i) g.AddRazogrev(4);
    g.RazogrevLastMinus = int(GameTime);
    run(10);
    EXPECT_EQ(g.RazogrevList.size(), 94u);  // 95 - 1: one per update
}

TEST(GameRules, GoldRushQuickensTheDecay) {
    NeckFixture fx;
    TGryph& g = fx.Neck();
    for (int i = 0; i < 30; ++i) g.AddRazogrev(4);
    g.Razogrev = 100;
    // 10 s into the rush the interval is 1000 ms (2000 ms at 5 s).
    g.GOldRushLastTime = 10000;
    g.RazogrevLastMinus = 19000;
    const size_t before = g.RazogrevList.size();
    GameClock.Set(19990);  // 990 ms since the last step, interval 1001
    g.UpdateRazogrev(0);
    EXPECT_EQ(g.RazogrevList.size(), before);
    GameClock.Set(20010);  // 1010 ms, interval 999
    g.UpdateRazogrev(0);
    EXPECT_EQ(g.RazogrevList.size(), before - 1);
}

TEST(GameRules, MissesTakeWarmUpEntries) {
    struct Case {
        const char* what;
        int entries;
        size_t left;
    } cases[] = {{"star", 1, 0}, {"star", 5, 3}, {"fret", 6, 2}, {"note", 5, 5}};
    for (const Case& c : cases) {
        NeckFixture fx;
        for (int i = 0; i < c.entries; ++i) fx.Neck().AddRazogrev(1);
        if (std::string(c.what) == "fret") {
            auto f = fx.Fret(90);
            fx.Neck().ErrorPick(*f);  // still on the neck: nothing yet
            EXPECT_EQ(fx.Neck().RazogrevList.size(), size_t(c.entries));
            f->IsOut = 1;
            fx.Neck().ErrorPick(*f);
        } else {
            auto n = fx.Note(1, 84, std::string(c.what) == "star");
            fx.Neck().ErrorPick(*n);
            EXPECT_EQ(n->SongError, 1);
        }
        EXPECT_EQ(fx.Neck().RazogrevList.size(), c.left) << c.what;
    }
}

TEST(GameRules, MissedStarsAndFretsBreakTheirRuns) {
    // The prizes for stars clicked and frets caught "in a row" start counting
    // again on these words; a plain note's miss breaks only the note series.
    struct Case {
        const char* what;
        std::vector<std::string> sent;
    } cases[] = {
        {"star", {"starclickfailed", "notefail"}},
        {"fret", {"fretfail"}},
        {"note", {"notefail"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NeckFixture fx;
        if (std::string(c.what) == "fret") {
            auto f = fx.Fret(90);
            fx.Neck().ErrorPick(*f);  // still on the neck: not missed yet
            EXPECT_TRUE(fx.prizeEvents.empty());
            f->IsOut = 1;
            fx.Neck().ErrorPick(*f);
        } else {
            auto n = fx.Note(1, 84, std::string(c.what) == "star");
            fx.Neck().ErrorPick(*n);
        }
        std::vector<std::string> got = fx.prizeEvents, want = c.sent;
        std::sort(got.begin(), got.end());
        std::sort(want.begin(), want.end());
        EXPECT_EQ(got, want);
    }
}

// The neck's verdicts reach the game's hint window through the play session:
// misses count towards a hint, a catch starts the count again.
TEST(GameRules, VerdictsReachTheHintWindow) {
    NeckFixture fx;
    THintWindow& hint = *Game->HintWindow;
    fx.Neck().ErrorPick(*fx.Note(1, 84, 1));
    auto gone = fx.Fret(101);
    gone->IsOut = 1;
    fx.Neck().ErrorPick(*gone);
    EXPECT_EQ(hint.StarsFailed, 1);
    EXPECT_EQ(hint.FretsFailed, 1);
    fx.input.KeyDown(plat::KEY_SPACE);
    ASSERT_EQ(fx.Neck().CanPickUpItem(*fx.Fret(81.5f)), 1);
    EXPECT_EQ(hint.FretsFailed, 0);
}

TEST(GameRules, AMessageNearTheEndOfTheIntRangeStillShows) {
    // A crafted chart: start and length add up past INT_MAX.
    NeckFixture fx;
    auto m = Event(90, INT_MAX - 10, 3);
    m->Length = 1000;
    fx.Neck().MIDI->Messages.push_back(m);
    fx.Neck().SongTime = INT_MAX - 5;
    fx.Neck().MessagesAlpha->value = 0;
    fx.Neck().DrawMessages();
    EXPECT_EQ(fx.Neck().MessagesAlpha->value, 1.0f) << "the message is on";
    fx.Neck().SongTime = INT_MAX - 20;
    fx.Neck().MessagesAlpha->value = 0;
    fx.Neck().DrawMessages();
    EXPECT_EQ(fx.Neck().MessagesAlpha->value, 0.0f) << "not before its start";
}

TEST(GameRules, MissMutesTheGuitarUntilACatch300msLater) {
    GameFixture fx;
    Chart chart;
    chart.At(20000, 84, 70);
    fx.WriteSong("s", chart, 30000, 30000);
    ASSERT_TRUE(fx.Start(fx.Level(1, "s")));
    fx.Step(20);
    TGryph& g = fx.Neck();
    ASSERT_NEAR(g.GuitarChannel->Volume(), SoundVolume, 1e-6f);
    auto miss = TNote::Create(2, 1, 0, 0);
    miss->owner = &g;
    miss->time = 84;
    g.ErrorPick(*miss);
    EXPECT_EQ(g.GuitarChannel->Volume(), 0.0f);
    EXPECT_EQ(fx.Count("notefail"), 1);
    EXPECT_EQ(fx.Pick().LineLight[2]->BadAlpha, 1.0f);

    auto catchOne = [&] {
        auto n = TNote::Create(1, 1, 0, 0);
        n->owner = &g;
        n->time = 81.5f;
        g.PickUpItem(*n);
    };
    fx.Step(200);
    catchOne();
    EXPECT_EQ(g.GuitarChannel->Volume(), 0.0f) << "200 ms after the miss";
    fx.Step(200);
    catchOne();
    EXPECT_NEAR(g.GuitarChannel->Volume(), SoundVolume, 1e-6f) << "400 ms after the miss";
}

TEST(GameRules, ResultArithmetic) {
    struct Case {
        int all, caught, points, complexity;
        int accuracy, stars;
    } cases[] = {
        {200, 200, 20000, 1, 100, 1}, {200, 200, 20001, 1, 100, 2}, {200, 200, 40000, 1, 100, 2},
        {200, 200, 40001, 1, 100, 3}, {200, 100, 5000, 1, 50, 0},   {200, 101, 5000, 1, 50, 0},
        {200, 102, 5000, 1, 51, 1},   {200, 10, 5000, 1, 5, 3},     {3, 2, 100, 2, 66, 1},
        {0, 0, 5000, 1, 0, 0},        {0, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        TLevelStat s;
        s.NotesAll = c.all;
        s.NotesCount = c.caught;
        ComputeLevelResult(s, c.points, c.complexity);
        EXPECT_EQ(s.Accuracy, c.accuracy) << c.all << "/" << c.caught << " " << c.points;
        EXPECT_EQ(s.StarsForLevel, c.stars) << c.all << "/" << c.caught << " " << c.points;
    }
}

TEST(GameRules, PickFollowsRelativeMotionAndKeys) {
    GameFixture fx;
    auto pick = std::make_shared<TBat>();
    TBat& bat = *pick;
    EXPECT_EQ(bat.LineNum, 1);
    EXPECT_NEAR(bat.ToPos->x, 334.0f, 0.1f);
    EXPECT_NEAR(bat.ToPos->y, 499.3f, 0.1f);
    const float start = bat.mx;
    fx.input.Move(300, 300);  // an absolute position means nothing to the pick
    plat::GetInput().FeedMouseMotion(100, 40);
    bat.Update(1);
    EXPECT_NEAR(bat.mx, start + 120, 1e-3f);
    EXPECT_EQ(plat::GetInput().MouseX(), 300.0f) << "the pointer is never warped";
    plat::GetInput().EndFrame();
    bat.Update(1);
    EXPECT_NEAR(bat.mx, start + 120, 1e-3f) << "no motion, no move";

    struct Case {
        float mx;
        int line;
        float clamped;
    } cases[] = {{100, 0, 257},       {291, 0, 291}, {291.5f, 1, 291.5f}, {372, 1, 372},
                 {442.5f, 3, 442.5f}, {515, 3, 515}, {515.5f, 4, 515.5f}, {900, 4, 558}};
    for (const Case& c : cases) {
        float x = c.mx;
        EXPECT_EQ(TBat::LineOfX(x), c.line) << c.mx;
        EXPECT_EQ(x, c.clamped) << c.mx;
    }

    fx.input.KeyDown('V');
    for (int i = 0; i < 30; ++i) {
        fx.input.Move(380, 300);
        bat.Update(1);
        EXPECT_EQ(bat.mx, 407.0f);
    }
    EXPECT_EQ(bat.LineNum, 2);
    EXPECT_NEAR(bat.pos->x, 407.0f, 0.1f);
}

TEST(GameRules, PickShowsTheMultiplier) {
    NeckFixture fx;
    struct Case {
        float r;
        int mult;
        const char* event;
    } cases[] = {{29.9f, 0, nullptr}, {35, 2, "x2"}, {40, 4, "x4"}};
    for (const Case& c : cases) {
        fx.prizeEvents.clear();
        fx.Neck().Razogrev = c.r;
        fx.Pick().Update(1);
        EXPECT_EQ(fx.Pick().DrawMult, c.mult);
        EXPECT_EQ(fx.prizeEvents.size(), c.event ? 1u : 0u);
        if (c.event) {
            EXPECT_EQ(fx.prizeEvents[0], c.event);
        }
    }
}

TEST(GameRules, MissLightHolds400msThenFades) {
    GameFixture fx;
    auto pick = std::make_shared<TBat>();
    GameClock.Set(5000);
    auto& light = *pick->LineLight[3];
    light.ImpulseBad();
    for (int t = 0; t < 400; t += 10) {
        GameClock.Advance(10);
        light.Update(10.0f / 17.0f);
    }
    EXPECT_EQ(light.BadAlpha, 1.0f);
    GameClock.Advance(10);
    light.Update(1);
    EXPECT_LT(light.BadAlpha, 1.0f);
}

namespace {

// A starred note (or a plain one) due at 1000 ms of song time on the pick's
// line, the rules stepped a millisecond at a time on the song clock as a
// level runs them, and the left button pressed at `pressAt` and released
// 20 ms later. A second note on the same line comes at 1400 ms.
struct BeatRun {
    int firstPoints = 0, secondPoints = 0;
    int starClicks = 0, starFails = 0, noteClicks = 0;
    std::vector<int> warm;
};

BeatRun PlayOnTheBeat(bool starred, int pressAt, bool hold = false) {
    NeckFixture fx;
    TGryph& g = fx.Neck();
    LevelSpeed = 1;
    for (int at : {1000, 1400}) {
        TMidiNoteRef n = Event(85, at);
        n->Starred = starred ? 1 : 0;
        g.MIDI->notes.push_back(n);
    }
    fx.Pick().LineNum = 1;
    std::vector<TItemRef> made;
    for (int ms = -2000; ms <= 1600; ++ms) {
        if (ms == pressAt) fx.input.Press(1);
        if (ms == pressAt + 20 && !hold) fx.input.Release(1);
        GameClock.Set(float(10000 + ms));
        g.SongClockMs = ms;
        g.SongTime = ms;
        const size_t before = g.Items.size();
        g.ReleaseEvents();
        if (g.Items.size() > before) made.push_back(g.Items.front());
        g.RuleStep(1.0f / 17.0f);
        plat::GetInput().EndFrame();
    }
    BeatRun r;
    if (made.size() == 2) {
        r.firstPoints = made[0]->Points;
        r.secondPoints = made[1]->Points;
    }
    r.starClicks = fx.Count("starclick");
    r.starFails = fx.Count("starclickfailed");
    r.noteClicks = fx.Count("noteclick");
    for (const TRazogrevValue& v : g.RazogrevList) r.warm.push_back(v.value);
    return r;
}

// What a star due at 1000 ms is worth when its click counts at song time ms.
int StarClickedAt(int ms) {
    TNote probe;
    probe.ArriveMs = 1000;
    probe.SpeedCoef = 1;
    return rules::StarClickPoints(std::fabs(geo::CatchTime - probe.ProgressAt(ms)));
}

}  // namespace

TEST(GameRules, AClickOnTheBeatCountsForTheNoteThatArrives) {
    // The window opens 7.5 ms before a note arrives, so a note on the pick's
    // line is caught before a hand that clicks on the beat has clicked. The
    // click still belongs to that note for the rest of its window (up to
    // 45 ms late), with the points its distance from the catch line is worth.
    struct Case {
        const char* what;
        int pressAt;    // ms of song time; the first star arrives at 1000
        int clickedAt;  // when the click counts for it; -1: it never does
    } cases[] = {
        {"on the beat", 1000, 1000},
        {"10 ms late", 1010, 1010},
        {"30 ms late", 1030, 1030},
        {"44 ms late", 1044, 1044},
        {"46 ms late: the window has closed", 1046, -1},
        {"5 ms early, inside the window", 995, 995},
        {"70 ms early: the release keeps the click 300 ms", 930, 993},
        {"no click", 5000, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const BeatRun r = PlayOnTheBeat(true, c.pressAt);
        EXPECT_EQ(r.firstPoints, c.clickedAt < 0 ? 100 : StarClickedAt(c.clickedAt));
        EXPECT_EQ(r.secondPoints, 100) << "a click is spent once";
        EXPECT_EQ(r.starClicks, c.clickedAt < 0 ? 0 : 1);
        EXPECT_EQ(r.starFails, c.clickedAt < 0 ? 2 : 1);
        // A clicked star adds 2 to the warm-up, one caught without a click 1.
        EXPECT_EQ(r.warm, (std::vector<int>{c.clickedAt < 0 ? 1 : 2, 1}));
    }
    EXPECT_EQ(StarClickedAt(1000), 450);
    // A press held since before the star arrives counts for it at once, and
    // only for it.
    const BeatRun held = PlayOnTheBeat(true, 500, true);
    EXPECT_EQ(held.firstPoints, StarClickedAt(993));
    EXPECT_EQ(held.secondPoints, 100);
    // A plain note keeps its 100 points; the click on its beat is its own.
    const BeatRun plain = PlayOnTheBeat(false, 1000);
    EXPECT_EQ(plain.firstPoints, 100);
    EXPECT_EQ(plain.noteClicks, 1);
    EXPECT_EQ(plain.starFails, 0);
}

TEST(GameRules, TheNewestHeldLineKeyWins) {
    // Rolling from key to key: the pick goes to the key pressed last, and
    // back to the one still held when that is let go.
    GameFixture fx;
    TBat bat;
    auto key = [&](int k, bool down) {
        plat::GetInput().FeedKey(k, down);
        bat.Update(1);
        plat::GetInput().EndFrame();
        return bat.LineNum;
    };
    EXPECT_EQ(key('V', true), 2);
    EXPECT_EQ(key('C', true), 1) << "the newer key";
    EXPECT_EQ(bat.LineNum, 1);
    bat.Update(1);
    EXPECT_EQ(bat.LineNum, 1) << "still there a frame later";
    EXPECT_EQ(key('M', true), 4);
    EXPECT_EQ(key('M', false), 1) << "back to the newest one still held";
    EXPECT_EQ(key('V', false), 1);
    EXPECT_EQ(key('C', false), 1) << "no key held: the pick stays";
    // Both within one frame: the order they came in decides.
    plat::GetInput().FeedKey('X', true);
    plat::GetInput().FeedKey('N', true);
    bat.Update(1);
    EXPECT_EQ(bat.LineNum, 3);
}
