// Opens a real window with OpenGL (under Xvfb in CI) and reads back what it drew.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include <SDL2/SDL.h>

#include "platform/display.h"
#include "platform/gfx.h"
#include "platform/gl_renderer.h"
#include "platform/pixmap.h"
#include "support.h"

namespace {

class RealDisplay : public testing::Test {
protected:
    void SetUp() override {
        // Mesa's driver (unloaded at exit) and D-Bus keep allocations that
        // LeakSanitizer reports as ours; the release run covers this test.
        if (testsupport::kUnderAsan) GTEST_SKIP() << "not under AddressSanitizer";
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no DISPLAY";
        if (!plat::OpenDisplay(false)) GTEST_SKIP() << "no OpenGL-capable display";
        shot = (std::filesystem::temp_directory_path() / ("ri_gl_" + std::to_string(getpid()) + ".png")).string();
    }
    void TearDown() override {
        plat::CloseDisplay();
        plat::SetWindowPlacement({});
        std::filesystem::remove(shot);
    }
    plat::PixmapRef Screenshot() {
        EXPECT_TRUE(plat::SaveScreenshot(shot));
        return plat::LoadPngFile(shot);
    }
    static void ExpectColour(const plat::Pixmap& pm, int x, int y, int r, int g, int b) {
        uint32_t p = pm.At(x, y);
        EXPECT_NEAR(plat::PixR(p), r, 8) << "at " << x << "," << y;
        EXPECT_NEAR(plat::PixG(p), g, 8) << "at " << x << "," << y;
        EXPECT_NEAR(plat::PixB(p), b, 8) << "at " << x << "," << y;
    }
    // A 16x16 picture of one colour, drawn texel for pixel, that can be
    // read again; reads counts how often it is.
    static plat::ImageRef SolidReadAgain(uint32_t colour, int* reads) {
        auto pm = std::make_shared<plat::Pixmap>(16, 16, colour);
        pm->reload = [colour, reads](plat::Pixmap& into) {
            ++*reads;
            into.pixels.assign(size_t(into.width) * into.height, colour);
            return true;
        };
        auto img = plat::Image::FromPixmap(pm);
        img->filter = false;
        return img;
    }
    // The picture at four times its size, its top-left at (272, 172), on
    // black; the screenshot of that frame.
    plat::PixmapRef DrawFourTimes(const plat::Image* img) {
        plat::Renderer& g = plat::Gfx();
        g.SetState(plat::DrawState{});
        g.SetClsColor(0, 0, 0);
        g.Cls();
        g.SetScale(4, 4);
        g.DrawImage(img, 272, 172);
        plat::PixmapRef shotPm = Screenshot();
        g.Flip(false);
        return shotPm;
    }
    std::string shot;
};

TEST_F(RealDisplay, DrawsARectAndReadsItBack) {
    plat::Renderer& g = plat::Gfx();
    g.SetClsColor(0, 0, 0);
    g.Cls();
    g.SetColor(255, 0, 0);
    g.DrawRect(100, 100, 200, 100);
    g.SetBlend(plat::BLEND_ALPHA);
    g.SetColor(255, 255, 255);
    g.SetAlpha(0.5f);
    g.DrawRect(200, 150, 200, 100);  // half over the red, half over black
    plat::PixmapRef pm = Screenshot();
    ASSERT_TRUE(pm);
    ASSERT_EQ(pm->width, 800);
    ASSERT_EQ(pm->height, 600);
    ExpectColour(*pm, 150, 120, 255, 0, 0);
    ExpectColour(*pm, 250, 180, 255, 128, 128);
    ExpectColour(*pm, 350, 220, 128, 128, 128);
    ExpectColour(*pm, 50, 50, 0, 0, 0);
    g.Flip(false);
    g.SetState(plat::DrawState{});
}

// A hidden (or minimised) window is given no frames; shown again, it gets
// the next frame whole.
TEST_F(RealDisplay, AHiddenWindowIsNotDrawn) {
    auto* gl = dynamic_cast<plat::GLRenderer*>(&plat::Gfx());
    ASSERT_NE(gl, nullptr);
    SDL_Window* window = SDL_GL_GetCurrentWindow();
    ASSERT_NE(window, nullptr);
    plat::Renderer& g = plat::Gfx();
    auto frame = [&](int r, int gr, int b) {
        g.SetState(plat::DrawState{});
        g.SetClsColor(0, 0, 0);
        g.Cls();
        g.SetColor(r, gr, b);
        g.DrawRect(100, 100, 200, 100);
    };
    frame(255, 0, 0);
    g.Flip(false);
    const unsigned shown = gl->FramesPresented();

    SDL_HideWindow(window);
    plat::ProcessEvents();
    for (int i = 0; i < 3; ++i) {
        frame(0, 255, 0);
        g.Flip(false);
    }
    EXPECT_EQ(gl->FramesPresented(), shown);

    SDL_ShowWindow(window);
    plat::ProcessEvents();
    frame(0, 0, 255);
    plat::PixmapRef pm = Screenshot();
    ASSERT_TRUE(pm);
    ExpectColour(*pm, 150, 120, 0, 0, 255);
    ExpectColour(*pm, 50, 50, 0, 0, 0);
    g.Flip(false);
    EXPECT_EQ(gl->FramesPresented(), shown + 1);
}

TEST_F(RealDisplay, SwitchingFullScreenKeepsImages) {
    // Four coloured quarters, uploaded once in the window.
    auto pm = std::make_shared<plat::Pixmap>(64, 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            pm->At(x, y) = x < 32 ? (y < 32 ? 0xFFFF0000u : 0xFF00FF00u) : (y < 32 ? 0xFF0000FFu : 0xFFFFFF00u);
    auto img = plat::Image::FromPixmap(pm);
    img->filter = false;
    auto draw = [&] { return DrawFourTimes(img.get()); };  // 256 x 256 at the middle
    auto check = [&](const plat::PixmapRef& s) {
        ASSERT_TRUE(s);
        ExpectColour(*s, 336, 236, 255, 0, 0);
        ExpectColour(*s, 336, 364, 0, 255, 0);
        ExpectColour(*s, 464, 236, 0, 0, 255);
        ExpectColour(*s, 464, 364, 255, 255, 0);
        ExpectColour(*s, 100, 100, 0, 0, 0);
    };
    check(draw());
    const unsigned tex = pm->texId;
    ASSERT_NE(tex, 0u);
    ASSERT_TRUE(plat::OpenDisplay(true));
    EXPECT_TRUE(plat::DisplayFullScreen());
    check(draw());
    ASSERT_TRUE(plat::OpenDisplay(false));
    EXPECT_FALSE(plat::DisplayFullScreen());
    check(draw());
    EXPECT_EQ(pm->texId, tex);  // the same texture all along
    plat::WinRect w = plat::WindowRect();
    EXPECT_EQ(w.R - w.L, 800);
    EXPECT_EQ(w.B - w.T, 600);
}

// A window of another shape than the picture: the bars beside it carry the
// edges of the picture shown now on (left edge green, right edge blue),
// shaded, not black and not those of the frame before.
// A window scaled up draws a picture from its sharper copy, and goes back to
// the 1x pixels when it is made small again.
TEST_F(RealDisplay, WindowsOfEveryShapeAndDensity) {
    auto open = [](int w, int h) {
        plat::SetWindowPlacement(plat::WindowPlacement{0, 0, w, h, false});
        ASSERT_TRUE(plat::OpenDisplay(false));
        for (int i = 0; i < 20; ++i) plat::ProcessEvents();
        const plat::WinRect r = plat::WindowRect();
        ASSERT_EQ(r.R - r.L, w);
        ASSERT_EQ(r.B - r.T, h);
    };
    auto edges = std::make_shared<plat::Pixmap>(800, 600, 0xFFC00000u);
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 40; ++x) {
            edges->At(x, y) = 0xFF00C000u;
            edges->At(799 - x, y) = 0xFF0000C0u;
        }
    auto page = plat::Image::FromPixmap(edges);
    open(1000, 600);
    plat::Renderer& g = plat::Gfx();
    g.SetState(plat::DrawState{});
    // A frame of something else first: the bars follow the picture shown now.
    g.SetClsColor(0, 0, 0);
    g.Cls();
    g.Flip(false);
    g.Cls();
    g.DrawImage(page.get(), 0, 0);
    const std::string whole = shot + ".whole.png";
    ASSERT_TRUE(plat::SaveScreenshot(whole, true));
    g.Flip(false);
    plat::PixmapRef s = plat::LoadPngFile(whole);
    std::filesystem::remove(whole);
    ASSERT_TRUE(s);
    ASSERT_EQ(s->width, 1000);
    for (int x : {2, 50, 97}) {
        SCOPED_TRACE(x);
        const uint32_t left = s->At(x, 300), right = s->At(999 - x, 300);
        EXPECT_GT(plat::PixG(left), 40);
        EXPECT_LT(plat::PixR(left) + plat::PixB(left), 20);
        EXPECT_GT(plat::PixB(right), 40);
        EXPECT_LT(plat::PixR(right) + plat::PixG(right), 20);
    }
    ExpectColour(*s, 500, 300, 192, 0, 0);  // the picture itself, 1:1 in the middle

    // 1x red; its sharper copies blue, so the screenshot tells which was drawn.
    auto pm = std::make_shared<plat::Pixmap>(16, 16, 0xFFFF0000u);
    int asked = 0;
    pm->readDense = [&asked](int want, std::vector<uint32_t>& out) {
        asked = want;
        out.assign(size_t(16 * want) * size_t(16 * want), 0xFF0000FFu);
        return want;
    };
    auto img = plat::Image::FromPixmap(pm);
    const struct {
        int w, h, density;
        int r, b;
    } cases[] = {{1000, 750, 2, 0, 255}, {800, 600, 1, 255, 0}, {1000, 750, 2, 0, 255}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        open(c.w, c.h);
        asked = 0;
        g.Cls();  // takes up the window's new size
        EXPECT_EQ(g.Density(), c.density);
        g.DrawImageRect(img.get(), 100, 100, 64, 64);
        plat::PixmapRef p = Screenshot();
        g.Flip(false);
        ASSERT_TRUE(p);
        ExpectColour(*p, 132, 132, c.r, 0, c.b);
        EXPECT_EQ(asked, c.density > 1 ? c.density : 0);
    }
}

// Opaque pictures are drawn without blending when nothing could show through;
// the picture on screen is the same as blended.
TEST_F(RealDisplay, OpaqueAndTranslucentPicturesOverAColour) {
    auto opaque = std::make_shared<plat::Pixmap>(16, 16, 0xFF00FF00u);
    auto holed = std::make_shared<plat::Pixmap>(16, 16, 0xFF00FF00u);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) holed->At(x, y) = 0x8000FF00u;  // a half-transparent corner
    auto a = plat::Image::FromPixmap(opaque), b = plat::Image::FromPixmap(holed);
    a->filter = b->filter = false;
    plat::Renderer& g = plat::Gfx();
    g.SetState(plat::DrawState{});
    g.SetClsColor(255, 0, 0);
    g.Cls();
    g.SetBlend(plat::BLEND_ALPHA);
    g.SetScale(4, 4);
    g.DrawImage(a.get(), 100, 100);  // alpha 1: green
    g.DrawImage(b.get(), 300, 100);  // green, its corner half over the red
    g.SetAlpha(0.5f);
    g.DrawImage(a.get(), 500, 100);  // half over the red
    plat::PixmapRef s = Screenshot();
    g.Flip(false);
    g.SetState(plat::DrawState{});
    ASSERT_TRUE(s);
    EXPECT_TRUE(opaque->texOpaque);
    EXPECT_FALSE(holed->texOpaque);
    ExpectColour(*s, 130, 130, 0, 255, 0);
    ExpectColour(*s, 350, 150, 0, 255, 0);
    ExpectColour(*s, 310, 110, 128, 128, 0);
    ExpectColour(*s, 530, 130, 128, 128, 0);
    ExpectColour(*s, 50, 50, 255, 0, 0);
}

// A picture decoded from a file is held once: the texture keeps it, and the
// pixels come back from the file only when something reads them again.
TEST_F(RealDisplay, PicturesThatCanBeReadAgainAreHeldOnlyByTheirTexture) {
    auto fill = [](plat::Pixmap& pm) {
        pm.pixels.assign(size_t(pm.width) * pm.height, 0);
        for (int y = 0; y < pm.height; ++y)
            for (int x = 0; x < pm.width; ++x) pm.At(x, y) = x < 32 ? 0xFFFF0000u : 0xFF0000FFu;
    };
    auto pm = std::make_shared<plat::Pixmap>(64, 64);
    fill(*pm);
    int reads = 0;
    bool fileGone = false;
    pm->reload = [&](plat::Pixmap& into) {
        ++reads;
        if (fileGone) return false;
        fill(into);
        return true;
    };
    auto img = plat::Image::FromPixmap(pm);
    img->filter = false;
    auto draw = [&] { return DrawFourTimes(img.get()); };

    plat::PixmapRef s = draw();
    ASSERT_TRUE(s);
    ExpectColour(*s, 336, 300, 255, 0, 0);
    ExpectColour(*s, 464, 300, 0, 0, 255);
    EXPECT_TRUE(pm->pixels.empty()) << "uploaded pixels are given up";
    EXPECT_EQ(reads, 0);

    // Reading on the CPU brings them back for the read only.
    plat::PixmapRef part = pm->Copy(30, 0, 4, 1);
    EXPECT_EQ(part->At(1, 0), 0xFFFF0000u);
    EXPECT_EQ(part->At(2, 0), 0xFF0000FFu);
    EXPECT_EQ(reads, 1);
    EXPECT_TRUE(pm->pixels.empty());

    // A new context uploads again from the file.
    plat::CloseDisplay();
    ASSERT_TRUE(plat::OpenDisplay(false));
    s = draw();
    ASSERT_TRUE(s);
    ExpectColour(*s, 336, 300, 255, 0, 0);
    EXPECT_EQ(reads, 2);

    // A file that cannot be read again leaves a transparent picture, nothing worse.
    fileGone = true;
    EXPECT_FALSE(pm->EnsurePixels());
    EXPECT_EQ(pm->Copy(0, 0, 2, 2)->At(0, 0), 0u);
    plat::CloseDisplay();
    ASSERT_TRUE(plat::OpenDisplay(false));
    s = draw();
    ASSERT_TRUE(s);
    ExpectColour(*s, 336, 300, 0, 0, 0);
}

}  // namespace

namespace {

// A checkered picture with soft edges: drawn scaled and blended it gives
// pixels that only an exact copy reproduces.
plat::ImageRef Checker() {
    auto pm = std::make_shared<plat::Pixmap>(32, 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            pm->At(x, y) = ((x / 4 + y / 4) % 2) ? plat::Argb(200, 250, 40, 10) : plat::Argb(90, 20, 90, 240);
    return plat::Image::FromPixmap(pm);
}

// The still layers drawn back from their copy give the very pixels drawn,
// in the window and in a letterboxed full screen, where the copy has the
// drawable's size and not 800x600.
TEST_F(RealDisplay, ALayerCacheGivesBackTheSamePixels) {
    plat::ImageRef img = Checker();
    for (bool full : {false, true}) {
        SCOPED_TRACE(full ? "full screen" : "window");
        if (full && !plat::OpenDisplay(true)) GTEST_SKIP() << "no full screen";
        plat::Renderer& g = plat::Gfx();
        auto scene = [&] {
            g.SetState(plat::DrawState{});
            g.SetClsColor(10, 20, 30);
            g.Cls();
            g.SetBlend(plat::BLEND_ALPHA);
            g.SetScale(7.3f, 5.1f);
            g.SetRotation(12);
            g.DrawImage(img.get(), 151.5f, 33.25f);
            g.SetState(plat::DrawState{});
        };
        scene();
        plat::PixmapRef direct = Screenshot();
        g.Flip(false);

        plat::LayerCache cache;
        scene();
        ASSERT_TRUE(g.CaptureLayers(cache, 42));
        g.Flip(false);
        EXPECT_TRUE(cache.Holds(42));
        EXPECT_FALSE(cache.Holds(43));
        g.SetClsColor(255, 255, 255);
        g.Cls();
        g.DrawLayers(cache);
        plat::PixmapRef again = Screenshot();
        g.Flip(false);
        ASSERT_TRUE(direct && again);
        EXPECT_EQ(direct->pixels, again->pixels);

        plat::InvalidateLayerCaches();
        EXPECT_FALSE(cache.Holds(42)) << "after InvalidateLayerCaches";
        ASSERT_TRUE(g.CaptureLayers(cache, 42));
        plat::OpenDisplay(!full);  // another context and size: the copy is stale
        EXPECT_FALSE(cache.Holds(42)) << "after the display mode changed";
        plat::OpenDisplay(full);
    }
}

// Over a layer cache a software rasteriser keeps its back buffer: a frame
// is redrawn only where something moved, in this frame or the last, and
// every pixel comes out as if the frame had been drawn whole, in the window
// and letterboxed. A new copy of the layers, a clear over them or the window
// system losing the picture make the next frame whole again.
TEST_F(RealDisplay, FramesOverALayerCacheRedrawnInPartLookTheSame) {
    plat::ImageRef img = Checker();
    for (bool full : {false, true}) {
        SCOPED_TRACE(full ? "full screen" : "window");
        if (full && !plat::OpenDisplay(true)) GTEST_SKIP() << "no full screen";
        auto* gl = dynamic_cast<plat::GLRenderer*>(&plat::Gfx());
        ASSERT_NE(gl, nullptr);
        if (!gl->RedrawsInPart()) GTEST_SKIP() << "this driver does not keep its back buffer";
        plat::Renderer& g = plat::Gfx();
        auto box = [&] {
            g.SetColor(0, 200, 0);
            g.DrawRect(600, 450, 150, 100);
            g.SetState(plat::DrawState{});
        };
        auto still = [&](bool boxed) {
            g.SetState(plat::DrawState{});
            g.SetClsColor(10, 20, 30);
            g.Cls();
            g.SetScale(9.1f, 6.3f);
            g.SetRotation(7);
            g.DrawImage(img.get(), 120.5f, 40.25f);
            g.SetState(plat::DrawState{});
            if (boxed) box();
        };
        // Moves and turns a little each frame; two of them overlap.
        auto moving = [&](int f) {
            g.SetBlend(plat::BLEND_ALPHA);
            g.SetAlpha(0.7f);
            g.SetScale(2, 2);
            g.SetRotation(float(13 * f));
            g.DrawImage(img.get(), 100.0f + 37.5f * float(f), 300);
            g.SetRotation(0);
            g.SetAlpha(1);
            g.DrawImage(img.get(), 500, 80.0f + 21.25f * float(f));
            g.SetColor(255, 255, 0);
            g.DrawRect(480, 90.0f + 21.25f * float(f), 30, 12);
            g.SetState(plat::DrawState{});
        };
        plat::LayerCache cache;
        auto cached = [&](int f) {
            g.Cls();
            g.DrawLayers(cache);
            moving(f);
        };
        auto whole = [&](bool boxed, int f) {
            still(boxed);
            moving(f);
            plat::PixmapRef pm = Screenshot();
            g.Flip(false);
            return pm;
        };

        still(false);
        ASSERT_TRUE(g.CaptureLayers(cache, 1));
        g.Flip(false);
        for (int f = 0; f < 6; ++f) {
            SCOPED_TRACE("frame " + std::to_string(f));
            cached(f);
            plat::PixmapRef part = Screenshot();
            g.Flip(false);
            if (f > 0) {
                EXPECT_LT(gl->LastFrameDrawnShare(), 0.5) << "redrawn in part";
            }
            plat::PixmapRef expected = whole(false, f);
            ASSERT_TRUE(part && expected);
            EXPECT_EQ(part->pixels, expected->pixels);
            // The next frame stands on this one.
            cached(f);
            g.Flip(false);
        }

        struct Case {
            const char* what;
            std::function<void()> before;
        };
        const Case cases[] = {
            {"the layers copied anew into the same cache, over the old copy",
             [&] {
                 g.Cls();
                 g.DrawLayers(cache);
                 box();
                 ASSERT_TRUE(g.CaptureLayers(cache, 2));
                 g.Flip(false);
             }},
            {"the window system lost the picture", [&] { gl->RequestPresent(); }},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            c.before();
            cached(3);
            plat::PixmapRef part = Screenshot();
            g.Flip(false);
            EXPECT_EQ(gl->LastFrameDrawnShare(), 1.0) << "drawn whole";
            plat::PixmapRef expected = whole(true, 3);
            ASSERT_TRUE(part && expected);
            EXPECT_EQ(part->pixels, expected->pixels);
            cached(3);
            g.Flip(false);
        }
        // A clear over the cache: nothing of the cache may show through.
        cached(4);
        g.SetClsColor(0, 0, 0);
        g.Cls();
        plat::PixmapRef cleared = Screenshot();
        g.Flip(false);
        ASSERT_TRUE(cleared);
        ExpectColour(*cleared, 600, 500, 0, 0, 0);
        ExpectColour(*cleared, 520, 170, 0, 0, 0);
    }
}

// A strip cut from a picture draws the same pixels inside the strip's reach,
// 1:1 in the window and filtered in a letterboxed full screen; it reads its
// pixels again from the picture's file, and the picture's pixels are not
// kept for it.
TEST_F(RealDisplay, AStripCutFromAPictureDrawsTheSamePixels) {
    auto pm = std::make_shared<plat::Pixmap>(240, 160);
    for (int y = 0; y < 160; ++y)
        for (int x = 0; x < 240; ++x)
            pm->At(x, y) = plat::Argb(255, (x * 7 + y * 3) & 255, (x * y) & 255, (x ^ y) & 255);
    const std::vector<uint32_t> original = pm->pixels;
    int reads = 0;
    pm->reload = [&original, &reads](plat::Pixmap& into) {
        ++reads;
        into.pixels = original;
        return true;
    };
    plat::ImageRef img = plat::Image::FromPixmap(pm);
    // The strip's reach in the picture: rows 60 to 100, two rows to spare.
    plat::ImageRef cut = plat::CutImage(img, plat::IRect{-5, 58, 300, 44});
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->Width(), 240);
    EXPECT_EQ(cut->Height(), 44);
    EXPECT_TRUE(pm->pixels.empty()) << "the picture's pixels are read again when wanted";
    EXPECT_FALSE(plat::CutImage(img, plat::IRect{0, 200, 10, 10})) << "outside the picture";
    for (bool full : {false, true}) {
        SCOPED_TRACE(full ? "full screen" : "window");
        if (full && !plat::OpenDisplay(true)) GTEST_SKIP() << "no full screen";
        plat::Renderer& g = plat::Gfx();
        auto shoot = [&](const plat::Image* what, float x, float y) {
            g.SetState(plat::DrawState{});
            g.SetClsColor(0, 0, 0);
            g.Cls();
            g.SetViewport(100, 110, 240, 40);  // picture rows 60 to 100 at (100, 50)
            g.DrawImage(what, x, y);
            g.SetState(plat::DrawState{});
            plat::PixmapRef shotPm = Screenshot();
            g.Flip(false);
            return shotPm;
        };
        plat::PixmapRef whole = shoot(img.get(), 100, 50);
        plat::PixmapRef strip = shoot(cut.get(), 100, 108);
        ASSERT_TRUE(whole && strip);
        EXPECT_EQ(whole->pixels, strip->pixels);
    }
    const int before = reads;
    cut->Source()->Unload(true);
    ASSERT_TRUE(cut->Source()->EnsurePixels());
    EXPECT_EQ(reads, before + 1);
    EXPECT_EQ(cut->Source()->At(3, 0), original[size_t(58) * 240 + 3]);
}

// Pictures drawn only into the still layers give up their textures once the
// frame after the capture has not drawn them; what is still drawn keeps its
// texture, a picture freed in between is simply forgotten, and a released
// picture comes back from its file the same when drawn again.
TEST_F(RealDisplay, PicturesOnlyInALayerCacheGiveUpTheirTextures) {
    int stillReads = 0, movingReads = 0, goneReads = 0;
    plat::ImageRef still = SolidReadAgain(0xFFFF0000u, &stillReads);
    plat::ImageRef moving = SolidReadAgain(0xFF0000FFu, &movingReads);
    plat::ImageRef gone = SolidReadAgain(0xFF00FF00u, &goneReads);
    plat::ImageRef made = plat::Image::FromPixmap(std::make_shared<plat::Pixmap>(16, 16, 0xFFFFFFFFu));
    plat::Renderer& g = plat::Gfx();
    g.SetState(plat::DrawState{});
    g.SetClsColor(0, 0, 0);

    plat::LayerCache cache;
    g.Cls();
    g.SetScale(4, 4);
    {
        const plat::ImageRef all[] = {still, moving, gone, made};
        for (int i = 0; i < 4; ++i) g.DrawImage(all[i].get(), 25 + 70 * float(i), 25);
    }
    ASSERT_TRUE(g.CaptureLayers(cache, 1));
    g.Flip(false);
    gone.reset();  // freed before the next frame ends

    g.Cls();
    g.DrawLayers(cache);
    g.SetScale(4, 4);
    g.DrawImage(moving.get(), 75, 75);
    g.Flip(false);
    EXPECT_EQ(still->Source()->texId, 0u) << "only in the cache";
    EXPECT_NE(moving->Source()->texId, 0u) << "drawn on its own";
    EXPECT_NE(made->Source()->texId, 0u) << "cannot be read again";
    EXPECT_EQ(stillReads, 0);

    g.Cls();
    g.SetScale(4, 4);
    g.DrawImage(still.get(), 25, 25);
    plat::PixmapRef s = Screenshot();
    g.Flip(false);
    ASSERT_TRUE(s);
    ExpectColour(*s, 40, 40, 255, 0, 0);
    EXPECT_EQ(stillReads, 1);
    EXPECT_EQ(movingReads, 0);
}

// A screen whose cache hides everything under it lets the pictures go before
// the copy is made: the copy still holds them, one drawn after it in the same
// frame is read again and drawn right, and one that cannot be read again
// keeps its texture.
TEST_F(RealDisplay, PicturesGivenUpBeforeTheCopyStayInTheCopy) {
    int reads = 0;
    plat::ImageRef red = SolidReadAgain(0xFFFF0000u, &reads);
    plat::ImageRef made = plat::Image::FromPixmap(std::make_shared<plat::Pixmap>(16, 16, 0xFF0000FFu));
    made->filter = false;
    plat::Renderer& g = plat::Gfx();
    g.SetState(plat::DrawState{});
    g.SetClsColor(0, 0, 0);

    plat::LayerCache cache;
    g.Cls();
    g.SetScale(4, 4);
    g.DrawImage(red.get(), 25, 25);
    g.DrawImage(made.get(), 125, 25);
    ASSERT_TRUE(g.CaptureLayers(cache, 1, plat::Renderer::LayerPictures::GiveUpFirst));
    EXPECT_EQ(red->Source()->texId, 0u) << "given up before the copy";
    EXPECT_TRUE(red->Source()->pixels.empty());
    EXPECT_NE(made->Source()->texId, 0u) << "cannot be read again";
    g.DrawImage(red.get(), 225, 25);  // drawn again after the copy: read again
    plat::PixmapRef s = Screenshot();
    g.Flip(false);
    ASSERT_TRUE(s);
    ExpectColour(*s, 240, 40, 255, 0, 0);
    EXPECT_EQ(reads, 1);

    g.Cls();
    g.DrawLayers(cache);
    s = Screenshot();
    g.Flip(false);
    ASSERT_TRUE(s);
    ExpectColour(*s, 40, 40, 255, 0, 0);
    ExpectColour(*s, 140, 40, 0, 0, 255);
    ExpectColour(*s, 240, 40, 0, 0, 0);  // drawn after the copy: not in it
}

// A frame that repeats the one on screen is presented once more, then no
// longer until something changes or the window asks for it.
TEST_F(RealDisplay, RepeatedFramesAreNotPresented) {
    auto* gl = dynamic_cast<plat::GLRenderer*>(&plat::Gfx());
    ASSERT_NE(gl, nullptr);
    plat::Renderer& g = plat::Gfx();
    auto frame = [&](int x) {
        g.SetState(plat::DrawState{});
        g.SetClsColor(0, 0, 0);
        g.Cls();
        g.SetColor(0, 200, 0);
        g.DrawRect(float(x), 100, 200, 100);
        g.Flip(false);
        return gl->FramesPresented();
    };
    const unsigned first = frame(100);
    EXPECT_EQ(frame(100), first + 1);  // the first repeat still goes out
    EXPECT_EQ(frame(100), first + 1);
    EXPECT_EQ(frame(100), first + 1);
    EXPECT_EQ(frame(101), first + 2);  // moved by a pixel
    EXPECT_EQ(frame(101), first + 3);
    EXPECT_EQ(frame(101), first + 3);
    gl->RequestPresent();
    EXPECT_EQ(frame(101), first + 4);
    // What a skipped frame would have shown is what the window shows.
    g.SetState(plat::DrawState{});
    g.Cls();
    g.SetColor(0, 200, 0);
    g.DrawRect(101, 100, 200, 100);
    plat::PixmapRef pm = Screenshot();
    ASSERT_TRUE(pm);
    ExpectColour(*pm, 150, 150, 0, 200, 0);
    ExpectColour(*pm, 100, 150, 0, 0, 0);
    g.Flip(false);
}

}  // namespace
