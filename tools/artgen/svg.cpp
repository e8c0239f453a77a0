/*
 * Builds SVG markup as strings: colour tints, document wrappers, filters, escaped and translated
 * text, point lists and gradients. Gradients are appended to a caller-owned defs string under an
 * id hashed from their own markup, so an identical gradient is defined once no matter how often it
 * is requested; the returned url(#id) resolves only when that defs string goes into the same
 * document. Text looks each string up in the word table set by SetWords, which can be filled from
 * ParseWords, and shrinks display-face translations to fit.
 */
#include "svg.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "game/geometry.h"

namespace art {

std::string Tint(int r, int g, int b, double t) {
    auto mix = [t](int c) {
        double v = t >= 0 ? c + (255 - c) * t : c * (1 + t);
        return std::clamp(int(std::lround(v)), 0, 255);
    };
    return F("#%02x%02x%02x", mix(r), mix(g), mix(b));
}

std::string LineTint(int line, double t) {
    const int* c = geo::LineColorsRGB[line];
    return Tint(c[0], c[1], c[2], t);
}

// A tint of 0 leaves the line's own colour unchanged.
std::string LineColor(int line) { return LineTint(line, 0); }

std::string Doc(int w, int h, const std::string& body, const std::string& defs) {
    std::string s =
        F("<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
          "width=\"%d\" height=\"%d\" viewBox=\"0 0 %d %d\">\n",
          w, h, w, h);
    // An empty defs string adds no defs element.
    if (!defs.empty()) s += "<defs>\n" + defs + "</defs>\n";
    s += body;
    s += "</svg>\n";
    return s;
}

std::string BlurFilter(const char* id, double dev) {
    // The filter region reaches 60% past each side of the element, so the blur's spread is not
    // clipped.
    return F(
        "<filter id=\"%s\" x=\"-60%%\" y=\"-60%%\" width=\"220%%\" height=\"220%%\">"
        "<feGaussianBlur stdDeviation=\"%.2f\"/></filter>\n",
        id, dev);
}

std::string ShadowFilter(const char* id, double dx, double dy, double dev, double opacity) {
    // The alpha is blurred, offset and scaled by opacity through feFuncA, then merged under the
    // original graphic, which gives a drop shadow.
    return F(
        "<filter id=\"%s\" x=\"-30%%\" y=\"-30%%\" width=\"160%%\" height=\"160%%\">"
        "<feGaussianBlur in=\"SourceAlpha\" stdDeviation=\"%.2f\"/>"
        "<feOffset dx=\"%.2f\" dy=\"%.2f\" result=\"o\"/>"
        "<feComponentTransfer><feFuncA type=\"linear\" slope=\"%.2f\"/></feComponentTransfer>"
        "<feMerge><feMergeNode/><feMergeNode in=\"SourceGraphic\"/></feMerge></filter>\n",
        id, dev, dx, dy, opacity);
}

// Escapes the four characters that would break text content or a double-quoted attribute.
std::string Esc(const std::string& s) {
    std::string o;
    for (char c : s) {
        switch (c) {
            case '&': o += "&amp;"; break;
            case '<': o += "&lt;"; break;
            case '>': o += "&gt;"; break;
            case '"': o += "&quot;"; break;
            default: o += c;
        }
    }
    return o;
}

namespace {
// A function-local static, so the table exists on first use whatever the order of static
// initialisation; it starts empty, which leaves every text untranslated.
std::map<std::string, std::string>& Words() {
    static std::map<std::string, std::string> words;
    return words;
}
std::string TrimBlank(const std::string& s) {
    size_t a = s.find_first_not_of(" \t\r"), b = s.find_last_not_of(" \t\r");
    return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}
}  // namespace

// Replaces the whole table rather than merging into it.
void SetWords(std::map<std::string, std::string> words) { Words() = std::move(words); }

// Reads lines of the form "English = translation"; the spaces around = are required, so "a=b" is
// an error. Blank lines and lines starting with # are skipped, and a later entry for the same
// English text overrides an earlier one. On error, error names the 1-based line, and words keeps
// the entries read before it.
bool ParseWords(const std::string& text, std::map<std::string, std::string>& words, std::string& error) {
    size_t pos = 0;
    for (int lineNo = 1; pos < text.size(); ++lineNo) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        // Trimming \r as well lets files with CRLF line endings parse.
        const std::string line = TrimBlank(text.substr(pos, end - pos));
        pos = end + 1;
        if (line.empty() || line[0] == '#') continue;
        const size_t eq = line.find(" = ");
        const std::string from = eq == std::string::npos ? "" : TrimBlank(line.substr(0, eq));
        const std::string to = eq == std::string::npos ? "" : TrimBlank(line.substr(eq + 3));
        if (from.empty() || to.empty()) {
            error = "line " + std::to_string(lineNo) + ": expected \"English = translation\"";
            return false;
        }
        words[from] = to;
    }
    return true;
}

namespace {
// Rough width of a text in the display face, in widths of a Latin letter:
// its Cyrillic comes from Comfortaa, which runs a third wider.
double DisplayWidth(const std::string& utf8) {
    double w = 0;
    for (size_t i = 0; i < utf8.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        // Skipping continuation bytes counts each UTF-8 character once; a lead byte of 0xD0 or
        // 0xD1 counts as 1.35.
        if ((c & 0xC0) == 0x80) continue;  // continuation byte
        w += (c == 0xD0 || c == 0xD1) ? 1.35 : 1.0;
    }
    return w;
}
}  // namespace

std::string Text(double x, double y, double size, const std::string& s, const char* font, const char* fill,
                 const char* anchor, double outline, const char* outlineColor, const char* extra) {
    const auto found = Words().find(s);
    // Untranslated text falls back to s itself, so the address comparison below tells whether a
    // translation was found.
    const std::string& shown = found == Words().end() ? s : found->second;
    // A title in the display face fills a picture made for the English word:
    // a longer translation is set smaller rather than cut at the edges.
    if (font == FontDisplay && &shown != &s) {
        // The English width, with 5% slack, is divided by the translation's width: a 4-letter word
        // against a 6-letter translation gives 4*1.05/6 = 0.7, so size and outline shrink to 70%.
        // A fit of 1 or more leaves both unchanged, so text is never enlarged. The font check
        // compares pointers, so only the FontDisplay constant itself triggers this.
        const double fit = DisplayWidth(s) * 1.05 / std::max(1.0, DisplayWidth(shown));
        if (fit < 1) {
            size *= fit;
            outline *= fit;
        }
    }
    std::string stroke;
    // paint-order="stroke" paints the outline under the fill, so a thick outline does not eat into
    // the letters.
    if (outline > 0)
        stroke = F(" stroke=\"%s\" stroke-width=\"%.2f\" stroke-linejoin=\"round\" paint-order=\"stroke\"",
                   outlineColor, outline);
    // Only the shown text is escaped; font and extra are inserted as raw attribute text.
    return F("<text x=\"%.2f\" y=\"%.2f\" font-size=\"%.2f\" %s text-anchor=\"%s\" fill=\"%s\"%s %s>%s</text>\n", x, y,
             size, font, anchor, fill, stroke.c_str(), extra, Esc(shown).c_str());
}

// The 2n vertices alternate between outer radius r1 and inner radius r2, 180/n degrees apart,
// starting straight up (-90) plus rotDeg: n 5 gives ten vertices 36 degrees apart.
std::string StarPoints(double cx, double cy, double r1, double r2, int n, double rotDeg) {
    std::string s;
    for (int i = 0; i < 2 * n; ++i) {
        double a = (rotDeg + i * 180.0 / n - 90.0) * M_PI / 180.0;
        double r = (i % 2) ? r2 : r1;
        s += F("%.2f,%.2f ", cx + r * std::cos(a), cy + r * std::sin(a));
    }
    return s;
}

std::string Points(const std::vector<Pt>& pts) {
    std::string s;
    // The pairs are separated by spaces and end with a trailing space, the form an SVG points
    // attribute takes.
    for (auto& p : pts) s += F("%.2f,%.2f ", p.x, p.y);
    return s;
}

std::string PathFrom(const std::vector<Pt>& pts, bool close) {
    std::string s;
    // The first point is a move and the rest are lines; Z closes the path back to the first point.
    for (size_t i = 0; i < pts.size(); ++i) s += F("%s%.2f,%.2f ", i ? "L" : "M", pts[i].x, pts[i].y);
    if (close) s += "Z";
    return s;
}

}  // namespace art

namespace art {
namespace {
// A 64-bit multiply-and-xor hash over the bytes, whose low 48 bits become twelve hex digits; the
// leading g makes the id start with a letter.
std::string Hash(const std::string& s) {
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : s) h = (h ^ c) * 1099511628211ull;
    return F("g%012llx", (unsigned long long)(h & 0xffffffffffffull));
}
std::string StopList(const Stops& stops) {
    std::string s;
    for (auto& [o, c] : stops) {
        // A stop that already carries stop- attributes, as StopC produces, is inserted as it is;
        // anything else is taken as a bare colour.
        if (c.find("stop-") != std::string::npos)
            s += F("<stop offset=\"%.3f\" %s/>", o, c.c_str());
        else
            s += F("<stop offset=\"%.3f\" stop-color=\"%s\"/>", o, c.c_str());
    }
    return s;
}
std::string Finish(std::string& defs, const std::string& open, const std::string& close, const Stops& stops) {
    // The hash is taken over the markup with a %ID% placeholder, so the id depends only on the
    // gradient's kind, geometry and stops.
    std::string inner = open + "%ID%" + close + StopList(stops);
    std::string id = Hash(inner);
    std::string def = inner;
    def.replace(def.find("%ID%"), 4, id);
    // The closing tag follows the kind of the opening element.
    std::string tag = open.find("radial") != std::string::npos ? "</radialGradient>" : "</linearGradient>";
    // A gradient already in defs under this id is not added again, so two requests with equal
    // inputs return the same url.
    if (defs.find("id=\"" + id + "\"") == std::string::npos) defs += def + tag + "\n";
    return "url(#" + id + ")";
}
}  // namespace

std::string StopC(const std::string& color, double opacity) {
    return F("stop-color=\"%s\" stop-opacity=\"%.3f\"", color.c_str(), opacity);
}

// The coordinates here are fractions of the filled shape's bounding box, which is the SVG default;
// LinGradU and RadGradU take user-space coordinates instead.
std::string LinGrad(std::string& defs, double x1, double y1, double x2, double y2, const Stops& stops) {
    return Finish(defs, "<linearGradient id=\"",
                  F("\" x1=\"%.3f\" y1=\"%.3f\" x2=\"%.3f\" y2=\"%.3f\">", x1, y1, x2, y2), stops);
}
std::string RadGrad(std::string& defs, double cx, double cy, double r, const Stops& stops, double fx, double fy) {
    // A negative fx leaves the focus at its default, the centre.
    std::string f = fx >= 0 ? F(" fx=\"%.3f\" fy=\"%.3f\"", fx, fy) : "";
    return Finish(defs, "<radialGradient id=\"", F("\" cx=\"%.3f\" cy=\"%.3f\" r=\"%.3f\"%s>", cx, cy, r, f.c_str()),
                  stops);
}
std::string LinGradU(std::string& defs, double x1, double y1, double x2, double y2, const Stops& stops) {
    return Finish(
        defs, "<linearGradient id=\"",
        F("\" gradientUnits=\"userSpaceOnUse\" x1=\"%.2f\" y1=\"%.2f\" x2=\"%.2f\" y2=\"%.2f\">", x1, y1, x2, y2),
        stops);
}
std::string RadGradU(std::string& defs, double cx, double cy, double r, const Stops& stops) {
    return Finish(defs, "<radialGradient id=\"",
                  F("\" gradientUnits=\"userSpaceOnUse\" cx=\"%.2f\" cy=\"%.2f\" r=\"%.2f\">", cx, cy, r), stops);
}
}  // namespace art

namespace art {
// Works like Doc, but the viewBox can be any region, stretched to w by h without keeping its
// aspect ratio.
std::string DocView(int w, int h, double vx, double vy, double vw, double vh, const std::string& body,
                    const std::string& defs) {
    std::string s =
        F("<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
          "width=\"%d\" height=\"%d\" viewBox=\"%.2f %.2f %.2f %.2f\" preserveAspectRatio=\"none\">\n",
          w, h, vx, vy, vw, vh);
    if (!defs.empty()) s += "<defs>\n" + defs + "</defs>\n";
    s += body;
    s += "</svg>\n";
    return s;
}
}  // namespace art
