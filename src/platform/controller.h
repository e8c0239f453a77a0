// Game controllers through SDL's game-controller API: gamepads and guitar
// controllers, plugged in before the game starts or while it runs. Their
// buttons reach the game as keys of their own (KEY_PAD_..., KEY_FRET...,
// input.h), with the time they were pressed, so everything that reads keys
// (the pick, the pause, the menus' focus) reads the controllers too.
//
// A gamepad feeds its buttons, its triggers past half way (KEY_PAD_LT/RT), its
// d-pad and its left stick pushed to a side (KEY_STICK_...), and, when the
// stick chooses lines, the line under the stick's position (KEY_STICK_LINE1..5).
// A guitar (five frets, a strum bar) feeds KEY_FRET1..5 for its frets, the strum
// bar as KEY_STRUM_UP/DOWN, and its start and back buttons.
#pragma once
#include <string>

union SDL_Event;

namespace plat {

// Starts SDL's game-controller support with SDL's own mapping database, then
// adds the mappings in `userMappings` (a gamecontrollerdb.txt in the player's
// data folder) when that file exists. Controllers already plugged in are
// opened. Safe to call again (the user file is read again). False when SDL
// has no controller support here.
bool InitControllers(const std::string& userMappings = "gamecontrollerdb.txt");
void QuitControllers();

// Takes the controller events waiting in SDL's queue and feeds them to
// GetInput(). The window's event pump calls it; so do tests without a window.
void PumpControllers();
// One event; true when it was a controller's (then it is handled).
bool HandleControllerEvent(const SDL_Event& e);

// How many controllers are open, and how many of them are guitars.
int ControllersOpen();
int GuitarsOpen();
// The name of the first open controller ("" when none), for the controls page.
std::string ControllerName();

// How many mappings the player's file added at the last InitControllers
// (0 without a file; -1 when the file could not be read).
int UserMappingsAdded();

}  // namespace plat
