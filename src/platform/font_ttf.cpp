// TrueType/OpenType fonts rasterised by FreeType into one atlas. The size is
// taken in pixels (a point is a pixel: 72 dpi). Glyphs are white with the
// coverage in alpha, so the drawing colour tints the text; a glyph's offset
// puts the pen's y at the top of the line (ascender above the baseline).
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/gfx.h"
#include "platform/stream.h"

namespace plat {

namespace {

// The characters the game can show: Latin-1 and Latin Extended-A/B, Cyrillic,
// the general punctuation dashes, quotes and ellipsis, and the euro sign.
struct Range {
    int from, to;
};
constexpr Range kRanges[] = {{0x20, 0x7E}, {0xA0, 0x24F}, {0x400, 0x4FF}, {0x2010, 0x2026}, {0x20AC, 0x20AC}};

// Where a glyph sits in the atlas and how its 1x picture lies against the pen.
struct Placed {
    int code;
    IRect place;    // in the 1x atlas
    int left, top;  // bitmap offsets at 1x (FreeType's: right of the pen, above the baseline)
};

// The coverage of FreeType's rendered glyph at (x, y) of its bitmap.
uint8_t Coverage(const FT_Bitmap& bm, int x, int y) {
    const int h = int(bm.rows);
    const unsigned char* row = bm.buffer + (bm.pitch >= 0 ? y * bm.pitch : (h - 1 - y) * -bm.pitch);
    if (bm.pixel_mode == FT_PIXEL_MODE_GRAY)
        return uint8_t(bm.num_grays == 256 ? row[x] : row[x] * 255 / std::max(1, int(bm.num_grays) - 1));
    if (bm.pixel_mode == FT_PIXEL_MODE_MONO) return (row[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
    return 0;
}

// Rows [top, top + rows) of the atlas again at k times their size: every
// glyph lying in them rasterised at k times the pixel size into its cell
// grown k times, on the same pen and baseline, so the text is laid out
// exactly as at 1x and only drawn finer. FreeType puts the ink of the larger
// glyph inside the larger cell (its box is the 1x box scaled, rounded
// outwards less); hinting may move an edge by a sliver, which the cell cuts.
bool RasteriseDense(const std::string& path, int pixels, int atlasW, int top, int rows,
                    const std::vector<Placed>& glyphs, int k, std::vector<uint32_t>& out) {
    std::vector<uint8_t> file;
    if (!ReadFileBytes(path, file) || file.empty()) return false;
    FT_Library lib = nullptr;
    if (FT_Init_FreeType(&lib) != 0) return false;
    FT_Face face = nullptr;
    bool ok = FT_New_Memory_Face(lib, file.data(), FT_Long(file.size()), 0, &face) == 0 &&
              FT_Set_Pixel_Sizes(face, 0, FT_UInt(pixels * k)) == 0;
    if (ok) {
        const size_t W = size_t(atlasW) * size_t(k);
        out.assign(W * size_t(rows) * size_t(k), 0x00FFFFFFu);
        for (const Placed& g : glyphs) {
            if (g.place.y < top || g.place.y + g.place.h > top + rows) continue;
            const FT_UInt gi = FT_Get_Char_Index(face, FT_ULong(g.code));
            if (gi == 0 || FT_Load_Glyph(face, gi, FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL) != 0) continue;
            const FT_GlyphSlot slot = face->glyph;
            const FT_Bitmap& bm = slot->bitmap;
            // The big bitmap's corner inside the big cell.
            const int dx = slot->bitmap_left - g.left * k, dy = g.top * k - slot->bitmap_top;
            const int cw = g.place.w * k, ch = g.place.h * k;
            for (int y = 0; y < int(bm.rows); ++y) {
                const int cy = dy + y;
                if (cy < 0 || cy >= ch) continue;
                for (int x = 0; x < int(bm.width); ++x) {
                    const int cx = dx + x;
                    if (cx < 0 || cx >= cw) continue;
                    const size_t at = size_t((g.place.y - top) * k + cy) * W + size_t(g.place.x * k + cx);
                    out[at] = 0x00FFFFFFu | uint32_t(Coverage(bm, x, y)) << 24;
                }
            }
        }
    }
    if (face) FT_Done_Face(face);
    FT_Done_FreeType(lib);
    return ok;
}

class TrueTypeFont : public ImageFont {
public:
    ~TrueTypeFont() override { CloseFace(); }

    // Reads the metrics; the face is let go again until the glyphs are
    // rasterised, so a font nobody draws holds neither its file nor FreeType.
    bool Open(const std::string& path, int pixels) {
        path_ = path;
        pixels_ = pixels;
        if (!OpenFace()) return false;
        const FT_Size_Metrics& m = face_->size->metrics;
        ascender_ = int(m.ascender >> 6);
        lineHeight_ = int((m.ascender - m.descender) >> 6);
        if (lineHeight_ <= 0) lineHeight_ = pixels;
        CloseFace();
        return true;
    }

    int Height(float scaleY) const override { return int(lineHeight_ * scaleY); }

    int CharToGlyph(int code) const override {
        Rasterise();
        auto it = index_.find(code);
        return it == index_.end() ? -1 : it->second;
    }

    const Glyph* LoadGlyph(int index) const override {
        Rasterise();
        if (index < 0 || index >= int(glyphs_.size())) return nullptr;
        return &glyphs_[size_t(index)];
    }

private:
    bool OpenFace() const {
        if (FT_Init_FreeType(&lib_) != 0) {
            lib_ = nullptr;
            return false;
        }
        if (!ReadFileBytes(path_, file_) || file_.empty()) return false;
        if (FT_New_Memory_Face(lib_, file_.data(), FT_Long(file_.size()), 0, &face_) != 0) {
            face_ = nullptr;
            return false;
        }
        if (FT_Set_Pixel_Sizes(face_, 0, FT_UInt(pixels_)) != 0) {
            // Bitmap-only fonts come in fixed sizes: take the first.
            if (face_->num_fixed_sizes <= 0 || FT_Select_Size(face_, 0) != 0) return false;
        }
        return true;
    }

    void CloseFace() const {
        if (face_) FT_Done_Face(face_);
        face_ = nullptr;
        if (lib_) FT_Done_FreeType(lib_);
        lib_ = nullptr;
        std::vector<uint8_t>().swap(file_);
    }

    struct Raster {
        int code;
        int left, top, w, h;
        float advance;
        std::vector<uint8_t> cover;
    };

    // Done on first use, so fonts loaded before the window opens cost nothing
    // until they draw; the face is dropped afterwards.
    void Rasterise() const {
        if (done_) return;
        done_ = true;
        std::vector<Raster> rasters;
        // A file that went away since the metrics were read leaves the font
        // without glyphs: its text draws nothing rather than ending the game.
        if (!OpenFace()) {
            CloseFace();
            return;
        }
        for (const Range& r : kRanges) {
            for (int code = r.from; code <= r.to; ++code) {
                FT_UInt gi = FT_Get_Char_Index(face_, FT_ULong(code));
                if (gi == 0) {
                    // A font without a space still needs one.
                    if (code == 0x20) rasters.push_back(Raster{code, 0, 0, 0, 0, float(lineHeight_ / 4), {}});
                    continue;
                }
                if (FT_Load_Glyph(face_, gi, FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL) != 0) continue;
                FT_GlyphSlot slot = face_->glyph;
                const FT_Bitmap& bm = slot->bitmap;
                Raster ra{code,
                          slot->bitmap_left,
                          slot->bitmap_top,
                          int(bm.width),
                          int(bm.rows),
                          std::round(slot->advance.x / 64.0f),
                          {}};
                ra.cover.resize(size_t(ra.w) * size_t(ra.h));
                for (int y = 0; y < ra.h; ++y)
                    for (int x = 0; x < ra.w; ++x) ra.cover[size_t(y) * size_t(ra.w) + size_t(x)] = Coverage(bm, x, y);
                rasters.push_back(std::move(ra));
            }
        }
        CloseFace();

        // Shelf packing with a one-pixel gap so filtering never picks up a
        // neighbour: alphabet by alphabet (a screen in one language draws
        // from a few shelves), tallest first within each.
        int widest = 1;
        for (const Raster& r : rasters) widest = std::max(widest, r.w + 2);
        const int atlasW = std::max(widest, lineHeight_ > 40 ? 1024 : 512);
        auto group = [](int code) {
            int i = 0;
            for (const Range& r : kRanges) {
                if (code >= r.from && code <= r.to) return i;
                ++i;
            }
            return i;
        };
        std::vector<size_t> order(rasters.size());
        for (size_t i = 0; i < order.size(); ++i) order[i] = i;
        std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
            const int ga = group(rasters[a].code), gb = group(rasters[b].code);
            return ga != gb ? ga < gb : rasters[a].h > rasters[b].h;
        });
        std::vector<IRect> place(rasters.size());
        std::vector<std::pair<int, int>> shelves;  // top and height of each
        int x = 1, y = 1, shelf = 0;
        for (size_t i : order) {
            const Raster& r = rasters[i];
            if (r.w == 0 || r.h == 0) continue;
            if (x + r.w + 1 > atlasW) {
                shelves.push_back({y, shelf});
                x = 1;
                y += shelf + 1;
                shelf = 0;
            }
            place[i] = IRect{x, y, r.w, r.h};
            x += r.w + 1;
            shelf = std::max(shelf, r.h);
        }
        if (shelf > 0) shelves.push_back({y, shelf});
        const int atlasH = std::max(1, y + shelf + 1);
        // The coverage of the whole atlas is kept (a byte a pixel); each band
        // of shelves is a picture of its own, made from it when first drawn
        // and given up again with its texture, so shelves nobody draws take no
        // texture memory (and, on a scaled-up screen, are not rasterised again).
        auto cover = std::make_shared<std::vector<uint8_t>>(size_t(atlasW) * size_t(atlasH), 0);
        for (size_t i = 0; i < rasters.size(); ++i) {
            const Raster& r = rasters[i];
            for (int gy = 0; gy < r.h; ++gy)
                for (int gx = 0; gx < r.w; ++gx)
                    (*cover)[size_t(place[i].y + gy) * size_t(atlasW) + size_t(place[i].x + gx)] =
                        r.cover[size_t(gy) * size_t(r.w) + size_t(gx)];
        }
        auto placed = std::make_shared<std::vector<Placed>>();
        for (size_t i = 0; i < rasters.size(); ++i)
            if (rasters[i].w > 0 && rasters[i].h > 0)
                placed->push_back(Placed{rasters[i].code, place[i], rasters[i].left, rasters[i].top});
        constexpr int kMinBand = 64;
        struct Band {
            int top, rows;
            PixmapRef pm;
        };
        std::vector<Band> bands;
        for (const auto& [top, height] : shelves) {
            if (!bands.empty() && bands.back().rows < kMinBand) {
                bands.back().rows = top + height - bands.back().top;
                continue;
            }
            bands.push_back(Band{top, height, nullptr});
        }
        for (Band& b : bands) {
            // A pixel beyond the cells on either side: what filtering at a cell's edge reads.
            b.top = std::max(0, b.top - 1);
            b.rows = std::min(atlasH - b.top, b.rows + 2);
            auto pm = std::make_shared<Pixmap>();
            pm->width = atlasW;
            pm->height = b.rows;
            pm->reload = [cover, top = b.top](Pixmap& into) {
                const size_t first = size_t(top) * size_t(into.width), n = size_t(into.width) * size_t(into.height);
                if (first + n > cover->size()) return false;
                into.pixels.resize(n);
                for (size_t i = 0; i < n; ++i) into.pixels[i] = 0x00FFFFFFu | uint32_t((*cover)[first + i]) << 24;
                return true;
            };
            // Scaled-up screens draw from the band rasterised again at their density.
            pm->readDense = [path = path_, pixels = pixels_, placed, atlasW, top = b.top,
                             rows = b.rows](int want, std::vector<uint32_t>& out) {
                if (want < 2 || pixels * want > 1024) return 1;
                return RasteriseDense(path, pixels, atlasW, top, rows, *placed, want, out) ? want : 1;
            };
            b.pm = std::move(pm);
        }
        glyphs_.reserve(rasters.size());
        for (size_t i = 0; i < rasters.size(); ++i) {
            const Raster& r = rasters[i];
            Glyph g;
            if (r.w > 0 && r.h > 0)
                for (const Band& b : bands)
                    if (place[i].y >= b.top && place[i].y + place[i].h <= b.top + b.rows) {
                        g.image = Image::FromRegion(b.pm, IRect{place[i].x, place[i].y - b.top, r.w, r.h});
                        break;
                    }
            g.x = r.left;
            g.y = ascender_ - r.top;
            g.w = r.w;
            g.h = r.h;
            g.advance = r.advance;
            index_[r.code] = int(glyphs_.size());
            glyphs_.push_back(std::move(g));
        }
    }

    std::string path_;
    int pixels_ = 0;
    mutable FT_Library lib_ = nullptr;
    mutable FT_Face face_ = nullptr;
    mutable std::vector<uint8_t> file_;  // FreeType reads the face from memory
    int ascender_ = 0, lineHeight_ = 0;
    mutable bool done_ = false;
    mutable std::vector<Glyph> glyphs_;
    mutable std::unordered_map<int, int> index_;
};

}  // namespace

ImageFontRef LoadTrueTypeFont(const std::string& path, int pointSize) {
    if (pointSize <= 0 || pointSize > 256) return nullptr;
    auto font = std::make_shared<TrueTypeFont>();
    if (!font->Open(NormalisePath(path), pointSize)) return nullptr;
    return font;
}

}  // namespace plat
