#include "fx/curves.h"

#include <algorithm>
#include <cmath>

#include "base/globals.h"
#include "platform/clock.h"

std::vector<TVisualsRef> VisualsList;

namespace {
constexpr float kPi = 3.14159265358979f;
}

// ---------------------------------------------------------------- TCurveValue

std::shared_ptr<TCurveValue> TCurveValue::Create(float value, float target, float curve) {
    auto c = std::make_shared<TCurveValue>();
    c->value = value;
    c->dist = target;
    c->curve = curve;
    c->e = 0.001f;
    return c;
}

int TCurveValue::Update(float f) {
    // Each frame step removes 1/curve of the remaining distance. A slow frame
    // (f > curve) lands on the target instead of overshooting it: past twice
    // the curve the approach would swing further out every frame. A curve of
    // zero or less reaches the target at once.
    if (!(curve > 0)) {
        value = dist;
        return 0;
    }
    const float share = std::clamp(f / curve, 0.0f, 1.0f);
    value += (dist - value) * share;
    return 0;
}

int TCurveValue::ValueAchieved() const { return std::fabs(dist - value) < e ? 1 : 0; }

// ---------------------------------------------------------------- TLinearValue

std::shared_ptr<TLinearValue> TLinearValue::Create(float start, float target, float duration) {
    auto v = std::make_shared<TLinearValue>();
    v->StartValue = v->value = start;
    v->dist = target;
    v->time = duration;
    return v;
}

int TLinearValue::Update() {
    // A separate flag marks the start: a value started while the clock reads 0
    // would otherwise restart on every call.
    if (!started_) {
        started_ = true;
        StartTime = int(GameTime);
    }
    const float t = GameTime - float(StartTime);
    if (t > time || !(time > 0))
        value = dist;
    else
        value = StartValue + (dist - StartValue) * t / time;
    return 0;
}

int TLinearValue::ValueAchieved() {
    if (GameTime - float(StartTime) > time) {
        value = dist;
        return 1;
    }
    return 0;
}

// ---------------------------------------------------------------- TVisuals

void TVisuals::UpdateVisuals(float f) {
    // By index: an entry's Update may append new visuals to the list.
    for (size_t i = 0; i < VisualsList.size(); ++i) {
        TVisualsRef v = VisualsList[i];  // keep it alive through its own Update
        v->Update(f);
    }
    std::erase_if(VisualsList, [](const TVisualsRef& v) { return v->Death != 0; });
}

namespace {
template <class Pred>
void DrawWhere(Pred pred) {
    for (size_t i = 0; i < VisualsList.size(); ++i) {
        TVisualsRef v = VisualsList[i];
        if (v->Drawable && pred(*v)) v->Draw();
    }
}
}  // namespace

void TVisuals::DrawVisuals() {
    DrawWhere([](const TVisuals& v) { return !v.Under && !v.Over; });
}
void TVisuals::DrawVisuals_Under() {
    DrawWhere([](const TVisuals& v) { return v.Under && !v.Over; });
}
void TVisuals::DrawVisuals_Over() {
    DrawWhere([](const TVisuals& v) { return v.Over && !v.Under; });
}

void TVisuals::ClearVisuals() {
    std::erase_if(VisualsList, [](const TVisualsRef& v) { return v->Constant == 0; });
}

// ---------------------------------------------------------------- TScreenShake

int TScreenShake::Init(int amount, float attenuation) {
    Ammount = amount;
    attenuation_coef = attenuation;
    x = plat::Rand(0, 1) ? 1 : -1;
    y = plat::Rand(0, 1) ? 1 : -1;
    return 0;
}

int TScreenShake::Update(float f) {
    const float m = std::exp(-attenuation_coef * impulse_t) * std::cos(kPi * impulse_t) * float(Ammount);
    impulse_t += 0.15f * f;
    ScreenShakeOffset.x = std::trunc(float(x) * m);
    ScreenShakeOffset.y = std::trunc(float(y) * m);
    if (impulse_t > kPi) {
        Death = 1;
        ScreenShakeOffset.x = ScreenShakeOffset.y = 0;
    }
    return 0;
}

std::shared_ptr<TScreenShake> TScreenShake::CreateScreenShake(int amount, float attenuation) {
    auto s = std::make_shared<TScreenShake>();
    s->Init(amount, attenuation);
    VisualsList.push_back(s);
    return s;
}

// ---------------------------------------------------------------- TImpulse

int TImpulse::Init(float scale, float attenuation, float speed) {
    impulse_scale = scale;
    attenuation_coef = attenuation;
    Speed = speed;
    impulse_t = 0;
    return 0;
}

int TImpulse::Update(float f) {
    // cos takes the phase in half turns (180 degrees per unit), while the end
    // test compares the phase with pi: about one and a half swings in all.
    impulse_strength = std::exp(-attenuation_coef * impulse_t) * std::cos(kPi * impulse_t) * impulse_scale;
    impulse_t += Speed * f;
    if (impulse_t > kPi) Death = 1;
    return 0;
}

std::shared_ptr<TImpulse> TImpulse::CreateImpulse(float scale, float attenuation, float speed) {
    auto i = std::make_shared<TImpulse>();
    i->Init(scale, attenuation, speed);
    VisualsList.push_back(i);
    return i;
}
