// Small helpers for writing SVG by program: printf-style formatting, the
// shared palette, and the filters and text styles every picture uses.
#pragma once
#include <cstdarg>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace art {

// printf into a std::string.
inline std::string F(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
inline std::string F(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    char small[512];
    va_list ap2;
    va_copy(ap2, ap);
    int n = std::vsnprintf(small, sizeof small, fmt, ap);
    va_end(ap);
    std::string s;
    if (n < int(sizeof small)) {
        s.assign(small, size_t(n));
    } else {
        s.resize(size_t(n) + 1);
        std::vsnprintf(s.data(), s.size(), fmt, ap2);
        s.resize(size_t(n));
    }
    va_end(ap2);
    return s;
}

// The palette: one world, one set of colours.
namespace pal {
inline constexpr const char* Ink = "#2a1a2c";  // outlines
inline constexpr const char* InkSoft = "#4a3140";
inline constexpr const char* StoneHi = "#d9c7a4";
inline constexpr const char* Stone = "#a8967a";
inline constexpr const char* StoneMid = "#857460";
inline constexpr const char* StoneDark = "#5c4d42";
inline constexpr const char* StoneDeep = "#3b3030";
inline constexpr const char* Moss = "#5f8a3e";
inline constexpr const char* MossDark = "#35592c";
inline constexpr const char* Leaf = "#3f7d3a";
inline constexpr const char* LeafHi = "#7fb84e";
inline constexpr const char* Gold = "#ffc83d";
inline constexpr const char* GoldHi = "#fff0a8";
inline constexpr const char* GoldDeep = "#c9761c";
inline constexpr const char* Cream = "#fff4dc";
inline constexpr const char* Coral = "#f27d5e";
inline constexpr const char* Rose = "#c4527a";
inline constexpr const char* Dusk1 = "#1b1744";
inline constexpr const char* Dusk2 = "#45286b";
inline constexpr const char* Dusk3 = "#9a4578";
inline constexpr const char* Dusk4 = "#ef8a5a";
inline constexpr const char* Dusk5 = "#ffcf7a";
inline constexpr const char* Sea1 = "#173a57";
inline constexpr const char* Sea2 = "#21597a";
inline constexpr const char* Sea3 = "#3d90ae";
inline constexpr const char* Sand = "#e8c98e";
inline constexpr const char* SandDark = "#b98d5a";
inline constexpr const char* Wood = "#5a2f22";
inline constexpr const char* WoodDark = "#3a1d17";
inline constexpr const char* Red = "#e0483a";
}  // namespace pal

// The five line colours as CSS colours (same values as geo::LineColorsRGB).
std::string LineColor(int line);
// A colour mixed towards white (t > 0) or black (t < 0).
std::string Tint(int r, int g, int b, double t);
std::string LineTint(int line, double t);

// A complete SVG document.
std::string Doc(int w, int h, const std::string& body, const std::string& defs = "");

// Filter definitions: a Gaussian blur, a soft outer glow and a drop shadow.
std::string BlurFilter(const char* id, double dev);
std::string ShadowFilter(const char* id, double dx, double dy, double dev, double opacity);

// Fonts. Lobster Two has no Cyrillic: those letters come from Comfortaa.
inline constexpr const char* FontDisplay =
    "font-family=\"Lobster Two, Comfortaa\" font-weight=\"bold\" font-style=\"italic\"";
inline constexpr const char* FontLabel = "font-family=\"Yanone Kaffeesatz\" font-weight=\"bold\"";
inline constexpr const char* FontBody = "font-family=\"Yanone Kaffeesatz\" font-weight=\"normal\"";
inline constexpr const char* FontSans = "font-family=\"DejaVu Sans\" font-weight=\"bold\"";

// Outlined text: fill over a thick outline (paint-order stroke), optional shadow filter.
// The words of the language being drawn. Text() draws the translation of a
// text the table has, the text itself otherwise (numbers, key caps, the
// game's name). Empty: English.
void SetWords(std::map<std::string, std::string> words);
// Reads a word list: "English text = translation" lines, '#' comments and
// blank lines skipped. False, with the line in `error`, on a line without
// " = " or with an empty side.
bool ParseWords(const std::string& text, std::map<std::string, std::string>& words, std::string& error);
std::string Text(double x, double y, double size, const std::string& s, const char* font, const char* fill,
                 const char* anchor = "middle", double outline = 0, const char* outlineColor = pal::Ink,
                 const char* extra = "");

// XML-escapes text.
std::string Esc(const std::string& s);

// A regular star polygon's points (n tips, outer r1, inner r2, first tip straight up).
std::string StarPoints(double cx, double cy, double r1, double r2, int n = 5, double rotDeg = 0);

// Deterministic pseudo-random numbers in [0, 1) for drawn details (carving,
// clouds, speckles), so every build draws the same picture. The salt keeps
// the streams of different kinds of drawing apart.
struct Rng {
    unsigned s;
    Rng(unsigned seed, unsigned salt) : s(seed * 2654435761u + salt) {}
    double operator()() {
        s = s * 1664525u + 1013904223u;
        return double(s >> 8) / double(1u << 24);
    }
};

// Polygon points from a list of x,y pairs.
struct Pt {
    double x = 0, y = 0;
};
std::string Points(const std::vector<Pt>& pts);
std::string PathFrom(const std::vector<Pt>& pts, bool close = true);

}  // namespace art

namespace art {
// Gradients whose id is a hash of their definition, so identical gradients
// share an id and a picture's text depends only on the picture itself.
// Coordinates are fractions of the shape's box. The definition is appended
// to `defs`; the return value is the paint, "url(#id)".
using Stops = std::vector<std::pair<double, std::string>>;
std::string LinGrad(std::string& defs, double x1, double y1, double x2, double y2, const Stops& stops);
std::string RadGrad(std::string& defs, double cx, double cy, double r, const Stops& stops, double fx = -1,
                    double fy = -1);
// The same in user space units (absolute coordinates).
std::string LinGradU(std::string& defs, double x1, double y1, double x2, double y2, const Stops& stops);
std::string RadGradU(std::string& defs, double cx, double cy, double r, const Stops& stops);
// A stop colour with opacity: "#rrggbb" and alpha -> stop attributes.
std::string StopC(const std::string& color, double opacity = 1);
}  // namespace art

namespace art {
// A document of w x h pixels showing the user-space rectangle vx, vy, vw, vh.
std::string DocView(int w, int h, double vx, double vy, double vw, double vh, const std::string& body,
                    const std::string& defs = "");
}  // namespace art
