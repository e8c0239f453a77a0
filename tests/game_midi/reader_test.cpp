// The chart reader: timing, the velocity code, melody chains, the one event
// per instant rule, Note Off matching, running status, and bad files.
#include <gtest/gtest.h>

#include <fstream>

#include "chart_util.h"
#include "platform/stream.h"
#include "support.h"

using charttest::Append;
using charttest::File;
using charttest::Header;
using charttest::RawTrack;
using charttest::Read;

namespace {

// One chart track at 480 ticks per quarter note and 120 bpm (1 tick = 1.0417 ms).
smf::Song Song480(uint32_t tempo = 500000) {
    // A tempo of 0 adds no Set Tempo event, which leaves the reader on its default.
    smf::Song s;
    s.ppqn = 480;
    if (tempo) s.tempos.push_back({0, tempo});
    return s;
}

// Every test built from a Song feeds the reader bytes laid out by the project's own writer.
std::vector<uint8_t> Bytes(const smf::Song& s) { return smf::Write(s); }

// Counts only newline characters, so a final line without one is not counted; the error tests use
// this to require exactly one line.
int CountLines(const std::string& s) {
    int n = 0;
    for (char c : s) n += c == '\n';
    return n;
}

}  // namespace

// --- low-level reads ---

TEST(MidiCursor, VariableLengthQuantities) {
    // For each byte string: the value read, how far pos moved, and whether the cursor ran past the
    // end.
    struct Case {
        std::vector<uint8_t> bytes;
        int64_t value;
        size_t consumed;
        bool overrun;
    } cases[] = {
        {{0x00}, 0, 1, false},
        {{0x7F}, 127, 1, false},
        {{0x81, 0x00}, 128, 2, false},
        {{0xC0, 0x00}, 8192, 2, false},
        {{0xFF, 0x7F}, 16383, 2, false},
        {{0x81, 0x80, 0x00}, 16384, 3, false},
        {{0xFF, 0xFF, 0xFF, 0x7F}, 0x0FFFFFFF, 4, false},
        // A fifth byte is never part of the number, even when the fourth says "more".
        {{0xFF, 0xFF, 0xFF, 0xFF, 0x7F}, 0x0FFFFFFF, 4, false},
        {{0x81}, 1, 1, true},
        {{}, 0, 0, true},
    };
    // A fresh cursor for each case, so pos always starts at 0. Worked case: 0x81 gives 1 with its
    // continue bit set, then 0x00 gives 1*128+0 = 128 after two bytes. A lone 0x81 keeps the 1 it
    // read but sets overrun.
    for (const Case& c : cases) {
        TMidiCursor in(c.bytes.data(), c.bytes.size());
        EXPECT_EQ(in.ReadVarLen(), c.value) << testing::PrintToString(c.bytes);
        EXPECT_EQ(in.pos, c.consumed) << testing::PrintToString(c.bytes);
        EXPECT_EQ(in.overrun, c.overrun) << testing::PrintToString(c.bytes);
    }
}

// get32 and get16 read big-endian, so 12 34 56 78 becomes 0x12345678.
TEST(MidiCursor, BigEndianWordsEventDataAndBoundedSkips) {
    std::vector<uint8_t> b = {0x12, 0x34, 0x56, 0x78, 0xAB, 0xCD, 0x02, 0x01, 0xAB, 0x05};
    TMidiCursor in(b.data(), b.size());
    EXPECT_EQ(in.get32(), 0x12345678);
    EXPECT_EQ(in.get16(), 0xABCD);
    // ReadEventData first takes the length byte 0x02, then prints the two bytes that follow as "$"
    // hex pairs, each followed by a space, leaving 0x05 unread.
    EXPECT_EQ(in.ReadEventData(), "$01 $AB ");
    EXPECT_FALSE(in.overrun);
    in.Skip(5);  // only one byte is left
    // An over-long Skip stops at the end and sets overrun instead of moving pos past the buffer,
    // and Byte() at the end returns 0.
    EXPECT_TRUE(in.overrun);
    EXPECT_EQ(in.pos, b.size());
    EXPECT_EQ(in.Byte(), 0);
}

// --- timing ---

TEST(MidiReader, TicksBecomeMillisecondsAndLengthsThirtyMsUnits) {
    // Worked row: at 480 ticks per quarter and 500000 µs per quarter, tick 960 is
    // 960*500000/480000 = 1000 ms. A 480-tick length is 500 ms, and 500/30 truncates to 16 units.
    // At 60 bpm the 96-tick length is 1000 ms, giving 33 units.
    struct Case {
        const char* what;
        int ppqn;
        int64_t tempo;  // -1: no Set Tempo event
        int64_t tick, length;
        int start, units;
    } cases[] = {
        {"quarter notes at 120 bpm", 480, 500000, 960, 480, 1000, 16},
        {"no tempo event means 120 bpm", 480, -1, 960, 480, 1000, 16},
        {"a zero tempo is read as the default", 480, 0, 960, 480, 1000, 16},
        {"60 bpm", 96, 1000000, 96, 96, 1000, 33},
        {"truncated, not rounded", 480, 500000, 1, 0, 1, 0},
        {"240 bpm", 480, 250000, 960, 960, 500, 16},
    };
    for (const Case& c : cases) {
        smf::Song s;
        s.ppqn = c.ppqn;
        if (c.tempo >= 0) s.tempos.push_back({0, uint32_t(c.tempo)});
        s.AddTrack().Note(c.tick, c.length, 84, 100);
        Read r(Bytes(s));
        ASSERT_EQ(r.notes().size(), 1u) << c.what;
        EXPECT_EQ(r.notes()[0]->StartTime, c.start) << c.what;
        EXPECT_EQ(r.notes()[0]->Length, c.units) << c.what;
        // Tempo holds µs per quarter note as a float, and both a missing and a zero tempo leave it
        // at 500000.
        EXPECT_EQ(r->Tempo, c.tempo > 0 ? float(c.tempo) : 500000.0f) << c.what;
    }
}

// The reader times every event with the final tempo, not with a tempo map. With 250000 in force,
// tick 960 becomes 960*250000/480000 = 500 ms and tick 2880 becomes 1500 ms. Both tempo entries
// still appear in Info.tempos with their ticks.
TEST(MidiReader, EveryEventIsTimedWithTheLastTempoOfTheFile) {
    smf::Song s = Song480();
    s.tempos.push_back({1920, 250000});  // doubles the speed halfway
    s.AddTrack().Note(960, 0, 84, 70).Note(2880, 0, 85, 70);
    Read r(Bytes(s));
    EXPECT_EQ(r->Tempo, 250000.0f);
    EXPECT_EQ(r.times(), (std::vector<int>{500, 1500}));
    ASSERT_EQ(r->Info.tempos.size(), 2u);
    EXPECT_EQ(r->Info.tempos[1].tick, 1920);
}

TEST(MidiReader, SmpteDivisionCountsFramesNotBeats) {
    // 25 frames per second of 40 ticks: 1000 ticks per second, whatever the tempo.
    RawTrack u;
    u.Ev(0, {0xFF, 0x51, 0x03, 0x0F, 0x42, 0x40});  // a tempo, which must not matter
    // A delta written by hand exactly as Delta would write it; 1500 needs two bytes.
    smf::PutVarLen(u.bytes, 1500);
    u.Bytes({0x90, 84, 100});
    smf::PutVarLen(u.bytes, 600);
    u.Bytes({0x80, 84, 0}).End();
    Read r(File(0xE728, {u}));
    ASSERT_EQ(r.notes().size(), 1u);
    EXPECT_EQ(r.notes()[0]->StartTime, 1500);
    // 600 ticks are 600 ms, and 600/30 gives 20 units.
    EXPECT_EQ(r.notes()[0]->Length, 20);
}

// --- the velocity code ---

TEST(MidiReader, VelocityCodeBands) {
    // Each row sits at an edge of a band. 0 to 29 sets nothing. 30 is plain, and 31 to 59 marks a
    // line start. 60 to 89 is plain, 90 to 120 is plain with the length kept, and 121 to 127 is
    // plain and starred.
    struct Case {
        int velocity;
        int single, startLine, length, starred;
    } cases[] = {
        {0, 0, 0, 0, 0},  {29, 0, 0, 0, 0},  {30, 1, 0, 0, 0},   {31, 0, 1, 0, 0},  {59, 0, 1, 0, 0},  {60, 1, 0, 0, 0},
        {89, 1, 0, 0, 0}, {90, 1, 0, 16, 0}, {120, 1, 0, 16, 0}, {121, 1, 0, 0, 1}, {127, 1, 0, 0, 1},
    };
    // The same code applies to all three numbers, but only note 89 is counted in FretsCount.
    for (int note : {84, 88, 89}) {
        for (const Case& c : cases) {
            smf::Song s = Song480();
            // Every note lasts 480 ticks (500 ms, 16 units), so the Length column shows which band
            // keeps a duration.
            s.AddTrack().Note(960, 480, note, c.velocity);
            Read r(Bytes(s));
            ASSERT_EQ(r.notes().size(), 1u);
            const TMidiNote& n = *r.notes()[0];
            std::string what = "note " + std::to_string(note) + " velocity " + std::to_string(c.velocity);
            EXPECT_EQ(n.single, c.single) << what;
            EXPECT_EQ(n.StartLine, c.startLine) << what;
            EXPECT_EQ(n.Length, c.length) << what;
            EXPECT_EQ(n.Starred, c.starred) << what;
            EXPECT_EQ(n.velocity, c.velocity) << what;
            EXPECT_EQ(r->StarredCount, c.starred) << what;
            EXPECT_EQ(r->FretsCount, note == 89 ? 1 : 0) << what;
        }
    }
}

// Velocities 31 to 59 open a chain, and velocities below 30 continue it through next_. A plain
// note is never linked forward, yet it takes the StartLine mark when a low velocity follows it.
// Bonuses (91) and lights (92) are passed over by the chain, while frets (89) join it.
TEST(MidiReader, MelodyChains) {
    struct Ev {
        int note, velocity;
    };
    struct Case {
        const char* what;
        std::vector<Ev> events;
        std::vector<int> single, startLine;
        std::vector<std::pair<int, int>> links;  // next_ of first is second (indices in notes)
    } cases[] = {
        {"opened chain of three", {{84, 45}, {85, 10}, {86, 10}}, {0, 0, 0}, {1, 0, 0}, {{0, 1}, {1, 2}}},
        {"a plain note before low velocities is marked but not linked",
         {{84, 70}, {85, 10}, {86, 10}},
         {1, 0, 0},
         {1, 0, 0},
         {{1, 2}}},
        {"a chain may begin unopened", {{84, 10}, {85, 10}}, {0, 0}, {0, 0}, {{0, 1}}},
        {"an opener starts a new chain",
         {{84, 45}, {85, 10}, {86, 45}, {87, 10}},
         {0, 0, 0, 0},
         {1, 0, 1, 0},
         {{0, 1}, {2, 3}}},
        {"a plain note ends a chain", {{84, 45}, {85, 10}, {86, 70}, {87, 10}}, {0, 0, 1, 0}, {1, 0, 1, 0}, {{0, 1}}},
        {"bonuses and lights are not part of the chain",
         {{84, 45}, {91, 10}, {92, 10}, {85, 10}},
         {0, 0, 0, 0},
         {1, 0, 0, 0},
         {{0, 3}}},
        {"frets are", {{84, 45}, {89, 10}, {85, 10}}, {0, 0, 0}, {1, 0, 0}, {{0, 1}, {1, 2}}},
        {"a long note gets the mark when a low velocity follows",
         {{84, 45}, {85, 100}, {86, 10}},
         {0, 1, 0},
         {1, 1, 0},
         {}},
    };
    for (const Case& c : cases) {
        smf::Song s = Song480();
        smf::Track& t = s.AddTrack();
        // Notes are 480 ticks apart so that each falls on its own millisecond and the
        // one-event-per-instant rule drops none of them.
        int64_t tick = 480;
        for (const Ev& e : c.events) {
            t.Note(tick, 0, e.note, e.velocity);
            tick += 480;
        }
        Read r(Bytes(s));
        ASSERT_EQ(r.notes().size(), c.events.size()) << c.what;
        for (size_t i = 0; i < c.single.size(); ++i) {
            EXPECT_EQ(r.notes()[i]->single, c.single[i]) << c.what << " #" << i;
            EXPECT_EQ(r.notes()[i]->StartLine, c.startLine[i]) << c.what << " #" << i;
        }
        // Turns each next_ pointer back into a pair of indices by comparing identity with the
        // entries of notes.
        std::vector<std::pair<int, int>> links;
        for (size_t i = 0; i < r.notes().size(); ++i) {
            const TMidiNoteRef& next = r.notes()[i]->next_;
            if (!next) continue;
            for (size_t j = 0; j < r.notes().size(); ++j)
                if (r.notes()[j] == next) links.push_back({int(i), int(j)});
        }
        EXPECT_EQ(links, c.links) << c.what;
    }
}

// The tail raw pointer walks the chain without adding references, so head is the only owner of the
// first node. The reset then releases all 500000 nodes in one go.
TEST(MidiNote, DroppingTheHeadOfAVeryLongChainDoesNotRecurse) {
    auto head = std::make_shared<TMidiNote>();
    TMidiNote* tail = head.get();
    for (int i = 0; i < 500000; ++i) {
        tail->next_ = std::make_shared<TMidiNote>();
        tail = tail->next_.get();
    }
    head.reset();  // a recursive unlink would overflow the stack here
    SUCCEED();
}

// --- which events are kept ---

TEST(MidiReader, ComplexityPicksOneOctave) {
    // Three difficulty octaves, each with every code 0..8, at distinct times.
    smf::Song s = Song480();
    // The octaves start at 60, 72 and 84, and each code sits at its own quarter note,
    // (o*20+k+1)*480 ticks, so no two events share an instant.
    smf::Track& t = s.AddTrack();
    const int bases[] = {60, 72, 84};
    for (int o = 0; o < 3; ++o)
        for (int k = 0; k <= 8; ++k) t.Note(int64_t(o * 20 + k + 1) * 480, 480, bases[o] + k, 70);
    // octave = 2 - complexity, so complexity 0 reads the top octave and complexity 2 reads the
    // bottom one. The kept notes are always reported as 84+k. Worked case: complexity 0, k 0 is
    // (40+0+1)*480 ticks = 41*500 = 20500 ms.
    for (int complexity : {0, 1, 2}) {
        Read r(Bytes(s), complexity);
        int octave = 2 - complexity;
        std::vector<int> numbers, times;
        // Code 6 is missing here because it is read as a message, reported as note 90. The 18
        // outside-code events are the nine codes of each of the two unchosen octaves.
        for (int k : {0, 1, 2, 3, 4, 5, 7, 8}) {
            numbers.push_back(84 + k);
            times.push_back(int(int64_t(octave * 20 + k + 1) * 480 * 500000 / 480000));
        }
        EXPECT_EQ(r.numbers(), numbers) << "complexity " << complexity;
        EXPECT_EQ(r.times(), times) << "complexity " << complexity;
        ASSERT_EQ(r->Messages.size(), 1u) << "complexity " << complexity;
        EXPECT_EQ(r->Messages[0]->note, 90);
        EXPECT_EQ(r->Info.outsideCode, 18) << "complexity " << complexity;
    }
}

// Each event is compared with the last kept one in file order. If both fall on the same
// millisecond, the later one is dropped and recorded in Info.sameInstant. At 960 ppqn, tick 1921
// is 1000.52 ms and truncates to 1000, the same instant as tick 1920.
TEST(MidiReader, OneEventPerInstant) {
    struct Ev {
        int64_t tick;
        int note;
        int track = 0;
    };
    struct Case {
        const char* what;
        int ppqn;
        std::vector<Ev> events;
        std::vector<int> keptNotes;
        int dropped;
    } cases[] = {
        {"two notes on one tick: the first in the file stays", 480, {{960, 85}, {960, 87}}, {85}, 1},
        {"ticks apart but one millisecond", 960, {{1920, 84}, {1921, 86}}, {84}, 1},
        {"a bonus takes part", 480, {{960, 91}, {960, 84}}, {91}, 1},
        {"a light takes part", 480, {{960, 92}, {960, 84}}, {92}, 1},
        {"a message does not", 480, {{960, 90}, {960, 84}}, {84}, 0},
        {"a dropped event is not the new reference", 480, {{960, 84}, {960, 85}, {960, 86}}, {84}, 2},
        {"only neighbours in file order are compared", 480, {{960, 84}, {1920, 85}, {960, 86, 1}}, {84, 85, 86}, 0},
        {"events of other difficulties are not neighbours", 480, {{960, 84}, {960, 60}, {960, 85}}, {84}, 1},
        {"across tracks", 480, {{0, 84, 0}, {960, 85, 0}, {960, 86, 1}}, {84, 85}, 1},
    };
    for (const Case& c : cases) {
        smf::Song s;
        s.ppqn = c.ppqn;
        // Both tracks are always added so that track index 1 exists. The song has no tempo, so the
        // reader's 120 bpm default applies.
        s.AddTrack();
        s.AddTrack();
        for (const Ev& e : c.events) s.tracks[size_t(e.track)].Note(e.tick, 0, e.note, 70);
        Read r(Bytes(s));
        EXPECT_EQ(r.numbers(), c.keptNotes) << c.what;
        EXPECT_EQ(int(r->Info.sameInstant.size()), c.dropped) << c.what;
    }
}

// The Note Off at tick 1440 gives its length to the most recent 84, the one begun at 960: 480
// ticks = 500 ms = 16 units. The Note Off for 86 finds no matching note and changes nothing.
TEST(MidiReader, NoteOffMatchesTheLastNoteOfTheSameNumber) {
    // Track 1 plays note 84 twice; track 2 (its own clock, another channel) ends it.
    smf::Song s = Song480();
    s.AddTrack().NoteOn(0, 84, 100).NoteOn(960, 84, 100).NoteOn(1920, 85, 100);
    s.AddTrack().NoteOff(1440, 84, 5).NoteOff(3000, 86);
    Read r(Bytes(s));
    ASSERT_EQ(r.notes().size(), 3u);
    EXPECT_EQ(r.notes()[0]->Length, 0);   // never ended
    EXPECT_EQ(r.notes()[1]->Length, 16);  // 480 ticks = 500 ms
    EXPECT_EQ(r.notes()[2]->Length, 0);   // a Note Off of another number leaves it alone
}

// The Note Off lands at 1000 ms and the note begins at 2000 ms. The negative span is not applied,
// and the length stays 0.
TEST(MidiReader, ANoteOffFromEarlierInTimeGivesNoLength) {
    // Track 2's clock restarts at 0, so its Note Off lies before the note began.
    smf::Song s = Song480();
    s.AddTrack().NoteOn(1920, 84, 100);
    s.AddTrack().NoteOff(960, 84);
    Read r(Bytes(s));
    ASSERT_EQ(r.notes().size(), 1u);
    EXPECT_EQ(r.notes()[0]->Length, 0);
}

// The velocity-100 note receives no length and takes the line-start mark from the low velocity
// that follows it. 1440 ticks gives the second note its 1500 ms start.
TEST(MidiReader, ANoteOnOfVelocityZeroIsANoteNotANoteOff) {
    // Writers that end notes with velocity-0 Note Ons produce melody notes here:
    // velocity 0 is a code of its own.
    smf::Song s = Song480();
    s.AddTrack().NoteOn(960, 84, 100).NoteOn(1440, 84, 0);
    Read r(Bytes(s));
    ASSERT_EQ(r.notes().size(), 2u);
    EXPECT_EQ(r.notes()[0]->Length, 0);
    EXPECT_EQ(r.notes()[0]->StartLine, 1);
    EXPECT_EQ(r.notes()[1]->single, 0);
    EXPECT_EQ(r.notes()[1]->StartTime, 1500);
    EXPECT_EQ(r->Info.zeroVelocityOffLike, 1);
}

// Note 90 goes to Messages with its raw velocity and is never put in notes. Its 960 ticks are 1000
// ms, and 33 whole 30-ms units are stored as 990 ms.
TEST(MidiReader, MessagesKeepTheirDurationInMilliseconds) {
    smf::Song s = Song480();
    s.AddTrack().Note(960, 960, 90, 3).Note(1920, 0, 90, 6).Note(2880, 480, 84, 100);
    Read r(Bytes(s));
    ASSERT_EQ(r->Messages.size(), 2u);
    EXPECT_EQ(r->Messages[0]->StartTime, 1000);
    EXPECT_EQ(r->Messages[0]->Length, 990);  // 1000 ms in whole 30-ms units
    EXPECT_EQ(r->Messages[0]->velocity, 3);
    EXPECT_EQ(r->Messages[1]->Length, 0);
    EXPECT_EQ(r.numbers(), (std::vector<int>{84}));
}

// Both the light at velocity 80 and the bonus at 127 keep their 480-tick length as 16 units.
// Neither is marked plain nor starred, so 127 adds nothing to StarredCount.
TEST(MidiReader, BonusesAndLightsSkipTheVelocityCode) {
    smf::Song s = Song480();
    s.AddTrack().Note(960, 480, 92, 80).Note(1920, 480, 91, 127);
    Read r(Bytes(s));
    ASSERT_EQ(r.notes().size(), 2u);
    for (auto& n : r.notes()) {
        EXPECT_EQ(n->Length, 16);
        EXPECT_EQ(n->single, 0);
        EXPECT_EQ(n->Starred, 0);
    }
    EXPECT_EQ(r->StarredCount, 0);
}

// The listing numbers notes from 1 with the start in ms. Only 84 and 89 get a line: neither note
// 92 nor the message 90 appears. Two totals follow, and a successful load leaves Errors empty.
TEST(MidiReader, ListsKeptNotesAndTotalsOnDiagnostics) {
    smf::Song s = Song480();
    s.AddTrack().Note(960, 480, 84, 100).Note(1440, 0, 92, 50).Note(1920, 0, 89, 127).Note(2400, 0, 90, 1);
    Read r(Bytes(s));
    EXPECT_EQ(r.diag.str(),
              "1: 1000; note: 84; velocity: 100\n"
              "2: 2000; note: 89; velocity: 127\n"
              "StarredCount = 1\n"
              "FretsCount = 1\n");
    EXPECT_EQ(r.err.str(), "");
}

// --- the file's structure ---

TEST(MidiReader, SeveralTracksRestartTheirClocksAndKeepFileOrder) {
    smf::Song s = Song480();
    s.AddTrack().Note(960, 0, 84, 70).Note(1920, 0, 85, 70);
    s.AddTrack().Note(480, 0, 86, 70);
    Read r(Bytes(s));
    EXPECT_EQ(r.numbers(), (std::vector<int>{84, 85, 86}));
    EXPECT_EQ(r.times(), (std::vector<int>{1000, 2000, 500}));
    EXPECT_EQ(r->Info.tracksRead, 3);  // the tempo track too
}

// In the plain track, the Note Off for 84 arrives at tick 1440, a 1500 ms span that gives 50
// units. The running-status Note Off for 85 spans 960 ticks, or 1000 ms, giving 33 units. Note 86
// is never ended.
TEST(MidiReader, RunningStatus) {
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
        std::vector<int> notes, times, lengths;
    };
    RawTrack plain;  // Note On, two repeats, then Note Offs by running status
    plain.Ev(0, {0x90, 84, 100}).Ev(480, {85, 100}).Ev(480, {86, 100}).Ev(480, {0x80, 84, 0}).Ev(0, {85, 0}).End();
    RawTrack first, second;  // the command carries over into the next track
    first.Ev(0, {0x90, 84, 70}).End();
    second.Ev(480, {86, 70}).End();
    RawTrack meta;  // and over meta events (which a strict writer would not rely on)
    meta.Ev(0, {0x90, 84, 70}).Ev(0, {0xFF, 0x01, 0x02, 'h', 'i'}).Ev(480, {85, 70}).End();
    RawTrack nothing;  // data bytes before any command: skipped, then read again as times
    // Traced: the stray bytes 84, 100 and 0 end up counted as delta times, 184 ticks in all.
    // 184*500000/480000 = 191.67 ms, which truncates to 191 before the Note On of 86.
    nothing.Ev(0, {84, 100, 0x00, 0x90, 86, 100}).End();
    Case cases[] = {
        {"repeats within a track", File(480, {plain}), {84, 85, 86}, {0, 500, 1000}, {50, 33, 0}},
        {"across tracks", File(480, {first, second}), {84, 86}, {0, 500}, {0, 0}},
        {"across a meta event", File(480, {meta}), {84, 85}, {0, 500}, {0, 0}},
        {"nothing to repeat yet", File(480, {nothing}), {86}, {191}, {0}},
    };
    for (Case& c : cases) {
        Read r(c.file);
        EXPECT_EQ(r->Error, "") << c.what;
        EXPECT_EQ(r.numbers(), c.notes) << c.what;
        EXPECT_EQ(r.times(), c.times) << c.what;
        std::vector<int> lengths;
        for (auto& n : r.notes()) lengths.push_back(n->Length);
        EXPECT_EQ(lengths, c.lengths) << c.what;
    }
    Read r(File(480, {plain}));
    ASSERT_EQ(r.notes().size(), 3u);
    EXPECT_EQ(r.notes()[0]->velocity, 100);
    // RunningStatusCommand keeps the high nibble of the last status read; here that is 0x80, the
    // Note Off.
    EXPECT_EQ(r->RunningStatusCommand, 8);
}

TEST(MidiReader, SystemExclusiveEventsAreSkippedByTheirLength) {
    // The payloads hold bytes that would read as Note Ons if they were not skipped.
    RawTrack t;
    // Both the F0 and the F7 form are skipped by their stated lengths, and both are counted, which
    // gives 2.
    t.Ev(0, {0xF0, 0x05, 0x90, 84, 100, 0x7F, 0xF7}).Ev(0, {0xF7, 0x03, 0x90, 85, 100}).Ev(480, {0x90, 86, 70}).End();
    Read r(File(480, {t}));
    EXPECT_EQ(r.numbers(), (std::vector<int>{86}));
    EXPECT_EQ(r->Info.sysexSkipped, 2);
}

TEST(MidiReader, StructuralOddities) {
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
        std::vector<int> notes;
    };
    RawTrack one;
    one.Ev(480, {0x90, 84, 70}).End();
    RawTrack two;
    two.Ev(960, {0x90, 85, 70}).End();

    std::vector<uint8_t> unknownHuge = File(480, {one});
    // An unknown chunk after the track claims 0xFFFFFFFF bytes but carries only three.
    Append(unknownHuge, {'X', 'Y', 'Z', 'W', 0xFF, 0xFF, 0xFF, 0xFF, 1, 2, 3});

    std::vector<uint8_t> unknownFirst;
    smf::PutChunk(unknownFirst, "Junk", {1, 2, 3, 4, 5});
    Append(unknownFirst, File(480, {one}));

    // A track that claims more than the file holds but ends properly.
    std::vector<uint8_t> longClaim = Header(1, 1, 480);
    // The track's big-endian length claims 0x7FFFFFFF bytes. The events still close with End of
    // Track, which lets the track read normally.
    Append(longClaim, {'M', 'T', 'r', 'k', 0x7F, 0xFF, 0xFF, 0xFF});
    Append(longClaim, one.bytes);

    // Bytes after End of Track inside the chunk are not events.
    RawTrack afterEnd = one;
    // Added after End, so the chunk length covers it, yet note 86 must not be read.
    afterEnd.Ev(0, {0x90, 86, 70});

    std::vector<uint8_t> trailing = File(480, {one});
    Append(trailing, {0, 0, 0});

    // A zero-byte track chunk with no End of Track is passed over without an error, and the next
    // track is still read.
    RawTrack empty;
    std::vector<uint8_t> emptyTrack = File(480, {empty, two});

    std::vector<uint8_t> longHeader = Header(1, 1, 480);
    // Index 7 is the last byte of the big-endian length that follows "MThd", so the header length
    // becomes 10 instead of 6.
    longHeader[7] = 10;  // header length 10: four extra bytes to skip
    Append(longHeader, {9, 9, 9, 9});
    smf::PutChunk(longHeader, "MTrk", one.bytes);

    RawTrack badTempo;  // a Set Tempo of the wrong size is ignored, not misread
    badTempo.Ev(0, {0xFF, 0x51, 0x02, 0x01, 0x02}).Ev(480, {0x90, 84, 70}).End();

    Case cases[] = {
        {"unknown chunk with a huge length at the end", unknownHuge, {84}},
        {"unknown chunk before the header", unknownFirst, {84}},
        {"track length past the end of the file", longClaim, {84}},
        {"bytes after End of Track", File(480, {afterEnd}), {84}},
        {"a few trailing bytes", trailing, {84}},
        {"an empty track chunk", emptyTrack, {85}},
        {"a longer header chunk", longHeader, {84}},
        {"a malformed tempo", File(480, {badTempo}), {84}},
    };
    for (const Case& c : cases) {
        Read r(c.file);
        // Every oddity is read without an Error and without a line on Errors.
        EXPECT_EQ(r->Error, "") << c.what;
        EXPECT_EQ(r.err.str(), "") << c.what;
        EXPECT_EQ(r.numbers(), c.notes) << c.what;
    }
    Read r(File(480, {badTempo}));
    // The two-byte Set Tempo is ignored, so 500000 stays and tick 480 is 500 ms.
    EXPECT_EQ(r->Tempo, 500000.0f);
    EXPECT_EQ(r.times(), (std::vector<int>{500}));
}

TEST(MidiReader, BrokenFilesGiveAnEmptyChartAndOneLine) {
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
        const char* reason;
    };
    RawTrack good;
    good.Ev(480, {0x90, 84, 70}).Ev(480, {0x90, 90, 2}).Ev(480, {0x80, 90, 0}).End();
    std::vector<uint8_t> whole = File(480, {good});
    // Eleven bytes hold the chunk id and length plus only 3 of the 6 header body bytes.
    std::vector<uint8_t> cutInHeader(whole.begin(), whole.begin() + 11);

    // Cut before anything playable: a message, then the only note.
    RawTrack late;
    late.Ev(480, {0x90, 90, 2}).Ev(480, {0x80, 90, 0}).Ev(480, {0x90, 84, 70}).End();
    std::vector<uint8_t> lateWhole = File(480, {late});
    // Dropping five bytes removes the four-byte End of Track (delta 0, FF 2F 00) and the velocity
    // byte of the only note, leaving just a message before the cut.
    std::vector<uint8_t> cutInTheOnlyNote(lateWhole.begin(), lateWhole.end() - 5);

    std::vector<uint8_t> headerless;
    smf::PutChunk(headerless, "MTrk", good.bytes);

    std::vector<uint8_t> shortHeader;
    smf::PutChunk(shortHeader, "MThd", {0, 1, 0, 1});
    smf::PutChunk(shortHeader, "MTrk", good.bytes);

    RawTrack runOff;  // a delta time whose continuation bytes never come
    runOff.Ev(0, {0x90, 90, 2}).Bytes({0xFF, 0xFF});
    RawTrack hugeMeta;  // a text event claiming far more bytes than the file has
    // The length bytes FF FF FF 7F read as 0x0FFFFFFF, far beyond the file.
    hugeMeta.Ev(0, {0x90, 90, 2}).Ev(0, {0xFF, 0x01, 0xFF, 0xFF, 0xFF, 0x7F, 'a'});

    const std::string text = "This is not a chart, just some words.";
    Case cases[] = {
        {"an empty file", {}, "no usable header"},
        {"not a MIDI file", std::vector<uint8_t>(text.begin(), text.end()), "no usable header"},
        {"no header chunk", headerless, "no usable header"},
        {"division 0", File(0, {good}), "no usable header"},
        {"a header chunk too short", shortHeader, "no usable header"},
        {"cut inside the header", cutInHeader, "no usable header"},
        {"cut inside the only note", cutInTheOnlyNote, "cut short"},
        {"a delta time running off the end before any note", File(480, {runOff}), "cut short"},
        {"a meta event longer than the file before any note", File(480, {hugeMeta}), "cut short"},
    };
    // For every case nothing is kept, not even messages. Errors gets exactly one line naming the
    // file, and Diagnostics stays empty, even of the totals lines.
    for (const Case& c : cases) {
        Read r(c.file);
        EXPECT_TRUE(r.notes().empty()) << c.what;
        EXPECT_TRUE(r->Messages.empty()) << c.what;
        EXPECT_NE(r->Error.find(c.reason), std::string::npos) << c.what << ": " << r->Error;
        EXPECT_EQ(CountLines(r.err.str()), 1) << c.what;
        EXPECT_NE(r.err.str().find("test.mid"), std::string::npos) << c.what;
        EXPECT_EQ(r.diag.str(), "") << c.what;
    }
}

TEST(MidiReader, AChartCutShortKeepsTheEventsBeforeTheCutWithAWarning) {
    RawTrack good;
    good.Ev(480, {0x90, 84, 70}).Ev(480, {0x90, 90, 2}).Ev(480, {0x80, 90, 0}).End();
    std::vector<uint8_t> whole = File(480, {good});
    std::vector<uint8_t> cutMidEvent(whole.begin(), whole.end() - 5);
    // Dropping four bytes removes only the End of Track, so the last Note Off arrives whole.
    std::vector<uint8_t> noEndOfTrack(whole.begin(), whole.end() - 4);

    // Of two tracks the first is whole; the file stops after the second
    // one's last note, before its End of Track.
    RawTrack first;
    first.Ev(0, {0x90, 86, 70}).Ev(480, {0x80, 86, 0}).End();
    RawTrack last;
    last.Ev(960, {0x90, 87, 70}).Ev(480, {0x90, 88, 70}).End();
    std::vector<uint8_t> twoTracks = File(480, {first, last});
    std::vector<uint8_t> lastUnended(twoTracks.begin(), twoTracks.end() - 4);

    RawTrack runOff;
    runOff.Ev(0, {0x90, 84, 70}).Bytes({0xFF, 0xFF});
    RawTrack hugeSysex;
    hugeSysex.Ev(0, {0x90, 84, 70}).Ev(0, {0xF0, 0xFF, 0xFF, 0xFF, 0x7F, 0x01});

    const struct {
        const char* what;
        std::vector<uint8_t> file;
        std::vector<int> notes;
    } cases[] = {
        {"cut inside the last event", cutMidEvent, {84}},
        {"the only track without its End of Track", noEndOfTrack, {84}},
        {"the last of two tracks without its End of Track", lastUnended, {86, 87, 88}},
        {"a delta time running off the end", File(480, {runOff}), {84}},
        {"a system exclusive event longer than the file", File(480, {hugeSysex}), {84}},
    };
    // A note read before the cut keeps the chart. Error stays empty and the failure is None, but
    // Info.truncated is set and one "cut short" line is still written to Errors.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Read r(c.file);
        EXPECT_EQ(r.numbers(), c.notes);
        EXPECT_EQ(r->Error, "") << "a playable chart is not refused";
        EXPECT_TRUE(r->Info.truncated);
        EXPECT_EQ(r->Info.failure, TMidiFailure::None);
        EXPECT_EQ(CountLines(r.err.str()), 1);
        EXPECT_NE(r.err.str().find("cut short"), std::string::npos) << r.err.str();
    }
}

// A file as another sequencer lays it out: format 0, one track, a division of
// 96, meta events between the notes, controllers, pitch bend and pressure, a
// GM reset, and status bytes written again after each meta event.
TEST(MidiReader, ReadsAFileWrittenByAnotherSequencer) {
    // At a division of 96, the times show 96 ticks read as 500 ms. The controller, pitch bend,
    // channel pressure and poly pressure events each have to be consumed at their own size, or
    // later bytes would be misread.
    auto build = [](bool statusAfterMeta) {
        RawTrack t;
        t.Ev(0, {0xFF, 0x03, 0x05, 'P', 'i', 'a', 'n', 'o'})
            .Ev(0, {0xFF, 0x58, 0x04, 0x04, 0x02, 0x18, 0x08})
            .Ev(0, {0xFF, 0x59, 0x02, 0x00, 0x00})
            .Ev(0, {0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20})
            .Ev(0, {0xF0, 0x05, 0x7E, 0x7F, 0x09, 0x01, 0xF7})
            .Ev(0, {0xC0, 0x19})
            .Ev(0, {0xB0, 0x07, 0x64})
            .Ev(0, {0x0A, 0x40})
            .Ev(0, {0x90, 84, 100})
            .Ev(96, {0xFF, 0x06, 0x05, 'v', 'e', 'r', 's', 'e'});
        // The two layouts differ only here: the status is either written again or carried over the
        // meta event before it.
        if (statusAfterMeta)
            t.Ev(0, {0x90, 86, 30});
        else
            t.Ev(0, {86, 30});
        t.Ev(0, {0xE0, 0x00, 0x40})
            .Ev(0, {0xD0, 0x10})
            .Ev(0, {0xA0, 86, 0x10})
            .Ev(0, {0x80, 84, 0x40})
            .Ev(96, {0x80, 86, 0x00})
            .Ev(0, {0xFF, 0x7F, 0x03, 0x00, 0x00, 0x41})
            .Ev(0, {0x99, 91, 80})
            .Ev(48, {0x90, 92, 80})
            .Ev(48, {0xFF, 0x01, 0x00})
            .End();
        return File(96, {t}, 0);
    };
    // Both layouts must give the same notes. Note 86 at velocity 30 is plain, so its Note Off
    // leaves the length at 0.
    for (bool strict : {true, false}) {
        Read r(build(strict));
        SCOPED_TRACE(strict ? "status written again after meta" : "running status across meta");
        EXPECT_EQ(r->Error, "");
        EXPECT_EQ(r->Info.format, 0);
        EXPECT_EQ(r.numbers(), (std::vector<int>{84, 86, 91, 92}));
        EXPECT_EQ(r.times(), (std::vector<int>{0, 500, 1000, 1250}));
        ASSERT_EQ(r.notes().size(), 4u);
        EXPECT_EQ(r.notes()[0]->Length, 16);  // long note, 96 ticks = 500 ms
        EXPECT_EQ(r.notes()[1]->single, 1);   // velocity 30: plain
        EXPECT_EQ(r.notes()[1]->Length, 0);
        EXPECT_EQ(r->Info.sysexSkipped, 1);
    }
}

// --- entry points ---

TEST(MidiReader, LoadsAPathWrittenWithBackslashes) {
    testsupport::TempDir dir;
    smf::Song s = Song480();
    s.AddTrack().Note(960, 480, 84, 100);
    std::vector<uint8_t> bytes = Bytes(s);
    dir.Write("songs/intro/notes.mid", std::string(bytes.begin(), bytes.end()));

    TMidiFile f;
    std::ostringstream diag, err;
    f.Diagnostics = &diag;
    f.Errors = &err;
    // The backslash path still finds the file written with forward slashes, and the note at tick
    // 960 starts at 1000 ms.
    EXPECT_EQ(f.Load(dir.path.string() + "\\songs\\intro\\notes.mid", 0), 0);
    ASSERT_EQ(f.notes.size(), 1u);
    EXPECT_EQ(f.notes[0]->StartTime, 1000);
    EXPECT_EQ(err.str(), "");

    // The same object is reused. A missing file clears the notes from the earlier load and writes
    // the only line on the shared err stream.
    EXPECT_EQ(f.Load(dir.File("songs/missing/notes.mid"), 0), 0);
    EXPECT_TRUE(f.notes.empty());
    EXPECT_NE(f.Error.find("not found"), std::string::npos);
    EXPECT_EQ(CountLines(err.str()), 1);
}

TEST(MidiReader, LoadsFromTheRestOfAStream) {
    smf::Song s = Song480();
    s.AddTrack().Note(960, 480, 85, 100);
    std::vector<uint8_t> bytes = {1, 2, 3};
    Append(bytes, Bytes(s));
    plat::MemoryStream stream(bytes);
    // The reader starts at the stream's current position, so the three leading bytes are never
    // seen.
    stream.Seek(3);
    TMidiFile f;
    // Loading has to work with no Diagnostics stream at all.
    f.Diagnostics = nullptr;
    f.LoadFromStream(stream, 0, "stream");
    ASSERT_EQ(f.notes.size(), 1u);
    EXPECT_EQ(f.notes[0]->note, 85);
}

TEST(MidiReader, ASecondLoadStartsAfresh) {
    smf::Song s = Song480();
    s.AddTrack().Note(960, 480, 84, 127).Note(1920, 0, 89, 70);
    std::vector<uint8_t> bytes = Bytes(s);
    TMidiFile f;
    f.Diagnostics = nullptr;
    // The second load must replace, not add to, the notes and the counts: one starred note at 127
    // and one fret at 89.
    f.LoadFromBytes(bytes.data(), bytes.size(), 0);
    f.LoadFromBytes(bytes.data(), bytes.size(), 0);
    EXPECT_EQ(f.notes.size(), 2u);
    EXPECT_EQ(f.StarredCount, 1);
    EXPECT_EQ(f.FretsCount, 1);
}
