/*
 * Runs the widgets over the neck. The melody row fills one circle per played item, starting with
 * the note that opens it, and when its last circle is reached it awards a bonus once if no circle
 * failed. Floating points show an award rising and fading. The score counter counts up toward the
 * session's points and bursts after a large award. The hint window counts failures in a row
 * reported through SendEvent and shows one hint at a time.
 */
#include "game/display.h"

#include <algorithm>
#include <cmath>

#include "base/globals.h"
#include "fx/bindings.h"
#include "fx/impulse.h"
#include "game/bat.h"
#include "game/neckhost.h"
#include "game/rules.h"
#include "game/session.h"

std::vector<TFloatPointsRef> FloatPointsList;

namespace {

const plat::ImageRef* const kCircleImages[5] = {&IMAGE_NOTELINE_CIRCLE_1, &IMAGE_NOTELINE_CIRCLE_2,
                                                &IMAGE_NOTELINE_CIRCLE_3, &IMAGE_NOTELINE_CIRCLE_4,
                                                &IMAGE_NOTELINE_CIRCLE_5};
const plat::ImageRef* const kHintImages[4] = {nullptr, &IMAGE_HINT_1, &IMAGE_HINT_2, &IMAGE_HINT_3};

// Updates by index so the size is re-read at each step, then drops null emitters and those whose
// Death is set.
void UpdateEmitters(std::vector<TEmitterRef>& list, float f) {
    for (size_t i = 0; i < list.size(); ++i) list[i]->Update(f);
    std::erase_if(list, [](const TEmitterRef& e) { return !e || e->Death; });
}

}  // namespace

// ---------------------------------------------------------------- melody row

int TNoteLineCircle::SetNote(int line) {
    note = line;
    // A line outside 0..4 leaves the circle without a picture, so Draw shows only its fail mark,
    // if any.
    image = (line >= 0 && line < 5) ? *kCircleImages[line] : nullptr;
    return 0;
}

int TNoteLineCircle::Draw(float x, float y) {
    auto& g = plat::Gfx();
    if (image) g.DrawImage(image.get(), x, y);
    if (fail_ && IMAGE_NOTELINE_CIRCLE_FAIL) g.DrawImage(IMAGE_NOTELINE_CIRCLE_FAIL.get(), x, y);
    return 0;
}

int TNoteLineWidget::AddCircle(int note) {
    if (note >= MIDI_FRET) return 0;  // a fret in the chain gets no circle
    auto c = std::make_shared<TNoteLineCircle>();
    c->SetNote(note - MIDI_LINE_FIRST);
    NoteLine.push_back(c);
    return 0;
}

int TNoteLineWidget::StartNoteLine(const TMidiNoteRef& note) {
    if (!note || !note->next_) return 0;  // a lone opening note starts no melody
    FailCheckDone = 0;
    NoteLine.clear();
    for (const TMidiNote* n = note.get(); n; n = n->next_.get()) AddCircle(n->note);
    CurrentPosition = 0;
    completed = 0;
    return 0;
}

int TNoteLineWidget::PickNote(const TMidiNoteRef& note, int failed) {
    // A starting note replaces any row in progress, and the same call then advances into that
    // row's first circle.
    if (note && note->StartLine) StartNoteLine(note);
    const int n = int(NoteLine.size());
    // No melody in progress, or it is already played through. (The position
    // may also be left over from a row that was emptied.)
    if (CurrentPosition >= n) return 0;
    ++CurrentPosition;
    if (failed) NoteLine[size_t(CurrentPosition - 1)]->Fail();
    // FailCheckDone makes the verdict once per row, and completion needs every circle unfailed.
    // E.g. a 4-note row with MelodyBonus(4) at 100 under a x2 multiplier awards 200 at the
    // widget's centre.
    if (CurrentPosition == n && FailCheckDone == 0) {
        completed = std::none_of(NoteLine.begin(), NoteLine.end(), [](auto& c) { return c->IsFailed(); }) ? 1 : 0;
        FailCheckDone = 1;
        if (completed) {
            const int a = MelodyBonus(n) * (Neck ? Neck->PointsMult() : 1);
            const TVectorRef at = CreateVector(float(int(_x) + _width / 2), float(int(_y) + _height / 2));
            if (Session) {
                Session->Stat->Melodies += a;
                Session->Award(a, at, 0);
                Session->Prize("melodycomplete");
                Session->Hint("melodycomplete");
            } else {
                TFloatPoints::Create(a, at, 0);  // a row without a level: shown, not scored
            }
            TImpulseEffectController::CreateImpulse(EFFECT_IMPULSE_MELODY);
        } else {
            if (Session) {
                Session->Prize("melodyfail");
                Session->Hint("melodyfail");
            }
        }
    }
    // Only a pick that advanced the row gets here, so the 2 s display timer runs from the last
    // circle filled.
    LastPickTime = int(GameTime);
    return 0;
}

int TNoteLineWidget::StopGame() {
    NoteLine.clear();
    CurrentPosition = 0;
    completed = 0;
    return 0;
}

int TNoteLineWidget::Update(float) {
    // A finished row stays on screen for 2 s.
    if (!NoteLine.empty() && CurrentPosition == int(NoteLine.size()) && GameTime - float(LastPickTime) > 2000) {
        NoteLine.clear();
        CurrentPosition = 0;
        completed = 0;
    }
    return 0;
}

int TNoteLineWidget::Draw() {
    if (NoteLine.empty()) return 0;
    auto& g = plat::Gfx();
    TGraphicsStateGuard keep;
    g.SetViewport(0, 0, plat::kScreenW, plat::kScreenH);
    const int n = int(NoteLine.size());
    // The first circle sits 20.5*(n-1) px left of the centre, e.g. n = 3 on a 400 px widget starts
    // at 159; the circles then step by NoteLineCircleStep.
    const float x0 = float(_width / 2) - 20.5f * float(n) + 20.5f;
    const float y = float(_height / 2);
    for (int k = 1; k <= n; ++k) {
        g.SetAlpha(k <= CurrentPosition ? 1.0f : 0.5f);
        NoteLine[size_t(k - 1)]->Draw(x0 + geo::NoteLineCircleStep * float(k - 1), y);
    }
    g.SetAlpha(1);
    if (completed && IMAGE_NOTELINE_CIRCLE_COMPLETED)
        g.DrawImage(IMAGE_NOTELINE_CIRCLE_COMPLETED.get(), float(_width / 2), float(_height / 2));
    return 0;
}

// ---------------------------------------------------------------- floating points

TFloatPointsRef TFloatPoints::Create(int points, const TVectorRef& pos, int preset) {
    auto w = std::make_shared<TFloatPoints>();
    w->text = u"+" + plat::Utf8To16(std::to_string(points));
    w->pos = pos ? pos : CreateVector(0, 0);
    w->preset = preset;
    w->StartTime = int(GameTime);
    w->color.StartColor(255, 255, 255, 1);
    w->color.EndColor(255, 255, 255, 0);
    w->color.UseAlpha = 1;
    if (preset == 1) {
        w->LifeTime = 500;
        w->scale = 0.67f;
    }
    auto& g = plat::Gfx();
    {
        TGraphicsStateGuard keep;
        g.SetImageFont(FONT_POINTS);
        g.SetScale(w->scale, w->scale);
        w->width = g.TextWidth(w->text);
        w->height = float(g.TextHeight());
    }
    // Centres the text on pos, e.g. a 60x20 text at (100, 200) starts at (70, 190).
    w->pos->x -= w->width / 2;
    w->pos->y -= w->height / 2;
    w->Resize(int(w->pos->x), int(w->pos->y), int(w->width), int(w->height));
    w->MouseSensetive = 0;
    WidgetManager->AddWidget(w);
    if (BadgeScale) BadgeScale->value = 1.5f;
    FloatPointsList.push_back(w);
    return w;
}

int TFloatPoints::remove() {
    TFloatPointsRef self = std::static_pointer_cast<TFloatPoints>(shared_from_this());
    WidgetManager->RemoveWidget(self);
    std::erase(FloatPointsList, self);
    return 0;
}

void TFloatPoints::RemoveAll() {
    std::vector<TFloatPointsRef> all;
    // Swapping first empties the global list before any removal and gives the loop a vector that
    // nothing else erases from.
    all.swap(FloatPointsList);
    for (auto& w : all) WidgetManager->RemoveWidget(w);
}

int TFloatPoints::Update(float f) {
    pos->y -= f;
    Resize(int(pos->x), int(pos->y), _width, _height);
    if (GameTime - float(StartTime) > float(LifeTime)) {
        // Expired: off the screen, and out of the list too, since nothing
        // reads an expired award again.
        TFloatPointsRef self = std::static_pointer_cast<TFloatPoints>(shared_from_this());
        WidgetManager->RemoveWidget(self);
        std::erase(FloatPointsList, self);
    }
    return 0;
}

int TFloatPoints::Draw() {
    auto& g = plat::Gfx();
    TGraphicsStateGuard keep;
    g.SetImageFont(FONT_POINTS);
    g.SetScale(scale, scale);
    color.SetCalcColor(int(GameTime - float(StartTime)), LifeTime);
    g.DrawText(text, 0, 0);
    return 0;
}

// ---------------------------------------------------------------- score counter

void TPointsWindow::Reset() {
    Points = 0;
    CounterChanged = 0;
    Emitters.clear();
}

int TPointsWindow::Update(float f) {
    const float target = Session ? float(Session->Points) : 0.0f;
    // Only a gap of more than 10 arms the burst. Once the shown count comes within 1 of the score,
    // e.g. 99.5 against 100, the burst fires once. The check runs before this frame's count-up
    // step.
    if (target - Points > 10) CounterChanged = 1;
    if (target - Points <= 1 && CounterChanged == 1) {
        // A large award has been counted: a burst at the counter.
        auto& g = plat::Gfx();
        float x = 0, y = 0;
        {
            TGraphicsStateGuard keep;
            g.SetImageFont(FONT_POINTS);
            g.SetScale(1, 1);
            const std::u16string shown = plat::Utf8To16(std::to_string(int(std::ceil(Points))));
            // The burst is placed at the middle of the number as currently shown, in screen
            // coordinates built from _x and _y.
            x = _x + g.TextWidth(shown) / 2;
            y = _y + float(g.TextHeight()) / 2;
        }
        if (EFFECT_COUNTER) Emitters.push_back(TEmitter::Create(x, y, EFFECT_COUNTER, 0));
        CounterChanged = 0;
    }
    Points = rules::ApproachStep<float>(Points, target, f, 6);
    UpdateEmitters(Emitters, f);
    return 0;
}

int TPointsWindow::Draw() {
    auto& g = plat::Gfx();
    TGraphicsStateGuard keep;
    g.SetImageFont(FONT_POINTS);
    g.DrawText(plat::Utf8To16(std::to_string(int(std::ceil(Points)))), 0, 0);
    // The emitters hold screen positions, so drawing them needs the full-screen viewport and a
    // zero origin.
    g.SetViewport(0, 0, plat::kScreenW, plat::kScreenH);
    g.SetOrigin(0, 0);
    for (size_t i = 0; i < Emitters.size(); ++i) Emitters[i]->Draw();
    return 0;
}

// ---------------------------------------------------------------- hints

THintWindow::THintWindow() { MouseSensetive = 0; }

int THintWindow::SendEvent(const std::string& name) {
    // A success zeroes its failure counter and a failure adds one, so the counters hold failures
    // in a row; any other name is ignored.
    if (name == "starpick")
        StarsFailed = 0;
    else if (name == "starfail")
        ++StarsFailed;
    else if (name == "fretpick")
        FretsFailed = 0;
    else if (name == "fretfail")
        ++FretsFailed;
    else if (name == "melodycomplete")
        MelodiesFailed = 0;
    else if (name == "melodyfail")
        ++MelodiesFailed;
    return 0;
}

int THintWindow::Reset() {
    // Only the star counter is zeroed here; fret and melody failures carry over past Reset.
    HintsActivated[1] = HintsActivated[2] = HintsActivated[3] = 0;
    ActiveHint = 0;
    StarsFailed = 0;
    return 0;
}

int THintWindow::ActivateHint(int n) {
    // Returns 1 for an unknown hint or for one already shown since Reset, so each hint shows at
    // most once.
    if (n < 1 || n > 3) return 1;
    if (HintsActivated[size_t(n)]) return 1;
    ActivateTime = int(GameTime);
    ActiveHint = n;
    HintsActivated[size_t(n)] = 1;
    return 0;
}

int THintWindow::Update(float) {
    if (GameTime - float(ActivateTime) > float(ShowTime)) ActiveHint = 0;
    const float R = Neck ? Neck->WarmUp() : 0.0f;
    // Stars are tried before frets, and frets before melodies, each after more than 4 failures in
    // a row. Stars and frets are tried only while the warm-up is below 10, and no Neck counts as
    // 0. A hint already shown returns 1 and leaves ActiveHint 0, so the next one may show.
    if (ActiveHint == 0 && R < 10 && StarsFailed > 4) ActivateHint(3);
    if (ActiveHint == 0 && R < 10 && FretsFailed > 4) ActivateHint(2);
    if (ActiveHint == 0 && MelodiesFailed > 4) ActivateHint(1);
    return 0;
}

int THintWindow::Draw() {
    if (ActiveHint < 1 || ActiveHint > 3) return 0;
    const plat::ImageRef& img = *kHintImages[ActiveHint];
    if (!img) return 0;
    auto& g = plat::Gfx();
    TGraphicsStateGuard keep;
    // Full alpha until the last second, then a fade: with ShowTime 7000, at 6500 ms after
    // activation the alpha is 0.5.
    g.SetAlpha(std::min((float(ActivateTime + ShowTime) - GameTime) / 1000.0f, 1.0f));
    g.DrawImage(img.get(), 0, 0);
    return 0;
}
