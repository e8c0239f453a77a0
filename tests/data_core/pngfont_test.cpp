#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

#include "data/pngfont.h"
#include "data_helpers.h"
#include "platform/display.h"
#include "support.h"

namespace {

struct Rec {
    int code, x, y, w, h;
};

// The glyph table as bytes: Kearning, an ignored word, count, MaxSymb, records.
std::string Table(int kearning, int maxSymb, const std::vector<Rec>& recs, int count = INT32_MIN) {
    std::string out;
    datatest::Put32(out, kearning);
    datatest::Put32(out, 12345);
    datatest::Put32(out, count != INT32_MIN ? count : int(recs.size()));
    datatest::Put32(out, maxSymb);
    for (const Rec& r : recs)
        for (int v : {r.code, r.x, r.y, r.w, r.h}) datatest::Put32(out, v);
    return out;
}

TPNGFontRef FontFrom(const std::string& table, int atlasW = 64, int atlasH = 32) {
    auto f = std::make_shared<TPNGFont>();
    f->name.assign(1, 't');  // assign(): g++ 12 warns falsely on = "t" here
    f->LoadTable(reinterpret_cast<const uint8_t*>(table.data()), table.size(),
                 std::make_shared<plat::Pixmap>(atlasW, atlasH, 0xFFFFFFFFu));
    return f;
}

TEST(PngFont, MetricsFromTheTable) {
    struct Case {
        const char* what;
        int kearning, maxSymb;
        std::vector<Rec> recs;
        std::u16string text;
        float width;
        int height, spaceW, spaceH, maxSymbRead;
    } cases[] = {
        {"kerning widens every glyph", 2, 0, {{65, 0, 0, 10, 20}}, u"AAA", 36, 20, 5, 20, 300},
        {"height is the tallest, the space a quarter of the average",
         0,
         0,
         {{65, 0, 0, 10, 20}, {66, 10, 0, 10, 22}, {67, 20, 0, 10, 24}},
         u"A B",
         25,
         24,
         5,
         22,
         300},
        {"characters without a record take no room", 0, 0, {{65, 0, 0, 10, 20}}, u"AZ\u4e00A", 20, 20, 5, 20, 300},
        {"codes above MaxSymb are skipped",
         0,
         0,
         {{65, 0, 0, 10, 20}, {301, 0, 0, 10, 20}},
         u"A\u012dA",
         20,
         20,
         5,
         20,
         300},
        {"a table record for the space keeps its picture, not its size",
         0,
         400,
         {{32, 0, 0, 30, 8}, {301, 0, 0, 7, 16}},
         u" \u012d",
         10,
         16,
         3,
         12,
         400},
        {"no records: no division by zero", 0, 0, {}, u"A ", 0, 0, 0, 0, 300},
        {"negative kerning", -3, 0, {{65, 0, 0, 10, 20}}, u"AA", 14, 20, 5, 20, 300},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TPNGFontRef f = FontFrom(Table(c.kearning, c.maxSymb, c.recs));
        EXPECT_EQ(f->MaxSymb, c.maxSymbRead);
        EXPECT_EQ(f->Characters.size(), size_t(c.maxSymbRead) + 1);
        EXPECT_FLOAT_EQ(f->TextWidth(c.text, 1), c.width);
        EXPECT_EQ(f->Height(1), c.height);
        EXPECT_EQ(f->FHeight, c.height);
        ASSERT_TRUE(f->Characters[32]);
        EXPECT_EQ(f->Characters[32]->w, c.spaceW);
        EXPECT_EQ(f->Characters[32]->h, c.spaceH);
    }
}

TEST(PngFont, ScaleCountsInHeightAndWidth) {
    TPNGFontRef f = FontFrom(Table(2, 0, {{65, 0, 0, 10, 21}}));
    EXPECT_EQ(f->Height(2), 42);
    EXPECT_FLOAT_EQ(f->TextWidth(u"AAA", 2), 72);
    EXPECT_EQ(f->Height(0.5f), 10);  // truncated
    EXPECT_EQ(f->CharToGlyph(65), 65);
    EXPECT_EQ(f->CharToGlyph(66), -1);
    EXPECT_EQ(f->CharToGlyph(-1), -1);
    EXPECT_EQ(f->CharToGlyph(301), -1);
    EXPECT_EQ(f->LoadGlyph(65)->w, 12);
    EXPECT_EQ(f->Characters[65]->Advance(), 12);
    EXPECT_EQ(f->Characters[65]->Code, 65);
}

TEST(PngFont, DrawingWalksThePen) {
    testsupport::ScopedRecorder rec;
    TPNGFontRef f = FontFrom(Table(1, 0, {{65, 0, 0, 10, 20}, {66, 10, 0, 6, 20}}));
    f->Draw(*rec.rec, u"AxB A", 100, 50, 1, 0, 0, 1);
    // A at 100, x skipped, B at 111, the space (average 20 / 4 = 5 wide) has no picture, A at 123.
    ASSERT_EQ(rec->calls.size(), 3u);
    EXPECT_FLOAT_EQ(rec->calls[0].x, 100);
    EXPECT_FLOAT_EQ(rec->calls[1].x, 111);
    EXPECT_FLOAT_EQ(rec->calls[2].x, 123);
    EXPECT_FLOAT_EQ(rec->calls[2].y, 50);
    EXPECT_EQ(rec->calls[0].imagePtr->Source(), f->font);  // glyphs are views of the atlas
    EXPECT_EQ(rec->calls[1].imagePtr->FrameRect(0).x, 10);

    // The pen follows the transform: rotated a quarter turn it moves down.
    rec->Clear();
    f->Draw(*rec.rec, u"AA", 0, 0, 0, -1, 1, 0);
    ASSERT_EQ(rec->calls.size(), 2u);
    EXPECT_FLOAT_EQ(rec->calls[1].x, 0);
    EXPECT_FLOAT_EQ(rec->calls[1].y, 11);
}

TEST(PngFont, GarbageTablesStayInBounds) {
    struct Case {
        const char* what;
        std::string table;
        int maxSymb;
        size_t glyphs;  // records that became glyphs (besides the space)
    } cases[] = {
        {"count far beyond the file", Table(0, 0, {{65, 0, 0, 4, 4}}, 0x7FFFFFFF), 300, 1},
        {"negative count", Table(0, 0, {{65, 0, 0, 4, 4}}, -5), 300, 0},
        {"huge MaxSymb is held to 16-bit codes", Table(0, 0x7FFFFFFF, {{65, 0, 0, 4, 4}}), 0xFFFF, 1},
        {"negative MaxSymb means the default", Table(0, -9, {{65, 0, 0, 4, 4}}), 300, 1},
        {"small MaxSymb still holds the space", Table(0, 5, {{3, 0, 0, 4, 4}}), 32, 1},
        {"negative code", Table(0, 0, {{-1, 0, 0, 4, 4}}), 300, 0},
        {"rectangle outside the atlas", Table(0, 0, {{65, 1000, -1000, 4, 4}, {66, 60, 30, 100, 100}}), 300, 2},
        {"negative and huge sizes", Table(-2147483647 - 1, 0, {{65, 0, 0, -5, 2147483647}}), 300, 1},
        {"truncated table", Table(0, 0, {{65, 0, 0, 4, 4}, {66, 0, 0, 4, 4}}).substr(0, 16 + 20 + 7), 300, 1},
        {"empty", "", 300, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TPNGFontRef f = FontFrom(c.table);
        EXPECT_EQ(f->MaxSymb, c.maxSymb);
        size_t glyphs = 0;
        for (size_t i = 0; i < f->Characters.size(); ++i)
            if (f->Characters[i] && i != 32) ++glyphs;
        EXPECT_EQ(glyphs, c.glyphs);
        testsupport::ScopedRecorder rec;
        f->Draw(*rec.rec, u"AB\u0003 \uffff", 0, 0, 1, 0, 0, 1);
        f->TextWidth(u"AB\u0003 \uffff", 1);
        for (auto& call : rec->calls) {
            const plat::IRect& r = call.imagePtr->FrameRect(0);
            EXPECT_GE(r.x, 0);
            EXPECT_GE(r.y, 0);
            EXPECT_LE(r.x + r.w, 64);
            EXPECT_LE(r.y + r.h, 32);
        }
    }
}

TEST(PngFont, LoadsHandWrittenFiles) {
    testsupport::TempDir dir;
    // Two glyphs side by side: A red, B green, with a 1-pixel gap.
    datatest::WritePng(dir.File("f.png"), 9, 5, [](int x, int) {
        return x < 4 ? plat::Argb(255, 255, 0, 0) : x == 4 ? 0u : plat::Argb(255, 0, 255, 0);
    });
    dir.Write("f.fnt", Table(1, 0, {{65, 0, 0, 4, 5}, {66, 5, 0, 4, 5}}));
    TPNGFontRef f = CreatePNGFont(dir.File("f"));
    ASSERT_TRUE(f);
    EXPECT_EQ(f->FHeight, 5);
    EXPECT_FLOAT_EQ(f->TextWidth(u"AB", 1), 10);
    const plat::Glyph* b = f->LoadGlyph(66);
    ASSERT_TRUE(b && b->image);
    EXPECT_EQ(b->image->Width(), 4);
    const plat::IRect& r = b->image->FrameRect(0);
    // The page is not kept decoded until drawn: it is read again from its file.
    const plat::PixmapRef page = b->image->Source();
    EXPECT_TRUE(page->pixels.empty());
    ASSERT_TRUE(page->EnsurePixels());
    EXPECT_EQ(page->At(r.x, r.y), plat::Argb(255, 0, 255, 0));

    // Either file missing: no font.
    EXPECT_EQ(CreatePNGFont(dir.File("none")), nullptr);
    dir.Write("half.fnt", Table(0, 0, {}));
    EXPECT_EQ(CreatePNGFont(dir.File("half")), nullptr);
}

// A tall page is cut into bands of whole rows of cells: a glyph draws the
// same pixels from its band as from the page, the pixel rows that filtering
// at its edges reads included, and a band is no taller than its rows need.
TEST(PngFont, ATallPageIsCutIntoBandsOfRowsThatDrawTheSamePixels) {
    testsupport::TempDir dir;
    // Every pixel its own colour; the rows of cells touch at y = 150.
    auto at = [](int x, int y) { return plat::Argb(255, x * 8, y & 255, y >> 8); };
    datatest::WritePng(dir.File("tall.png"), 30, 400, at);
    const std::vector<Rec> cells = {{65, 0, 0, 10, 40},   {66, 12, 2, 10, 40},  {67, 0, 50, 10, 40},
                                    {68, 0, 100, 10, 50}, {69, 0, 150, 10, 40}, {70, 12, 200, 10, 40},
                                    {71, 0, 330, 10, 40}, {72, 12, 359, 10, 41}};
    dir.Write("tall.fnt", Table(0, 0, cells));
    TPNGFontRef f = CreatePNGFont(dir.File("tall"));
    ASSERT_TRUE(f);
    std::set<const plat::Pixmap*> bands;
    for (const Rec& c : cells) {
        SCOPED_TRACE(c.code);
        const plat::Glyph* g = f->LoadGlyph(c.code);
        ASSERT_TRUE(g && g->image);
        const plat::IRect& r = g->image->FrameRect(0);
        ASSERT_EQ(r.w, c.w);
        ASSERT_EQ(r.h, c.h);
        const plat::PixmapRef& band = g->image->Source();
        bands.insert(band.get());
        EXPECT_LT(band->height, 400);
        ASSERT_TRUE(band->EnsurePixels());
        for (int y = std::max(c.y - 1, 0); y < std::min(c.y + c.h + 1, 400); ++y)
            for (int x = c.x; x < c.x + c.w; ++x)
                ASSERT_EQ(band->At(r.x + x - c.x, r.y + y - c.y), at(x, y)) << x << "," << y;
        band->ReleasePixels();
    }
    EXPECT_GE(bands.size(), 2u);
    EXPECT_TRUE(f->font->pixels.empty()) << "the page is not kept decoded";

    // A page of one band is drawn whole.
    datatest::WritePng(dir.File("short.png"), 30, 100, at);
    dir.Write("short.fnt", Table(0, 0, {{65, 0, 0, 10, 40}, {66, 0, 50, 10, 40}}));
    TPNGFontRef one = CreatePNGFont(dir.File("short"));
    ASSERT_TRUE(one);
    EXPECT_EQ(one->LoadGlyph(65)->image->Source(), one->font);
    EXPECT_EQ(one->LoadGlyph(66)->image->Source(), one->font);
}

// On the real display, in the window and scaled to full screen, with the
// text scaled and filtered: a line drawn from the bands is the same picture
// as the line drawn from the whole page.
TEST(PngFont, TextFromBandsLooksTheSameOnTheRealDisplay) {
    // Mesa's driver and D-Bus keep allocations LeakSanitizer reports as ours.
    if (testsupport::kUnderAsan) GTEST_SKIP() << "not under AddressSanitizer";
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no DISPLAY";
    testsupport::TempDir dir;
    auto at = [](int x, int y) {
        const bool ink = (x % 12) < 10;  // cells with a 2-pixel gap
        return ink ? plat::Argb(255, (x * 9) & 255, (y * 5) & 255, (x ^ y) & 255) : 0u;
    };
    datatest::WritePng(dir.File("page.png"), 120, 300, at);
    std::vector<Rec> cells;
    for (int row = 0; row < 7; ++row)
        for (int col = 0; col < 10; ++col) cells.push_back({65 + row * 10 + col, col * 12, row * 42, 10, 40});
    const std::string table = Table(0, 0, cells);
    dir.Write("page.fnt", table);
    TPNGFontRef banded = CreatePNGFont(dir.File("page"));
    ASSERT_TRUE(banded);
    ASSERT_NE(banded->LoadGlyph(65)->image->Source(), banded->LoadGlyph(134)->image->Source());
    // The same page decoded and kept whole.
    auto whole = std::make_shared<TPNGFont>();
    whole->LoadTable(reinterpret_cast<const uint8_t*>(table.data()), table.size(),
                     plat::LoadPngFile(dir.File("page.png")));
    ASSERT_EQ(whole->LoadGlyph(134)->image->Source(), whole->font);

    std::u16string text;
    for (const Rec& c : cells) text += char16_t(c.code);
    const std::string shot = dir.File("shot.png");
    for (bool full : {false, true}) {
        SCOPED_TRACE(full ? "full screen" : "window");
        if (!plat::OpenDisplay(full)) GTEST_SKIP() << "no OpenGL-capable display";
        auto draw = [&](const TPNGFontRef& f) {
            plat::Renderer& g = plat::Gfx();
            g.SetState(plat::DrawState{});
            g.SetClsColor(0, 0, 0);
            g.Cls();
            g.SetImageFont(f);
            g.SetScale(0.23f, 1.37f);
            g.SetBlend(plat::BLEND_ALPHA);
            g.DrawText(text, 3.5f, 20.25f);
            g.SetState(plat::DrawState{});
            EXPECT_TRUE(plat::SaveScreenshot(shot));
            g.Flip(false);
            return plat::LoadPngFile(shot);
        };
        const plat::PixmapRef a = draw(whole), b = draw(banded);
        plat::CloseDisplay();
        ASSERT_TRUE(a && b);
        EXPECT_EQ(a->pixels, b->pixels);
    }
}

}  // namespace
