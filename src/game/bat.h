// The pick and the five line lights. The pick slides along the catch line
// following the relative motion of the mouse (the pointer is captured while a
// level plays, so no absolute position is ever read) or the X C V N M keys;
// its line decides what it catches. Its picture and badge show the points
// multiplier.
#pragma once
#include <array>
#include <memory>
#include <vector>

#include "fx/curves.h"
#include "game/items.h"
#include "platform/input.h"

class TLineLight {
public:
    plat::ImageRef Image;
    plat::ImageRef ImageBad;
    TVectorRef pos;
    float alpha = 0.1f;
    float alphaDef = 0.1f;
    float BadAlpha = 0;
    int BadStart = 0;

    static std::shared_ptr<TLineLight> Create(int i);
    int Update(float f);
    int Draw();
    int Impulse(float a);
    int ImpulseBad();
};
using TLineLightRef = std::shared_ptr<TLineLight>;

class TBat : public TItem {
public:
    float mx = 0;  // wanted screen x, 257..558
    TVectorRef ToPos;
    std::array<TLineLightRef, 5> LineLight;
    int DrawMult = 0;  // badge: 0, 2 or 4

    TBat();
    int UpdatePosition();
    // One input event of the frame: motion moves the wanted x, a line key puts
    // it on its line. The neck feeds them at the instants they happened.
    void ApplyEvent(const plat::InputEvent& e);
    // The line keys held at the end of the frame keep the pick on the line of
    // the newest of them.
    void ApplyHeldKeys();
    // The lines whose keys are held, oldest press first.
    std::vector<int> HeldLines;
    // Set when the frame's events were already fed (Update then reads none).
    bool InputTaken = false;
    int Update(float f) override;
    int Draw() override { return draw(); }
    int draw();

    // The line of a wanted x (clamping mx into the pick's range).
    static int LineOfX(float& mx);
};

// The pulse of the pick's picture and of the multiplier badge.
extern TCurveValueRef PickScale;
extern TCurveValueRef BadgeScale;
