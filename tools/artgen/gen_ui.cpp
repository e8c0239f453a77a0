// Scope "Menu", window part: the dialog frame and its decorations, form
// controls, dialog buttons, window titles and the results window's pictures.
#include <cmath>

#include "artgen.h"

namespace art {

// Declared here so GenUi can draw the dialog buttons with it. It is called below with an empty
// word, and with on set for the hover and pressed states.
std::string StoneButton(std::string& defs, double w, double h, const std::string& word, bool on, double size = 0);

namespace {

// Gives three vertical stops for a button face. The on state runs from its first stop through Gold
// to GoldDeep, and the off state from StoneHi through Stone to StoneDark, with the middle colour
// at 0.5 in both.
Stops StoneStops(bool on) {
    return on ? Stops{{0, "#fff3c4"}, {0.5, pal::Gold}, {1, pal::GoldDeep}}
              : Stops{{0, pal::StoneHi}, {0.5, pal::Stone}, {1, pal::StoneDark}};
}

// Draws a circle button in a size x size square: a shadow disc 2.5 lower, the face with StoneStops
// and an Ink outline, and a white ring 4 units inside. For size 72, c = 36 and r = 32, so the
// shadow's lowest point is 36 + 2.5 + 32 = 70.5 and stays inside the picture.
std::string RoundButton(std::string& defs, double size, bool on, const std::string& icon) {
    double c = size / 2, r = size / 2 - 4;
    std::string b;
    b += F("<circle cx=\"%.1f\" cy=\"%.1f\" r=\"%.1f\" fill=\"#000\" opacity=\"0.35\"/>\n", c, c + 2.5, r);
    b += F("<circle cx=\"%.1f\" cy=\"%.1f\" r=\"%.1f\" fill=\"%s\" stroke=\"%s\" stroke-width=\"3\"/>\n", c, c, r,
           LinGrad(defs, 0, 0, 0, 1, StoneStops(on)).c_str(), pal::Ink);
    b +=
        F("<circle cx=\"%.1f\" cy=\"%.1f\" r=\"%.1f\" fill=\"none\" stroke=\"#fff\" stroke-width=\"1.5\" "
          "opacity=\"0.45\"/>\n",
          c, c, r - 4);
    // The icon is appended last, so it is drawn over the face. Its coordinates are the picture's
    // own, from (0, 0), not relative to the centre.
    b += icon;
    return b;
}

// Draws a title ribbon. The two ends reach 34 units in from x = 4 and from w - 4, while the panel
// starts 24 in from each side. Because the panel is drawn after the ends, it covers their inner 14
// units.
std::string Banner(std::string& defs, const std::string& text, double w, double h, double size) {
    std::string b;
    // Ribbon ends.
    for (int s = 0; s < 2; ++s) {
        // s = 0 is the left end, growing right (d = 1); s = 1 mirrors it from w - 4. Each end is a
        // pentagon from 0.3h to 0.92h with a notch point 12 units in at 0.61h. For h = 66 that is
        // y 19.8 to 60.72, with the notch at 40.26.
        double x = s ? w - 4 : 4, d = s ? -1 : 1;
        b +=
            F("<path d=\"M%.1f,%.1f L%.1f,%.1f L%.1f,%.1f L%.1f,%.1f L%.1f,%.1f Z\" fill=\"%s\" stroke=\"%s\" "
              "stroke-width=\"2.5\" "
              "stroke-linejoin=\"round\"/>\n",
              x, h * 0.3, x + d * 34, h * 0.3, x + d * 34, h * 0.92, x, h * 0.92, x + d * 12, h * 0.61, pal::Rose,
              pal::Ink);
    }
    // The panel leaves 14 units below it for its shadow, which StonePanel offsets 5 down. For h =
    // 66 the panel spans y 4..56, its shadow reaches 61, and the corner radius is 52 / 2.6 = 20.
    b += StonePanel(defs, 24, 4, w - 48, h - 14, (h - 14) / 2.6, 2);
    // The baseline sits 0.28 of the font size below the middle. For h = 66 and size 38 that puts
    // it at 33 + 10.64 = 43.64.
    b += Text(w / 2, h / 2 + size * 0.28, size, text, FontDisplay, pal::GoldHi, "middle", size * 0.14, pal::Ink);
    return b;
}

}  // namespace

// Each block builds its own defs and body strings, so gradients named in one picture's defs never
// reach another's Doc. It then saves the result under the file name given to p.Svg.
void GenUi(Pack& p) {
    // The dialog frame: 96 x 96, cut into 32 x 32 tiles; edges and centre tile seamlessly.
    // The panel is solid: even a few per cent of a bright button under a dark
    // window shows through as a ghost.
    {
        std::string defs, b;
        // The solid fill spans 8..88 and lies under the 11-wide wood stroke. That stroke is
        // centred on 6.5 and so covers 1..12 on each side, leaving no transparent gap between
        // border and centre.
        b += "<rect x=\"8\" y=\"8\" width=\"80\" height=\"80\" fill=\"#261b30\"/>\n";
        // Places one diamond per 32 x 32 tile, centred at (16, 16) of that tile. The path starts
        // at the top point, 6 above the centre. Every tile, whether it is cut from an edge or from
        // the centre, therefore carries the same diamond.
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 3; ++x)
                b += F("<path d=\"M%d,%d l6,6 l-6,6 l-6,-6 Z\" fill=\"#4a3656\" opacity=\"0.6\"/>\n", x * 32 + 16,
                       y * 32 + 10);
        // The gradient runs from y 0 to 96 with equal end stops, so the top band (y 1..12) and the
        // bottom band (84..95) get matching colours.
        b +=
            F("<rect x=\"6.5\" y=\"6.5\" width=\"83\" height=\"83\" rx=\"9\" fill=\"none\" stroke=\"%s\" "
              "stroke-width=\"11\"/>\n",
              LinGradU(defs, 0, 0, 0, 96, {{0, "#7a4a30"}, {0.5, "#5a3322"}, {1, "#7a4a30"}}).c_str());
        // Centred on 1.5 with width 3, this outline fills the outermost 3 units of the 96-unit
        // picture.
        b +=
            F("<rect x=\"1.5\" y=\"1.5\" width=\"93\" height=\"93\" rx=\"13\" fill=\"none\" stroke=\"%s\" "
              "stroke-width=\"3\"/>\n",
              pal::Ink);
        // This gold line at 12.5 and the Ink line at 14.5 below trace the inside of the wood band.
        // Both lie within 32 units of each side, so they fall wholly in the edge tiles.
        b +=
            F("<rect x=\"12.5\" y=\"12.5\" width=\"71\" height=\"71\" rx=\"4\" fill=\"none\" stroke=\"%s\" "
              "stroke-width=\"2\"/>\n",
              pal::Gold);
        b +=
            F("<rect x=\"14.5\" y=\"14.5\" width=\"67\" height=\"67\" rx=\"3\" fill=\"none\" stroke=\"%s\" "
              "stroke-width=\"1.5\" opacity=\"0.8\"/>\n",
              pal::Ink);
        // A stud in the middle of every edge tile, so the studs repeat along the edges.
        for (auto [x, y] : {std::pair{48, 6}, {48, 90}, {6, 48}, {90, 48}})
            b += F("<circle cx=\"%d\" cy=\"%d\" r=\"2.6\" fill=\"%s\" stroke=\"%s\" stroke-width=\"1\"/>\n", x, y,
                   pal::GoldHi, pal::Ink);
        // Gems on the corners.
        for (auto [x, y] : {std::pair{9, 9}, {87, 9}, {9, 87}, {87, 87}})
            b += F("<circle cx=\"%d\" cy=\"%d\" r=\"6\" fill=\"%s\" stroke=\"%s\" stroke-width=\"2\"/>\n", x, y,
                   RadGrad(defs, 0.5, 0.5, 0.6, {{0, "#ffffff"}, {0.4, "#5fe0d0"}, {1, "#1a6a6a"}}, 0.35, 0.3).c_str(),
                   pal::Ink);
        p.Svg("ui/dialog.png", Doc(96, 96, b, defs));
    }
    // Decorations centred on the frame's edges.
    {
        std::string defs, b;
        // A carved band, not a crest, and eyes a little closer together than the
        // picture's height would allow otherwise: the whole head, crown to chin,
        // stays inside the 46-unit picture.
        b += IdolHead(defs, {51, 20}, {69, 20}, 0, pal::Stone, pal::StoneDark, 0.8);
        // The wings go into their own string so they can be put before the head in the document,
        // which lets the head cover their roots.
        std::string wings;
        for (int s = 0; s < 2; ++s) {
            // s = 0 is the left wing, rooted at x = 40 and mirrored by d = -1; s = 1 is the right
            // wing at x = 80. The relative curves end back at the root: across, 36 - 8 - 28 = 0,
            // and down, -4 + 14 - 10 = 0. The widest point is 36 out, giving 4..116 inside the 120
            // width.
            double d = s ? 1 : -1, x = 60 + d * 20;
            wings +=
                F("<path d=\"M%.1f,19 q%.1f,-10 %.1f,-4 q%.1f,6 %.1f,14 q%.1f,-2 %.1f,-10 Z\" fill=\"%s\" "
                  "stroke=\"%s\" stroke-width=\"2\"/>\n",
                  x, d * 20, d * 36, d * -4, d * -8, d * -12, d * -28, pal::Leaf, pal::Ink);
        }
        p.Svg("ui/dialog_up.png", Doc(120, 46, wings + b, defs));
    }
    {
        std::string defs, b;
        // The curve is stroked twice, 7 wide in Ink and then 3.5 wide in gold, which gives an
        // outlined cord. Its two quadratics meet at (35, 13), where the gem is drawn.
        b +=
            F("<path d=\"M6,13 Q20,2 35,13 Q50,24 64,13\" stroke=\"%s\" stroke-width=\"7\" fill=\"none\" "
              "stroke-linecap=\"round\"/>\n",
              pal::Ink);
        b +=
            F("<path d=\"M6,13 Q20,2 35,13 Q50,24 64,13\" stroke=\"%s\" stroke-width=\"3.5\" fill=\"none\" "
              "stroke-linecap=\"round\"/>\n",
              pal::Gold);
        b += F("<circle cx=\"35\" cy=\"13\" r=\"8\" fill=\"%s\" stroke=\"%s\" stroke-width=\"2.5\"/>\n",
               RadGrad(defs, 0.5, 0.5, 0.6, {{0, "#ffffff"}, {0.4, "#5fe0d0"}, {1, "#1a6a6a"}}, 0.35, 0.3).c_str(),
               pal::Ink);
        p.Svg("ui/dialog_down.png", Doc(70, 26, b, defs));
    }
    // Both passes draw the same picture; only the file name differs.
    for (int s = 0; s < 2; ++s) {
        std::string defs, b;
        b +=
            F("<rect x=\"4\" y=\"4\" width=\"16\" height=\"56\" rx=\"8\" fill=\"%s\" stroke=\"%s\" "
              "stroke-width=\"2.5\"/>\n",
              LinGrad(defs, 0, 0, 1, 0, StoneStops(false)).c_str(), pal::Ink);
        // The studs sit at y 18, 32 and 46, symmetric about the rail's middle (4 + 56 / 2 = 32),
        // and only the middle one is GoldHi.
        for (int i = 0; i < 3; ++i)
            b += F("<circle cx=\"12\" cy=\"%d\" r=\"3\" fill=\"%s\" stroke=\"%s\" stroke-width=\"1\"/>\n", 18 + i * 14,
                   i == 1 ? pal::GoldHi : pal::StoneDark, pal::Ink);
        p.Svg(s ? "ui/dialog_right.png" : "ui/dialog_left.png", Doc(24, 64, b, defs));
    }
    // Form controls.
    {
        std::string defs, b;
        b +=
            F("<rect x=\"1.5\" y=\"1.5\" width=\"257\" height=\"15\" rx=\"7.5\" fill=\"%s\" stroke=\"%s\" "
              "stroke-width=\"3\"/>\n",
              LinGrad(defs, 0, 0, 0, 1, {{0, "#1a1218"}, {1, pal::StoneDark}}).c_str(), pal::Ink);
        p.Svg("ui/scroll_empty.png", Doc(260, 18, b, defs));
        std::string d2, b2;
        // Uses the same rounded rect as the empty track, with gold stops in place of the dark
        // ones, so the two pictures have identical outlines.
        b2 +=
            F("<rect x=\"1.5\" y=\"1.5\" width=\"257\" height=\"15\" rx=\"7.5\" fill=\"%s\" stroke=\"%s\" "
              "stroke-width=\"3\"/>\n",
              LinGrad(d2, 0, 0, 0, 1, {{0, pal::GoldHi}, {0.5, pal::Gold}, {1, pal::GoldDeep}}).c_str(), pal::Ink);
        // A 3-unit white strip 3 units below the track's top edge, kept 8 units in from each end.
        b2 += "<rect x=\"8\" y=\"4\" width=\"244\" height=\"3\" rx=\"1.5\" fill=\"#fff\" opacity=\"0.6\"/>\n";
        p.Svg("ui/scroll_full.png", Doc(260, 18, b2, d2));
        // With size 32, RoundButton gives c = 16 and r = 12 and draws no icon. The gold dot is
        // appended afterwards, which puts it on top in the same way an icon would be.
        std::string d3, b3 = RoundButton(d3, 32, false, "");
        b3 += F("<circle cx=\"16\" cy=\"16\" r=\"5\" fill=\"%s\" stroke=\"%s\" stroke-width=\"1.5\"/>\n", pal::Gold,
                pal::Ink);
        p.Svg("ui/scroll_marker.png", Doc(32, 32, b3, d3));
        for (bool on : {false, true}) {
            std::string d4, b4;
            b4 +=
                F("<rect x=\"3\" y=\"3\" width=\"26\" height=\"26\" rx=\"6\" fill=\"%s\" stroke=\"%s\" "
                  "stroke-width=\"3\"/>\n",
                  LinGrad(d4, 0, 0, 0, 1, {{0, "#1a1218"}, {1, pal::StoneDark}}).c_str(), pal::Ink);
            // The tick is stroked twice, 7 wide in Ink under 3.5 wide in gold, which outlines it.
            if (on) {
                b4 +=
                    F("<path d=\"M8,16 L14,23 L26,6\" stroke=\"%s\" stroke-width=\"7\" fill=\"none\" "
                      "stroke-linecap=\"round\" stroke-linejoin=\"round\"/>\n",
                      pal::Ink);
                b4 +=
                    F("<path d=\"M8,16 L14,23 L26,6\" stroke=\"%s\" stroke-width=\"3.5\" fill=\"none\" "
                      "stroke-linecap=\"round\" stroke-linejoin=\"round\"/>\n",
                      pal::Gold);
            }
            p.Svg(on ? "ui/checkbox_on.png" : "ui/checkbox_off.png", Doc(32, 32, b4, d4));
        }
    }
    // Dialog buttons (their caption is drawn over them): normal, hover and pressed.
    for (int k = 0; k < 3; ++k) {
        std::string defs, b = StoneButton(defs, 170, 48, "", k > 0);
        // The pressed state is the lit face with a 20% black rounded rect laid over it.
        if (k == 2)
            b += "<rect x=\"2\" y=\"2\" width=\"166\" height=\"41\" rx=\"20\" fill=\"#000\" opacity=\"0.2\"/>\n";
        p.Svg(k == 0 ? "ui/button.png" : (k == 1 ? "ui/button_on.png" : "ui/button_down.png"), Doc(170, 48, b, defs));
    }
    // Window titles.
    struct Lab {
        // Base name only; the ui/ folder and .png extension are added when saving.
        const char* file;
        const char* text;
        // Picture width, which also sets the ribbon's length in Banner. Every title shares height
        // 66 and font size 38.
        double w;
    };
    const Lab labels[] = {{"label_options", "Options", 300},        {"label_quit", "Quit?", 240},
                          {"label_players", "Players", 300},        {"label_help", "How to play", 340},
                          {"label_result", "Level complete!", 400}, {"label_story_end", "Bravo!", 260}};
    for (auto& l : labels) {
        std::string defs, b = Banner(defs, l.text, l.w, 66, 38);
        // Every width in the table is whole, so int(l.w) loses nothing.
        p.Svg(F("ui/%s.png", l.file), Doc(int(l.w), 66, b, defs));
    }
    // Results window: menu, replay and next buttons.
    for (bool on : {false, true}) {
        // The icons share these two colours. The lit state only swaps fill for a paler value and
        // switches the face stops through on.
        const char* ink = pal::Ink;
        const char* fill = on ? "#fffbe8" : pal::Cream;
        // The menu icon is drawn in the 72-unit picture's coordinates: a filled mound, a curved
        // trunk up to (38, 20), four frond strokes from that point, and a wave line below.
        std::string d1,
            b1 = RoundButton(
                d1, 72, on,
                F("<path d=\"M22,46 Q36,30 50,46 Z\" fill=\"%s\" stroke=\"%s\" stroke-width=\"2.5\"/>"
                  "<path d=\"M36,40 Q34,28 38,20\" stroke=\"%s\" stroke-width=\"3\" fill=\"none\"/>"
                  "<path d=\"M38,20 q-10,-2 -14,4 M38,20 q10,-2 14,4 M38,20 q-4,-8 -10,-8 M38,20 q4,-8 10,-8\" "
                  "stroke=\"%s\" stroke-width=\"3.5\" fill=\"none\" stroke-linecap=\"round\"/>"
                  "<path d=\"M18,52 q9,-4 18,0 t18,0\" stroke=\"%s\" stroke-width=\"3\" fill=\"none\"/>\n",
                  fill, ink, ink, pal::Leaf, "#2a78a8"));
        p.Svg(on ? "ui/result_menu_on.png" : "ui/result_menu.png", Doc(72, 72, b1, d1));
        // The circular arc is stroked 9 wide in ink and then 4.5 wide in fill, giving an outlined
        // arrow. Its head is the triangle near the arc's start at (50, 30).
        std::string d2, b2 = RoundButton(d2, 72, on,
                                         F("<path d=\"M50,30 A16,16 0 1 0 52,44\" stroke=\"%s\" stroke-width=\"9\" "
                                           "fill=\"none\" stroke-linecap=\"round\"/>"
                                           "<path d=\"M50,30 A16,16 0 1 0 52,44\" stroke=\"%s\" stroke-width=\"4.5\" "
                                           "fill=\"none\" stroke-linecap=\"round\"/>"
                                           "<path d=\"M42,28 L54,30 L54,17 Z\" fill=\"%s\" stroke=\"%s\" "
                                           "stroke-width=\"2\" stroke-linejoin=\"round\"/>\n",
                                           ink, fill, fill, ink));
        p.Svg(on ? "ui/result_replay_on.png" : "ui/result_replay.png", Doc(72, 72, b2, d2));
        std::string d3,
            b3 = RoundButton(
                d3, 72, on,
                F("<path d=\"M24,28 L38,28 L38,18 L54,36 L38,54 L38,44 L24,44 Z\" fill=\"%s\" stroke=\"%s\" "
                  "stroke-width=\"3\" stroke-linejoin=\"round\"/>\n",
                  fill, ink));
        p.Svg(on ? "ui/result_next_on.png" : "ui/result_next.png", Doc(72, 72, b3, d3));
        // Each help arrow sits on a 48-unit button centred at 24. The left triangle (30, 14 / 14,
        // 24 / 30, 34) is the right one (18, 14 / 34, 24 / 18, 34) mirrored about x = 24: 48 - 18
        // = 30 and 48 - 34 = 14.
        for (int s = 0; s < 2; ++s) {
            std::string d4, arrow = s ? "M18,14 L34,24 L18,34 Z" : "M30,14 L14,24 L30,34 Z";
            std::string b4 = RoundButton(
                d4, 48, on,
                F("<path d=\"%s\" fill=\"%s\" stroke=\"%s\" stroke-width=\"2.5\" stroke-linejoin=\"round\"/>\n",
                  arrow.c_str(), fill, ink));
            p.Svg(F("ui/help_%s%s.png", s ? "right" : "left", on ? "_on" : ""), Doc(48, 48, b4, d4));
        }
    }
    {
        // The star's centre sits at (22, 23), one unit below the middle of the 44-unit picture.
        // The filled star's shadow is drawn 0.1 r = 2 units lower, and this offset gives it room.
        std::string defs, b = GoldStar(defs, 22, 23, 20);
        p.Svg("ui/result_star.png", Doc(44, 44, b, defs));
        std::string d2, b2 = GoldStar(d2, 22, 23, 20, true);
        p.Svg("ui/result_star_empty.png", Doc(44, 44, b2, d2));
        std::string d3, b3;
        // The ribbon's ends are cut by notch points at x = 14 and x = 116, each 8 units in from
        // the corners.
        b3 +=
            F("<path d=\"M6,14 L124,14 L116,30 L124,46 L6,46 L14,30 Z\" fill=\"%s\" stroke=\"%s\" stroke-width=\"3\" "
              "stroke-linejoin=\"round\"/>\n",
              LinGrad(d3, 0, 0, 0, 1, {{0, "#ff7a8a"}, {1, "#a8284a"}}).c_str(), pal::Ink);
        b3 += Text(65, 39, 26, "New best!", FontDisplay, pal::GoldHi, "middle", 4.5, pal::Ink);
        // The small star overlaps the ribbon's upper right corner.
        b3 += F("<polygon points=\"%s\" fill=\"%s\" stroke=\"%s\" stroke-width=\"1.5\"/>\n",
                StarPoints(118, 12, 9, 4).c_str(), pal::GoldHi, pal::Ink);
        p.Svg("ui/result_hiscore.png", Doc(130, 56, b3, d3));
    }
}

}  // namespace art
