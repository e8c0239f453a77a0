// The seven help pages (480 x 290): one rule each, shown with a diagram; the
// last one tells the keys and the controllers.
#include <cmath>

#include "artgen.h"
#include "game/geometry.h"

namespace art {
namespace {

// Every help page is a 480 x 290 document.
constexpr int W = 480, H = 290;

// Drawings that would run past the page's border are cut by this clip.
constexpr const char* kPageClip = "clip-path=\"url(#page)\"";

// Draws the frame, the title and the n / 7 counter, and adds the page clip to defs. The clip is
// inset 4 units, inside the frame's 2-wide stroke. kPageClip refers to it, so Page must be called
// on the same defs before anything is clipped.
std::string Page(std::string& defs, const std::string& title, int n) {
    std::string b;
    defs += F("<clipPath id=\"page\"><rect x=\"4\" y=\"4\" width=\"%d\" height=\"%d\" rx=\"12\"/></clipPath>\n", W - 8,
              H - 8);
    b +=
        F("<rect x=\"2\" y=\"2\" width=\"%d\" height=\"%d\" rx=\"14\" fill=\"%s\" stroke=\"%s\" stroke-width=\"2\"/>\n",
          W - 4, H - 4, LinGrad(defs, 0, 0, 0, 1, {{0, "#3a2a4c"}, {1, "#21182c"}}).c_str(), pal::Gold);
    b += Text(20, 40, 30, title, FontDisplay, pal::GoldHi, "start", 5);
    b += Text(W - 18, 36, 18, F("%d / 7", n), FontLabel, pal::StoneHi, "end", 3);
    return b;
}

// Lines of body text from (x, y).
std::string Body(double x, double y, const std::vector<std::string>& lines, double size = 19) {
    std::string b;
    // Baselines are 1.25 font sizes apart, which is 23.75 units at the default size of 19.
    for (size_t i = 0; i < lines.size(); ++i)
        b += Text(x, y + i * size * 1.25, size, lines[i], FontBody, pal::Cream, "start", 3);
    return b;
}

// A small neck in perspective: the real projection squeezed into the box.
struct Mini {
    double x, y, w, h;
    // Progress 10 to 88 is squeezed linearly into the box. A neck point at screen x 400 therefore
    // lands in the box's middle: with x 16 and w 200, at 116.
    Pt At(double wx, double progress) const {
        geo::Point q = geo::NeckPoint(float(wx), float(progress));
        // Screen region of the neck from progress 10 to 88: x 180..620, y 243..600.
        return {x + (q.x - 180) / 440 * w, y + (q.y - 243) / 357 * h};
    }
};

// The neck is a quad 3 units outside the outer lane edges, from progress 10 to 88. The five lines
// and the catch line are drawn over it, all inside the page clip.
std::string MiniNeck(std::string& defs, const Mini& m) {
    std::string b = F("<g %s>", kPageClip);
    Pt a = m.At(geo::LaneEdgeX[0] - 3, 10), c = m.At(geo::LaneEdgeX[5] + 3, 10);
    Pt d = m.At(geo::LaneEdgeX[5] + 3, 88), e = m.At(geo::LaneEdgeX[0] - 3, 88);
    b += F("<path d=\"M%.1f,%.1f L%.1f,%.1f L%.1f,%.1f L%.1f,%.1f Z\" fill=\"%s\" stroke=\"%s\" stroke-width=\"2\"/>\n",
           a.x, a.y, c.x, c.y, d.x, d.y, e.x, e.y, LinGrad(defs, 0, 0, 0, 1, {{0, "#2e1712"}, {1, "#6a3526"}}).c_str(),
           pal::Ink);
    for (int i = 0; i < 5; ++i) {
        Pt t = m.At(geo::LineX(i), 10), u = m.At(geo::LineX(i), 88);
        b += F("<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"%s\" stroke-width=\"2\"/>\n", t.x, t.y,
               u.x, u.y, LineColor(i).c_str());
    }
    Pt l = m.At(geo::LaneEdgeX[0] - 3, geo::CatchTime), r = m.At(geo::LaneEdgeX[5] + 3, geo::CatchTime);
    b += F("<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"#e9dcc0\" stroke-width=\"3\"/>\n", l.x, l.y,
           r.x, r.y);
    b += "</g>\n";
    return b;
}

std::string NoteOn(std::string& defs, const Mini& m, int line, double progress, bool starred, double size = 1) {
    Pt p = m.At(geo::LineX(line), progress);
    // 56 is the note gem's width in play. It is scaled by the item's perspective at that progress,
    // then by the box's share of the 440-unit neck, then by size. In the 200-wide box the share is
    // about 0.45, so a note at item scale 1 is about 25 wide.
    double w = 56 * geo::ItemScale(float(progress)) * m.w / 440 * size;
    return NoteGem(defs, line, p.x, p.y, w, 0.1, starred);
}

std::string PickOn(std::string& defs, const Mini& m, int line, int kind = 0) {
    Pt p = m.At(geo::LineX(line), geo::CatchTime);
    // The pick sits on its line at the catch point, its 54-unit height scaled the same way as the
    // notes.
    return Pick(defs, p.x, p.y, 54 * m.w / 440, kind);
}

std::string Key(double x, double y, const std::string& label, double w = 26, bool lit = false) {
    // A key cap 26 high, with a dark strip 4 high near its bottom as its shade. Lit keys are gold
    // instead of cream.
    return F("<rect x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"26\" rx=\"5\" fill=\"%s\" stroke=\"%s\" "
             "stroke-width=\"2\"/>"
             "<rect x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"4\" rx=\"2\" fill=\"#000\" opacity=\"0.25\"/>\n",
             x, y, w, lit ? pal::GoldHi : pal::Cream, pal::Ink, x + 2, y + 20, w - 4) +
           Text(x + w / 2, y + 18, 16, label, FontLabel, pal::Ink, "middle");
}

std::string Mouse(double x, double y, int lit) {  // lit: 0 none, 1 left, 2 right
    std::string b =
        F("<rect x=\"%.1f\" y=\"%.1f\" width=\"34\" height=\"50\" rx=\"17\" fill=\"%s\" stroke=\"%s\" "
          "stroke-width=\"2.5\"/>\n",
          x, y, pal::Cream, pal::Ink);
    // The lit half is the top quarter on one side of the seam: an arc from the top centre down to
    // the button line, closed by a straight line back.
    if (lit == 1)
        b += F("<path d=\"M%.1f,%.1f a17,17 0 0 0 -15.5,17 h15.5 Z\" fill=\"%s\"/>\n", x + 17, y + 1.5, pal::Red);
    if (lit == 2)
        b += F("<path d=\"M%.1f,%.1f a17,17 0 0 1 15.5,17 h-15.5 Z\" fill=\"%s\"/>\n", x + 17, y + 1.5, pal::Red);
    // A seam from the top down to y+19, and a crossline there, split off the two buttons.
    b +=
        F("<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"%s\" stroke-width=\"2\"/>"
          "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"%s\" stroke-width=\"2\"/>\n",
          x + 17, y, x + 17, y + 19, pal::Ink, x + 1, y + 19, x + 33, y + 19, pal::Ink);
    return b;
}

std::string Arrow(double x0, double y0, double x1, double y1) {
    // The shaft stops 6 units short of the tip so its round cap hides under the head. The head's
    // sides run 11 units back, at 0.45 radians on either side of the shaft.
    double a = std::atan2(y1 - y0, x1 - x0);
    return F(
        "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"%s\" stroke-width=\"3\" "
        "stroke-linecap=\"round\"/>"
        "<path d=\"M%.1f,%.1f L%.1f,%.1f L%.1f,%.1f Z\" fill=\"%s\"/>\n",
        x0, y0, x1 - 6 * std::cos(a), y1 - 6 * std::sin(a), pal::GoldHi, x1, y1, x1 - 11 * std::cos(a - 0.45),
        y1 - 11 * std::sin(a - 0.45), x1 - 11 * std::cos(a + 0.45), y1 - 11 * std::sin(a + 0.45), pal::GoldHi);
}

}  // namespace

void GenHelp(Pack& p) {
    // On pages that have a mini neck, it fills the left part, and the text columns start at x 236,
    // to its right.
    const Mini m{16, 60, 200, 200};
    // 1: the pick and the lines.
    {
        std::string defs, b = Page(defs, "The pick and the five lines", 1);
        b += MiniNeck(defs, m);
        b += NoteOn(defs, m, 1, 45, false) + NoteOn(defs, m, 3, 60, false) + NoteOn(defs, m, 2, 72, false);
        b += PickOn(defs, m, 2);
        Pt pk = m.At(geo::LineX(2), geo::CatchTime);
        // Two arrows point outward from either side of the pick, running from 16 to 62 units away
        // from it.
        b += Arrow(pk.x - 16, pk.y + 20, pk.x - 62, pk.y + 20) + Arrow(pk.x + 16, pk.y + 20, pk.x + 62, pk.y + 20);
        b += Body(236, 84, {"Move the mouse left and right:", "the pick slides across the five", "coloured lines."});
        b += Body(236, 170, {"Or use the keys, one per line:"});
        const char* keys[] = {"X", "C", "V", "N", "M"};
        // The keys sit 42 units apart from x 240, each 26 wide.
        for (int i = 0; i < 5; ++i) {
            b += Key(240 + i * 42, 184, keys[i]);
            // A bar in each line's colour under its key ties the key to that line.
            b += F("<rect x=\"%d\" y=\"214\" width=\"26\" height=\"5\" rx=\"2\" fill=\"%s\"/>\n", 240 + i * 42,
                   LineColor(i).c_str());
        }
        b += Body(236, 246, {"A note on the pick's line is caught", "by itself as it reaches the pick."}, 17);
        p.Svg("help/page_1.png", Doc(W, H, b, defs));
    }
    // 2: starred notes and clicks.
    {
        std::string defs, b = Page(defs, "Stars: click!", 2);
        b += MiniNeck(defs, m);
        b += NoteOn(defs, m, 2, 76, true, 1.2) + NoteOn(defs, m, 0, 55, true) + NoteOn(defs, m, 4, 40, false);
        b += PickOn(defs, m, 2);
        b += Mouse(236, 70, 1);
        b += Body(284, 84, {"Starred notes want a CLICK", "just as they reach the pick."});
        b += NoteGem(defs, 3, 256, 160, 40, 0.1, true);
        b += Body(284, 156, {"A clicked star scores up to 450", "and warms up the stone idols."});
        b += Body(236, 226, {"Caught without a click, a star is", "only worth a plain 100."}, 17);
        p.Svg("help/page_2.png", Doc(W, H, b, defs));
    }
    // 3: frets and the space bar.
    {
        std::string defs, b = Page(defs, "Frets: strum them", 3);
        b += MiniNeck(defs, m);
        Pt fp = m.At(geo::LineX(2), 70);
        // 320 is the fret's width at scale 1, shrunk by the perspective at progress 70 and by the
        // box's scale.
        double fw = 320 * geo::ItemScale(70) * m.w / 440;
        b += FretBar(defs, fp.x, fp.y, fw, 8);
        b += PickOn(defs, m, 0);
        b += Body(236, 84, {"A fret is a golden rope across", "the whole neck."});
        b += Mouse(236, 124, 1);
        b += Text(290, 156, 22, "or", FontLabel, pal::StoneHi, "start", 3);
        // A wide lit SPACE key, shown as the alternative to the click.
        b += Key(322, 134, "SPACE", 120, true);
        b += Body(
            236, 210,
            {"Click, or hold the space bar, as it", "passes the pick: any line will do.", "A fret scores up to 600!"},
            18);
        p.Svg("help/page_3.png", Doc(W, H, b, defs));
    }
    // 4: long notes and melodies.
    {
        std::string defs, b = Page(defs, "Long notes and melodies", 4);
        b += MiniNeck(defs, m);
        // A long note being held: its tail with stars runs into the pick on line 1.
        const double head = geo::CatchTime;
        Pt t1 = m.At(geo::LineX(1) - 4, 40), t2 = m.At(geo::LineX(1) + 4, 40);
        Pt h1 = m.At(geo::LineX(1) - 5, head), h2 = m.At(geo::LineX(1) + 5, head);
        b += F("<path d=\"M%.1f,%.1f L%.1f,%.1f L%.1f,%.1f L%.1f,%.1f Z\" fill=\"%s\" opacity=\"0.75\"/>\n", h1.x, h1.y,
               h2.x, h2.y, t2.x, t2.y, t1.x, t1.y, LineColor(1).c_str());
        for (double pr : {48.0, 58.0, 68.0}) {
            // The tail stars at 48, 58 and 68 alternate 1.5 units either side of the line, with
            // the one at 58 on the right.
            Pt s = m.At(geo::LineX(1) + (pr == 58 ? 1.5 : -1.5), pr);
            b += GoldStar(defs, s.x, s.y, 4.5);
        }
        b += PickOn(defs, m, 1);
        // A melody: three notes linked by bands, the same colours as the circles beside it.
        const int mel[3] = {3, 4, 3};
        // The progress of each melody note, nearest first; mel holds their lines.
        const double at[3] = {76, 65, 54};
        // The bands are drawn before the notes, so the notes cover the band ends.
        for (int i = 0; i < 2; ++i) {
            Pt a = m.At(geo::LineX(mel[i]), at[i]), c = m.At(geo::LineX(mel[i + 1]), at[i + 1]);
            b +=
                F("<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"%s\" stroke-width=\"6\" "
                  "stroke-linecap=\"round\" "
                  "opacity=\"0.75\"/>\n",
                  a.x, a.y, c.x, c.y, LineColor(mel[i]).c_str());
        }
        // The notes are drawn from the farthest to the nearest, so the larger near note overlaps
        // the others.
        for (int i = 2; i >= 0; --i) b += NoteOn(defs, m, mel[i], at[i], false, 1.4);
        b += Body(
            236, 76,
            {"Long notes: keep the pick on the line", "while the tail runs in. Each star", "on the tail adds points."},
            18);
        // One circle at full opacity and two dimmed ones show a melody that is partly caught.
        for (int i = 0; i < 3; ++i)
            b += F(
                "<circle cx=\"%d\" cy=\"170\" r=\"10\" fill=\"%s\" stroke=\"%s\" stroke-width=\"2\" opacity=\"%s\"/>\n",
                252 + i * 26, LineColor(mel[i]).c_str(), pal::Ink, i < 1 ? "1" : "0.45");
        b += Body(236, 208,
                  {"Melodies: bands link their notes and", "a row of circles fills up at the top.",
                   "Catch every one for a bonus!"},
                  18);
        p.Svg("help/page_4.png", Doc(W, H, b, defs));
    }
    // 5: warm-up, multipliers and the gold rush.
    {
        std::string defs, b = Page(defs, "Warm up the idols", 5);
        // The warm-up scale from cold (0) to 50: the idols' eyes light up on the
        // way to 20, the sky turns blue and then gold, points double at 30, and
        // at 40 they are quadrupled as the gold rush begins.
        const double x0 = 30, x1 = 450, y = 112;
        // X maps a warm-up value from 0 to 50 onto the bar, with 30 units of margin at each end:
        // X(v) = 60 + v * 7.2, so X(30) is 276 and X(40) is 348.
        auto X = [&](double v) { return x0 + 30 + v / 50 * (x1 - x0 - 60); };
        // Frac turns a position back into 0..1 along the bar, for the gradient stops. Frac(20),
        // for example, is (204 - 30) / 420, about 0.41.
        auto Frac = [&](double v) { return (X(v) - x0) / (x1 - x0); };
        b += F(
            "<rect x=\"%.0f\" y=\"%.0f\" width=\"%.0f\" height=\"18\" rx=\"9\" fill=\"%s\" stroke=\"%s\" "
            "stroke-width=\"2.5\"/>\n",
            x0, y, x1 - x0,
            LinGrad(
                defs, 0, 0, 1, 0,
                {{0, "#2a3a6a"}, {Frac(20), "#3f8ad0"}, {Frac(30), "#e0e8f0"}, {Frac(40), pal::Gold}, {1, pal::GoldHi}})
                .c_str(),
            pal::Ink);
        struct Step {
            double at;
            const char* what;
            const char* second;
        };
        const Step steps[] = {{8, "eyes light up", ""}, {30, "x2", ""}, {40, "x4", "GOLD RUSH"}};
        for (auto& s : steps) {
            double x = X(s.at);
            // Only steps at 20 or more get a tick, so the eyes' step at 8 is labelled without one.
            if (s.at >= 20)
                b += F("<line x1=\"%.1f\" y1=\"%.0f\" x2=\"%.1f\" y2=\"%.0f\" stroke=\"%s\" stroke-width=\"2\"/>\n", x,
                       y - 6, x, y + 24, pal::Ink);
            b += Text(x, y + 44, 18, s.what, FontLabel, pal::GoldHi, "middle", 3);
            if (*s.second) b += Text(x, y + 64, 18, s.second, FontLabel, pal::GoldHi, "middle", 3);
        }
        // A silver pick above x2 and a gold one above x4, each 40 high.
        b += Pick(defs, X(30), 76, 40, 1) + Pick(defs, X(40), 76, 40, 2);
        b += Body(24, 204,
                  {"Every star you click and every fret you strum warms up the idols:",
                   "their eyes light up, then you score x2, then x4 with the GOLD RUSH,",
                   "when the sky turns gold and every note shines. A missed star or",
                   "fret cools them down, and they cool off slowly by themselves."},
                  17);
        p.Svg("help/page_5.png", Doc(W, H, b, defs));
    }
    // 6: misses and pausing.
    {
        std::string defs, b = Page(defs, "Misses and pausing", 6);
        b += Body(24, 84, {"A missed note flashes red on its line and", "mutes the guitar until your next catch."});
        // A red dot with a cream cross beside the text stands for a miss.
        b +=
            F("<circle cx=\"420\" cy=\"96\" r=\"20\" fill=\"#ff3020\" opacity=\"0.6\"/>"
              "<path d=\"M410,86 L430,106 M430,86 L410,106\" stroke=\"%s\" stroke-width=\"5\" "
              "stroke-linecap=\"round\"/>\n",
              pal::Cream);
        b += Body(24, 172, {"To pause:"});
        // The right button is lit (2) for pausing.
        b += Mouse(110, 140, 2);
        b += Text(164, 172, 20, "right click,", FontLabel, pal::Cream, "start", 3);
        b +=
            Key(258, 150, "Esc", 40) + Text(306, 170, 20, "or", FontLabel, pal::Cream, "start", 3) + Key(330, 150, "P");
        b += Body(
            24, 232,
            {"The pause menu lets you resume, read this help again,", "go back to the main menu or leave the islands."},
            18);
        p.Svg("help/page_6.png", Doc(W, H, b, defs));
    }
    // 7: the keyboard in the menus, gamepads and guitars.
    {
        std::string defs, b = Page(defs, "Keys and controllers", 7);
        // Return is the lit key, since it stands for choosing.
        b += Key(24, 62, "Tab", 44) + Key(76, 62, "Return", 74, true) + Key(158, 62, "Space", 70) +
             Key(236, 62, "Esc", 40);
        b += Body(24, 110, {"Menus: the arrows and Tab move, Return chooses,", "Esc goes back."}, 17);
        b += Body(24, 164, {"Gamepad: the d-pad or the stick moves the pick,", "A or a trigger clicks, Start pauses."},
                  17);
        b += Body(24, 218, {"Guitar: hold a fret for its line, strum to click."}, 17);
        b += Body(24, 258, {"Options, Controls: choose your own keys and buttons."}, 17);
        p.Svg("help/page_7.png", Doc(W, H, b, defs));
    }
}

}  // namespace art
