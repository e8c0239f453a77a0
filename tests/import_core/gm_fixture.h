// A small multi-track General MIDI song made by code: drums, a bass, chords
// on a pad and a melody on a guitar, with a tempo change halfway.
#pragma once
#include <string>
#include <vector>

#include "game/midiwrite.h"

namespace songfix {

inline std::vector<uint8_t> GeneralMidiSong(double seconds = 24) {
    const int ppq = 480;
    smf::Song s;
    s.ppqn = ppq;
    const int beats = int(seconds * 2);  // about: 120 bpm, then 132
    s.tempos = {{0, 500000}, {int64_t(beats / 2) * ppq, 454545}};
    s.AddTrack("Conductor").Text(0, "made by the tests");
    smf::Track& drums = s.AddTrack("Drums");
    for (int b = 0; b < beats; ++b) drums.Note(int64_t(b) * ppq, ppq / 4, b % 2 ? 38 : 36, 100, 9);
    smf::Track& bass = s.AddTrack("Bass");
    bass.Program(0, 33, 1);
    for (int b = 0; b < beats; b += 2) bass.Note(int64_t(b) * ppq, ppq * 2 - 20, 36 + (b / 2 % 2) * 7, 90, 1);
    smf::Track& pad = s.AddTrack("Pad");
    pad.Program(0, 89, 2);
    for (int b = 0; b < beats; b += 4)
        for (int p : {60, 64, 67}) pad.Note(int64_t(b) * ppq, ppq * 4 - 20, p + (b / 4 % 2) * 5, 70, 2);
    smf::Track& melody = s.AddTrack("Lead Guitar");
    melody.Program(0, 29, 0);
    const int scale[] = {64, 67, 69, 71, 72, 74, 76, 79, 76, 74, 72, 71, 69, 67, 65, 62};
    int i = 0;
    for (int64_t t = 0; t < int64_t(beats) * ppq; t += ppq / 2, ++i) {
        if (i % 16 == 15) continue;  // a breath each phrase
        melody.Note(t, i % 8 == 7 ? ppq : ppq / 2 - 30, scale[i % 16], i % 4 == 0 ? 118 : 88, 0);
    }
    return smf::Write(s);
}

}  // namespace songfix
