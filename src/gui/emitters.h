// How widgets run the particle emitters they own: emitters live in screen
// coordinates, are stepped in the widget's Update and drawn unclipped.
#pragma once
#include <memory>
#include <vector>

class TEmitter;
class TEffect;
using TEmitterList = std::vector<std::shared_ptr<TEmitter>>;

// A new emitter of `effect` at (x, y) in screen coordinates; null without an effect.
std::shared_ptr<TEmitter> StartEmitter(float x, float y, const std::shared_ptr<TEffect>& effect);
// Steps every emitter and drops those that have died.
void UpdateEmitters(TEmitterList& emitters, float f);
// Draws every emitter over the whole screen with the origin at (0, 0), then puts
// the drawing state back.
void DrawEmitters(const TEmitterList& emitters);
