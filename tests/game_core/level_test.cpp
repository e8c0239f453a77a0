// Whole levels on small song folders: starting, refusing, skins, the end of
// the music, pausing, long notes, melodies, hints and the score displays.
#include <gtest/gtest.h>

#include <algorithm>

#include "base/globals.h"
#include "fixture.h"
#include "fx/bindings.h"
#include "platform/input.h"

using namespace gametest;

namespace {

// Chart notes on line 1, where the pick starts: caught without moving.
constexpr int kLine1 = 85;

int CountItems(TGryph& g) { return int(g.Items.size()); }

}  // namespace

TEST(GameLevel, PlaysToTheEndOfTheMusicAndReportsTheResult) {
    GameFixture fx;
    Chart chart;
    // Complexity 1 reads the chart one octave up.
    for (int t = 3000; t <= 6000; t += 500) chart.At(t, kLine1 - 12, 70);  // 7 notes on the pick's line
    chart.At(7000, 87 - 12, 70);                                           // one on line 3: missed
    chart.At(7500, 87, 70);                                                // another difficulty: ignored
    fx.WriteSong("s", chart, 9000, 10000);
    ASSERT_TRUE(fx.Start(fx.Level(28, "s", 1.0f, 1)));
    EXPECT_EQ(Game->Visible, 1);
    EXPECT_FALSE(plat::GetInput().PointerShown()) << "the pick replaces the pointer";
    const uint32_t used = fx.RunToEnd(13, 20000);
    // The level lasts 10000 ms, matching the song track, which is the longer of the two tracks
    // (guitar 9000 ms).
    EXPECT_NEAR(double(used), 10000.0, 20.0) << "the level lasts as long as its longer track";
    ASSERT_EQ(fx.results.size(), 1u);
    const TLevelStat& s = *fx.results[0];
    EXPECT_EQ(s.NotesAll, 8);
    EXPECT_EQ(s.NotesCount, 7);
    // Each caught plain note is worth 100 points: 7 × 100 = 700.
    EXPECT_EQ(s.Notes, 700);
    // Seven of eight notes is 87.5%, kept as 87.
    EXPECT_EQ(s.Accuracy, 87);
    EXPECT_EQ(s.StarsForLevel, 1);
    EXPECT_EQ(Game->Session.Points, 700);
    EXPECT_EQ(fx.finalFlags[0], 1) << "level 28 is the last";
    EXPECT_EQ(fx.Count("notepick"), 7);
    EXPECT_EQ(fx.Count("notefail"), 1);
    EXPECT_EQ(fx.Neck().Enable, 0) << "the finished level is paused under the results";
}

TEST(GameLevel, ProgressGoesToTheProfileHooks) {
    GameFixture fx;
    int stars = -1, hiscore = -1, level = 3, saved = 0;
    GameHooks.SetLevelStars = [&](int id, int s) {
        // Packing the id and the stars into one number checks both at once: 31 means level 3 with
        // 1 star.
        stars = id * 10 + s;
        return 1;
    };
    GameHooks.SetHiScore = [&](int id, int p) {
        hiscore = p;
        // The hook returns 1 only for level 3, and that return value is what becomes IsHiScore.
        return id == 3 ? 1 : 0;
    };
    GameHooks.GetCurrentLevel = [&] { return level; };
    GameHooks.SetCurrentLevel = [&](int l) { level = l; };
    GameHooks.SaveUserList = [&] { ++saved; };
    Chart chart;
    chart.At(3000, kLine1 - 12, 70);
    fx.WriteSong("s", chart, 4000, 4000);
    ASSERT_TRUE(fx.Start(fx.Level(3, "s", 1.0f, 1)));
    fx.RunToEnd(17, 10000);
    ASSERT_EQ(fx.results.size(), 1u);
    EXPECT_EQ(stars, 31);
    EXPECT_EQ(hiscore, 100);
    // Finishing the current level 3 advances the profile's level to 4 and saves the user list
    // once.
    EXPECT_EQ(level, 4);
    EXPECT_EQ(saved, 1);
    EXPECT_EQ(fx.results[0]->IsHiScore, 1);
    EXPECT_EQ(fx.finalFlags[0], 0);
}

TEST(GameLevel, EmptyChartGivesNoStarsAndNoDivisionByZero) {
    GameFixture fx;
    Chart chart;
    // Note 91 is a bonus, not a plain note, so NotesAll stays 0.
    chart.At(1000, 91, 70);  // only a bonus
    fx.WriteSong("s", chart, 3000, 3000);
    ASSERT_TRUE(fx.Start(fx.Level(1, "s")));
    fx.Pick().LineNum = 0;
    fx.RunToEnd(17, 10000);
    ASSERT_EQ(fx.results.size(), 1u);
    EXPECT_EQ(fx.results[0]->NotesAll, 0);
    // With no notes the accuracy is 0 instead of a division by zero.
    EXPECT_EQ(fx.results[0]->Accuracy, 0);
    EXPECT_EQ(fx.results[0]->StarsForLevel, 0);
}

TEST(GameLevel, RefusesASongFolderItCannotPlay) {
    struct Case {
        const char* what;
        bool chart, guitar, song;
        bool garbageChart, garbageTrack;
    } cases[] = {
        {"no chart", false, true, true, false, false},         {"no guitar track", true, false, true, false, false},
        {"no accompaniment", true, true, false, false, false}, {"unreadable chart", true, true, true, true, false},
        {"unreadable track", true, true, true, false, true},
    };
    for (const Case& c : cases) {
        GameFixture fx;
        Chart chart;
        chart.At(3000, kLine1, 70);
        // A track flag that is false writes a length of 0, which leaves that file out.
        fx.WriteSong("s", chart, c.guitar ? 5000 : 0, c.song ? 5000 : 0);
        if (!c.chart) std::filesystem::remove("media/songs/s/notes.mid");
        if (c.garbageChart) fx.dir.Write("media/songs/s/notes.mid", "this is not a chart");
        if (c.garbageTrack) fx.dir.Write("media/songs/s/song.ogg", "OggS but nothing more");
        int menuMusicResumed = 0;
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(fx.Start(fx.Level(1, "s")));
        ASSERT_EQ(fx.failures.size(), 1u);
        // Every refusal message names the song folder in quotes.
        EXPECT_NE(fx.failures[0].find("\"s\""), std::string::npos) << fx.failures[0];
        EXPECT_EQ(Game->Visible, 0) << "the caller keeps its own screen";
        EXPECT_FALSE(fx.Neck().GuitarChannel);
        // Nothing runs on: frames later no level completes.
        for (int i = 0; i < 50; ++i) fx.Step(100);
        EXPECT_TRUE(fx.results.empty());
        (void)menuMusicResumed;
    }
}

TEST(GameLevel, ALevelWithoutASkinIsFatal) {
    GameFixture fx;
    Chart chart;
    chart.At(3000, kLine1, 70);
    fx.WriteSong("s", chart, 4000, 4000);
    EXPECT_FALSE(fx.Start(fx.Level(7, "s", 1.0f, 0, "")));
    ASSERT_EQ(fx.fatals.size(), 1u);
    // A level with an empty skin name is reported through the Fatal hook with its id.
    EXPECT_EQ(fx.fatals[0], "Skin is not set for the this level: 7");
    // An unknown skin fails on the missing glaz positions instead.
    EXPECT_FALSE(fx.Start(fx.Level(7, "s", 1.0f, 0, "nosuchskin")));
    ASSERT_EQ(fx.fatals.size(), 2u);
    EXPECT_EQ(fx.fatals[1], "Not found glaz position for skin: nosuchskin");
}

TEST(GameLevel, SkinLoadsOnlyWhenItChanges) {
    GameFixture fx;
    Chart chart;
    chart.At(3000, kLine1, 70);
    fx.WriteSong("s", chart, 4000, 4000);
    auto startAndStop = [&](const std::string& skin) {
        // Skin loading and unloading are printed to stdout, which is how this test sees them.
        testing::internal::CaptureStdout();
        EXPECT_TRUE(fx.Start(fx.Level(1, "s", 1.0f, 0, skin)));
        const std::string out = testing::internal::GetCapturedStdout();
        Game->StopGame(0);
        return out;
    };
    const std::string first = startAndStop("test");
    // The first start unloads an empty name before loading test.
    EXPECT_NE(first.find("Unload \nLoad test\n"), std::string::npos) << first;
    ASSERT_TRUE(fx.Neck().Glaz1_2);
    EXPECT_EQ(fx.Neck().Glaz1_2->x, 120.0f) << "blanks around the numbers are allowed";
    const std::string second = startAndStop("test");
    // Starting again with the same skin prints no Load at all.
    EXPECT_EQ(second.find("Load"), std::string::npos) << second;
    const std::string third = startAndStop("other");
    EXPECT_NE(third.find("Unload test\nLoad other\n"), std::string::npos) << third;
    // The other skin's glaz2_2 is "7 8", so its y is 8.
    EXPECT_EQ(fx.Neck().GLaz2_2->y, 8.0f);
    EXPECT_EQ(Game->LoadedSkin, "other");
}

TEST(GameLevel, NotesEndedIsSentEveryFrameOnceTheNeckIsEmpty) {
    GameFixture fx;
    Chart chart;
    chart.At(3000, kLine1, 70);
    fx.WriteSong("s", chart, 8000, 8000);
    ASSERT_TRUE(fx.Start(fx.Level(1, "s")));
    int frames = 0, firstSent = -1, itemsWhenSent = 0;
    while (fx.results.empty() && frames < 1000) {
        const int before = fx.Count("notesended");
        fx.Step(20);
        ++frames;
        // Every frame after the first notesended must send it again. A frame without it, before
        // the results arrive, is a failure.
        if (fx.Count("notesended") > before) {
            if (firstSent < 0) firstSent = frames;
            itemsWhenSent += CountItems(fx.Neck());
        } else if (firstSent >= 0 && fx.results.empty()) {
            ADD_FAILURE() << "a frame without notesended after frame " << firstSent;
        }
    }
    ASSERT_GT(firstSent, 0);
    // The caught note leaves the neck at the catch point, about 3000 ms in.
    EXPECT_NEAR(firstSent * 20, 3000, 60);
    // The summed item counts show the event is never sent while any item is still on the neck.
    EXPECT_EQ(itemsWhenSent, 0);
    // The 8000 ms song leaves about 250 frames of 20 ms after 3000 ms.
    EXPECT_GT(fx.Count("notesended"), 200);
}

TEST(GameLevel, EndsWhenBothTracksStopEvenWithItemsOnTheNeck) {
    GameFixture fx;
    Chart chart;
    chart.At(5000, kLine1, 70);
    // The note at 5000 ms is past both tracks (2000 and 3000 ms), so the level ends at 3000 ms
    // with it still on the neck.
    fx.WriteSong("s", chart, 2000, 3000);
    ASSERT_TRUE(fx.Start(fx.Level(1, "s")));
    const uint32_t used = fx.RunToEnd(10, 10000);
    EXPECT_NEAR(double(used), 3000.0, 15.0);
    // The unreached note still counts in NotesAll.
    EXPECT_EQ(fx.results[0]->NotesAll, 1);
    EXPECT_EQ(CountItems(fx.Neck()), 1);
}

TEST(GameLevel, PauseKeepsNotesAndMusicInStep) {
    GameFixture fx;
    Chart chart;
    chart.At(4000, kLine1, 70);
    fx.WriteSong("s", chart, 8000, 8000);
    ASSERT_TRUE(fx.Start(fx.Level(1, "s")));
    for (int i = 0; i < 100; ++i) fx.Step(20);  // 2 s in
    Game->PauseGame();
    EXPECT_TRUE(plat::GetInput().PointerShown());
    const float timeAtPause = fx.Neck().Items[0]->time;
    // The note turns as the pack's notes do: 8 frames, 50 ms each.
    const TAnimImageRef turning = fx.Neck().Items[0]->AnimImage;
    ASSERT_TRUE(turning);
    // The frame count and speed are set by hand so that the check below has a turning animation to
    // watch.
    turning->Frames = 8;
    turning->AnimSpeed = 50;
    const int frameAtPause = turning->Frame;
    for (int i = 0; i < 500; ++i) fx.Step(20);  // 10 s of frames while paused
    EXPECT_EQ(fx.Neck().Items[0]->time, timeAtPause) << "nothing moves while paused";
    EXPECT_EQ(turning->Frame, frameAtPause) << "the note does not turn while paused";
    Game->ResumeGame();
    // The 10 s spent paused is not added to GameTime.
    EXPECT_NEAR(GameTime, 2000.0f, 1.0f);
    EXPECT_FALSE(plat::GetInput().PointerShown());
    for (int i = 0; i < 10; ++i) fx.Step(20);
    // Ten 20 ms frames is 200 ms, enough for several 50 ms turns.
    EXPECT_NE(turning->Frame, frameAtPause) << "it turns again at once after the pause";
    // The note still reaches the pick when the music is 4000 ms in.
    TGryph& g = fx.Neck();
    while (!g.Items.empty() && !g.Items[0]->PickUpStarted) fx.Step(10);
    ASSERT_FALSE(g.Items.empty());
    const double music = g.SongChannel->PositionMs();
    EXPECT_NEAR(music, 4000.0, 30.0);
    // The game's own song time stays within 12 ms of the music position.
    EXPECT_NEAR(double(g.SongTime), music, 12.0);
    fx.RunToEnd(20, 20000);
    EXPECT_EQ(fx.results[0]->NotesCount, 1);
}

TEST(GameLevel, LongNoteStarsAndEnd) {
    // A long note of length 20 (600 ms) at speed 1: stars at 1, 5, 9, 13, 17.
    {
        // Length 20 at speed 1 gives a star every 4 units from 1, five stars in all.
        auto n = TNote::Create(0, 1, 20, 0);
        ASSERT_EQ(n->StarsList.size(), 5u);
        const float fx_[5] = {-1.5f, -2.5f, 1.5f, 0.5f, -0.5f};
        for (size_t i = 0; i < 5; ++i) {
            EXPECT_EQ(n->StarsList[i]->fZ, float(1 + 4 * i));
            EXPECT_EQ(n->StarsList[i]->fX, fx_[i]);
        }
    }
    struct Case {
        bool holdToEnd;
        int points;
        int longpicks;
        uint32_t frameMs;
    } cases[] = {
        {true, 200, 1, 13},
        // Slow frames carry a star past the pick in one step: it still counts.
        {true, 200, 1, 50},
        {false, 0, 0, 13},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.holdToEnd ? "held" : "released") << " at " << c.frameMs << " ms");
        GameFixture fx;
        Chart chart;
        chart.At(3000, kLine1, 100, 600);
        fx.WriteSong("s", chart, 6000, 6000);
        ASSERT_TRUE(fx.Start(fx.Level(1, "s")));
        TGryph& g = fx.Neck();
        // Up to the catch.
        while (g.Items.empty() || !g.Items[0]->PickUpStarted) fx.Step(c.frameMs);
        auto note = std::dynamic_pointer_cast<TNote>(g.Items[0]);
        ASSERT_TRUE(note);
        if (!c.holdToEnd) {
            for (int i = 0; i < 10; ++i) fx.Step(13);  // 130 ms: four units of tail
            // Any key moves the pick off the line, and that releases the held note.
            fx.input.KeyDown('X');                     // off the line: let go
            for (int i = 0; i < 3; ++i) fx.Step(13);   // the key moves the pick from the next frame on
            EXPECT_EQ(note->PickUpEnded, 1);
            // Reached stars count; the rest give nothing.
            EXPECT_GE(note->Points, 100);
            EXPECT_LT(note->Points, 200);
            EXPECT_EQ(fx.Stat().Notes, note->Points);
        }
        fx.RunToEnd(c.frameMs, 20000);
        if (c.holdToEnd) {
            EXPECT_EQ(fx.results[0]->Notes, c.points);
        }
        EXPECT_EQ(fx.Count("longpick"), c.longpicks);
    }
}

TEST(GameLevel, StoppingALevelStopsAHeldLongNoteSound) {
    GameFixture fx;
    Chart chart;
    chart.At(3000, kLine1, 100, 2000);
    fx.WriteSong("s", chart, 8000, 8000);
    // The long note needs a sound to play. The global is reset at the end so later tests do not
    // inherit it.
    SOUND_GRYPH_LONGNOTE = plat::GetAudio().LoadSound("media/songs/s/song.ogg", false);
    ASSERT_TRUE(fx.Start(fx.Level(1, "s")));
    TGryph& g = fx.Neck();
    while (g.Items.empty() || !g.Items[0]->PickUpStarted) fx.Step(13);
    // One frame after the catch, the long note's sound channel is playing.
    fx.Step(13);
    plat::ChannelRef ch = std::dynamic_pointer_cast<TNote>(g.Items[0])->LongnoteChannel;
    ASSERT_TRUE(ch);
    EXPECT_TRUE(ch->Playing());
    Game->PauseGame();
    // Pausing the game pauses the long note's channel, and stopping the game stops it.
    EXPECT_TRUE(ch->Paused());
    Game->StopGame(0);
    EXPECT_FALSE(ch->Playing());
    SOUND_GRYPH_LONGNOTE.reset();
}

TEST(GameLevel, ReplayReusesTheTracksAndNextLevelLoadsNewOnes) {
    GameFixture fx;
    Chart chart;
    chart.At(3000, kLine1, 70);
    fx.WriteSong("a", chart, 4000, 4000);
    fx.WriteSong("b", chart, 4000, 4000);
    // StartNextLevel asks this hook for the next level: id 1 gives song a, any other id gives song
    // b.
    GameHooks.GetLevelById = [&](int id) { return fx.Level(id, id == 1 ? "a" : "b"); };
    ASSERT_TRUE(fx.Start(fx.Level(1, "a")));
    fx.RunToEnd(17, 10000);
    plat::SoundRef first = fx.Neck().SongSound;
    Game->ReplayGame();
    // A replay keeps the same loaded song sound.
    EXPECT_EQ(fx.Neck().SongSound, first);
    EXPECT_EQ(Game->Visible, 1);
    fx.RunToEnd(17, 10000);
    Game->StartNextLevel();
    // The next level loads a new sound for song b.
    EXPECT_NE(fx.Neck().SongSound, first);
    EXPECT_EQ(Game->LevelInfo->id, 2);
    fx.RunToEnd(17, 10000);
    EXPECT_EQ(fx.results.size(), 3u);
    // A next level missing from the list: back to the map with a message.
    GameHooks.GetLevelById = [](int) { return nullptr; };
    Game->StartNextLevel();
    EXPECT_EQ(fx.storyShown, 1);
    EXPECT_EQ(fx.failures.size(), 1u);
    EXPECT_EQ(Game->Visible, 0);
}

TEST(GameLevel, MelodyBonusAndFailure) {
    struct Case {
        const char* what;
        // A velocity of 45 opens a melody and velocity 10 continues it; the notes are 300 ms
        // apart.
        std::vector<int> lines;  // 84.. = line, velocity 45 then 10s
        int missAt;              // index of a note on another line, -1 none
        int razogrevEntries;     // entries of 4 (8 gives x2)
        int bonus;
        const char* event;
    } cases[] = {
        {"four caught at x2", {85, 85, 85, 85}, -1, 8, 1200, "melodycomplete"},
        {"three caught", {85, 85, 85}, -1, 0, 300, "melodycomplete"},
        {"one missed", {85, 85, 87, 85}, 2, 0, 0, "melodyfail"},
        {"a single opening note", {85}, -1, 0, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameFixture fx;
        Chart chart;
        int t = 3000;
        for (size_t i = 0; i < c.lines.size(); ++i, t += 300) chart.At(t, c.lines[i], i == 0 ? 45 : 10);
        // The plain note after the melody keeps the level running past the melody's 2 s row
        // timeout.
        chart.At(t + 3000, kLine1, 70);  // one more plain note after the melody
        fx.WriteSong("s", chart, t + 5000, t + 5000);
        ASSERT_TRUE(fx.Start(fx.Level(1, "s")));
        for (int i = 0; i < c.razogrevEntries; ++i) fx.Neck().AddRazogrev(4);
        // The warm-up is set both as entries and as a value so the melody bonus is doubled.
        fx.Neck().Razogrev = float(c.razogrevEntries * 4);
        bool rowSeen = false, crossSeen = false;
        while (fx.results.empty()) {
            fx.Step(13);
            auto& row = Game->NoteLineWidget->NoteLine;
            if (!row.empty()) rowSeen = true;
            for (auto& circle : row) crossSeen |= circle->IsFailed() != 0;
        }
        EXPECT_EQ(fx.results[0]->Melodies, c.bonus);
        EXPECT_EQ(rowSeen, c.lines.size() > 1);
        // A missed note shows a failed circle in the row.
        EXPECT_EQ(crossSeen, c.missAt >= 0);
        // Four caught notes at x2 earn 1200 and three earn 300; a single opening note forms no row
        // and sends no event.
        EXPECT_EQ(fx.Count("melodycomplete"), c.event && std::string(c.event) == "melodycomplete" ? 1 : 0);
        EXPECT_EQ(fx.Count("melodyfail"), c.event && std::string(c.event) == "melodyfail" ? 1 : 0);
        EXPECT_TRUE(Game->NoteLineWidget->NoteLine.empty()) << "the row goes 2 s after its last note";
    }
}

TEST(GameLevel, MelodyRowSurvivesBeingEmptied) {
    // A row emptied by a stop (or by its 2 s timeout) must not count later notes
    // into circles that are gone.
    GameFixture fx;
    auto chain = std::make_shared<TMidiNote>();
    chain->note = 85;
    chain->StartLine = 1;
    chain->next_ = std::make_shared<TMidiNote>();
    chain->next_->note = 86;
    auto& row = *Game->NoteLineWidget;
    // The chain of two notes fills the row with two circles.
    row.PickNote(chain, 0);
    ASSERT_EQ(row.NoteLine.size(), 2u);
    // Stopping empties the row, so the plain note picked afterwards adds nothing and the position
    // stays at 0.
    row.StopGame();
    auto plain = std::make_shared<TMidiNote>();
    plain->note = 84;
    row.PickNote(plain, 1);
    EXPECT_TRUE(row.NoteLine.empty());
    EXPECT_EQ(row.CurrentPosition, 0);
}

TEST(GameLevel, HintForStarsShowsOncePerLevel) {
    GameFixture fx;
    auto& hint = *Game->HintWindow;
    GameClock.Set(1000);
    hint.Reset();
    for (int i = 0; i < 4; ++i) hint.SendEvent("starfail");
    // A caught star clears the fail count, so four more fails stay below the five that show hint
    // 3.
    hint.SendEvent("starpick");  // a star caught restarts the count
    for (int i = 0; i < 4; ++i) hint.SendEvent("starfail");
    hint.Update(1);
    EXPECT_EQ(hint.ActiveHint, 0);
    hint.SendEvent("starfail");
    hint.Update(1);
    EXPECT_EQ(hint.ActiveHint, 3);
    // 7001 ms is just past the hint's 7 s display time.
    GameClock.Advance(7001);
    hint.Update(1);
    EXPECT_EQ(hint.ActiveHint, 0) << "shown for 7 s";
    for (int i = 0; i < 5; ++i) hint.SendEvent("starfail");
    hint.Update(1);
    EXPECT_EQ(hint.ActiveHint, 0) << "at most once per level";
    // Not while warmed up; melodies regardless of the warm-up.
    hint.Reset();
    // A warm-up of 10 suppresses the star hint, while five melody fails still bring up hint 1.
    fx.Neck().Razogrev = 10;
    for (int i = 0; i < 5; ++i) hint.SendEvent("starfail");
    for (int i = 0; i < 5; ++i) hint.SendEvent("melodyfail");
    hint.Update(1);
    EXPECT_EQ(hint.ActiveHint, 1);
    // The fret and melody counts carry into the next level; the star count does not.
    hint.Reset();
    // Reset clears the star count but keeps MelodiesFailed at 5.
    EXPECT_EQ(hint.StarsFailed, 0);
    EXPECT_EQ(hint.MelodiesFailed, 5);
}

TEST(GameLevel, FloatingPointsAndTheCounter) {
    GameFixture fx;
    GameClock.Set(1000);
    Game->Session.Award(100, CreateVector(300, 400), 1);
    auto small = FloatPointsList.back();
    Game->Session.Award(600, CreateVector(300, 400), 0);
    auto big = FloatPointsList.back();
    EXPECT_EQ(small->text, u"+100");
    // A small award lives 500 ms and a large one 800 ms.
    EXPECT_EQ(small->LifeTime, 500);
    EXPECT_EQ(big->LifeTime, 800);
    EXPECT_EQ(Game->Session.Points, 700) << "creating an award is what scores it";
    // BadgeScale is raised to 1.5 when the points are awarded.
    EXPECT_EQ(BadgeScale->value, 1.5f);
    // The game is shown so its widgets update in the steps below.
    Game->SetHided(0);
    // 501 ms outlasts the small award but not the large one.
    fx.Step(501);
    EXPECT_FALSE(WidgetManager->Contains(small.get()));
    EXPECT_TRUE(WidgetManager->Contains(big.get()));
    EXPECT_LT(big->pos->y, 400.0f) << "it rises";
    // The counter counts up and notes that a large award arrived.
    auto& counter = *Game->PointsWindow;
    // CounterChanged is 1 after the large award.
    EXPECT_EQ(counter.CounterChanged, 1);
    for (int i = 0; i < 200; ++i) fx.Step(17);
    // 200 frames of 17 ms are enough for the counter to reach 700 and clear the flag.
    EXPECT_EQ(counter.CounterChanged, 0);
    EXPECT_NEAR(counter.Points, 700.0f, 1.0f);
    Game->Session.Award(5, CreateVector(0, 0), 0);
    fx.Step(17);
    EXPECT_EQ(counter.CounterChanged, 0) << "a small award counts up quietly";
    Game->StopGame(0);
    // Stopping the game clears the floating points list.
    EXPECT_TRUE(FloatPointsList.empty());
}

TEST(GameLevel, ALevelLeftWhileTheCounterCountsStartsTheNextOneQuietly) {
    GameFixture fx;
    // An effect with no timeout keeps generating, so the emitter stays in the counter's list until
    // it is removed.
    auto burst = std::make_shared<TEffect>();  // keeps generating: a burst would stay in the list
    burst->GenSpeed = 20;
    burst->Lifetime[0] = burst->Lifetime[1] = 300;
    EFFECT_COUNTER = burst;
    Chart chart;
    chart.At(3000, kLine1, 70);
    fx.WriteSong("s", chart, 4000, 4000);
    ASSERT_TRUE(fx.Start(fx.Level(1, "s")));
    fx.Step(17);
    Game->Session.Award(600, CreateVector(300, 400), 0);
    fx.Step(17);
    // The counter is still counting up at the moment the level is left.
    ASSERT_EQ(Game->PointsWindow->CounterChanged, 1) << "still counting up";
    Game->ExitToMainMenu();
    ASSERT_TRUE(fx.Start(fx.Level(2, "s")));
    for (int i = 0; i < 10; ++i) fx.Step(17);
    // The next level starts with the counter at 0 and no counter bursts, as nothing has been
    // scored yet.
    EXPECT_EQ(Game->PointsWindow->Points, 0.0f);
    EXPECT_TRUE(Game->PointsWindow->Emitters.empty()) << "a burst at the counter with nothing scored";
    // The global effect is cleared so later tests do not pick it up.
    EFFECT_COUNTER = nullptr;
}

TEST(GameLevel, PauseKeysOpenTheInGameMenu) {
    GameFixture fx;
    int opened = 0;
    fx.onPause = [&] {
        ++opened;
        // The pause menu is stood in for by onPause, which pauses the game.
        Game->PauseGame();
    };
    Chart chart;
    chart.At(3000, kLine1, 70);
    fx.WriteSong("s", chart, 8000, 8000);
    ASSERT_TRUE(fx.Start(fx.Level(1, "s")));
    fx.Step(17);
    EXPECT_EQ(opened, 0);
    fx.input.KeyDown('P');
    fx.Step(17);
    fx.input.KeyUp('P');
    // The P key asks for a pause.
    EXPECT_EQ(opened, 1);
    Game->ResumeGame();
    fx.input.Press(2);
    fx.Step(17);
    fx.input.Release(2);
    // Pointer button 2 also asks for a pause.
    EXPECT_EQ(opened, 2);
}

// The game reports the end of a level and a pause; the menus act on them
// only once the manager's update pass is over, so a widget updated after the
// neck in the same pass has seen no pause menu and no results window yet.
TEST(GameLevel, TheMenusActAfterTheUpdatePass) {
    GameFixture fx;
    int pauses = 0;
    fx.onPause = [&] { ++pauses; };
    // The probe records what the menus have done by the time its own update runs.
    struct Probe : TWidget {
        std::function<void()> seen;
        int Update(float) override {
            seen();
            return 0;
        }
    };
    Chart chart;
    chart.At(1000, kLine1, 70);
    fx.WriteSong("s", chart, 2000, 2000);
    ASSERT_TRUE(fx.Start(fx.Level(1, "s")));
    size_t resultsInPass = 0;
    int pausesInPass = 0;
    auto probe = std::make_shared<Probe>();
    probe->seen = [&] {
        resultsInPass = fx.results.size();
        pausesInPass = pauses;
    };
    // Added after the game's widgets, the probe updates later in the same pass as the neck.
    WidgetManager->AddWidget(probe);  // after the game's widgets
    fx.input.KeyDown('P');
    fx.Step(17);
    fx.input.KeyUp('P');
    // The pause was asked during the pass, but onPause ran only after the probe's update.
    EXPECT_EQ(pausesInPass, 0);
    EXPECT_EQ(pauses, 1);
    fx.RunToEnd(17, 10000);
    ASSERT_EQ(fx.results.size(), 1u);
    EXPECT_EQ(resultsInPass, 0u) << "the results came during the pass that ended the level";
}

TEST(GameLevel, AHostileChartPlaysWithoutHarm) {
    // Every velocity on every line, melody chains broken by frets, a note that
    // lasts an hour, messages with numbers that have no picture, two events
    // at one instant: the level plays and ends with its music.
    GameFixture fx;
    Chart chart;
    int t = 100;
    // 128 notes cover velocities 0 to 127, cycling over notes 84 to 89 every 37 ms.
    for (int v = 0; v < 128; ++v, t += 37) chart.At(t, 84 + v % 6, v);
    // The long note lasts 3600 × 1000 ms, one hour.
    chart.At(t + 50, 86, 100, 3600 * 1000);
    chart.At(t + 100, 90, 0, 500);
    chart.At(t + 200, 90, 127, 500);
    // These two notes share one instant.
    chart.At(t + 300, 92, 127);
    chart.At(t + 300, 85, 127);
    fx.WriteSong("s", chart, 9000, 9000);
    ASSERT_TRUE(fx.Start(fx.Level(1, "s")));
    size_t mostStars = 0;
    while (fx.results.empty()) {
        fx.Step(13);
        for (auto& it : fx.Neck().Items)
            if (auto* n = dynamic_cast<TNote*>(it.get())) mostStars = std::max(mostStars, n->StarsList.size());
    }
    // Every one of the 128 loop notes is counted, plus one note from the events added after the
    // loop.
    EXPECT_EQ(fx.results[0]->NotesAll, 128 + 1);
    // No note on the neck, including the hour-long one, ever carries more than 2000 stars.
    EXPECT_LE(mostStars, 2000u);
}
