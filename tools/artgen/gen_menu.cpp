// Scope "Menu", main menu part: the landscape, its animals and sun, the
// statues' eyes, the frame, the logo and the buttons; and the splash pictures.
#include <cmath>

#include "artgen.h"
#include "game/geometry.h"
#include "scene.h"

namespace art {

// A carved stone button face with an optional word; `on` is the lit hover face.
std::string StoneButton(std::string& defs, double w, double h, const std::string& word, bool on, double size = 0) {
    std::string b;
    // The corner radius is 42% of the height, so h = 66 gives 27.72 and h = 52 gives 21.84.
    double r = h * 0.42;
    // The shadow starts 3 px below the face and reaches y = h - 2. This leaves a dark rim under
    // the face, which ends at h - 5.
    b += F("<rect x=\"3\" y=\"5\" width=\"%.1f\" height=\"%.1f\" rx=\"%.1f\" fill=\"#000\" opacity=\"0.35\"/>\n", w - 6,
           h - 7, r);
    // The lit face uses gold stops and the plain face uses stone stops. Both go through the same
    // LinGrad call, so each face adds one gradient to defs.
    Stops st = on ? Stops{{0, "#fff3c4"}, {0.45, pal::Gold}, {1, pal::GoldDeep}}
                  : Stops{{0, pal::StoneHi}, {0.5, pal::Stone}, {1, pal::StoneDark}};
    b +=
        F("<rect x=\"2\" y=\"2\" width=\"%.1f\" height=\"%.1f\" rx=\"%.1f\" fill=\"%s\" stroke=\"%s\" "
          "stroke-width=\"3\"/>\n",
          w - 4, h - 7, r, LinGrad(defs, 0, 0, 0, 1, st).c_str(), pal::Ink);
    // The highlight rim is inset about 5 px on each side, and its radius is r - 4 but never below
    // 2.
    b +=
        F("<rect x=\"7\" y=\"6\" width=\"%.1f\" height=\"%.1f\" rx=\"%.1f\" fill=\"none\" stroke=\"#fff\" "
          "stroke-width=\"1.5\" "
          "opacity=\"0.45\"/>\n",
          w - 14, h - 16, std::max(2.0, r - 4));
    // Carved notches at both ends.
    for (int s = 0; s < 2; ++s) {
        // Each notch is a diamond 18 px in from its end. It runs from 0.22h down to 0.66h and is
        // 10 px wide. For h = 52 it spans y 11.44 to 34.32.
        double x = s ? w - 18 : 18;
        b += F("<path d=\"M%.1f,%.1f l-5,%.1f l5,%.1f l5,-%.1f Z\" fill=\"%s\" opacity=\"0.7\"/>\n", x, h * 0.22,
               h * 0.22, h * 0.22, h * 0.22, on ? pal::GoldDeep : pal::StoneDeep);
    }
    // An empty word leaves a blank face, which is how btn_big and btn_small are drawn.
    if (!word.empty()) {
        // The font size defaults to 58% of the height, so h = 52 gives 30.16. The baseline is
        // lowered by 0.32 × fs to centre the letters, and the outline width is 0.16 × fs.
        double fs = size > 0 ? size : h * 0.58;
        b += Text(w / 2, h * 0.5 + fs * 0.32, fs, word, FontLabel, on ? "#fffbe8" : pal::Cream, "middle", fs * 0.16,
                  on ? "#6a2e08" : pal::Ink);
    }
    return b;
}

namespace {

// Whale, Bird and Canoe each return a finished document without defs, because none of them uses a
// gradient.
std::string Whale() {
    std::string b;
    b +=
        F("<path d=\"M6,22 Q10,8 34,8 Q56,8 62,18 Q66,24 58,26 L20,28 Q8,28 6,22 Z\" fill=\"#3a4a78\" stroke=\"%s\" "
          "stroke-width=\"2.5\"/>\n",
          pal::Ink);
    b +=
        F("<path d=\"M58,20 Q66,10 70,6 Q70,14 66,20 Q72,22 70,28 Q64,24 58,24 Z\" fill=\"#3a4a78\" stroke=\"%s\" "
          "stroke-width=\"2\"/>\n",
          pal::Ink);
    b += "<path d=\"M10,22 Q30,27 56,22\" stroke=\"#8aa0d0\" stroke-width=\"2\" fill=\"none\"/>\n";
    b += F("<circle cx=\"16\" cy=\"16\" r=\"1.8\" fill=\"%s\"/>\n", pal::Ink);
    b += "<path d=\"M30,7 q-4,-4 -8,-3 M30,7 q0,-5 2,-7 M30,7 q4,-4 8,-3\" stroke=\"#d8f0ff\" stroke-width=\"2\" "
         "fill=\"none\" stroke-linecap=\"round\"/>\n";
    // The wave line is one quadratic curve followed by smooth t repeats, each adding 16 px to the
    // right.
    b += "<path d=\"M2,30 q8,-3 16,0 t16,0 t16,0 t16,0 t16,0\" stroke=\"#9ec8e8\" stroke-width=\"2\" fill=\"none\" "
         "opacity=\"0.8\"/>\n";
    return Doc(72, 34, b);
}

std::string Bird() {
    std::string b;
    b +=
        F("<path d=\"M2,12 Q12,0 22,10 Q32,0 42,12 Q32,6 22,14 Q12,6 2,12 Z\" fill=\"#2a1e36\" stroke=\"%s\" "
          "stroke-width=\"1.5\"/>\n",
          pal::Ink);
    b += "<path d=\"M22,10 l4,3 l-4,1 Z\" fill=\"#f0a040\"/>\n";
    return Doc(44, 20, b);
}

std::string Canoe() {
    std::string b;
    b += F("<path d=\"M28,6 L28,40 L50,38 Q44,20 28,6 Z\" fill=\"#f3e0b8\" stroke=\"%s\" stroke-width=\"2\"/>\n",
           pal::Ink);
    b += "<path d=\"M31,16 L44,30\" stroke=\"#c0532a\" stroke-width=\"3\"/>\n";
    b += F("<line x1=\"28\" y1=\"4\" x2=\"28\" y2=\"42\" stroke=\"%s\" stroke-width=\"2.5\"/>\n", pal::Ink);
    b +=
        F("<path d=\"M2,40 L62,40 Q58,48 48,48 L14,48 Q6,48 2,40 Z\" fill=\"#7a3a22\" stroke=\"%s\" "
          "stroke-width=\"2\"/>\n",
          pal::Ink);
    b += F("<path d=\"M10,40 L8,34 M54,40 L56,34 M8,34 L56,34\" stroke=\"%s\" stroke-width=\"2\" fill=\"none\"/>\n",
           pal::Ink);
    b += "<path d=\"M0,50 q8,-3 16,0 t16,0 t16,0 t16,0\" stroke=\"#9ec8e8\" stroke-width=\"2\" fill=\"none\" "
         "opacity=\"0.8\"/>\n";
    return Doc(64, 52, b);
}

// Lit almond eyes of a statue, drawn at the eye picture's position.
std::string StatueEyes(const geo::StatueEyes& s) {
    std::string defs, b;
    // Pupil positions are in menu coordinates. Subtracting eyePos moves them into the 44 × 15 eye
    // picture, so a pupil at eyePos + (10, 7) is drawn at (10, 7).
    double ox = s.eyePos.x, oy = s.eyePos.y;
    for (geo::Point p : {s.pupil1, s.pupil2}) {
        double x = p.x - ox, y = p.y - oy;
        b += F(
            "<ellipse cx=\"%.1f\" cy=\"%.1f\" rx=\"8.5\" ry=\"5.5\" fill=\"%s\" stroke=\"%s\" stroke-width=\"1.6\"/>\n",
            x, y, RadGrad(defs, 0.5, 0.5, 0.55, {{0, "#ffffff"}, {0.6, "#fff0c0"}, {1, "#e8b860"}}).c_str(), pal::Ink);
    }
    return Doc(44, 15, b, defs);
}

}  // namespace

void GenMenu(Pack& p) {
    // The horizon is set once for the back picture, which puts its islands at hz + 1.
    const double hz = 362;
    SkyLook k = DuskLook();
    // Sky and sea behind everything.
    {
        std::string defs;
        // The menu sun's x is passed to SkyAndSea together with the horizon.
        std::string b = SkyAndSea(defs, k, 800, 600, hz, geo::MenuSunPos.x, 5);
        b += Clouds(k, 800, 60, 230, 7, 17);
        b += Island(90, hz + 1, 220, 46, k.far, 3);
        b += Island(300, hz + 1, 120, 22, k.far, 9, false);
        b += Island(640, hz + 1, 260, 56, k.far, 4);
        p.Svg("menu/back.png", Doc(800, 600, b, defs));
    }
    // The sun, turned and drawn at scale 2.5: a disc with soft rays.
    {
        std::string defs, b;
        // This draws twelve rays 30 degrees apart. Each is a thin triangle ±0.1 rad wide, reaching
        // radius 40 at the picture edge, and each adds its own gradient.
        for (int i = 0; i < 12; ++i) {
            double a = i * 30 * M_PI / 180, a0 = a - 0.1, a1 = a + 0.1;
            b += F("<path d=\"M40,40 L%.1f,%.1f L%.1f,%.1f Z\" fill=\"%s\"/>\n", 40 + 40 * std::cos(a0),
                   40 + 40 * std::sin(a0), 40 + 40 * std::cos(a1), 40 + 40 * std::sin(a1),
                   RadGradU(defs, 40, 40, 40, {{0, StopC("#fff0b0", 0.8)}, {1, StopC("#ffb060", 0)}}).c_str());
        }
        // The soft halo of radius 24 is drawn first, then the solid core of radius 14 on top of
        // it.
        b += F("<circle cx=\"40\" cy=\"40\" r=\"24\" fill=\"%s\"/>\n",
               RadGradU(defs, 40, 40, 24, {{0, StopC("#fff4c0", 0.9)}, {1, StopC("#ffb060", 0)}}).c_str());
        b += F("<circle cx=\"40\" cy=\"40\" r=\"14\" fill=\"%s\"/>\n",
               LinGrad(defs, 0, 0, 0, 1, {{0, "#fffbe0"}, {0.6, "#ffd870"}, {1, "#ff9a40"}}).c_str());
        p.Svg("menu/sun.png", Doc(80, 80, b, defs));
    }
    p.Svg("menu/animal_whale.png", Whale());
    p.Svg("menu/animal_bird.png", Bird());
    p.Svg("menu/animal_canoe.png", Canoe());
    // The foreground: beach, palms and the two statues.
    {
        std::string defs;
        std::string b;
        // The sand gradient uses user units from y 480 to 600, covering the beach shape.
        b +=
            F("<path d=\"M0,498 Q200,478 400,492 Q600,506 800,486 L800,600 L0,600 Z\" fill=\"%s\" stroke=\"%s\" "
              "stroke-width=\"3\"/>\n",
              LinGradU(defs, 0, 480, 0, 600, {{0, pal::Sand}, {1, pal::SandDark}}).c_str(), pal::Ink);
        b += "<path d=\"M0,504 Q200,486 400,499 Q600,512 800,493\" stroke=\"#fff\" stroke-width=\"3\" fill=\"none\" "
             "opacity=\"0.5\"/>\n";
        // This scatters 40 specks without randomness across y 520 to 596. For example, i = 7 gives
        // x = 921.9 mod 800 = 121.9 and y = 520 + (259.7 mod 76) = 551.7.
        for (int i = 0; i < 40; ++i)
            b += F("<circle cx=\"%.1f\" cy=\"%.1f\" r=\"1.3\" fill=\"%s\" opacity=\"0.6\"/>\n",
                   std::fmod(i * 131.7, 800.0), 520 + std::fmod(i * 37.1, 76.0), pal::SandDark);
        b += Palm(defs, 30, 560, 330, 14, "#5a3a28", pal::Leaf, pal::MossDark);
        b += Palm(defs, 775, 560, 310, -12, "#5a3a28", pal::Leaf, pal::MossDark);
        // These are the same two Statue calls as on the story map, fed by the same pupil
        // coordinates.
        b += Statue(defs, {geo::StatueLeft.pupil1.x, geo::StatueLeft.pupil1.y},
                    {geo::StatueLeft.pupil2.x, geo::StatueLeft.pupil2.y}, 0);
        b += Statue(defs, {geo::StatueRight.pupil1.x, geo::StatueRight.pupil1.y},
                    {geo::StatueRight.pupil2.x, geo::StatueRight.pupil2.y}, 2);
        // Grass tufts.
        for (double x : {200.0, 260.0, 540.0, 610.0}) {
            // Each tuft is three strokes from one base at y 560: one bends left, one goes nearly
            // straight up and one bends right.
            b +=
                F("<path d=\"M%.1f,560 q-6,-18 -14,-22 M%.1f,560 q0,-20 2,-28 M%.1f,560 q6,-16 14,-20\" stroke=\"%s\" "
                  "stroke-width=\"3\" fill=\"none\" stroke-linecap=\"round\"/>\n",
                  x, x, x, pal::Leaf);
        }
        p.Svg("menu/foreground.png", Doc(800, 600, b, defs));
    }
    p.Svg("menu/eye_left.png", StatueEyes(geo::StatueLeft));
    p.Svg("menu/eye_right.png", StatueEyes(geo::StatueRight));
    // The pupil is an 8-px dark dot with a white glint at (3, 3), so the glint sits up and to the
    // left.
    p.Svg("menu/pupil.png",
          Doc(8, 8,
              F("<circle cx=\"4\" cy=\"4\" r=\"3.4\" fill=\"%s\"/><circle cx=\"3\" cy=\"3\" r=\"1\" fill=\"#fff\"/>\n",
                pal::Ink)));
    // The frame: a stone tablet; its sand-coloured panel carries the help line and the player's name.
    {
        std::string defs, b;
        const double W = 320, H = 400;
        // The tablet is inset 4 px and is 390 px tall, leaving 6 px below it.
        b += StonePanel(defs, 4, 4, W - 8, H - 10, 26, 5);
        // The sand panel runs from y 150 to 380 and is inset 26 px at each side.
        b +=
            F("<rect x=\"26\" y=\"150\" width=\"%.0f\" height=\"%.0f\" rx=\"14\" fill=\"%s\" stroke=\"%s\" "
              "stroke-width=\"2.5\"/>\n",
              W - 52, 230.0, LinGrad(defs, 0, 0, 0, 1, {{0, "#f6e6c4"}, {1, "#d9bf8e"}}).c_str(), pal::Ink);
        // The dashed line at y 292 splits the sand panel into an upper part and a lower part.
        b +=
            F("<path d=\"M40,292 L%.0f,292\" stroke=\"%s\" stroke-width=\"1.5\" opacity=\"0.5\" stroke-dasharray=\"4 "
              "5\"/>\n",
              W - 40, pal::SandDark);
        // Vines over the top corners.
        for (int s = 0; s < 2; ++s) {
            // The vines mirror each other: on the left the stem starts at x 20 and bows right, and
            // on the right it starts at W - 20 and bows left.
            double x = s ? W - 20 : 20;
            b += F("<path d=\"M%.1f,10 q%d,40 %d,90\" stroke=\"%s\" stroke-width=\"4\" fill=\"none\"/>\n", x,
                   s ? -14 : 14, s ? 6 : -6, pal::MossDark);
            // Four leaves sit 20 px apart from y 22 down, alternating side by 6 px, tilt by ±30
            // degrees and colour.
            for (int l = 0; l < 4; ++l)
                b +=
                    F("<ellipse cx=\"%.1f\" cy=\"%d\" rx=\"7\" ry=\"4\" fill=\"%s\" stroke=\"%s\" stroke-width=\"1.2\" "
                      "transform=\"rotate(%d %.1f %d)\"/>\n",
                      x + (s ? -8 : 8) + (l % 2 ? 6 : -6), 22 + l * 20, l % 2 ? pal::Leaf : pal::LeafHi, pal::Ink,
                      l % 2 ? 30 : -30, x, 22 + l * 20);
        }
        p.Svg("menu/frame.png", Doc(int(W), int(H), b, defs));
    }
    // The logo, dropped in from above.
    {
        std::string defs = ShadowFilter("shadow", 0, 3, 2, 0.5);
        std::string b;
        // A thick ink band is drawn first, and five coloured strings, each 3 px lower than the
        // last, run along it between x 66 and 394.
        b +=
            F("<path d=\"M60,112 Q230,150 400,112\" stroke=\"%s\" stroke-width=\"14\" fill=\"none\" "
              "stroke-linecap=\"round\"/>\n",
              pal::Ink);
        for (int i = 0; i < 5; ++i)
            b += F("<path d=\"M%.1f,%.1f Q230,%.1f %.1f,%.1f\" stroke=\"%s\" stroke-width=\"2.2\" fill=\"none\"/>\n",
                   66.0, 106 + i * 3.0, 144 + i * 3.0, 394.0, 106 + i * 3.0, LineColor(i).c_str());
        // This gradient is written by hand under the fixed id "logo", so the title text can refer
        // to it as url(#logo).
        defs +=
            "<linearGradient id=\"logo\" x1=\"0\" y1=\"0\" x2=\"0\" y2=\"1\"><stop offset=\"0\" "
            "stop-color=\"#fffbe6\"/>"
            "<stop offset=\"0.45\" stop-color=\"#ffd45a\"/><stop offset=\"1\" "
            "stop-color=\"#e9782a\"/></linearGradient>\n";
        b += Text(230, 96, 84, "Riff Islands", FontDisplay, "url(#logo)", "middle", 11, pal::Ink,
                  "filter=\"url(#shadow)\"");
        b += F("<polygon points=\"%s\" fill=\"%s\" stroke=\"%s\" stroke-width=\"2\"/>\n",
               StarPoints(420, 34, 14, 6).c_str(), pal::GoldHi, pal::Ink);
        p.Svg("menu/logo.png", Doc(460, 150, b, defs));
    }
    // Buttons: the five of the main menu carry their words; the generic ones take a caption.
    struct Btn {
        const char* file;
        const char* word;
        double w, h;
    };
    const Btn btns[] = {{"btn_play", "Play", 240, 66},     {"btn_options", "Options", 190, 52},
                        {"btn_prizes", "Prizes", 190, 52}, {"btn_quit", "Quit", 190, 52},
                        {"btn_help", "Help", 190, 52},     {"btn_big", "", 220, 60},
                        {"btn_small", "", 170, 50}};
    // Seven entries with two faces each make 14 pictures, such as btn_play.png and
    // btn_play_on.png.
    for (auto& bt : btns)
        for (bool on : {false, true}) {
            std::string defs, b = StoneButton(defs, bt.w, bt.h, bt.word, on);
            p.Svg(F("menu/%s%s.png", bt.file, on ? "_on" : ""), Doc(int(bt.w), int(bt.h), b, defs));
        }
    // The round back button follows the same pattern with its own two faces. Its shadow disc sits
    // 2 px below the face.
    for (bool on : {false, true}) {
        std::string defs, b;
        b += F("<circle cx=\"32\" cy=\"33\" r=\"28\" fill=\"#000\" opacity=\"0.35\"/>\n");
        b += F("<circle cx=\"32\" cy=\"31\" r=\"28\" fill=\"%s\" stroke=\"%s\" stroke-width=\"3\"/>\n",
               LinGrad(defs, 0, 0, 0, 1,
                       on ? Stops{{0, "#fff3c4"}, {0.5, pal::Gold}, {1, pal::GoldDeep}}
                          : Stops{{0, pal::StoneHi}, {0.5, pal::Stone}, {1, pal::StoneDark}})
                   .c_str(),
               pal::Ink);
        // The arrow polygon points left, with its tip at x 22 and its shaft ending at x 46.
        b +=
            F("<path d=\"M40,16 L22,31 L40,46 L40,37 L46,37 L46,25 L40,25 Z\" fill=\"%s\" stroke=\"%s\" "
              "stroke-width=\"2.5\" "
              "stroke-linejoin=\"round\"/>\n",
              on ? "#fffbe8" : pal::Cream, pal::Ink);
        p.Svg(F("menu/btn_back%s.png", on ? "_on" : ""), Doc(64, 64, b, defs));
    }

    // Splash pictures: 2 is shown first (the team), then 1 (the game).
    {
        std::string defs = ShadowFilter("shadow", 0, 4, 3, 0.6);
        SkyLook kk = DuskLook();
        // Here the horizon is at 400, and the islands are set at 401 so they sit just below it.
        std::string b = SkyAndSea(defs, kk, 800, 600, 400, 400, 77);
        b += Clouds(kk, 800, 80, 300, 6, 19);
        b += Island(160, 401, 300, 80, kk.far, 12);
        b += Island(650, 401, 280, 70, kk.far, 13);
        // The idol's two eye points are at x 352 and 448, which is symmetric about the centre at
        // 400.
        b += IdolHead(defs, {352, 236}, {448, 236}, 0, pal::Stone, pal::StoneDark, 1.0);
        // The mound peaks at (400, 370) below the idol head and reaches the bottom edge between x
        // 250 and 550.
        b += F(
            "<path d=\"M250,600 Q300,380 400,370 Q500,380 550,600 Z\" fill=\"%s\" stroke=\"%s\" stroke-width=\"3\"/>\n",
            kk.nearIsle.c_str(), pal::Ink);
        b += Text(400, 520, 96, "Riff Islands", FontDisplay, pal::Gold, "middle", 12, pal::Ink,
                  "filter=\"url(#shadow)\"");
        b += Text(400, 566, 26, "Wake the stone idols with your music", FontLabel, pal::Cream, "middle", 4);
        p.Svg("orv/splash_game.png", Doc(800, 600, b, defs));
    }
    {
        std::string defs, b;
        b += F("<rect width=\"800\" height=\"600\" fill=\"%s\"/>\n",
               RadGradU(defs, 400, 300, 500, {{0, "#3a2450"}, {1, "#120c1a"}}).c_str());
        // A 200-px square panel with radius 100 draws a round stone disc centred on (400, 270).
        b += StonePanel(defs, 300, 170, 200, 200, 100, 9);
        // The five strings sit 12 px apart. Each control point is 10 px below its ends, so for i =
        // 0 the ends are at y 246 and the control point at 256.
        for (int i = 0; i < 5; ++i)
            b +=
                F("<path d=\"M330,%d Q400,%d 470,%d\" stroke=\"%s\" stroke-width=\"4\" fill=\"none\" "
                  "stroke-linecap=\"round\"/>\n",
                  246 + i * 12, 226 + i * 12 + 30, 246 + i * 12, LineColor(i).c_str());
        // The pick is centred on the disc at (400, 270), on top of the strings.
        b += Pick(defs, 400, 270, 70, 2);
        b += Text(400, 440, 40, "The Riff Islands Team", FontLabel, pal::Cream, "middle", 5);
        b += Text(400, 478, 22, "presents", FontLabel, pal::StoneHi, "middle", 3);
        p.Svg("orv/splash_team.png", Doc(800, 600, b, defs));
    }
}

}  // namespace art
