// The chart generator: turns the lead guitar part into the game's chart code
// (notes.mid). One file holds three difficulties an octave apart; the game
// adds 12 x complexity to every note number and keeps 84 to 92:
//   84..88 a note on line 0..4     89 a fret (strum across the neck)
//   90 an on-screen message        91 a bonus      92 a light flash
// Velocities of notes and frets: 1-29 continue a melody chain, 31-59 open
// one, 60-89 plain, 90-120 long (with a Note Off), 121-127 starred.
#pragma once
#include <array>
#include <string>
#include <vector>

#include "smf.h"
#include "song.h"

namespace songs {

constexpr int kComplexities = 3;
// Game note numbers, before the octave shift of a difficulty.
enum ChartCode { kLine0 = 84, kFret = 89, kMessage = 90, kBonus = 91, kLight = 92 };

// Message pictures the game shows (velocity of note 90).
enum MessageId { kMsgReady = 1, kMsgChorus = 2, kMsgSolo = 3, kMsgBridge = 4, kMsgLastChorus = 5, kMsgFinale = 6 };
constexpr int kMessageMs = 2000;

// Bonuses. Each needs room: no other playable event of its difficulty
// closer than this before or after it (a long note counts to the end of its
// tail), so the player can reach the bonus's line and get back.
constexpr int kBonusRoomMs[kComplexities] = {650, 550, 450};
// How many a chart gets, at most: base + one per so many seconds of song.
constexpr int kBonusBase[kComplexities] = {3, 4, 5};
constexpr int kBonusPerSeconds[kComplexities] = {60, 50, 45};
constexpr int kBonusMax = 8;
// An item is released kNeckMs / speed before it is due; a bonus always
// travels at kBonusSpeed, notes at the level's speed. A melody opening after
// a bonus must be released after the bonus, or the bonus would take its
// place as the item the melody's next note links to. The slowest level
// speed of each difficulty (levels.txt) decides how far apart they must be.
constexpr double kNeckMs = 2445, kBonusSpeed = 1.5;
constexpr double kSlowestSpeed[kComplexities] = {1.0, 1.15, 1.4};
int MelodyAfterBonusMs(double speed);

struct LeadPart {
    std::string title, style;
    double tempo = 120;
    int ppq = kPpq;
    uint32_t end = 0;
    std::vector<Section> sections;
    std::vector<uint32_t> crashes;
    std::vector<LeadNote> notes;
};
bool ParseLeadText(const std::string& text, LeadPart& out, std::string& err);

struct ChartEvent {
    uint32_t tick = 0;
    int note = 84;  // game note number 84..92
    int vel = 70;
    uint32_t len = 30;  // ticks until the Note Off
};

// A named part of the song, written into the chart as a marker ("section
// NAME") that play skips and the practice screen cuts the song by.
struct ChartSection {
    uint32_t tick = 0;
    std::string name;
};

struct Chart {
    double tempo = 120;
    int ppq = kPpq;
    std::vector<ChartSection> sections;
    std::array<std::vector<ChartEvent>, kComplexities> levels;  // complexity 1..3
    uint32_t MicrosPerQuarter() const;
    // Milliseconds exactly as the game computes them from ticks.
    int Ms(uint32_t ticks) const;
};

Chart MakeChart(const LeadPart& lead);
std::vector<SmfTrack> ChartTracks(const Chart& chart, const std::string& title);

// The events of every difficulty in game units (for the report), one line
// each: "ev <complexity> <ms> <note> <velocity> <length>" where length is in
// 30 ms units (long notes) or milliseconds (messages) as the game keeps it.
std::string ChartText(const Chart& chart);

// Checks the rules every chart must keep; returns the problems found.
std::vector<std::string> CheckChart(const Chart& chart);

}  // namespace songs
