// The game clock in milliseconds, shared by every animation. It is defined with
// the other plain globals in app/values_globals.cpp (library ri_base, below the
// data layer); the frame loop advances it; loading screens and level pauses set it.
#pragma once
#include "base/globals.h"
