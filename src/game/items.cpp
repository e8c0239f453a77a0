/*
 * Moves every neck item, draws it, and scores it when caught. Each frame's Update sets an item's
 * progress, either from the neck's song time or by adding the elapsed game time, and then rebuilds
 * its screen position and scale; Draw skips an item until that first Update has made its position.
 * PickUp starts a catch, and PickUpEnd runs once to multiply the points and credit them to the
 * neck's session. TNote adds a long tail with stars, a melody link to the previous note, a
 * gold-rush glow and a long-note sound. TFret and TBonus50 change only their picture, speed and
 * pick-up effects.
 */
#include "game/items.h"

#include <algorithm>
#include <cmath>

#include "base/comfort.h"
#include "base/globals.h"
#include "fx/bindings.h"
#include "fx/impulse.h"
#include "platform/clock.h"

// Shared by every tail-star spark and fret spark; SetEffectColor reads their r, g and b again at
// each pick.
TColorRef StarSparkColor = MakeColor(255, 255, 255);
TColorRef FretSparkColor = MakeColor(243, 206, 0);

namespace {

constexpr float kDegToRad = 3.14159265358979f / 180.0f;
// Stars on one long note's tail at most (one per 4 units: a tail of 8000
// units, four minutes at speed 1).
constexpr int kMaxTailStars = 2000;

// Each entry points at a bound picture, so the value read is whatever is bound when the note is
// made. The index is the line clamped to 0..4.
const plat::ImageRef* const kNoteImages[5] = {&IMAGE_ITEM_NOTE_1, &IMAGE_ITEM_NOTE_2, &IMAGE_ITEM_NOTE_3,
                                              &IMAGE_ITEM_NOTE_4, &IMAGE_ITEM_NOTE_5};
const plat::ImageRef* const kNoteAnims[5] = {&IMAGE_ITEM_NOTE_ANIM_1, &IMAGE_ITEM_NOTE_ANIM_2, &IMAGE_ITEM_NOTE_ANIM_3,
                                             &IMAGE_ITEM_NOTE_ANIM_4, &IMAGE_ITEM_NOTE_ANIM_5};
// Indexed by picture number minus one, for the pictures 1..7 that TBonus50::Create clamps to.
const plat::ImageRef* const kBonusAnims[7] = {&IMAGE_ITEM_BONUS50_1, &IMAGE_ITEM_BONUS50_2, &IMAGE_ITEM_BONUS50_3,
                                              &IMAGE_ITEM_BONUS50_4, &IMAGE_ITEM_BONUS50_5, &IMAGE_ITEM_BONUS50_6,
                                              &IMAGE_ITEM_BONUS50_7};

// An animation over a bound picture; a picture the pack lacks gives an empty
// animation without asking the resource manager (which would complain).
TAnimImageRef LoadAnim(const plat::ImageRef& bound, const std::string& id) {
    if (!bound) return std::make_shared<TAnimImage>();
    return TAnimImage::Load2(id, -1);
}

void DrawTri(const std::array<float, 6>& t) { plat::Gfx().DrawTriangle(t[0], t[1], t[2], t[3], t[4], t[5]); }

void SetTri(std::array<float, 6>& t, geo::Point a, geo::Point b, geo::Point c) { t = {a.x, a.y, b.x, b.y, c.x, c.y}; }

// The colour ramp every item starts with, from gold at alpha 0 to white at alpha 1; ApplyFade
// chooses a step along it from the item's progress.
TColor FadeColor() {
    TColor c;
    c.StartColor(254, 212, 48, 0);
    c.EndColor(255, 255, 255, 1);
    c.UseAlpha = 1;
    return c;
}

}  // namespace

// The colour is made on first use, with alpha enabled. Every call then overwrites the RGB and
// takes the start and end alpha from the effect's alpha pair, so the effect's own transparency
// survives the recolour.
void SetEffectColor(const TEffectRef& effect, int r, int g, int b) {
    if (!effect) return;
    if (!effect->Color) {
        effect->Color = MakeColor(r, g, b);
        effect->Color->UseAlpha = 1;
    }
    TColor& c = *effect->Color;
    c.StartColor(r, g, b, effect->alpha[0]);
    c.EndColor(r, g, b, effect->alpha[1]);
}

// ---------------------------------------------------------------- TItem

TItem::TItem() : color(FadeColor()), SpeedCoef(LevelSpeed) {}

TVectorRef TItem::to2d(float x, float y, float z) {
    const geo::Point p = geo::to2d(x, y, z);
    return CreateVector(p.x, p.y);
}

// Song-clock items recompute their progress from the neck's song time, so a late frame cannot
// leave them behind. Other items add the GameTime that has passed since the last update, in 30 ms
// units scaled by SpeedCoef. For example, 45 ms at SpeedCoef 1 adds 1.5.
int TItem::Update(float) {
    if (OnSongClock && owner) {
        // The neck's rules have judged this item up to now, step by step.
        time = ProgressAt(owner->SongNowMs());
    } else {
        // On the first update the elapsed span is zero, so an item does not jump by the game time
        // that passed before it was placed.
        if (!Placed) UpdTime = GameTime;
        time += (GameTime - UpdTime) / 30.0f * SpeedCoef;
    }
    Placed = true;
    const geo::Point p = geo::ItemPos(LineNum, time);
    // The position is created on the first update. Draw and the emitter code skip an item until
    // then.
    if (!pos) pos = CreateVector(p.x, p.y);
    pos->x = p.x;
    pos->y = p.y;
    scale = geo::ItemScale(time);
    UpdTime = GameTime;
    // Song-clock items are judged by the neck, so the hold-release and out checks run here only
    // for game-clock items.
    if (!(OnSongClock && owner)) CheckHeldAndOut();
    return 0;
}

void TItem::CheckHeldAndOut() {
    // Leaving the line lets go of a held note.
    if (PickUpStarted == 1 && owner) {
        const int pick = owner->PickLine();
        // A negative PickLine does not release the hold; only a different line that is 0 or above
        // does.
        if (pick >= 0 && pick != LineNum) PickUpEnd();
    }
    IsOutCheck();
}

int TItem::IsOutCheck() {
    if (IsOut) return 0;
    // A caught item leaves at the catch point, while an uncaught one travels on to the near edge
    // at 100.
    const bool out = PickUpStarted ? time > geo::CatchTime : time > 100.0f;
    if (!out) return 0;
    IsOut = 1;
    // An item still held when it goes out is scored now, so leaving the neck never loses a caught
    // item's points.
    if (PickUpStarted && !PickUpEnded) PickUpEnd();
    return 0;
}

int TItem::PickUp() {
    if (PickUpStarted) return 0;
    if (owner) owner->CatchStarted();
    PickUpStarted = 1;
    return 1;
}

// Runs once per item. It multiplies Points by the neck's current multiplier, adds them to the
// fret, starred-note or plain-note total, and awards them at the catch point on the item's line.
// plain is 1 only for an item worth exactly 100 before the multiplier; for example, 100 at
// multiplier 2 awards 200 with plain 1.
int TItem::PickUpEnd() {
    if (PickUpEnded) return 0;
    PickUpEnded = 1;
    const geo::Point c = geo::ItemPos(LineNum, geo::CatchTime);
    TVectorRef p = CreateVector(c.x, c.y);
    const int plain = Points == 100 ? 1 : 0;
    // PickUpEnded is already set at this point, so a loose item is never scored later either.
    if (!owner) return 0;  // a loose item: no level to score it
    Points *= owner->PointsMult();
    TLevelStat& stat = *owner->Session.Stat;
    // Tail-star points have already been added into Points, so they are counted under Notes or
    // Stars together with their note.
    if (dynamic_cast<TFret*>(this))
        stat.Frets += Points;
    else if (auto* n = dynamic_cast<TNote*>(this); n && n->Starred)
        stat.Stars += Points;
    else
        stat.Notes += Points;
    owner->Session.Award(Points, p, plain);
    return 0;
}

int TItem::Remove() { return 0; }

int TItem::SetPrevious(const TItemRef& item) {
    Prev = item;
    return 0;
}

// Changes the current graphics state, so callers hold a TGraphicsStateGuard around it. For
// example, time 18 selects step 3 of the 7-step ramp; at 15 or below the alpha is also set to 0.
void TItem::ApplyFade() {
    if (time <= 35) color.SetCalcColor(int(time - 15), 7);
    if (time <= 15) plat::Gfx().SetAlpha(0);
}

void TItem::AddEmitter(const TEmitterRef& e) {
    if (owner && e) owner->AddFrontEmitter(e);
}

int TItem::Draw() {
    // Nothing is drawn before the first update, beyond the near edge, or past the catch point once
    // the item is caught.
    if (!pos || time > 100 || (PickUpStarted && time > geo::CatchTime)) return 0;
    auto& g = plat::Gfx();
    TGraphicsStateGuard keep;
    g.SetScale(scale, scale);
    g.SetBlend(plat::BLEND_ALPHA);
    ApplyFade();
    if (Image) g.DrawImage(Image.get(), pos->x, pos->y);
    g.SetBlend(plat::BLEND_ALPHA);
    if (AnimImage) AnimImage->Draw(int(pos->x), int(pos->y));
    return 0;
}

// ---------------------------------------------------------------- TNoteStar

int TNoteStar::Update() {
    // z is the star's own progress, which is the note's head progress minus the star's offset
    // behind the head. The star shows only between 10 and 90 and never ahead of the clamped tail
    // head, so a held note's stars vanish at the pick.
    NeedDraw = 0;
    const float z = Note->time - fZ;
    // Against the head's exact progress: the first star sits just behind it
    // and must show for as long as it can still be scored.
    if (z <= Note->NoteLineHead && z <= 90 && z >= 10) {
        const float x = TItem::LineX(Note->LineNum) + fX;
        const geo::Point p = geo::NeckPoint(x, z);
        if (!StarPos) StarPos = CreateVector(p.x, p.y);
        StarPos->x = p.x;
        StarPos->y = p.y;
        // The scale follows the screen width of one neck unit at that depth, so farther stars
        // shrink with the perspective.
        scale_ = 0.2f * (geo::NeckPoint(x + 1, z).x - p.x);
        NeedDraw = 1;
    }
    return 0;
}

int TNoteStar::Draw() {
    if (!NeedDraw || !StarPos) return 0;
    auto& g = plat::Gfx();
    TGraphicsStateGuard keep;
    g.SetScale(scale_, scale_);
    g.DrawImage(IMAGE_GRYPH_STAR.get(), StarPos->x, StarPos->y);
    return 0;
}

int TNoteStar::Picked() {
    // A star counts once the held note has carried it past the pick. It is
    // tested by progress alone, not by whether it was drawn this frame: a
    // long frame can take a star from before the pick to beyond the visible
    // tail in one step, and the player would lose it for a slow machine.
    if (!Note->Held() || Note->time - fZ <= 80) return 0;
    // The spark is placed no nearer than the catch point, even when a long frame has moved the
    // star past it.
    const float z = std::min(Note->time - fZ, geo::CatchTime);
    const geo::Point p = geo::NeckPoint(TItem::LineX(Note->LineNum) + fX, z);
    if (EFFECT_STARSLONG) {
        SetEffectColor(EFFECT_STARSLONG, StarSparkColor->r, StarSparkColor->g, StarSparkColor->b);
        if (Note->owner) Note->owner->AddFrontEmitter(TEmitter::Create(p.x, p.y, EFFECT_STARSLONG, 0));
    }
    // The star's points go to its note and are scored with it in PickUpEnd.
    Note->Points += rules::kTailStarPoints;
    return 1;
}

// ---------------------------------------------------------------- TNote

TNoteRef TNote::Create(int line, int single, float length, int starred) {
    // LineNum keeps the value given; only the picture lookup clamps the line to 0..4. Starred
    // notes get a still picture and others get an animation.
    auto n = std::make_shared<TNote>();
    n->LineNum = line;
    n->single = single;
    n->Starred = starred;
    n->length = length;
    const int k = std::clamp(line, 0, 4);
    if (starred)
        n->Image = *kNoteImages[k];
    else
        n->AnimImage = LoadAnim(*kNoteAnims[k], "IMAGE_ITEM_NOTE_ANIM_" + std::to_string(k + 1));
    if (n->IsLong()) {
        // A chart may hold a note lasting hours; the stars of its first part
        // are all anyone can reach, and they must not fill the memory.
        const float span = std::min(n->length * n->SpeedCoef - 1, float(kMaxTailStars * 4));
        const int last = int(span);
        for (int i = 1; i <= last; i += 4) {
            auto s = std::make_unique<TNoteStar>();
            s->Note = n.get();
            // i % 5 spreads the stars sideways from -2.5 to 1.5 around the line; the stars at 1, 5
            // and 9 sit at -1.5, -2.5 and 1.5.
            s->fX = float(i % 5) - 2.5f;
            s->fZ = float(i);
            n->StarsList.push_back(std::move(s));
        }
    }
    return n;
}

// Marking the emitter dead lets the particle system drop it, and the long-note sound stops with
// the note.
TNote::~TNote() {
    if (Emitter) Emitter->Death = 1;
    if (LongnoteChannel) LongnoteChannel->Stop();
}

int TNote::SetPrevious(const TItemRef& item) {
    Prev = item;
    return 0;
}

int TNote::InitEmitter() {
    if (!pos) return 0;
    Emitter = TEmitter::Create(pos->x, pos->y, EFFECT_NOTE_GOLD, 0);
    AddEmitter(Emitter);
    return 0;
}

int TNote::Update(float f) {
    // The glow emitter is made the first time a gold rush finds the note between 15 and 100. After
    // that it is only moved and paused or unpaused.
    const bool glow = time > 15 && time < 100 && owner && owner->GoldRush();
    if (Emitter) {
        if (pos) {
            Emitter->x = pos->x;
            Emitter->y = pos->y;
        }
        Emitter->Pause = glow ? 0 : 1;
    } else if (glow) {
        InitEmitter();
    }
    // The base update runs before the tail and link triangles are rebuilt, so they use this
    // frame's time.
    TItem::Update(f);
    UpdateNoteLine();
    UpdateNoteLink();
    if (LongnoteChannel) {
        if (!PickUpEnded) {
            const float span = length * SpeedCoef;
            // The volume rises from 0.3 at the catch point to 1.0 when the tail end reaches it.
            // For example, a time half a tail past the catch point gives 0.65, before the clamp
            // and the effects level are applied.
            const float v = span > 0 ? (time - geo::CatchTime) / span * 0.7f + 0.3f : 1.0f;
            LongnoteChannel->SetVolume(std::clamp(v, 0.0f, 1.0f) * comfort::EffectsLevel());
        } else {
            LongnoteChannel->Stop();
            LongnoteChannel.reset();
        }
    }
    return 0;
}

int TNote::IsOutCheck() {
    if (IsOut) return 0;
    // tail is the progress of the note's far end, which is its head progress minus the tail length
    // in progress units.
    const float tail = time - length * SpeedCoef;
    // A held note goes out once its tail end passes the catch point; a long one then wins the
    // longpick prize and an impulse, and the note is scored. A note that is not held goes out when
    // its tail passes 100.
    if (Held()) {
        // A star still waiting for its click stays until the click is settled:
        // its points are not known before.
        if (tail <= geo::CatchTime || (ClickPending && Starred)) return 0;
        IsOut = 1;
        if (IsLong()) {
            if (owner) owner->Session.Prize("longpick");
            TImpulseEffectController::CreateImpulse(EFFECT_IMPULSE_LONGNOTE);
        }
        PickUpEnd();
        return 0;
    }
    if (tail > 100) IsOut = 1;
    return 0;
}

// Both ends are clamped between 15 and a limit: the catch point while the note is held, 100
// otherwise. This makes a held tail seem swallowed at the pick. The head end sits one unit behind
// the note.
int TNote::UpdateNoteLine() {
    if (!IsLong()) return 0;
    float head = time - 1;
    float tail = time - length * SpeedCoef;
    const float limit = Held() ? geo::CatchTime : 100.0f;
    head = std::max(std::min(head, limit), 15.0f);
    tail = std::max(std::min(tail, limit), 15.0f);
    NoteLineZ1 = int(head);
    NoteLineHead = head;
    const float x = LineX(LineNum);
    // The tail is two triangles forming a quad that is 10 units wide at the head and narrows to 8
    // at the tail end.
    SetTri(tri1, geo::NeckPoint(x - 5, head), geo::NeckPoint(x + 5, head), geo::NeckPoint(x - 4, tail));
    SetTri(tri2, geo::NeckPoint(x - 4, tail), geo::NeckPoint(x + 4, tail), geo::NeckPoint(x + 5, head));
    UpdateNoteStars();
    return 0;
}

int TNote::UpdateNoteStars() {
    // On the song clock the neck's rules count the stars; here they are only placed.
    if (!(OnSongClock && owner)) PickNoteStars();
    for (auto& star : StarsList) star->Update();
    return 0;
}

int TNote::PickNoteStars() {
    // After an erase the index does not advance, so the star that moves into slot i is tested too.
    for (size_t i = 0; i < StarsList.size();) {
        if (StarsList[i]->Picked())
            StarsList.erase(StarsList.begin() + std::ptrdiff_t(i));
        else
            ++i;
    }
    return 0;
}

int TNote::UpdateNoteLink() {
    // A note has no link once it has been caught.
    if (!Prev || PickUpStarted) return 0;
    // The gap is measured once, on the first update that has a Prev. If the previous note is long,
    // its length is subtracted so the link starts at that note's tail end.
    if (PrevDist == -1) {
        PrevDist = Prev->time - time;
        if (auto* p = dynamic_cast<TNote*>(Prev.get()); p && p->IsLong()) PrevDist -= p->length;
    }
    float nearP = std::min(time, 100.0f);
    float farP = std::min(time + PrevDist, 100.0f);
    // Both ends are clamped to 15..100, and the near end is never beyond the far one.
    nearP = std::max(std::min(nearP, farP), 15.0f);
    farP = std::max(farP, 15.0f);
    const float x = LineX(LineNum), px = LineX(Prev->LineNum);
    const geo::Point p1 = geo::NeckPoint(x - 3, nearP), p2 = geo::NeckPoint(x + 3, nearP);
    const geo::Point p3 = geo::NeckPoint(px - 3, farP), p4 = geo::NeckPoint(px + 3, farP);
    SetTri(tri3, p1, p2, p3);
    SetTri(tri4, p3, p4, p2);
    return 0;
}

int TNote::DrawNoteLine() {
    if (!IsLong()) return 0;
    auto& g = plat::Gfx();
    TGraphicsStateGuard keep;
    // Colours are looked up by the clamped line, so a line outside 0..4 borrows an edge colour.
    const TColorRef& c = LineColors[size_t(std::clamp(LineNum, 0, 4))];
    g.SetColor(c->r, c->g, c->b);
    g.SetAlpha(0.7f);
    g.SetBlend(plat::BLEND_LIGHT);
    DrawTri(tri1);
    DrawTri(tri2);
    g.SetColor(255, 255, 255);
    g.SetAlpha(1);
    g.SetBlend(plat::BLEND_ALPHA);
    DrawNoteStars();
    return 0;
}

int TNote::DrawNoteStars() {
    for (auto& s : StarsList) s->Draw();
    return 0;
}

int TNote::DrawNoteLink() {
    // A PrevDist of -1 means UpdateNoteLink has not yet built the link triangles.
    if (!Prev || PickUpStarted || PrevDist == -1) return 0;
    auto& g = plat::Gfx();
    TGraphicsStateGuard keep;
    const TColorRef& c = LineColors[size_t(std::clamp(LineNum, 0, 4))];
    g.SetColor(c->r, c->g, c->b);
    g.SetAlpha(0.7f);
    g.SetBlend(plat::BLEND_LIGHT);
    DrawTri(tri3);
    DrawTri(tri4);
    return 0;
}

int TNote::Draw() {
    if (!pos) return 0;
    auto& g = plat::Gfx();
    {
        TGraphicsStateGuard keep;
        ApplyFade();
        // The glow's phase is the wall clock in milliseconds, read as degrees, plus the note's
        // progress, so notes along the neck pulse out of step. Its alpha stays between 0.7 and
        // 1.0.
        if (time > 15 && time < 100 && owner && owner->GoldRush() && !(PickUpStarted && time > geo::CatchTime)) {
            TGraphicsStateGuard keep;
            const float deg = float(plat::Millisecs() % 360000u) + time;
            g.SetAlpha(std::fabs(std::sin(deg * kDegToRad)) * 0.3f + 0.7f);
            g.SetBlend(plat::BLEND_LIGHT);
            g.SetScale(scale, scale);
            g.DrawImage(IMAGE_ITEM_GOLD_LIGHT.get(), pos->x, pos->y);
        }
        if (length > 1) DrawNoteLine();
        DrawNoteLink();
    }
    // The note's own picture is drawn last, on top of its glow, tail and link.
    TItem::Draw();
    return 0;
}

int TNote::PickUp() {
    if (!TItem::PickUp()) return 0;
    // Falls back to the computed position when the note is picked before its first update.
    const float x = pos ? pos->x : geo::ItemPos(LineNum, time).x;
    const float y = pos ? pos->y : geo::ItemPos(LineNum, time).y;
    if (EFFECT_NOTE) {
        const TColorRef& c = LineColors[size_t(std::clamp(LineNum, 0, 4))];
        // The sparks use the line colour lightened by 50 in each channel.
        SetEffectColor(EFFECT_NOTE, c->r + 50, c->g + 50, c->b + 50);
        AddEmitter(TEmitter::Create(x, y, EFFECT_NOTE, 0));
    }
    if (owner) owner->Session.Stat->NotesCount += 1;
    if (Emitter) Emitter->Death = 1;
    if (Starred && EFFECT_NOTE_STAR) {
        const TColorRef& c = LineColors[4];
        SetEffectColor(EFFECT_NOTE_STAR, c->r, c->g, c->b);
        AddEmitter(TEmitter::Create(x, y, EFFECT_NOTE_STAR, 0));
    }
    if (Prev && EFFECT_MELODY) AddEmitter(TEmitter::Create(x, y, EFFECT_MELODY, 0));
    if (IsLong() && SOUND_GRYPH_LONGNOTE) {
        // The long-note sound starts quiet at 0.3. Update raises it while the tail runs through
        // the pick and stops it once the catch ends.
        LongnoteChannel = plat::GetAudio().PlaySound(SOUND_GRYPH_LONGNOTE, nullptr, false);
        if (LongnoteChannel) LongnoteChannel->SetVolume(0.3f * comfort::EffectsLevel());
    }
    return 1;
}

int TNote::Remove() {
    if (LongnoteChannel) {
        LongnoteChannel->Stop();
        LongnoteChannel.reset();
    }
    if (Emitter) Emitter->Death = 1;
    // The link only matters while both notes travel; dropping it keeps a long
    // melody from holding every earlier note alive.
    Prev.reset();
    return 0;
}

// ---------------------------------------------------------------- TFret

std::shared_ptr<TFret> TFret::Create() {
    // LineNum 2 puts the fret's own position on the middle line.
    auto f = std::make_shared<TFret>();
    f->Image = IMAGE_ITEM_FRET;
    f->LineNum = 2;
    return f;
}

int TFret::PickUp() {
    if (!TItem::PickUp()) return 0;
    if (owner) owner->Session.Stat->NotesCount += 1;
    if (EFFECT_LINE) {
        SetEffectColor(EFFECT_LINE, FretSparkColor->r, FretSparkColor->g, FretSparkColor->b);
        // One spark is made on each line from 0 to 4, at the fret's current progress.
        for (int i = 0; i < 5; ++i) {
            const geo::Point p = geo::ItemPos(i, time);
            AddEmitter(TEmitter::Create(p.x, p.y, EFFECT_LINE, 0));
        }
    }
    return 1;
}

// ---------------------------------------------------------------- TBonus50

std::shared_ptr<TBonus50> TBonus50::Create() {
    const int k = plat::Rand(1, 7);
    return Create(k, plat::Rand(0, 4));
}

std::shared_ptr<TBonus50> TBonus50::Create(int picture, int line) {
    auto b = std::make_shared<TBonus50>();
    b->Points = rules::kBonusPoints;
    // Bonuses move at their own fixed speed instead of the level speed that the base constructor
    // took.
    b->SpeedCoef = gSpeedCoef;
    const int k = std::clamp(picture, 1, 7);
    b->LineNum = std::clamp(line, 0, 4);
    b->AnimImage = LoadAnim(*kBonusAnims[k - 1], "IMAGE_ITEM_BONUS50_" + std::to_string(k));
    return b;
}

TBonus50::~TBonus50() {
    if (Emitter) Emitter->Death = 1;
}

int TBonus50::InitEmitter() {
    if (!pos) return 0;
    Emitter = TEmitter::Create(pos->x, pos->y, EFFECT_BONUS50, 0);
    AddEmitter(Emitter);
    return 0;
}

int TBonus50::Update(float f) {
    if (Emitter && pos) {
        Emitter->x = pos->x;
        Emitter->y = pos->y;
    }
    TItem::Update(f);
    // The bonus emitter is created only once the item is past 15, where the fade-in starts to show
    // it.
    if (time > 15 && !Emitter) InitEmitter();
    return 0;
}

int TBonus50::PickUp() {
    if (!TItem::PickUp()) return 0;
    PlayGameSound(SOUND_BONUSEAT);
    if (Emitter) Emitter->Death = 1;
    if (pos && EFFECT_BONUS50_PICK) AddEmitter(TEmitter::Create(pos->x, pos->y, EFFECT_BONUS50_PICK, 0));
    return 1;
}

int TBonus50::Remove() {
    if (Emitter) Emitter->Death = 1;
    return 0;
}
