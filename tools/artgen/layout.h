// Where the generated pictures sit on the screen, when that follows from the
// game's geometry: the art generator draws them there and the content tests
// check that res.xml gives each one the handle that puts it there.
#pragma once
#include <algorithm>
#include <cmath>

#include "game/geometry.h"

namespace layout {

struct Box {
    int x0, y0, x1, y1;  // screen rectangle covered by the picture
};

// A line light covers its line from a little above the catch point to the
// bottom of the screen.
inline Box LineLightBox(int line) {
    geo::Point top = geo::ItemPos(line, geo::CatchTime - 9);
    geo::Point bottom = geo::NeckPoint(geo::LineX(line), 87.5f);
    double x0 = std::min(top.x, bottom.x) - 44, x1 = std::max(top.x, bottom.x) + 44;
    return {int(std::floor(x0)), int(std::floor(top.y - 26)), int(std::ceil(x1)), 600};
}

// The handle that draws a line light's box at its light position.
inline void LineLightHandle(int line, int& hx, int& hy) {
    Box b = LineLightBox(line);
    hx = int(std::lround(geo::LineLightPos[line].x)) - b.x0;
    hy = int(std::lround(geo::LineLightPos[line].y)) - b.y0;
}

// The neck picture and its overlays are cropped to the neck's box and drawn
// at (0, 0) with a negative handle.
inline constexpr Box NeckBox{100, 208, 702, 600};

}  // namespace layout
