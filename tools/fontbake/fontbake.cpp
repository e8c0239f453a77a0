// ri-fontbake: rasterises a TrueType font with FreeType into the game's bitmap
// font format, an atlas name.png and a glyph table name.fnt.
//
//   ri-fontbake --ttf F --size N --out name [--fill RRGGBB | --gradient TOP:BOTTOM]
//               [--outline N:RRGGBB] [--shadow DX:DY:RRGGBB:ALPHA]
//               [--range 32-126,192-255,1024-1105] [--kerning N] [--fallback F]
//               [--densities 2,3]
//
// --densities also writes name@2x.png, name@3x.png...: the same atlas drawn
// that many times larger, cell for cell (each glyph rasterised at the larger
// size, outline and shadow grown with it, on the same pen and baseline), so
// the game draws from it on scaled-up screens with the one glyph table.
//
// --fallback names a second face for the codes of the range the first one
// lacks (a display face without Cyrillic, say): they are drawn from it at the
// same pixel size on the first face's baseline and line height, so they mix
// with the rest of the font. Codes neither face has are left out and listed.
//
// Every glyph gets a cell of the full line height (the game draws a glyph's
// cell at the pen with no offsets, so the baseline must sit at the same place
// in every cell). Outline and shadow widen the cell. Cells are packed in rows,
// 2 px apart, 1 px from the atlas edge, in code order. ALPHA is 0-255, or 0-1
// when written with a decimal point. The output depends only on the inputs.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "platform/pixmap.h"
#include "platform/stream.h"

namespace {

struct Rgb {
    float r = 1, g = 1, b = 1;
};

struct Options {
    std::string ttf, out, fallback;
    int size = 0;
    Rgb top, bottom;  // fill (equal unless a gradient)
    int outline = 0;
    Rgb outlineColour{0, 0, 0};
    bool shadow = false;
    int shadowDx = 0, shadowDy = 0;
    Rgb shadowColour{0, 0, 0};
    float shadowAlpha = 0;
    std::set<int> codes;
    int kerning = 0;
    std::vector<int> densities;
};

[[noreturn]] void Fail(const std::string& msg) {
    std::fprintf(stderr, "ri-fontbake: %s\n", msg.c_str());
    std::exit(1);
}

bool ParseInt(const std::string& s, int& v) {
    if (s.empty()) return false;
    char* end = nullptr;
    long x = std::strtol(s.c_str(), &end, 10);
    if (*end || x < -100000 || x > 100000) return false;
    v = int(x);
    return true;
}

Rgb ParseRgb(const std::string& s, const char* what) {
    if (s.size() != 6 || s.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        Fail(std::string(what) + ": colour must be RRGGBB, got '" + s + "'");
    unsigned long v = std::strtoul(s.c_str(), nullptr, 16);
    return {float((v >> 16) & 255) / 255.f, float((v >> 8) & 255) / 255.f, float(v & 255) / 255.f};
}

std::vector<std::string> Split(const std::string& s, char sep) {
    std::vector<std::string> out;
    size_t a = 0;
    for (;;) {
        size_t b = s.find(sep, a);
        out.push_back(s.substr(a, b == std::string::npos ? std::string::npos : b - a));
        if (b == std::string::npos) return out;
        a = b + 1;
    }
}

Options ParseArgs(int argc, char** argv) {
    Options o;
    bool fillSet = false;
    auto next = [&](int& i) -> std::string {
        if (i + 1 >= argc) Fail(std::string(argv[i]) + " needs a value");
        return argv[++i];
    };
    std::string ranges = "32-126";
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--ttf")
            o.ttf = next(i);
        else if (a == "--fallback")
            o.fallback = next(i);
        else if (a == "--out")
            o.out = next(i);
        else if (a == "--size") {
            if (!ParseInt(next(i), o.size) || o.size < 1 || o.size > 512) Fail("--size must be 1 to 512");
        } else if (a == "--fill") {
            if (fillSet) Fail("--fill and --gradient exclude each other");
            o.top = o.bottom = ParseRgb(next(i), "--fill");
            fillSet = true;
        } else if (a == "--gradient") {
            if (fillSet) Fail("--fill and --gradient exclude each other");
            auto p = Split(next(i), ':');
            if (p.size() != 2) Fail("--gradient needs TOP:BOTTOM");
            o.top = ParseRgb(p[0], "--gradient");
            o.bottom = ParseRgb(p[1], "--gradient");
            fillSet = true;
        } else if (a == "--outline") {
            auto p = Split(next(i), ':');
            if (p.size() != 2 || !ParseInt(p[0], o.outline) || o.outline < 0 || o.outline > 32)
                Fail("--outline needs N:RRGGBB with N from 0 to 32");
            o.outlineColour = ParseRgb(p[1], "--outline");
        } else if (a == "--shadow") {
            auto p = Split(next(i), ':');
            if (p.size() != 4 || !ParseInt(p[0], o.shadowDx) || !ParseInt(p[1], o.shadowDy) ||
                std::abs(o.shadowDx) > 64 || std::abs(o.shadowDy) > 64)
                Fail("--shadow needs DX:DY:RRGGBB:ALPHA with offsets up to 64");
            o.shadowColour = ParseRgb(p[2], "--shadow");
            char* end = nullptr;
            double alpha = std::strtod(p[3].c_str(), &end);
            if (p[3].empty() || *end || alpha < 0) Fail("--shadow: bad alpha '" + p[3] + "'");
            if (p[3].find('.') == std::string::npos) alpha /= 255.0;
            o.shadowAlpha = float(std::min(alpha, 1.0));
            o.shadow = true;
        } else if (a == "--range") {
            ranges = next(i);
        } else if (a == "--densities") {
            for (const std::string& d : Split(next(i), ',')) {
                int k = 0;
                if (!ParseInt(d, k) || k < 2 || k > 4) Fail("--densities takes whole numbers from 2 to 4");
                o.densities.push_back(k);
            }
        } else if (a == "--kerning") {
            if (!ParseInt(next(i), o.kerning)) Fail("--kerning needs a whole number");
        } else {
            Fail("unknown option " + a);
        }
    }
    if (o.ttf.empty() || o.out.empty() || o.size == 0) Fail("--ttf, --size and --out are required");
    for (const std::string& r : Split(ranges, ',')) {
        auto p = Split(r, '-');
        int lo, hi;
        if (p.size() == 1 && ParseInt(p[0], lo))
            hi = lo;
        else if (p.size() != 2 || !ParseInt(p[0], lo) || !ParseInt(p[1], hi))
            Fail("bad range '" + r + "'");
        if (lo < 0 || hi > 0xFFFF || lo > hi) Fail("range '" + r + "' must lie within 0-65535");
        for (int c = lo; c <= hi; ++c) o.codes.insert(c);
    }
    return o;
}

// A float picture of one cell, straight (not premultiplied) alpha.
struct Layer {
    int w, h;
    std::vector<float> r, g, b, a;
    Layer(int w_, int h_) : w(w_), h(h_), r(size_t(w_) * h_), g(r.size()), b(r.size()), a(r.size()) {}
    // Paints colour c with coverage cov over what is there.
    void Over(size_t i, const Rgb& c, float cov) {
        if (cov <= 0) return;
        float da = a[i] * (1 - cov), oa = cov + da;
        r[i] = (c.r * cov + r[i] * da) / oa;
        g[i] = (c.g * cov + g[i] * da) / oa;
        b[i] = (c.b * cov + b[i] * da) / oa;
        a[i] = oa;
    }
};

struct Cell {
    int code;
    int w, h;
    std::vector<uint32_t> pixels;
    int x = 0, y = 0;  // place in the atlas
    int penX = 0, baseY = 0;
    bool borrowed = false;  // drawn from the fallback face
};

uint8_t To8(float v) { return uint8_t(std::lround(std::clamp(v, 0.f, 1.f) * 255.f)); }

// One glyph's cell. k is the density: with k > 1 the face is set k times
// larger and the cell is `base` (the glyph's 1x cell) grown k times, with the
// pen and baseline where they lie in base.
Cell Render(FT_Face face, const Options& o, int code, int ascender, int lineH, int k = 1, const Cell* base = nullptr) {
    if (FT_Load_Char(face, FT_ULong(code), FT_LOAD_RENDER)) Fail("FreeType cannot render code " + std::to_string(code));
    const FT_GlyphSlot slot = face->glyph;
    const FT_Bitmap& bm = slot->bitmap;
    const int adv = int((slot->advance.x + 32) >> 6);
    const int left = slot->bitmap_left, top = slot->bitmap_top;
    const int bw = int(bm.width), bh = int(bm.rows);

    const int e = o.outline * k;
    const int sdx = o.shadow ? o.shadowDx * k : 0, sdy = o.shadow ? o.shadowDy * k : 0;
    const int mL = e + std::max(0, -sdx), mR = e + std::max(0, sdx);
    const int mT = e + std::max(0, -sdy), mB = e + std::max(0, sdy);
    const int ox = std::max(0, -left);  // ink left of the pen
    const int inkW = ox + std::max(adv, left + bw);

    Cell cell;
    cell.code = code;
    cell.w = std::max(1, mL + inkW + mR);
    cell.h = mT + lineH + mB;
    int penX = mL + ox, baseY = mT + ascender;
    if (base) {
        cell.w = base->w * k;
        cell.h = base->h * k;
        penX = base->penX * k;
        baseY = base->baseY * k;
        lineH *= k;
    }
    cell.penX = penX;
    cell.baseY = baseY;

    // Coverage of the glyph itself.
    std::vector<float> cov(size_t(cell.w) * cell.h, 0.f);
    for (int y = 0; y < bh; ++y) {
        for (int x = 0; x < bw; ++x) {
            int cx = penX + left + x, cy = baseY - top + y;
            if (cx < 0 || cy < 0 || cx >= cell.w || cy >= cell.h) continue;
            uint8_t v = bm.pixel_mode == FT_PIXEL_MODE_MONO
                            ? ((bm.buffer[y * bm.pitch + x / 8] >> (7 - x % 8)) & 1) * 255
                            : bm.buffer[y * bm.pitch + x];
            cov[size_t(cy) * cell.w + cx] = float(v) / 255.f;
        }
    }
    auto at = [&](const std::vector<float>& v, int x, int y) {
        return (x < 0 || y < 0 || x >= cell.w || y >= cell.h) ? 0.f : v[size_t(y) * cell.w + x];
    };
    // The outline: the coverage grown by e pixels, softened at its rim.
    std::vector<float> grown = cov;
    if (e > 0) {
        for (int y = 0; y < cell.h; ++y)
            for (int x = 0; x < cell.w; ++x) {
                float m = 0;
                for (int dy = -e - 1; dy <= e + 1; ++dy)
                    for (int dx = -e - 1; dx <= e + 1; ++dx) {
                        float wgt = std::clamp(float(e) + 1.f - std::sqrt(float(dx * dx + dy * dy)), 0.f, 1.f);
                        if (wgt > 0) m = std::max(m, at(cov, x + dx, y + dy) * wgt);
                    }
                grown[size_t(y) * cell.w + x] = m;
            }
    }

    Layer out(cell.w, cell.h);
    for (int y = 0; y < cell.h; ++y) {
        const int lineTop = baseY - (base ? ascender * k : ascender);
        const float t = lineH > 1 ? std::clamp(float(y - lineTop) / float(lineH - 1), 0.f, 1.f) : 0.f;
        const Rgb fill{o.top.r + (o.bottom.r - o.top.r) * t, o.top.g + (o.bottom.g - o.top.g) * t,
                       o.top.b + (o.bottom.b - o.top.b) * t};
        for (int x = 0; x < cell.w; ++x) {
            size_t i = size_t(y) * cell.w + x;
            if (o.shadow) out.Over(i, o.shadowColour, at(grown, x - sdx, y - sdy) * o.shadowAlpha);
            if (e > 0) out.Over(i, o.outlineColour, grown[i]);
            out.Over(i, fill, cov[i]);
        }
    }
    cell.pixels.resize(out.r.size());
    for (size_t i = 0; i < out.r.size(); ++i)
        cell.pixels[i] = plat::Argb(To8(out.a[i]), To8(out.r[i]), To8(out.g[i]), To8(out.b[i]));
    return cell;
}

void Put32(std::vector<uint8_t>& out, int32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(uint32_t(v) >> (8 * i)));
}

}  // namespace

int main(int argc, char** argv) {
    const Options o = ParseArgs(argc, argv);

    FT_Library lib;
    if (FT_Init_FreeType(&lib)) Fail("cannot start FreeType");
    FT_Face face;
    if (FT_New_Face(lib, o.ttf.c_str(), 0, &face)) Fail("cannot read font " + o.ttf);
    if (FT_Set_Pixel_Sizes(face, 0, FT_UInt(o.size))) Fail("font has no size " + std::to_string(o.size));
    const int ascender = int((face->size->metrics.ascender + 63) >> 6);
    const int descender = int(face->size->metrics.descender >> 6);  // negative, floored
    const int lineH = std::max(1, ascender - descender);
    FT_Face second = nullptr;
    if (!o.fallback.empty()) {
        if (FT_New_Face(lib, o.fallback.c_str(), 0, &second)) Fail("cannot read font " + o.fallback);
        if (FT_Set_Pixel_Sizes(second, 0, FT_UInt(o.size))) Fail("font has no size " + std::to_string(o.size));
    }

    // The space is made by the game from the other glyphs; codes the font lacks are left out.
    std::vector<Cell> cells;
    std::vector<int> missingCodes;
    int borrowed = 0;
    for (int code : o.codes) {
        if (code == 32) continue;
        if (FT_Get_Char_Index(face, FT_ULong(code)) != 0) {
            cells.push_back(Render(face, o, code, ascender, lineH));
        } else if (second && FT_Get_Char_Index(second, FT_ULong(code)) != 0) {
            cells.push_back(Render(second, o, code, ascender, lineH));
            cells.back().borrowed = true;
            ++borrowed;
        } else {
            missingCodes.push_back(code);
        }
    }
    const int missing = int(missingCodes.size());
    // The larger pages are drawn after the layout below; the faces stay open for them.
    auto larger = [&](int k, int width, int height) {
        if (FT_Set_Pixel_Sizes(face, 0, FT_UInt(o.size * k))) Fail("font has no size " + std::to_string(o.size * k));
        if (second && FT_Set_Pixel_Sizes(second, 0, FT_UInt(o.size * k)))
            Fail("font has no size " + std::to_string(o.size * k));
        plat::Pixmap page(width * k, height * k, 0);
        for (const Cell& base : cells) {
            const Cell c = Render(base.borrowed ? second : face, o, base.code, ascender, lineH, k, &base);
            for (int y = 0; y < c.h; ++y)
                for (int x = 0; x < c.w; ++x) page.At(base.x * k + x, base.y * k + y) = c.pixels[size_t(y) * c.w + x];
        }
        const std::string file = o.out + "@" + std::to_string(k) + "x.png";
        if (!plat::SavePngFile(page, file)) Fail("cannot write " + file);
    };
    auto done = [&] {
        if (second) FT_Done_Face(second);
        FT_Done_Face(face);
        FT_Done_FreeType(lib);
    };
    if (cells.empty()) {
        done();
        Fail("the font has none of the requested characters");
    }


    // Rows of cells 2 px apart. The atlas is the narrowest power of two from 64
    // up that packs the cells into a picture no taller than it is wide.
    const int pad = 2, edge = 1;
    int width = 64;
    int height = 0;
    for (;; width *= 2) {
        int x = edge, y = edge, rowH = 0;
        bool fits = true;
        for (Cell& c : cells) {
            if (c.w + 2 * edge > width) {
                fits = false;
                break;
            }
            if (x + c.w + edge > width) x = edge, y += rowH + pad, rowH = 0;
            c.x = x, c.y = y;
            x += c.w + pad;
            rowH = std::max(rowH, c.h);
        }
        height = y + rowH + edge;
        if (fits && (height <= width || width >= 4096)) break;
        if (width >= 4096 && !fits) Fail("glyphs too large for a 4096-pixel atlas");
    }

    plat::Pixmap atlas(width, height, 0);
    for (const Cell& c : cells)
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x) atlas.At(c.x + x, c.y + y) = c.pixels[size_t(y) * c.w + x];

    std::vector<uint8_t> table;
    Put32(table, o.kerning);
    Put32(table, 0);
    Put32(table, int32_t(cells.size()));
    Put32(table, cells.back().code);  // the highest code: cells are in code order
    for (const Cell& c : cells)
        for (int v : {c.code, c.x, c.y, c.w, c.h}) Put32(table, v);

    if (!plat::SavePngFile(atlas, o.out + ".png")) Fail("cannot write " + o.out + ".png");
    for (int k : o.densities) larger(k, width, height);
    done();
    if (!plat::WriteFileAtomic(o.out + ".fnt", table)) Fail("cannot write " + o.out + ".fnt");
    std::printf("%s: %zu glyphs (%d from the fallback), %d missing, cell height %d, atlas %dx%d\n", o.out.c_str(),
                cells.size(), borrowed, missing, lineH + 2 * o.outline + std::abs(o.shadow ? o.shadowDy : 0), width,
                height);
    // Letters (not the unassigned gaps of a range) the player would miss.
    std::string letters;
    for (int code : missingCodes)
        if (code >= 0xC0 && code != 0xD7 && code != 0xF7 && (code < 0x100 || (code >= 0x410 && code <= 0x44F))) {
            char hex[16];
            std::snprintf(hex, sizeof hex, " U+%04X", unsigned(code));
            letters += hex;
        }
    if (!letters.empty()) std::printf("%s: no glyph for letters%s\n", o.out.c_str(), letters.c_str());
    return 0;
}
