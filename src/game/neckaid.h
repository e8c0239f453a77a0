// How the neck is shown for the player's comfort: notes drawn slower or
// faster than the level moves them, ahead of the music for a display that
// shows late, the colour aid's strings and shapes. Only the drawing changes:
// the catches are judged where the items really are.
#pragma once
#include <vector>

#include "game/items.h"

namespace neckaid {

// How much earlier than the level's own lead a chart item must be released so
// it still enters the neck at the top when notes are drawn slower or ahead
// (ms; 0 with the defaults).
float ExtraLeadMs(float levelSpeed);

// Draws the items as the player chose to see them: each at the progress it
// shows (note speed and visual offset), its tail stretched alike, and with the
// colour aid a shape of its line's own on each note. The items are left as
// they were.
void DrawItems(const std::vector<TItemRef>& items);

// The colour aid's strings: the five lines in its palette over the neck.
void DrawAidStrings();

// A line's shape (0 triangle, 1 square, 2 circle, 3 diamond, 4 cross) in its
// colour with a dark rim, centred on (x, y), `size` across.
void DrawLineSymbol(int line, float x, float y, float size);

// The progress an item shows when it is at `progress` (note speed and visual
// offset applied), for an item moving at `speedCoef`.
float ShownProgress(float progress, float speedCoef);

}  // namespace neckaid
