// Scope "Menu", story map part: the sea, the islands under the 28 level
// points (leaving the splash places in open water), the trail, points,
// stars, the highlight and the nine totems.
#include <algorithm>
#include <cmath>

#include "artgen.h"
#include "game/geometry.h"
#include "scene.h"

namespace art {
namespace {

constexpr int kPoint = 24;  // size of a level point picture (and of its widget)

// Centre turns the top-left corner of story point i into its centre, so a point at (100, 200)
// becomes (112, 212). i must be a valid index, and the loops here use 0 to 27.
Pt Centre(int i) { return {geo::StoryPoints[i].x + kPoint / 2.0, geo::StoryPoints[i].y + kPoint / 2.0}; }

// Island radius around a point: as large as the nearest splash place allows.
double Radius(Pt c) {
    // The radius starts at 30 and shrinks so the island edge stays 12 px from every splash place,
    // with a floor of 14. For example, a splash place 35 px away gives 23, and one 20 px away
    // still gives 14.
    double r = 30;
    for (auto& w : geo::WaterEffectCoords) r = std::min(r, std::hypot(w.x - c.x, w.y - c.y) - 12);
    return std::max(14.0, r);
}

// k picks the paint from a nine-entry table, so it must be 0 to 8, which is the range GenMap
// passes.
std::string Totem(std::string& defs, int k) {
    // 30 x 56 carved poles, each a little different.
    std::string b;
    const char* paint[] = {pal::Red,  "#2f8fd0", pal::Gold, pal::Leaf, "#c05090",
                           "#ff8a3a", "#5fe0d0", "#f0f0f0", pal::Gold};
    b +=
        F("<rect x=\"7\" y=\"10\" width=\"16\" height=\"44\" rx=\"3\" fill=\"%s\" stroke=\"%s\" stroke-width=\"2\"/>\n",
          LinGrad(defs, 0, 0, 1, 0, {{0, "#a86a40"}, {1, "#5a3020"}}).c_str(), pal::Ink);
    // This draws two faces at y 18 and y 36, each with eyes at x 12 and 18 and a mouth bar 6 px
    // below the eyes.
    for (int f = 0; f < 2; ++f) {
        double y = 18 + f * 18;
        b += F(
            "<circle cx=\"12\" cy=\"%.1f\" r=\"2.2\" fill=\"%s\"/><circle cx=\"18\" cy=\"%.1f\" r=\"2.2\" fill=\"%s\"/>"
            "<rect x=\"11\" y=\"%.1f\" width=\"8\" height=\"2.5\" fill=\"%s\"/>\n",
            y, paint[k], y, paint[k], y + 6, pal::Ink);
    }
    // The headdress depends on k % 3. Totems 0, 3 and 6 get the curved crest, 1, 4 and 7 the
    // triangle, and 2, 5 and 8 the wide wavy crown.
    if (k % 3 == 0)
        b += F("<path d=\"M2,14 Q8,4 15,8 Q22,4 28,14 Z\" fill=\"%s\" stroke=\"%s\" stroke-width=\"2\"/>\n", paint[k],
               pal::Ink);
    else if (k % 3 == 1)
        b +=
            F("<path d=\"M4,12 L15,1 L26,12 Z\" fill=\"%s\" stroke=\"%s\" stroke-width=\"2\" "
              "stroke-linejoin=\"round\"/>\n",
              paint[k], pal::Ink);
    else
        b +=
            F("<path d=\"M1,16 Q4,6 15,9 Q26,6 29,16 Q24,12 15,14 Q6,12 1,16 Z\" fill=\"%s\" stroke=\"%s\" "
              "stroke-width=\"2\"/>\n",
              paint[k], pal::Ink);
    return b;
}

}  // namespace

void GenMap(Pack& p) {
    // The sea, drawn at scale 2.
    {
        std::string defs, b;
        b += F("<rect width=\"800\" height=\"600\" fill=\"%s\"/>\n",
               RadGradU(defs, 330, 220, 520, {{0, "#3d9ab8"}, {0.6, "#1f5f86"}, {1, "#12304e"}}).c_str());
        // The waves are placed in 800 × 600 units, and DocView is given a 400 × 300 size with that
        // 800 × 600 view.
        for (int i = 0; i < 160; ++i) {
            // The fmod of fixed multiples scatters the waves without randomness, so every run
            // gives the same picture. For example, i = 5 gives (866.5 mod 800, 359.5) = (66.5,
            // 359.5).
            double x = std::fmod(i * 173.3, 800.0), y = std::fmod(i * 71.9, 600.0);
            b +=
                F("<path d=\"M%.1f,%.1f q6,-4 12,0 t12,0\" stroke=\"#bfe8f4\" stroke-width=\"2\" fill=\"none\" "
                  "opacity=\"0.3\"/>\n",
                  x, y);
        }
        p.Svg("story/sea.png", DocView(400, 300, 0, 0, 800, 600, b, defs));
    }
    // The islands and the trail.
    {
        std::string defs = BlurFilter("shallow", 6);
        // Each layer is collected across all islands before anything is drawn. All shallows go
        // under all outlines, and all outlines under all sand, so overlapping islands merge into
        // one coastline.
        std::string shallow, sand, grass, outline, trail;
        for (int i = 0; i < 28; ++i) {
            Pt c = Centre(i);
            double r = Radius(c);
            // The shallows use radius r + 10 and are blurred. The outline uses r + 2.5 and is
            // moved 1 px down for a heavier lower edge. The grass is 62% of r and is moved up and
            // to the right.
            shallow += F("<circle cx=\"%.1f\" cy=\"%.1f\" r=\"%.1f\"/>", c.x, c.y, r + 10);
            outline += F("<circle cx=\"%.1f\" cy=\"%.1f\" r=\"%.1f\"/>", c.x, c.y + 1, r + 2.5);
            sand += F("<circle cx=\"%.1f\" cy=\"%.1f\" r=\"%.1f\"/>", c.x, c.y, r);
            grass += F("<circle cx=\"%.1f\" cy=\"%.1f\" r=\"%.1f\"/>", c.x + 2, c.y - 3, r * 0.62);
        }
        for (auto& t : geo::Totems) {  // totems stand on land too
            // The land centre is at half of the 30-px totem width and 50 px down its 56-px height,
            // near the foot. Totem islands are capped at 16 and get no shallows or grass.
            Pt c{t.x + 15, t.y + 50};
            double r = std::min(16.0, Radius(c));
            outline += F("<circle cx=\"%.1f\" cy=\"%.1f\" r=\"%.1f\"/>", c.x, c.y + 1, r + 2.5);
            sand += F("<circle cx=\"%.1f\" cy=\"%.1f\" r=\"%.1f\"/>", c.x, c.y, r);
        }
        std::string b;
        b += F("<g fill=\"#7fe0e0\" opacity=\"0.45\" filter=\"url(#shallow)\">%s</g>\n", shallow.c_str());
        b += F("<g fill=\"%s\">%s</g>\n", pal::Ink, outline.c_str());
        b += F("<g fill=\"%s\">%s</g>\n", pal::Sand, sand.c_str());
        b += F("<g fill=\"%s\" opacity=\"0.9\">%s</g>\n", pal::Moss, grass.c_str());
        // The trail is 27 separate segments, one for each pair of consecutive points, with each
        // segment starting with its own move command.
        for (int i = 0; i + 1 < 28; ++i) {
            Pt a = Centre(i), c = Centre(i + 1);
            trail += F("M%.1f,%.1f L%.1f,%.1f ", a.x, a.y, c.x, c.y);
        }
        // The same path data is drawn twice: a wide, faint dark stroke underneath and a thin
        // dashed cream stroke on top.
        b +=
            F("<path d=\"%s\" stroke=\"%s\" stroke-width=\"5\" fill=\"none\" stroke-linecap=\"round\" "
              "opacity=\"0.6\"/>\n",
              trail.c_str(), pal::Ink);
        b +=
            F("<path d=\"%s\" stroke=\"%s\" stroke-width=\"2.5\" fill=\"none\" stroke-dasharray=\"2 6\" "
              "stroke-linecap=\"round\"/>\n",
              trail.c_str(), pal::Cream);
        // Palms here and there on the larger islands.
        for (int i : {2, 9, 13, 17, 23, 27}) {
            Pt c = Centre(i);
            // Each palm stands 20 px right of and 8 px below its point's centre.
            b += Palm(defs, c.x + 20, c.y + 8, 34, 12, "#5a3a28", pal::Leaf, pal::MossDark);
        }
        // The map's title, a compass rose and the two statues.
        b +=
            F("<g transform=\"translate(690 250)\"><circle r=\"34\" fill=\"%s\" stroke=\"%s\" stroke-width=\"3\"/>"
              "<polygon points=\"0,-30 6,0 0,30 -6,0\" fill=\"%s\" stroke=\"%s\" stroke-width=\"1.5\"/>"
              "<polygon points=\"-30,0 0,-6 30,0 0,6\" fill=\"%s\" stroke=\"%s\" stroke-width=\"1.5\"/></g>\n",
              pal::Sand, pal::Ink, pal::Red, pal::Ink, pal::StoneHi, pal::Ink);
        b += Text(690, 300, 22, "N", FontLabel, pal::Cream, "middle", 3);
        // The gradient runs in user units from y 470 to 600, which is the vertical span of the
        // shore path.
        b +=
            F("<path d=\"M0,510 Q200,470 400,500 Q600,530 800,480 L800,600 L0,600 Z\" fill=\"%s\" stroke=\"%s\" "
              "stroke-width=\"3\"/>\n",
              LinGradU(defs, 0, 470, 0, 600, {{0, pal::Sand}, {1, pal::SandDark}}).c_str(), pal::Ink);
        b += Statue(defs, {geo::StatueLeft.pupil1.x, geo::StatueLeft.pupil1.y},
                    {geo::StatueLeft.pupil2.x, geo::StatueLeft.pupil2.y}, 0);
        b += Statue(defs, {geo::StatueRight.pupil1.x, geo::StatueRight.pupil1.y},
                    {geo::StatueRight.pupil2.x, geo::StatueRight.pupil2.y}, 2);
        b += Text(400, 470, 46, "The Islands", FontDisplay, pal::Gold, "middle", 7);
        p.Svg("story/islands.png", Doc(800, 600, b, defs));
    }
    // Level points: open, locked and the current one; the stars under them; the hover highlight.
    {
        // The point picture is kPoint square with its circles centred at 12. Each of the following
        // pictures keeps its own defs string.
        std::string defs, b;
        b += F("<circle cx=\"12\" cy=\"12\" r=\"10\" fill=\"%s\" stroke=\"%s\" stroke-width=\"2.5\"/>\n",
               LinGrad(defs, 0, 0, 0, 1, {{0, pal::StoneHi}, {1, pal::StoneMid}}).c_str(), pal::Ink);
        b += F("<circle cx=\"12\" cy=\"12\" r=\"4.5\" fill=\"%s\" stroke=\"%s\" stroke-width=\"1.5\"/>\n", pal::Gold,
               pal::Ink);
        p.Svg("story/point.png", Doc(kPoint, kPoint, b, defs));
        std::string d2, b2;
        b2 += F("<circle cx=\"12\" cy=\"12\" r=\"10\" fill=\"%s\" stroke=\"%s\" stroke-width=\"2.5\"/>\n",
                pal::StoneDeep, pal::Ink);
        b2 +=
            F("<path d=\"M8.5,11 v-2.5 a3.5,3.5 0 0 1 7,0 v2.5\" stroke=\"%s\" stroke-width=\"2\" fill=\"none\"/>"
              "<rect x=\"7\" y=\"11\" width=\"10\" height=\"7\" rx=\"1.5\" fill=\"%s\"/>\n",
              pal::StoneMid, pal::StoneMid);
        p.Svg("story/locked.png", Doc(kPoint, kPoint, b2, d2));
        std::string d3, b3;
        // The current-level marker is 36 px square, larger than the 24-px point picture.
        b3 += F("<circle cx=\"18\" cy=\"18\" r=\"17\" fill=\"%s\"/>\n",
                RadGrad(d3, 0.5, 0.5, 0.5, {{0, StopC(pal::GoldHi, 0.9)}, {1, StopC(pal::Gold, 0)}}).c_str());
        b3 += GoldStar(d3, 18, 19, 13);
        p.Svg("story/current.png", Doc(36, 36, b3, d3));
        std::string d4, b4 = GoldStar(d4, 6, 6.5, 5.4);
        p.Svg("story/level_star.png", Doc(12, 12, b4, d4));
        std::string d5, b5;
        // The stops are transparent at the centre, strongest at 45% and transparent again at the
        // edge, which draws a ring rather than a disc.
        b5 += F("<circle cx=\"28\" cy=\"28\" r=\"27\" fill=\"%s\"/>\n", RadGrad(d5, 0.5, 0.5, 0.5,
                                                                                {{0, StopC("#ffffff", 0)},
                                                                                 {0.45, StopC("#ffffff", 0.9)},
                                                                                 {0.6, StopC("#ffffff", 0.5)},
                                                                                 {1, StopC("#ffffff", 0)}})
                                                                            .c_str());
        p.Svg("story/highlight.png", Doc(56, 56, b5, d5));
    }
    // Totem k is saved as totem_(k + 1), giving files 1 to 9.
    for (int k = 0; k < 9; ++k) {
        std::string defs, b = Totem(defs, k);
        p.Svg(F("story/totem_%d.png", k + 1), Doc(30, 56, b, defs));
    }
}

}  // namespace art
