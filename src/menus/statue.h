// The two statues of the main menu and the story map, whose eyes follow the
// mouse.
#pragma once
#include <memory>
#include <string>

#include "base/values.h"
#include "gui/widget.h"
#include "platform/gfx.h"

// A statue of the menu and the map: its eyes follow a mouse within 150 px of
// the first pupil and blink now and then. No size, so never under the mouse.
class TStatue : public TWidget {
public:
    static constexpr float kTrackDistance = 150;
    static constexpr float kMaxPupilShift = 3;

    plat::ImageRef EyeImage;
    TVector EyePos;
    TVector Zrachok1, Zrachok2;          // rest positions of the pupils
    TVector Zrachok1Diff, Zrachok2Diff;  // current offsets
    int BlinkStart = 0;                  // system-clock ms of the next blink
    int MouseTrack = 0;

    // "left" or "right" (anything else gives the right one).
    static std::shared_ptr<TStatue> Create(const std::string& side);
    int Update(float f) override;
    int Draw() override;
};
using TStatueRef = std::shared_ptr<TStatue>;
