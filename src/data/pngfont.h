// Bitmap fonts: an atlas picture "name.png" and a glyph table "name.fnt" read
// from disk. The table is 32-bit signed little-endian integers:
//   Kearning, (ignored), count, MaxSymb (0 stands for 300),
//   then count records of: code, x, y, w, h
// Glyph `code` is the w x h rectangle of the atlas at (x, y); its advance is
// w + Kearning. The space is made from the glyphs' average height.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/gfx.h"
#include "platform/pixmap.h"

class TPNGChar : public plat::Glyph {
public:
    // plat::Glyph's x, y, w, h are the drawing offset (_x, _y) and cell (_w, _h).
    int32_t Code = 0;
    int32_t Kearning = 0;  // always 0
    float Advance() const { return float(w); }
};

class TPNGFont : public plat::ImageFont {
public:
    std::vector<std::unique_ptr<TPNGChar>> Characters;  // MaxSymb + 1 entries
    int32_t FHeight = 0;
    plat::PixmapRef font;  // the atlas (a glyph read from a file draws from a band cut out of it)
    int32_t Kearning = 0;
    int32_t MaxSymb = 0;
    std::string name;

    int Height(float scaleY) const override;
    int CharToGlyph(int code) const override;
    const plat::Glyph* LoadGlyph(int index) const override;
    void Draw(plat::Renderer& r, const std::u16string& text, float x, float y, float ix, float iy, float jx,
              float jy) const override;
    float TextWidth(const std::u16string& text, float scaleX) const override;

    // Reads name.png and name.fnt; false when either cannot be read.
    bool LoadPNGFont(const std::string& name);
    // Builds the glyphs from a table's bytes over an atlas. Records whose code
    // lies outside 0..MaxSymb are ignored; counts are checked against the bytes.
    // Over an atlas that can be read again (reload set), a tall page is cut
    // into bands of rows that each read their pixels from it.
    void LoadTable(const uint8_t* data, size_t size, plat::PixmapRef atlas);

private:
    void CutIntoBands();
};
using TPNGFontRef = std::shared_ptr<TPNGFont>;

// A loaded bitmap font, or null when its picture or table cannot be read.
TPNGFontRef CreatePNGFont(const std::string& name);
