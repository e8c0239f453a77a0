// What the two menu screenshot tools share: the steady clock they run on, the
// content the menus draw, and the frames that end in the saved screenshot.
#pragma once
#include <memory>
#include <string>

#include "platform/clock.h"

namespace menuview {

// Reads the option at argv[i] that both tools take (--frames N, --mouse X Y,
// --full) into frames, (mx, my) or FullScreen, moving i past its values.
// False when it is none of them or its values are missing.
bool ReadViewOption(int argc, char** argv, int& i, int& frames, float& mx, float& my);

// --full: the display opens full screen (the X screen's size) and the
// screenshot is the whole screen at its own size, bars and all.
extern bool FullScreen;

// A manual clock from a fixed start, a fixed random seed and silent sound, so
// a run repeats exactly.
std::shared_ptr<plat::ManualClock> StartSteadyClock();

// The string table, the effects and res.xml with the scopes "Init", "ORV",
// "Menu" and "Gryph" loaded and bound, then gui.xml. What is missing is told
// on stderr under the tool's name.
void LoadMenuContent(const char* tool);

// Runs `frames` drawn frames of 17 ms with the pointer resting at (mx, my),
// saves the last one to `out` and closes the display. Returns the tool's exit
// code.
int ShootFrames(const char* tool, int frames, float mx, float my, const std::string& out, plat::ManualClock& clock);

// The data folder is somebody's game: its User.dat is put back as it was (or
// removed again) when the tool ends, whatever the scenes saved meanwhile (a
// prize won is saved at once).
class KeepUserFile {
public:
    KeepUserFile();
    ~KeepUserFile();
    KeepUserFile(const KeepUserFile&) = delete;
    KeepUserFile& operator=(const KeepUserFile&) = delete;

private:
    bool had_ = false;
    std::string bytes_;
};

}  // namespace menuview
