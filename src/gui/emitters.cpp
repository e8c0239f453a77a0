/*
 * Runs the particle emitters a widget owns. StartEmitter makes an emitter only when it is given an
 * effect. UpdateEmitters steps the list and then prunes it. DrawEmitters draws every emitter in
 * screen coordinates and then restores the drawing state.
 */
#include "gui/emitters.h"

#include <algorithm>

#include "base/values.h"
#include "fx/particles.h"

std::shared_ptr<TEmitter> StartEmitter(float x, float y, const std::shared_ptr<TEffect>& effect) {
    if (!effect) return nullptr;
    return TEmitter::Create(x, y, effect, 0);
}

void UpdateEmitters(TEmitterList& emitters, float f) {
    // Index walk: an emitter's update never touches its owner's list, but keep
    // it cheap and plain.
    for (size_t i = 0; i < emitters.size(); ++i)
        if (emitters[i]) emitters[i]->Update(f);
    // Pruning comes after stepping, so an emitter that dies during this step is dropped in the
    // same call.
    emitters.erase(std::remove_if(emitters.begin(), emitters.end(),
                                  [](const std::shared_ptr<TEmitter>& e) { return !e || e->Death; }),
                   emitters.end());
}

void DrawEmitters(const TEmitterList& emitters) {
    if (emitters.empty()) return;
    auto& g = plat::Gfx();
    TGraphicsStateGuard keep;
    g.SetViewport(0, 0, plat::kScreenW, plat::kScreenH);
    g.SetOrigin(0, 0);
    for (const auto& e : emitters)
        if (e) e->Draw();
}
