// The game clock in milliseconds, shared by every animation: GameTime reads
// it, GameClock (base/globals.h) is the one object that moves it.
#pragma once
#include "base/globals.h"
