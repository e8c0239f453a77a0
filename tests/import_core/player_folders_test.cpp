// The importer on folders as players' downloads are built: each convention
// with the result a player should get.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "game/midi.h"
#include "import/convert.h"
#include "import/importer.h"
#include "player_folders.h"
#include "song_fixtures.h"
#include "support.h"

namespace fs = std::filesystem;
using namespace songimport;
using playerfix::Kind;
using testsupport::TempDir;

namespace {

// Binary mode keeps the code-page bytes and the carriage returns of song.ini exactly as written,
// for ParseSongIni to see.
std::string ReadAll(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

// The error text goes into a local stream that is dropped, so callers judge a level only by the
// notes it returns.
std::vector<TMidiNoteRef> Level(const std::string& folder, int complexity) {
    TMidiFile m;
    m.Diagnostics = nullptr;
    std::ostringstream err;
    m.Errors = &err;
    m.Load((fs::path(folder) / "notes.mid").string(), complexity);
    return m.notes;
}

// The gap starts at 1 << 30, so a list of fewer than two notes passes any lower bound; for notes
// at 0, 333 and 666 ms the result is 333.
int SmallestGapMs(const std::vector<TMidiNoteRef>& notes) {
    int gap = 1 << 30;
    for (size_t i = 1; i < notes.size(); ++i) gap = std::min(gap, notes[i]->StartTime - notes[i - 1]->StartTime);
    return gap;
}

// The fixture's chart (notes.mid, first note at 750 ms) with the fixture's
// tones: guitar 440 Hz; each backing stem its own pitch.
void ChartOnly(const fs::path& d) {
    // Only the chart and song.ini are written here; every stem comes from the case that calls
    // this.
    fs::create_directories(d);
    songfix::WriteMid(d / "notes.mid");
    songfix::WriteText(d / "song.ini", songfix::SongIni());
}

// A case with reason set must be refused, and its check is then never called; the import of any
// other case must succeed before its check runs.
struct Case {
    const char* what;
    std::function<void(const fs::path&)> make;
    // Checks on the imported folder (ok imports only).
    std::function<void(const ImportResult&)> check;
    const char* reason = nullptr;  // a refusal: part of its one line
};

TEST(PlayerFolders, EachConventionGivesWhatAPlayerExpects) {
    // Thirteen backing names, each written with its own pitch, from toneOf(0) = 150 Hz for "song"
    // up to toneOf(12) = 150 + 70 × 12 = 990 Hz for "crowd".
    static const char* kBacking[] = {"song",    "rhythm", "bass",     "drums",    "drums_1", "drums_2", "drums_3",
                                     "drums_4", "vocals", "vocals_1", "vocals_2", "keys",    "crowd"};
    auto toneOf = [](int i) { return 150.0 + 70.0 * i; };
    const Case cases[] = {
        {"stems by every name: each is in the backing",
         [&](const fs::path& d) {
             ChartOnly(d);
             playerfix::WriteTone(d / "guitar.ogg", Kind::Ogg, 8, 440);
             for (int i = 0; i < 13; ++i)
                 playerfix::WriteTone(d / (std::string(kBacking[i]) + ".ogg"), Kind::Ogg, 8, toneOf(i));
         },
         [&](const ImportResult& r) {
             // Each of the 13 stems must keep more than half of an equal 1/13 share of the mixed
             // backing, and the 440 Hz guitar must make up less than 1% of it, so the lead is
             // never mixed into the backing.
             for (int i = 0; i < 13; ++i)
                 EXPECT_GT(playerfix::ToneShare(fs::path(r.folder) / "song.ogg", toneOf(i), 4), 0.5 / 13)
                     << kBacking[i];
             EXPECT_LT(playerfix::ToneShare(fs::path(r.folder) / "song.ogg", 440, 4), 0.01);
         }},
        {"Opus stems",
         [](const fs::path& d) {
             ChartOnly(d);
             playerfix::WriteTone(d / "guitar.opus", Kind::Opus, 8, 440);
             playerfix::WriteTone(d / "song.opus", Kind::Opus, 8, 220);
         },
         [](const ImportResult& r) {
             // Opus input is written out again as Ogg Vorbis, with each tone still making up more
             // than 90% of its file.
             EXPECT_GT(playerfix::ToneShare(fs::path(r.folder) / "guitar.ogg", 440, 4), 0.9);
             EXPECT_GT(playerfix::ToneShare(fs::path(r.folder) / "song.ogg", 220, 4), 0.9);
         }},
        {"an MP3 backing",
         [](const fs::path& d) {
             ChartOnly(d);
             playerfix::WriteTone(d / "song.mp3", Kind::Mp3, 8, 220);
         },
         [](const ImportResult& r) {
             // With no guitar stem, guitar.ogg must still be written.
             EXPECT_GT(playerfix::ToneShare(fs::path(r.folder) / "song.ogg", 220, 4), 0.9);
             EXPECT_TRUE(fs::exists(fs::path(r.folder) / "guitar.ogg"));  // silent, as long as the song
         }},
        {"FLAC and WAV stems",
         [](const fs::path& d) {
             ChartOnly(d);
             playerfix::WriteTone(d / "guitar.flac", Kind::Flac, 8, 440);
             playerfix::WriteTone(d / "drums.wav", Kind::Wav, 8, 220);
         },
         [](const ImportResult& r) {
             EXPECT_GT(playerfix::ToneShare(fs::path(r.folder) / "guitar.ogg", 440, 4), 0.9);
             // A backing stem named drums, even as WAV, must end up in song.ogg.
             EXPECT_GT(playerfix::ToneShare(fs::path(r.folder) / "song.ogg", 220, 4), 0.9);
         }},
        {"two backing stems at 48 kHz and one at 44.1 kHz",
         [](const fs::path& d) {
             ChartOnly(d);
             playerfix::WriteTone(d / "bass.ogg", Kind::Ogg, 8, 110, 48000);
             playerfix::WriteTone(d / "drums.ogg", Kind::Ogg, 8, 330, 48000);
             playerfix::WriteTone(d / "keys.ogg", Kind::Ogg, 8, 550, 44100);
         },
         [](const ImportResult& r) {
             fs::path song = fs::path(r.folder) / "song.ogg";
             // The mix takes the 48 kHz rate shared by two of its stems, and each of the three
             // pitches keeps at least a fifth of it.
             EXPECT_EQ(playerfix::Info(song).samplerate, 48000);
             for (double hz : {110.0, 330.0, 550.0}) EXPECT_GT(playerfix::ToneShare(song, hz, 4), 0.2) << hz;
         }},
        {"a 6-channel guitar stem",
         [](const fs::path& d) {
             ChartOnly(d);
             playerfix::WriteTone(d / "guitar.ogg", Kind::Ogg, 8, 440, 44100, 6);
             playerfix::WriteTone(d / "song.ogg", Kind::Ogg, 8, 220);
         },
         [](const ImportResult& r) {
             SF_INFO g = playerfix::Info(fs::path(r.folder) / "guitar.ogg");
             // Six channels are reduced to two, and the tone survives the reduction.
             EXPECT_EQ(g.channels, 2);
             EXPECT_GT(playerfix::ToneShare(fs::path(r.folder) / "guitar.ogg", 440, 4), 0.9);
         }},
        {"Windows names and a Windows-1252 song.ini",
         [](const fs::path& d) {
             fs::create_directories(d);
             songfix::WriteMid(d / "Notes.mid");
             songfix::WriteText(d / "Song.ini", "[Song]\r\nName = Don\x92t Stop \x96 Live\r\nArtist = Caf\xE9\r\n");
             // Capitalised names and extensions must still be found, and the code-page bytes must
             // come out as the UTF-8 the checks below spell, both in the result's name and in the
             // song.ini that is written.
             playerfix::WriteTone(d / "Guitar.OGG", Kind::Ogg, 8, 440);
             playerfix::WriteTone(d / "Song.ogg", Kind::Ogg, 8, 220);
         },
         [](const ImportResult& r) {
             EXPECT_EQ(r.name, "Don\xE2\x80\x99t Stop \xE2\x80\x93 Live");
             SongIni ini = ParseSongIni(ReadAll(fs::path(r.folder) / "song.ini"));
             EXPECT_EQ(ini.Get("artist"), "Caf\xC3\xA9");
             EXPECT_GT(playerfix::ToneShare(fs::path(r.folder) / "song.ogg", 220, 4), 0.9);
         }},
        {".chart [Song] fields without a song.ini",
         [](const fs::path& d) {
             fs::create_directories(d);
             std::string chart = songfix::ChartText();
             // The 19 characters replaced are exactly the line "  Name = \"Fixture\"\n"; if the
             // fixture's chart lacked that line, find would return npos and replace would throw.
             chart.replace(chart.find("  Name = \"Fixture\"\n"), 19,
                           "  Name = \"Chart Title\"\n  Artist = \"Chart Artist\"\n  Charter = \"Chart Maker\"\n"
                           "  MusicStream = \"backing track.ogg\"\n  GuitarStream = \"lead.ogg\"\n");
             songfix::WriteText(d / "notes.chart", chart);
             // The stream names in the chart, one of them with a space, are the only way these
             // files are tied to a role.
             playerfix::WriteTone(d / "backing track.ogg", Kind::Ogg, 8, 220);
             playerfix::WriteTone(d / "lead.ogg", Kind::Ogg, 8, 440);
         },
         [](const ImportResult& r) {
             EXPECT_EQ(r.name, "Chart Title");
             SongIni ini = ParseSongIni(ReadAll(fs::path(r.folder) / "song.ini"));
             EXPECT_EQ(ini.Get("artist"), "Chart Artist");
             EXPECT_EQ(ini.Get("charter"), "Chart Maker");
             EXPECT_GT(playerfix::ToneShare(fs::path(r.folder) / "song.ogg", 220, 4), 0.9);
             EXPECT_GT(playerfix::ToneShare(fs::path(r.folder) / "guitar.ogg", 440, 4), 0.9);
         }},
        {"Expert only: sixteenths at 180 bpm",
         [](const fs::path& d) {
             fs::create_directories(d);
             // 480 sixteenths at 180 bpm are 83.3 ms apart: 120 beats from beat 4, ending near
             // 41.3 s, inside the 45 s backing.
             playerfix::WriteExpertOnlyMid(d / "notes.mid", 480, 180);
             playerfix::WriteTone(d / "song.ogg", Kind::Ogg, 45, 220);
         },
         [](const ImportResult& r) {
             auto easy = Level(r.folder, 1), medium = Level(r.folder, 2), hard = Level(r.folder, 3);
             // Hard keeps every note, with gaps under 90 ms; easy keeps one note in four, 480 / 4
             // = 120, so its gaps are the 333 ms beat; medium falls between the two.
             EXPECT_EQ(hard.size(), 480u);
             EXPECT_GE(SmallestGapMs(easy), 300);
             EXPECT_GE(SmallestGapMs(medium), kThinGapMs[1]);
             EXPECT_LT(SmallestGapMs(hard), 90);
             // Strong beats first: the easiest level keeps the beats (every
             // 333 ms at 180 bpm), one in four sixteenths.
             EXPECT_EQ(easy.size(), 120u);
             EXPECT_GT(medium.size(), easy.size());
             EXPECT_LT(medium.size(), hard.size());
             // The import notes must name the source of each level, the two lower ones marked as
             // thinned.
             EXPECT_NE(r.notes.find("Expert (thinned), Expert (thinned), Expert"), std::string::npos) << r.notes;
         }},
        {"a first note 300 ms into the song",
         [](const fs::path& d) {
             fs::create_directories(d);
             // 120 bpm: beat 0.6 is 300 ms.
             playerfix::WriteExpertOnlyMid(d / "notes.mid", 16, 120, 0.6);
             playerfix::WriteTone(d / "guitar.ogg", Kind::Ogg, 8, 440);
             playerfix::WriteTone(d / "song.ogg", Kind::Ogg, 8, 220);
         },
         [](const ImportResult& r) {
             auto hard = Level(r.folder, 3);
             ASSERT_FALSE(hard.empty());
             // After import, a note at 300 ms is moved to kLeadInUntilMs.
             EXPECT_EQ(hard.front()->StartTime, kLeadInUntilMs);
             // The music moved with the chart: silence first, the tone after.
             fs::path song = fs::path(r.folder) / "song.ogg";
             // The audio is padded by the same kLeadInUntilMs − 300 ms, so the 8 s tone grows by
             // that much; the span from 0.1 to 1.9 s must be silent, and song_length in song.ini
             // grows by the same amount.
             EXPECT_NEAR(double(playerfix::Info(song).frames) / 44100, 8 + (kLeadInUntilMs - 300) / 1000.0, 0.05);
             EXPECT_LT(playerfix::Peak(song, 0.1, 1.9), 0.01);
             EXPECT_GT(playerfix::ToneShare(song, 220, 3), 0.9);
             SongIni ini = ParseSongIni(ReadAll(fs::path(r.folder) / "song.ini"));
             EXPECT_NEAR(ini.Number("song_length", 0), 8000 + kLeadInUntilMs - 300, 20);
         }},
        {"open notes in a .chart and in notes.mid (note and switch) become frets",
         [](const fs::path& d) {
             fs::create_directories(d);
             const int ppq = 480;
             smf::Song s;
             s.ppqn = ppq;
             smf::Track& g = s.AddTrack("PART GUITAR");
             // Notes at beats 8, 9 and 10; the SysEx events 10 ticks before beat 9 and 100 ticks
             // after it bracket only the middle note.
             g.Note(8 * ppq, 60, 95, 100);  // open by its note
             g.SysEx(9 * ppq - 10, {'P', 'S', 0, 0, 3, 1, 1, 0xF7});
             g.Note(9 * ppq, 60, 96, 100);  // the first lane, switched open
             g.SysEx(9 * ppq + 100, {'P', 'S', 0, 0, 3, 1, 0, 0xF7});
             g.Note(10 * ppq, 60, 96, 100);  // the first lane again
             std::vector<uint8_t> b = smf::Write(s);
             songfix::WriteText(d / "notes.mid", std::string(b.begin(), b.end()));
             playerfix::WriteTone(d / "song.ogg", Kind::Ogg, 8, 220);
         },
         [](const ImportResult& r) {
             auto hard = Level(r.folder, 3);
             // The note found open by its own note number and the one switched open must come out
             // as the same note, and the plain first-lane note after the switch as another.
             ASSERT_EQ(hard.size(), 3u);
             EXPECT_EQ(hard[0]->note, 89);
             EXPECT_EQ(hard[1]->note, 89);
             EXPECT_EQ(hard[2]->note, 84);
         }},
        {"the old track name T1 GEMS",
         [](const fs::path& d) {
             fs::create_directories(d);
             // An Expert part under the track name "T1 GEMS" must be read in full: all 16 notes at
             // level 3.
             playerfix::WriteExpertOnlyMid(d / "notes.mid", 16, 120, 8, "T1 GEMS");
             playerfix::WriteTone(d / "song.ogg", Kind::Ogg, 10, 220);
         },
         [](const ImportResult& r) { EXPECT_EQ(Level(r.folder, 3).size(), 16u); }},
        {"a zipped song folder",
         [](const fs::path& d) {
             // The zip is written as d plus ".zip" beside d, which itself is never made, so only
             // its parent folder is created.
             fs::path inner = d.parent_path() / "zipped";
             fs::remove_all(inner);
             songfix::WriteFolder(inner, "chart");
             fs::create_directories(d.parent_path());
             // Every entry sits under "My Song/", one folder deep, as downloaded archives often
             // are.
             ASSERT_TRUE(playerfix::ZipFolder(inner, d.string() + ".zip", "My Song/"));
         },
         [](const ImportResult& r) {
             EXPECT_EQ(r.name, "Fixture Song");
             EXPECT_EQ(Level(r.folder, 3).size(), 9u);
         }},
        {"a .zip with an entry outside its folder",
         [](const fs::path& d) {
             fs::path inner = d.parent_path() / "zipped";
             fs::remove_all(inner);
             songfix::WriteFolder(inner, "chart");
             // The "../../" prefix places every entry above the archive's root, and such an entry
             // must refuse the whole import.
             ASSERT_TRUE(playerfix::ZipFolder(inner, d.string() + ".zip", "../../"));
         },
         nullptr, "outside its folder"},
        {"a stem that is not audio",
         [](const fs::path& d) {
             ChartOnly(d);
             // A few header bytes with no audio behind them: the refusal must name the stem by its
             // file name.
             songfix::WriteText(d / "bass.ogg", "RIFF....WAVEfmt ");
         },
         nullptr, "bass.ogg is not a readable audio file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh TempDir for each case, so that no files are shared between cases.
        TempDir tmp;
        fs::path src = tmp.path / "in" / "song";
        c.make(src);
        // When a case wrote an archive, the .zip file is imported instead of the folder.
        const std::string source = fs::exists(src.string() + ".zip") ? src.string() + ".zip" : src.string();
        ImportResult r = Import(source, (tmp.path / "songs").string());
        if (c.reason) {
            EXPECT_FALSE(r.ok);
            EXPECT_NE(r.reason.find(c.reason), std::string::npos) << r.reason;
            // A refused import leaves the songs folder empty.
            EXPECT_TRUE(fs::is_empty(tmp.path / "songs"));
            continue;
        }
        ASSERT_TRUE(r.ok) << r.reason;
        for (const char* f : {"notes.mid", "guitar.ogg", "song.ogg", "song.ini"})
            EXPECT_TRUE(fs::exists(fs::path(r.folder) / f)) << f;
        // Every written track is one the game plays: Ogg Vorbis, one or two channels.
        for (const char* f : {"guitar.ogg", "song.ogg"}) {
            SF_INFO info = playerfix::Info(fs::path(r.folder) / f);
            EXPECT_EQ(info.format, SF_FORMAT_OGG | SF_FORMAT_VORBIS) << f;
            EXPECT_LE(info.channels, 2) << f;
        }
        if (c.check) c.check(r);
        // Nothing half-made is left beside the song.
        EXPECT_EQ(std::distance(fs::directory_iterator(tmp.path / "songs"), fs::directory_iterator()), 1);
    }
}

// Two songs of one title by different artists both import; the second gets
// its artist in the folder name, a third of the same artist a number.
TEST(PlayerFolders, SameTitlesGetTheArtistThenANumber) {
    TempDir tmp;
    const fs::path songs = tmp.path / "songs";
    std::vector<std::string> names;
    for (const char* artist : {"First Band", "Second Band", "Second Band"}) {
        fs::path src = tmp.path / "src";
        // The source is cleared each time, so the next song.ini replaces the previous one's
        // without leftovers.
        fs::remove_all(src);
        songfix::WriteFolder(src, "mid");
        songfix::WriteText(src / "song.ini", std::string("[song]\nname = Same Title\nartist = ") + artist + "\n");
        ImportResult r = Import(src.string(), songs.string());
        ASSERT_TRUE(r.ok) << r.reason;
        names.push_back(r.name);
    }
    // The first title is taken as it is; a clash with another artist adds the artist; a clash with
    // that name too adds a number.
    EXPECT_EQ(names, (std::vector<std::string>{"Same Title", "Same Title (Second Band)", "Same Title (Second Band) 2"}));
}

// A quit during an import leaves a hidden folder; the next import removes
// those whose process is gone and keeps a running one's.
TEST(PlayerFolders, HalfWrittenImportsOfAStoppedProcessAreCleared) {
    TempDir tmp;
    const fs::path songs = tmp.path / "songs";
    // The child exits at once and waitpid reaps it, so its pid names no running process when the
    // import looks.
    pid_t gone = fork();
    if (gone == 0) _exit(0);
    int status = 0;
    waitpid(gone, &status, 0);
    // Hidden folders are named .import-<pid>-<n>; the one under this test's own pid stands for an
    // import still running.
    fs::create_directories(songs / (".import-" + std::to_string(gone) + "-1"));
    fs::create_directories(songs / (".import-" + std::to_string(getpid()) + "-999"));
    songfix::WriteFolder(tmp.path / "src", "mid");
    ImportResult r = Import((tmp.path / "src").string(), songs.string());
    ASSERT_TRUE(r.ok) << r.reason;
    EXPECT_FALSE(fs::exists(songs / (".import-" + std::to_string(gone) + "-1")));
    EXPECT_TRUE(fs::exists(songs / (".import-" + std::to_string(getpid()) + "-999")));
}

// Sustains become long notes by their length in beats (a third of a beat,
// or song.ini's sustain_cutoff_threshold in ticks), so a fast song's short
// tails and a slow song's long ones are judged alike.
TEST(PlayerFolders, SustainsAreJudgedByTheBeat) {
    struct Case {
        const char* what;
        double bpm;
        int64_t sustainTicks;  // at 480 per beat
        int64_t cutoff;        // -1: a third of a beat
        bool longNote;
    };
    // At 480 ticks a beat, a third of a beat is 160 ticks: 120 ticks stay short even though they
    // last 250 ms at 60 bpm, and 240 ticks are long even though they last 125 ms at 240 bpm; a
    // given cutoff replaces the 160, so 240 falls under 300 and over 200.
    const Case cases[] = {
        {"a quarter beat at 60 bpm (250 ms)", 60, 120, -1, false},
        {"a half beat at 240 bpm (125 ms)", 240, 240, -1, true},
        {"a half beat under a cutoff of 300 ticks", 120, 240, 300, false},
        {"a half beat over a cutoff of 200 ticks", 120, 240, 200, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FiveLaneChart chart;
        chart.resolution = 480;
        chart.tempos = {TempoPoint{0, uint32_t(60000000.0 / c.bpm)}};
        // A second note four beats later follows the sustained one at beat 8.
        chart.notes[kExpert] = {LaneNote{480 * 8, c.sustainTicks, 1}, LaneNote{480 * 12, 0, 2}};
        Conversion conv;
        std::string why;
        ASSERT_TRUE(ConvertFiveLane(chart, 0, 0, conv, why, c.cutoff)) << why;
        EXPECT_EQ(conv.events[2].front().lengthMs > 0, c.longNote) << conv.events[2].front().lengthMs;
    }
}

// Notes outside the music are counted once, not once per level made from them.
TEST(PlayerFolders, NotesLeftOutAreCountedOnce) {
    FiveLaneChart chart;
    chart.resolution = 480;
    chart.tempos = {TempoPoint{0, 500000}};
    // At 500 ms a beat the notes start at 4 s, 20 s and 20.5 s; with 10000 as the third argument,
    // the last two fall past it.
    chart.notes[kExpert] = {LaneNote{480 * 8, 0, 1}, LaneNote{480 * 40, 0, 2}, LaneNote{480 * 41, 0, 4}};
    Conversion conv;
    std::string why;
    ASSERT_TRUE(ConvertFiveLane(chart, 0, 10000, conv, why)) << why;
    // Several levels are made from the one Expert part, yet each dropped note is counted once.
    EXPECT_EQ(conv.droppedLate, 2);
}

}  // namespace
