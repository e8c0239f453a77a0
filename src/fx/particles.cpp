#include "fx/particles.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/comfort.h"
#include "data/xml.h"
#include "platform/clock.h"
#include "platform/text.h"

plat::ImageRef GlowImage;

namespace {

constexpr float kDegToRad = 3.14159265358979f / 180.0f;

// Numbers from an effect file may be anything the float reader accepts
// ("nan", "inf", "1e39"...). Not-a-number falls back to the default and the
// rest is kept within a range no drawing or timing ever needs, so no later
// sum overflows into infinity.
constexpr float kMaxMagnitude = 1e7f;

float Sane(float v, float def) {
    if (v != v) return def;
    return std::clamp(v, -kMaxMagnitude, kMaxMagnitude);
}

// Float to int, truncating toward zero, without undefined behaviour on values
// an int cannot hold.
int TruncClamp(double v, int lo, int hi) {
    if (!(v == v)) return 0;
    v = std::trunc(v);
    if (v < lo) return lo;
    if (v > hi) return hi;
    return int(v);
}

// Longest particle life and the bounds of the other durations read from a file.
// An hour keeps the colour fade's integer products (channel x elapsed ms) far
// from overflow.
constexpr int kMaxLifetime = 3600 * 1000;
constexpr int kMaxDuration = 1000 * 1000 * 1000;
constexpr int kMaxShadow = 1000;
constexpr size_t kMaxHeritage = 16;

bool SameName(const std::string& tag, std::string_view name) {
    if (tag.size() != name.size()) return false;
    for (size_t i = 0; i < tag.size(); ++i) {
        char a = tag[i], b = name[i];
        if (a >= 'A' && a <= 'Z') a = char(a - 'A' + 'a');
        if (b >= 'A' && b <= 'Z') b = char(b - 'A' + 'a');
        if (a != b) return false;
    }
    return true;
}

// The first direct child of root with that element name (any letter case).
const sdXMLnode* Elem(const sdXMLnode* root, std::string_view name) {
    for (const sdXMLnode* n = root ? root->firstchild : nullptr; n; n = n->NextNode)
        if (SameName(n->Tag, name)) return n;
    return nullptr;
}

float AttrF(const sdXMLnode* n, std::string_view name, float def) {
    if (!n) return def;
    return Sane(XmlGetAttributeFloat(n, name, def), def);
}

int AttrI(const sdXMLnode* n, std::string_view name, int def) { return n ? XmlGetAttributeInt(n, name, def) : def; }

// A float attribute truncated to a whole number of milliseconds.
int AttrMs(const sdXMLnode* n, std::string_view name, int lo, int hi) { return TruncClamp(AttrF(n, name, 0), lo, hi); }

std::string AttrS(const sdXMLnode* n, std::string_view name, const std::string& def) {
    return n ? XmlGetAttribute(n, name, def) : def;
}

void Range(const sdXMLnode* root, std::string_view elem, float out[2], float def) {
    const sdXMLnode* n = Elem(root, elem);
    out[0] = AttrF(n, "min", def);
    out[1] = AttrF(n, "max", def);
}

// random in (a, b): a + r (b - a), r in [0, 1), whichever of a and b is larger.
float RandIn(float a, float b) { return a + plat::RndF() * (b - a); }
float RandIn(const float r[2]) { return RandIn(r[0], r[1]); }

void ResolveImage(TEffect& e, const std::string& id) {
    if (!ResManager) return;
    TResRef res = ResManager->GetRes(id);
    if (!res) return;
    const plat::ImageRef* img = std::get_if<plat::ImageRef>(&res->data);
    if (!img || !*img) return;
    if (dynamic_cast<TResAnimImage*>(res.get())) {
        e.AnimImageId = id;
        e.AnimStrip = *img;
    } else if (dynamic_cast<TResImage*>(res.get())) {
        e.Image = *img;
    }
}

void EmptyColor(TEffect& e) {
    e.Color = MakeColorAlpha(0, 0, 0, 0);
    e.Color->EndColor(0, 0, 0, 0);
}

}  // namespace

// ---------------------------------------------------------------- TEffect

TEffectRef TEffect::LoadXml(const sdXMLnode* root) {
    auto e = std::make_shared<TEffect>();
    e->TimeStart = int(plat::Millisecs());
    if (!root) {
        EmptyColor(*e);
        return e;
    }

    if (const sdXMLnode* h = Elem(root, "Heritage")) {
        for (const sdXMLnode* c = h->firstchild; c && e->Heritage.size() < kMaxHeritage; c = c->NextNode) {
            std::string name = XmlGetAttribute(c, "name", "");
            if (!name.empty()) e->Heritage.push_back(plat::ToLower(name));
        }
    }
    const sdXMLnode* zz = Elem(root, "ZigZag");
    e->ZigZag = AttrI(zz, "enabled", 0);
    e->ZigZag_Radius_dt = AttrF(zz, "radius_dt", 0);
    e->ZigZag_Radius_min = AttrF(zz, "radius_min", 0);
    e->ZigZag_speed = AttrF(zz, "speed", 0);
    e->Glowing = AttrI(Elem(root, "Glowing"), "enabled", 0);
    e->ChildName = AttrS(Elem(root, "Child"), "name", "");
    e->Trajectory = AttrI(Elem(root, "Trajectory"), "id", 0);
    const sdXMLnode* img = Elem(root, "Image");
    e->Blend = AttrI(img, "blend", 0);
    const sdXMLnode* sal = Elem(root, "Salute");
    e->Salute = AttrI(sal, "enabled", 0);
    e->SaluteEmitter = AttrS(sal, "emitter", "0");

    Range(root, "PosX", e->PosX, 0);
    Range(root, "PosY", e->PosY, 0);
    Range(root, "Frame", e->Frame, 0);
    Range(root, "AnimSpeed", e->AnimSpeed, 0);
    Range(root, "ScaleX", e->ScaleX, 1);
    Range(root, "ScaleY", e->ScaleY, 1);
    const sdXMLnode* sc = Elem(root, "Scale");
    e->Scale[0] = AttrF(sc, "start", 1);
    e->Scale[1] = AttrF(sc, "end", 1);
    e->Scale[2] = AttrF(sc, "start2", e->Scale[0]);
    e->Scale[3] = AttrF(sc, "end2", e->Scale[1]);
    Range(root, "SpeedX", e->SpeedX, 0);
    Range(root, "SpeedY", e->SpeedY, 0);
    Range(root, "Speed", e->Speed, 0);
    Range(root, "Rotation", e->Rotation, 0);
    const sdXMLnode* sh = Elem(root, "Shadow");
    e->ShadowEnabled = AttrI(sh, "enabled", 0);
    e->Shadow[0] = float(std::clamp(AttrI(sh, "min", 0), -kMaxShadow, kMaxShadow));
    e->Shadow[1] = float(std::clamp(AttrI(sh, "max", 0), -kMaxShadow, kMaxShadow));
    Range(root, "Dir", e->Dir, 0);
    const sdXMLnode* lt = Elem(root, "LifeTime");
    e->Lifetime[0] = AttrMs(lt, "min", 0, kMaxLifetime);
    e->Lifetime[1] = AttrMs(lt, "max", 0, kMaxLifetime);
    e->GenSpeed = AttrF(Elem(root, "GenSpeed"), "value", 0);
    e->GravitationX = AttrF(Elem(root, "GravitationX"), "value", 0);
    e->GravitationY = AttrF(Elem(root, "GravitationY"), "value", 0);
    e->TimeOut = AttrMs(Elem(root, "TimeOut"), "value", -kMaxDuration, kMaxDuration);
    e->TimeDelay = AttrMs(Elem(root, "TimeDelay"), "value", -kMaxDuration, kMaxDuration);
    e->AnimDir = AttrI(Elem(root, "AnimDir"), "rand", 0);

    ResolveImage(*e, AttrS(img, "value", "0"));

    const sdXMLnode* a = Elem(root, "Alpha");
    e->alpha[0] = AttrF(a, "start", 0);
    e->alpha[1] = AttrF(a, "end", 0);
    const sdXMLnode* r = Elem(root, "Red");
    const sdXMLnode* g = Elem(root, "Green");
    const sdXMLnode* b = Elem(root, "Blue");
    e->Color = MakeColorAlpha(AttrI(r, "start", 0), AttrI(g, "start", 0), AttrI(b, "start", 0), e->alpha[0]);
    e->Color->EndColor(AttrI(r, "End", 0), AttrI(g, "End", 0), AttrI(b, "End", 0), e->alpha[1]);
    return e;
}

TEffectRef TEffect::Load(const plat::StreamRef& stream) {
    sdXMLnodeRef doc = stream ? XmlOpen(stream) : nullptr;
    return LoadXml(doc.get());
}

int TEffect::Interval() const {
    if (!(GenSpeed > 0)) return 0;
    const float g = std::min(GenSpeed, kMaxGenSpeed);
    // With flashing reduced, a third of the sparks.
    const float thin = comfort::ReducedFlashing ? 3.0f : 1.0f;
    return TruncClamp(1000.0f / g * thin, 1, kMaxDuration);
}

TEffectRef TEffect::ChildEffect() const {
    if (!childResolved_) {
        childResolved_ = true;
        if (!ChildName.empty()) child_ = GetEffectById(ChildName);
    }
    return child_.lock();
}

TEffectRef GetEffectById(const std::string& id) {
    if (!ResManager) return nullptr;
    return std::dynamic_pointer_cast<TEffect>(ResManager->GetEffect(id));
}

void InstallEffectLoader() {
    EffectLoader = [](plat::StreamRef s) -> TEffectBaseRef { return TEffect::Load(s); };
}

plat::ImageRef MakeGlowImage(const plat::ImageRef& source, int size, float strength) {
    if (!source || !source->Source() || !source->Source()->EnsurePixels() || size <= 0) return nullptr;
    const plat::Pixmap& pm = *source->Source();
    const plat::IRect fr = source->FrameRect(0);
    if (fr.w <= 0 || fr.h <= 0) return nullptr;
    auto out = std::make_shared<plat::Pixmap>(size, size, 0);
    // Box filter: each halo pixel averages the alpha of the block it covers.
    for (int y = 0; y < size; ++y) {
        const int y0 = fr.y + y * fr.h / size, y1 = std::max(y0 + 1, fr.y + (y + 1) * fr.h / size);
        for (int x = 0; x < size; ++x) {
            const int x0 = fr.x + x * fr.w / size, x1 = std::max(x0 + 1, fr.x + (x + 1) * fr.w / size);
            int sum = 0, n = 0;
            for (int sy = y0; sy < y1 && sy < pm.height; ++sy)
                for (int sx = x0; sx < x1 && sx < pm.width; ++sx) sum += plat::PixA(pm.At(sx, sy)), ++n;
            const int a = n ? int(float(sum) / float(n) * std::clamp(strength, 0.0f, 1.0f) + 0.5f) : 0;
            out->At(x, y) = plat::Argb(a, 255, 255, 255);
        }
    }
    pm.DoneReading();
    auto img = plat::Image::FromPixmap(out);
    img->MidHandle();
    img->name = "glow";
    return img;
}

// ---------------------------------------------------------------- TParticle

int TParticle::Update(float f) {
    Update(f, int64_t(plat::Millisecs()));
    return 0;
}

int TParticle::Draw() {
    Draw(int64_t(plat::Millisecs()));
    return 0;
}

void TParticle::Update(float f, int64_t now) {
    if (Trajectory == TEmitter::SINUSOID) {
        // A sideways wobble across the heading: sin(Dir - 90) = -cos(Dir), cos(Dir - 90) = sin(Dir).
        const float a = 30.0f * std::sin(float(TrajectoryAngle) * kDegToRad);
        _x = -dirCos_ * a;
        _y = dirSin_ * a;
        TrajectoryAngle = TruncClamp(double(TrajectoryAngle) + 5.0 * double(f), -1000000, 1000000);
        if (TrajectoryAngle > 360) TrajectoryAngle = 0;
    }
    x += SpeedX * f;
    y += SpeedY * f;
    x += Speed * dirSin_ * f;
    y += Speed * dirCos_ * f;
    angle += angleSpeed * f;
    if (angle >= 360) angle -= 360;
    if (angle <= -360) angle += 360;
    SpeedX += GravitationX * f;
    SpeedY += GravitationY * f;

    // Lifetime plus elapsed time in the denominator: at the end of its life a
    // particle has gone half way from its start to its end scale.
    const double e = double(now - TimeStart);
    const double d = double(Lifetime) + e;
    Scale = d > 0 ? float(StartScale + (EndScale - StartScale) * (e / d)) : StartScale;

    if (Child) {
        Child->x += SpeedX * f;
        Child->y += SpeedY * f;
        Child->x += Speed * dirSin_ * f;
        Child->y += Speed * dirCos_ * f;
        Child->_x = _x;
        Child->_y = _y;
        Child->Update(f);
        if (Child->Particles.empty() && Child->GenerationStop) Child.reset();
    }
}

void TParticle::Draw(int64_t now) {
    if (!Hidden) {
        auto& g = plat::Gfx();
        if (Glowing && now > TimeStart + 180 && GlowImage) {
            g.SetColor(255, 255, 255);
            g.SetScale(3, 3);
            // The halo fades by a step per drawn frame; once gone there is nothing to draw.
            if (GlowingAlpha > 0) {
                g.SetAlpha(GlowingAlpha);
                g.DrawImage(GlowImage.get(), x + _x, y + _y, 0);
            }
            GlowingAlpha -= 0.001f;
        }
        g.SetScale(ScaleX * Scale, ScaleY * Scale);

        // Fade over the lifetime. A particle drawn past its life (its owner
        // stopped updating) holds its end colour; one with no life shows it at once.
        const int64_t e = now - TimeStart;
        if (Lifetime > 0)
            Color.SetCalcColor(int(std::clamp<int64_t>(e, 0, Lifetime)), Lifetime);
        else
            Color.SetCalcColor(1, 1);

        const plat::Image* img = Image.get();
        int frame = 0;
        if (img && Anim) {
            const int frames = img->Frames();
            if (now >= updTime + AnimSpeed) {
                if (AnimDir == 1)
                    --Frame;
                else
                    ++Frame;
                if (Frame < 0) Frame = 0;        // backwards play stops on the first frame
                if (Frame >= frames) Frame = 0;  // forward play loops
                updTime = now;
            }
            frame = std::clamp(Frame, 0, std::max(frames - 1, 0));
        }
        if (img) {
            if (Shadow) {
                const plat::DrawState saved = g.State();
                g.SetColor(60, 60, 60);
                g.SetBlend(plat::BLEND_ALPHA);
                g.SetAlpha(0.2f);
                g.SetRotation(angle);
                g.DrawImage(img, x + float(ShadowOffcet) + _x, y + float(ShadowOffcet) + _y, frame);
                g.SetState(saved);
            }
            g.SetRotation(angle);
            g.DrawImage(img, x + _x, y + _y, frame);
            g.SetRotation(0);
        }
    }
    if (Child) Child->Draw();
}

// ---------------------------------------------------------------- TEmitter

namespace {

// How far from its handle a picture drawn at this scale reaches, at any angle.
float Radius(const plat::Image& img, float scaleX, float scaleY) {
    float r = 0;
    for (float cx : {0.0f, float(img.Width())})
        for (float cy : {0.0f, float(img.Height())}) r = std::max(r, std::hypot(cx - img.handleX, cy - img.handleY));
    return r * std::max(std::fabs(scaleX), std::fabs(scaleY)) + 1;
}

void Grow(float& x0, float& y0, float& x1, float& y1, float cx, float cy, float r) {
    x0 = std::min(x0, cx - r);
    y0 = std::min(y0, cy - r);
    x1 = std::max(x1, cx + r);
    y1 = std::max(y1, cy + r);
}

}  // namespace

void TEmitter::Reach(float& x0, float& y0, float& x1, float& y1) const {
    for (const TParticle& p : Particles) {
        if (!p.Hidden) {
            const float cx = p.x + p._x, cy = p.y + p._y;
            if (p.Glowing && GlowImage) Grow(x0, y0, x1, y1, cx, cy, Radius(*GlowImage, 3, 3));
            if (p.Image) {
                const float r = Radius(*p.Image, p.ScaleX * p.Scale, p.ScaleY * p.Scale);
                Grow(x0, y0, x1, y1, cx, cy, r);
                if (p.Shadow) Grow(x0, y0, x1, y1, cx + float(p.ShadowOffcet), cy + float(p.ShadowOffcet), r);
            }
        }
        if (p.Child) p.Child->Reach(x0, y0, x1, y1);
    }
}

TEmitter::TEmitter() = default;

TEmitter::~TEmitter() {
    if (tree_) *tree_ -= int(Particles.size());
}

TEmitterRef TEmitter::Create(float x, float y, const TEffectRef& effect, int drawUnder) {
    auto e = std::make_shared<TEmitter>();
    e->x = e->oldX = x;
    e->y = e->oldY = y;
    e->Config = effect;
    e->TimeStart = int64_t(plat::Millisecs());
    e->TimeLeft = effect ? effect->TimeOut : 0;
    e->DrawUnder = drawUnder;
    if (effect && effect->ZigZag) e->zigzag_radius = effect->ZigZag_Radius_min;
    return e;
}

int TEmitter::Update(float f) {
    if (!tree_) tree_ = std::make_shared<int>(0);
    const int64_t now = int64_t(plat::Millisecs());
    const TEffect* c = Config.get();
    if (!c) GenerationStop = 1;  // nothing to generate from

    if (c && c->ZigZag) {
        x = oldX + zigzag_radius * std::sin(t * kDegToRad);
        y = oldY + zigzag_radius * std::cos(t * kDegToRad);
        t += c->ZigZag_speed * f;
        if (t > 360) t = 0;
        zigzag_radius += c->ZigZag_Radius_dt * f;
    }
    if (Pause) OldTime = 0;
    if (c && !Pause && !GenerationStop && TimeStart + c->TimeDelay < now) Generate(now);

    // Update every particle and drop the finished ones in one pass, keeping
    // spawn order and the vector's storage.
    const size_t n = Particles.size();
    size_t w = 0;
    for (size_t r = 0; r < n; ++r) {
        TParticle& p = Particles[r];
        p.Update(f, now);
        if (p.TimeStart + p.Lifetime < now) {
            if (p.Child) {
                p.Child->GenerationStop = 1;
                p.Hidden = 1;
            } else {
                --*tree_;
                continue;
            }
        }
        if (w != r) Particles[w] = std::move(p);
        ++w;
    }
    Particles.erase(Particles.begin() + std::ptrdiff_t(w), Particles.end());

    if (Particles.empty() && GenerationStop) Death = 1;
    return 0;
}

// Particles come one per interval of the clock, however long the frame was:
// a slow frame gets several. The intervals are counted arithmetically rather
// than one by one, so a long stall costs nothing, and spawning stops at the
// particle limit (the time still passes, so nothing bursts out later).
void TEmitter::Generate(int64_t now) {
    const TEffect& c = *Config;
    if (c.TimeOut > 0 && TimeLeft <= 0) {
        GenerationStop = 1;
        return;
    }
    const int n = c.Interval();
    if (n <= 0) {
        // A rate of zero or less generates nothing: stop, so the emitter dies
        // instead of lingering in its owner's list forever.
        GenerationStop = 1;
        return;
    }
    if (OldTime == 0) OldTime = now;
    if (OldTime + n >= now) return;

    int64_t steps = (now - OldTime - 1) / n;  // intervals that fit strictly before now
    int64_t spawns = steps;
    bool stop = false;
    if (c.TimeOut > 0) {
        const int64_t stopAt = (TimeLeft + n - 1) / n;  // the interval that uses up the time
        if (stopAt <= steps) {
            steps = stopAt;
            spawns = stopAt - 1;
            stop = true;
        }
    }
    OldTime += steps * n;
    TimeLeft -= steps * n;
    if (stop) GenerationStop = 1;

    const int64_t room = std::max<int64_t>(0, MaxTreeParticles - *tree_);
    spawns = std::min(spawns, room);
    for (int64_t i = 0; i < spawns; ++i) Spawn(now);
}

void TEmitter::Spawn(int64_t now) {
    const TEffect& c = *Config;
    TParticle& p = Particles.emplace_back();
    ++*tree_;

    p.x = x + RandIn(c.PosX) + _x;
    p.y = y + RandIn(c.PosY) + _y;
    p.SpeedX = RandIn(c.SpeedX);
    p.SpeedY = RandIn(c.SpeedY);
    p.angleSpeed = RandIn(c.Rotation);
    p.Speed = RandIn(c.Speed);
    p.Dir = RandIn(c.Dir);
    p.dirSin_ = std::sin(p.Dir * kDegToRad);
    p.dirCos_ = std::cos(p.Dir * kDegToRad);
    p.ScaleX = RandIn(c.ScaleX) * ScaleMult;
    p.ScaleY = p.ScaleX;
    p.Trajectory = c.Trajectory;

    if (!c.ChildName.empty() && depth_ < kMaxChildDepth) {
        if (TEffectRef ce = c.ChildEffect()) {
            auto child = Create(p.x, p.y, ce, 0);
            child->Parent = Config;
            child->depth_ = depth_ + 1;
            child->tree_ = tree_;
            p.Child = std::move(child);
        }
    }

    p.Salute = c.Salute;
    p.Glowing = c.Glowing;
    p.StartScale = RandIn(c.Scale[0], c.Scale[2]);
    p.EndScale = RandIn(c.Scale[1], c.Scale[3]);
    p.AnimSpeed = TruncClamp(RandIn(c.AnimSpeed), -kMaxDuration, kMaxDuration);
    if (c.AnimDir) p.AnimDir = plat::Rand(0, 1);
    p.Lifetime = TruncClamp(RandIn(float(c.Lifetime[0]), float(c.Lifetime[1])), 0, kMaxLifetime);
    if (c.ShadowEnabled) {
        p.Shadow = 1;
        p.ShadowOffcet = plat::Rand(int(c.Shadow[0]), int(c.Shadow[1]));
    }
    p.GravitationX = c.GravitationX;
    p.GravitationY = c.GravitationY;

    if (c.Image) {
        p.Image = c.Image;
    } else if (c.AnimStrip) {
        p.Image = c.AnimStrip;
        p.Anim = 1;
    }

    if (c.Color) {
        p.Color = *c.Color;
    } else {
        p.Color = *MakeColorAlpha(255, 255, 255, 1);
        p.Color.EndColor(255, 255, 255, 1);
    }
    p.Color.a0 *= AlphaMult;
    p.Color.a1 *= AlphaMult;

    if (p.Anim) {
        // Forward play starts the given number of frames before the end.
        const float frames = float(p.Image->Frames());
        if (p.AnimDir == 1)
            p.Frame = TruncClamp(RandIn(c.Frame), -kMaxDuration, kMaxDuration);
        else
            p.Frame = TruncClamp(RandIn(frames - c.Frame[0], frames - c.Frame[1]), -kMaxDuration, kMaxDuration);
    }

    if (Parent && Parent->Color) {
        const TColor& pc = *Parent->Color;
        for (const std::string& h : c.Heritage) {
            if (h == "colorred") {
                p.Color.r = pc.r, p.Color.r0 = pc.r0, p.Color.r1 = pc.r1;
            } else if (h == "colorgreen") {
                p.Color.g = pc.g, p.Color.g0 = pc.g0, p.Color.g1 = pc.g1;
            } else if (h == "colorblue") {
                p.Color.b = pc.b, p.Color.b0 = pc.b0, p.Color.b1 = pc.b1;
            }
        }
    }

    p.TimeStart = now;
    p.angle = 0;
    p.GlowingAlpha = 0.2f;
}

int TEmitter::Draw() {
    if (Particles.empty()) return 0;
    auto& g = plat::Gfx();
    // Saved and restored by value: cheaper than the shared state stack, same effect.
    const plat::DrawState saved = g.State();
    const int64_t now = int64_t(plat::Millisecs());
    const int blend = Config && Config->Blend >= plat::BLEND_MASK && Config->Blend <= plat::BLEND_SHADE
                          ? Config->Blend
                          : int(plat::BLEND_SOLID);

    // Glowing particles first, additively, so they lie under the others.
    for (TParticle& p : Particles) {
        if (p.Glowing) {
            if (g.GetBlend() != plat::BLEND_LIGHT) g.SetBlend(plat::BLEND_LIGHT);
            p.Draw(now);
        } else {
            p.ToDraw = 1;
        }
    }
    for (TParticle& p : Particles) {
        if (!p.ToDraw) continue;
        if (g.GetBlend() != blend) g.SetBlend(blend);
        p.Draw(now);
        p.ToDraw = 0;
    }
    g.SetState(saved);
    return 0;
}
