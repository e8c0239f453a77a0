// The game clock lives with the other plain globals.
#pragma once
#include "app/globals.h"
