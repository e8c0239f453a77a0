// The eighteen prize icons: a medallion whose metal tells the tier and whose
// emblem and number tell the prize.
#include <cmath>

#include "artgen.h"

namespace art {
namespace {

enum Tier { Bronze, Silver, Gold };

// Draws the medallion: a shadow disc, the metal disc and a dark inner well. LinGrad and RadGrad
// take defs by reference, so defs must be the same string that is later handed to Doc with this
// body.
std::string Medal(std::string& defs, Tier t) {
    // Bronze is the fall-through case: any tier that is neither Gold nor Silver gets the copper
    // stops.
    Stops st = t == Gold     ? Stops{{0, pal::GoldHi}, {0.5, pal::Gold}, {1, pal::GoldDeep}}
               : t == Silver ? Stops{{0, "#ffffff"}, {0.5, "#c8d2e0"}, {1, "#6a7690"}}
                             : Stops{{0, "#f6c08a"}, {0.5, "#c8783a"}, {1, "#6a3414"}};
    std::string b;
    // The shadow sits at cy 34 and is drawn first, so the metal disc at cy 31 covers all of it
    // except a 3-unit crescent below.
    b += "<circle cx=\"32\" cy=\"34\" r=\"29\" fill=\"#000\" opacity=\"0.35\"/>\n";
    b += F("<circle cx=\"32\" cy=\"31\" r=\"29\" fill=\"%s\" stroke=\"%s\" stroke-width=\"3\"/>\n",
           LinGrad(defs, 0, 0, 0.4, 1, st).c_str(), pal::Ink);
    b += F("<circle cx=\"32\" cy=\"31\" r=\"22\" fill=\"%s\" stroke=\"%s\" stroke-width=\"2\"/>\n",
           RadGrad(defs, 0.5, 0.4, 0.7, {{0, "#4a3656"}, {1, "#1e1628"}}).c_str(), pal::Ink);
    return b;
}

// The plaque is centred on x=32 and widens by 11 units per character. For "100" the width is
// 16+33=49 and x is 32-(8+16.5)=7.5, so it spans 7.5 to 56.5.
std::string Number(const std::string& n) {
    std::string b =
        F("<rect x=\"%.1f\" y=\"44\" width=\"%.1f\" height=\"17\" rx=\"6\" fill=\"%s\" stroke=\"%s\" "
          "stroke-width=\"2\"/>\n",
          32 - (8 + n.size() * 5.5), 16 + n.size() * 11.0, pal::Red, pal::Ink);
    // The baseline y=58 falls inside the plaque, which runs from y 44 to 61.
    b += Text(32, 58, 17, n, FontLabel, pal::Cream, "middle", 0);
    return b;
}

std::string Stars(std::string& defs, int n) {
    std::string b;
    // A lone star is centred and drawn larger. The loop below would put it at x=24, off centre.
    if (n == 1) return GoldStar(defs, 32, 29, 14);
    // Stars step 16 units right from x=24, and each odd-indexed star is raised by 4. For n=3 the
    // centres are (24,30), (40,26) and (56,30).
    for (int i = 0; i < n; ++i) b += GoldStar(defs, 24 + i * 16, 30 - (i % 2) * 4, 10);
    return b;
}

std::string Frets(std::string& defs, int n) {
    std::string b;
    // Bars are 11 units apart, centred on y=29. For n=3 the offsets -1, 0 and 1 give y 18, 29 and
    // 40; for n=2 they give 23.5 and 34.5.
    for (int i = 0; i < n; ++i) b += FretBar(defs, 32, 29 + (i - (n - 1) / 2.0) * 11, 36, 8);
    return b;
}

std::string Chain(std::string& defs, int n) {
    std::string b;
    // The n beads are 15 apart and centred on x=32. For n=4, x0 is 9.5 and the beads sit at 9.5,
    // 24.5, 39.5 and 54.5. The line is drawn before the beads so they cover it.
    double x0 = 32 - (n - 1) * 7.5;
    b += F("<path d=\"M%.1f,30 L%.1f,30\" stroke=\"#d0d0ff\" stroke-width=\"4\" opacity=\"0.7\"/>\n", x0,
           x0 + (n - 1) * 15);
    for (int i = 0; i < n; ++i)
        b += F("<circle cx=\"%.1f\" cy=\"30\" r=\"6.5\" fill=\"%s\" stroke=\"%s\" stroke-width=\"1.8\"/>\n",
               x0 + i * 15, LineTint(i + 1, 0.1).c_str(), pal::Ink);
    (void)defs;
    return b;
}

std::string Row(std::string& defs, int n) {
    std::string b;
    // Gem colours cycle through indices 0 to 4. Centres are 11 apart around x=32, so n=5 spans x
    // 10 to 54.
    for (int i = 0; i < n; ++i) b += NoteGem(defs, i % 5, 32 + (i - (n - 1) / 2.0) * 11, 29, 14, 0.1, false);
    return b;
}

// The body is 12 by 17 with its top-left corner at (x,y). A red patch fills the upper-left
// quarter, and the line at x+6 splits the top half.
std::string Mouse(double x, double y) {
    return F(
        "<rect x=\"%.1f\" y=\"%.1f\" width=\"12\" height=\"17\" rx=\"6\" fill=\"%s\" stroke=\"%s\" "
        "stroke-width=\"1.6\"/>"
        "<path d=\"M%.1f,%.1f h6 v7 h-6 a6,6 0 0 1 6,-6\" fill=\"%s\"/>"
        "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"%s\" stroke-width=\"1.2\"/>\n",
        x, y, pal::Cream, pal::Ink, x, y + 1, pal::Red, x + 6, y, x + 6, y + 7, pal::Ink);
}

}  // namespace

void GenPrizes(Pack& p) {
    // The meaning of n depends on kind: an emblem count for kinds 0 to 3, the multiplier for kind
    // 4, and the choice of design for kind 5.
    struct Prize {
        const char* file;
        Tier tier;
        int kind;  // 0 stars, 1 frets, 2 melodies, 3 series, 4 multiplier, 5 special
        int n;
        // An empty string means the icon gets no plaque.
        const char* number;
    };
    const Prize prizes[] = {
        {"stars_10", Bronze, 0, 2, "10"},
        {"stars_20", Silver, 0, 3, "20"},
        {"frets_10", Bronze, 1, 2, "10"},
        {"frets_20", Silver, 1, 3, "20"},
        {"melody_10", Bronze, 2, 3, "10"},
        {"melody_20", Silver, 2, 3, "20"},
        {"melody_30", Gold, 2, 4, "30"},
        {"series_25", Bronze, 3, 3, "25"},
        {"series_50", Silver, 3, 4, "50"},
        {"series_75", Silver, 3, 5, "75"},
        {"series_100", Gold, 3, 5, "100"},
        {"x2", Silver, 4, 2, ""},
        {"x4", Gold, 4, 4, ""},
        {"flawless", Gold, 5, 0, ""},
        {"first_star", Bronze, 5, 1, ""},
        {"first_fret", Bronze, 5, 2, ""},
        {"first_melody", Bronze, 5, 3, ""},
        {"long_note", Silver, 5, 4, ""},
    };
    for (auto& pr : prizes) {
        // The medal is drawn first because every emblem is painted over its inner well.
        std::string defs, b = Medal(defs, pr.tier);
        switch (pr.kind) {
            case 0: b += Stars(defs, pr.n); break;
            case 1: b += Frets(defs, pr.n); break;
            case 2: b += Chain(defs, pr.n); break;
            case 3: b += Row(defs, pr.n); break;
            case 4:
                // x4 passes 2 as Pick's last argument and any other multiplier passes 1. The label
                // at (44,45) sits right of and below the pick's centre.
                b += Pick(defs, 32, 29, 30, pr.n == 4 ? 2 : 1);
                b += Text(44, 45, 16, F("x%d", pr.n), FontLabel, pr.n == 4 ? pal::GoldHi : "#eef4ff", "middle", 3.5);
                break;
            // Catches kind 5 and any kind above 4. Here n chooses the design, and any n above 3
            // falls to the long-note design.
            default:
                if (pr.n == 0) {  // flawless: a gem in a laurel
                    b += NoteGem(defs, 2, 32, 28, 22, 0.1, false);
                    for (int s = 0; s < 2; ++s)
                        for (int l = 0; l < 4; ++l) {
                            // There are four leaves per side at 200, 228, 256 and 284 degrees,
                            // radius 17 around (32,31). With y negated and s=0, leaf 0 lands near
                            // (16.0,36.8) and leaf 3 near (36.1,47.5), so each side curls under
                            // the gem. s=1 mirrors x and the rotation.
                            double a = (200 + l * 28) * M_PI / 180;
                            double x = 32 + (s ? -1 : 1) * 17 * std::cos(a), y = 31 + 17 * std::sin(a) * -1;
                            b +=
                                F("<ellipse cx=\"%.1f\" cy=\"%.1f\" rx=\"4.5\" ry=\"2.4\" fill=\"%s\" stroke=\"%s\" "
                                  "stroke-width=\"1\" "
                                  "transform=\"rotate(%.0f %.1f %.1f)\"/>\n",
                                  x, y, pal::LeafHi, pal::Ink, (s ? -1 : 1) * (l * 28 + 20.0), x, y);
                        }
                } else if (pr.n == 1) {
                    b += GoldStar(defs, 28, 28, 12);
                    b += Mouse(38, 32);
                } else if (pr.n == 2) {
                    b += Frets(defs, 1);
                    b += Text(32, 48, 13, "SPACE", FontLabel, pal::Cream, "middle", 3);
                } else if (pr.n == 3) {
                    b += Chain(defs, 3);
                    b +=
                        F("<path d=\"M22,40 l6,5 l12,-11\" stroke=\"%s\" stroke-width=\"3.5\" fill=\"none\" "
                          "stroke-linecap=\"round\"/>\n",
                          pal::LeafHi);
                } else {  // a long note held to its end
                    // A translucent trail narrows from y 44 up to y 14, coloured with index 3 like
                    // the gem at its foot.
                    b += F("<path d=\"M27,44 L37,44 L34,14 L30,14 Z\" fill=\"%s\" opacity=\"0.8\"/>\n",
                           LineColor(3).c_str());
                    // Small stars at y 18, 27 and 36 run up the trail.
                    for (int s = 0; s < 3; ++s) b += GoldStar(defs, 32, 18 + s * 9, 3.2);
                    b += NoteGem(defs, 3, 32, 44, 18, 0.1, false);
                }
        }
        // The plaque is added last, so it covers the lower edge of the emblem.
        if (*pr.number) b += Number(pr.number);
        p.Svg(F("prizes/%s.png", pr.file), Doc(64, 64, b, defs));
    }
}

}  // namespace art
