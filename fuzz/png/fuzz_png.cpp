// PNG pictures come from the archive and from font atlases: any bytes must
// decode to a pixmap or to null.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/pixmap.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    plat::PixmapRef pm = plat::DecodePng(data, size);
    if (pm && pm->pixels.size() != size_t(pm->width) * size_t(pm->height)) __builtin_trap();
    // Read a row at a time (and brought down as read), the same bytes give
    // the same picture or fail.
    plat::PngRows rows(data, size);
    if (rows.Ok()) {
        std::vector<uint32_t> out;
        const int w = rows.Width(), h = rows.Height();
        int asked = 0;
        const bool read = plat::ShrinkRows(w, h, (w + 1) / 2, (h + 1) / 2, out, 0.5, [&](int r) {
            if (r != asked++) __builtin_trap();  // each row once, from the top
            return rows.Next();
        });
        if (read && !pm) __builtin_trap();
    }
    return 0;
}
