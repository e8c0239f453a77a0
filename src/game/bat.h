// The pick and the five line lights. The pick slides along the catch line
// following relative mouse motion (the pointer is put back in the middle of
// the screen every frame) or the X C V N M keys; its line decides what it
// catches. Its picture and badge show the points multiplier.
#pragma once
#include <array>
#include <memory>

#include "fx/curves.h"
#include "game/items.h"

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
    int Update(float f) override;
    int Draw() override { return draw(); }
    int draw();

    // The line of a wanted x (clamping mx into the pick's range).
    static int LineOfX(float& mx);
};

// The pulse of the pick's picture and of the multiplier badge.
extern TCurveValueRef PickScale;
extern TCurveValueRef BadgeScale;
