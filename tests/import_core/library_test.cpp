// The player's library: the scan, its cache, and the song list over it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "game/midi.h"
#include "import/importer.h"
#include "import/library.h"
#include "import/songlist.h"
#include "player_folders.h"
#include "song_fixtures.h"
#include "support.h"

namespace fs = std::filesystem;
using namespace songimport;
using playerfix::Kind;
using testsupport::TempDir;

namespace {

void ChartSong(const fs::path& d, const std::string& ini) {
    fs::create_directories(d);
    songfix::WriteText(d / "notes.chart", songfix::ChartText());
    if (!ini.empty()) songfix::WriteText(d / "song.ini", ini);
    playerfix::WriteTone(d / "song.ogg", Kind::Ogg, 3, 220);
}

const LibrarySong* ByTitle(const std::vector<LibrarySong>& songs, const std::string& title) {
    for (const LibrarySong& s : songs)
        if (s.title == title) return &s;
    return nullptr;
}

// Song folders at any depth are found, with what they say of themselves; a
// second scan takes them from the cache unless a file of theirs changed; a
// folder gone is gone from the list.
TEST(Library, ScansAtAnyDepthAndRereadsOnlyWhatChanged) {
    TempDir tmp;
    const fs::path root = tmp.path / "library";
    ChartSong(root / "Band" / "Album" / "One", "[song]\nname = One\nartist = Band\nalbum = Album\ncharter = Me\n"
                                               "diff_guitar = 4\n");
    ChartSong(root / "Two", "");  // no song.ini: the chart's [Song] name
    ChartSong(root / ".hidden" / "Three", "[song]\nname = Three\n");
    fs::create_directories(root / "Empty");
    fs::create_directories(root / "Broken");
    songfix::WriteText(root / "Broken" / "notes.mid", "not midi");
    // An imported song of our own is listed by the songs folder, not here.
    songfix::WriteFolder(tmp.path / "src", "mid");
    ASSERT_TRUE(Import((tmp.path / "src").string(), root.string()).ok);

    ScanProgress p;
    LibraryCache cache;
    std::vector<LibrarySong> songs = ScanLibrary({root.string()}, cache, &p);
    std::string titles;
    for (const LibrarySong& s : songs) titles += s.title + ";";
    ASSERT_EQ(songs.size(), 3u) << titles;
    EXPECT_EQ(p.songsRead, 3u);
    const LibrarySong* one = ByTitle(songs, "One");
    ASSERT_TRUE(one);
    EXPECT_EQ(one->artist, "Band");
    EXPECT_EQ(one->album, "Album");
    EXPECT_EQ(one->charter, "Me");
    EXPECT_EQ(one->rating, 4);
    EXPECT_EQ(one->parts, 0b1011);  // easy, medium, expert
    EXPECT_NEAR(one->lengthMs, 3000, 30);
    EXPECT_TRUE(one->problem.empty()) << one->problem;
    EXPECT_TRUE(ByTitle(songs, "Fixture"));
    const LibrarySong* broken = ByTitle(songs, "Broken");
    ASSERT_TRUE(broken);
    EXPECT_FALSE(broken->problem.empty());

    // Through the file and back.
    for (const LibrarySong& s : songs) cache.Put(s);
    cache.folders = p.foldersSeen;
    ASSERT_TRUE(cache.Save((tmp.path / "library.cache").string()));
    LibraryCache again;
    again.Load((tmp.path / "library.cache").string());
    EXPECT_EQ(again.Text(), cache.Text());
    EXPECT_EQ(again.folders, p.foldersSeen);

    // One song changed, one gone: only the changed one is read.
    songfix::WriteText(root / "Band" / "Album" / "One" / "song.ini", "[song]\nname = One Again\n");
    fs::remove_all(root / "Broken");
    ScanProgress p2;
    songs = ScanLibrary({root.string()}, again, &p2);
    EXPECT_EQ(p2.songsRead, 1u);
    ASSERT_EQ(songs.size(), 2u);
    EXPECT_TRUE(ByTitle(songs, "One Again"));
    EXPECT_FALSE(ByTitle(songs, "Broken"));
}

TEST(Library, ACacheFileThatCannotBeReadIsEmpty) {
    const std::string cases[] = {
        "",
        "riffislands library 0\n0000000000000001\t/a\tt\ta\tb\tc\tg\t1\t2\t3\t4\t\t\n",  // another version
        "riffislands library 1\nzz\t/a\tt\ta\tb\tc\tg\t1\t2\t3\t4\t\t\n",                // bad fingerprint
        "riffislands library 1\n0000000000000001\t/a\ttoo few\n",
        "riffislands library 1\n0000000000000001\t\r\r\tt\ta\tb\tc\tg\t1\t2\t3\t4\t\t\n",  // a folder of nothing
    };
    for (const std::string& text : cases) {
        LibraryCache c;
        c.Parse(text);
        EXPECT_TRUE(c.Songs().empty()) << text;
    }
    LibraryCache c;
    c.Parse("riffislands library 1\t5\n0000000000000001\t/a\tt\ta\tb\tc\tg\t-5\t2\t99\t4\t\t\n");
    ASSERT_EQ(c.Songs().size(), 1u);
    EXPECT_EQ(c.Songs()[0].lengthMs, 0);  // out of range, clamped
    EXPECT_EQ(c.Songs()[0].parts, 15);

    // A file saved by a Windows editor: the carriage returns are no part of a
    // folder, so "/a\r" and "/a" are one song, and what is written reads the same.
    c.Parse("riffislands library 1\t2\r\n0000000000000001\t/a\r\tt\ta\tb\tc\tg\t1\t2\t3\t4\t\t\r\n"
            "0000000000000002\t/a\tt\ta\tb\tc\tg\t1\t2\t3\t4\t\t\n");
    ASSERT_EQ(c.Songs().size(), 1u);
    EXPECT_NE(c.Find("/a"), nullptr);
    LibraryCache again;
    again.Parse(c.Text());
    EXPECT_EQ(again.Text(), c.Text());
}

// The list over the library: typed words narrow it (each word in the title,
// artist or album, any case), and the other filters combine with them.
TEST(Library, TheSongListSearchesAndFilters) {
    std::vector<LibrarySong> lib;
    auto add = [&](std::string title, std::string artist, std::string album, int ms, uint8_t parts) {
        LibrarySong s;
        s.folder = "/music/" + title;
        s.title = title, s.artist = artist, s.album = album, s.lengthMs = ms, s.parts = parts;
        lib.push_back(s);
    };
    add("Night Drive", "The Roads", "Highway", 200000, 8);
    add("Day Drive", "Sunny", "Highway", 100000, 15);
    add("Ocean", "The Roads", "Coast", 300000, 8);
    SongList list;
    list.Load({}, 0, "", "/nonexistent", &lib);
    ASSERT_EQ(list.Size(), 3u);
    struct Case {
        const char* what;
        SongFilter filter;
        std::vector<std::string> titles;
    };
    auto f = [](std::string text, int minMs, int maxMs, int part) {
        SongFilter x;
        x.text = text, x.minLengthMs = minMs, x.maxLengthMs = maxMs, x.part = part;
        return x;
    };
    const Case cases[] = {
        {"nothing typed", f("", 0, 0, -1), {"Day Drive", "Night Drive", "Ocean"}},
        {"a word of the title", f("drive", 0, 0, -1), {"Day Drive", "Night Drive"}},
        {"words of artist and album", f("ROADS highway", 0, 0, -1), {"Night Drive"}},
        {"a word nowhere", f("jazz", 0, 0, -1), {}},
        {"length", f("", 150000, 250000, -1), {"Night Drive"}},
        {"an easy part", f("", 0, 0, 0), {"Day Drive"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        list.SetFilter(c.filter);
        std::vector<std::string> titles;
        for (size_t i = 0; i < list.Size(); ++i) titles.push_back(list.At(i).title);
        EXPECT_EQ(titles, c.titles);
        EXPECT_EQ(list.Total(), 3u);
    }
    // A sort keeps the filter.
    list.SetFilter(f("drive", 0, 0, -1));
    list.Sort(SongSort::Length);
    ASSERT_EQ(list.Size(), 2u);
    EXPECT_EQ(list.At(0).title, "Day Drive");
    // Played or not, by the caller's record.
    SongFilter played;
    played.played = 0;
    list.SetFilter(played, [](const SongEntry& e) { return e.title == "Ocean"; });
    EXPECT_EQ(list.Size(), 2u);
}

// A library song plays where it is: its chart converted in memory, its
// stems named as they are in its folder (nothing mixed, nothing written), the
// lead-in its chart was moved by given to the tracks.
TEST(Library, ASongIsMadeReadyToPlayInPlace) {
    TempDir tmp;
    const fs::path song = tmp.path / "lib" / "Song";
    fs::create_directories(song);
    songfix::WriteMid(song / "Notes.MID");  // first note at 500 ms: too soon for the neck
    playerfix::WriteTone(song / "Guitar.opus", Kind::Opus, 8, 440);
    playerfix::WriteTone(song / "bass.ogg", Kind::Ogg, 8, 110);
    playerfix::WriteTone(song / "drums.flac", Kind::Flac, 8, 330, 48000);
    auto files = [&] {
        std::vector<std::pair<std::string, uintmax_t>> list;
        for (const auto& e : fs::recursive_directory_iterator(tmp.path))
            list.push_back({e.path(), e.is_regular_file() ? e.file_size() : 0});
        std::sort(list.begin(), list.end());
        return list;
    };
    const auto before = files();
    TInPlaceSong play;
    std::string why;
    ASSERT_TRUE(PrepareInPlace(song.string(), play, why)) << why;
    EXPECT_EQ(files(), before) << "nothing is written";
    EXPECT_EQ(play.guitar, (song / "Guitar.opus").string());
    EXPECT_EQ(play.backing, (std::vector<std::string>{(song / "bass.ogg").string(), (song / "drums.flac").string()}));
    EXPECT_EQ(play.leadInMs, 2000u);
    for (int complexity = 1; complexity <= 3; ++complexity) {
        TMidiFile m;
        m.Diagnostics = nullptr;
        std::ostringstream err;
        m.Errors = &err;
        m.LoadFromBytes(play.chart.data(), play.chart.size(), complexity);
        EXPECT_TRUE(m.Error.empty()) << m.Error;
        ASSERT_FALSE(m.notes.empty()) << complexity;
        EXPECT_EQ(m.notes.front()->StartTime, 2500) << "the first note comes down the whole neck";
    }
    // A folder that cannot be played says why.
    fs::remove(song / "Notes.MID");
    EXPECT_FALSE(PrepareInPlace(song.string(), play, why));
    EXPECT_NE(why.find("no chart"), std::string::npos) << why;
}

}  // namespace
