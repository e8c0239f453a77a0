// Where the keys and the controllers put the pick. The pick lives in the
// neck's own left-to-right space (the left-handed neck is only drawn
// mirrored), so every key that means a place on the screen is turned here.
//   - a line key (the keyboard's or a gamepad's, or the stick pointing at a
//     line when it picks lines) means that line of the screen; the pick rolls
//     between held line keys as the pick's own code decides;
//   - the line-left / line-right keys (and the stick pushed to a side, when it
//     does not pick lines) move it one line on the screen;
//   - a guitar's frets are the lines by their colours: the highest fret held
//     puts the pick on its line, and letting go of it falls back to the next
//     one still held.
#pragma once
#include "platform/input.h"

namespace pickinput {

// The screen line (0 left .. 4 right) a line key means, or -1 for any other key.
int LineOfKey(int key);
// The pick's x for a screen line.
float LineX(int screenLine);
// True while a key meaning that screen line is held.
bool LineKeyHeld(int screenLine);

// A step or a fret: the x the pick goes to for the event, given where it is
// (mx). False when the event does not move it.
bool TargetOf(const plat::InputEvent& e, float mx, float& x);
// The x of the highest fret held now. False when none is held.
bool HeldTarget(float& x);
// Forgets the frets held (a new level).
void Reset();

// The click keys (Space, a gamepad's A or trigger, a guitar's strum bar) are
// the left mouse button to the neck: a click for stars and frets, and held
// down they take frets as they pass.
bool IsClickKey(int key);
bool ClickKeyHeld();

}  // namespace pickinput
