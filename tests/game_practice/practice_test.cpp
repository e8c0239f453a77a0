// Practice without a screen: section markers in a chart (and that play never
// sees them), cutting a song into sections with the fallbacks for bad
// markers, the passes of a loop, the speed-up ramp, the practice speeds a
// settings file may hold, and the file of best speeds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/settings.h"
#include "game/midi.h"
#include "game/midiwrite.h"
#include "game/practice.h"
#include "platform/stream.h"
#include "support.h"

using practice::Meter;
using practice::Section;

namespace {

// A chart of a few notes at 120 bpm (500 ms a beat), with marker and text
// events added by the caller on the first track.
std::vector<uint8_t> Chart(const std::vector<std::pair<int64_t, std::pair<uint8_t, std::string>>>& texts,
                           int beatsPerBar = 0) {
    smf::Song song;
    song.tempos.push_back({0, 500000});
    smf::Track& t = song.AddTrack("chart");
    // Meta 0x58 is the time signature: beats per bar, the denominator as a power of two (2 means
    // quarter notes), 24 MIDI clocks a click, and 8 thirty-second notes a quarter.
    if (beatsPerBar > 0) t.Meta(0, 0x58, {uint8_t(beatsPerBar), 2, 24, 8});
    // Each text becomes a meta event of the type paired with it (0x01 text, 0x06 marker), with its
    // bytes copied without a terminator.
    for (const auto& [tick, m] : texts) t.Meta(tick, m.first, std::vector<uint8_t>(m.second.begin(), m.second.end()));
    // Eight short notes fall a beat apart from tick 3840 (4000 ms), their pitches cycling through
    // 84 to 88.
    for (int i = 0; i < 8; ++i) t.Note(480 * (8 + i), 60, 84 + i % 5, 70);
    return smf::Write(song);
}

TMidiFile Read(const std::vector<uint8_t>& bytes) {
    TMidiFile f;
    f.Diagnostics = nullptr;
    f.Errors = nullptr;
    f.LoadFromBytes(bytes.data(), bytes.size(), 0, "test");
    return f;
}

std::vector<TMidiSection> Markers(std::initializer_list<std::pair<const char*, int>> list) {
    std::vector<TMidiSection> out;
    for (auto& [name, ms] : list) out.push_back(TMidiSection{name, 0, ms});
    return out;
}

std::string Describe(const std::vector<Section>& s) {
    std::string out;
    for (const Section& x : s) {
        // Sections cut from bars have no name and show as # with their first bar, counted from 1;
        // every entry ends in a space, as the expected strings do.
        if (x.name.empty())
            out += "#" + std::to_string(x.firstBar);
        else
            out += x.name;
        out += "@" + std::to_string(x.startMs) + "-" + std::to_string(x.endMs) + " ";
    }
    return out;
}

}  // namespace

TEST(PracticeMarkers, TheReaderKeepsSectionMarkersAndPlaySeesTheSameChart) {
    const auto plain = Read(Chart({}));
    const auto marked = Read(Chart({{0, {0x06, "section intro"}},
                                    {1920, {0x01, "[section verse_1]"}},
                                    {3840, {0x06, "[prc_chorus]"}},
                                    {4800, {0x01, "a comment, not a section"}},
                                    {5760, {0x01, "  section   bridge  "}}}));
    // Marker and text events must not move or change any note that play reads.
    ASSERT_EQ(marked.notes.size(), plain.notes.size());
    for (size_t i = 0; i < plain.notes.size(); ++i) {
        EXPECT_EQ(marked.notes[i]->StartTime, plain.notes[i]->StartTime);
        EXPECT_EQ(marked.notes[i]->note, plain.notes[i]->note);
    }
    // At 480 ticks to a 500 ms beat, tick 1920 is 2000 ms. Both type 0x06 and type 0x01 texts
    // count; brackets and the prc_ prefix are stripped, underscores become spaces, and runs of
    // spaces collapse. The text at 4800 is no section.
    ASSERT_EQ(marked.Sections.size(), 4u);
    const char* names[] = {"intro", "verse 1", "chorus", "bridge"};
    const int ms[] = {0, 2000, 4000, 6000};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(marked.Sections[i].name, names[i]);
        EXPECT_EQ(marked.Sections[i].StartTime, ms[i]);
    }
    // Without a time-signature event, a bar has four beats.
    EXPECT_EQ(marked.BeatsPerBar, 4);
    EXPECT_EQ(Read(Chart({}, 3)).BeatsPerBar, 3);
}

TEST(PracticeMarkers, TextsThatAreNotSectionsAreNotNames) {
    // These give an empty name: a bare keyword, a word that only begins with section, prc_ outside
    // brackets, and other bracketed text.
    for (const char* text : {"", "section", "[section]", "sections", "prc_verse", "[lighting (chase)]", "[section    ]"})
        EXPECT_EQ(MidiSectionName(text), "") << text;
    EXPECT_EQ(MidiSectionName("[prc_guitar_solo_a]"), "guitar solo a");
    // Names are cut to 64 characters.
    EXPECT_EQ(MidiSectionName(std::string(300, 'x').insert(0, "section ")).size(), 64u);
}

TEST(PracticeSections, AreCutByMarkersWithFallbacksForBadOnes) {
    const Meter m;  // 500 ms a beat, 2 s a bar
    struct Case {
        const char* what;
        std::vector<TMidiSection> markers;
        int songMs;
        const char* expected;
    } cases[] = {
        {"in order", Markers({{"intro", 0}, {"verse", 8000}, {"chorus", 24000}}), 40000,
         "intro@0-8000 verse@8000-24000 chorus@24000-40000 "},
        {"out of order: taken in time order", Markers({{"chorus", 24000}, {"intro", 0}, {"verse", 8000}}), 40000,
         "intro@0-8000 verse@8000-24000 chorus@24000-40000 "},
        {"past the end: dropped", Markers({{"intro", 0}, {"verse", 8000}, {"outro", 40000}, {"x", 90000}}), 40000,
         "intro@0-8000 verse@8000-40000 "},
        {"zero length: the last one at that time names it", Markers({{"intro", 0}, {"verse", 8000}, {"solo", 8000}}),
         40000, "intro@0-8000 solo@8000-40000 "},
        {"first marker after a bar: an unnamed part before it", Markers({{"verse", 6000}}), 20000,
         "#1@0-6000 verse@6000-20000 "},
        {"first marker within a bar: starts the song", Markers({{"verse", 1500}}), 20000, "verse@0-20000 "},
        {"no markers: every four bars, a short tail joined", {}, 35000,
         "#1@0-8000 #5@8000-16000 #9@16000-24000 #13@24000-32000 #17@32000-35000 "},
        {"no markers: a tail under two bars joins the last", {}, 33000,
         "#1@0-8000 #5@8000-16000 #9@16000-24000 #13@24000-33000 "},
        {"only markers past the end: by bars", Markers({{"outro", 50000}}), 10000, "#1@0-10000 "},
    };
    // Bars of 2000 ms decide the fallbacks. A first marker at 6000 ms leaves an unnamed part
    // before it, while one at 1500 ms moves to 0. Without markers the song is cut every 8000 ms; a
    // 3000 ms tail stays its own section, but a 1000 ms tail joins the last one.
    for (const Case& c : cases) EXPECT_EQ(Describe(practice::MakeSections(c.markers, c.songMs, m)), c.expected) << c.what;
    // A song of 0 ms has no sections, whatever its markers.
    EXPECT_TRUE(practice::MakeSections(Markers({{"intro", 0}}), 0, m).empty());
}

TEST(PracticeSections, ThePassStartsABarEarlyWithACountInOnTheBeats) {
    const Meter m{600, 4};  // 100 bpm: a bar of 2400 ms
    const auto secs = practice::MakeSections(Markers({{"intro", 0}, {"verse", 9600}, {"chorus", 19200}}), 30000, m);
    // Sections 1 to 2 run from 9600 to the chorus end at 30000, after a lead-in of one 2400 ms bar
    // from 7200 with a count-in on each 600 ms beat.
    const practice::Pass p = practice::MakePass(secs, 1, 2, m);
    EXPECT_EQ(p.leadInMs, 7200);
    EXPECT_EQ(p.fromMs, 9600);
    EXPECT_EQ(p.toMs, 30000);
    EXPECT_EQ(p.countIn, (std::vector<double>{7200, 7800, 8400, 9000}));
    // The first section has no bar before it: no count-in.
    const practice::Pass first = practice::MakePass(secs, 0, 0, m);
    EXPECT_EQ(first.leadInMs, 0);
    EXPECT_TRUE(first.countIn.empty());
    // Half a bar in: the beats that fit.
    EXPECT_EQ(practice::MakePassMs(1200, 5000, m).countIn, (std::vector<double>{0, 600}));
}

TEST(PracticeSections, AreFoundBySecondsAndByName) {
    const Meter m;
    const auto secs = practice::MakeSections(
        Markers({{"intro", 0}, {"verse", 8000}, {"chorus", 16000}, {"verse", 24000}, {"chorus", 32000}}), 40000, m);
    size_t a = 0, b = 0;
    // 10 s lies in the verse (8000–16000) and 20 s in the first chorus, so the result is sections
    // 1 to 2.
    ASSERT_TRUE(practice::SectionsForSeconds(secs, 10, 20, a, b));
    EXPECT_EQ(a, 1u);
    EXPECT_EQ(b, 2u);
    ASSERT_TRUE(practice::SectionsForSeconds(secs, 0, 16, a, b));  // ends where the chorus starts
    EXPECT_EQ(b, 1u);
    // Rejected: an empty or reversed range, a negative start, a start at the 40 s end, and an end
    // past it.
    for (auto [from, to] : {std::pair{20.0, 20.0}, {30.0, 10.0}, {-1.0, 5.0}, {40.0, 45.0}, {0.0, 60.0}})
        EXPECT_FALSE(practice::SectionsForSeconds(secs, from, to, a, b)) << from << ".." << to;
    // Repeated names are numbered in time order, and a name used once stays plain.
    EXPECT_EQ(practice::NumberedNames(secs),
              (std::vector<std::string>{"intro", "verse 1", "chorus 1", "verse 2", "chorus 2"}));
    size_t i = 0;
    // Case is ignored, and a bare repeated name finds its first section, chorus 1 at index 2.
    EXPECT_TRUE(practice::SectionByName(secs, "Chorus 2", i));
    EXPECT_EQ(i, 4u);
    EXPECT_TRUE(practice::SectionByName(secs, "chorus", i));
    EXPECT_EQ(i, 2u);
    EXPECT_FALSE(practice::SectionByName(secs, "solo", i));
}

TEST(PracticeRamp, RisesAfterACleanPassAndFallsAfterAFailedOneWithinItsBounds) {
    // Accuracy is the whole percent of notes caught, and 0 for a pass with no notes.
    auto pass = [](int notes, int caught) {
        practice::PassResult r;
        r.notes = notes;
        r.caught = caught;
        r.accuracy = notes ? caught * 100 / notes : 0;
        return r;
    };
    const practice::Ramp on{true, 100, 50, 100}, lenient{true, 90, 60, 120}, off{false, 100, 50, 100};
    struct Case {
        int speed;
        practice::PassResult r;
        practice::Ramp ramp;
        int next;
    } cases[] = {
        {75, pass(40, 40), on, 80},  {75, pass(40, 39), on, 70},        {100, pass(40, 40), on, 100},
        {50, pass(40, 0), on, 50},   {75, pass(40, 37), lenient, 80},   {60, pass(40, 30), lenient, 60},
        {75, pass(40, 40), off, 75}, {75, pass(0, 0), on, 75},          {140, pass(40, 40), lenient, 120},
    };
    // Speeds move in steps of 5: 75 rises to 80 at 100 % and falls to 70 at 97 %. With the second
    // number at 90, 92 % counts as clean. The last two act as bounds: 60 - 5 stops at 60, and 140
    // drops to 120. An off ramp or an empty pass keeps the speed.
    for (const Case& c : cases)
        EXPECT_EQ(practice::NextSpeed(c.speed, c.r, c.ramp), c.next)
            << c.speed << " % after " << c.r.caught << "/" << c.r.notes << " (clean at " << c.ramp.cleanAt << ")";
}

TEST(PracticeSettings, SpeedsOutOfRangeOrBetweenStepsTakeTheNearestOne) {
    struct Case {
        double in;
        int lo, hi, out;
    } cases[] = {{75, 50, 150, 75},  {77, 50, 150, 75}, {78, 50, 150, 80},  {30, 50, 150, 50},   {400, 50, 150, 150},
                 {-5, 50, 150, 50},  {90, 60, 80, 80},  {52, 53, 150, 55},  {1e300, 50, 150, 150}};
    // Speeds snap to steps of 5 inside the bounds: 77 goes to 75 and 78 to 80. A bound that is no
    // step (53) gives the first step inside it, 55, and 1e300 clamps to the top.
    for (const Case& c : cases) EXPECT_EQ(settings::NearestPracticeSpeed(c.in, c.lo, c.hi), c.out) << c.in;

    testsupport::TempDir dir;
    dir.Write("settings.ini",
              "practice_speed=33\npractice_ramp=1\npractice_ramp_min=90\npractice_ramp_max=70\npractice_clean=140\n"
              "practice_future=7\n");
    // Practice is global, so it is reset here and at the end to keep other tests' values out.
    settings::Practice = settings::PracticeSettings{};
    ASSERT_TRUE(settings::Load(dir.File("settings.ini")));
    // 33 rises to 50, the inverted bounds resolve to 70, and a clean mark of 140 comes down to
    // 100.
    EXPECT_EQ(settings::Practice.speed, 50);
    EXPECT_TRUE(settings::Practice.ramp);
    EXPECT_EQ(settings::Practice.rampMax, 70);
    EXPECT_EQ(settings::Practice.rampMin, 70);  // the bounds the wrong way round: the lower gives way
    EXPECT_EQ(settings::Practice.cleanAt, 100);
    ASSERT_TRUE(settings::Save(dir.File("settings.ini")));
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(plat::ReadFileBytes(dir.File("settings.ini"), bytes));
    const std::string saved(bytes.begin(), bytes.end());
    EXPECT_NE(saved.find("practice_speed=50\n"), std::string::npos) << saved;
    // practice_future is not a field of Practice, yet it must survive the save.
    EXPECT_NE(saved.find("practice_future=7\n"), std::string::npos) << saved;
    settings::Practice = settings::PracticeSettings{};
}

TEST(PracticeBest, KeepsTheHighestSpeedPerProfileSongAndSectionAndSkipsBadLines) {
    practice::BestSpeeds best;
    // Fields are profile, song, section and speed, tab-separated. A repeated key keeps the higher
    // speed and a CRLF ending is accepted. Text speeds and short lines add nothing, while an empty
    // profile still forms a key.
    best.Parse("ann\tstory/palm_harbour\t1:verse\t70\n"
               "ann\tstory/palm_harbour\t1:verse\t65\n"
               "bob\town/x\t0:\t120\r\n"
               "ann\tstory/palm_harbour\t2:chorus\tfast\n"
               "too\tfew\tfields\n"
               "ann\tstory/palm_harbour\t3:solo\t0\n"
               "\t\t\t\t\n"
               "\town/x\t0:\t60\n");
    EXPECT_EQ(best.Get("ann", "story/palm_harbour", "1:verse"), 70);
    EXPECT_EQ(best.Get("bob", "own/x", "0:"), 120);
    EXPECT_EQ(best.Get("ann", "story/palm_harbour", "2:chorus"), 0);
    // A speed of 0 reads back like a missing entry.
    EXPECT_EQ(best.Get("ann", "story/palm_harbour", "3:solo"), 0);
    EXPECT_EQ(best.Get("", "own/x", "0:"), 60) << "a game without a profile keeps its speeds too";
    // Record reports whether the speed beat the stored best: 60 is under 70, and 85 is over it.
    EXPECT_FALSE(best.Record("ann", "story/palm_harbour", "1:verse", 60));
    EXPECT_TRUE(best.Record("ann", "story/palm_harbour", "1:verse", 85));
    // Names with the file's separators in them stay one field.
    EXPECT_TRUE(best.Record("a\tb", "own/we\nird", "0:x\ty", 55));

    testsupport::TempDir dir;
    ASSERT_TRUE(best.Save(dir.File("PracticeBest.dat")));
    practice::BestSpeeds again;
    ASSERT_TRUE(again.Load(dir.File("PracticeBest.dat")));
    EXPECT_EQ(again.Text(), best.Text());
    EXPECT_EQ(again.Get("a\tb", "own/we\nird", "0:x\ty"), 55);
    // A missing file loads successfully and replaces what was loaded before with an empty table.
    EXPECT_TRUE(again.Load(dir.File("missing.dat")));
    EXPECT_EQ(again.Text(), "");
}
