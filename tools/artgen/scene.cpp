/*
 * Builds the landscape layers of the full-screen pictures as SVG text: DuskLook supplies a
 * palette, and SkyAndSea, Clouds and Island each return the markup for one layer, drawn from an
 * Rng seeded by the caller. SkyAndSea appends its gradients to the caller's defs string, so that
 * string must go into the same document as the returned markup. The caller stacks the returned
 * strings in drawing order, with later layers painting over earlier ones.
 */
#include "scene.h"

#include <cmath>

namespace art {

// The palette for the evening scenes; the five sky colours run from the top of the sky down to the
// horizon.
SkyLook DuskLook() {
    SkyLook k;
    k.sky = {pal::Dusk1, pal::Dusk2, pal::Dusk3, pal::Dusk4, pal::Dusk5};
    k.glow = "#ffd98a";
    k.sea1 = "#3b3a78";
    k.sea2 = "#142a48";
    k.seaHi = "#ffc27a";
    k.far = "#5a3266";
    k.nearIsle = "#2c1c3c";
    k.cloud = "#7a3d76";
    k.cloudLit = "#f7a070";
    k.stars = 0.6;
    return k;
}

std::string SkyAndSea(std::string& defs, const SkyLook& k, double w, double h, double horizon, double glowX,
                      unsigned seed) {
    Rng rnd(seed, 977u);
    std::string o;
    Stops sky;
    // Stops are spread evenly, so five sky colours sit at offsets 0, 0.25, 0.5, 0.75 and 1.
    for (size_t i = 0; i < k.sky.size(); ++i) sky.push_back({double(i) / (k.sky.size() - 1), k.sky[i]});
    // The sky runs 2 units past the horizon, so the sea, drawn later from the horizon down,
    // overlaps it and no seam shows.
    o += F("<rect width=\"%.1f\" height=\"%.1f\" fill=\"%s\"/>\n", w, horizon + 2,
           LinGradU(defs, 0, 0, 0, horizon, sky).c_str());
    // Stars high up.
    int nStars = int(k.stars * w * horizon / 2500);
    // The star count scales with the sky's area and k.stars: 0.6 over an 800-wide sky with the
    // horizon at 300 gives int(0.6*800*300/2500) = 57 stars.
    for (int i = 0; i < nStars; ++i) {
        double y = rnd() * horizon * 0.55;
        // Stars stay in the top 55% of the sky and fade toward its lower edge: at y 0 the opacity
        // is the random factor alone, and it falls linearly to 0 at horizon*0.55.
        double a = (1 - y / (horizon * 0.55)) * (0.4 + 0.6 * rnd());
        o += F("<circle cx=\"%.1f\" cy=\"%.1f\" r=\"%.2f\" fill=\"#fff8e0\" opacity=\"%.2f\"/>\n", rnd() * w, y,
               0.5 + rnd() * (w > 500 ? 1.1 : 0.6), a);
    }
    // The low light.
    o += F("<ellipse cx=\"%.1f\" cy=\"%.1f\" rx=\"%.1f\" ry=\"%.1f\" fill=\"%s\"/>\n", glowX, horizon, w * 0.55,
           horizon * 0.5,
           RadGrad(defs, 0.5, 0.5, 0.5, {{0, StopC(k.glow, 0.85)}, {0.4, StopC(k.glow, 0.3)}, {1, StopC(k.glow, 0)}})
               .c_str());
    // Sea.
    o += F("<rect y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" fill=\"%s\"/>\n", horizon, w, h - horizon,
           LinGradU(defs, 0, horizon, 0, h, {{0, k.sea1}, {1, k.sea2}}).c_str());
    // Light on the water: a column of glints under the glow.
    for (int i = 0; i < int(h - horizon) / 5; ++i) {
        // One glint per 5 units of sea depth, for example 60 glints for 300 units of sea; t runs
        // from 0 at the horizon to 1 at the bottom.
        double y = horizon + 3 + i * 5 + rnd() * 2;
        double t = (y - horizon) / (h - horizon);
        // Nearer glints (larger t) are longer, spread wider around glowX, thicker and fainter,
        // with opacity falling from 0.55 to 0.165, which gives the light path its perspective.
        double len = w * (0.03 + 0.12 * rnd()) * (1 + t);
        double x = glowX + (rnd() - 0.5) * w * (0.08 + 0.25 * t);
        o += F("<rect x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" rx=\"1\" fill=\"%s\" opacity=\"%.2f\"/>\n",
               x - len / 2, y, len, 1 + t * 1.5, k.seaHi.c_str(), 0.55 * (1 - t * 0.7));
    }
    // Wave lines elsewhere.
    for (int i = 0; i < int(w * (h - horizon) / 2200); ++i) {
        // The wave count scales with the sea's area: 800 wide by 300 deep gives int(240000/2200) =
        // 109 strokes, each a white arc that grows longer, bulges more and shows more as t grows.
        double y = horizon + 4 + rnd() * (h - horizon - 6);
        double t = (y - horizon) / (h - horizon);
        double x = rnd() * w, len = 6 + 20 * t + rnd() * 10;
        o +=
            F("<path d=\"M%.1f,%.1f q%.1f,%.1f %.1f,0\" fill=\"none\" stroke=\"#ffffff\" stroke-width=\"%.1f\" "
              "opacity=\"%.2f\" stroke-linecap=\"round\"/>\n",
              x, y, len / 2, -2 - 2 * t, len, 0.8 + t, 0.12 + 0.1 * t);
    }
    return o;
}

// Each cloud is a row of overlapping puffs along a horizontal stretch of length len, and the puff
// size th is tied to that length.
std::string Clouds(const SkyLook& k, double w, double y0, double y1, int count, unsigned seed) {
    Rng rnd(seed, 977u);
    std::string o;
    for (int c = 0; c < count; ++c) {
        double cx = rnd() * w, cy = y0 + rnd() * (y1 - y0), len = w * (0.1 + rnd() * 0.12);
        double th = len * 0.13;
        std::string lit, body;
        int n = 4 + int(rnd() * 3);
        for (int p = 0; p < n; ++p) {
            double t = (p + 0.5) / n;
            double px = cx - len / 2 + len * t;
            // Puff radii follow a sine hump, so the middle of the cloud is tallest, with up to 20%
            // jitter either way on each puff.
            double r = th * (0.6 + 0.8 * std::sin(t * M_PI)) * (0.8 + rnd() * 0.4);
            lit += F("<ellipse cx=\"%.1f\" cy=\"%.1f\" rx=\"%.1f\" ry=\"%.1f\"/>", px, cy - r * 0.5, r * 1.3, r);
            // The body puffs sit 0.3r lower and are slightly smaller than the lit ones; drawn over
            // them, they leave only a lit rim showing along the top.
            body += F("<ellipse cx=\"%.1f\" cy=\"%.1f\" rx=\"%.1f\" ry=\"%.1f\"/>", px, cy - r * 0.5 + r * 0.3,
                      r * 1.25, r * 0.8);
        }
        // A flat ellipse across the whole length gives the cloud a level base.
        body += F("<ellipse cx=\"%.1f\" cy=\"%.1f\" rx=\"%.1f\" ry=\"%.1f\"/>", cx, cy, len * 0.5, th * 0.35);
        // Each layer is a single group, so its fill and opacity apply to the whole layer; the lit
        // layer comes first and the body is drawn on top.
        o += F("<g fill=\"%s\" opacity=\"0.75\">%s</g><g fill=\"%s\" opacity=\"0.9\">%s</g>\n", k.cloudLit.c_str(),
               lit.c_str(), k.cloud.c_str(), body.c_str());
    }
    return o;
}

std::string Island(double cx, double baseY, double w, double h, const std::string& fill, unsigned seed, bool palms) {
    Rng rnd(seed, 977u);
    // The outline starts at the island's left foot on baseY and ends at its right foot.
    std::string d = F("M%.1f,%.1f", cx - w / 2, baseY);
    int n = 7;
    // Six quadratic segments trace a sine hump of height h with jitter on each peak; each control
    // point sits half a step back and 5% higher, which rounds the hilltops.
    for (int i = 1; i < n; ++i) {
        double t = double(i) / n;
        double hh = h * std::sin(t * M_PI) * (0.75 + 0.35 * rnd());
        d += F(" Q%.1f,%.1f %.1f,%.1f", cx - w / 2 + w * (t - 0.5 / n), baseY - hh * 1.05, cx - w / 2 + w * t,
               baseY - hh);
    }
    // The last segment runs from the sixth peak down to the right foot, with its control point low
    // and close to the edge.
    d += F(" Q%.1f,%.1f %.1f,%.1f Z", cx + w / 2 - w * 0.05, baseY - h * 0.1, cx + w / 2, baseY);
    std::string o = F("<path d=\"%s\" fill=\"%s\"/>\n", d.c_str(), fill.c_str());
    if (palms) {
        int np = 1 + int(rnd() * 3);
        for (int i = 0; i < np; ++i) {
            double px = cx + (rnd() - 0.5) * w * 0.5, ph = h * (0.9 + rnd() * 0.6);
            // Every trunk is measured from the same line, three quarters of h above the base, and
            // starts 4 units below it.
            double top = baseY - h * 0.75;
            double lean = (rnd() - 0.5) * 0.5;
            // The crown moves sideways by lean times the trunk height, and the trunk bends toward
            // it through a control point at a fifth of that offset.
            double tx = px + lean * ph, ty = top - ph;
            o += F("<path d=\"M%.1f,%.1f Q%.1f,%.1f %.1f,%.1f\" stroke=\"%s\" stroke-width=\"%.1f\" fill=\"none\"/>\n",
                   px, top + 4, px + lean * ph * 0.2, (top + ty) / 2, tx, ty, fill.c_str(), std::max(1.0, ph * 0.06));
            for (int f = 0; f < 6; ++f) {
                // Six fronds fan out in 28-degree steps from -160 to -20 degrees, which point
                // upward because y grows downward; the end point's extra 0.25L makes each frond
                // droop. Stroke widths are held at 1 or more so the fronds stay visible on small
                // islands.
                double a = (-160 + f * 28) * M_PI / 180, L = ph * 0.45;
                o +=
                    F("<path d=\"M%.1f,%.1f q%.1f,%.1f %.1f,%.1f\" stroke=\"%s\" stroke-width=\"%.1f\" fill=\"none\" "
                      "stroke-linecap=\"round\"/>\n",
                      tx, ty, std::cos(a) * L * 0.5, std::sin(a) * L * 0.5 - L * 0.2, std::cos(a) * L,
                      std::sin(a) * L * 0.5 + L * 0.25, fill.c_str(), std::max(1.0, ph * 0.07));
            }
        }
    }
    return o;
}

}  // namespace art
