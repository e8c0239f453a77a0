/*
 * Builds and animates one menu statue. Create places the eye picture and two pupil rest points for
 * the left side, or else the right, and plans the first blink. Update points both pupils toward
 * the mouse when it is near the first pupil. Draw paints the eye, then the pupils at their offsets
 * unless a blink is under way.
 */
#include "menus/statue.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "base/globals.h"
#include "fx/bindings.h"
#include "platform/clock.h"
#include "platform/input.h"

namespace {

int64_t NowMs() { return int64_t(plat::Millisecs()); }

}  // namespace

TStatueRef TStatue::Create(const std::string& side) {
    auto s = std::make_shared<TStatue>();
    s->Clip = 0;
    s->MouseSensetive = 0;
    auto set = [](TVector& v, float x, float y) {
        v.x = x;
        v.y = y;
    };
    if (side == "left") {
        s->EyeImage = IMAGE_MENU_EYE_LEFT;
        set(s->EyePos, 108, 385);
        set(s->Zrachok1, 139, 392);
        set(s->Zrachok2, 118, 392);
    } else {
        s->EyeImage = IMAGE_MENU_EYE_RIGHT;
        set(s->EyePos, 663, 383);
        set(s->Zrachok1, 674, 390);
        set(s->Zrachok2, 695, 390);
    }
    // The first blink comes 1–10 s from now.
    s->BlinkStart = int(NowMs() + plat::Rand(1000, 10000));
    return s;
}

int TStatue::Update(float) {
    const float mx = plat::GetInput().MouseX(), my = plat::GetInput().MouseY();
    // Only the first pupil's distance decides whether both pupils track.
    MouseTrack = Distance(Zrachok1.x, Zrachok1.y, mx, my) <= kTrackDistance ? 1 : 0;
    auto follow = [&](const TVector& rest, TVector& diff) {
        diff.x = diff.y = 0;
        if (!MouseTrack) return;
        const float dx = mx - rest.x, dy = my - rest.y;
        const float len = std::sqrt(dx * dx + dy * dy);
        // A mouse exactly on the rest point gives zero length; the offset stays 0 rather than
        // dividing by it.
        if (!(len > 0)) return;
        // The shift is 3 px per 200 px of distance, capped at kMaxPupilShift. For example, a mouse
        // 100 px away gives 1.5 px.
        const float r = std::min(len / 200.0f * 3.0f, kMaxPupilShift);
        diff.x = r * dx / len;
        diff.y = r * dy / len;
    };
    follow(Zrachok1, Zrachok1Diff);
    follow(Zrachok2, Zrachok2Diff);
    return 0;
}

int TStatue::Draw() {
    auto& g = plat::Gfx();
    TGraphicsStateGuard keep;
    g.SetBlend(plat::BLEND_ALPHA);
    if (EyeImage) g.DrawImage(EyeImage.get(), EyePos.x, EyePos.y);
    const int64_t now = NowMs();
    // Once the 200 ms blink has passed, the next blink is planned 2.5–10 s ahead.
    if (int64_t(BlinkStart) + 200 < now) BlinkStart = int(now + plat::Rand(2500, 10000));
    // The pupils vanish for 200 ms at each blink.
    if (now < int64_t(BlinkStart) && IMAGE_MENU_EYE_ZRACHOK) {
        g.DrawImage(IMAGE_MENU_EYE_ZRACHOK.get(), Zrachok1.x + Zrachok1Diff.x, Zrachok1.y + Zrachok1Diff.y);
        g.DrawImage(IMAGE_MENU_EYE_ZRACHOK.get(), Zrachok2.x + Zrachok2Diff.x, Zrachok2.y + Zrachok2Diff.y);
    }
    return 0;
}
