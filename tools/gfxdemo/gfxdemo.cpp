// ri-gfxdemo <screenshot.png> [frames] [--full] [--font path.ttf]
// Draws images, text, a rotated and scaled picture, every blend mode and a
// tiled panel for a few frames, saves the last one and exits.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/platform.h"

using namespace plat;

namespace {

// An arrow pointing right (+x) on a transparent ground, with a soft edge.
ImageRef MakeArrow() {
    auto pm = std::make_shared<Pixmap>(96, 48, 0u);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 96; ++x) {
            bool shaft = x < 60 && y >= 16 && y < 32;
            bool head = x >= 60 && std::abs(y - 24) < (96 - x) * 24 / 36;
            if (shaft || head) pm->At(x, y) = Argb(255, 255, 200 - x, 40 + x);
        }
    auto img = Image::FromPixmap(pm);
    img->MidHandle();
    img->name = "arrow";
    return img;
}

// A round spot: white in the middle, fading to transparent.
ImageRef MakeSpot() {
    auto pm = std::make_shared<Pixmap>(64, 64, 0u);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            float d = std::hypot(x - 31.5f, y - 31.5f) / 32.0f;
            int a = d >= 1 ? 0 : int(255 * (1 - d * d));
            pm->At(x, y) = Argb(a, 255, 230, 160);
        }
    auto img = Image::FromPixmap(pm);
    img->name = "spot";
    return img;
}

// A 20x20 tile with a border, so tile seams are visible.
ImageRef MakeTile() {
    auto pm = std::make_shared<Pixmap>(20, 20, Argb(255, 60, 120, 70));
    for (int i = 0; i < 20; ++i) {
        pm->At(i, 0) = pm->At(0, i) = Argb(255, 200, 240, 200);
        pm->At(i, i) = Argb(255, 20, 40, 20);
    }
    auto img = Image::FromPixmap(pm);
    img->name = "tile";
    return img;
}

}  // namespace

int main(int argc, char** argv) {
    std::string out = argc > 1 ? argv[1] : "gfxdemo.png";
    int frames = 3;
    bool full = false;
    std::string fontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    for (int i = 2; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--full"))
            full = true;
        else if (!std::strcmp(argv[i], "--font") && i + 1 < argc)
            fontPath = argv[++i];
        else
            frames = std::max(1, std::atoi(argv[i]));
    }
    if (!OpenDisplay(full)) {
        std::fprintf(stderr, "gfxdemo: no display\n");
        return 1;
    }
    SetWindowTitle("ri-gfxdemo");
    ImageFontRef font = LoadTrueTypeFont(fontPath, 24);
    ImageFontRef small = LoadTrueTypeFont(fontPath, 14);
    if (!font || !small) std::fprintf(stderr, "gfxdemo: cannot load %s\n", fontPath.c_str());
    ImageRef arrow = MakeArrow(), spot = MakeSpot(), tile = MakeTile();

    Renderer& g = Gfx();
    g.SetClsColor(30, 34, 60);
    for (int f = 0; f < frames; ++f) {
        ProcessEvents();
        g.Cls();
        g.SetState(DrawState{});

        // Text: the pen's y is the top of the line; a thin bar marks it.
        g.SetImageFont(font);
        g.SetColor(255, 80, 80);
        g.DrawRect(20, 20, 700, 1);
        g.SetColor(255, 255, 255);
        g.DrawText(std::string("Riff Islands: Ёлка, café, 12 € — “quoted”…"), 20, 20);
        g.SetColor(255, 80, 80);
        g.DrawRect(20, 20 + g.TextHeight(), 700, 1);
        g.SetColor(255, 220, 120);
        g.SetImageFont(small);
        g.DrawText(std::string("width of the line above: ") + std::to_string(int(g.TextWidth(u"Riff"))), 20, 56);

        // Arrows: unrotated, then 30 degrees (clockwise on screen), scaled 1.5.
        g.SetColor(255, 255, 255);
        g.DrawImage(arrow.get(), 90, 140);
        g.SetRotation(30);
        g.SetScale(1.5f, 1.5f);
        g.DrawImage(arrow.get(), 260, 140);
        g.SetRotation(0);
        g.SetScale(1, 1);
        g.SetImageFont(small);
        g.DrawText(std::string("0°"), 80, 180);
        g.DrawText(std::string("+30° x1.5"), 230, 200);
        // Rotated text.
        g.SetImageFont(font);
        g.SetRotation(-15);
        g.DrawText(std::string("tilted text"), 400, 150);
        g.SetRotation(0);

        // Blend modes over a striped ground.
        const char* names[] = {"", "1 mask", "2 solid", "3 alpha", "4 light", "5 shade"};
        for (int m = 1; m <= 5; ++m) {
            float x = 20 + (m - 1) * 150;
            g.SetBlend(BLEND_SOLID);
            g.SetColor(40, 90, 200);
            g.DrawRect(x, 250, 130, 40);
            g.SetColor(200, 60, 60);
            g.DrawRect(x, 290, 130, 40);
            g.SetBlend(m);
            g.SetColor(255, 255, 255);
            g.SetAlpha(0.8f);
            g.DrawImage(spot.get(), x + 33, 258);
            g.SetAlpha(1);
            g.SetBlend(BLEND_ALPHA);
            g.SetImageFont(small);
            g.DrawText(std::string(names[m]), x, 335);
        }

        // A tiled panel clipped by its viewport, anchored off-grid.
        g.SetViewport(40, 380, 250, 150);
        g.TileImage(tile.get(), 47, 385);
        g.SetViewport(0, 0, kScreenW, kScreenH);
        // A sub-rectangle stretched, and a triangle.
        g.DrawSubImageRect(arrow.get(), 330, 380, 120, 120, 48, 0, 48, 48);
        g.SetColor(120, 255, 120);
        g.SetAlpha(0.6f);
        g.DrawTriangle(500, 520, 600, 380, 700, 520);
        g.SetAlpha(1);
        g.SetColor(255, 255, 255);
        g.SetImageFont(small);
        char fill[64];
        std::snprintf(fill, sizeof fill, "fill last frame %.2f screens", g.LastFrameFill());
        g.DrawText(std::string(fill), 20, 560);

        if (f == frames - 1 && !SaveScreenshot(out)) std::fprintf(stderr, "gfxdemo: screenshot failed\n");
        g.Flip(false);
    }
    CloseDisplay();
    return 0;
}
