// The free-play song list and the best results of free play.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "import/songlist.h"
#include "song_fixtures.h"
#include "support.h"

namespace fs = std::filesystem;
using namespace songimport;
using testsupport::TempDir;

namespace {

// Writes song.ini into a new folder and, when `complete`, adds notes.mid and guitar.ogg holding
// only "x". They exist but are not real content, so the list counts the folder as a song. With
// `complete` false the folder has only song.ini.
void Song(const fs::path& dir, const std::string& ini, bool complete = true) {
    fs::create_directories(dir);
    songfix::WriteText(dir / "song.ini", ini);
    if (!complete) return;
    songfix::WriteText(dir / "notes.mid", "x");
    songfix::WriteText(dir / "guitar.ogg", "x");
}

// Collects the titles in the list's current order, so a whole ordering can be compared as one
// vector.
std::vector<std::string> Titles(const SongList& l) {
    std::vector<std::string> t;
    for (size_t i = 0; i < l.Size(); ++i) t.push_back(l.At(i).title);
    return t;
}

// The list is expected in title order without regard to case ("apple tree" before "c" before
// "Lantern Ballad"). The ".import-1-2" folder and stray.txt are not listed. The folder with an
// unreadable song.ini is titled after its folder.
TEST(SongList, StorySongsOnceOpenThenEveryImportedFolder) {
    TempDir tmp;
    fs::path own = tmp.path / "songs";
    Song(own / "b", "[song]\nname = Zebra Road\nartist = Abba Cadabra\ngenre = Pop\nsong_length = 90000\n");
    Song(own / "a", "[song]\nname = apple tree\nartist = Zed\nsong_length = 30000\n");
    Song(own / "c", "garbage without a section");  // the folder name stands in
    Song(own / ".import-1-2", "[song]\nname = Half Written\n");
    songfix::WriteText(own / "stray.txt", "not a song");
    // palm_harbour is given twice (levels 1 and 10) and volcano_metal at level 5. With 2 as the
    // open level, the expected list has Palm Harbour once, at level 1, and no volcano_metal.
    const std::vector<SongList::StorySong> story = {
        {"palm_harbour", 1}, {"lantern_ballad", 2}, {"palm_harbour", 10}, {"volcano_metal", 5}};
    SongList l;
    // media/songs is not created here, yet both open story songs are expected with titles made
    // from their keys.
    l.Load(story, 2, (tmp.path / "media/songs").string(), own.string());
    EXPECT_EQ(Titles(l), (std::vector<std::string>{"apple tree", "c", "Lantern Ballad", "Palm Harbour", "Zebra Road"}));
    EXPECT_EQ(l.At(3).storyLevel, 1);
    EXPECT_EQ(l.At(3).key, "story/palm_harbour");
    EXPECT_EQ(l.At(4).key, "own/b");
    EXPECT_EQ(l.At(4).style, "Pop");

    // By artist, "c" comes first with an empty artist, then "Abba Cadabra", then the two story
    // songs, then "Zed" last.
    l.Sort(SongSort::Artist);
    EXPECT_EQ(Titles(l), (std::vector<std::string>{"c", "Zebra Road", "Lantern Ballad", "Palm Harbour", "apple tree"}));
    // Only Zebra Road (90000) and apple tree (30000) carry song_length, and they are expected
    // last, shortest first.
    l.Sort(SongSort::Length);
    EXPECT_EQ(l.At(3).title, "apple tree");
    EXPECT_EQ(l.At(4).title, "Zebra Road");
}

// The content build writes a song.ini for every story song: its title and
// style, where its preview starts. A story song without one (an older pack)
// is named after its folder; an imported song.ini without an artist leaves
// the artist empty rather than the game's name.
TEST(SongList, SongIniNamesStorySongsAndTellsWhereThePreviewStarts) {
    TempDir tmp;
    const fs::path story = tmp.path / "media/songs", own = tmp.path / "songs";
    Song(story / "palm_harbour",
         "[song]\nname = Palm Harbour\nartist = Riff Islands\ngenre = reggae\n"
         "preview_start_time = 38684\n");
    // A story folder with no song.ini: the expected row takes its title from the key, Riff Islands
    // as artist, and an empty style.
    fs::create_directories(story / "lantern_ballad");
    // A song.ini with no artist and a preview_start_time of -20; the expected row has an empty
    // artist and a preview at 0.
    Song(own / "x", "[song]\nname = Xylo\npreview_start_time = -20\n");
    SongList l;
    l.Load({{"palm_harbour", 1}, {"lantern_ballad", 2}}, 2, story.string(), own.string());
    ASSERT_EQ(l.Size(), 3u);
    struct Want {
        std::string title, artist, style;
        int previewMs;
    };
    const Want want[] = {{"Lantern Ballad", "Riff Islands", "", 0},
                         {"Palm Harbour", "Riff Islands", "reggae", 38684},
                         {"Xylo", "", "", 0}};  // a negative start is the start
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(l.At(i).title, want[i].title);
        EXPECT_EQ(l.At(i).artist, want[i].artist);
        EXPECT_EQ(l.At(i).style, want[i].style);
        EXPECT_EQ(l.At(i).previewMs, want[i].previewMs);
    }
}

TEST(SongList, TypingJumpsToTheFirstMatchWrappingAround) {
    TempDir tmp;
    for (const char* t : {"Alpha", "beta", "Bravo", "Charlie"})
        Song(tmp.path / t, std::string("[song]\nname = ") + t + "\n");
    SongList l;
    l.Load({}, 0, "", tmp.path.string());
    // Each case is prefix, start index, expected index; the order is Alpha, beta, Bravo, Charlie.
    // The match ignores case and the start index counts: "b" from 2 stays at 2. From 3, "b" wraps
    // to beta at 1. No match gives 4, the list's size, and an empty prefix gives the start.
    const std::tuple<std::string, size_t, size_t> cases[] = {{"b", 0, 1}, {"BR", 0, 2}, {"b", 2, 2}, {"b", 3, 1},
                                                             {"a", 1, 0}, {"x", 0, 4},  {"", 2, 2}};
    for (auto& [prefix, from, want] : cases) EXPECT_EQ(l.Find(prefix, from), want) << prefix << " from " << from;
}

// Sorted by title: Bad Music, good, No Chart. At(0).checked is false before any Details call, so
// the check waits for Details.
TEST(SongList, ASongThatCannotBePlayedSaysWhy) {
    TempDir tmp;
    fs::path own = tmp.path / "songs";
    Song(own / "no_chart", "[song]\nname = No Chart\n", false);
    songfix::WriteText(own / "no_chart" / "guitar.ogg", "x");
    Song(own / "bad_music", "[song]\nname = Bad Music\n");
    songfix::WriteText(own / "bad_music" / "song.ogg", "not ogg");
    songfix::WriteFolder(tmp.path / "good_src", "mid", 2);
    fs::create_directories(own / "good");
    // Only three files are copied, leaving "good" without song.ini, so its title comes from the
    // folder and its length from the two-second music.
    for (const char* f : {"notes.mid", "guitar.ogg", "song.ogg"}) fs::copy(tmp.path / "good_src" / f, own / "good" / f);
    SongList l;
    l.Load({}, 0, "", own.string());
    ASSERT_EQ(l.Size(), 3u);
    EXPECT_FALSE(l.At(0).checked);
    EXPECT_EQ(l.Details(0).problem, "song.ogg cannot be read");
    EXPECT_EQ(l.Details(1).title, "good");
    EXPECT_EQ(l.Details(1).problem, "");
    EXPECT_NEAR(l.Details(1).lengthMs, 2000, 30);  // no song.ini: the music tells
    EXPECT_EQ(l.Details(2).problem, "notes.mid is missing");
}

// A missing file loads as an empty table. Record returns true when the score or the stars beat
// what is kept, and the two bests are kept apart: 5000 with 3 stars. The tab in "Bob\tby" is
// dropped, so the row reads back under "Bobby".
TEST(SongScores, BestPerProfileSongAndComplexitySurvivesASave) {
    TempDir tmp;
    SongScores s;
    EXPECT_TRUE(s.Load(tmp.File("none.dat")));
    EXPECT_TRUE(s.Record("Ann", "own/x", 1, 5000, 2));
    EXPECT_FALSE(s.Record("Ann", "own/x", 1, 4000, 1));
    EXPECT_TRUE(s.Record("Ann", "own/x", 1, 4500, 3));  // more stars, lower score: both best kept
    s.Record("Bob\tby", "own/x", 3, 700, 1);            // a tab in a name cannot split the line
    ASSERT_TRUE(s.Save(tmp.File("s.dat")));
    SongScores r;
    ASSERT_TRUE(r.Load(tmp.File("s.dat")));
    EXPECT_EQ(r.Get("Ann", "own/x", 1).score, 5000);
    EXPECT_EQ(r.Get("Ann", "own/x", 1).stars, 3);
    EXPECT_EQ(r.Get("Ann", "own/x", 2).score, 0);
    EXPECT_EQ(r.Get("Bobby", "own/x", 3).score, 700);
    EXPECT_EQ(r.Text(), s.Text());
}

// Parse keeps only well-formed lines. Complexity 4, a negative score, 9 stars, a short line and
// binary bytes are each dropped. A trailing "\r" is taken off, so Text gives two plain lines.
TEST(SongScores, LinesThatCannotBeReadAreSkipped) {
    SongScores s;
    s.Parse(
        "Ann\town/x\t1\t100\t1\n"
        "Ann\town/x\t4\t100\t1\n"  // no such complexity
        "Ann\town/x\t1\t-5\t1\n"   // negative score
        "Ann\town/x\t2\t100\t9\n"  // too many stars
        "Ann\town/x\t2\n"          // cut short
        "\x01\x02\xFF binary\n"
        "Ann\town/y\t2\t300\t2\r\n");  // written on another system
    EXPECT_EQ(s.Text(), "Ann\town/x\t1\t100\t1\nAnn\town/y\t2\t300\t2\n");
}

}  // namespace
