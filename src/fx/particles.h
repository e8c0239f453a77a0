// Particle effects: a shared read-only description loaded from a small XML
// file (TEffect), a running instance that spawns particles at a rate on the
// millisecond clock (TEmitter), and the particles themselves (TParticle).
//
// Times here are milliseconds of the platform clock (plat::Millisecs), not the
// game clock; speeds are per frame step (1.0 = 17 ms).
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/values.h"
#include "data/resources.h"
#include "platform/gfx.h"
#include "platform/stream.h"

class sdXMLnode;
class TEmitter;
class TEffect;
using TEffectRef = std::shared_ptr<TEffect>;
using TEmitterRef = std::shared_ptr<TEmitter>;

// The description of one effect. Shared by every emitter of the effect; the
// game may recolour it (Color) between catches, nothing else changes it.
class TEffect : public TEffectBase {
public:
    float GenSpeed = 0;  // particles per second
    float x = 0, y = 0;  // unused by the emitter
    int Blend = 0;       // blend of non-glowing particles; not 1..5 draws solid
    int TimeDelay = 0;   // ms after creation before generation starts
    int TimeStart = 0;   // clock when loaded; unused by the emitter
    int TimeOut = 0;     // ms of generation; 0 = until stopped
    int Lifetime[2] = {0, 0};
    float PosX[2] = {0, 0}, PosY[2] = {0, 0};
    float SpeedX[2] = {0, 0}, SpeedY[2] = {0, 0};
    float ScaleX[2] = {1, 1};
    float ScaleY[2] = {1, 1};                           // loaded; particles use ScaleX for both axes
    float Scale[4] = {1, 1, 1, 1};                      // life scale: start, end, start2, end2
    float alpha[2] = {0, 0};                            // loaded; particles take their alpha from Color
    float R[2] = {0, 0}, G[2] = {0, 0}, B[2] = {0, 0};  // never filled
    float GravitationX = 0, GravitationY = 0;
    // The particle picture: a still image, or an animation strip (its id and
    // its frames; every particle runs its own frame counter over the strip).
    // Neither when the id names no loaded picture: particles draw nothing.
    plat::ImageRef Image;
    std::string AnimImageId;
    plat::ImageRef AnimStrip;
    float Dir[2] = {0, 0};
    float Speed[2] = {0, 0};
    TColorRef Color;  // start/end colour and alpha, alpha in use
    int ShadowEnabled = 0;
    float Shadow[2] = {0, 0};     // shadow offset range, whole pixels
    float AnimSpeed[2] = {0, 0};  // ms per frame
    float Frame[2] = {0, 0};
    int AnimDir = 0;
    float Rotation[2] = {0, 0};  // degrees per frame step
    std::string ChildName;
    int Trajectory = 0;
    int Salute = 0;
    std::string SaluteEmitter = "0";
    std::vector<std::string> Heritage;  // lower-cased channel names
    int Glowing = 0;
    int ZigZag = 0;
    float ZigZag_Radius_dt = 0;
    float ZigZag_Radius_min = 0;
    float ZigZag_speed = 0;

    // Parses an effect file. A null stream (missing file) or bytes that hold
    // no XML element give an empty effect: it generates nothing and draws nothing.
    static TEffectRef Load(const plat::StreamRef& stream);
    // The same from a parsed document's top element (null gives the empty effect).
    static TEffectRef LoadXml(const sdXMLnode* root);

    // Milliseconds between two particles, or 0 when the effect generates none.
    // GenSpeed above kMaxGenSpeed counts as kMaxGenSpeed (one particle per ms);
    // zero, negative or not a number generates nothing.
    int Interval() const;
    static constexpr float kMaxGenSpeed = 1000.0f;

    // The child effect, looked up once on first spawn (it may be registered
    // after this one). Held weakly so an effect that names itself as its
    // child does not keep itself alive.
    TEffectRef ChildEffect() const;

private:
    mutable std::weak_ptr<TEffect> child_;
    mutable bool childResolved_ = false;
};

// The effect of a resource id, or null (with the resource manager's
// "Not found" line) when no effect of that id is loaded.
TEffectRef GetEffectById(const std::string& id);

// Makes the resource manager read effect files through TEffect::Load. Must run
// before the first scope with effects is loaded.
void InstallEffectLoader();

// The halo under glowing particles (drawn 3x its size, additively, in white
// at alpha 0.2). Unset, no halo is drawn. Start-up binds it to MakeGlowImage
// of the soft round particle picture.
extern plat::ImageRef GlowImage;
// A halo made from a soft round picture: white, scaled to `size` pixels, its
// alpha times `strength`. Every live glowing particle adds a halo at the same
// spot, so a full-strength picture at three times its size whites out a
// cluster of a dozen; a smaller, fainter one glows instead. Null for no source.
// The defaults give a 32-pixel halo (96 drawn) at 45% of the picture's alpha.
plat::ImageRef MakeGlowImage(const plat::ImageRef& source, int size = 32, float strength = 0.45f);

class TParticle {
public:
    float x = 0, y = 0;
    float _x = 0, _y = 0;  // offset of the sinusoidal wobble
    float SpeedX = 0, SpeedY = 0;
    float ScaleX = 1, ScaleY = 1;
    float Scale = 1;
    float StartScale = 1, EndScale = 1;
    float GravitationX = 0, GravitationY = 0;
    int Lifetime = 0;
    int Blend = 3;  // not consulted: the emitter sets the blend
    int64_t TimeStart = 0;
    // The picture. When Anim is set it is an animation strip and Frame,
    // updTime and AnimSpeed are this particle's own animation.
    plat::ImageRef Image;
    int Anim = 0;
    float Dir = 0, Speed = 0;
    TColor Color;
    int AnimDir = 0;  // 1 = frames play backwards
    int Shadow = 0, ShadowOffcet = 0;
    int Frame = 0;
    int64_t updTime = 0;
    int AnimSpeed = 0;
    float angle = 0, angleSpeed = 0;
    int Salute = 0;
    int Trajectory = 0, TrajectoryAngle = 0;
    TEmitterRef Child;
    int Hidden = 0;  // past its life, kept only for its child
    int Glowing = 0;
    float GlowingAlpha = 0.2f;
    int ToDraw = 0;

    TParticle() = default;
    TParticle(TParticle&&) = default;
    TParticle& operator=(TParticle&&) = default;

    int Update(float f);
    int Draw();
    // The same with the clock already read (the emitter reads it once per call).
    void Update(float f, int64_t now);
    void Draw(int64_t now);

private:
    friend class TEmitter;
    float dirSin_ = 0, dirCos_ = 1;  // sin and cos of Dir, fixed at birth
};

class TEmitter {
public:
    static constexpr int LINEAR = 0;
    static constexpr int SINUSOID = 1;

    TEffectRef Config;
    std::vector<TParticle> Particles;  // spawn order; slots are reused
    float x = 0, oldX = 0, y = 0, oldY = 0;
    float _x = 0, _y = 0;  // added to every spawn position
    int64_t TimeStart = 0;
    int64_t TimeLeft = 0;
    int GenerationStop = 0;
    int Death = 0;
    int Pause = 0;
    int Trajectory = 0;
    int64_t OldTime = 0;  // clock up to which particles were generated; 0 restarts
    TEffectRef Parent;    // a child emitter: the effect of its carrier
    int DrawUnder = 0, DrawOver = 0;
    float zigzag_radius = 0;
    float t = 0;
    float ScaleMult = 1, AlphaMult = 1;

    // Limits that keep a hostile or mistaken effect file from flooding: live
    // particles of one emitter together with all its nested children (spawns
    // past it are dropped, not deferred), and how deep children may nest (a
    // carrier at the last level spawns no child). The particle limit may be
    // lowered, e.g. by the fuzzer, to keep runs short.
    static constexpr int kMaxTreeParticles = 10000;
    static inline int MaxTreeParticles = kMaxTreeParticles;
    static constexpr int kMaxChildDepth = 3;

    // A new emitter at (x, y). A null effect gives an emitter that generates
    // nothing and dies on its first update.
    static TEmitterRef Create(float x, float y, const TEffectRef& effect, int drawUnder);

    TEmitter();
    ~TEmitter();
    TEmitter(const TEmitter&) = delete;
    TEmitter& operator=(const TEmitter&) = delete;

    int Update(float f);
    int Draw();
    // Grows [x0, x1] x [y0, y1] to hold every pixel Draw can touch now (the
    // particles and their children, halos and shadows; turned at any angle).
    void Reach(float& x0, float& y0, float& x1, float& y1) const;

    // Live particles of this emitter and its children together.
    int TreeParticles() const { return *tree_; }

private:
    void Generate(int64_t now);
    void Spawn(int64_t now);

    int depth_ = 0;
    // Live particles of the whole tree, shared by the root and its children.
    std::shared_ptr<int> tree_;
};
