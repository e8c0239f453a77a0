// The importer on song folders made by code: the chart it writes, decoded by
// the game's own reader, must hold every note at its true time.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "game/midi.h"
#include "import/importer.h"
#include "song_fixtures.h"
#include "support.h"

namespace fs = std::filesystem;
using namespace songimport;
using testsupport::TempDir;

namespace {

// One note the game should decode: its beat in the source, note code, length and star flag;
// lengths such as 500 / 30 use integer division, giving 16.
struct Expected {
    double beat;
    int code;
    int lengthUnits;
    bool starred;
};

// What the game must see for each complexity: the easy and medium parts, then
// expert (the source has no hard part).
std::vector<Expected> ExpectedFor(int complexity) {
    // Easy and medium each hold two notes at beats 1 and 9 with their own codes. Expert holds
    // nine, two of them starred and one at a third of a beat past 12.
    if (complexity == 1) return {{1, 84, 0, false}, {9, 86, 0, false}};
    if (complexity == 2) return {{1, 85, 0, false}, {9, 87, 0, false}};
    return {
        {1, 84, 0, false},        {2, 85, 500 / 30, false},     {3.5, 89, 0, false},
        {5, 87, 0, true},         {5.5, 88, 0, true},           {7.75, 86, 0, false},
        {9, 85, 800 / 30, false}, {12 + 1.0 / 3, 84, 0, false}, {13, 88, 0, false},
    };
}

// Binary mode keeps the bytes exactly, which the truncation case relies on when it halves a MIDI
// file.
std::string ReadAll(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

class ImportFormats : public ::testing::TestWithParam<std::string> {};

// Runs once for each source chart format; WriteFolder builds the source folder and Import writes
// into a separate songs folder.
TEST_P(ImportFormats, EveryNoteLandsAtItsTrueTime) {
    TempDir tmp;
    songfix::WriteFolder(tmp.path / "src", GetParam());
    ImportResult r = Import((tmp.path / "src").string(), (tmp.path / "songs").string());
    ASSERT_TRUE(r.ok) << r.reason;
    EXPECT_EQ(r.name, "Fixture Song");
    for (const char* f : {"notes.mid", "guitar.ogg", "song.ogg", "song.ini"})
        EXPECT_TRUE(fs::exists(fs::path(r.folder) / f)) << f;

    for (int c = 1; c <= 3; ++c) {
        SCOPED_TRACE("complexity " + std::to_string(c));
        TMidiFile m;
        m.Diagnostics = nullptr;
        std::ostringstream err;
        m.Errors = &err;
        // The second argument picks the complexity, 1 to 3, matching ExpectedFor.
        m.Load((fs::path(r.folder) / "notes.mid").string(), c);
        ASSERT_TRUE(m.Error.empty()) << m.Error;
        EXPECT_TRUE(m.Info.sameInstant.empty());
        std::vector<Expected> want = ExpectedFor(c);
        ASSERT_EQ(m.notes.size(), want.size());
        for (size_t i = 0; i < want.size(); ++i) {
            const TMidiNote& n = *m.notes[i];
            SCOPED_TRACE("beat " + std::to_string(want[i].beat));
            // The first note comes before the neck's travel time: the chart
            // moves later by a lead-in up to kLeadInUntilMs.
            EXPECT_NEAR(n.StartTime, songfix::TrueMs(want[i].beat) + kLeadInUntilMs - songfix::TrueMs(1), 1.0);
            EXPECT_EQ(n.note, want[i].code);
            EXPECT_EQ(n.Length, want[i].lengthUnits);
            EXPECT_EQ(n.Starred != 0, want[i].starred);
        }
    }
    // The song's own section markers go along; events
    // that name no section stay behind.
    {
        TMidiFile m;
        m.Diagnostics = nullptr;
        m.Errors = nullptr;
        m.Load((fs::path(r.folder) / "notes.mid").string(), 3);
        // They move with the notes by the lead-in.
        const double leadIn = kLeadInUntilMs - songfix::TrueMs(1);
        std::vector<std::pair<std::string, double>> want = {{"intro", songfix::TrueMs(0) + leadIn},
                                                            {"verse 1", songfix::TrueMs(10) + leadIn}};
        // Only the mid source yields a third section, so the expected count depends on the format.
        if (GetParam() == "mid") want.push_back({"chorus", songfix::TrueMs(12) + leadIn});
        ASSERT_EQ(m.Sections.size(), want.size());
        for (size_t i = 0; i < want.size(); ++i) {
            EXPECT_EQ(m.Sections[i].name, want[i].first);
            EXPECT_NEAR(m.Sections[i].StartTime, want[i].second, 1.0) << want[i].first;
        }
    }
    // The written song.ini is our own: the delay is in the chart now, the length is the music's.
    SongIni ini = ParseSongIni(ReadAll(fs::path(r.folder) / "song.ini"));
    EXPECT_EQ(ini.Get("artist"), "The Testers");
    EXPECT_EQ(ini.Get("delay"), "");
    // The length is the music's 8000 plus the same lead-in shift the notes get, allowed to be off
    // by 20.
    EXPECT_NEAR(ini.Number("song_length", 0), 8000 + kLeadInUntilMs - songfix::TrueMs(1), 20);
    EXPECT_EQ(ini.Get("difficulties"), "Easy,Medium,Expert");
    // Nothing else is left in the songs folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(tmp.path / "songs"), fs::directory_iterator()), 1);
}

// Instantiates the suite for both source formats, each a separate test named by its parameter.
INSTANTIATE_TEST_SUITE_P(BothChartFormats, ImportFormats, ::testing::Values("mid", "chart"));

// Broken inputs: each gets a one-line reason and leaves the songs folder empty.
TEST(ImportBroken, EachHasAClearReasonAndLeavesNothing) {
    // spoil damages a copy of a good folder, name goes into ImportOptions.name (empty leaves it
    // unset), and reason is a substring the error must contain.
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> spoil;
        std::string name;
        const char* reason;
    };
    // The two folder-name cases leave the files intact and fail only on the requested name.
    const Case cases[] = {
        {"no guitar part", [](const fs::path& d) { songfix::WriteMid(d / "notes.mid", "PART KEYS"); }, "",
         "no guitar part"},
        {"empty chart",
         [](const fs::path& d) {
             fs::remove(d / "notes.mid");
             songfix::WriteText(d / "notes.chart", "[Song]\n{\n  Resolution = 192\n}\n[ExpertSingle]\n{\n}\n");
         },
         "", "no notes"},
        {"no chart", [](const fs::path& d) { fs::remove(d / "notes.mid"); }, "", "no chart"},
        {"audio of a different length", [](const fs::path& d) { songfix::WriteOgg(d / "guitar.ogg", 3, 440); }, "",
         "differ in length"},
        {"missing audio",
         [](const fs::path& d) {
             fs::remove(d / "guitar.ogg");
             fs::remove(d / "song.ogg");
         },
         "", "no audio"},
        {"audio that is not Ogg", [](const fs::path& d) { songfix::WriteText(d / "song.ogg", "RIFF....WAVEfmt "); }, "",
         "song.ogg is not a readable audio file"},
        {"truncated MIDI file",
         [](const fs::path& d) {
             std::string b = ReadAll(d / "notes.mid");
             songfix::WriteText(d / "notes.mid", b.substr(0, b.size() / 2));
         },
         "", "truncated"},
        {"not a MIDI file", [](const fs::path& d) { songfix::WriteText(d / "notes.mid", "hello"); }, "",
         "not a MIDI file"},
        {"a name outside the songs folder", [](const fs::path&) {}, "../elsewhere", "not a plain folder name"},
        {"a hidden name", [](const fs::path&) {}, ".hidden", "not a plain folder name"},
        {"chart before the music",
         [](const fs::path& d) { songfix::WriteText(d / "song.ini", "[song]\ndelay = -100000\n"); }, "",
         "no note of the guitar part falls inside the music"},
    };
    TempDir tmp;
    fs::path good = tmp.path / "good";
    songfix::WriteFolder(good, "mid");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::path src = tmp.path / "src", songs = tmp.path / "songs";
        // Each case starts from empty src and songs folders and a fresh copy of the good folder,
        // so no case sees another's damage or output.
        fs::remove_all(src);
        fs::remove_all(songs);
        fs::copy(good, src);
        c.spoil(src);
        ImportOptions o;
        o.name = c.name;
        ImportResult r = Import(src.string(), songs.string(), o);
        EXPECT_FALSE(r.ok);
        EXPECT_NE(r.reason.find(c.reason), std::string::npos) << r.reason;
        // The reason must fit on one line, and a failed import must leave the songs folder missing
        // or empty.
        EXPECT_EQ(r.reason.find('\n'), std::string::npos);
        EXPECT_TRUE(!fs::exists(songs) || fs::is_empty(songs));
    }
}

TEST(ImportBroken, AnExistingSongIsNeverOverwritten) {
    TempDir tmp;
    songfix::WriteFolder(tmp.path / "src", "chart");
    fs::create_directories(tmp.path / "songs" / "Fixture Song");
    songfix::WriteText(tmp.path / "songs" / "Fixture Song" / "mine.txt", "keep");
    // The default name is already taken, so the importer adds the artist in parentheses rather
    // than writing into the existing folder, which keeps only mine.txt.
    ImportResult r = Import((tmp.path / "src").string(), (tmp.path / "songs").string());
    ASSERT_TRUE(r.ok) << r.reason;
    EXPECT_EQ(r.name, "Fixture Song (The Testers)");
    EXPECT_EQ(ReadAll(tmp.path / "songs" / "Fixture Song" / "mine.txt"), "keep");
    EXPECT_EQ(std::distance(fs::directory_iterator(tmp.path / "songs" / "Fixture Song"), fs::directory_iterator()), 1);
    // A name asked for is never changed: that one is refused.
    ImportOptions o;
    // An explicitly requested name gets no such fallback and is refused instead.
    o.name = "Fixture Song";
    r = Import((tmp.path / "src").string(), (tmp.path / "songs").string(), o);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.reason.find("already in the songs folder"), std::string::npos) << r.reason;
}

// song.ini comes in whatever encoding its writer used.
TEST(SongIni, AnyEncodingBecomesUtf8) {
    const std::string cafe = "Caf\xC3\xA9";
    struct Case {
        const char* what;
        std::string bytes;
        std::string name;
    };
    // The UTF-16 strings are built with an explicit length of 36 because they contain zero bytes,
    // which would end a plain C string. The BOM case also shows that section and key names match
    // regardless of case.
    const Case cases[] = {
        {"UTF-8", "[song]\nname = " + cafe + "\n", cafe},
        {"UTF-8 with a byte order mark and CRLF", "\xEF\xBB\xBF[Song]\r\nName=" + cafe + "\r\n", cafe},
        {"Windows-1252", "[song]\nname = Caf\xE9\n", cafe},
        {"UTF-16 LE", std::string("\xFF\xFE[\0s\0o\0n\0g\0]\0\n\0n\0a\0m\0e\0=\0C\0a\0f\0\xE9\0\n\0", 36), cafe},
        {"UTF-16 BE", std::string("\xFE\xFF\0[\0s\0o\0n\0g\0]\0\n\0n\0a\0m\0e\0=\0C\0a\0f\0\xE9\0\n", 36), cafe},
        {"control characters dropped",
         "[song]\nname = a\x01"
         "b\x1B\n",
         "ab"},
        {"keys of other sections ignored", "[other]\nname = x\n[song]\nartist = y\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ParseSongIni(c.bytes).Get("name"), c.name);
    }
}

TEST(SafeFolderName, KeepsOneFolderInsideTheSongsFolder) {
    // Separators become underscores, and spaces and dots at the ends are trimmed, so ".." is left
    // empty. The last case shows that a multi-byte character at the length limit is dropped whole,
    // not split.
    const std::pair<std::string, std::string> cases[] = {
        {"My Song", "My Song"},
        {"../up", "_up"},
        {"a/b\\c", "a_b_c"},
        {"..", ""},
        {"  .x. ", "x"},
        {"t\xC3\xA9", "t\xC3\xA9"},
        {std::string(79, 'a') + "\xC3\xA9", std::string(79, 'a')},  // cut before a character, not inside it
    };
    for (auto& [in, out] : cases) EXPECT_EQ(SafeFolderName(in), out) << in;
}

}  // namespace
