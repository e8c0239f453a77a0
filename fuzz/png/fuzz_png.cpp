// PNG pictures come from the archive and from font atlases: any bytes must
// decode to a pixmap or to null.
#include <cstddef>
#include <cstdint>

#include "platform/pixmap.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    plat::PixmapRef pm = plat::DecodePng(data, size);
    if (pm && pm->pixels.size() != size_t(pm->width) * size_t(pm->height)) __builtin_trap();
    return 0;
}
