// Particle sprites. They are white with alpha so an effect's colour tints
// them; the soft ones are computed per pixel, the shaped ones drawn as SVG.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "artgen.h"

namespace art {
namespace {

using PixFn = double (*)(double x, double y);  // x, y in -1..1; returns alpha 0..1

// Fills a w x h pixmap with white, taking alpha from fn. Each pixel averages a 4 x 4 grid of
// samples, each clamped to 0..1. The sample coordinates map the whole picture onto -1..1 on both
// axes, so a non-square sprite stretches the shape. For w = 64, pixel 0's first sample is at u =
// (0.125 / 64) x 2 - 1 ≈ -0.996.
std::shared_ptr<plat::Pixmap> Sprite(int w, int h, double (*fn)(double, double, int, int)) {
    auto pm = std::make_shared<plat::Pixmap>(w, h, 0u);
    const int ss = 4;  // supersampling
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            double a = 0;
            for (int sy = 0; sy < ss; ++sy)
                for (int sx = 0; sx < ss; ++sx) {
                    double u = ((x + (sx + 0.5) / ss) / w) * 2 - 1;
                    double v = ((y + (sy + 0.5) / ss) / h) * 2 - 1;
                    a += std::clamp(fn(u, v, w, h), 0.0, 1.0);
                }
            a /= ss * ss;
            // Only alpha varies, so an effect's colour can tint the sprite; the average is rounded
            // to 0..255.
            pm->At(x, y) = plat::Argb(int(std::lround(a * 255)), 255, 255, 255);
        }
    return pm;
}

// A Gaussian, exp(-4r²), is multiplied by (1 - r). At the centre this gives 1.15, which Sprite
// clamps to 1.
double Halo(double u, double v, int, int) {
    double r = std::sqrt(u * u + v * v);
    if (r >= 1) return 0;
    double g = std::exp(-r * r * 4.0);
    return g * (1 - r) * 1.15;  // falls to exactly 0 at the edge
}

// The spread along v (18) is far tighter than along u (2.5), and 1 - |u| tapers the ends to zero.
// On the 64 x 16 sprite this makes a thin streak.
double Spark(double u, double v, int, int) {
    double a = std::exp(-u * u * 2.5) * std::exp(-v * v * 18.0);
    return a * (1 - std::abs(u)) * 1.4;
}

// Two crossed rays, each sharp across and slow along its axis, plus a small core. The sum is faded
// by 1 - r, and max keeps the corners beyond r = 1 at zero.
double Twinkle(double u, double v, int, int) {
    double r = std::sqrt(u * u + v * v);
    double rays = std::exp(-std::abs(u) * 18) * std::exp(-std::abs(v) * 1.6) +
                  std::exp(-std::abs(v) * 18) * std::exp(-std::abs(u) * 1.6);
    double core = std::exp(-r * r * 30);
    return (rays + core) * std::max(0.0, 1 - r);
}

// A Gaussian band around radius 0.72 with width 0.12. At r = 0.84, d = 1 and alpha is e^-1 ≈ 0.37.
// Everything at r ≥ 1 is cut to 0.
double Ring(double u, double v, int, int) {
    double r = std::sqrt(u * u + v * v);
    double d = (r - 0.72) / 0.12;
    return std::exp(-d * d) * (r < 1 ? 1 : 0);
}

// Deterministic value noise for the smoke puff.
double Hash(int x, int y) {
    // uint32_t arithmetic wraps modulo 2^32, so the result depends only on x and y. The final
    // division maps it to 0..1.
    uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return double(h ^ (h >> 16)) / 4294967295.0;
}
// Value noise: the hashes of the four surrounding lattice corners are blended with smoothstep
// weights (3f² - 2f³). At an integer point it returns that corner's hash exactly.
double Noise(double x, double y) {
    int xi = int(std::floor(x)), yi = int(std::floor(y));
    double fx = x - xi, fy = y - yi;
    fx = fx * fx * (3 - 2 * fx);
    fy = fy * fy * (3 - 2 * fy);
    double a = Hash(xi, yi), b = Hash(xi + 1, yi), c = Hash(xi, yi + 1), d = Hash(xi + 1, yi + 1);
    return a + (b - a) * fx + (c - a) * fy + (a - b - c + d) * fx * fy;
}

double Smoke(double u, double v, int, int) {
    double r = std::sqrt(u * u + v * v);
    if (r >= 1) return 0;
    // Three octaves at scales 3, 6 and 12 with weights 0.5, 0.3 and 0.2, which add to 1. The
    // offsets keep the octaves from sampling the same lattice cells.
    double n = 0.5 * Noise(u * 3 + 10, v * 3 + 10) + 0.3 * Noise(u * 6 + 20, v * 6) + 0.2 * Noise(u * 12, v * 12 + 5);
    double fall = std::pow(1 - r, 1.4);
    return std::clamp((n * 1.3 - 0.15) * fall * 1.3, 0.0, 1.0);
}

// Sets the drop's half-width per row and fades alpha over a 0.1-wide band at the edge.
double Droplet(double u, double v, int, int) {
    // Teardrop: round bottom, pointed top.
    double yy = (v + 1) / 2;  // 0 top .. 1 bottom
    // Both branches give 0.62 at yy = 0.62, so the widest row joins the pointed top to the round
    // bottom without a step.
    double halfW = yy < 0.62 ? 0.62 * std::pow(yy / 0.62, 1.3)
                             : std::sqrt(std::max(0.0, 1 - std::pow((yy - 0.62) / 0.38, 2))) * 0.62;
    double edge = (halfW - std::abs(u)) * 10;
    double a = std::clamp(edge, 0.0, 1.0);
    // Brighter rim, lighter body, a highlight.
    double body = 0.55 + 0.45 * std::clamp(1 - (halfW - std::abs(u)) * 4, 0.0, 1.0);
    double hl = std::exp(-(std::pow((u + 0.2) / 0.12, 2) + std::pow((yy - 0.62) / 0.1, 2)));
    return a * std::min(1.0, body + hl);
}

// An opaque disc out to r ≈ 0.63, fading to zero at r = 0.8, plus a faint Gaussian glow at up to
// 0.3.
double Dot(double u, double v, int, int) {
    double r = std::sqrt(u * u + v * v);
    return std::clamp((0.8 - r) * 6, 0.0, 1.0) + std::exp(-r * r * 6) * 0.3;
}

}  // namespace

// Pixel-computed sprites are stored with Png; the shaped ones are built as SVG documents with Svg.
void GenParticles(Pack& p) {
    p.Png("init/particle_01.png", Sprite(64, 64, Halo));
    p.Png("init/particle_02.png", Sprite(64, 16, Spark));
    p.Png("init/particle_03.png", Sprite(64, 64, Twinkle));
    p.Png("init/particle_04.png", Sprite(64, 64, Ring));
    p.Png("init/particle_05.png", Sprite(64, 64, Smoke));
    p.Png("init/particle_06.png", Sprite(32, 48, Droplet));
    // A music note glyph.
    std::string defs = BlurFilter("soft", 1.2);
    // The note is drawn twice: a blurred copy at 0.6 opacity underneath, then the sharp glyph over
    // it.
    std::string note =
        "<g fill=\"#fff\"><ellipse cx=\"17\" cy=\"37\" rx=\"9\" ry=\"6.5\" transform=\"rotate(-22 17 37)\"/>"
        "<rect x=\"23.5\" y=\"8\" width=\"3.6\" height=\"30\"/>"
        "<path d=\"M25.5,8 C31,12 40,13 39,24 C38,19 33,17 25.5,17 Z\"/></g>\n";
    p.Svg("init/particle_07.png",
          Doc(48, 48, "<g opacity=\"0.6\" filter=\"url(#soft)\">" + note + "</g>" + note, defs));
    p.Png("init/particle_08.png", Sprite(16, 16, Dot));
    // Like the note, the star pairs a blurred, larger copy with a slightly smaller sharp one on
    // top.
    p.Svg(
        "init/particle_09.png",
        Doc(48, 48,
            F("<polygon points=\"%s\" fill=\"#fff\" opacity=\"0.55\" filter=\"url(#soft)\"/>"
              "<polygon points=\"%s\" fill=\"#fff\" stroke=\"#fff\" stroke-width=\"1.5\" stroke-linejoin=\"round\"/>\n",
              StarPoints(24, 25, 22, 9).c_str(), StarPoints(24, 25, 19, 8).c_str()),
            BlurFilter("soft", 2)));
    // A flower petal (hibiscus) for island breezes.
    p.Svg("init/particle_10.png",
          Doc(32, 32,
              "<path d=\"M16,29 C5,22 3,10 9,4 C12,1 15,3 16,6 C17,3 20,1 23,4 C29,10 27,22 16,29 Z\" "
              "fill=\"#fff\" opacity=\"0.95\"/>"
              "<path d=\"M16,27 C14,20 14,12 16,7\" stroke=\"#d8d8d8\" stroke-width=\"1.2\" fill=\"none\"/>\n"));
}

}  // namespace art
