#include "data/pngfont.h"

#include <algorithm>
#include <cmath>

#include "data/resources.h"
#include "platform/stream.h"

namespace {

constexpr int kMaxCode = 0xFFFF;       // text is 16-bit: no character lies above
constexpr int64_t kMaxCell = 1 << 16;  // no glyph is wider or taller than this

int32_t ClampI32(int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

int32_t LoadInt(const uint8_t* data, size_t size, size_t index) {
    size_t at = index * 4;
    if (at + 4 > size) return 0;
    const uint8_t* b = data + at;
    return int32_t(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24);
}

}  // namespace

int TPNGFont::Height(float scaleY) const { return int(std::trunc(float(FHeight) * scaleY)); }

int TPNGFont::CharToGlyph(int code) const {
    if (code < 0 || code > MaxSymb || size_t(code) >= Characters.size() || !Characters[size_t(code)]) return -1;
    return code;
}

const plat::Glyph* TPNGFont::LoadGlyph(int index) const {
    if (index < 0 || size_t(index) >= Characters.size()) return nullptr;
    return Characters[size_t(index)].get();
}

void TPNGFont::Draw(plat::Renderer& r, const std::u16string& text, float x, float y, float ix, float iy, float jx,
                    float jy) const {
    for (char16_t c : text) {
        if (CharToGlyph(int(c)) < 0) continue;  // no glyph: nothing drawn, the pen stays
        const TPNGChar& g = *Characters[size_t(c)];
        if (g.image)
            r.DrawImage(g.image.get(), x + std::trunc(float(g.x) * ix + float(g.y) * iy),
                        y + std::trunc(float(g.x) * jx + float(g.y) * jy), 0);
        x += float(g.w) * ix;
        y += float(g.w) * jx;
    }
}

float TPNGFont::TextWidth(const std::u16string& text, float scaleX) const {
    float sum = 0;
    for (char16_t c : text) {
        if (CharToGlyph(int(c)) < 0) continue;
        sum = std::trunc(sum + Characters[size_t(c)]->Advance());
    }
    return sum * scaleX;
}

void TPNGFont::LoadTable(const uint8_t* data, size_t size, plat::PixmapRef atlas) {
    font = std::move(atlas);
    Kearning = LoadInt(data, size, 0);
    int32_t count = LoadInt(data, size, 2);
    int32_t maxSymb = LoadInt(data, size, 3);
    // 0 means the default; garbage must neither allocate wildly nor leave the
    // space (code 32) outside the array.
    if (maxSymb <= 0) maxSymb = 300;
    MaxSymb = std::clamp(maxSymb, 32, kMaxCode);

    Characters.clear();
    Characters.resize(size_t(MaxSymb) + 1);
    auto space = std::make_unique<TPNGChar>();
    space->Code = 32;
    Characters[32] = std::move(space);

    const int64_t available = size >= 16 ? int64_t((size - 16) / 20) : 0;
    const int64_t records = std::clamp<int64_t>(count, 0, available);

    int64_t total = 0, accepted = 0;
    int32_t tallest = 0;
    for (int64_t i = 0; i < records; ++i) {
        size_t at = 4 + size_t(i) * 5;
        int32_t code = LoadInt(data, size, at);
        int64_t gx = LoadInt(data, size, at + 1), gy = LoadInt(data, size, at + 2);
        int64_t w = std::clamp<int64_t>(LoadInt(data, size, at + 3), 0, kMaxCell);
        int64_t h = std::clamp<int64_t>(LoadInt(data, size, at + 4), 0, kMaxCell);
        if (code < 0 || code > MaxSymb) continue;
        total += h;
        accepted++;
        tallest = std::max(tallest, int32_t(h));

        auto g = std::make_unique<TPNGChar>();
        g->Code = code;
        g->x = 0;
        g->y = 0;
        g->w = ClampI32(w + Kearning);
        g->h = int32_t(h);
        g->advance = float(g->w);
        if (font) {
            // The glyph is a view of the atlas (so a line of text is one texture);
            // a rectangle reaching outside the atlas is cut to it.
            int64_t x0 = std::max<int64_t>(gx, 0), y0 = std::max<int64_t>(gy, 0);
            int64_t x1 = std::min<int64_t>(gx + w, font->width), y1 = std::min<int64_t>(gy + h, font->height);
            if (x1 > x0 && y1 > y0) {
                g->image = plat::Image::FromRegion(font, {int(x0), int(y0), int(x1 - x0), int(y1 - y0)});
                g->image->name = name + "#" + std::to_string(code);
            }
        }
        // A record for the space keeps its picture; its size is set below.
        Characters[size_t(code)] = std::move(g);
    }
    const int32_t average = accepted ? int32_t(total / accepted) : 0;
    TPNGChar& sp = *Characters[32];
    sp.w = average / 4;
    sp.h = average;
    sp.advance = float(sp.w);
    FHeight = tallest;
    CutIntoBands();
}

bool TPNGFont::LoadPNGFont(const std::string& fontName) {
    name = fontName;
    plat::PixmapRef atlas = plat::LoadPngFile(fontName + ".png");
    std::vector<uint8_t> table;
    if (!atlas || !plat::ReadFileBytes(fontName + ".fnt", table)) return false;
    // The page is decoded again when first drawn (a font waits unused until
    // its screen shows) and lives on as a texture: it is not kept decoded
    // beside it.
    atlas->reload = [file = fontName + ".png"](plat::Pixmap& into) {
        plat::PixmapRef again = plat::LoadPngFile(file);
        if (!again || again->width != into.width || again->height != into.height) return false;
        into.pixels.swap(again->pixels);
        return true;
    };
    // The build bakes the page three times as large too, cell for cell
    // (name@3x.png), for scaled-up screens.
    if (plat::FileExists(DensePicture(fontName + ".png", 3)) || plat::FileExists(DensePicture(fontName + ".png", 2)))
        ReadDenseFrom(*atlas, fontName + ".png",
                      [](const std::string& f, std::vector<uint8_t>& bytes) { return plat::ReadFileBytes(f, bytes); });
    LoadTable(table.data(), table.size(), atlas);
    atlas->ReleasePixels();
    // A table that places no character (empty, or not a glyph table at all)
    // gives a font that draws nothing: as unusable as a missing one, and
    // reported the same way instead of leaving every text in it blank.
    for (size_t code = 0; code < Characters.size(); ++code)
        if (code != 32 && Characters[code]) return true;
    return false;
}

// A page holds every alphabet the game speaks, and a screen in one language
// draws from a few of its rows: the page is cut into bands of whole rows of
// cells, each a texture of its own made when first drawn, so the rows nobody
// draws take no memory. A band reaches one pixel beyond its cells, which is
// what filtering at a cell's edge reads: a glyph looks the same from its band
// as from the whole page.
void TPNGFont::CutIntoBands() {
    if (!font || !font->reload) return;  // the pixels are kept anyway: nothing to gain
    constexpr int kMinBand = 128;        // a few rows of cells, no thinner
    // The rows of cells: spans of y that cells overlap.
    std::vector<std::pair<int, int>> rows;
    for (const auto& c : Characters)
        if (c && c->image) {
            const plat::IRect& r = c->image->FrameRect(0);
            rows.push_back({r.y, r.y + r.h});
        }
    std::sort(rows.begin(), rows.end());
    std::vector<std::pair<int, int>> bands;
    for (const auto& [y0, y1] : rows) {
        if (!bands.empty() && (y0 < bands.back().second || bands.back().second - bands.back().first < kMinBand))
            bands.back().second = std::max(bands.back().second, y1);
        else
            bands.push_back({y0, y1});
    }
    if (bands.size() < 2) return;
    std::vector<plat::PixmapRef> pages;
    for (auto& [y0, y1] : bands) {
        y0 = std::max(y0 - 1, 0);
        y1 = std::min(y1 + 1, font->height);
        auto band = std::make_shared<plat::Pixmap>();
        band->width = font->width;
        band->height = y1 - y0;
        band->reload = [page = font, top = y0](plat::Pixmap& into) {
            if (!page->EnsurePixels() || top + into.height > page->height) return false;
            const auto from = page->pixels.begin() + ptrdiff_t(top) * page->width;
            into.pixels.assign(from, from + ptrdiff_t(into.height) * page->width);
            page->ReleasePixels();  // the whole page is not wanted: read again if ever
            return true;
        };
        // A band's sharper copy: only its rows of the page's, read no further.
        if (font->readDenseRows)
            band->readDense = [page = font, top = y0, rows = y1 - y0](int want, std::vector<uint32_t>& out) {
                return page->readDenseRows(want, top, top + rows, out);
            };
        pages.push_back(std::move(band));
    }
    for (const auto& c : Characters) {
        if (!c || !c->image) continue;
        const plat::IRect r = c->image->FrameRect(0);
        for (size_t i = 0; i < bands.size(); ++i)
            if (r.y >= bands[i].first && r.y + r.h <= bands[i].second) {
                const std::string glyphName = c->image->name;
                c->image = plat::Image::FromRegion(pages[i], {r.x, r.y - bands[i].first, r.w, r.h});
                c->image->name = glyphName;
                break;
            }
    }
}

TPNGFontRef CreatePNGFont(const std::string& name) {
    auto f = std::make_shared<TPNGFont>();
    if (!f->LoadPNGFont(name)) return nullptr;
    return f;
}
