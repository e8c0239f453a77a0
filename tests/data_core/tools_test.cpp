// The archive and font tools, run as programs on files they did not make.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "data/pngfont.h"
#include "data_helpers.h"

using datatest::HandPak;

namespace {

// Runs a command; returns its exit code and fills `out` with its standard output.
int RunTool(const std::string& cmd, std::string* out = nullptr) {
    // `popen` runs the command through the shell, so `cmd` may carry arguments. Standard error is
    // discarded there.
    FILE* p = popen((cmd + " 2>/dev/null").c_str(), "r");
    if (!p) return -1;
    std::string text;
    char buf[4096];
    // Output is drained until `fread` returns 0 before `pclose`, so a tool that writes more than a
    // pipe buffer holds is not left blocked.
    for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) text.append(buf, n);
    int rc = pclose(p);
    if (out) *out = text;
    // `pclose` gives a wait status. A tool killed by a signal reports -1, the same as a failed
    // `popen`.
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

#ifdef RI_PAK_BIN
TEST(PakTool, ListsAndExtractsAHandMadeArchive) {
    testsupport::TempDir dir;
    dir.Write("a.pak", HandPak({{"media/gfx/a.png", "PNGDATA"}, {"media/fx/note.xml", "<e/>"}, {"empty", ""}}));
    std::string out;
    ASSERT_EQ(RunTool(std::string(RI_PAK_BIN) + " list " + dir.File("a.pak"), &out), 0);
    // Each listed line is the name, size and data offset. 335 = 328 + 7 and 339 = 335 + 4: each
    // entry's data follows the previous entry's data.
    EXPECT_EQ(out, "media/gfx/a.png\t7\t328\nmedia/fx/note.xml\t4\t335\nempty\t0\t339\n");

    ASSERT_EQ(RunTool(std::string(RI_PAK_BIN) + " extract " + dir.File("a.pak") + " " + dir.File("out")), 0);
    EXPECT_EQ(datatest::ReadFile(dir.File("out/media/gfx/a.png")), "PNGDATA");
    EXPECT_EQ(datatest::ReadFile(dir.File("out/media/fx/note.xml")), "<e/>");
    // An entry with no data still produces a file.
    EXPECT_TRUE(std::filesystem::exists(dir.File("out/empty")));
}

TEST(PakTool, RefusesToWriteOutsideTheTarget) {
    testsupport::TempDir dir;
    dir.Write("evil.pak", HandPak({{"../escaped", "x"}, {"/abs", "y"}, {"fine", "z"}}));
    // Exit code 1 reports the refused names. "../escaped" from `out` would land at `dir/escaped`,
    // which must not exist, while the harmless entry is still extracted.
    EXPECT_EQ(RunTool(std::string(RI_PAK_BIN) + " extract " + dir.File("evil.pak") + " " + dir.File("out")), 1);
    EXPECT_FALSE(std::filesystem::exists(dir.File("escaped")));
    EXPECT_EQ(datatest::ReadFile(dir.File("out/fine")), "z");
}

TEST(PakTool, BuildsTheDocumentedLayoutInNameOrder) {
    testsupport::TempDir dir;
    dir.Write("src/media/Gfx/B.png", "bb");
    dir.Write("src/media/gfx/a.png", "a");
    dir.Write("src/media/fx/z.xml", "zzz");
    ASSERT_EQ(RunTool(std::string(RI_PAK_BIN) + " build " + dir.File("src") + " " + dir.File("x.pak")), 0);
    // Build lower-cases names (Gfx/B.png becomes gfx/b.png) and orders entries by name, so the
    // result matches a hand-made archive of the sorted list.
    EXPECT_EQ(datatest::ReadFile(dir.File("x.pak")),
              HandPak({{"media/fx/z.xml", "zzz"}, {"media/gfx/a.png", "a"}, {"media/gfx/b.png", "bb"}}));

    // Names that only differ in case collide; names over 100 characters do not fit.
    dir.Write("clash/A.png", "1");
    dir.Write("clash/a.png", "2");
    // A.png and a.png lower-case to the same name.
    EXPECT_NE(RunTool(std::string(RI_PAK_BIN) + " build " + dir.File("clash") + " " + dir.File("c.pak")), 0);
    dir.Write("long/" + std::string(101, 'n'), "1");
    EXPECT_NE(RunTool(std::string(RI_PAK_BIN) + " build " + dir.File("long") + " " + dir.File("l.pak")), 0);
    EXPECT_NE(RunTool(std::string(RI_PAK_BIN) + " list " + dir.File("none.pak")), 0);
    // An unknown subcommand exits with 2, distinct from the failures above.
    EXPECT_EQ(RunTool(std::string(RI_PAK_BIN) + " nonsense"), 2);
}
#endif

#ifdef RI_FONTBAKE_BIN
const char* kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

TEST(FontBakeTool, BakesAFontTheGameReads) {
    if (!std::filesystem::exists(kFont)) GTEST_SKIP() << "no DejaVu font";
    testsupport::TempDir dir;
    const std::string args = std::string(" --ttf ") + kFont +
                             " --size 20 --gradient FFFF00:FF0000 --outline 2:000000 --shadow 2:3:000000:128"
                             " --range 32-126,1040-1041 --kerning -1 --out ";
    // The font is baked twice with identical arguments so the outputs can be compared byte for
    // byte.
    ASSERT_EQ(RunTool(RI_FONTBAKE_BIN + args + dir.File("f1")), 0);
    ASSERT_EQ(RunTool(RI_FONTBAKE_BIN + args + dir.File("f2")), 0);
    // Deterministic: the same inputs give the same bytes.
    EXPECT_EQ(datatest::ReadFile(dir.File("f1.png")), datatest::ReadFile(dir.File("f2.png")));
    EXPECT_EQ(datatest::ReadFile(dir.File("f1.fnt")), datatest::ReadFile(dir.File("f2.fnt")));

    // The font is opened by the base path, without the .png or .fnt extension the tool added.
    TPNGFontRef f = CreatePNGFont(dir.File("f1"));
    ASSERT_TRUE(f);
    EXPECT_EQ(f->Kearning, -1);
    // 1041 is the top of the highest requested range, 1040-1041.
    EXPECT_EQ(f->MaxSymb, 1041);
    for (int c : {int('A'), int('g'), int('~'), 1040, 1041}) {
        SCOPED_TRACE(c);
        const plat::Glyph* g = f->LoadGlyph(f->CharToGlyph(c));
        ASSERT_TRUE(g && g->image);
        EXPECT_EQ(g->h, f->FHeight);  // one cell height: the baseline sits alike in every cell
        // The cell image is one pixel wider than the glyph's advance width.
        EXPECT_EQ(g->w, g->image->Width() - 1);
    }
    EXPECT_GT(f->FHeight, 20);
    // 127 lies outside every requested range, so it has no glyph.
    EXPECT_EQ(f->CharToGlyph(127), -1);
    // The letter has ink: some opaque yellow-to-red pixels, and an outline.
    const plat::Glyph* a = f->LoadGlyph('A');
    const plat::IRect& r = a->image->FrameRect(0);
    const plat::PixmapRef page = a->image->Source();
    ASSERT_TRUE(page->EnsurePixels()) << "the page is read again from its file";
    int ink = 0, dark = 0;
    for (int y = r.y; y < r.y + r.h; ++y)
        for (int x = r.x; x < r.x + r.w; ++x) {
            uint32_t p = page->At(x, y);
            // The gradient runs from FFFF00 to FF0000, so red stays 255 in the fill. Outline and
            // shadow use 000000, which the dark count catches.
            if (plat::PixA(p) == 255 && plat::PixR(p) == 255) ++ink;
            if (plat::PixA(p) == 255 && plat::PixR(p) == 0 && plat::PixG(p) == 0) ++dark;
        }
    EXPECT_GT(ink, 20);
    EXPECT_GT(dark, 20);
    // Cells do not overlap and keep a gap.
    for (int c1 = 33; c1 < 127; ++c1)
        for (int c2 = c1 + 1; c2 < 127; ++c2) {
            const plat::IRect& p = f->LoadGlyph(c1)->image->FrameRect(0);
            const plat::IRect& q = f->LoadGlyph(c2)->image->FrameRect(0);
            // Two cells count as apart only when at least 2 pixels separate them along some axis.
            bool apart = p.x + p.w + 2 <= q.x || q.x + q.w + 2 <= p.x || p.y + p.h + 2 <= q.y || q.y + q.h + 2 <= p.y;
            ASSERT_TRUE(apart) << c1 << " " << c2;
        }
}

TEST(FontBakeTool, RejectsBadArguments) {
    testsupport::TempDir dir;
    const std::string out = " --out " + dir.File("x");
    const std::string font = std::string(" --ttf ") + kFont;
    const std::vector<std::string> cases = {
        " --size 20",                             // no font
        " --ttf /nonexistent.ttf --size 20",      // unreadable font
        font + " --size 0",                       // no size
        font + " --size 20 --fill red",           // not RRGGBB
        font + " --size 20 --range 90-80",        // empty range
        font + " --size 20 --shadow 1:1:000000",  // alpha missing
        font + " --size 20 --fill FFFFFF --gradient 000000:FFFFFF",
    };
    for (const std::string& args : cases) {
        // The last case gives both a fill and a gradient, and must be refused like the others.
        EXPECT_NE(RunTool(RI_FONTBAKE_BIN + args + out), 0) << args;
    }
    // None of the failed runs may leave a font description behind.
    EXPECT_FALSE(std::filesystem::exists(dir.File("x.fnt")));
}
#endif

}  // namespace
