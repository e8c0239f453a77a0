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
    TPNGFont font;
    font.LoadTable(data, size, atlas);
    if (font.MaxSymb < 32 || font.MaxSymb > 0xFFFF || font.Characters.size() != size_t(font.MaxSymb) + 1) std::abort();
    std::u16string text;
    for (size_t i = 0; i + 1 < size && text.size() < 64; i += 2) text += char16_t(data[i] | data[i + 1] << 8);
    text += u"A ";
    (void)font.TextWidth(text, 1);
    (void)font.Height(2);
    font.Draw(*rec, text, 10, 10, 1, 0, 0, 1);
    for (const auto& call : rec->calls) {
        if (!call.imagePtr) continue;
        const plat::IRect& r = call.imagePtr->FrameRect(0);
        if (r.x < 0 || r.y < 0 || r.x + r.w > 64 || r.y + r.h > 32) std::abort();  // glyphs stay in the atlas
    }
    rec->Clear();
    return 0;
}
