// Turns a five-lane chart into the game's chart code. The source's tempo map
// and offsets are resolved into milliseconds here, and the chart is written
// with a single tempo at which two ticks make a millisecond, so the game's
// reader (which times a whole file by its last tempo) places every note where
// the source meant it, to the nearest millisecond.
#pragma once
#include <array>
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
// Sustains shorter than this are the writer's noise, not long notes.
constexpr int kMinLongMs = 150;

// One playable event in milliseconds, before it is coded.
// The tick of a millisecond, and of a length in milliseconds.
inline int64_t ChartTick(int64_t ms) { return 2 * ms + 1; }

struct GameEvent {
    int ms = 0;
    int code = 84;     // 84..88 a line, 89 a fret
    int lengthMs = 0;  // long notes only
    bool starred = false;
};

struct Conversion {
    // The source difficulty behind each complexity (1, 2, 3).
    std::array<int, 3> source{};
    std::array<std::vector<GameEvent>, 3> events;
    int droppedEarly = 0;  // events before the music starts
    int droppedLate = 0;   // events after it ends
    smf::Song song;
};

// delayMs moves every note later (song.ini's delay); musicMs, when above
// zero, is the length of the music: events at or after it are left out.
bool ConvertFiveLane(const FiveLaneChart& chart, double delayMs, double musicMs, Conversion& out, std::string& why);

}  // namespace songimport
