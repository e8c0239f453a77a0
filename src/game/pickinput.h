// Where the keys and the controllers put the pick. The pick lives in the
// neck's own left-to-right space (the left-handed neck is only drawn
// mirrored), so every key that means a place on the screen is turned here.
//   - a line key (the keyboard's, or the stick pointing at a line when it
//     picks lines) puts it on that line of the screen;
//   - the line-left / line-right keys (and the stick pushed to a side, when it
//     does not pick lines) move it one line on the screen;
//   - a guitar's frets are the lines by their colours: the highest fret held
//     puts the pick on its line, and letting go of it falls back to the next
//     one still held.
#pragma once
#include "platform/input.h"

namespace pickinput {

// The x the pick goes to for one input event, given where it is (mx). False
// when the event does not move it.
bool TargetOf(const plat::InputEvent& e, float mx, float& x);
// The x of a line key or fret held down now (a key pressed before the level
// started, or held while others came and went). False when none is held.
bool HeldTarget(float& x);
// Forgets the frets held (a new level).
void Reset();

// The click keys (Space, a gamepad's A or trigger, a guitar's strum bar) are
// the left mouse button to the neck: a click for stars and frets, and held
// down they take frets as they pass.
bool IsClickKey(int key);
bool ClickKeyHeld();

}  // namespace pickinput
