// What ri-chart says about a chart: the decoded events, their totals and the
// problems that would spoil the level.
#pragma once
#include <ostream>
#include <string>
#include <vector>

#include "game/midi.h"

namespace chart {

struct Finding {
    bool error = false;  // an error makes --check fail; a warning does not
    std::string code;    // stable identifier, e.g. "same-instant"
    int time = -1;       // ms, or -1 when the finding has no time
    std::string text;
};

struct Totals {
    int line[5] = {0, 0, 0, 0, 0};
    int notes = 0;  // line notes, all five lines
    int longNotes = 0;
    int starred = 0;
    int frets = 0;
    int bonuses = 0;
    int messages = 0;
    int lights = 0;
    int melodies = 0;           // chains of two or more notes
    int chained = 0;            // notes linked from the note before them
    int dropped = 0;            // thrown away by the one-event-per-instant rule
    int lengthMs = 0;           // end of the last event (long notes and messages count their duration)
    double notesPerSecond = 0;  // (notes + frets) per second of lengthMs
};

struct Report {
    std::string path;
    int complexity = 0;
    int musicMs = -1;       // length of the music when known; events after it never appear
    bool readable = false;  // false: the reader gave up (see findings)
    TMidiFile midi;
    Totals totals;
    std::vector<Finding> findings;
    int Errors() const;
    int Warnings() const;
};

// Reads the chart and judges it; musicMs < 0 when the music's length is unknown.
void Inspect(Report& r, const std::string& path, int complexity, int musicMs = -1);

// The listing: header lines, one line per event in time order, the totals.
void PrintListing(std::ostream& out, const Report& r);
// The verdict: "OK" or "FAILED", the findings, header lines and the totals.
void PrintCheck(std::ostream& out, const Report& r);

}  // namespace chart
