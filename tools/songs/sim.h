// Points a player would reach on a chart, worked out event by event with the
// game's own catching, warm-up and star arithmetic (game/rules.h), for the song
// report: a quick model of a player, not the game's frame-by-frame simulation.
//
// The perfect player catches everything, clicks every star and fret right on
// the catch point (d = 0) and holds long notes to their end. The fair player
// misses about 15 % of notes and frets, clicks 80 % of the stars, clicks
// late (d from 0.3 to 1.3 progress units), lets go of a third of the long
// notes halfway and catches half of the bonuses.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace songs {

struct GameEvent {
    int ms = 0;
    int note = 84;  // after the octave shift: 84..92
    int vel = 70;
    int length = 0;  // 30 ms units for long notes, ms for messages
};

// Reads the lines of one complexity from ChartText output.
std::vector<GameEvent> EventsOf(const std::string& chartText, int complexity);

struct PlayerModel {
    double miss = 0;       // chance to miss a note or a fret
    double starClick = 1;  // chance to click a caught star
    double lateMin = 0, lateMax = 0;
    double releaseEarly = 0;
    double bonusCatch = 1;
    static PlayerModel Perfect() { return {}; }
    static PlayerModel Fair() { return {0.15, 0.8, 0.3, 1.3, 0.33, 0.5}; }
};

struct SimResult {
    int64_t points = 0;
    int64_t notes = 0, frets = 0, stars = 0, melodies = 0;  // the four sums
    int notesAll = 0, notesCount = 0;
    int accuracy = 0;
    int starsForLevel = 0;
    double timeAtX4 = 0;                     // share of the playing time with the x4 multiplier
    int64_t twoStarAt = 0, threeStarAt = 0;  // points needed (strictly more than)
};

SimResult Simulate(const std::vector<GameEvent>& events, int complexity, double speed, const PlayerModel& model,
                   uint64_t seed);

// The game links a melody note to the item released just before it; items
// are released 2445 ms / speed before they are due, bonuses at speed 1.5
// whatever the level's speed. Returns the times of the melody notes whose
// link a bonus released in between would cut at `speed`.
std::vector<int> BrokenMelodyLinks(const std::vector<GameEvent>& events, double speed);

struct ChartStats {
    int notes = 0;  // notes and frets
    double notesPerSecond = 0;
    int longestJump = 0;
    int longNotes = 0, starred = 0, frets = 0, melodies = 0, bonuses = 0, messages = 0, lights = 0;
    int firstNoteMs = 0;
    // The tightest room around a bonus: from the end of the event before it
    // (a long note's tail included) or to the start of the one after it.
    int bonusRoomMs = 0;
};
ChartStats StatsOf(const std::vector<GameEvent>& events);

}  // namespace songs
