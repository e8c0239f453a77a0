// Any MIDI file as a song: the lead is the melody, the chart comes from the
// content build's generator and the two stems from the synthesizer.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "game/midi.h"
#include "gm_fixture.h"
#include "import/importer.h"
#include "import/midiimport.h"
#include "song_fixtures.h"
#include "support.h"

namespace fs = std::filesystem;
using namespace songimport;
using testsupport::TempDir;

namespace {

// The fixture's General MIDI song is parsed once and each --lead value is tried against it: an
// empty value picks the melody, while a number or a name picks that track; every refused value
// must leave a reason that quotes "Lead Guitar".
TEST(MidiLead, TheMelodyIsChosenOrTheNamedTrack) {
    std::vector<uint8_t> bytes = songfix::GeneralMidiSong();
    MidiSong song;
    std::string why;
    ASSERT_TRUE(ReadMidi(bytes.data(), bytes.size(), song, why)) << why;
    struct Case {
        std::string lead;
        std::string track;  // expected name; empty: refused
    };
    // Numbers count tracks from 1, and "pad" finding "Pad" means names are matched without regard
    // to case; drums, absent names and numbers past the last track are refused.
    const Case cases[] = {
        {"", "Lead Guitar"}, {"4", "Bass"}, {"pad", "Pad"}, {"6", "Lead Guitar"},  // track 1 is the tempo map
        {"Drums", ""},                                                             // drums are never a lead
        {"Flute", ""},       {"9", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("--lead " + c.lead);
        MidiPart p;
        bool ok = ChooseLead(song, c.lead, p, why);
        EXPECT_EQ(ok, !c.track.empty()) << why;
        if (ok) {
            EXPECT_EQ(p.name, c.track);
        } else {
            EXPECT_NE(why.find("\"Lead Guitar\""), std::string::npos) << why;
        }
    }
}

// At 480 ticks a beat, 500000 µs a beat is 500 ms a beat until tick 960, then 250 ms: tick 1440 is
// 1000 + 250 = 1250 ms, and tick 1200, half a beat past the change, is 1000 + 125 = 1125 ms.
TEST(MidiLead, TempoMapTimesEveryTick) {
    TempoMap map(480, {{0, 500000}, {960, 250000}});
    const std::pair<int64_t, double> cases[] = {{0, 0}, {480, 500}, {960, 1000}, {1440, 1250}, {1200, 1125}};
    for (auto& [tick, ms] : cases) EXPECT_DOUBLE_EQ(map.Ms(tick), ms) << tick;
}

// Both the default sound font must be readable and a fluidsynth command must be found by the
// shell; without either the import test is skipped, not failed.
bool HaveSynth() {
    return access(DefaultSoundFont().c_str(), R_OK) == 0 && std::system("command -v fluidsynth >/dev/null 2>&1") == 0;
}

TEST(MidiImport, AGeneralMidiFileBecomesASong) {
    if (!HaveSynth()) GTEST_SKIP() << "fluidsynth or the General MIDI sound font is missing";
    TempDir tmp;
    std::vector<uint8_t> bytes = songfix::GeneralMidiSong(10);
    songfix::WriteText(tmp.path / "My Tune.mid", std::string(bytes.begin(), bytes.end()));
    std::vector<float> steps;
    ImportOptions o;
    o.progress = [&](float f, const std::string&) { steps.push_back(f); };
    ImportResult r = Import((tmp.path / "My Tune.mid").string(), (tmp.path / "songs").string(), o);
    ASSERT_TRUE(r.ok) << r.reason;
    EXPECT_EQ(r.name, "My Tune");
    EXPECT_NE(r.notes.find("Lead Guitar"), std::string::npos) << r.notes;
    // Progress fractions may never go back, and the last one reported must be exactly 1.
    EXPECT_TRUE(std::is_sorted(steps.begin(), steps.end()));
    ASSERT_FALSE(steps.empty());
    EXPECT_EQ(steps.back(), 1.0f);
    double guitar = OggSeconds(r.folder + "/guitar.ogg"), backing = OggSeconds(r.folder + "/song.ogg");
    EXPECT_GT(guitar, 9.5);
    // Both stems are rendered from one ten-second song, so their lengths may differ by at most 10
    // ms.
    EXPECT_NEAR(guitar, backing, 0.01);
    size_t before = 0, easiest = 0;
    for (int c = 1; c <= 3; ++c) {
        TMidiFile m;
        m.Diagnostics = nullptr;
        m.Errors = nullptr;
        m.Load(r.folder + "/notes.mid", c);
        ASSERT_TRUE(m.Error.empty()) << m.Error;
        // Each complexity must hold at least as many notes as the one below it.
        EXPECT_GE(m.notes.size(), before) << "complexity " << c << " is sparser than the one below";
        before = m.notes.size();
        if (c == 1) easiest = before;
        for (auto& n : m.notes) EXPECT_LT(n->StartTime, guitar * 1000);
    }
    // The easiest level must have notes, yet fewer than complexity 3, so thinning took place.
    EXPECT_GT(easiest, 0u);
    EXPECT_LT(easiest, before);
}

}  // namespace
