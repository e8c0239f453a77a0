// Turns a five-lane chart into the game's chart code. The source's tempo map
// and offsets are resolved into milliseconds here, and the chart is written
// with a single tempo at which two ticks make a millisecond, so the game's
// reader (which times a whole file by its last tempo) places every note where
// the source meant it, to the nearest millisecond.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "game/midiwrite.h"
#include "import/fivelane.h"

namespace songimport {

// Division and tempo of the written chart: 1000 ticks per quarter note at
// 120 bpm, two ticks per millisecond. Events sit on the odd tick in the
// middle of their millisecond: the reader truncates, and a time computed a
// hair under a whole number would otherwise land one millisecond early.
constexpr int kChartPpqn = 1000;
constexpr uint32_t kChartTempo = 500000;
// A tail cut this short by the next note is no long note any more.
constexpr int kMinLongMs = 60;
// Notes need this long to travel the neck at the slowest speed: a song whose
// first note comes sooner gets a lead-in of silence up to it.
constexpr int kLeadInUntilMs = 2500;
// The smallest gap between two notes of a level thinned from a harder part:
// the easiest level, then the middle one.
constexpr int kThinGapMs[2] = {300, 160};

// One playable event in milliseconds, before it is coded.
// The tick of a millisecond, and of a length in milliseconds.
inline int64_t ChartTick(int64_t ms) { return 2 * ms + 1; }

struct GameEvent {
    int ms = 0;
    int64_t tick = 0;  // in the source, for its place in the bar
    int code = 84;     // 84..88 a line, 89 a fret
    int lengthMs = 0;  // long notes only
    bool starred = false;
};

struct Conversion {
    // The source difficulty behind each complexity (1, 2, 3).
    std::array<int, 3> source{};
    std::array<bool, 3> thinned{};  // made from that part by leaving notes out
    double leadInMs = 0;            // silence added before the music
    std::array<std::vector<GameEvent>, 3> events;
    int droppedEarly = 0;  // events before the music starts
    int droppedLate = 0;   // events after it ends
    smf::Song song;
};

// delayMs moves every note later (song.ini's delay); musicMs, when above
// zero, is the length of the music: events at or after it are left out.
// A note's sustain makes it a long note when it is longer than
// sustainCutoffTicks (song.ini's sustain_cutoff_threshold; below zero: a
// third of a beat). With fewer than three parts, the missing easier levels
// are thinned from the parts there are; a first note sooner than
// kLeadInUntilMs moves the whole chart later (leadInMs: the music must move
// with it).
bool ConvertFiveLane(const FiveLaneChart& chart, double delayMs, double musicMs, Conversion& out, std::string& why,
                     int64_t sustainCutoffTicks = -1);

// Leaves out notes of a level until no two are closer than gapMs, keeping
// the notes on the strongest beats first (bar, beat, eighth, sixteenth, the
// rest), then the earlier ones.
void ThinEvents(std::vector<GameEvent>& events, int resolution, int gapMs);

}  // namespace songimport
