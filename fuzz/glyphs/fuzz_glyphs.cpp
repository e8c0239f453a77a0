// The bitmap font's glyph table on arbitrary bytes, then measuring and drawing
// text made of the same bytes.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "data/pngfont.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static auto rec = [] {
        auto r = std::make_shared<plat::RecordingRenderer>();
        plat::SetRenderer(r);
        return r;
    }();
    static auto atlas = std::make_shared<plat::Pixmap>(64, 32, 0xFFFFFFFFu);
    // A tall page read again when wanted: cut into bands of rows.
    static auto tall = [] {
        auto pm = std::make_shared<plat::Pixmap>();
        pm->width = 64;
        pm->height = 600;
        pm->reload = [](plat::Pixmap& into) {
            into.pixels.assign(size_t(into.width) * size_t(into.height), 0xFFFFFFFFu);
            return true;
        };
        return pm;
    }();
    std::u16string text;
    for (size_t i = 0; i + 1 < size && text.size() < 64; i += 2) text += char16_t(data[i] | data[i + 1] << 8);
    text += u"A ";
    for (const plat::PixmapRef& page : {atlas, tall}) {
        TPNGFont font;
        font.LoadTable(data, size, page);
        if (font.MaxSymb < 32 || font.MaxSymb > 0xFFFF || font.Characters.size() != size_t(font.MaxSymb) + 1)
            std::abort();
        (void)font.TextWidth(text, 1);
        (void)font.Height(2);
        font.Draw(*rec, text, 10, 10, 1, 0, 0, 1);
        for (const auto& call : rec->calls) {
            if (!call.imagePtr) continue;
            const plat::IRect& r = call.imagePtr->FrameRect(0);
            const plat::Pixmap& from = *call.imagePtr->Source();
            // Glyphs stay in the picture they draw from, a band of the page at most as tall.
            if (r.x < 0 || r.y < 0 || r.x + r.w > from.width || r.y + r.h > from.height) std::abort();
            if (from.width != page->width || from.height > page->height) std::abort();
            if (&from != page.get() && !from.EnsurePixels()) std::abort();
        }
        rec->Clear();
    }
    return 0;
}
