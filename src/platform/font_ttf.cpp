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
                for (int y = 0; y < ra.h; ++y) {
                    const unsigned char* row = bm.buffer + (bm.pitch >= 0 ? y * bm.pitch : (ra.h - 1 - y) * -bm.pitch);
                    for (int x = 0; x < ra.w; ++x) {
                        uint8_t c = 0;
                        if (bm.pixel_mode == FT_PIXEL_MODE_GRAY)
                            c = uint8_t(bm.num_grays == 256 ? row[x]
                                                            : row[x] * 255 / std::max(1, int(bm.num_grays) - 1));
                        else if (bm.pixel_mode == FT_PIXEL_MODE_MONO)
                            c = (row[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
                        ra.cover[size_t(y) * size_t(ra.w) + size_t(x)] = c;
                    }
                }
                rasters.push_back(std::move(ra));
            }
        }
        CloseFace();

        // Shelf packing, tallest first, with a one-pixel gap so filtering never
        // picks up a neighbour.
        int widest = 1;
        for (const Raster& r : rasters) widest = std::max(widest, r.w + 2);
        const int atlasW = std::max(widest, lineHeight_ > 40 ? 1024 : 512);
        std::vector<size_t> order(rasters.size());
        for (size_t i = 0; i < order.size(); ++i) order[i] = i;
        std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return rasters[a].h > rasters[b].h; });
        std::vector<IRect> place(rasters.size());
        int x = 1, y = 1, shelf = 0;
        for (size_t i : order) {
            const Raster& r = rasters[i];
            if (r.w == 0 || r.h == 0) continue;
            if (x + r.w + 1 > atlasW) {
                x = 1;
                y += shelf + 1;
                shelf = 0;
            }
            place[i] = IRect{x, y, r.w, r.h};
            x += r.w + 1;
            shelf = std::max(shelf, r.h);
        }
        const int atlasH = std::max(1, y + shelf + 1);
        auto atlas = std::make_shared<Pixmap>(atlasW, atlasH, 0x00FFFFFFu);
        for (size_t i = 0; i < rasters.size(); ++i) {
            const Raster& r = rasters[i];
            for (int gy = 0; gy < r.h; ++gy)
                for (int gx = 0; gx < r.w; ++gx)
                    atlas->At(place[i].x + gx, place[i].y + gy) =
                        0x00FFFFFFu | uint32_t(r.cover[size_t(gy) * size_t(r.w) + size_t(gx)]) << 24;
        }
        // Once the atlas is a texture its ARGB copy goes; the coverage (a
        // quarter of the size) is what it is made again from.
        auto cover = std::make_shared<std::vector<uint8_t>>(atlas->pixels.size());
        for (size_t i = 0; i < cover->size(); ++i) (*cover)[i] = uint8_t(atlas->pixels[i] >> 24);
        atlas->reload = [cover](Pixmap& into) {
            if (cover->size() != size_t(into.width) * size_t(into.height)) return false;
            into.pixels.resize(cover->size());
            for (size_t i = 0; i < cover->size(); ++i) into.pixels[i] = 0x00FFFFFFu | uint32_t((*cover)[i]) << 24;
            return true;
        };
        glyphs_.reserve(rasters.size());
        for (size_t i = 0; i < rasters.size(); ++i) {
            const Raster& r = rasters[i];
            Glyph g;
            if (r.w > 0 && r.h > 0) g.image = Image::FromRegion(atlas, place[i]);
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
