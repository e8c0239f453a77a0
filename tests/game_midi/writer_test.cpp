// The MIDI file writer: its exact bytes, and round trips through the reader.
#include <gtest/gtest.h>

#include "chart_util.h"

using charttest::Read;

// Format 1 keeps the tempo in a track of its own, so the header counts two tracks; the tempo
// track's 11 bytes are a zero delta, FF 51 03 with 500000 as three big-endian bytes, and the
// end-of-track meta.
TEST(MidiWriter, WritesTheExpectedBytes) {
    smf::Song s;
    s.ppqn = 96;
    s.tempos.push_back({0, 500000});
    smf::Track& t = s.AddTrack("t");
    t.Note(0, 96, 84, 100).Note(0, 96, 86, 100);
    // The note track's 23 bytes are the name meta (5), then both Note Ons at delta 0 (4, then 3
    // with running status). Both Note Offs follow 96 ticks (0x60) later as 0x80 with velocity 64
    // (4 + 3), then the end of track (4).
    std::
        vector<uint8_t>
            expected =
                {
                    'M',  'T',  'h',  'd',  0,    0,    0,   6,    0,    1,    0,    2,    0,    96,
                    'M',  'T',  'r',  'k',  0,    0,    0,   11,   0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1,
                    0x20, 0x00, 0xFF, 0x2F, 0x00, 'M',  'T', 'r',  'k',  0,    0,    0,    23,   0x00,
                    0xFF, 0x03, 0x01, 't',  0x00, 0x90, 84,  100,  0x00, 86,   100,  // the second Note On repeats the status
                    0x60, 0x80, 84,   64,   0x00, 86,   64,  0x00, 0xFF, 0x2F, 0x00,
                };
    EXPECT_EQ(smf::Write(s), expected);

    // Without running status, the 0x90 and 0x80 status bytes are written again before the second
    // note of each pair, which adds two bytes.
    s.runningStatus = false;
    std::vector<uint8_t> full = smf::Write(s);
    EXPECT_EQ(full.size(), expected.size() + 2);
}

// Each byte carries seven bits, the most significant group first, with the high bit set on every
// byte but the last: 16384 is 1·128² + 0·128 + 0, so it is written as 0x81 0x80 0x00.
TEST(MidiWriter, VariableLengthQuantities) {
    struct Case {
        uint64_t value;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {0, {0x00}},
        {127, {0x7F}},
        {128, {0x81, 0x00}},
        {16383, {0xFF, 0x7F}},
        {16384, {0x81, 0x80, 0x00}},
        {0x0FFFFFFF, {0xFF, 0xFF, 0xFF, 0x7F}},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> out;
        smf::PutVarLen(out, c.value);
        EXPECT_EQ(out, c.bytes) << c.value;
        TMidiCursor in(out.data(), out.size());
        EXPECT_EQ(in.ReadVarLen(), int64_t(c.value));
    }
}

TEST(MidiWriter, RoundTripsThroughTheReaderInEveryLayout) {
    // Format 0 merges all events into one track, while format 1 keeps the tempo track and both
    // named tracks, hence one or three tracks.
    for (int format : {0, 1}) {
        for (bool running : {true, false}) {
            smf::Song s;
            s.format = format;
            s.ppqn = 192;
            s.runningStatus = running;
            s.tempos.push_back({0, 600000});
            smf::Track& a = s.AddTrack("lines");
            a.Program(0, 30).Control(0, 7, 100).Text(0, "intro");
            a.Note(192, 96, 84, 100).Note(384, 0, 85, 45).Note(480, 0, 86, 10).Note(576, 0, 89, 127);
            a.SysEx(600, {0x7E, 0x7F, 0x09, 0x01, 0xF7});
            smf::Track& b = s.AddTrack("fx");
            b.Note(768, 384, 90, 2, 1).Note(960, 0, 92, 60, 1).Note(1152, 0, 91, 64, 1);
            Read r(smf::Write(s));
            SCOPED_TRACE("format " + std::to_string(format) + (running ? " running status" : ""));
            EXPECT_EQ(r->Error, "");
            EXPECT_EQ(r->Info.format, format);
            EXPECT_EQ(r->Info.trackCount, format == 0 ? 1 : 3);
            EXPECT_EQ(r.numbers(), (std::vector<int>{84, 85, 86, 89, 92, 91}));
            // 192 ticks = a quarter note = 600 ms. The reader's order of
            // floating-point operations lands a hair under 1800 and 3600, and
            // truncation keeps it there (smf::TicksForMs exists for this).
            EXPECT_EQ(r.times(), (std::vector<int>{600, 1200, 1500, 1799, 3000, 3599}));
            // The pitch-90 note on the fx track comes back as the one message rather than a note:
            // it starts at 768 ticks (2400 ms) and lasts 384 ticks (1200 ms).
            ASSERT_EQ(r->Messages.size(), 1u);
            EXPECT_EQ(r->Messages[0]->StartTime, 2400);
            EXPECT_EQ(r->Messages[0]->Length, 1200);
            // Note lengths come back in the reader's own units: 96 ticks, or 300 ms, reads as 10.
            EXPECT_EQ(r.notes()[0]->Length, 10);
            EXPECT_EQ(r.notes()[1]->next_, r.notes()[2]);
            EXPECT_EQ(r->StarredCount, 1);
        }
    }
}

TEST(MidiWriter, ANoteEndingWhereTheNextOfItsPitchBeginsClosesFirst) {
    // Added out of order on purpose: the writer sorts, Note Offs first at a tick.
    smf::Song s;
    s.ppqn = 480;
    // No tempo is given, yet 480 ticks read as 500 ms. Both notes keep an equal length only
    // because the first note's Note Off at tick 960 is written before the second note's Note On at
    // that tick.
    s.AddTrack().Note(960, 480, 84, 100).Note(480, 480, 84, 100);
    Read r(smf::Write(s));
    ASSERT_EQ(r.notes().size(), 2u);
    EXPECT_EQ(r.notes()[0]->StartTime, 500);
    EXPECT_EQ(r.notes()[0]->Length, 16);
    EXPECT_EQ(r.notes()[1]->Length, 16);
}

// TicksForMs must give the first tick that MidiTicksToMs puts at or past the wanted millisecond:
// that tick reaches it and the tick before falls short.
TEST(MidiWriter, TicksForMsLandOnTheWantedMillisecond) {
    for (int ppqn : {96, 480, 500, 960}) {
        for (uint32_t tempo : {500000u, 400000u, 652174u}) {
            for (int ms = 0; ms <= 5000; ms += 7) {
                int64_t t = smf::TicksForMs(ms, ppqn, tempo);
                ASSERT_GE(MidiTicksToMs(t, ppqn, tempo), ms) << ppqn << " " << tempo << " " << ms;
                if (t > 0) {
                    ASSERT_LT(MidiTicksToMs(t - 1, ppqn, tempo), ms) << ppqn << " " << tempo << " " << ms;
                }
            }
        }
    }
}
