/*
 * Runs neck impulses, each a set of six emitters that travel up ImpulseLines. Create places each
 * emitter at the start of its line, hands it to the host's back list when one is set, gives it a
 * travel time from its distance to the pick, and plays a sound chosen by the effect. Update moves
 * each emitter by elapsed GameTime over its travel time and stops it at the end. An impulse dies
 * once none of its emitters still generates. The controller updates every impulse in
 * ImpulseEffects and drops the dead ones.
 */
#include "fx/impulse.h"

#include <cmath>

#include "base/globals.h"
#include "fx/bindings.h"

ImpulseNeck ImpulseHost;
std::vector<TImpulseEffectRef> ImpulseEffects;

std::shared_ptr<TImpulseEffect> TImpulseEffect::Create(const TEffectRef& effect) {
    auto imp = std::make_shared<TImpulseEffect>();
    imp->StartTime = int(GameTime);
    const float c = float(ImpulseHost.PickLine ? ImpulseHost.PickLine() : 2) + 0.5f;
    for (int i = 0; i < 6; ++i) {
        float sx = 0, sy = 0;
        // A missing line leaves its emitter at (0, 0).
        if (const TLineRef& line = ImpulseLines[size_t(i)]) line->GetPoint(0, sx, sy);
        imp->Emitter[size_t(i)] = TEmitter::Create(sx, sy, effect, 0);
        if (ImpulseHost.AddBackEmitter) ImpulseHost.AddBackEmitter(imp->Emitter[size_t(i)]);
        // The two boundaries of the pick's line finish first, each further one 50 ms later.
        imp->LineTime[size_t(i)] = 350.0f + 50.0f * std::fabs(float(i) - c);
    }
    if (effect) {
        if (effect == EFFECT_IMPULSE_LONGNOTE)
            PlayGameSound(SOUND_GRYPH_LONG);
        else if (effect == EFFECT_IMPULSE_MELODY)
            PlayGameSound(SOUND_GRYPH_MELODY);
        else if (effect == EFFECT_IMPULSE_STAR)
            PlayGameSound(SOUND_GRYPH_CLICK);
    }
    return imp;
}

int TImpulseEffect::Update(float) {
    for (int i = 0; i < 6; ++i) {
        TEmitter* e = Emitter[size_t(i)].get();
        if (!e || e->GenerationStop) continue;
        // Progress p runs from 0 to 1; at 175 ms into a 350 ms line, p is 0.5, giving scale 1.25
        // and alpha 0.5.
        const float p = (GameTime - float(StartTime)) / LineTime[size_t(i)];
        if (p > 1) {
            Stop(i);
            continue;
        }
        if (const TLineRef& line = ImpulseLines[size_t(i)]) line->GetPoint(p, e->x, e->y);
        e->ScaleMult = 1.5f - 0.5f * p;  // later sparks are smaller
        e->AlphaMult = 1.0f - p;         // and fainter
    }
    // Emitters stopped from outside (their owner's list dropped them, or the
    // effect generates nothing) end the impulse too, or it would never leave
    // the list.
    bool running = false;
    for (const TEmitterRef& e : Emitter)
        if (e && !e->GenerationStop) running = true;
    if (!running) Death = 1;
    return 0;
}

// An index outside 0..5 stops nothing, but Death is still recomputed: it stays set only when every
// emitter is null or stopped.
int TImpulseEffect::Stop(int i) {
    if (i >= 0 && i < 6 && Emitter[size_t(i)]) Emitter[size_t(i)]->GenerationStop = 1;
    Death = 1;
    for (const TEmitterRef& e : Emitter)
        if (e && !e->GenerationStop) Death = 0;
    return 0;
}

void TImpulseEffectController::CreateImpulse(const TEffectRef& effect) {
    ImpulseEffects.push_back(TImpulseEffect::Create(effect));
}

void TImpulseEffectController::Update(float f) {
    for (size_t i = 0; i < ImpulseEffects.size(); ++i) ImpulseEffects[i]->Update(f);
    // Dead impulses are removed only after all have been updated.
    std::erase_if(ImpulseEffects, [](const TImpulseEffectRef& e) { return e->Death != 0; });
}

void TImpulseEffectController::Reset() { ImpulseEffects.clear(); }
