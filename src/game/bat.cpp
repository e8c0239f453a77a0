/*
 * Drives the pick and its five line lights each frame. TBat::Update reads the frame's input events
 * and held line keys, unless InputTaken says they were already fed, and turns mouse motion, line
 * keys or fret targets into a wanted x, mx. SetLine maps mx to a line through LineOfX and flashes
 * that line's light when the line changes. The drawn pick then eases toward mx, and its picture
 * and badge follow the owner's points multiplier. Each TLineLight fades a flash back to its
 * resting alpha, and shows a miss picture over itself for 400 ms before fading it out.
 */
#include "game/bat.h"

#include <algorithm>

#include "base/comfort.h"
#include "base/globals.h"
#include "fx/bindings.h"
#include "game/pickinput.h"
#include "game/playlog.h"
#include "game/rules.h"
#include "platform/input.h"

TCurveValueRef PickScale = TCurveValue::Create(1, 1, 2);
TCurveValueRef BadgeScale = TCurveValue::Create(1, 1, 10);

namespace {

const plat::ImageRef* const kLightImages[5] = {&IMAGE_GRYPH_LINE_LIGHT_1, &IMAGE_GRYPH_LINE_LIGHT_2,
                                               &IMAGE_GRYPH_LINE_LIGHT_3, &IMAGE_GRYPH_LINE_LIGHT_4,
                                               &IMAGE_GRYPH_LINE_LIGHT_5};
const plat::ImageRef* const kBadImages[5] = {&IMAGE_GRYPH_LINE_BAD_1, &IMAGE_GRYPH_LINE_BAD_2, &IMAGE_GRYPH_LINE_BAD_3,
                                             &IMAGE_GRYPH_LINE_BAD_4, &IMAGE_GRYPH_LINE_BAD_5};
}  // namespace

// ---------------------------------------------------------------- TLineLight

std::shared_ptr<TLineLight> TLineLight::Create(int i) {
    auto l = std::make_shared<TLineLight>();
    const int k = std::clamp(i, 0, 4);
    l->Image = *kLightImages[k];
    l->ImageBad = *kBadImages[k];
    l->pos = CreateVector(geo::LineLightPos[k].x, geo::LineLightPos[k].y);
    return l;
}

int TLineLight::Update(float f) {
    alpha = rules::ApproachStep<float>(alpha, alphaDef, f, 30);
    // A miss shows at full strength for 400 ms, then fades.
    if (GameTime - float(BadStart) > 400) BadAlpha = rules::ApproachStep<float>(BadAlpha, 0, f, 30);
    return 0;
}

int TLineLight::Draw() {
    auto& g = plat::Gfx();
    TGraphicsStateGuard keep;
    g.SetBlend(plat::BLEND_ALPHA);
    g.SetAlpha(BadAlpha);
    if (ImageBad) g.DrawImage(ImageBad.get(), pos->x, pos->y);
    // The miss picture covers the normal light: at BadAlpha 1 the light is hidden, and at BadAlpha
    // 0.5 with alpha 0.6 it shows at 0.3.
    g.SetAlpha((1 - BadAlpha) * alpha);
    if (Image) g.DrawImage(Image.get(), pos->x, pos->y);
    return 0;
}

int TLineLight::Impulse(float a) {
    alpha = a;
    return 0;
}

int TLineLight::ImpulseBad() {
    BadAlpha = 1;
    BadStart = int(GameTime);
    return 0;
}

// ---------------------------------------------------------------- TBat

TBat::TBat() {
    for (int i = 0; i < 5; ++i) LineLight[size_t(i)] = TLineLight::Create(i);
    Image = IMAGE_GRYPH_BAT_MAIN;
    LineNum = 1;
    pickinput::Reset();
    UpdatePosition();
    mx = ToPos->x;
    pos = CreateVector(ToPos->x, ToPos->y);
}

int TBat::UpdatePosition() {
    time = geo::CatchTime;
    const geo::Point p = geo::ItemPos(LineNum, geo::CatchTime);
    ToPos = CreateVector(p.x, p.y);
    scale = geo::ItemScale(geo::CatchTime);
    return 0;
}

int TBat::LineOfX(float& x) {
    if (x <= geo::PickLineLimits[0]) {
        x = std::max(x, geo::PickMinX);
        return 0;
    }
    if (x <= geo::PickLineLimits[1]) return 1;
    if (x <= geo::PickLineLimits[2]) return 2;
    if (x <= geo::PickLineLimits[3]) return 3;
    x = std::min(x, geo::PickMaxX);
    return 4;
}

namespace {

void SetLine(TBat& bat) {
    const int line = TBat::LineOfX(bat.mx);
    if (line != bat.LineNum) {
        bat.LineNum = line;
        // The newly entered line flashes to 0.6, and its Update fades it back to alphaDef.
        bat.LineLight[size_t(line)]->Impulse(0.6f);
        if (playlog::Enabled()) playlog::Write("pick line=" + std::to_string(line));
    }
}

}  // namespace

void TBat::ApplyEvent(const plat::InputEvent& e) {
    if (e.kind == plat::InputEvent::Motion) {
        // On the mirrored neck the mouse moves the pick the way it goes on the screen.
        mx += e.dx * MouseSensitivity * (comfort::Lefty ? -1.0f : 1.0f);
    } else if (e.kind == plat::InputEvent::Key) {
        const int line = pickinput::LineOfKey(e.code);
        // Line steps and a guitar's frets have rules of their own.
        if (line < 0 && !pickinput::TargetOf(e, mx, mx)) return;
        if (line >= 0) {
            // Rolling from key to key: the newest held key wins, and letting it
            // go hands the pick back to the one still held.
            std::erase(HeldLines, line);
            if (e.down) HeldLines.push_back(line);
            if (HeldLines.empty()) return;
            mx = pickinput::LineX(HeldLines.back());
        }
    } else {
        return;
    }
    SetLine(*this);
}

void TBat::ApplyHeldKeys() {
    // Keys let go unseen (the window lost the focus) are dropped; keys held
    // but never seen pressed go under the ones seen, which are newer.
    std::erase_if(HeldLines, [&](int line) { return !pickinput::LineKeyHeld(line); });
    for (int k = 4; k >= 0; --k)
        if (pickinput::LineKeyHeld(k) && std::find(HeldLines.begin(), HeldLines.end(), k) == HeldLines.end())
            HeldLines.insert(HeldLines.begin(), k);
    float fret = 0;
    if (!HeldLines.empty())
        mx = pickinput::LineX(HeldLines.back());
    else if (pickinput::HeldTarget(fret))
        mx = fret;
    else
        return;
    SetLine(*this);
}

int TBat::Update(float f) {
    if (!InputTaken) {
        for (const plat::InputEvent& e : plat::GetInput().Events()) ApplyEvent(e);
        ApplyHeldKeys();
    }
    // The flag covers one frame only: a caller that feeds events must set it again every frame.
    InputTaken = false;
    SetLine(*this);  // mx may have been set directly
    // The pick closes a third of the gap each update, e.g. from 300 toward 390 it moves to 330.
    pos->x += (mx - pos->x) / 3.0f;

    const int mult = owner ? owner->PointsMult() : 1;
    // owner is dereferenced only when mult is 2 or 4, which needs a non-null owner. Any other
    // multiplier shows the plain pick with no badge, and Prize is called on every update while a
    // multiplier lasts.
    if (mult == 4) {
        Image = IMAGE_GRYPH_BAT_GOLD;
        DrawMult = 4;
        owner->Session.Prize("x4");
    } else if (mult == 2) {
        Image = IMAGE_GRYPH_BAT_SILVER;
        DrawMult = 2;
        owner->Session.Prize("x2");
    } else {
        Image = IMAGE_GRYPH_BAT_MAIN;
        DrawMult = 0;
    }

    BadgeScale->Update(f);
    PickScale->Update(f);
    // The pulse rises fast and sinks slowly.
    if (PickScale->dist > 1 && PickScale->ValueAchieved()) {
        PickScale->dist = 1;
        PickScale->curve = 10;
    }
    for (auto& l : LineLight) l->Update(f);
    return 0;
}

int TBat::draw() {
    auto& g = plat::Gfx();
    {
        TGraphicsStateGuard keep;
        g.SetScale(PickScale->value, PickScale->value);
        if (Image) g.DrawImage(Image.get(), pos->x, pos->y);
        g.SetScale(1, 1);
    }
    for (auto& l : LineLight) l->Draw();
    if (DrawMult == 2 || DrawMult == 4) {
        TGraphicsStateGuard keep;
        g.SetScale(BadgeScale->value, BadgeScale->value);
        const plat::ImageRef& badge = DrawMult == 2 ? IMAGE_GRYPH_BAT_X2 : IMAGE_GRYPH_BAT_X4;
        // Its figures read the right way round on the mirrored neck too.
        const bool mirrored = g.State().mirror;
        // Reflecting about the mirror axis lands the unmirrored badge where the mirrored pick is,
        // e.g. axis 400 and pick at 350 give 450.
        const float x = mirrored ? 2 * g.State().mirrorAxis - pos->x : pos->x;
        g.SetMirror(false);
        if (badge) g.DrawImage(badge.get(), x, pos->y);
    }
    return 0;
}
