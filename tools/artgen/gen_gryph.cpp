// Scope "Gryph": everything drawn on and over the neck during play.
#include <algorithm>
#include <cmath>

#include "artgen.h"
#include "game/geometry.h"
#include "layout.h"

namespace art {
namespace {

// Note pictures are strips of kNoteFrames frames, each kNoteW x kNoteH. Bonus strips are
// kBonusFrames square frames of side kBonusSize.
constexpr int kNoteW = 60, kNoteH = 46, kNoteFrames = 8;
constexpr int kBonusSize = 48, kBonusFrames = 8;

// An ellipse filled with a radial gradient of color. It fades from the given opacity at the
// centre, through 45% of that value partway out, to nothing at the rim, so it has no hard edge.
std::string Glow(std::string& defs, double cx, double cy, double rx, double ry, const std::string& color,
                 double opacity) {
    return F("<ellipse cx=\"%.1f\" cy=\"%.1f\" rx=\"%.1f\" ry=\"%.1f\" fill=\"%s\"/>\n", cx, cy, rx, ry,
             RadGrad(defs, 0.5, 0.5, 0.5,
                     {{0, StopC(color, opacity)}, {0.45, StopC(color, opacity * 0.45)}, {1, StopC(color, 0)}})
                 .c_str());
}

// The layout box of a line light, converted to double so that picture-local offsets can be taken
// from neck points.
struct LightBox {
    double x0, y0, x1, y1;
};
LightBox LineLightBox(int line) {
    layout::Box b = layout::LineLightBox(line);
    return {double(b.x0), double(b.y0), double(b.x1), double(b.y1)};
}

// Draws one line's light in the coordinates of its box b: every neck point has the box origin
// subtracted. The band uses the blur filter, so defs must already hold BlurFilter("blur", ...),
// which GenGryph supplies.
std::string LineLight(std::string& defs, int line, bool bad, const LightBox& b) {
    std::string o;
    double x = geo::LineX(line);
    // Band along the line from above the catch point to the screen's edge.
    std::vector<Pt> band;
    // The left edge is walked down these progress values, 2.6 units left of the line. The right
    // edge is then walked back up, so the points go round the band once.
    const float ps[] = {73.5f, 78.0f, 81.5f, 84.0f, 86.0f, 88.0f};
    for (float p : ps) {
        geo::Point q = geo::NeckPoint(x - 2.6f, p);
        band.push_back({q.x - b.x0, q.y - b.y0});
    }
    for (int i = 5; i >= 0; --i) {
        geo::Point q = geo::NeckPoint(x + 2.6f, ps[i]);
        band.push_back({q.x - b.x0, q.y - b.y0});
    }
    // Both glows centre on where an item sits at the catch time.
    geo::Point c = geo::ItemPos(line, geo::CatchTime);
    double cx = c.x - b.x0, cy = c.y - b.y0;
    // A miss uses a fixed red and a pale orange instead of the line's tints, so all five miss
    // pictures share the same colours.
    std::string col = bad ? "#ff3020" : LineTint(line, 0.25);
    std::string hot = bad ? "#ffd0b0" : LineTint(line, 0.75);
    o += F("<path d=\"%s\" fill=\"%s\" opacity=\"0.8\" filter=\"url(#blur)\"/>\n", PathFrom(band).c_str(), col.c_str());
    // A wide dim glow goes down first, then a small hot core over it.
    o += Glow(defs, cx, cy, 58, 24, col, 0.95);
    o += Glow(defs, cx, cy, 26, 10, hot, 1.0);
    if (bad) {
        // A cracked cross on the catch point.
        o +=
            F("<g stroke=\"%s\" stroke-width=\"5\" stroke-linecap=\"round\" fill=\"none\">"
              "<path d=\"M%.1f,%.1f l8,5 l-3,4 l10,6 M%.1f,%.1f l-7,6 l4,3 l-10,7\"/></g>\n",
              pal::Ink, cx - 14, cy - 9, cx + 14, cy - 9);
        // The same crack is drawn again, thinner and pale, over the dark stroke, which leaves a
        // dark outline around it.
        o +=
            F("<g stroke=\"#ffe0c0\" stroke-width=\"2.4\" stroke-linecap=\"round\" fill=\"none\">"
              "<path d=\"M%.1f,%.1f l8,5 l-3,4 l10,6 M%.1f,%.1f l-7,6 l4,3 l-10,7\"/></g>\n",
              cx - 14, cy - 9, cx + 14, cy - 9);
    }
    return o;
}

// A centred headline picture, w x h. Its defs use fixed ids (glow, shadow, msg), so each message
// has to be its own document.
std::string Message(const std::string& text, int w, int h, double size) {
    std::string defs = BlurFilter("glow", 5) + ShadowFilter("shadow", 0, 4, 2, 0.7);
    std::string b;
    // The baseline sits at 72% of the height. This first copy, blurred, forms the gold halo behind
    // the letters.
    b += Text(w / 2.0, h * 0.72, size, text, FontDisplay, pal::GoldHi, "middle", 0, pal::Ink,
              "opacity=\"0.8\" filter=\"url(#glow)\"");
    // The readable copy has a gradient fill, an ink outline 14% of the font size wide, and a drop
    // shadow.
    b += Text(w / 2.0, h * 0.72, size, text, FontDisplay, "url(#msg)", "middle", size * 0.14, pal::Ink,
              "filter=\"url(#shadow)\"");
    // The msg gradient runs top to bottom, from cream through gold to orange. It can be added
    // after the texts because they refer to it only by id.
    defs +=
        "<linearGradient id=\"msg\" x1=\"0\" y1=\"0\" x2=\"0\" y2=\"1\"><stop offset=\"0\" stop-color=\"#fffbe6\"/>"
        "<stop offset=\"0.5\" stop-color=\"#ffd45a\"/><stop offset=\"1\" stop-color=\"#f08a2a\"/></linearGradient>\n";
    return Doc(w, h, b, defs);
}

// The hint window's rectangle ends at the screen's right edge: the box stops
// short of it, and the text keeps clear of the box's inner border.
std::string Hint(const std::string& line1, const std::string& icon, std::string& defs) {
    // Only the size of HintWindowRect is used here, as the document's width and height.
    const int W = geo::HintWindowRect[2], H = geo::HintWindowRect[3];
    const int kRightGap = 8;  // screen edge to box
    // The outer rect starts at 1.5 with a 3-wide stroke, so subtracting 3 makes its stroke end
    // exactly kRightGap before the right edge. Were W 400, the rect would be 389 wide and its
    // stroke would reach 392.
    const double boxW = W - 3 - kRightGap;
    std::string b;
    // Only the body is returned. The caller wraps it in a document together with the same defs,
    // which receive the box gradient.
    b +=
        F("<rect x=\"1.5\" y=\"1.5\" width=\"%.1f\" height=\"%d\" rx=\"12\" fill=\"%s\" stroke=\"%s\" "
          "stroke-width=\"3\"/>\n",
          boxW, H - 3, LinGrad(defs, 0, 0, 0, 1, {{0, StopC("#3b2a4a", 0.92)}, {1, StopC("#1e1628", 0.92)}}).c_str(),
          pal::Ink);
    // The inner gold border is inset 3.5 units from the outer rect on every side: x 5 against 1.5,
    // with the width 7 less and the height 7 less.
    b += F(
        "<rect x=\"5\" y=\"5\" width=\"%.1f\" height=\"%d\" rx=\"9\" fill=\"none\" stroke=\"%s\" stroke-width=\"1.5\" "
        "opacity=\"0.7\"/>\n",
        boxW - 7, H - 10, pal::Gold);
    // The icon is SVG built by the caller and placed as given, in the space left of x 62, where
    // the text starts.
    b += icon;
    // Keep each text short enough to end well inside the border (about 330 units at this size).
    b += Text(62, 27.5, 19, line1, FontLabel, pal::Cream, "start", 3.5, pal::Ink);
    return b;
}

}  // namespace

// Adds every picture of the gryph/ folder to the pack. Each one is built with its own defs string,
// so gradient and filter ids do not mix between documents.
void GenGryph(Pack& p) {
    // Picks: stone, silver (x2) and gold (x4).
    const char* pickNames[] = {"pick_main", "pick_silver", "pick_gold"};
    for (int k = 0; k < 3; ++k) {
        std::string defs, b;
        // The glows go in before the pick so they sit behind it. The stone pick, k 0, gets no
        // glow.
        if (k == 2) b += Glow(defs, 32, 34, 32, 32, pal::GoldHi, 0.7);
        if (k == 1) b += Glow(defs, 32, 34, 30, 30, "#cfe6ff", 0.5);
        // The pick kind equals k (0 stone, 1 silver, 2 gold), matching pickNames.
        b += Pick(defs, 32, 33, 54, k);
        p.Svg(std::string("gryph/") + pickNames[k] + ".png", Doc(64, 64, b, defs));
    }
    // The x2 / x4 badges, beside the pick.
    for (int m : {2, 4}) {
        std::string defs, b;
        // The x2 badge uses a silver palette and the x4 badge a gold one, in both the gradient and
        // the text colour.
        const char* fill = m == 2 ? "#dfe8f5" : pal::Gold;
        b +=
            F("<rect x=\"2\" y=\"2\" width=\"44\" height=\"28\" rx=\"10\" fill=\"%s\" stroke=\"%s\" "
              "stroke-width=\"3\"/>\n",
              LinGrad(defs, 0, 0, 0, 1,
                      {{0, m == 2 ? "#ffffff" : pal::GoldHi}, {0.5, fill}, {1, m == 2 ? "#8390a8" : pal::GoldDeep}})
                  .c_str(),
              pal::Ink);
        b += Text(24, 25, 25, F("x%d", m), FontLabel, m == 2 ? "#33405a" : "#6a2e08", "middle", 0);
        p.Svg(F("gryph/badge_x%d.png", m), Doc(48, 32, b, defs));
    }
    // Star of a long note's tail.
    {
        std::string defs, b;
        b += Glow(defs, 12, 12, 12, 12, pal::GoldHi, 0.6);
        b += GoldStar(defs, 12, 12.5, 9);
        p.Svg("gryph/tail_star.png", Doc(24, 24, b, defs));
    }
    // The chart's light flash (a cymbal crash): stage lights from the far end
    // of the neck, five beams fanning down over its lines in their colours on
    // a faint wash of the neck's shape, brightest where they start. Top-left
    // at LightSfxPos; the items are drawn over it.
    {
        // Three blur strengths: 10 for the neck wash, 4 for the coloured cones, and 1.5 so the
        // white cores stay nearly sharp.
        std::string defs = BlurFilter("blur", 10) + BlurFilter("beam", 4) + BlurFilter("core", 1.5);
        const double W = 434, H = 332, ox = geo::LightSfxPos.x, oy = geo::LightSfxPos.y;
        // Maps a neck point (lane x, progress) into picture units by subtracting the picture's
        // top-left.
        auto At = [&](float x, float pr) {
            geo::Point q = geo::NeckPoint(x, pr);
            return Pt{q.x - ox, q.y - oy};
        };
        std::vector<Pt> neck;
        // The outline runs down the left lane edge and back up the right one, each 2 units outside
        // the neck, closing its shape from progress 6 to 92.
        for (float pr : {6.0f, 30.0f, 60.0f, 80.0f, 92.0f}) neck.push_back(At(geo::LaneEdgeX[0] - 2, pr));
        for (float pr : {92.0f, 80.0f, 60.0f, 30.0f, 6.0f}) neck.push_back(At(geo::LaneEdgeX[5] + 2, pr));
        // The picture starts a third of the way down the neck: everything fades
        // in from its top edge so the edge never shows.
        std::string b =
            F("<path d=\"%s\" fill=\"%s\" filter=\"url(#blur)\"/>\n", PathFrom(neck).c_str(),
              LinGradU(defs, 0, 0, 0, H,
                       {{0, StopC("#fff6dc", 0.05)}, {0.2, StopC("#fff3c8", 0.35)}, {1, StopC("#ffe39a", 0.12)}})
                  .c_str());
        // Each beam's gradient starts fully transparent, so the point where the beam is cut off at
        // the picture's top is hidden.
        const Pt src = At(geo::LineX(2), 0);  // the far end, above the picture
        for (int i = 0; i < 5; ++i) {
            // Each beam: a coloured cone and a white core along its line.
            for (int core = 0; core < 2; ++core) {
                // The half-width at progress 88, in world units, is 4 for the cone and 1.2 for the
                // core. The core pass comes second, so it lies on top.
                const float half = core ? 1.2f : 4.0f;
                Pt a = {src.x + (i - 2) * 4.0, src.y}, l = At(geo::LineX(i) - half, 88),
                   r = At(geo::LineX(i) + half, 88);
                const std::string col = core ? "#ffffff" : LineTint(i, 0.7);
                b += F("<path d=\"M%.1f,%.1f L%.1f,%.1f L%.1f,%.1f L%.1f,%.1f Z\" fill=\"%s\" filter=\"url(#%s)\"/>\n",
                       a.x - 1.5, a.y, a.x + 1.5, a.y, r.x, r.y, l.x, l.y,
                       LinGradU(defs, 0, 0, 0, H,
                                {{0, StopC(col, 0)},
                                 {0.12, StopC(col, core ? 0.8 : 0.7)},
                                 {0.5, StopC(col, core ? 0.45 : 0.4)},
                                 {1, StopC(col, 0.06)}})
                           .c_str(),
                       core ? "core" : "beam");
            }
        }
        // A bloom where the beams come into the picture.
        const Pt bloom = At(geo::LineX(2), 46);
        b += F("<ellipse cx=\"%.1f\" cy=\"%.1f\" rx=\"64\" ry=\"24\" fill=\"%s\"/>\n", bloom.x, bloom.y,
               RadGrad(defs, 0.5, 0.5, 0.5,
                       {{0, StopC("#ffffff", 0.8)}, {0.45, StopC("#fff0c0", 0.35)}, {1, StopC("#ffe0a0", 0)}})
                   .c_str());
        // Soft, because the picture is blurred throughout: only its 1x copy is made.
        p.SoftSvg("gryph/light_flash.png", Doc(int(W), int(H), b, defs));
    }
    // Line lights and miss pictures.
    for (int i = 0; i < 5; ++i) {
        LightBox bx = LineLightBox(i);
        // The picture size is the box's size, truncated to whole units.
        int w = int(bx.x1 - bx.x0), h = int(bx.y1 - bx.y0);
        for (bool bad : {false, true}) {
            // A fresh defs for each picture supplies the blur filter that LineLight's band refers
            // to.
            std::string defs = BlurFilter("blur", 5);
            std::string b = LineLight(defs, i, bad, bx);
            // The miss picture has a sharp mark on its beam: it keeps its larger copy.
            const std::string rel = F("gryph/%s_%d.png", bad ? "line_bad" : "line_light", i + 1);
            if (bad)
                p.Svg(rel, Doc(w, h, b, defs));
            else
                p.SoftSvg(rel, Doc(w, h, b, defs));
        }
    }
    // Gold rush flare: slow rotating rays behind the neck's far end.
    {
        std::string defs, b;
        // The centre of the 200 x 200 picture.
        double c = 100;
        for (int i = 0; i < 18; ++i) {
            // Eighteen rays, one every 20 degrees, each 8 degrees wide. Odd rays reach 92 and even
            // ones 100, so the tips alternate; ray 1, for example, spans 16 to 24 degrees and
            // reaches 92.
            double a0 = (i * 20 - 4) * M_PI / 180, a1 = (i * 20 + 4) * M_PI / 180;
            double r = (i % 2) ? 92 : 100;
            // Each ray's gradient is given the flare's centre and the ray's length, so the ray
            // fades from bright gold at the middle to clear at its tip.
            b += F("<path d=\"M%.1f,%.1f L%.1f,%.1f L%.1f,%.1f Z\" fill=\"%s\"/>\n", c, c, c + r * std::cos(a0),
                   c + r * std::sin(a0), c + r * std::cos(a1), c + r * std::sin(a1),
                   RadGradU(defs, c, c, r,
                            {{0, StopC(pal::GoldHi, 0.9)}, {0.5, StopC(pal::Gold, 0.45)}, {1, StopC(pal::Gold, 0)}})
                       .c_str());
        }
        // A pale glow over the middle covers the point where the rays meet.
        b += Glow(defs, c, c, 60, 60, "#fff6d0", 0.9);
        p.Svg("gryph/gold_flare.png", Doc(200, 200, b, defs));
    }
    // Glowing eyes: a rotating glint and a soft glow.
    {
        std::string defs, b;
        // Two stars: a large one fading from white to clear gold, then a smaller, fainter one laid
        // over it.
        b += F("<polygon points=\"%s\" fill=\"%s\"/>\n", StarPoints(24, 24, 23, 3.5, 4).c_str(),
               RadGradU(defs, 24, 24, 23, {{0, "#ffffff"}, {0.4, StopC(pal::GoldHi, 0.8)}, {1, StopC(pal::Gold, 0)}})
                   .c_str());
        b += F("<polygon points=\"%s\" fill=\"%s\" opacity=\"0.7\"/>\n", StarPoints(24, 24, 14, 3, 4, 45).c_str(),
               RadGradU(defs, 24, 24, 14, {{0, "#ffffff"}, {1, StopC(pal::GoldHi, 0)}}).c_str());
        p.Svg("gryph/eye_glint.png", Doc(48, 48, b, defs));
        // The soft glow is a picture of its own with separate defs: a wide amber glow under a
        // small white centre.
        std::string d2, b2 = Glow(d2, 24, 24, 24, 24, "#ffd36a", 1.0) + Glow(d2, 24, 24, 9, 7, "#ffffff", 0.9);
        p.Svg("gryph/eye_glow.png", Doc(48, 48, b2, d2));
    }
    // Gold glow around notes during a gold rush (drawn additively).
    {
        // A wide orange glow under a smaller pale one, in a 96-unit square.
        std::string defs, b = Glow(defs, 48, 48, 48, 40, "#ffb830", 0.9) + Glow(defs, 48, 48, 26, 20, "#fff0b0", 0.7);
        p.Svg("gryph/note_gold_glow.png", Doc(96, 96, b, defs));
    }
    // Notes: starred (still) and plain (animated glint).
    for (int i = 0; i < 5; ++i) {
        // The starred note is a single frame with the glint held near its start (shine 0.12). The
        // gem is 56 wide in a 60-wide frame and centred 2 units above the middle.
        std::string defs, b = NoteGem(defs, i, kNoteW / 2.0, kNoteH / 2.0 - 2, 56, 0.12, true);
        p.Svg(F("gryph/note_star_%d.png", i + 1), Doc(kNoteW, kNoteH, b, defs));
        std::string d2, b2;
        // The plain note is a strip: frame f is centred at f*60+30 with shine f/8, so the glint
        // steps from 0 to 0.875 across the eight frames. Frame 3, for example, sits at x 210 with
        // shine 0.375.
        for (int f = 0; f < kNoteFrames; ++f)
            b2 += NoteGem(d2, i, f * kNoteW + kNoteW / 2.0, kNoteH / 2.0 - 2, 56, double(f) / kNoteFrames, false);
        p.Svg(F("gryph/note_%d.png", i + 1), Doc(kNoteW * kNoteFrames, kNoteH, b2, d2));
    }
    // The fret: a golden rope across the whole neck (320 units wide at scale 1).
    {
        std::string defs, b;
        // The glow fills the 330 x 40 picture around its centre. The bar is 322 wide, which leaves
        // 4 units on each side.
        b += Glow(defs, 165, 20, 165, 20, pal::GoldHi, 0.5);
        b += FretBar(defs, 165, 20, 322, 18);
        // Studs where the five lines cross it (1 world unit = 5 picture units).
        for (int i = 0; i < 5; ++i) {
            // The middle line's stud lands on the centre, x 165. The others are offset from it by
            // their world distance from the middle line times 5.
            double x = 165 + (geo::LineX(i) - geo::LineX(2)) * 5;
            b += F("<circle cx=\"%.1f\" cy=\"20\" r=\"6\" fill=\"%s\" stroke=\"%s\" stroke-width=\"2\"/>\n", x,
                   LineTint(i, 0.2).c_str(), pal::Ink);
        }
        p.Svg("gryph/fret.png", Doc(330, 40, b, defs));
    }
    // Bonuses: seven island treasures, each bobbing and glinting.
    for (int k = 0; k < 7; ++k) {
        std::string defs, b;
        for (int f = 0; f < kBonusFrames; ++f) {
            // One full sine cycle runs over the eight frames, so the strip loops smoothly. Frame
            // 2, for example, has phase pi/2, bobs down to y 27.2 and leans 8 degrees.
            double ph = double(f) / kBonusFrames * 2 * M_PI;
            double cx = f * kBonusSize + 24, cy = 25 + std::sin(ph) * 2.2;
            double rot = std::sin(ph) * 8;
            std::string g = F("<g transform=\"rotate(%.1f %.1f %.1f)\">", rot, cx, cy);
            // The glow lies outside the rotated group and pulses with the phase, its opacity
            // ranging between 0.15 and 0.55.
            b += Glow(defs, cx, cy, 23, 23, pal::GoldHi, 0.35 + 0.2 * std::sin(ph));
            switch (k) {
                case 0:  // coconut
                    g += F(
                        "<circle cx=\"%.1f\" cy=\"%.1f\" r=\"15\" fill=\"#6b4226\" stroke=\"%s\" stroke-width=\"2.5\"/>"
                        "<circle cx=\"%.1f\" cy=\"%.1f\" r=\"2.5\" fill=\"%s\"/><circle cx=\"%.1f\" cy=\"%.1f\" "
                        "r=\"2.5\" fill=\"%s\"/>"
                        "<circle cx=\"%.1f\" cy=\"%.1f\" r=\"2.5\" fill=\"%s\"/>",
                        cx, cy, pal::Ink, cx - 5, cy - 4, pal::Ink, cx + 5, cy - 4, pal::Ink, cx, cy + 3, pal::Ink);
                    break;
                case 1:  // shell
                    g +=
                        F("<path d=\"M%.1f,%.1f L%.1f,%.1f Q%.1f,%.1f %.1f,%.1f Q%.1f,%.1f %.1f,%.1f Z\" "
                          "fill=\"#ffc9b0\" "
                          "stroke=\"%s\" stroke-width=\"2.5\" stroke-linejoin=\"round\"/>",
                          cx, cy + 15, cx - 16, cy - 2, cx - 10, cy - 18, cx, cy - 16, cx + 10, cy - 18, cx + 16,
                          cy - 2, pal::Ink);
                    // Five ridges fan out from the shell's hinge to points 6 units apart along its
                    // top.
                    for (int r = -2; r <= 2; ++r)
                        g +=
                            F("<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"#d8866a\" "
                              "stroke-width=\"1.8\"/>",
                              cx, cy + 13, cx + r * 6, cy - 14);
                    break;
                case 2:  // pearl in an oyster
                    g +=
                        F("<ellipse cx=\"%.1f\" cy=\"%.1f\" rx=\"17\" ry=\"9\" fill=\"#6a6a80\" stroke=\"%s\" "
                          "stroke-width=\"2.5\"/>"
                          "<circle cx=\"%.1f\" cy=\"%.1f\" r=\"9\" fill=\"%s\" stroke=\"%s\" stroke-width=\"2\"/>",
                          cx, cy + 6, pal::Ink, cx, cy - 3,
                          RadGrad(defs, 0.5, 0.5, 0.5, {{0, "#ffffff"}, {0.7, "#f1e6f6"}, {1, "#b9a8c8"}}, 0.35, 0.3)
                              .c_str(),
                          pal::Ink);
                    break;
                case 3:  // starfish
                    g +=
                        F("<polygon points=\"%s\" fill=\"#ff8a4a\" stroke=\"%s\" stroke-width=\"2.5\" "
                          "stroke-linejoin=\"round\"/>",
                          StarPoints(cx, cy + 1, 18, 8).c_str(), pal::Ink);
                    g += F("<circle cx=\"%.1f\" cy=\"%.1f\" r=\"2\" fill=\"#ffd0a0\"/>", cx, cy + 1);
                    break;
                case 4:  // pineapple
                    g +=
                        F("<ellipse cx=\"%.1f\" cy=\"%.1f\" rx=\"11\" ry=\"13\" fill=\"#f0b030\" stroke=\"%s\" "
                          "stroke-width=\"2.5\"/>"
                          "<path d=\"M%.1f,%.1f l-6,-12 l6,5 l0,-9 l5,9 l6,-5 l-5,12 Z\" fill=\"%s\" stroke=\"%s\" "
                          "stroke-width=\"2\" stroke-linejoin=\"round\"/>"
                          "<path d=\"M%.1f,%.1f l14,14 M%.1f,%.1f l-14,14 M%.1f,%.1f l8,8 M%.1f,%.1f l-8,8\" "
                          "stroke=\"#a86a10\" stroke-width=\"1.5\"/>",
                          cx, cy + 4, pal::Ink, cx - 3, cy - 8, pal::Leaf, pal::Ink, cx - 7, cy - 4, cx + 7, cy - 4,
                          cx - 9, cy + 4, cx + 9, cy + 4);
                    break;
                case 5:  // golden coin with a carved face
                    g +=
                        F("<circle cx=\"%.1f\" cy=\"%.1f\" r=\"15\" fill=\"%s\" stroke=\"%s\" stroke-width=\"2.5\"/>"
                          "<circle cx=\"%.1f\" cy=\"%.1f\" r=\"10\" fill=\"none\" stroke=\"%s\" stroke-width=\"1.5\"/>",
                          cx, cy, LinGrad(defs, 0, 0, 0, 1, {{0, pal::GoldHi}, {1, pal::GoldDeep}}).c_str(), pal::Ink,
                          cx, cy, pal::GoldDeep);
                    g +=
                        F("<rect x=\"%.1f\" y=\"%.1f\" width=\"3\" height=\"3\" fill=\"%s\"/><rect x=\"%.1f\" "
                          "y=\"%.1f\" width=\"3\" "
                          "height=\"3\" fill=\"%s\"/><rect x=\"%.1f\" y=\"%.1f\" width=\"8\" height=\"2.5\" "
                          "fill=\"%s\"/>",
                          cx - 5, cy - 4, pal::GoldDeep, cx + 2, cy - 4, pal::GoldDeep, cx - 4, cy + 3, pal::GoldDeep);
                    break;
                default:  // hibiscus flower
                    // Five petals, each the same ellipse turned a further 72 degrees around the
                    // centre.
                    for (int q = 0; q < 5; ++q)
                        g +=
                            F("<ellipse cx=\"%.1f\" cy=\"%.1f\" rx=\"8\" ry=\"11\" fill=\"#f0406a\" stroke=\"%s\" "
                              "stroke-width=\"2\" "
                              "transform=\"rotate(%d %.1f %.1f)\"/>",
                              cx, cy - 9, pal::Ink, q * 72, cx, cy);
                    g += F("<circle cx=\"%.1f\" cy=\"%.1f\" r=\"5\" fill=\"%s\" stroke=\"%s\" stroke-width=\"1.5\"/>",
                           cx, cy, pal::GoldHi, pal::Ink);
            }
            // The group closes before the tag and the glint, so those stay level while the
            // treasure rocks.
            g += "</g>";
            // The "50" tag and a travelling glint.
            g += Text(cx + 9, cy + 21, 12, "50", FontLabel, pal::GoldHi, "middle", 3, pal::Ink);
            // The glint travels from 10 units left of centre to 7.5 right over the frames. Its
            // opacity follows a half sine: 0 at frame 0 and 0.9 at frame 4.
            double gx = cx - 10 + 20 * double(f) / kBonusFrames;
            g += F("<polygon points=\"%s\" fill=\"#fff\" opacity=\"%.2f\"/>\n",
                   StarPoints(gx, cy - 8, 5, 1.2, 4).c_str(), 0.9 * std::sin(double(f) / kBonusFrames * M_PI));
            b += g;
        }
        // A strip of eight 48-unit frames, 384 wide.
        p.Svg(F("gryph/bonus_%d.png", k + 1), Doc(kBonusSize * kBonusFrames, kBonusSize, b, defs));
    }
    // Hints: 1 melodies, 2 frets, 3 stars.
    {
        std::string defs, icon;
        for (int i = 0; i < 3; ++i)
            icon += F("<circle cx=\"%d\" cy=\"21\" r=\"7\" fill=\"%s\" stroke=\"%s\" stroke-width=\"2\"/>", 16 + i * 14,
                      LineColor(i + 1).c_str(), pal::Ink);
        p.Svg("gryph/hint_1.png", Doc(geo::HintWindowRect[2], geo::HintWindowRect[3],
                                      Hint("Melodies: catch every note of the chain for a bonus!", icon, defs), defs));
        // Each hint keeps its own defs, because each one becomes a separate document.
        std::string d2, i2 = FretBar(d2, 33, 21, 40, 10);
        p.Svg("gryph/hint_2.png", Doc(geo::HintWindowRect[2], geo::HintWindowRect[3],
                                      Hint("Frets: CLICK or hold SPACE as they cross the pick!", i2, d2), d2));
        std::string d3, i3 = NoteGem(d3, 3, 33, 21, 40, 0.1, true);
        p.Svg("gryph/hint_3.png", Doc(geo::HintWindowRect[2], geo::HintWindowRect[3],
                                      Hint("Stars: CLICK as they reach the pick to warm up the idols!", i3, d3), d3));
    }
    // On-screen messages 1-6, each centred on x 400 from its position. The
    // chart generator places them: 1 at the start, 2 at a chorus, 3 at a solo,
    // 4 at a bridge, 5 at the last chorus, 6 before the end.
    struct Msg {
        const char* text;
        int h;
        double size;
    };
    const Msg msgs[6] = {{"Get ready!", 84, 62}, {"Chorus!", 60, 46},      {"Solo!", 56, 44},
                         {"Bridge", 56, 42},     {"Last chorus!", 60, 40}, {"Big finish!", 76, 52}};
    for (int i = 0; i < 6; ++i) {
        // The width is twice the distance from the message's x to 400, so the picture is centred
        // on x 400. A message at x 250, for example, gets width 300 and spans 250 to 550.
        int w = int(std::lround((400 - geo::MessagesPos[i].x) * 2));
        p.Svg(F("gryph/message_%d.png", i + 1), Message(msgs[i].text, w, msgs[i].h, msgs[i].size));
    }
    // Melody circles, the miss cross and the "completed" seal.
    for (int i = 0; i < 5; ++i) {
        std::string defs, b;
        // A stone ring with a line-coloured centre, shaded from lighter to darker, and a highlight
        // ellipse up and to the left of centre.
        b += F("<circle cx=\"18\" cy=\"18\" r=\"15.5\" fill=\"%s\" stroke=\"%s\" stroke-width=\"3\"/>\n",
               LinGrad(defs, 0, 0, 0, 1, {{0, pal::StoneHi}, {1, pal::StoneDark}}).c_str(), pal::Ink);
        b += F("<circle cx=\"18\" cy=\"18\" r=\"10\" fill=\"%s\" stroke=\"%s\" stroke-width=\"2\"/>\n",
               RadGrad(defs, 0.5, 0.5, 0.6, {{0, LineTint(i, 0.7)}, {0.5, LineColor(i)}, {1, LineTint(i, -0.5)}}, 0.35,
                       0.3)
                   .c_str(),
               pal::Ink);
        b += "<ellipse cx=\"14.5\" cy=\"14\" rx=\"3.5\" ry=\"2.2\" fill=\"#fff\" opacity=\"0.8\"/>\n";
        p.Svg(F("gryph/melody_circle_%d.png", i + 1), Doc(36, 36, b, defs));
    }
    // The cross is stroked twice, first 9 wide in ink and then 5 wide in red, which outlines the
    // red.
    p.Svg(
        "gryph/melody_fail.png",
        Doc(36, 36,
            F("<path d=\"M9,9 L27,27 M27,9 L9,27\" stroke=\"%s\" stroke-width=\"9\" stroke-linecap=\"round\"/>"
              "<path d=\"M9,9 L27,27 M27,9 L9,27\" stroke=\"#ff4a3a\" stroke-width=\"5\" stroke-linecap=\"round\"/>\n",
              pal::Ink)));
    // The completed seal reuses the message style at 200 x 50.
    p.Svg("gryph/melody_complete.png", Message("Melody!", 200, 50, 40));
}

}  // namespace art
