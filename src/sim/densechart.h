// A dense chart for looking at and measuring the busiest neck: an event every
// few milliseconds over every line, cycling through plain notes, starred
// notes, long notes with starred tails, frets, bonuses and three-note melodies.
#pragma once
#include "game/gryph.h"
#include "game/midi.h"

namespace sim {

// One chart event as the MIDI reader makes it: a single item, starred above
// velocity 120, `length` in 30 ms units.
TMidiNoteRef ChartEvent(int note, int ms, int velocity, int length = 0);

// Replaces the chart's notes with the dense stream from fromMs to toMs, one
// event every everyMs. With lightEvery > 0, every lightEvery-th event is
// followed by a light flash one step later.
void DenseChart(TGryph& g, int fromMs, int toMs, int everyMs, int lightEvery = 0);

}  // namespace sim
