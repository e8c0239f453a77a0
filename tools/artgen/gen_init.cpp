// The loading screen (scope "Init") and the splash pictures (scope "ORV").
#include <cmath>

#include "artgen.h"
#include "game/geometry.h"
#include "scene.h"

namespace art {
namespace {

// Twelve frames split a full turn into 30-degree steps, and the strip picture is 12 × 80 = 960 px
// wide.
constexpr int kStoneFrames = 12;
constexpr int kStoneSize = 80;
// These bar dimensions are shared by the empty bar, the full bar, the stone plaque behind them and
// the caption below.
constexpr int kBarW = 420, kBarH = 30;

// One frame of the turning stone: a carved disc whose five gems light in turn.
std::string StoneFrame(std::string& defs, double ox, int frame) {
    // ox moves each frame into its own 80-px cell of the strip, while cy stays at the strip's
    // mid-height. For example, frame 3 has ox = 240, which gives a centre of (280, 40).
    double cx = ox + kStoneSize / 2.0, cy = kStoneSize / 2.0;
    // Frame 3 gives 3 × 30 = 90 degrees and frame 11 gives 330, so frame 0 follows frame 11 one
    // step of 30 degrees further on.
    double rot = frame * 360.0 / kStoneFrames;
    std::string o;
    // The shadow disc is 2 px wider than the 35-px face and is shifted by (1, 2), so it shows only
    // below and to the right.
    o += F("<circle cx=\"%.1f\" cy=\"%.1f\" r=\"37\" fill=\"#000\" opacity=\"0.35\"/>\n", cx + 1, cy + 2);
    o +=
        F("<circle cx=\"%.1f\" cy=\"%.1f\" r=\"35\" fill=\"%s\" stroke=\"%s\" stroke-width=\"3\"/>\n", cx, cy,
          RadGrad(defs, 0.5, 0.5, 0.55, {{0, pal::StoneHi}, {0.7, pal::Stone}, {1, pal::StoneDark}}, 0.35, 0.3).c_str(),
          pal::Ink);
    // Only what is inside this group turns with the frame, by rotating about the disc centre. The
    // gems below stay outside it and are placed by their own angle instead.
    o += F("<g transform=\"rotate(%.1f %.1f %.1f)\">", rot, cx, cy);
    o += F("<circle cx=\"%.1f\" cy=\"%.1f\" r=\"26\" fill=\"none\" stroke=\"%s\" stroke-width=\"2\"/>", cx, cy,
           pal::StoneDark);
    // Twenty ticks 18 degrees apart cover the whole circle, each running from radius 26 to radius
    // 32, just outside the inner ring.
    for (int i = 0; i < 20; ++i) {
        double a = i * 18 * M_PI / 180;
        o += F("<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"%s\" stroke-width=\"1.5\"/>",
               cx + 26 * std::cos(a), cy + 26 * std::sin(a), cx + 32 * std::cos(a), cy + 32 * std::sin(a),
               pal::StoneDark);
    }
    // The carved sun face in the middle.
    o += F("<polygon points=\"%s\" fill=\"%s\" stroke=\"%s\" stroke-width=\"1.5\" stroke-linejoin=\"round\"/>",
           StarPoints(cx, cy, 18, 11, 8).c_str(), pal::StoneMid, pal::Ink);
    o += F("<circle cx=\"%.1f\" cy=\"%.1f\" r=\"10\" fill=\"%s\" stroke=\"%s\" stroke-width=\"1.5\"/>", cx, cy,
           pal::Stone, pal::Ink);
    // These are two small upward arcs and one wider downward arc, all placed relative to the
    // centre, so they turn with the face.
    o += F(
        "<path d=\"M%.1f,%.1f q2,-2 4,0 M%.1f,%.1f q2,-2 4,0 M%.1f,%.1f q3,3 6,0\" stroke=\"%s\" stroke-width=\"1.5\" "
        "fill=\"none\" stroke-linecap=\"round\"/>",
        cx - 6, cy - 2, cx + 2, cy - 2, cx - 3, cy + 4, pal::Ink);
    // Closing the group here keeps the gems out of the rotate transform, so their rim positions
    // are computed once rather than rotated twice.
    o += "</g>\n";
    // Five gems on the rim, the lit one travelling round.
    for (int i = 0; i < 5; ++i) {
        // Adding rot makes the gems travel with the disc. The 72-degree step spaces five gems
        // evenly, and -90 puts gem 0 at the top when rot is 0.
        double a = (rot + i * 72 - 90) * M_PI / 180;
        double gx = cx + 29 * std::cos(a), gy = cy + 29 * std::sin(a);
        // Two neighbouring gems are lit at once. For frame 7, gem 7 % 5 = 2 is fully lit and gem 3
        // is half lit.
        bool lit = (frame % 5) == i || ((frame + 1) % 5) == i;
        // The brightness is 1 for the main gem, 0.45 for the gem after it and 0 for the rest.
        double glow = (frame % 5) == i ? 1.0 : (lit ? 0.45 : 0);
        // Unlit gems get no halo, and each halo that is drawn adds its own gradient to defs.
        if (glow > 0)
            o += F("<circle cx=\"%.1f\" cy=\"%.1f\" r=\"9\" fill=\"%s\" opacity=\"%.2f\"/>", gx, gy,
                   RadGrad(defs, 0.5, 0.5, 0.5, {{0, "#ffffff"}, {0.4, LineTint(i, 0.3)}, {1, StopC(LineColor(i), 0)}})
                       .c_str(),
                   glow);
        // The tint rises from -0.35 for a dark gem to 0.1 for the neighbour and 0.5 for the main
        // gem.
        o += F("<circle cx=\"%.1f\" cy=\"%.1f\" r=\"4.2\" fill=\"%s\" stroke=\"%s\" stroke-width=\"1.3\"/>\n", gx, gy,
               LineTint(i, glow > 0.9 ? 0.5 : (lit ? 0.1 : -0.35)).c_str(), pal::Ink);
    }
    return o;
}

// Both branches draw the same rounded outline inside kBarW × kBarH, so the empty and full pictures
// match in size and shape.
std::string Bar(std::string& defs, bool full) {
    std::string o;
    // A radius of half the bar height gives fully round ends. The rect uses r - 1.5 because it is
    // inset by 1.5.
    double r = kBarH / 2.0;
    if (!full) {
        // The 1.5 inset is half of the 3-px stroke, which keeps the outline inside the 420 × 30
        // picture.
        o += F(
            "<rect x=\"1.5\" y=\"1.5\" width=\"%d\" height=\"%d\" rx=\"%.1f\" fill=\"%s\" stroke=\"%s\" "
            "stroke-width=\"3\"/>\n",
            kBarW - 3, kBarH - 3, r - 1.5,
            LinGrad(defs, 0, 0, 0, 1, {{0, pal::StoneDeep}, {0.3, "#2a2226"}, {1, pal::StoneDark}}).c_str(), pal::Ink);
        // This draws 13 dividers at i × 420 / 14, which puts them 30 px apart (30, 60 … 390),
        // running from y 7 to y 23.
        for (int i = 1; i < 14; ++i)
            o +=
                F("<line x1=\"%.1f\" y1=\"7\" x2=\"%.1f\" y2=\"%d\" stroke=\"%s\" stroke-width=\"1.5\" "
                  "opacity=\"0.7\"/>\n",
                  i * kBarW / 14.0, i * kBarW / 14.0, kBarH - 7, pal::StoneMid);
        return o;
    }
    // The full bar: molten gold running in the groove, with the five note colours as a band.
    o +=
        F("<rect x=\"1.5\" y=\"1.5\" width=\"%d\" height=\"%d\" rx=\"%.1f\" fill=\"%s\" stroke=\"%s\" "
          "stroke-width=\"3\"/>\n",
          kBarW - 3, kBarH - 3, r - 1.5,
          LinGrad(defs, 0, 0, 0, 1, {{0, pal::GoldHi}, {0.45, pal::Gold}, {1, pal::GoldDeep}}).c_str(), pal::Ink);
    // The five colour blocks share 420 - 16 = 404 px starting at x = 8. Each cell is 80.8 wide and
    // is drawn 2 px narrower to leave a gap, at y 21 with a height of 3.
    for (int i = 0; i < 5; ++i)
        o += F("<rect x=\"%.1f\" y=\"%d\" width=\"%.1f\" height=\"3\" fill=\"%s\"/>\n", 8 + i * (kBarW - 16) / 5.0,
               kBarH - 9, (kBarW - 16) / 5.0 - 2, LineColor(i).c_str());
    // These dividers end at y 19, above the colour band at y 21, so they do not cut through it.
    for (int i = 1; i < 14; ++i)
        o +=
            F("<line x1=\"%.1f\" y1=\"7\" x2=\"%.1f\" y2=\"%d\" stroke=\"%s\" stroke-width=\"1.5\" opacity=\"0.5\"/>\n",
              i * kBarW / 14.0, i * kBarW / 14.0, kBarH - 11, pal::GoldDeep);
    o +=
        F("<rect x=\"10\" y=\"6\" width=\"%d\" height=\"5\" rx=\"2.5\" fill=\"#fff\" opacity=\"0.55\"/>\n", kBarW - 20);
    return o;
}

}  // namespace

void GenInit(Pack& p) {
    // The turning stone: frames side by side.
    {
        // All frames share one defs string, so every frame's gradients go into the single defs
        // block of the strip.
        std::string defs, body;
        // Frame f is drawn at x = f × 80, in step with the ox offset used inside StoneFrame.
        for (int f = 0; f < kStoneFrames; ++f) body += StoneFrame(defs, f * kStoneSize, f);
        p.Svg("init/loading_stone.png", Doc(kStoneFrames * kStoneSize, kStoneSize, body, defs));
    }
    // The lambda is called at once, so each bar picture gets its own fresh defs.
    p.Svg("init/loading_empty.png", [] {
        std::string d;
        std::string b = Bar(d, false);
        return Doc(kBarW, kBarH, b, d);
    }());
    p.Svg("init/loading_full.png", [] {
        std::string d;
        std::string b = Bar(d, true);
        return Doc(kBarW, kBarH, b, d);
    }());

    // The loading screen behind them.
    {
        // The "shadow" filter set up here is the one the title text below refers to by id.
        std::string defs = BlurFilter("glow", 14) + ShadowFilter("shadow", 0, 4, 3, 0.6);
        SkyLook k = DuskLook();
        double hz = 360;
        std::string b = SkyAndSea(defs, k, 800, 600, hz, 400, 11);
        b += Clouds(k, 800, 120, 250, 6, 3);
        // A base of hz + 2 sets the islands just below the horizon line.
        b += Island(110, hz + 2, 260, 60, k.far, 5);
        b += Island(690, hz + 2, 300, 70, k.far, 6);
        b += Island(560, hz + 2, 120, 26, k.far, 8, false);
        // The turning stone floats in a warm halo over the water; the bar lies on a stone plaque.
        double cx = geo::LoadingStonePos.x + kStoneSize / 2.0, cy = geo::LoadingStonePos.y + kStoneSize / 2.0;
        b += F("<circle cx=\"%.1f\" cy=\"%.1f\" r=\"80\" fill=\"%s\"/>\n", cx, cy,
               RadGrad(defs, 0.5, 0.5, 0.5,
                       {{0, StopC(pal::GoldHi, 0.9)}, {0.5, StopC(pal::Gold, 0.35)}, {1, StopC(pal::Gold, 0)}})
                   .c_str());
        // This reflection is put 40 px below the horizon on the water, under the halo.
        b += F("<ellipse cx=\"%.1f\" cy=\"%.1f\" rx=\"60\" ry=\"8\" fill=\"%s\" opacity=\"0.5\"/>\n", cx, hz + 40,
               pal::GoldHi);
        // Dunes in the corners.
        b +=
            F("<path d=\"M0,470 Q120,440 230,520 Q270,560 300,600 L0,600 Z\" fill=\"%s\" stroke=\"%s\" "
              "stroke-width=\"3\"/>\n",
              k.nearIsle.c_str(), pal::Ink);
        b +=
            F("<path d=\"M800,450 Q660,450 580,530 Q550,570 530,600 L800,600 Z\" fill=\"%s\" stroke=\"%s\" "
              "stroke-width=\"3\"/>\n",
              k.nearIsle.c_str(), pal::Ink);
        // The plaque is centred on x = 400 and is 20 px wider than the bar on each side (x 170,
        // width 460). It starts 16 px above the bar and is 32 px taller than it.
        b += StonePanel(defs, 400 - kBarW / 2.0 - 20, geo::LoadingBarY - 16, kBarW + 40, kBarH + 32, 14, 3,
                        pal::StoneMid);
        b += Palm(defs, 90, 560, 250, 10, "#4a2e28", "#2f5a3a", "#1f3f2c");
        b += Palm(defs, 710, 560, 230, -12, "#4a2e28", "#2f5a3a", "#1f3f2c");
        b += Palm(defs, 770, 590, 160, -4, "#4a2e28", "#2f5a3a", "#1f3f2c");
        // Title and caption.
        b += Text(400, 110, 76, "Riff Islands", FontDisplay, pal::Gold, "middle", 9, pal::Ink,
                  "filter=\"url(#shadow)\"");
        b += Text(400, 150, 24, "the idols are waking...", FontLabel, pal::Cream, "middle", 4, pal::Ink);
        // The caption baseline is 44 px below the bottom edge of the bar.
        b += Text(400, geo::LoadingBarY + kBarH + 44, 20, "Loading", FontLabel, pal::Cream, "middle", 4, pal::Ink);
        p.Svg("init/loading_back.png", Doc(800, 600, b, defs));
    }
}

}  // namespace art
