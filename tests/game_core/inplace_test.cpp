// A library song played where it is kept: its chart from memory, each stem
// its own track on the song's clock, a lead-in before them all.
#include <gtest/gtest.h>

#include "audio_files.h"
#include "base/globals.h"
#include "fixture.h"
#include "platform/input.h"

using namespace gametest;
using audiofix::Kind;

namespace {

constexpr int kLine1 = 85;  // the pick's line at the start (complexity 1 reads an octave up)

// The level of a library song in `dir` with these stems.
TLevelInfoRef InPlaceLevel(GameFixture& fx, const std::string& dir, const Chart& chart, const std::string& guitar,
                           const std::vector<std::string>& backing, uint32_t leadInMs) {
    auto song = std::make_shared<TInPlaceSong>();
    song->chart = chart.Bytes();
    song->guitar = guitar.empty() ? "" : dir + guitar;
    for (const std::string& b : backing) song->backing.push_back(dir + b);
    song->leadInMs = leadInMs;
    TLevelInfoRef l = fx.Level(0, "Library Song", 1.0f, 1);
    l->folder = dir;
    l->inPlace = song;
    l->freePlay = true;
    return l;
}

TEST(InPlace, EachStemIsATrackOnTheSongsClock) {
    GameFixture fx;
    const std::string dir = (fx.dir.path / "library" / "Band - Song").string() + "/";
    std::filesystem::create_directories(dir);
    // Stems as a player's folder has them: different types and rates.
    ASSERT_TRUE(audiofix::WriteTone(dir + "guitar.opus", Kind::Opus, 8, 440));
    ASSERT_TRUE(audiofix::WriteTone(dir + "bass.ogg", Kind::Ogg, 8, 110, 44100));
    ASSERT_TRUE(audiofix::WriteTone(dir + "drums.flac", Kind::Flac, 8, 330, 22050));
    Chart chart;
    chart.At(3000, kLine1 - 12, 70);  // caught where the pick is
    chart.At(5000, 87 - 12, 70);      // on line 3: missed
    ASSERT_TRUE(fx.Start(InPlaceLevel(fx, dir, chart, "guitar.opus", {"bass.ogg", "drums.flac"}, 1500)));
    TGryph& g = fx.Neck();
    ASSERT_EQ(g.Tracks().size(), 3u);
    EXPECT_EQ(g.GuitarSound->Path(), dir + "guitar.opus");
    EXPECT_EQ(g.SongSound->Path(), dir + "bass.ogg") << "the first backing stem keeps the time";
    ASSERT_EQ(g.BackingSounds.size(), 1u);
    EXPECT_EQ(g.BackingSounds[0]->Path(), dir + "drums.flac");
    for (const plat::SoundRef& s : {g.GuitarSound, g.SongSound, g.BackingSounds[0]}) EXPECT_EQ(s->LeadInMs(), 1500u);

    for (int i = 0; i < 100; ++i) fx.Step(20);  // 2 s in
    Game->PauseGame();
    for (const plat::ChannelRef& c : g.Tracks()) EXPECT_TRUE(c->Paused());
    for (int i = 0; i < 50; ++i) fx.Step(20);
    Game->ResumeGame();
    for (const plat::ChannelRef& c : g.Tracks()) EXPECT_FALSE(c->Paused());
    EXPECT_NEAR(double(g.SongChannel->PositionMs()), 2000.0, 25.0) << "the pause did not count";

    // The miss on line 3 mutes the guitar stem, and only it.
    while (g.GuitarChannel->Volume() > 0 && GameTime < 8000) fx.Step(20);
    EXPECT_EQ(g.GuitarChannel->Volume(), 0.0f);
    EXPECT_GT(GameTime, 5000.0f) << "muted by the miss";
    EXPECT_NEAR(g.SongChannel->Volume(), SoundVolume, 1e-6f);
    EXPECT_NEAR(g.BackingChannels[0]->Volume(), SoundVolume, 1e-6f);

    // The level lasts as long as the stems and their lead-in.
    const uint32_t played = uint32_t(GameTime) + fx.RunToEnd(10, 20000);
    EXPECT_NEAR(double(played), 9500.0, 30.0);
    ASSERT_EQ(fx.results.size(), 1u);
    EXPECT_EQ(fx.results[0]->NotesAll, 2);
    EXPECT_EQ(fx.results[0]->NotesCount, 1);
}

TEST(InPlace, ASongOfOneStemOrAMissingStem) {
    struct Case {
        const char* what;
        std::string guitar;
        std::vector<std::string> backing;
        const char* refusal;  // part of the message; null: it plays
    } cases[] = {
        {"a guitar only: the song keeps time by it", "guitar.wav", {}, nullptr},
        {"a backing only: no guitar to mute", "", {"song.flac"}, nullptr},
        {"a stem gone since the scan", "guitar.wav", {"song.flac", "vocals.mp3"}, "vocals.mp3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameFixture fx;
        const std::string dir = (fx.dir.path / "Song").string() + "/";
        std::filesystem::create_directories(dir);
        ASSERT_TRUE(audiofix::WriteTone(dir + "guitar.wav", Kind::Wav, 4, 440));
        ASSERT_TRUE(audiofix::WriteTone(dir + "song.flac", Kind::Flac, 4, 220));
        Chart chart;
        chart.At(3000, kLine1 - 12, 70);
        const bool started = fx.Start(InPlaceLevel(fx, dir, chart, c.guitar, c.backing, 0));
        if (c.refusal) {
            EXPECT_FALSE(started);
            ASSERT_EQ(fx.failures.size(), 1u);
            EXPECT_NE(fx.failures[0].find(c.refusal), std::string::npos) << fx.failures[0];
            EXPECT_FALSE(fx.Neck().SongChannel);
            continue;
        }
        ASSERT_TRUE(started);
        TGryph& g = fx.Neck();
        EXPECT_EQ(g.Tracks().size(), 1u);
        ASSERT_TRUE(g.SongChannel);
        EXPECT_EQ(bool(g.GuitarChannel), !c.guitar.empty());
        EXPECT_NEAR(double(fx.RunToEnd(10, 20000)), 4000.0, 30.0);
        EXPECT_EQ(fx.results.size(), 1u);
    }
}

}  // namespace
