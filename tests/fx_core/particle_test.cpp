// One particle's life: motion, life scale, colour, animation, shadow, glow,
// child emitters and heritage, and the emitter's two drawing passes.
#include <cmath>

#include "fx_fixture.h"

using fxtest::AddEffect;
using fxtest::AddImage;
using fxtest::EffectFromXml;
using fxtest::FxTest;

namespace {

// An effect that spawns exactly one particle (100 ms interval, 150 ms of generation).
TEffectRef OneParticle(const std::string& body) {
    // Each test's own elements are spliced in after the generation settings, so the shared
    // GenSpeed and TimeOut come first in every effect built here.
    return EffectFromXml("<e><GenSpeed value=\"10\"/><TimeOut value=\"150\"/>" + body + "</e>");
}

// Tests built on Spawn start from a particle that has just been born. The step that created it has
// already updated it once, with f = 101/17.
class OneParticleTest : public FxTest {
protected:
    // Creates the emitter and runs it until its single particle is born.
    TEmitterRef Spawn(const std::string& body, float x = 100, float y = 100) {
        auto e = TEmitter::Create(x, y, OneParticle(body), 0);
        // The 1 ms step starts the emitter without reaching the 100 ms interval. The 101 ms step
        // crosses it, so exactly one particle exists when Spawn returns.
        Step(*e, 1);
        Step(*e, 101);
        EXPECT_EQ(e->Particles.size(), 1u);
        return e;
    }
};

}  // namespace

TEST_F(OneParticleTest, HeadingSetsTheDirectionOfTravel) {
    struct Case {
        float dir, dx, dy;
    };
    // Dir 0 points down the screen (+y), and larger angles turn toward +x. Each case expects a
    // move of the speed, 2, in one 17 ms step, for example 90 gives dx 2 and dy 0.
    for (Case c : {Case{0, 0, 2}, Case{90, 2, 0}, Case{180, 0, -2}, Case{270, -2, 0}}) {
        SCOPED_TRACE(c.dir);
        const std::string d = std::to_string(c.dir);
        auto e = Spawn("<LifeTime min=\"5000\" max=\"5000\"/><Speed min=\"2\" max=\"2\"/><Dir min=\"" + d +
                       "\" max=\"" + d + "\"/>");
        // The start position is taken after the birth update, so only the movement of the next
        // step is measured.
        const float x0 = e->Particles[0].x, y0 = e->Particles[0].y;
        Step(*e, 17);  // one frame step
        EXPECT_NEAR(e->Particles[0].x - x0, c.dx, 1e-4);
        EXPECT_NEAR(e->Particles[0].y - y0, c.dy, 1e-4);
    }
}

TEST_F(OneParticleTest, GravityBendsTheVelocityAfterTheMove) {
    auto e = Spawn("<LifeTime min=\"5000\" max=\"5000\"/><SpeedX min=\"1\" max=\"1\"/><GravitationY value=\"0.5\"/>");
    TParticle& p = e->Particles[0];
    // SpeedY is read before the step. The move uses this value and the pull is added afterwards,
    // so the y change equals v0 and SpeedY grows by the full 0.5.
    const float y0 = p.y, v0 = p.SpeedY;
    Step(*e, 17);
    EXPECT_NEAR(p.y - y0, v0, 1e-5);  // moved with the speed before this step's pull
    EXPECT_NEAR(p.SpeedY - v0, 0.5f, 1e-5);
    // Vertical gravity leaves the horizontal speed alone.
    EXPECT_NEAR(p.SpeedX, 1.0f, 1e-6);
}

TEST_F(OneParticleTest, LifeScaleGoesHalfWayOverTheLifetime) {
    auto e = Spawn("<LifeTime min=\"1000\" max=\"1000\"/><Scale start=\"1\" end=\"3\"/>");
    TParticle& p = e->Particles[0];
    // The scale at birth is the start value, even though the birth step has already run.
    EXPECT_FLOAT_EQ(p.Scale, 1.0f);
    Step(*e, 500);
    // After 500 ms of a 1000 ms life the expected scale is 1 + 2·500/1500 ≈ 1.667, not the linear
    // 1 + 2·0.5.
    EXPECT_NEAR(p.Scale, 1.0f + 2.0f * 500 / 1500, 1e-5);
    Step(*e, 500);
    // At the end of the life the scale has reached 2, half way from 1 to 3, rather than the end
    // value 3.
    EXPECT_NEAR(e->Particles[0].Scale, 2.0f, 1e-5);
    Step(*e, 1);
    // One millisecond past its life the particle is removed from the emitter.
    EXPECT_TRUE(e->Particles.empty());
}

TEST_F(OneParticleTest, SpawnMultipliersShrinkAndFadeLaterParticles) {
    auto e = TEmitter::Create(0, 0,
                              OneParticle("<LifeTime min=\"500\" max=\"500\"/><ScaleX min=\"2\" max=\"2\"/>"
                                          "<Alpha start=\"0.8\" end=\"0.4\"/>"),
                              0);
    // The multipliers are set before the first step so that they are in force when the particle is
    // born.
    e->ScaleMult = 1.25f;
    e->AlphaMult = 0.5f;
    Step(*e, 1);
    Step(*e, 101);
    ASSERT_EQ(e->Particles.size(), 1u);
    const TParticle& p = e->Particles[0];
    // The spawn scale 2 × 1.25 gives 2.5. ScaleY takes the same value because only ScaleX is
    // given.
    EXPECT_FLOAT_EQ(p.ScaleX, 2.5f);
    EXPECT_FLOAT_EQ(p.ScaleY, 2.5f);
    // The alphas 0.8 and 0.4 are each halved by AlphaMult, giving 0.4 and 0.2.
    EXPECT_FLOAT_EQ(p.Color.a0, 0.4f);
    EXPECT_FLOAT_EQ(p.Color.a1, 0.2f);
    EXPECT_FLOAT_EQ(e->Config->Color->a0, 0.8f);  // the shared description is untouched
}

TEST_F(OneParticleTest, ColourAndAlphaFadeOverTheLifetime) {
    AddImage("IMAGE_DOT");
    // Red and green use the capitalised End attribute as well as end, so both spellings are read.
    // Blend 3 is expected to draw as BLEND_ALPHA.
    auto e = Spawn(
        "<Image value=\"IMAGE_DOT\" blend=\"3\"/><LifeTime min=\"1000\" max=\"1000\"/>"
        "<Red start=\"0\" End=\"100\"/><Green start=\"200\" end=\"0\"/><Blue start=\"40\" end=\"40\"/>"
        "<Alpha start=\"1\" end=\"0\"/>");
    // Only the clock advances here, with no update step: Draw derives the colour from the time
    // itself. Half way through the 1000 ms life, red 0→100 gives 50, green 200→0 gives 100 and
    // alpha 1→0 gives 0.5.
    clock.Advance(500);
    rec->Clear();
    e->Draw();
    ASSERT_EQ(rec->calls.size(), 1u);
    const auto& s = rec->calls[0].state;
    EXPECT_EQ(s.r, 50);
    EXPECT_EQ(s.g, 100);
    EXPECT_EQ(s.b, 40);
    EXPECT_NEAR(s.alpha, 0.5f, 1e-5);
    EXPECT_EQ(s.blend, plat::BLEND_ALPHA);
    // Drawn past its life (the owner stopped updating) it holds the end colour.
    clock.Advance(5000);
    rec->Clear();
    e->Draw();
    ASSERT_EQ(rec->calls.size(), 1u);
    EXPECT_EQ(rec->calls[0].state.r, 100);
    EXPECT_NEAR(rec->calls[0].state.alpha, 0.0f, 1e-6);
}

TEST_F(OneParticleTest, SinusoidWobblesAcrossTheHeading) {
    auto e = Spawn("<LifeTime min=\"5000\" max=\"5000\"/><Trajectory id=\"1\"/><Dir min=\"0\" max=\"0\"/>");
    TParticle& p = e->Particles[0];
    // Heading down the screen: the wobble is sideways (x only).
    for (int i = 0; i < 10; ++i) Step(*e, 17);
    // With a heading of 0 the offset is only sideways, so _y stays at zero.
    EXPECT_NEAR(p._y, 0.0f, 1e-4);
    // The birth update (f = 101/17) took the angle to 29; each step since adds 5,
    // and the offset uses the angle from before the step.
    EXPECT_NEAR(p._x, -30.0f * std::sin(74 * 3.14159265f / 180), 1e-3);
    EXPECT_EQ(p.TrajectoryAngle, 79);
}

TEST_F(OneParticleTest, ShadowIsDrawnFirstInGreyAtItsOffset) {
    AddImage("IMAGE_DOT");
    auto e = Spawn(
        "<Image value=\"IMAGE_DOT\" blend=\"4\"/><LifeTime min=\"1000\" max=\"1000\"/>"
        "<Shadow enabled=\"1\" min=\"4\" max=\"4\"/><Red start=\"255\"/><Alpha start=\"1\" end=\"1\"/>");
    const TParticle& p = e->Particles[0];
    rec->Clear();
    e->Draw();
    // Two draws are expected for one particle: the shadow first, then the body.
    ASSERT_EQ(rec->calls.size(), 2u);
    const auto& sh = rec->calls[0];
    // The shadow is offset by the shadow size, 4, in both x and y from the particle.
    EXPECT_FLOAT_EQ(sh.x, p.x + 4);
    EXPECT_FLOAT_EQ(sh.y, p.y + 4);
    EXPECT_EQ(sh.state.r, 60);
    EXPECT_EQ(sh.state.blend, plat::BLEND_ALPHA);
    // The shadow does not take the particle's colour, alpha or blend. It is grey 60 at alpha 0.2
    // under BLEND_ALPHA.
    EXPECT_FLOAT_EQ(sh.state.alpha, 0.2f);
    const auto& body = rec->calls[1];
    EXPECT_FLOAT_EQ(body.x, p.x);
    EXPECT_EQ(body.state.r, 254);  // colours are clamped to 254 when set
    EXPECT_EQ(body.state.blend, plat::BLEND_LIGHT);
}

TEST_F(OneParticleTest, GlowHaloAppearsAfter180msAndFades) {
    // GlowImage is the global halo picture that glowing particles draw with, so it must be set
    // before the particle is drawn.
    GlowImage = AddImage("IMAGE_HALO");
    AddImage("IMAGE_DOT");
    auto e = Spawn(
        "<Image value=\"IMAGE_DOT\" blend=\"3\"/><Glowing enabled=\"1\"/><LifeTime min=\"5000\" max=\"5000\"/>"
        "<Alpha start=\"1\" end=\"1\"/>");
    rec->Clear();
    e->Draw();
    ASSERT_EQ(rec->Find("IMAGE_HALO").size(), 0u);
    // 181 ms is just past the 180 ms delay before a halo first shows.
    clock.Advance(181);
    // Two draws at the same clock time show that the fade is applied per draw, not per
    // millisecond.
    for (int i = 0; i < 2; ++i) e->Draw();
    auto halos = rec->Find("IMAGE_HALO");
    ASSERT_EQ(halos.size(), 2u);
    // The halo is drawn at three times scale.
    EXPECT_FLOAT_EQ(halos[0]->state.scaleX, 3.0f);
    EXPECT_FLOAT_EQ(halos[0]->state.alpha, 0.2f);
    // Each draw lowers the halo alpha by 0.001: 0.2 on the first draw, 0.199 on the next.
    EXPECT_FLOAT_EQ(halos[1]->state.alpha, 0.199f);
    EXPECT_EQ(halos[0]->state.blend, plat::BLEND_LIGHT);
    // The halo is full white 255, unlike the body colours, which are clamped to 254.
    EXPECT_EQ(halos[0]->state.r, 255);
    // The particle itself glows additively whatever the effect's blend.
    for (auto* d : rec->Find("IMAGE_DOT")) EXPECT_EQ(d->state.blend, plat::BLEND_LIGHT);
}

TEST_F(OneParticleTest, ForwardAnimationStartsOnFrameZeroAndLoops) {
    AddImage("IMAGE_STRIP", 4);
    auto e = Spawn(
        "<Image value=\"IMAGE_STRIP\" blend=\"3\"/><LifeTime min=\"5000\" max=\"5000\"/>"
        "<AnimSpeed min=\"50\" max=\"50\"/><Frame min=\"0\" max=\"0\"/><Alpha start=\"1\" end=\"1\"/>");
    // Anim 1 marks a particle whose image has more than one frame and an animation speed.
    ASSERT_EQ(e->Particles[0].Anim, 1);
    std::vector<int> frames;
    for (int i = 0; i < 6; ++i) {
        rec->Clear();
        e->Draw();
        // Frames are read from the draw calls because Draw advances the animation from the clock,
        // with 50 ms per frame.
        frames.push_back(rec->calls.at(0).frame);
        clock.Advance(50);
    }
    // The strip has four frames, so after frame 3 the animation wraps back to 0.
    EXPECT_EQ(frames, (std::vector<int>{0, 1, 2, 3, 0, 1}));
}

TEST_F(OneParticleTest, BackwardAnimationStopsOnFrameZero) {
    AddImage("IMAGE_STRIP", 4);
    auto e = Spawn(
        "<Image value=\"IMAGE_STRIP\" blend=\"3\"/><LifeTime min=\"5000\" max=\"5000\"/>"
        "<AnimSpeed min=\"50\" max=\"50\"/><Alpha start=\"1\" end=\"1\"/>");
    TParticle& p = e->Particles[0];
    // AnimDir 1 plays the strip backwards. The test sets it by hand, with a start on the last
    // frame.
    p.AnimDir = 1;
    p.Frame = 3;
    // updTime is reset to now so that the first 50 ms advance moves exactly one frame from frame
    // 3.
    p.updTime = int64_t(clock.Now());
    std::vector<int> frames;
    for (int i = 0; i < 5; ++i) {
        clock.Advance(50);
        rec->Clear();
        e->Draw();
        frames.push_back(rec->calls.at(0).frame);
    }
    // Playing backwards, the animation stops at frame 0 instead of wrapping to 3.
    EXPECT_EQ(frames, (std::vector<int>{2, 1, 0, 0, 0}));
}

TEST_F(FxTest, GlowingParticlesDrawFirstThenTheRestWithTheEffectBlend) {
    AddImage("IMAGE_DOT");
    struct Case {
        int fileBlend, drawn;
    };
    // File blend values 1, 3, 4 and 5 map to MASK, ALPHA, LIGHT and SHADE. Both 0 and the
    // out-of-range 9 fall back to SOLID.
    for (Case c : {Case{1, plat::BLEND_MASK}, Case{3, plat::BLEND_ALPHA}, Case{4, plat::BLEND_LIGHT},
                   Case{5, plat::BLEND_SHADE}, Case{0, plat::BLEND_SOLID}, Case{9, plat::BLEND_SOLID}}) {
        SCOPED_TRACE(c.fileBlend);
        auto e = TEmitter::Create(0, 0,
                                  EffectFromXml("<e><GenSpeed value=\"100\"/><LifeTime min=\"5000\" max=\"5000\"/>"
                                                "<Image value=\"IMAGE_DOT\" blend=\"" +
                                                std::to_string(c.fileBlend) + "\"/><Alpha start=\"1\" end=\"1\"/></e>"),
                                  0);
        // GenSpeed 100 over five 17 ms steps yields at least the three particles the test needs.
        Run(*e, 5, 17);
        ASSERT_GE(e->Particles.size(), 3u);
        e->Particles[2].Glowing = 1;  // the third one glows
        // The x of −50 identifies the glowing particle in the recorded calls regardless of where
        // it sits in the list.
        e->Particles[2].x = -50;      // mark it
        plat::Gfx().SetBlend(plat::BLEND_ALPHA);
        // The blend and scale are set to known values before drawing, so the check afterwards
        // tells a restore from a reset to defaults.
        plat::Gfx().SetScale(2, 2);
        const plat::DrawState before = plat::Gfx().State();
        rec->Clear();
        e->Draw();
        // There is one call per particle: the glow here draws no extra halo, and the glowing
        // particle is moved ahead of the others instead of being drawn twice.
        ASSERT_EQ(rec->calls.size(), e->Particles.size());
        EXPECT_FLOAT_EQ(rec->calls[0].x, -50);
        EXPECT_EQ(rec->calls[0].state.blend, plat::BLEND_LIGHT);
        // Every particle after the first is drawn with the blend mapped from the file value.
        for (size_t i = 1; i < rec->calls.size(); ++i) EXPECT_EQ(rec->calls[i].state.blend, c.drawn);
        // The drawing state is as it was.
        const plat::DrawState& after = plat::Gfx().State();
        EXPECT_EQ(after.blend, before.blend);
        EXPECT_EQ(after.scaleX, before.scaleX);
        EXPECT_EQ(after.rotation, before.rotation);
        EXPECT_EQ(after.alpha, before.alpha);
        EXPECT_EQ(after.r, before.r);
    }
}

TEST_F(FxTest, ExpiredCarrierVanishesButItsChildFadesOutFirst) {
    AddImage("IMAGE_SPARK");
    AddImage("IMAGE_DOT");
    AddEffect("EFFECT_KID",
              EffectFromXml("<e><GenSpeed value=\"100\"/><LifeTime min=\"300\" max=\"300\"/>"
                            "<Image value=\"IMAGE_DOT\" blend=\"3\"/><Alpha start=\"1\" end=\"1\"/></e>"));
    auto e = TEmitter::Create(0, 0,
                              OneParticle("<LifeTime min=\"100\" max=\"100\"/><Child name=\"effect_kid\"/>"
                                          "<Image value=\"IMAGE_SPARK\" blend=\"3\"/><Speed min=\"1\" max=\"1\"/>"
                                          "<Alpha start=\"1\" end=\"1\"/>"),
                              0);
    Step(*e, 1);
    Step(*e, 101);
    ASSERT_EQ(e->Particles.size(), 1u);
    TParticle& p = e->Particles[0];
    ASSERT_TRUE(p.Child);
    // The child emitter records the carrier's effect description as its Parent.
    EXPECT_EQ(p.Child->Parent, e->Config);
    // The child rides with its carrier.
    Run(*e, 5, 17);
    EXPECT_NEAR(p.Child->y, p.y, 1e-4);
    // The carrier was born with a 100 ms life, and 8 × 17 = 136 ms have passed since then.
    Run(*e, 3, 17);  // 136 ms: the carrier's life is over
    ASSERT_EQ(e->Particles.size(), 1u);
    // The expired carrier stays in the list, hidden, because its child still has live particles.
    // The child stops generating instead of being removed.
    EXPECT_EQ(p.Hidden, 1);
    ASSERT_TRUE(p.Child);
    EXPECT_EQ(p.Child->GenerationStop, 1);
    // The child's particle count is captured before drawing, so the draw can be checked for
    // exactly one dot per child particle.
    const size_t kids = p.Child->Particles.size();
    EXPECT_GE(kids, 8u);
    rec->Clear();
    e->Draw();
    // The hidden carrier's own spark is not drawn, but its child's particles still are.
    EXPECT_EQ(rec->Find("IMAGE_SPARK").size(), 0u);
    EXPECT_EQ(rec->Find("IMAGE_DOT").size(), kids);
    // Death stays 0 while the child is still alive.
    EXPECT_EQ(e->Death, 0);
    // The child's 300 ms particles all end within the 340 ms run. The carrier then goes, and with
    // no particles left anywhere in the tree the emitter is marked dead.
    Run(*e, 20, 17);  // 340 ms more: the last dot is gone, the carrier with it
    EXPECT_TRUE(e->Particles.empty());
    EXPECT_EQ(e->Death, 1);
    EXPECT_EQ(e->TreeParticles(), 0);
}

TEST_F(FxTest, HeritageTakesNamedChannelsFromTheParentEffect) {
    auto kid = EffectFromXml(
        "<e><GenSpeed value=\"100\"/><LifeTime min=\"1000\" max=\"1000\"/>"
        "<Heritage><c name=\"cOlOrReD\"/><c name=\"colorPink\"/><c name=\"\"/></Heritage>"
        "<Red start=\"10\" End=\"11\"/><Green start=\"50\" End=\"51\"/><Blue start=\"90\" End=\"91\"/></e>");
    AddEffect("EFFECT_KID", kid);
    ASSERT_EQ(kid->Heritage.size(), 2u);
    auto parentFx = OneParticle(
        "<LifeTime min=\"1000\" max=\"1000\"/><Child name=\"EFFECT_KID\"/>"
        "<Red start=\"200\" End=\"100\"/><Green start=\"7\" End=\"8\"/>");
    auto e = TEmitter::Create(0, 0, parentFx, 0);
    // 170 ms is enough for the parent particle to be born and for its child to emit at GenSpeed
    // 100.
    Run(*e, 10, 17);
    ASSERT_EQ(e->Particles.size(), 1u);
    TEmitter& child = *e->Particles[0].Child;
    ASSERT_FALSE(child.Particles.empty());
    const TColor& c = child.Particles[0].Color;
    // Red comes from the parent effect's 200→100 because its channel is listed, matched despite
    // the odd capitals.
    EXPECT_EQ(c.r0, 200);
    EXPECT_EQ(c.r1, 100);
    // Green is not listed, so the child keeps its own 50 even though the parent defines 7→8.
    EXPECT_EQ(c.g0, 50);  // not inherited
    EXPECT_EQ(c.b1, 91);

    // Without a parent the list is ignored.
    auto alone = TEmitter::Create(0, 0, kid, 0);
    Run(*alone, 10, 17);
    ASSERT_FALSE(alone->Particles.empty());
    EXPECT_EQ(alone->Particles[0].Color.r0, 10);
}

TEST_F(FxTest, MissingChildEffectGivesNoChild) {
    auto e =
        TEmitter::Create(0, 0, OneParticle("<LifeTime min=\"1000\" max=\"1000\"/><Child name=\"EFFECT_NONE\"/>"), 0);
    Run(*e, 10, 17);
    ASSERT_EQ(e->Particles.size(), 1u);
    // An unregistered child name still lets the particle be born. It just carries no child
    // emitter.
    EXPECT_FALSE(e->Particles[0].Child);
}

TEST_F(FxTest, ZigzagRunsOnAWideningCircle) {
    auto fx = EffectFromXml("<e><ZigZag enabled=\"1\" radius_min=\"10\" radius_dt=\"1\" speed=\"90\"/></e>");
    auto e = TEmitter::Create(100, 100, fx, 0);
    // The emitter starts on a circle of radius_min, 10.
    EXPECT_FLOAT_EQ(e->zigzag_radius, 10);
    Step(*e, 17);  // t = 0: straight below the centre
    EXPECT_NEAR(e->x, 100, 1e-4);
    // The angle 0 lies along +y, the same convention as a particle's heading.
    EXPECT_NEAR(e->y, 110, 1e-4);
    Step(*e, 17);  // t = 90, radius 11: to the right
    // 90 degrees per step puts the emitter on +x, and radius_dt has widened the circle to 11,
    // giving x 111.
    EXPECT_NEAR(e->x, 111, 1e-4);
    EXPECT_NEAR(e->y, 100, 1e-3);
}

TEST(GlowImage, IsASmallerFainterWhiteCopyOfItsSource) {
    auto pm = std::make_shared<plat::Pixmap>(64, 64, plat::Argb(200, 10, 20, 30));
    pm->At(0, 0) = plat::Argb(0, 0, 0, 0);  // one clear pixel in the first 2x2 block
    // The glow copy is requested at width 32, half the source, with alpha scaled by 0.5.
    auto glow = MakeGlowImage(plat::Image::FromPixmap(pm), 32, 0.5f);
    ASSERT_TRUE(glow);
    ASSERT_EQ(glow->Width(), 32);
    const plat::Pixmap& g = *glow->Source();
    // Colour is replaced by white. Alpha is the average of a 2x2 source block times 0.5: 200 × 0.5
    // = 100.
    EXPECT_EQ(g.At(5, 5), plat::Argb(100, 255, 255, 255));
    EXPECT_EQ(plat::PixA(g.At(0, 0)), 75);  // (0 + 3 x 200) / 4 x 0.5
    // The handle is placed at the centre of the 32-pixel copy.
    EXPECT_FLOAT_EQ(glow->handleX, 16);
    // A null source gives a null glow image.
    EXPECT_FALSE(MakeGlowImage(nullptr));
}
