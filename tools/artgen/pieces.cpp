// Drawing pieces shared by several pictures, so a gem, a star or a stone
// looks the same wherever it appears.
#include <cmath>
#include <cstdlib>

#include "artgen.h"

namespace art {
namespace {

// Skips the leading '#' and reads the rest as hex, then splits it into three channels for Tint.
// This expects the six-digit form; for "#102030", v is 0x102030, giving 16, 32 and 48.
std::string HexTint(const char* hex, double t) {
    unsigned v = unsigned(std::strtoul(hex + 1, nullptr, 16));
    return Tint(int(v >> 16 & 255), int(v >> 8 & 255), int(v & 255), t);
}

}  // namespace

// Builds the gem in layers: shadow, rim (gold when starred), notches, a gem face tinted by line,
// facets, pulsing light, highlight, optional star, and a travelling glint. Every size derives from
// w, and the height is 0.74 w. Because shine enters only through sin and cos of multiples of 2π,
// shine and shine + 1 draw the same picture.
std::string NoteGem(std::string& defs, int line, double cx, double cy, double w, double shine, bool starred) {
    double h = w * 0.74;
    // The stroke is 5% of w with a floor of 1.6: w = 20 gives 1.6 and w = 64 gives 3.2.
    double sw = std::max(1.6, w * 0.05);
    std::string o;
    o += F("<ellipse cx=\"%.2f\" cy=\"%.2f\" rx=\"%.2f\" ry=\"%.2f\" fill=\"#000\" opacity=\"0.35\"/>\n", cx,
           cy + w * 0.07, w * 0.49, h * 0.47);
    std::string rim = starred
                          ? LinGrad(defs, 0, 0, 0, 1, {{0, pal::GoldHi}, {0.5, pal::Gold}, {1, pal::GoldDeep}})
                          : LinGrad(defs, 0, 0, 0, 1, {{0, pal::StoneHi}, {0.55, pal::StoneMid}, {1, pal::StoneDeep}});
    // The radii are reduced by half a stroke, so the outline's outer edge lands exactly on w / 2
    // by h / 2.
    o += F(
        "<ellipse cx=\"%.2f\" cy=\"%.2f\" rx=\"%.2f\" ry=\"%.2f\" fill=\"%s\" stroke=\"%s\" stroke-width=\"%.2f\"/>\n",
        cx, cy, w / 2 - sw / 2, h / 2 - sw / 2, rim.c_str(), pal::Ink, sw);
    // Notches carved into the rim.
    for (int i = 0; i < 8; ++i) {
        // Eight notches 45° apart, offset by 22.5° so none sits at the top, bottom or sides.
        double a = (i * 45 + 22.5) * M_PI / 180;
        double rx = w * 0.445, ry = h * 0.445;
        o += F("<circle cx=\"%.2f\" cy=\"%.2f\" r=\"%.2f\" fill=\"%s\" opacity=\"0.55\"/>\n", cx + rx * std::cos(a),
               cy + ry * std::sin(a), w * 0.018, starred ? pal::GoldDeep : pal::StoneDeep);
    }
    // The gem's stops come from LineTint for this line, so each line's gem gets its own colour.
    std::string gem =
        RadGrad(defs, 0.5, 0.5, 0.6,
                {{0, LineTint(line, 0.75)}, {0.45, LineTint(line, 0.1)}, {1, LineTint(line, -0.55)}}, 0.38, 0.3);
    o += F(
        "<ellipse cx=\"%.2f\" cy=\"%.2f\" rx=\"%.2f\" ry=\"%.2f\" fill=\"%s\" stroke=\"%s\" stroke-width=\"%.2f\"/>\n",
        cx, cy, w * 0.355, h * 0.355, gem.c_str(), pal::Ink, sw * 0.6);
    // Facets.
    o +=
        F("<ellipse cx=\"%.2f\" cy=\"%.2f\" rx=\"%.2f\" ry=\"%.2f\" fill=\"none\" stroke=\"%s\" stroke-width=\"%.2f\" "
          "opacity=\"0.6\"/>\n",
          cx, cy, w * 0.21, h * 0.21, LineTint(line, 0.55).c_str(), sw * 0.5);
    // Six spokes run from the facet ring at 0.21 out to 0.35, just inside the gem's edge at 0.355.
    for (int i = 0; i < 6; ++i) {
        double a = i * 60 * M_PI / 180;
        o +=
            F("<line x1=\"%.2f\" y1=\"%.2f\" x2=\"%.2f\" y2=\"%.2f\" stroke=\"%s\" stroke-width=\"%.2f\" "
              "opacity=\"0.45\"/>\n",
              cx + w * 0.21 * std::cos(a), cy + h * 0.21 * std::sin(a), cx + w * 0.35 * std::cos(a),
              cy + h * 0.35 * std::sin(a), LineTint(line, 0.5).c_str(), sw * 0.4);
    }
    // Inner light pulses with the shine phase.
    double pulse = 0.25 + 0.25 * std::sin(shine * 2 * M_PI);
    // The pulse opacity swings between 0 and 0.5: at shine = 0.25 it is 0.5, and at 0.75 it is 0.
    o += F("<ellipse cx=\"%.2f\" cy=\"%.2f\" rx=\"%.2f\" ry=\"%.2f\" fill=\"#fff\" opacity=\"%.3f\"/>\n", cx, cy,
           w * 0.16, h * 0.16, pulse);
    o +=
        F("<ellipse cx=\"%.2f\" cy=\"%.2f\" rx=\"%.2f\" ry=\"%.2f\" fill=\"#fff\" opacity=\"0.75\" "
          "transform=\"rotate(-20 %.2f %.2f)\"/>\n",
          cx - w * 0.13, cy - h * 0.16, w * 0.11, h * 0.06, cx - w * 0.13, cy - h * 0.16);
    if (starred) {
        std::string sf = LinGrad(defs, 0, 0, 0, 1, {{0, "#ffffff"}, {0.6, pal::GoldHi}, {1, pal::Gold}});
        o += F("<polygon points=\"%s\" fill=\"%s\" stroke=\"%s\" stroke-width=\"%.2f\" stroke-linejoin=\"round\"/>\n",
               StarPoints(cx, cy + h * 0.02, w * 0.27, w * 0.12).c_str(), sf.c_str(), pal::Ink, sw * 0.7);
    }
    // The glint travels round the gem.
    double a = shine * 2 * M_PI;
    // With y growing downward, subtracting sin moves the glint counter-clockwise on screen: from
    // the right at shine 0 to the top at 0.25 and the left at 0.5.
    double gx = cx + std::cos(a) * w * 0.24, gy = cy - std::sin(a) * h * 0.22;
    // The squared sine has period 0.25, so the glint swells four times per cycle, between 0.09 w
    // and 0.14 w.
    double gs = w * (0.09 + 0.05 * std::sin(shine * 4 * M_PI) * std::sin(shine * 4 * M_PI));
    o += F("<polygon points=\"%s\" fill=\"#fff\" opacity=\"0.9\"/>\n", StarPoints(gx, gy, gs, gs * 0.22, 4).c_str());
    return o;
}

// Draws a pick of height about h centred on (cx, cy). kind 0 is stone and kind 1 uses the pale
// stops; any other kind, negative ones included, falls to the gold branch.
std::string Pick(std::string& defs, double cx, double cy, double h, int kind) {
    // path(s, dy) traces the same rounded outline scaled by s and shifted down by dy. The outline
    // spans v -0.48..0.5, so its height is about h x s.
    auto path = [&](double s, double dy) {
        auto X = [&](double u) { return cx + u * h * s; };
        auto Y = [&](double v) { return cy + dy + v * h * s; };
        return F(
            "M%.2f,%.2f C%.2f,%.2f %.2f,%.2f %.2f,%.2f C%.2f,%.2f %.2f,%.2f %.2f,%.2f C%.2f,%.2f %.2f,%.2f "
            "%.2f,%.2f C%.2f,%.2f %.2f,%.2f %.2f,%.2f Z",
            X(0), Y(-0.48), X(0.22), Y(-0.36), X(0.47), Y(0.0), X(0.44), Y(0.25), X(0.41), Y(0.48), X(0.2), Y(0.5),
            X(0), Y(0.5), X(-0.2), Y(0.5), X(-0.41), Y(0.48), X(-0.44), Y(0.25), X(-0.47), Y(0.0), X(-0.22), Y(-0.36),
            X(0), Y(-0.48));
    };
    Stops body, inner;
    const char* gemC = "#6ff0e0";
    if (kind == 0) {
        body = {{0, pal::StoneHi}, {0.5, pal::Stone}, {1, pal::StoneDark}};
        inner = {{0, pal::StoneMid}, {1, pal::StoneDeep}};
    } else if (kind == 1) {
        body = {{0, "#ffffff"}, {0.35, "#d7dfea"}, {0.7, "#8f9bb0"}, {1, "#55607a"}};
        inner = {{0, "#9fb0c8"}, {1, "#3c4760"}};
        gemC = "#9fd0ff";
    } else {
        body = {{0, pal::GoldHi}, {0.45, pal::Gold}, {1, pal::GoldDeep}};
        inner = {{0, "#e39a2a"}, {1, "#8a4a10"}};
        gemC = "#fff6c0";
    }
    // The stroke is 5% of h, but never under 2.
    double sw = std::max(2.0, h * 0.05);
    std::string o;
    // The shadow is the full outline moved down 0.05h, drawn first so the body covers most of it.
    o += F("<path d=\"%s\" fill=\"#000\" opacity=\"0.4\"/>\n", path(1.0, h * 0.05).c_str());
    o += F("<path d=\"%s\" fill=\"%s\" stroke=\"%s\" stroke-width=\"%.2f\" stroke-linejoin=\"round\"/>\n",
           path(1.0, 0).c_str(), LinGrad(defs, 0.2, 0, 0.8, 1, body).c_str(), pal::Ink, sw);
    // The inner face is the outline at two-thirds size, lowered by the same 0.05h.
    o += F("<path d=\"%s\" fill=\"%s\" stroke=\"%s\" stroke-width=\"%.2f\" opacity=\"0.9\"/>\n",
           path(0.66, h * 0.05).c_str(), LinGrad(defs, 0, 0, 0, 1, inner).c_str(), pal::Ink, sw * 0.5);
    // Carved spiral around the gem.
    std::string sp;
    // 41 points span 3.2π, or 1.6 turns. The radius grows from 0.05h to 0.2h, the spiral is
    // squashed to 0.9 vertically, and it is centred 0.08h below cy like the gem.
    for (int i = 0; i <= 40; ++i) {
        double t = i / 40.0, a = t * 3.2 * M_PI, r = h * (0.05 + 0.15 * t);
        sp += F("%s%.2f,%.2f ", i ? "L" : "M", cx + r * std::cos(a), cy + h * 0.08 + r * std::sin(a) * 0.9);
    }
    o +=
        F("<path d=\"%s\" fill=\"none\" stroke=\"%s\" stroke-width=\"%.2f\" opacity=\"0.55\" "
          "stroke-linecap=\"round\"/>\n",
          sp.c_str(), kind == 2 ? pal::GoldHi : pal::StoneHi, sw * 0.45);
    // A soft glow of radius 0.16h sits behind a solid core of 0.065h, both at the spiral's centre.
    std::string g = RadGrad(defs, 0.5, 0.5, 0.5, {{0, "#ffffff"}, {0.45, gemC}, {1, StopC(gemC, 0)}});
    o += F("<circle cx=\"%.2f\" cy=\"%.2f\" r=\"%.2f\" fill=\"%s\"/>\n", cx, cy + h * 0.08, h * 0.16, g.c_str());
    o += F("<circle cx=\"%.2f\" cy=\"%.2f\" r=\"%.2f\" fill=\"%s\" stroke=\"%s\" stroke-width=\"%.2f\"/>\n", cx,
           cy + h * 0.08, h * 0.065, gemC, pal::Ink, sw * 0.4);
    // Sheen.
    o +=
        F("<path d=\"M%.2f,%.2f Q%.2f,%.2f %.2f,%.2f\" fill=\"none\" stroke=\"#fff\" stroke-width=\"%.2f\" "
          "stroke-linecap=\"round\" opacity=\"0.6\"/>\n",
          cx - h * 0.3, cy + h * 0.12, cx - h * 0.3, cy - h * 0.14, cx - h * 0.1, cy - h * 0.32, sw * 0.7);
    return o;
}

// When empty is set, the function returns early with a dark star and a thinner inner outline.
// Otherwise it draws a shadow, the gold body, a bevel and a highlight dot. The stroke is max(1.2,
// 0.1r), so r = 20 gives 2.
std::string GoldStar(std::string& defs, double cx, double cy, double r, bool empty) {
    std::string o;
    double sw = std::max(1.2, r * 0.1);
    if (empty) {
        o += F("<polygon points=\"%s\" fill=\"%s\" stroke=\"%s\" stroke-width=\"%.2f\" stroke-linejoin=\"round\"/>\n",
               StarPoints(cx, cy, r, r * 0.47).c_str(),
               LinGrad(defs, 0, 0, 0, 1, {{0, pal::StoneDeep}, {1, pal::StoneDark}}).c_str(), pal::Ink, sw);
        o +=
            F("<polygon points=\"%s\" fill=\"none\" stroke=\"%s\" stroke-width=\"%.2f\" stroke-linejoin=\"round\" "
              "opacity=\"0.6\"/>\n",
              StarPoints(cx, cy + r * 0.05, r * 0.72, r * 0.34).c_str(), pal::StoneMid, sw * 0.6);
        return o;
    }
    // The shadow is the same star shifted 0.04r right and 0.1r down.
    o += F("<polygon points=\"%s\" fill=\"#000\" opacity=\"0.35\"/>\n",
           StarPoints(cx + r * 0.04, cy + r * 0.1, r, r * 0.47).c_str());
    o += F("<polygon points=\"%s\" fill=\"%s\" stroke=\"%s\" stroke-width=\"%.2f\" stroke-linejoin=\"round\"/>\n",
           StarPoints(cx, cy, r, r * 0.47).c_str(),
           LinGrad(defs, 0.2, 0, 0.7, 1, {{0, pal::GoldHi}, {0.5, pal::Gold}, {1, pal::GoldDeep}}).c_str(), pal::Ink,
           sw);
    // Bevel: lighter facets on the upper-left of each arm.
    o += F("<polygon points=\"%s\" fill=\"#fff\" opacity=\"0.35\"/>\n",
           StarPoints(cx - r * 0.06, cy - r * 0.08, r * 0.55, r * 0.22).c_str());
    o += F("<circle cx=\"%.2f\" cy=\"%.2f\" r=\"%.2f\" fill=\"#fff\" opacity=\"0.85\"/>\n", cx - r * 0.22,
           cy - r * 0.25, r * 0.1);
    return o;
}

// Draws a rounded panel with a drop shadow, a lighter inner line, and speckles, cracks and moss.
// All of these take their colours from base through HexTint.
std::string StonePanel(std::string& defs, double x, double y, double w, double h, double r, int seed,
                       const char* base) {
    std::string o;
    std::string g = LinGrad(defs, 0, 0, 0.3, 1, {{0, HexTint(base, 0.22)}, {0.5, base}, {1, HexTint(base, -0.3)}});
    // The shadow is offset 3 right and 5 down at the same size, so callers must leave that much
    // room.
    o += F("<rect x=\"%.2f\" y=\"%.2f\" width=\"%.2f\" height=\"%.2f\" rx=\"%.2f\" fill=\"#000\" opacity=\"0.35\"/>\n",
           x + 3, y + 5, w, h, r);
    o +=
        F("<rect x=\"%.2f\" y=\"%.2f\" width=\"%.2f\" height=\"%.2f\" rx=\"%.2f\" fill=\"%s\" stroke=\"%s\" "
          "stroke-width=\"3\"/>\n",
          x, y, w, h, r, g.c_str(), pal::Ink);
    // The inner line is inset 4 on each side, and its radius shrinks by 3 but is clamped at 0 for
    // small r.
    o +=
        F("<rect x=\"%.2f\" y=\"%.2f\" width=\"%.2f\" height=\"%.2f\" rx=\"%.2f\" fill=\"none\" stroke=\"%s\" "
          "stroke-width=\"2\" opacity=\"0.55\"/>\n",
          x + 4, y + 4, w - 8, h - 8, std::max(0.0, r - 3), HexTint(base, 0.5).c_str());
    // Speckles and cracks.
    Rng rnd(unsigned(seed) + unsigned(w * 7 + h * 13), 12345u);
    // The speckle count follows the area: a 252 x 52 panel gets 13104 / 900 = 14.56, truncated to
    // 14.
    int speck = int(w * h / 900);
    for (int i = 0; i < speck; ++i)
        o += F("<circle cx=\"%.1f\" cy=\"%.1f\" r=\"%.1f\" fill=\"%s\" opacity=\"0.25\"/>\n", x + 8 + rnd() * (w - 16),
               y + 8 + rnd() * (h - 16), 0.8 + rnd() * 1.6,
               rnd() < 0.5 ? HexTint(base, -0.45).c_str() : HexTint(base, 0.45).c_str());
    // c = 0 starts a crack just inside the top edge and steps downward; c = 1 starts just inside
    // the bottom and steps upward. Each crack has three segments, drifting up to 7 units sideways
    // and 4 to 11 units vertically per step.
    for (int c = 0; c < 2; ++c) {
        double px = x + 6 + rnd() * (w - 12), py = c ? y + h - 3 : y + 3;
        std::string d = F("M%.1f,%.1f", px, py);
        for (int k = 0; k < 3; ++k) {
            px += (rnd() - 0.5) * 14;
            py += (c ? -1 : 1) * (4 + rnd() * 7);
            d += F(" L%.1f,%.1f", px, py);
        }
        o +=
            F("<path d=\"%s\" fill=\"none\" stroke=\"%s\" stroke-width=\"1.4\" opacity=\"0.6\" "
              "stroke-linecap=\"round\"/>\n",
              d.c_str(), HexTint(base, -0.55).c_str());
    }
    // Moss in the lower left corner.
    for (int i = 0; i < 5; ++i)
        o += F("<ellipse cx=\"%.1f\" cy=\"%.1f\" rx=\"%.1f\" ry=\"%.1f\" fill=\"%s\" opacity=\"0.8\"/>\n",
               x + r * 0.6 + rnd() * std::min(40.0, w * 0.2), y + h - 4 - rnd() * 6, 3 + rnd() * 5, 2 + rnd() * 2,
               i % 2 ? pal::Moss : pal::MossDark);
    // The generator is seeded only from seed, w and h. Panels with the same values therefore start
    // from the same seed, whatever their position.
    return o;
}

// Draws every feature in units of W around the midpoint between the eyes, through X and Y. The
// drawing order is fronds (style 1), ears, head, headdress, brow, eye sockets, nose, mouth and
// chin line, so later parts cover earlier ones. Style 0 takes a zigzag band, 1 fronds and a beaded
// band, 2 a spiked crown, and any other value a garland.
std::string IdolHead(std::string& defs, Pt eyeL, Pt eyeR, int style, const char* stone, const char* stoneDark,
                     double eyeGlow) {
    double cx = (eyeL.x + eyeR.x) / 2, ey = (eyeL.y + eyeR.y) / 2;
    // abs makes W independent of which eye is passed first. Eyes 18 apart give es = 9.
    double es = std::abs(eyeR.x - eyeL.x) / 2;
    // With es = 9, W = 27.9.
    double W = es * 3.1;
    double top = ey - 0.6 * W, chin = ey + 0.95 * W;
    double sw = std::max(1.2, W * 0.028);
    auto X = [&](double u) { return cx + u * W; };
    auto Y = [&](double v) { return ey + v * W; };
    std::string o;
    // The face gradient runs mostly left to right with a slight downward slant.
    std::string face = LinGrad(defs, 0, 0, 1, 0.3, {{0, HexTint(stone, 0.18)}, {0.55, stone}, {1, stoneDark}});
    // Style 1 wears a crest of palm fronds that rises from behind the head, so
    // the stone crown stays visible in front of it.
    if (style == 1) {
        // Seven fronds at 0.3 rad steps (up to ±0.9 rad). Each is 0.62 W long at the centre and
        // 0.05 W shorter per step out, so the outer ones are 0.47 W. They are rooted inside the
        // head outline, which is drawn afterwards over their bases.
        for (int i = -3; i <= 3; ++i) {
            double a = i * 0.3;
            double bx = X(i * 0.08), by = Y(-0.42);
            double len = W * (0.62 - 0.05 * std::abs(i));
            double tx = bx + std::sin(a) * len, ty = by - std::cos(a) * len;
            o +=
                F("<path d=\"M%.2f,%.2f Q%.2f,%.2f %.2f,%.2f Q%.2f,%.2f %.2f,%.2f Z\" fill=\"%s\" stroke=\"%s\" "
                  "stroke-width=\"%.2f\" stroke-linejoin=\"round\"/>\n",
                  bx - W * 0.05, by, tx - W * 0.11, (by + ty) / 2, tx, ty, tx + W * 0.11, (by + ty) / 2, bx + W * 0.05,
                  by, i % 2 ? pal::Leaf : pal::LeafHi, pal::Ink, sw * 0.8);
            // The vein runs two-thirds of the way from the frond's root to its tip.
            o += F("<path d=\"M%.2f,%.2f L%.2f,%.2f\" stroke=\"%s\" stroke-width=\"%.2f\" opacity=\"0.6\"/>\n", bx, by,
                   (bx + tx * 2) / 3, (by + ty * 2) / 3, pal::MossDark, sw * 0.6);
        }
    }
    // Ears.
    for (int s = -1; s <= 1; s += 2)
        o +=
            F("<path d=\"M%.2f,%.2f Q%.2f,%.2f %.2f,%.2f L%.2f,%.2f Z\" fill=\"%s\" stroke=\"%s\" "
              "stroke-width=\"%.2f\" stroke-linejoin=\"round\"/>\n",
              X(s * 0.46), Y(-0.12), X(s * 0.66), Y(0.1), X(s * 0.47), Y(0.5), X(s * 0.44), Y(0.4),
              s < 0 ? HexTint(stone, 0.05).c_str() : stoneDark, pal::Ink, sw);
    // Head.
    o += F(
        "<path d=\"M%.2f,%.2f Q%.2f,%.2f %.2f,%.2f L%.2f,%.2f L%.2f,%.2f Q%.2f,%.2f %.2f,%.2f Q%.2f,%.2f "
        "%.2f,%.2f L%.2f,%.2f L%.2f,%.2f Z\" fill=\"%s\" stroke=\"%s\" stroke-width=\"%.2f\" "
        "stroke-linejoin=\"round\"/>\n",
        X(-0.44), Y(-0.5), X(0), Y(-0.68), X(0.44), Y(-0.5), X(0.5), Y(-0.1), X(0.48), Y(0.55), X(0.4), Y(0.85), X(0),
        Y(0.97), X(-0.4), Y(0.85), X(-0.48), Y(0.55), X(-0.5), Y(-0.1), X(-0.44), Y(-0.5), face.c_str(), pal::Ink, sw);
    // Headdress.
    if (style == 0) {
        o +=
            F("<path d=\"M%.2f,%.2f Q%.2f,%.2f %.2f,%.2f L%.2f,%.2f Q%.2f,%.2f %.2f,%.2f Z\" fill=\"%s\" stroke=\"%s\" "
              "stroke-width=\"%.2f\"/>\n",
              X(-0.46), Y(-0.42), X(0), Y(-0.62), X(0.46), Y(-0.42), X(0.47), Y(-0.3), X(0), Y(-0.48), X(-0.47),
              Y(-0.3), stoneDark, pal::Ink, sw);
        // Nine points: the start at -0.4, then eight at u = -0.35..0.35 in 0.1 steps, alternating
        // between Y(-0.46) and Y(-0.38). The middle four (i = 2..5) are raised a further 0.04 W.
        std::string zz = F("M%.2f,%.2f", X(-0.4), Y(-0.38));
        for (int i = 0; i < 8; ++i)
            zz +=
                F(" L%.2f,%.2f", X(-0.4 + (i + 0.5) * 0.1), Y(i % 2 ? -0.38 : -0.46) - (i > 1 && i < 6 ? W * 0.04 : 0));
        o += F("<path d=\"%s\" fill=\"none\" stroke=\"%s\" stroke-width=\"%.2f\" opacity=\"0.8\"/>\n", zz.c_str(),
               HexTint(stone, 0.4).c_str(), sw * 0.8);
    } else if (style == 1) {
        // A carved band with shell beads across the brow, under the fronds.
        o +=
            F("<path d=\"M%.2f,%.2f Q%.2f,%.2f %.2f,%.2f L%.2f,%.2f Q%.2f,%.2f %.2f,%.2f Z\" fill=\"%s\" stroke=\"%s\" "
              "stroke-width=\"%.2f\"/>\n",
              X(-0.47), Y(-0.34), X(0), Y(-0.54), X(0.47), Y(-0.34), X(0.48), Y(-0.24), X(0), Y(-0.44), X(-0.48),
              Y(-0.24), stoneDark, pal::Ink, sw);
        for (int i = -2; i <= 2; ++i) {
            // The band's edges are quadratics with mid control points, so x is linear in t: u =
            // -0.47 + 0.94t. The band's middle line is then -0.29 - 0.4t(1 - t). For i = 0, u = 0
            // gives t = 0.5 and v = -0.39.
            double u = i * 0.17, t = (u + 0.47) / 0.94, v = -0.29 - 0.4 * t * (1 - t);  // the band's middle
            o += F("<circle cx=\"%.2f\" cy=\"%.2f\" r=\"%.2f\" fill=\"%s\" stroke=\"%s\" stroke-width=\"%.2f\"/>\n",
                   X(u), Y(v), W * 0.035, i % 2 ? pal::Coral : pal::Cream, pal::Ink, sw * 0.6);
        }
    } else if (style == 2) {
        // A seven-point crown with three spikes, at Y(-0.85), Y(-0.95) and Y(-0.85).
        o +=
            F("<path d=\"M%.2f,%.2f L%.2f,%.2f L%.2f,%.2f L%.2f,%.2f L%.2f,%.2f L%.2f,%.2f L%.2f,%.2f Z\" fill=\"%s\" "
              "stroke=\"%s\" stroke-width=\"%.2f\" stroke-linejoin=\"round\"/>\n",
              X(-0.44), Y(-0.48), X(-0.3), Y(-0.85), X(-0.15), Y(-0.58), X(0), Y(-0.95), X(0.15), Y(-0.58), X(0.3),
              Y(-0.85), X(0.44), Y(-0.48), stoneDark, pal::Ink, sw);
    } else {
        // A garland of leaves with three flowers lies over the brow; the
        // stone crown shows above it.
        auto G = [&](double t) {  // along the garland, 0 left to 1 right
            // The garland is a parabola over the brow, at Y(-0.38) at both ends and rising to
            // Y(-0.58) at t = 0.5.
            double u = -0.5 + t, v = -0.38 - 0.2 * (1 - 4 * (t - 0.5) * (t - 0.5));
            return Pt{X(u), Y(v)};
        };
        for (int i = 0; i <= 10; ++i) {
            Pt c = G(i / 10.0);
            // Leaves alternate ±35°, and a tilt from -20° to +20° along the garland fans them
            // outward.
            double rot = (i % 2 ? 35 : -35) + (i / 10.0 - 0.5) * 40;
            o +=
                F("<ellipse cx=\"%.2f\" cy=\"%.2f\" rx=\"%.2f\" ry=\"%.2f\" fill=\"%s\" stroke=\"%s\" "
                  "stroke-width=\"%.2f\" "
                  "transform=\"rotate(%.1f %.2f %.2f)\"/>\n",
                  c.x, c.y, W * 0.085, W * 0.045, i % 2 ? pal::Leaf : pal::LeafHi, pal::Ink, sw * 0.7, rot, c.x, c.y);
        }
        // Three flowers of five petals 72° apart. The middle one (t = 0.5) is Coral and the others
        // Rose.
        for (double t : {0.2, 0.5, 0.8}) {
            Pt c = G(t);
            for (int k = 0; k < 5; ++k) {
                double a = k * 72 * M_PI / 180;
                o += F("<circle cx=\"%.2f\" cy=\"%.2f\" r=\"%.2f\" fill=\"%s\" stroke=\"%s\" stroke-width=\"%.2f\"/>\n",
                       c.x + std::sin(a) * W * 0.045, c.y - std::cos(a) * W * 0.045, W * 0.04,
                       t == 0.5 ? pal::Coral : pal::Rose, pal::Ink, sw * 0.5);
            }
            o += F("<circle cx=\"%.2f\" cy=\"%.2f\" r=\"%.2f\" fill=\"%s\"/>\n", c.x, c.y, W * 0.025, pal::GoldHi);
        }
    }
    // Heavy brow.
    o +=
        F("<path d=\"M%.2f,%.2f Q%.2f,%.2f %.2f,%.2f L%.2f,%.2f Q%.2f,%.2f %.2f,%.2f Z\" fill=\"%s\" stroke=\"%s\" "
          "stroke-width=\"%.2f\" stroke-linejoin=\"round\"/>\n",
          X(-0.47), Y(-0.2), X(0), Y(-0.34), X(0.47), Y(-0.2), X(0.45), Y(-0.1), X(0), Y(-0.2), X(-0.45), Y(-0.1),
          HexTint(stone, 0.25).c_str(), pal::Ink, sw);
    // Eye sockets.
    for (Pt e : {eyeL, eyeR}) {
        o +=
            F("<ellipse cx=\"%.2f\" cy=\"%.2f\" rx=\"%.2f\" ry=\"%.2f\" fill=\"%s\" stroke=\"%s\" "
              "stroke-width=\"%.2f\"/>\n",
              e.x, e.y, W * 0.15, W * 0.095, HexTint(stoneDark, -0.55).c_str(), pal::Ink, sw);
        // The glow is drawn only for a positive eyeGlow, which then becomes its opacity.
        if (eyeGlow > 0) {
            std::string g =
                RadGrad(defs, 0.5, 0.5, 0.5, {{0, "#ffffff"}, {0.35, pal::GoldHi}, {1, StopC(pal::Gold, 0)}});
            o += F("<ellipse cx=\"%.2f\" cy=\"%.2f\" rx=\"%.2f\" ry=\"%.2f\" fill=\"%s\" opacity=\"%.2f\"/>\n", e.x,
                   e.y, W * 0.13, W * 0.08, g.c_str(), eyeGlow);
        }
    }
    // Nose.
    o +=
        F("<path d=\"M%.2f,%.2f L%.2f,%.2f Q%.2f,%.2f %.2f,%.2f L%.2f,%.2f Q%.2f,%.2f %.2f,%.2f Z\" fill=\"%s\" "
          "stroke=\"%s\" stroke-width=\"%.2f\" stroke-linejoin=\"round\"/>\n",
          X(-0.05), Y(-0.14), X(-0.13), Y(0.36), X(-0.14), Y(0.45), X(-0.06), Y(0.45), X(0.06), Y(0.45), X(0.14),
          Y(0.45), X(0.13), Y(0.36), HexTint(stone, 0.12).c_str(), pal::Ink, sw);
    // A shadow along the nose's right side, inside its outline.
    o += F("<path d=\"M%.2f,%.2f L%.2f,%.2f L%.2f,%.2f Z\" fill=\"%s\" opacity=\"0.7\"/>\n", X(0.05), Y(-0.1), X(0.13),
           Y(0.38), X(0.03), Y(0.4), stoneDark);
    // Mouth.
    double my = 0.66;
    // Styles 0 and 2 share the toothed mouth, style 1 gets a curved mouth, and any other style an
    // open oval.
    if (style == 0 || style == 2) {
        o +=
            F("<rect x=\"%.2f\" y=\"%.2f\" width=\"%.2f\" height=\"%.2f\" rx=\"%.2f\" fill=\"%s\" stroke=\"%s\" "
              "stroke-width=\"%.2f\"/>\n",
              X(-0.24), Y(my - 0.06), W * 0.48, W * 0.13, W * 0.04, HexTint(stoneDark, -0.5).c_str(), pal::Ink, sw);
        // Five teeth lines at u = -0.16..0.16, 0.08 apart.
        for (int i = 1; i < 6; ++i)
            o += F("<line x1=\"%.2f\" y1=\"%.2f\" x2=\"%.2f\" y2=\"%.2f\" stroke=\"%s\" stroke-width=\"%.2f\"/>\n",
                   X(-0.24 + i * 0.08), Y(my - 0.06), X(-0.24 + i * 0.08), Y(my + 0.07), HexTint(stone, 0.3).c_str(),
                   sw * 0.7);
    } else if (style == 1) {
        o +=
            F("<path d=\"M%.2f,%.2f Q%.2f,%.2f %.2f,%.2f Q%.2f,%.2f %.2f,%.2f Z\" fill=\"%s\" stroke=\"%s\" "
              "stroke-width=\"%.2f\"/>\n",
              X(-0.22), Y(my), X(0), Y(my - 0.08), X(0.22), Y(my), X(0), Y(my + 0.14), X(-0.22), Y(my),
              HexTint(stoneDark, -0.5).c_str(), pal::Ink, sw);
    } else {
        o +=
            F("<ellipse cx=\"%.2f\" cy=\"%.2f\" rx=\"%.2f\" ry=\"%.2f\" fill=\"%s\" stroke=\"%s\" "
              "stroke-width=\"%.2f\"/>\n",
              X(0), Y(my), W * 0.11, W * 0.09, HexTint(stoneDark, -0.5).c_str(), pal::Ink, sw);
    }
    // Chin line and cheek shadows.
    o +=
        F("<path d=\"M%.2f,%.2f Q%.2f,%.2f %.2f,%.2f\" fill=\"none\" stroke=\"%s\" stroke-width=\"%.2f\" "
          "opacity=\"0.5\"/>\n",
          X(-0.18), Y(0.84), X(0), Y(0.9), X(0.18), Y(0.84), pal::Ink, sw * 0.8);
    (void)chin;
    (void)top;
    return o;
}

// Orders the pupils by x, so either order is accepted, and uses the same W rule as IdolHead. The
// pedestal, torso and arms are drawn before the head so the head covers the torso's top. The
// pedestal always runs down to y = 640.
std::string Statue(std::string& defs, Pt pupilA, Pt pupilB, int style) {
    Pt l = pupilA.x < pupilB.x ? pupilA : pupilB;
    Pt r = pupilA.x < pupilB.x ? pupilB : pupilA;
    double cx = (l.x + r.x) / 2, ey = (l.y + r.y) / 2;
    double W = (r.x - l.x) / 2 * 3.1;
    std::string o;
    // Sets the chin 0.97 W below the eyes. The torso's shoulders start 0.1 W above that line, so
    // the head overlaps them.
    double chin = ey + 0.97 * W;
    std::string body = LinGrad(defs, 0, 0, 1, 0.2, {{0, pal::StoneHi}, {0.5, pal::Stone}, {1, pal::StoneDark}});
    // Pedestal.
    o += F("<path d=\"M%.2f,%.2f L%.2f,%.2f L%.2f,640 L%.2f,640 Z\" fill=\"%s\" stroke=\"%s\" stroke-width=\"2.5\"/>\n",
           cx - W * 0.95, ey + 2.3 * W, cx + W * 0.95, ey + 2.3 * W, cx + W * 1.05, cx - W * 1.05,
           LinGrad(defs, 0, 0, 1, 0, {{0, pal::StoneMid}, {1, pal::StoneDeep}}).c_str(), pal::Ink);
    // Three carved lines on the pedestal at 2.55 W, 2.85 W and 3.15 W below the eyes.
    for (int i = 0; i < 3; ++i)
        o +=
            F("<line x1=\"%.2f\" y1=\"%.2f\" x2=\"%.2f\" y2=\"%.2f\" stroke=\"%s\" stroke-width=\"2\" "
              "opacity=\"0.6\"/>\n",
              cx - W * 0.95, ey + (2.55 + i * 0.3) * W, cx + W * 0.95, ey + (2.55 + i * 0.3) * W, pal::StoneDeep);
    // Torso with carved arms.
    o +=
        F("<path d=\"M%.2f,%.2f Q%.2f,%.2f %.2f,%.2f L%.2f,%.2f L%.2f,%.2f Q%.2f,%.2f %.2f,%.2f Z\" fill=\"%s\" "
          "stroke=\"%s\" stroke-width=\"2.5\" stroke-linejoin=\"round\"/>\n",
          cx - W * 0.42, chin - W * 0.1, cx - W * 0.7, chin + W * 0.1, cx - W * 0.72, chin + W * 0.4, cx - W * 0.78,
          ey + 2.32 * W, cx + W * 0.78, ey + 2.32 * W, cx + W * 0.72, chin + W * 0.1, cx + W * 0.42, chin - W * 0.1,
          body.c_str(), pal::Ink);
    // s = -1 and s = 1 mirror the arm curves, which run from the shoulders and curl in toward the
    // belly.
    for (int s = -1; s <= 1; s += 2)
        o +=
            F("<path d=\"M%.2f,%.2f Q%.2f,%.2f %.2f,%.2f Q%.2f,%.2f %.2f,%.2f\" fill=\"none\" stroke=\"%s\" "
              "stroke-width=\"3\" stroke-linecap=\"round\" opacity=\"0.75\"/>\n",
              cx + s * W * 0.6, chin + W * 0.25, cx + s * W * 0.62, chin + W * 0.85, cx + s * W * 0.3, chin + W * 1.0,
              cx + s * W * 0.1, chin + W * 1.05, cx + s * W * 0.02, chin + W * 0.95, pal::StoneDeep);
    // Belly spiral.
    o += F(
        "<circle cx=\"%.2f\" cy=\"%.2f\" r=\"%.2f\" fill=\"none\" stroke=\"%s\" stroke-width=\"2\" opacity=\"0.6\"/>\n",
        cx, chin + W * 0.55, W * 0.12, pal::StoneDeep);
    // Passes the x-ordered pupils and leaves eyeGlow to its default.
    o += IdolHead(defs, l, r, style, pal::Stone, pal::StoneDark);
    return o;
}

// lean is in degrees from vertical, and the crown sits h away from the foot (x, y) along it. The
// trunk tapers from 0.07 h to 0.035 h wide. Ring marks follow the trunk's own quadratic, then
// eight fronds and three coconuts are drawn at the crown.
std::string Palm(std::string& defs, double x, double y, double h, double lean, const char* trunk, const char* leaf,
                 const char* leafDark) {
    std::string o;
    double a = lean * M_PI / 180;
    double tx = x + std::sin(a) * h, ty = y - std::cos(a) * h;
    // The trunk's control point is pushed 0.08 h against the lean, which bows the trunk. With lean
    // 0 it sits at x - 0.08 h, and the tip is at (x, y - h).
    double mx = x + std::sin(a) * h * 0.5 + h * 0.08 * (lean >= 0 ? -1 : 1), my = y - std::cos(a) * h * 0.5;
    double w0 = h * 0.07, w1 = h * 0.035;
    o +=
        F("<path d=\"M%.2f,%.2f Q%.2f,%.2f %.2f,%.2f L%.2f,%.2f Q%.2f,%.2f %.2f,%.2f Z\" fill=\"%s\" stroke=\"%s\" "
          "stroke-width=\"2\"/>\n",
          x - w0, y, mx - (w0 + w1) / 2, my, tx - w1, ty, tx + w1, ty, mx + (w0 + w1) / 2, my, x + w0, y, trunk,
          pal::Ink);
    for (int i = 1; i < 9; ++i) {
        double t = i / 9.0;
        // Evaluates the trunk's quadratic Bézier at t = 1/9..8/9, so the rings lie on the trunk's
        // centre line.
        double px = (1 - t) * (1 - t) * x + 2 * (1 - t) * t * mx + t * t * tx;
        double py = (1 - t) * (1 - t) * y + 2 * (1 - t) * t * my + t * t * ty;
        double ww = w0 + (w1 - w0) * t;
        o +=
            F("<path d=\"M%.2f,%.2f Q%.2f,%.2f %.2f,%.2f\" fill=\"none\" stroke=\"%s\" stroke-width=\"1.5\" "
              "opacity=\"0.6\"/>\n",
              px - ww, py, px, py + ww * 0.5, px + ww, py, pal::Ink);
    }
    // Fronds.
    for (int i = 0; i < 8; ++i) {
        // The frond angles start at -170° and step 45°, with 8° added on odd fronds; i = 7 reaches
        // 153°. Since y grows downward, negative angles point up.
        double fa = (-170 + i * 45 + (i % 2) * 8) * M_PI / 180;
        double len = h * (0.42 + 0.08 * (i % 3));
        // Scaling the sine by 0.7 and adding 0.35 of the length lowers each tip, so the fronds
        // droop.
        double ex = tx + std::cos(fa) * len, ey = ty + std::sin(fa) * len * 0.7 + len * 0.35;
        double cxp = tx + std::cos(fa) * len * 0.5, cyp = ty + std::sin(fa) * len * 0.5 - len * 0.18;
        // The normal, 0.07 h long, widens the frond on one side of its spine; the other side uses
        // 0.3 of it, which makes the leaf lopsided.
        double nx = -std::sin(fa) * h * 0.07, ny = std::cos(fa) * h * 0.07;
        o +=
            F("<path d=\"M%.2f,%.2f Q%.2f,%.2f %.2f,%.2f Q%.2f,%.2f %.2f,%.2f Z\" fill=\"%s\" stroke=\"%s\" "
              "stroke-width=\"1.8\" stroke-linejoin=\"round\"/>\n",
              tx, ty, cxp + nx, cyp + ny, ex, ey, cxp - nx * 0.3, cyp - ny * 0.3 + h * 0.03, tx, ty,
              i % 2 ? leaf : leafDark, pal::Ink);
        o +=
            F("<path d=\"M%.2f,%.2f Q%.2f,%.2f %.2f,%.2f\" fill=\"none\" stroke=\"%s\" stroke-width=\"1.2\" "
              "opacity=\"0.6\"/>\n",
              tx, ty, cxp, cyp, ex, ey, leafDark);
    }
    for (int i = 0; i < 3; ++i)
        o += F("<circle cx=\"%.2f\" cy=\"%.2f\" r=\"%.2f\" fill=\"#5a3a22\" stroke=\"%s\" stroke-width=\"1.5\"/>\n",
               tx - h * 0.04 + i * h * 0.04, ty + h * 0.04 + (i % 2) * h * 0.02, h * 0.03, pal::Ink);
    (void)defs;
    return o;
}

// Draws a pill-shaped bar with radius h/2 and its shadow 3 units lower. The rope marks are spaced
// 0.55 h apart, starting 0.6 h in from the left and stopping 0.5 h before the right.
std::string FretBar(std::string& defs, double cx, double cy, double w, double h) {
    std::string o;
    std::string g = LinGrad(defs, 0, 0, 0, 1, {{0, pal::GoldHi}, {0.45, pal::Gold}, {1, pal::GoldDeep}});
    o += F("<rect x=\"%.2f\" y=\"%.2f\" width=\"%.2f\" height=\"%.2f\" rx=\"%.2f\" fill=\"#000\" opacity=\"0.35\"/>\n",
           cx - w / 2, cy - h / 2 + 3, w, h, h / 2);
    o +=
        F("<rect x=\"%.2f\" y=\"%.2f\" width=\"%.2f\" height=\"%.2f\" rx=\"%.2f\" fill=\"%s\" stroke=\"%s\" "
          "stroke-width=\"2.5\"/>\n",
          cx - w / 2, cy - h / 2, w, h, h / 2, g.c_str(), pal::Ink);
    // Twisted rope.
    for (double x = cx - w / 2 + h * 0.6; x < cx + w / 2 - h * 0.5; x += h * 0.55)
        o +=
            F("<line x1=\"%.2f\" y1=\"%.2f\" x2=\"%.2f\" y2=\"%.2f\" stroke=\"%s\" stroke-width=\"1.6\" "
              "opacity=\"0.55\"/>\n",
              x, cy - h * 0.36, x + h * 0.3, cy + h * 0.36, pal::GoldDeep);
    // The highlight strip is inset h/2 on each side (width w - h), sitting near the top at 0.32 h
    // above the centre.
    o += F("<rect x=\"%.2f\" y=\"%.2f\" width=\"%.2f\" height=\"%.2f\" rx=\"%.2f\" fill=\"#fff\" opacity=\"0.5\"/>\n",
           cx - w / 2 + h * 0.5, cy - h * 0.32, w - h, h * 0.16, h * 0.08);
    return o;
}

}  // namespace art
