// Everything the game asks of the machine.
#pragma once
#include "platform/clock.h"
#include "platform/display.h"
#include "platform/gfx.h"
#include "platform/input.h"
#include "platform/pixmap.h"
#include "platform/sound.h"
#include "platform/stream.h"
#include "platform/text.h"
