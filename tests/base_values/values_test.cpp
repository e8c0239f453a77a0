/*
 * Checks the small value types and helpers that the game builds on, each through worked cases.
 * Colour and graphics-state tests run under a ScopedRecorder, so Set, the alpha and the push/pop
 * stack act on the recording renderer and are read back through plat::Gfx(). The remaining tests
 * are plain arithmetic and text on values, plus the fixed neck tables and level count in the
 * globals.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "base/globals.h"
#include "base/values.h"
#include "support.h"

using testsupport::ScopedRecorder;

// Each channel is clamped to 0..254: 255 and 300 become 254 and −5 becomes 0. Set then sends the
// stored, clamped values to the renderer.
TEST(Color, SetClampsTo254AndAppliesColourAndAlpha) {
    ScopedRecorder rec;
    struct Case {
        int r, g, b;
        int er, eg, eb;
    } cases[] = {
        {255, 255, 255, 254, 254, 254},
        {-5, 300, 100, 0, 254, 100},
        {0, 0, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        auto col = MakeColor(c.r, c.g, c.b);
        col->Set();
        EXPECT_EQ(col->r, c.er);
        EXPECT_EQ(col->g, c.eg);
        EXPECT_EQ(col->b, c.eb);
        int r, g, b;
        plat::Gfx().GetColor(r, g, b);
        EXPECT_EQ(r, c.er);
        EXPECT_EQ(g, c.eg);
        EXPECT_EQ(b, c.eb);
    }
    plat::Gfx().SetAlpha(0.25f);
    MakeColor(1, 2, 3)->Set();  // UseAlpha 0 leaves the drawing alpha alone
    EXPECT_FLOAT_EQ(plat::Gfx().GetAlpha(), 0.25f);
    // A colour made with an alpha does set the drawing alpha.
    MakeColorAlpha(1, 2, 3, 0.5f)->Set();
    EXPECT_FLOAT_EQ(plat::Gfx().GetAlpha(), 0.5f);
}

TEST(Color, SetCalcColorInterpolatesInIntegersAndIgnoresZeroSteps) {
    ScopedRecorder rec;
    auto c = MakeColor(7, 7, 7);
    c->StartColor(0, 0, 0, 0);
    c->EndColor(10, 20, 30, 1);
    // Step 1 of 3 in integers: r = 0 + 10 × 1 / 3 = 3, g = 20 / 3 = 6, b = 30 / 3 = 10. The alpha
    // is a float, so it gets 1/3.
    c->SetCalcColor(1, 3);
    EXPECT_EQ(c->r, 3);
    EXPECT_EQ(c->g, 6);
    EXPECT_EQ(c->b, 10);
    EXPECT_NEAR(c->a, 1.0f / 3, 1e-6);
    // Truncation toward zero on a falling fade.
    c->StartColor(10, 10, 10, 1);
    c->EndColor(0, 0, 0, 0);
    c->SetCalcColor(1, 3);
    EXPECT_EQ(c->r, 10 + (-10 * 1) / 3);  // 7
    c->SetCalcColor(1, 0);                // no change
    EXPECT_EQ(c->r, 7);
    // Clone copies every field and is independent.
    auto d = c->Clone();
    d->r = 99;
    EXPECT_EQ(c->r, 7);
    // g1 is carried over into the clone just as r is.
    EXPECT_EQ(d->g1, c->g1);
}

TEST(Vector, AnglesLengthsAndTheZeroVector) {
    struct Case {
        float x, y, angle;
    } cases[] = {{0, 1, 0}, {1, 0, 90}, {0, -1, 180}, {-1, 0, -90}, {1, 1, 45}};
    // Angles are in degrees from +y toward +x: (1, 0) is 90, (−1, 0) is −90, and (0, −1) is 180.
    for (const auto& c : cases) EXPECT_NEAR(CreateVector(c.x, c.y)->GetAngle(), c.angle, 1e-4) << c.x << "," << c.y;

    auto v = CreateVector(3, 4);
    EXPECT_FLOAT_EQ(v->GetLength(), 5);
    v->Normilize();
    EXPECT_FLOAT_EQ(v->x, 0.6f);
    EXPECT_FLOAT_EQ(v->y, 0.8f);
    EXPECT_FLOAT_EQ(v->length, 5);  // the length before normalising

    auto z = CreateVector(0, 0);
    // Normalising the zero vector leaves zeros, not NaN from 0/0.
    z->Normilize();
    EXPECT_FALSE(std::isnan(z->x) || std::isnan(z->y));
    EXPECT_EQ(z->x, 0);
    EXPECT_EQ(z->length, 0);
}

TEST(Rect, EdgesAreExclusiveAndTouchingRectanglesDoNotIntersect) {
    // The fields are x, y, w, h, so the rectangle covers x 10..39 and y 20..59, and its right and
    // bottom edges are outside it.
    TRect r{10, 20, 30, 40};
    struct Case {
        int x, y;
        bool in;
    } cases[] = {{10, 20, true}, {39, 59, true}, {40, 30, false}, {20, 60, false}, {9, 30, false}};
    for (const auto& c : cases) EXPECT_EQ(r.Contains(c.x, c.y), c.in) << c.x << "," << c.y;
    EXPECT_FALSE(r.Intersects({40, 20, 10, 10}));  // shares the right edge
    EXPECT_FALSE(r.Intersects({10, 60, 10, 10}));  // shares the bottom edge
    EXPECT_TRUE(r.Intersects({39, 59, 10, 10}));
    EXPECT_TRUE(r.Intersects({0, 0, 100, 100}));
}

TEST(Line, PointsAlongTheLineShareTheStart) {
    auto start = CreateVector(221, 510);
    auto line = TLine::Create(start, CreateVector(367, 241));
    // Create keeps the very start vector it was given rather than a copy of it.
    EXPECT_EQ(line->Start.get(), start.get());
    float x, y;
    line->GetPoint(0.5f, x, y);
    // Half way: x = 221 + (367 − 221) × 0.5 = 294, y = 510 + (241 − 510) × 0.5 = 375.5.
    EXPECT_FLOAT_EQ(x, 294);
    EXPECT_FLOAT_EQ(y, 375.5f);
    line->GetPoint(0, x, y);
    EXPECT_FLOAT_EQ(x, 221);
    line->GetPoint(1, x, y);
    EXPECT_FLOAT_EQ(y, 241);
}

TEST(Stack, LastInFirstOutAndEmptyPops) {
    LIFO<std::shared_ptr<int>> s;
    EXPECT_TRUE(s.IsEmpty());
    // Pop on an empty stack, and Peek past its depth, give nullptr.
    EXPECT_EQ(s.Pop(), nullptr);
    auto a = std::make_shared<int>(1), b = std::make_shared<int>(2);
    s.Push(a);
    s.Push(b);
    EXPECT_EQ(s.Peek(0), b);
    EXPECT_EQ(s.Peek(1), a);
    EXPECT_EQ(s.Peek(2), nullptr);
    EXPECT_EQ(s.Pop(), b);
    EXPECT_EQ(s.Pop(), a);
    EXPECT_TRUE(s.IsEmpty());
    for (int i = 0; i < 200000; ++i) s.Push(a);  // clearing a deep stack must not recurse
    s.Clear();
    EXPECT_TRUE(s.IsEmpty());
}

TEST(GraphicsState, PushAndPopRestoreEverythingAndNest) {
    ScopedRecorder rec;
    auto& g = plat::Gfx();
    // These settings were made before the first push, so the outer pop must bring them back.
    g.SetBlend(plat::BLEND_LIGHT);
    g.SetAlpha(0.5f);
    g.SetColor(1, 2, 3);
    PushGraphicsState();
    g.SetBlend(plat::BLEND_SOLID);
    g.SetViewport(1, 2, 3, 4);
    g.SetOrigin(5, 6);
    g.SetScale(2, 3);
    g.SetRotation(45);
    PushGraphicsState();
    g.SetAlpha(0.1f);
    PopGraphicsState();
    EXPECT_FLOAT_EQ(g.GetAlpha(), 0.5f);
    EXPECT_EQ(g.GetBlend(), plat::BLEND_SOLID);
    PopGraphicsState();
    EXPECT_EQ(g.GetBlend(), plat::BLEND_LIGHT);
    // Viewport, origin, scale and rotation were still at their defaults at the first push, so the
    // outer pop returns them to those defaults: an 800-wide viewport, origin 0, scale 1 and
    // rotation 0.
    EXPECT_EQ(g.GetViewport().w, 800);
    EXPECT_EQ(g.OriginX(), 0);
    EXPECT_EQ(g.ScaleX(), 1);
    EXPECT_EQ(g.GetRotation(), 0);
    PopGraphicsState();  // nothing saved: nothing restored
    EXPECT_EQ(g.GetBlend(), plat::BLEND_LIGHT);
}

TEST(Numbers, DistanceApproachInterpolate) {
    EXPECT_FLOAT_EQ(Distance(0, 0, 3, 4), 5);
    // With 2 the value moves half the way toward 10.
    EXPECT_FLOAT_EQ(Approach(0, 10, 2), 5);
    EXPECT_FLOAT_EQ(Approach(0, 10, 0), 10);  // no division by zero: arrives at once
    // The value at time 50 of 100 between 0 and 10 is 5. Past the end the same line continues, so
    // 150 gives 15.
    EXPECT_FLOAT_EQ(Interpolate(0, 10, 100, 50), 5);
    EXPECT_FLOAT_EQ(Interpolate(0, 10, 100, 150), 15);  // extrapolates
    EXPECT_FLOAT_EQ(Interpolate(3, 10, 0, 0), 10);      // zero duration: the end value
}

TEST(Text, FormatDecimal) {
    struct Case {
        double v;
        int places;
        const char16_t* want;
    } cases[] = {
        {double(95.96f), 1, u"96.0"},
        {12.04, 1, u"12.0"},
        {2.5, 0, u"3"},
        {9.96, 1, u"10.0"},
        {0, 2, u"0.00"},
        {0.004, 2, u"0.00"},
        {0.005, 2, u"0.01"},
        {123.456, 2, u"123.46"},
        {99.999, 2, u"100.00"},
        {5, -3, u"5"},
        {-2.5, 0, u"-3"},
        {-12.04, 1, u"-12.0"},
        {-0.01, 1, u"0.0"},
        {1e-9, 3, u"0.000"},
        {1234567.0, 0, u"1234567"},
        {0.5, 0, u"1"},
        {0.49, 0, u"0"},
    };
    // Halves round away from zero (2.5 gives 3, −2.5 gives −3, 0.5 gives 1). Carries ripple up
    // (99.999 gives 100.00), a result that rounds to zero has no minus sign, and negative places
    // act as 0.
    for (const auto& c : cases)
        EXPECT_EQ(FormatDecimal(c.v, c.places), std::u16string(c.want)) << c.v << " places " << c.places;
}

TEST(Text, GetFieldAndCollapseSeparators) {
    struct Case {
        int n;
        const char16_t* want;
    } cases[] = {{1, u"a"}, {2, u"b"}, {3, u"c"}, {4, u""}, {0, u""}};
    // Fields count from 1; field 0 and fields past the end are empty. An empty field between two
    // separators still counts, and a separator may be several characters long.
    for (const auto& c : cases) EXPECT_EQ(GetField(c.n, u"a/b/c", u"/"), c.want) << c.n;
    EXPECT_EQ(GetField(2, u"a//c", u"/"), u"");
    EXPECT_EQ(GetField(3, u"a//c", u"/"), u"c");
    EXPECT_EQ(GetField(2, u"key=>value", u"=>"), u"value");
    // The spaces around the whole text are trimmed and each run of separators becomes one, but
    // spaces inside the text are kept.
    EXPECT_EQ(CollapseSeparators(u"  a,,,b ,, c  ", u","), u"a,b , c");
    EXPECT_EQ(CollapseSeparators(u"", u","), u"");
}

TEST(Globals, NeckTablesHoldTheirValues) {
    float x, y;
    // The first impulse line is the same segment as in the Line test, from (221, 510) to (367,
    // 241), so its midpoint is again (294, 375.5).
    ImpulseLines[0]->GetPoint(0.5f, x, y);
    EXPECT_FLOAT_EQ(x, 294);
    EXPECT_FLOAT_EQ(y, 375.5f);
    ImpulseLines[5]->GetPoint(1, x, y);
    EXPECT_FLOAT_EQ(x, 442);
    EXPECT_EQ(LineColors[3]->r, 255);
    EXPECT_EQ(LineColors[3]->g, 196);
    EXPECT_EQ(LineColors[4]->b, 40);
    EXPECT_EQ(LevelsCount, 28);
}
