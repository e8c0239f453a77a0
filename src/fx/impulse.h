// The neck impulse: six particle emitters run up the six boundary lines of the
// guitar neck (ImpulseLines), starting near the pick and spreading outwards,
// fading and shrinking as they climb.
//
// The neck and the pick live in the game layer above; they plug in through
// ImpulseNeck so this layer never includes them.
#pragma once
#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "fx/particles.h"

// What an impulse needs from the game: the line of the pick and the list the
// neck updates and draws behind its items. Unset, the pick counts as on the
// middle line and the emitters are kept only by the impulse.
struct ImpulseNeck {
    std::function<int()> PickLine;                           // 0..4
    std::function<void(const TEmitterRef&)> AddBackEmitter;  // the neck's EmittersBack
};
extern ImpulseNeck ImpulseHost;

class TImpulseEffect {
public:
    std::array<TEmitterRef, 6> Emitter;
    int StartTime = 0;  // trunc(GameTime) at creation
    int Death = 0;
    std::array<float, 6> LineTime{};  // travel time of each emitter, ms

    static std::shared_ptr<TImpulseEffect> Create(const TEffectRef& effect);
    // Progress comes from GameTime; f is not used.
    int Update(float f);
    int Stop(int i);
};
using TImpulseEffectRef = std::shared_ptr<TImpulseEffect>;

extern std::vector<TImpulseEffectRef> ImpulseEffects;

class TImpulseEffectController {
public:
    static void CreateImpulse(const TEffectRef& effect);
    static void Update(float f);
    static void Reset();
};
