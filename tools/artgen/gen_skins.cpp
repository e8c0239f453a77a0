// The four skins of the neck: skies with their stone idols (drawn at scale 2),
// the neck itself, its warm-up light and the line-light overlay; and
// media/skins.xml with the idols' eye positions, taken from the same table.
#include <cmath>

#include "artgen.h"
#include "game/geometry.h"
#include "layout.h"
#include "scene.h"

namespace art {
namespace {

struct Skin {
    const char* name;
    Pt eyes[4];    // glaz1_1, glaz1_2, glaz2_1, glaz2_2 (screen units)
    int style[2];  // idol carving styles
    const char* stone;
    const char* stoneDark;
    const char* wood;      // neck wood, near
    const char* woodDark;  // neck wood, far
    const char* binding;
    const char* inlay;
    int feature;  // 0 dusk sun, 1 lagoon reef, 2 volcano, 3 storm rain
};

const Skin kSkins[4] = {
    {"dusk",
     {{121, 158}, {179, 158}, {621, 158}, {679, 158}},
     {0, 2},
     "#a8967a",
     "#5c4d42",
     "#6a3526",
     "#2e1712",
     "#f3e2c0",
     "#f7efe0",
     0},
    {"lagoon",
     {{104, 176}, {152, 176}, {650, 170}, {700, 170}},
     {1, 3},
     "#8fa08a",
     "#465748",
     "#a3805a",
     "#4a3524",
     "#fff4dc",
     "#8ff0e0",
     1},
    {"ember",
     {{98, 146}, {164, 146}, {636, 146}, {702, 146}},
     {2, 0},
     "#6e5e5a",
     "#2d2424",
     "#2b1d1b",
     "#120c0c",
     "#d9b48a",
     "#ff8a3a",
     2},
    {"storm",
     {{128, 150}, {184, 150}, {612, 166}, {664, 166}},
     {3, 1},
     "#8c939c",
     "#3f4650",
     "#4a3d36",
     "#1d1816",
     "#e6e0d6",
     "#bfe3ff",
     3},
};

// The three moods of a sky: as the level starts, the blue of a rising
// warm-up, and the gold of a gold rush.
SkyLook Look(const Skin& s, int mood) {
    SkyLook k;
    if (mood == 1) {
        k.sky = {"#0b1f4a", "#17468a", "#2f7cc4", "#6fb6e6", "#c8ecf6"};
        k.glow = "#e8fbff";
        k.sea1 = "#2a78a8";
        k.sea2 = "#0f3560";
        k.seaHi = "#e8fbff";
        k.far = "#2a5a8a";
        k.nearIsle = "#143050";
        k.cloud = "#3f78b0";
        k.cloudLit = "#d8f2ff";
        k.stars = 0.3;
    } else if (mood == 2) {
        k.sky = {"#6a2a0a", "#b8561a", "#ee9a2a", "#ffd060", "#fff4c0"};
        k.glow = "#fffbe0";
        k.sea1 = "#d08a30";
        k.sea2 = "#6a3410";
        k.seaHi = "#fff6c8";
        k.far = "#9a4a1a";
        k.nearIsle = "#5a2a10";
        k.cloud = "#c86a20";
        k.cloudLit = "#fff0a8";
        k.stars = 0.1;
    } else if (s.feature == 1) {
        k.sky = {"#14254a", "#2a4a78", "#6a6a9a", "#e0889a", "#ffd2a8"};
        k.glow = "#ffe2c0";
        k.sea1 = "#2f8f9a";
        k.sea2 = "#0e3a4a";
        k.seaHi = "#c8fff4";
        k.far = "#3a5a70";
        k.nearIsle = "#1a3340";
        k.cloud = "#6a6090";
        k.cloudLit = "#ffb4a0";
        k.stars = 0.4;
    } else if (s.feature == 2) {
        k.sky = {"#12080c", "#3a0e14", "#7a1a16", "#d4461c", "#ff9a3a"};
        k.glow = "#ffb060";
        k.sea1 = "#4a1e22";
        k.sea2 = "#140a0e";
        k.seaHi = "#ff9a50";
        k.far = "#2a1416";
        k.nearIsle = "#160a0c";
        k.cloud = "#4a1a1c";
        k.cloudLit = "#e0602a";
        k.stars = 0.2;
    } else if (s.feature == 3) {
        k.sky = {"#0e1420", "#1e2a3c", "#34465c", "#5a6c80", "#8a9aa8"};
        k.glow = "#c8d8e8";
        k.sea1 = "#34485a";
        k.sea2 = "#0e1822";
        k.seaHi = "#d0e4f0";
        k.far = "#243040";
        k.nearIsle = "#121a24";
        k.cloud = "#2a3444";
        k.cloudLit = "#7a8ea4";
        k.stars = 0;
    } else {
        k = DuskLook();
    }
    return k;
}

constexpr double kHorizon = 220;  // the neck's vanishing point lies on it

std::string Background(const Skin& s, int mood) {
    std::string defs = BlurFilter("soft", 3);
    SkyLook k = Look(s, mood);
    std::string b = SkyAndSea(defs, k, 800, 600, kHorizon, 400, 21 + s.feature);
    b += Clouds(k, 800, 30, 150, s.feature == 3 ? 9 : 5, 7 + s.feature);
    if (s.feature == 2) {
        // A volcano on the horizon, glowing at its mouth.
        b += F("<path d=\"M300,%.0f L372,120 L392,126 L410,118 L500,%.0f Z\" fill=\"%s\"/>\n", kHorizon, kHorizon,
               k.far.c_str());
        b += F("<ellipse cx=\"391\" cy=\"122\" rx=\"40\" ry=\"22\" fill=\"%s\" filter=\"url(#soft)\"/>\n",
               mood == 0 ? "#ff7a2a" : k.glow.c_str());
        b +=
            F("<path d=\"M380,122 q-6,-30 10,-60 q10,-20 -4,-40\" stroke=\"%s\" stroke-width=\"14\" fill=\"none\" "
              "opacity=\"0.5\" filter=\"url(#soft)\"/>\n",
              k.cloud.c_str());
    }
    b += Island(240, kHorizon + 1, 160, 26, k.far, 31 + s.feature);
    b += Island(560, kHorizon + 1, 190, 30, k.far, 41 + s.feature);
    if (s.feature == 1) {
        // Reef rings and turquoise shallows.
        for (int i = 0; i < 3; ++i)
            b += F(
                "<ellipse cx=\"%d\" cy=\"%d\" rx=\"%d\" ry=\"%d\" fill=\"none\" stroke=\"#8ff0e0\" stroke-width=\"3\" "
                "opacity=\"0.35\"/>\n",
                90 + i * 300 + (i == 2 ? 100 : 0), 300 + i * 40, 70 + i * 10, 10 + i * 2);
    }
    // The two idols rise from rocky islets left and right of the neck.
    for (int side = 0; side < 2; ++side) {
        Pt l = s.eyes[side * 2], r = s.eyes[side * 2 + 1];
        double cx = (l.x + r.x) / 2, W = (r.x - l.x) / 2 * 3.1;
        double base = l.y + 0.97 * W;
        b +=
            F("<path d=\"M%.1f,%.1f Q%.1f,%.1f %.1f,%.1f L%.1f,%.1f Q%.1f,%.1f %.1f,%.1f Z\" fill=\"%s\" stroke=\"%s\" "
              "stroke-width=\"3\"/>\n",
              cx - W * 1.6, kHorizon + 90, cx - W * 0.9, base - 10, cx - W * 0.45, base - 16, cx + W * 0.45, base - 16,
              cx + W * 0.9, base - 10, cx + W * 1.6, kHorizon + 90, k.nearIsle.c_str(), pal::Ink);
        b += Palm(defs, cx + (side ? -1 : 1) * W * 0.95, base + 4, W * 1.05, side ? -16 : 16,
                  mood == 2 ? "#6a3010" : "#3a2622", mood == 2 ? "#8a6a10" : (mood == 1 ? "#1f5a60" : "#2a5036"),
                  mood == 2 ? "#5a4008" : (mood == 1 ? "#143a44" : "#1a3424"));
        const char* stone = mood == 2 ? "#c99a5a" : (mood == 1 ? "#8aa0b8" : s.stone);
        const char* dark = mood == 2 ? "#6a4420" : (mood == 1 ? "#3a4a64" : s.stoneDark);
        // A neck and shoulders sinking into the rock.
        b +=
            F("<path d=\"M%.1f,%.1f L%.1f,%.1f L%.1f,%.1f L%.1f,%.1f Z\" fill=\"%s\" stroke=\"%s\" "
              "stroke-width=\"3\"/>\n",
              cx - W * 0.38, base - W * 0.08, cx + W * 0.38, base - W * 0.08, cx + W * 0.6, base + W * 0.35,
              cx - W * 0.6, base + W * 0.35, dark, pal::Ink);
        b += IdolHead(defs, l, r, s.style[side], stone, dark);
    }
    if (s.feature == 3) {
        // Rain.
        std::string rain;
        for (int i = 0; i < 140; ++i) {
            double x = std::fmod(i * 97.3, 820.0), y = std::fmod(i * 53.7, 600.0);
            rain += F("M%.1f,%.1f l-6,18 ", x, y);
        }
        b += F("<path d=\"%s\" stroke=\"#d8e8f8\" stroke-width=\"1.6\" opacity=\"%.2f\"/>\n", rain.c_str(),
               mood == 0 ? 0.35 : 0.2);
    }
    return DocView(400, 300, 0, 0, 800, 600, b, defs);
}

// The neck between two progress values at world x from xa to xb, as a polygon.
std::vector<Pt> Quad(double xa, double xb, double p0, double p1, double ox = 0, double oy = 0) {
    geo::Point a = geo::NeckPoint(float(xa), float(p0)), b = geo::NeckPoint(float(xb), float(p0));
    geo::Point c = geo::NeckPoint(float(xb), float(p1)), d = geo::NeckPoint(float(xa), float(p1));
    return {{a.x - ox, a.y - oy}, {b.x - ox, b.y - oy}, {c.x - ox, c.y - oy}, {d.x - ox, d.y - oy}};
}

constexpr double kFar = -40, kNear = 96, kEdge = 3.2;

// A picture of the neck's box, drawn at 1/shrink of its size.
std::string NeckDoc(const std::string& body, const std::string& defs, int shrink = 1) {
    const layout::Box nb = layout::NeckBox;
    return DocView((nb.x1 - nb.x0) / shrink, (nb.y1 - nb.y0) / shrink, nb.x0, nb.y0, nb.x1 - nb.x0, nb.y1 - nb.y0, body,
                   defs);
}

// An ellipse lying on the neck around world x and progress pr, as a polygon
// of n points.
std::vector<Pt> NeckEllipse(double x, double pr, double rx, double rpr, int n) {
    std::vector<Pt> ring;
    for (int a = 0; a < n; ++a) {
        double ang = a * M_PI / (n / 2);
        geo::Point q = geo::NeckPoint(float(x + rx * std::cos(ang)), float(pr + rpr * std::sin(ang)));
        ring.push_back({q.x, q.y});
    }
    return ring;
}

std::string Neck(const Skin& s) {
    std::string defs = BlurFilter("soft", 2.5) + BlurFilter("haze", 8);
    std::string b;
    double L = geo::LaneEdgeX[0] - kEdge, R = geo::LaneEdgeX[5] + kEdge;
    // Carved stone rails on both sides, then the wooden fingerboard.
    for (int side = 0; side < 2; ++side) {
        double x0 = side ? R : L - 4.5, x1 = side ? R + 4.5 : L;
        b += F("<path d=\"%s\" fill=\"%s\" stroke=\"%s\" stroke-width=\"2\"/>\n",
               PathFrom(Quad(x0, x1, 8, kNear)).c_str(),
               LinGradU(defs, 0, 230, 0, 600, {{0, StopC(s.stoneDark, 0)}, {0.2, s.stoneDark}, {1, s.stone}}).c_str(),
               pal::Ink);
        // Carved triangles along the rail.
        for (double pr = 12; pr < 92; pr += 6) {
            geo::Point a = geo::NeckPoint(float(x0 + 0.6), float(pr)), c = geo::NeckPoint(float(x1 - 0.6), float(pr));
            geo::Point m = geo::NeckPoint(float((x0 + x1) / 2), float(pr + 3));
            b += F("<path d=\"M%.1f,%.1f L%.1f,%.1f L%.1f,%.1f Z\" fill=\"%s\" opacity=\"%.2f\"/>\n", a.x, a.y, c.x,
                   c.y, m.x, m.y, pal::Ink, 0.25 + 0.35 * (pr - 12) / 80);
        }
    }
    b += F("<path d=\"%s\" fill=\"%s\" stroke=\"%s\" stroke-width=\"2.5\"/>\n",
           PathFrom(Quad(L, R, kFar, kNear)).c_str(),
           LinGradU(defs, 0, 222, 0, 600, {{0, StopC(s.woodDark, 0)}, {0.05, s.woodDark}, {0.45, s.wood}, {1, s.wood}})
               .c_str(),
           pal::Ink);
    // Wood grain.
    for (int i = 0; i < 26; ++i) {
        double x = L + 1 + (R - L - 2) * (i + 0.5) / 26 + std::sin(i * 1.7) * 0.6;
        geo::Point a = geo::NeckPoint(float(x), 5),
                   c = geo::NeckPoint(float(x + std::sin(i * 2.3) * 0.8), float(kNear));
        b +=
            F("<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"%s\" stroke-width=\"%.1f\" "
              "opacity=\"0.25\"/>\n",
              a.x, a.y, c.x, c.y, i % 3 ? s.woodDark : s.binding, i % 3 ? 1.6 : 0.8);
    }
    // Binding strips along the edges.
    for (double e : {L, R - 0.9})
        b += F("<path d=\"%s\" fill=\"%s\" opacity=\"0.9\"/>\n", PathFrom(Quad(e, e + 0.9, 0, kNear)).c_str(),
               s.binding);
    // Frets across the neck: one every 9 units of progress, thicker as they near.
    for (double pr = -6; pr < 96; pr += 9) {
        double t = 0.22 + 0.0 * pr;
        auto q = Quad(L + 0.9, R - 0.9, pr, pr + t * 1.4);
        b += F("<path d=\"%s\" fill=\"#c9c2b8\" opacity=\"%.2f\"/>\n", PathFrom(q).c_str(),
               std::min(0.55, 0.15 + (pr + 6) / 60));
    }
    // Inlays between frets on the middle lane, alternately one and two dots.
    for (int k = 0; k < 10; ++k) {
        double pr = -6 + 9 * k + 4.5;
        std::vector<double> xs = (k % 2) ? std::vector<double>{-12.0, 14.0} : std::vector<double>{1.0};
        for (double x : xs) {
            std::vector<Pt> ring = NeckEllipse(x, pr, 2.2, 1.6, 16);
            b += F("<path d=\"%s\" fill=\"%s\" stroke=\"%s\" stroke-width=\"0.8\" opacity=\"%.2f\"/>\n",
                   PathFrom(ring).c_str(), s.inlay, pal::Ink, std::min(0.9, 0.2 + pr / 60));
        }
    }
    // Lane grooves and the strings in their line colours.
    for (int i = 1; i < 5; ++i)
        b += F("<path d=\"%s\" fill=\"%s\" opacity=\"0.55\"/>\n",
               PathFrom(Quad(geo::LaneEdgeX[i] - 0.25, geo::LaneEdgeX[i] + 0.25, -10, kNear)).c_str(), pal::Ink);
    for (int i = 0; i < 5; ++i) {
        double x = geo::LineX(i);
        b += F("<path d=\"%s\" fill=\"%s\"/>\n", PathFrom(Quad(x - 0.7, x + 0.7, -20, kNear)).c_str(), pal::Ink);
        b += F("<path d=\"%s\" fill=\"%s\"/>\n", PathFrom(Quad(x - 0.45, x + 0.45, -20, kNear)).c_str(),
               LinGradU(defs, 0, 222, 0, 600,
                        {{0, StopC(LineTint(i, -0.3), 0)}, {0.1, LineTint(i, -0.3)}, {1, LineTint(i, 0.15)}})
                   .c_str());
        b += F("<path d=\"%s\" fill=\"#ffffff\" opacity=\"0.55\"/>\n",
               PathFrom(Quad(x - 0.12, x + 0.08, 10, kNear)).c_str());
    }
    // The catch line: a bone bridge across the neck with a target ring on each line.
    double c0 = geo::CatchTime - 0.9, c1 = geo::CatchTime + 0.9;
    b += F("<path d=\"%s\" fill=\"%s\" stroke=\"%s\" stroke-width=\"2.5\"/>\n",
           PathFrom(Quad(L - 4.5, R + 4.5, c0, c1)).c_str(),
           LinGradU(defs, 0, 490, 0, 512, {{0, "#e9dcc0"}, {1, "#a8906a"}}).c_str(), pal::Ink);
    for (int i = 0; i < 5; ++i) {
        double x = geo::LineX(i);
        std::vector<Pt> ring = NeckEllipse(x, geo::CatchTime, 4.6, 1.7, 32);
        b += F("<path d=\"%s\" fill=\"%s\" fill-opacity=\"0.35\" stroke=\"%s\" stroke-width=\"4\"/>\n",
               PathFrom(ring).c_str(), LineTint(i, -0.6).c_str(), pal::Ink);
        b += F("<path d=\"%s\" fill=\"none\" stroke=\"%s\" stroke-width=\"2\"/>\n", PathFrom(ring).c_str(),
               LineTint(i, 0.2).c_str());
    }
    // Fog where the neck meets the horizon.
    b += F(
        "<rect x=\"300\" y=\"205\" width=\"200\" height=\"40\" fill=\"%s\" filter=\"url(#haze)\" opacity=\"0.35\"/>\n",
        s.binding);
    return NeckDoc(b, defs);
}

// The neck's warm-up light: the fingerboard glows from within.
std::string NeckLight(const Skin& s) {
    std::string defs = BlurFilter("soft", 6);
    double L = geo::LaneEdgeX[0] - kEdge, R = geo::LaneEdgeX[5] + kEdge;
    std::string b = F("<path d=\"%s\" fill=\"%s\" filter=\"url(#soft)\"/>\n", PathFrom(Quad(L, R, 0, kNear)).c_str(),
                      LinGradU(defs, 0, 230, 0, 600,
                               {{0, StopC("#ffcf70", 0)}, {0.35, StopC("#ffcf70", 0.22)}, {1, StopC("#ffe6a8", 0.42)}})
                          .c_str());
    for (int i = 0; i < 5; ++i) {
        double x = geo::LineX(i);
        b += F("<path d=\"%s\" fill=\"%s\" opacity=\"0.55\" filter=\"url(#soft)\"/>\n",
               PathFrom(Quad(x - 1.6, x + 1.6, 5, kNear)).c_str(), LineTint(i, 0.55).c_str());
    }
    (void)s;
    return NeckDoc(b, defs);
}

// The line-light overlay (drawn additively at scale 2): the strings blaze in
// their colours. Every clicked star or fret lights it fully, so it stays a
// glow around the strings: added over the pale wood, anything brighter turns
// the whole neck white and hides the notes.
std::string LinesLight() {
    std::string defs = BlurFilter("soft", 4) + BlurFilter("wide", 10);
    std::string b;
    for (int i = 0; i < 5; ++i) {
        double x = geo::LineX(i);
        b += F("<path d=\"%s\" fill=\"%s\" opacity=\"0.4\" filter=\"url(#wide)\"/>\n",
               PathFrom(Quad(x - 2.5, x + 2.5, 8, kNear)).c_str(), LineColor(i).c_str());
        b += F("<path d=\"%s\" fill=\"%s\" opacity=\"0.8\" filter=\"url(#soft)\"/>\n",
               PathFrom(Quad(x - 0.9, x + 0.9, 4, kNear)).c_str(), LineTint(i, 0.45).c_str());
    }
    for (int i = 0; i < 6; ++i) {
        double x = geo::LaneEdgeX[i];
        b += F("<path d=\"%s\" fill=\"#fff0c0\" opacity=\"0.25\" filter=\"url(#soft)\"/>\n",
               PathFrom(Quad(x - 0.5, x + 0.5, 10, kNear)).c_str());
    }
    return NeckDoc(b, defs, 2);
}

}  // namespace

void GenSkins(Pack& p) {
    std::string xml =
        "<?xml version=\"1.0\"?>\n<!-- Written by ri-artgen: the idols' eye positions of each skin. -->\n<skins>\n";
    std::string lines = LinesLight();
    for (const Skin& s : kSkins) {
        std::string dir = std::string("skins/") + s.name + "/";
        p.Svg(dir + "sky_main.png", Background(s, 0));
        p.Svg(dir + "sky_blue.png", Background(s, 1));
        p.Svg(dir + "sky_gold.png", Background(s, 2));
        p.Svg(dir + "neck.png", Neck(s));
        p.SoftSvg(dir + "neck_light.png", NeckLight(s));
        p.SoftSvg(dir + "lines_light.png", lines);
        xml +=
            F("  <skin id=\"%s\" glaz1_1=\"%g %g\" glaz1_2=\"%g %g\" glaz2_1=\"%g %g\" glaz2_2=\"%g %g\"/>\n", s.name,
              s.eyes[0].x, s.eyes[0].y, s.eyes[1].x, s.eyes[1].y, s.eyes[2].x, s.eyes[2].y, s.eyes[3].x, s.eyes[3].y);
    }
    xml += "</skins>\n";
    p.DataFile("media/skins.xml", xml);
}

}  // namespace art
