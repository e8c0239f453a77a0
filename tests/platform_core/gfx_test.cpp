/*
 * Checks the renderer's work on the CPU: geometry, culling, fill accounting, tiling, text layout
 * and draw records, with no display. CaptureRenderer subclasses Renderer and keeps each
 * transformed quad or triangle, with its source pixmap and draw state, plus every DrawCall record.
 * Each test sets state, calls draw methods, then reads the kept vertices (screen x, y and texel u,
 * v) or the records. The fill figures assume an 800x600 screen, so one full screen is 480000
 * pixels.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/gfx.h"

namespace {

using plat::Vertex;

// A renderer that keeps what reaches the back end: the transformed primitives.
class CaptureRenderer : public plat::Renderer {
public:
    // One emitted primitive. src is null for triangles, and v holds four corners for a quad or
    // three for a triangle.
    struct Prim {
        const plat::Pixmap* src;
        std::vector<Vertex> v;
        plat::DrawState state;
    };
    std::vector<Prim> prims;
    // Every DrawCall lands here, skipped ones included, so a test can see a draw that emitted no
    // primitive.
    std::vector<plat::DrawCall> calls;
    // Closes the frame's counters. After Flip, LastFrameFill holds the frame's total and
    // FillScreens and DrawsThisFrame read 0 again, as the Fill test checks.
    void Flip(bool) override { EndFrameAccounting(); }

protected:
    // The vertex array is copied into the vector because only the copy is kept after the call
    // returns.
    void EmitQuad(const plat::Pixmap* src, const Vertex v[4], const plat::DrawState& s) override {
        prims.push_back({src, {v, v + 4}, s});
    }
    void EmitTriangle(const Vertex v[3], const plat::DrawState& s) override {
        prims.push_back({nullptr, {v, v + 3}, s});
    }
    void Record(plat::DrawCall&& c) override { calls.push_back(std::move(c)); }
};

// Opaque white pixels; the name is what DrawCall::image and RecordingRenderer::Find match against.
plat::ImageRef MakeImage(int w, int h, const char* name = "img") {
    auto img = plat::Image::FromPixmap(std::make_shared<plat::Pixmap>(w, h, 0xFFFFFFFFu));
    img->name = name;
    return img;
}

// The 1e-3 tolerance absorbs float rounding from scale and rotation.
void ExpectVertex(const Vertex& v, float x, float y, float u, float vv) {
    EXPECT_NEAR(v.x, x, 1e-3);
    EXPECT_NEAR(v.y, y, 1e-3);
    EXPECT_NEAR(v.u, u, 1e-3);
    EXPECT_NEAR(v.v, vv, 1e-3);
}

// A 30x20 pixmap cut into 10x10 frames gives 3 columns by 2 rows, so 6 frames, and frame 4 is
// column 1, row 1, at (10, 10).
TEST(Image, FramesAreCutLeftToRightTopToBottom) {
    auto pm = std::make_shared<plat::Pixmap>(30, 20);
    auto img = plat::Image::FromPixmapFrames(pm, 10, 10, 0);
    ASSERT_TRUE(img);
    EXPECT_EQ(img->Frames(), 6);
    EXPECT_EQ(img->FrameRect(4).x, 10);
    EXPECT_EQ(img->FrameRect(4).y, 10);
    EXPECT_EQ(img->FrameRect(99).x, 20);  // clamped to the last frame
    EXPECT_EQ(img->FrameRect(-5).x, 0);
    EXPECT_EQ(plat::Image::FromPixmapFrames(pm, 10, 10, 4)->Frames(), 4);
    EXPECT_FALSE(plat::Image::FromPixmapFrames(pm, 40, 10, 0));
    EXPECT_FALSE(plat::Image::FromPixmapFrames(pm, 0, 10, 0));
    // Asking for 10x10 at (25, 15) in a 30x20 pixmap leaves 30 - 25 = 5 by 20 - 15 = 5.
    auto region = plat::Image::FromRegion(pm, {25, 15, 10, 10});  // clipped to the pixmap
    EXPECT_EQ(region->Width(), 5);
    EXPECT_EQ(region->Height(), 5);
}

TEST(Geometry, HandleOriginAndFrame) {
    CaptureRenderer r;
    auto pm = std::make_shared<plat::Pixmap>(40, 10);
    auto img = plat::Image::FromPixmapFrames(pm, 20, 10, 2);
    img->handleX = 5;
    img->handleY = 2;
    r.SetOrigin(100, 50);
    // Position is origin plus point minus handle: (100 + 10 - 5, 50 + 10 - 2) = (105, 58). Frame 1
    // starts at texel column 20.
    r.DrawImage(img.get(), 10, 10, 7);  // frame clamped to 1
    ASSERT_EQ(r.prims.size(), 1u);
    const auto& v = r.prims[0].v;
    ExpectVertex(v[0], 105, 58, 20, 0);
    ExpectVertex(v[1], 125, 58, 40, 0);
    ExpectVertex(v[2], 125, 68, 40, 10);
    ExpectVertex(v[3], 105, 68, 20, 10);
    EXPECT_EQ(r.prims[0].src, pm.get());
    EXPECT_EQ(r.calls.back().frame, 1);
}

TEST(Geometry, ScaleAndClockwiseRotationAboutTheHandle) {
    CaptureRenderer r;
    auto img = MakeImage(10, 4);
    img->MidHandle();  // (5, 2)
    r.SetScale(2, 3);
    r.SetRotation(90);  // +x turns to +y: clockwise on a y-down screen
    r.DrawImage(img.get(), 400, 300);
    ASSERT_EQ(r.prims.size(), 1u);
    const auto& v = r.prims[0].v;
    // Top-left corner (-5, -2) scaled to (-10, -6), then rotated to (6, -10).
    ExpectVertex(v[0], 406, 290, 0, 0);
    // Top-right (5, -2) -> (10, -6) -> (6, 10).
    ExpectVertex(v[1], 406, 310, 10, 0);
    // Bottom-right (5, 2) scales to (10, 6), then rotates to (-6, 10), so it lands at (394, 310).
    ExpectVertex(v[2], 394, 310, 10, 4);
    ExpectVertex(v[3], 394, 290, 0, 4);
}

TEST(Geometry, StretchedImageScalesItsHandle) {
    CaptureRenderer r;
    auto img = MakeImage(10, 10);
    img->handleX = 10;
    img->handleY = 5;
    // A 10x10 picture stretched to 40x20 scales x by 4 and y by 2, so the handle (10, 5) becomes
    // (40, 10) and the top-left sits at (100 - 40, 100 - 10).
    r.DrawImageRect(img.get(), 100, 100, 40, 20);
    ASSERT_EQ(r.prims.size(), 1u);
    ExpectVertex(r.prims[0].v[0], 60, 90, 0, 0);
    ExpectVertex(r.prims[0].v[2], 100, 110, 10, 10);
}

TEST(Geometry, SubImageIsClippedToTheFrame) {
    CaptureRenderer r;
    auto img = MakeImage(20, 20);
    img->MidHandle();  // ignored: sub-images have no handle
    // The source rect is 20x20 at (10, -10), drawn into 40x40, so the scale is 2. Columns 10..30
    // also clip to 10..20, which is why x only reaches 100 + 10 * 2 = 120.
    r.DrawSubImageRect(img.get(), 100, 100, 40, 40, 10, -10, 20, 20);
    ASSERT_EQ(r.prims.size(), 1u);
    // Source rows -10..0 do not exist: only the lower half (v 0..10) is drawn, to y 120..140.
    ExpectVertex(r.prims[0].v[0], 100, 120, 10, 0);
    ExpectVertex(r.prims[0].v[2], 120, 140, 20, 10);
}

TEST(Geometry, RectAndTriangleFollowOriginScaleRotation) {
    CaptureRenderer r;
    r.SetOrigin(10, 20);
    r.DrawRect(5, 5, 30, 10);
    r.SetRotation(180);
    // Turning half a turn maps (x, y) to (-x, -y) before the origin is added: (10, 0) becomes
    // (-10, 0), which lands at (0, 20).
    r.DrawTriangle(0, 0, 10, 0, 0, 10);  // corners turn about the origin point
    ASSERT_EQ(r.prims.size(), 2u);
    ExpectVertex(r.prims[0].v[0], 15, 25, 0, 0);
    ExpectVertex(r.prims[0].v[2], 45, 35, 0, 0);
    ASSERT_EQ(r.prims[1].v.size(), 3u);
    ExpectVertex(r.prims[1].v[0], 10, 20, 0, 0);
    ExpectVertex(r.prims[1].v[1], 0, 20, 0, 0);
    ExpectVertex(r.prims[1].v[2], 10, 10, 0, 0);
    EXPECT_EQ(r.prims[1].src, nullptr);
}

// Each case leaves the image unable to touch any pixel. At x = -100 the 100-wide picture ends at
// the screen's left edge, and at y = 600 it starts at the bottom edge. In shade blending a
// negative alpha counts as no change.
TEST(Culling, DrawsThatCannotChangeAPixelAreSkippedButRecorded) {
    CaptureRenderer r;
    auto img = MakeImage(100, 100, "pic");
    struct Case {
        const char* what;
        void (*set)(plat::Renderer&);
        float x, y;
    } cases[] = {
        {"alpha 0 in alpha blending", [](plat::Renderer& g) { g.SetAlpha(0); }, 0, 0},
        {"alpha 0 in light blending",
         [](plat::Renderer& g) {
             g.SetAlpha(0);
             g.SetBlend(plat::BLEND_LIGHT);
         },
         0, 0},
        {"alpha 0 in shade blending",
         [](plat::Renderer& g) {
             g.SetAlpha(-0.5f);
             g.SetBlend(plat::BLEND_SHADE);
         },
         0, 0},
        {"left of the screen", [](plat::Renderer&) {}, -100, 0},
        {"below the screen", [](plat::Renderer&) {}, 0, 600},
        {"outside the viewport", [](plat::Renderer& g) { g.SetViewport(500, 500, 50, 50); }, 0, 0},
        {"empty viewport", [](plat::Renderer& g) { g.SetViewport(10, 10, 0, 50); }, 0, 0},
        {"zero scale", [](plat::Renderer& g) { g.SetScale(0, 1); }, 0, 0},
    };
    for (const Case& c : cases) {
        r.SetState(plat::DrawState{});
        // The state is reset before each case so earlier settings cannot carry over. The records
        // are cleared after the setup, so only the DrawImage record is checked.
        c.set(r);
        r.calls.clear();
        r.DrawImage(img.get(), c.x, c.y);
        EXPECT_TRUE(r.prims.empty()) << c.what;
        ASSERT_EQ(r.calls.size(), 1u) << c.what;
        EXPECT_TRUE(r.calls[0].skipped) << c.what;
        EXPECT_EQ(r.calls[0].image, "pic");
        // There is no Flip between cases, so any fill or draw counted by a skipped draw would pile
        // up and show here.
        EXPECT_EQ(r.FillScreens(), 0) << c.what;
        EXPECT_EQ(r.DrawsThisFrame(), 0) << c.what;
    }
    // Alpha does not matter to masked and solid drawing.
    r.SetState(plat::DrawState{});
    // Alpha 0 with BLEND_SOLID must still emit a quad.
    r.SetAlpha(0);
    r.SetBlend(plat::BLEND_SOLID);
    r.DrawImage(img.get(), 0, 0);
    EXPECT_EQ(r.prims.size(), 1u);
    EXPECT_FALSE(r.calls.back().skipped);
}

TEST(Fill, CountsOnlyTheVisiblePartInScreens) {
    CaptureRenderer r;
    // Each step adds the visible share of the screen: the full rect adds 1, half off screen adds
    // 0.5, and the 400x300 viewport keeps a quarter, 0.25.
    r.DrawRect(0, 0, 800, 600);
    EXPECT_DOUBLE_EQ(r.FillScreens(), 1.0);
    r.DrawRect(-400, 0, 800, 600);  // half off screen
    EXPECT_DOUBLE_EQ(r.FillScreens(), 1.5);
    r.SetViewport(0, 0, 400, 300);
    r.DrawRect(0, 0, 800, 600);  // clipped to a quarter
    EXPECT_DOUBLE_EQ(r.FillScreens(), 1.75);
    r.SetViewport(0, 0, 800, 600);
    r.SetRotation(45);  // a rotated square: its exact area, not its bounding box
    r.DrawRect(400, 100, 100, 100);
    EXPECT_NEAR(r.FillScreens(), 1.75 + 10000.0 / 480000.0, 1e-6);
    // All four DrawRect calls count as draws; neither clipping nor rotation removes one.
    EXPECT_EQ(r.DrawsThisFrame(), 4);
    r.Flip(true);
    EXPECT_NEAR(r.LastFrameFill(), 1.75 + 10000.0 / 480000.0, 1e-6);
    EXPECT_EQ(r.FillScreens(), 0);
    EXPECT_EQ(r.DrawsThisFrame(), 0);
}

TEST(Tile, CoversTheViewportExactlyFromTheAnchor) {
    CaptureRenderer r;
    auto img = MakeImage(30, 20, "tile");
    r.SetOrigin(5, 5);
    r.SetViewport(100, 50, 95, 47);
    // With origin (5, 5), the anchor copy sits at (115, 65). The viewport spans x 100..195 and y
    // 50..97.
    r.TileImage(img.get(), 110, 60);  // a copy at (115, 65)
    double area = 0;
    bool anchored = false;
    for (const auto& p : r.prims) {
        const auto& v = p.v;
        EXPECT_GE(v[0].x, 100);
        EXPECT_GE(v[0].y, 50);
        EXPECT_LE(v[2].x, 195);
        EXPECT_LE(v[2].y, 97);
        // Texture coordinates follow the cut: one pixel of picture per unit.
        EXPECT_NEAR(v[2].u - v[0].u, v[2].x - v[0].x, 1e-3);
        EXPECT_NEAR(v[2].v - v[0].v, v[2].y - v[0].y, 1e-3);
        area += (v[2].x - v[0].x) * (v[2].y - v[0].y);
        if (v[0].x == 115 && v[0].y == 65 && v[0].u == 0 && v[0].v == 0) anchored = true;
    }
    // The area sum equals the viewport's area, and every tile lies inside its bounds, so the tiles
    // neither overlap nor leave gaps.
    EXPECT_NEAR(area, 95.0 * 47.0, 1e-3);
    EXPECT_TRUE(anchored);
    // The partial tile at the left edge starts inside the picture (115 - 100 = 15 = 30 - 15).
    EXPECT_NEAR(r.prims[0].v[0].u, 15, 1e-3);
    EXPECT_NEAR(r.FillScreens(), 95.0 * 47.0 / 480000.0, 1e-9);
    ASSERT_EQ(r.calls.size(), 1u);
    EXPECT_EQ(r.calls[0].kind, plat::DrawCall::TILE);
}

// A tiny font: 'A' has an advance of 10.6, 'B' of 5.5; glyph pictures sit 1 unit
// right and 2 down from the pen; 'C' has no glyph.
class FakeFont : public plat::ImageFont {
public:
    FakeFont() {
        for (int i = 0; i < 2; ++i) {
            glyphs[i].image = MakeImage(4, 6, i == 0 ? "gA" : "gB");
            glyphs[i].x = 1;
            glyphs[i].y = 2;
            glyphs[i].w = 4;
            glyphs[i].h = 6;
        }
        glyphs[0].advance = 10.6f;
        glyphs[1].advance = 5.5f;
    }
    // Nine units high per unit of scale, truncated to int.
    int Height(float scaleY) const override { return int(9 * scaleY); }
    int CharToGlyph(int code) const override { return code == 'A' ? 0 : code == 'B' ? 1 : -1; }
    const plat::Glyph* LoadGlyph(int index) const override { return &glyphs[index]; }
    plat::Glyph glyphs[2];
};

TEST(ImageFont, WidthTruncatesAfterEachGlyph) {
    FakeFont f;
    EXPECT_EQ(f.TextWidth(u"A", 1), 10);
    // Scale 2 gives 30, twice the 15 at scale 1.
    EXPECT_EQ(f.TextWidth(u"AB", 1), 15);   // trunc(trunc(10.6) + 5.5)
    EXPECT_EQ(f.TextWidth(u"ACB", 1), 15);  // no glyph, no room
    EXPECT_EQ(f.TextWidth(u"AB", 2), 30);
    EXPECT_EQ(f.TextWidth(u"", 1), 0);
}

TEST(ImageFont, DefaultDrawWalksGlyphsFromThePen) {
    CaptureRenderer r;
    auto font = std::make_shared<FakeFont>();
    r.SetImageFont(font);
    r.SetOrigin(100, 200);
    r.DrawText(u"ACB", 10, 20);
    ASSERT_EQ(r.prims.size(), 2u);
    // Origin (100, 200), plus pen (10, 20), plus glyph offset (1, 2) gives (111, 222).
    ExpectVertex(r.prims[0].v[0], 111, 222, 0, 0);
    // The pen moved by the untruncated advance: 10 + 10.6 + 1 = 21.6.
    EXPECT_NEAR(r.prims[1].v[0].x, 121.6, 1e-3);
    // One TEXT record, not one per glyph.
    ASSERT_EQ(r.calls.size(), 1u);
    EXPECT_EQ(r.calls[0].kind, plat::DrawCall::TEXT);
    EXPECT_EQ(r.calls[0].text, u"ACB");
    // The TEXT record holds the string itself, not its glyphs.
    EXPECT_EQ(r.calls[0].state.font, nullptr);
    EXPECT_EQ(r.TextHeight(), 9);
    EXPECT_EQ(r.TextWidth(u"AB"), 15);

    // Rotated a quarter turn: the pen walks down the screen, glyph offsets turn too.
    r.prims.clear();
    r.SetOrigin(0, 0);
    r.SetRotation(90);
    r.DrawText(u"AB", 100, 100);
    ASSERT_EQ(r.prims.size(), 2u);
    // Offset (1, 2) turns to (-2, 1); the glyph's corner is its top-left.
    ExpectVertex(r.prims[0].v[0], 98, 101, 0, 0);
    EXPECT_NEAR(r.prims[1].v[0].x, 98, 1e-3);
    EXPECT_NEAR(r.prims[1].v[0].y, 101 + 10.6, 1e-3);
}

TEST(ImageFont, NoFontDrawsNothing) {
    CaptureRenderer r;
    // With no font set, the call is still recorded but marked skipped, and both metrics read 0.
    r.DrawText(std::string("hello"), 0, 0);
    EXPECT_TRUE(r.prims.empty());
    ASSERT_EQ(r.calls.size(), 1u);
    EXPECT_TRUE(r.calls[0].skipped);
    EXPECT_EQ(r.TextWidth(u"hello"), 0);
    EXPECT_EQ(r.TextHeight(), 0);
}

TEST(RecordingRenderer, FindsCallsByImageAndCountsFlips) {
    plat::RecordingRenderer r;
    auto a = MakeImage(10, 10, "IMAGE_A");
    auto b = MakeImage(10, 10, "IMAGE_B");
    r.Cls();
    r.DrawImage(a.get(), 1, 2);
    r.SetAlpha(0);
    r.DrawImage(a.get(), 3, 4);
    r.SetAlpha(0.5f);
    r.DrawImage(b.get(), 5, 6);
    // Find returns both IMAGE_A calls in draw order; the second was drawn at alpha 0, so it is
    // marked skipped.
    auto found = r.Find("IMAGE_A");
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0]->x, 1);
    EXPECT_FALSE(found[0]->skipped);
    EXPECT_TRUE(found[1]->skipped);
    EXPECT_FLOAT_EQ(r.Find("IMAGE_B")[0]->state.alpha, 0.5f);
    EXPECT_EQ(r.calls[0].kind, plat::DrawCall::CLS);
    r.Flip(true);
    EXPECT_EQ(r.flips, 1);
    // Only the two visible 10x10 draws count, giving 200 pixels; Cls and the skipped draw add no
    // fill.
    EXPECT_NEAR(r.LastFrameFill(), 200.0 / 480000.0, 1e-12);
    r.Clear();
    EXPECT_TRUE(r.calls.empty());
}

TEST(Renderer, DefaultIsUsableWithoutADisplay) {
    // Gfx works before any renderer is set, so this draw and flip need no display.
    plat::Gfx().DrawRect(0, 0, 10, 10);
    plat::Gfx().Flip(true);
    auto rec = std::make_shared<plat::RecordingRenderer>();
    plat::SetRenderer(rec);
    EXPECT_EQ(&plat::Gfx(), rec.get());
    // Passing null drops rec, and Gfx hands out a different renderer again.
    plat::SetRenderer(nullptr);
    EXPECT_NE(&plat::Gfx(), rec.get());
}

}  // namespace
