#include "platform/pixmap.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/stream.h"

namespace plat {

namespace {
TextureReleaseHook g_releaseHook = nullptr;

// Pictures larger than this are refused rather than allocated: no picture of
// the game comes near it, and a corrupt header must not eat the memory.
constexpr uint32_t kMaxSide = 16384;
constexpr uint64_t kMaxPixels = uint64_t(8192) * 8192;

// Every chunk must fit in the bytes there are: libpng would first allocate
// what a corrupt length claims (up to 2 GB) and only then find the data short.
bool ChunksFit(const uint8_t* data, size_t size) {
    size_t at = 8;  // after the signature
    while (size - at >= 8) {
        const uint64_t length = png_get_uint_32(data + at);
        if (length + 12 > size - at) return false;
        if (std::memcmp(data + at + 4, "IEND", 4) == 0) return true;
        at += size_t(length) + 12;
    }
    return true;  // whatever is left over, libpng judges
}
}  // namespace

Pixmap::Pixmap(int w, int h, uint32_t fill) {
    if (w < 0) w = 0;
    if (h < 0) h = 0;
    width = w;
    height = h;
    pixels.assign(size_t(w) * size_t(h), fill);
}

Pixmap::~Pixmap() {
    if (texId != 0 && g_releaseHook) g_releaseHook(texId, texGen);
}

bool Pixmap::EnsurePixels() const {
    const size_t want = size_t(width) * size_t(height);
    if (pixels.size() == want) return true;
    if (!reload) return false;
    if (!reload(const_cast<Pixmap&>(*this)) || pixels.size() != want) {
        pixels.clear();
        return false;
    }
    return true;
}

void Pixmap::ReleasePixels() const {
    if (reload) std::vector<uint32_t>().swap(pixels);
}

void Pixmap::Unload(bool textures) const {
    if (!reload) return;
    if (textures && texId != 0) {
        if (g_releaseHook) g_releaseHook(texId, texGen);
        texId = 0;
        texGen = 0;
        texVersion = 0;
    }
    ReleasePixels();
}

std::shared_ptr<Pixmap> Pixmap::Copy(int x, int y, int w, int h) const {
    auto out = std::make_shared<Pixmap>(w, h, 0u);
    if (!EnsurePixels()) return out;
    for (int row = 0; row < out->height; ++row) {
        int sy = y + row;
        if (sy < 0 || sy >= height) continue;
        for (int col = 0; col < out->width; ++col) {
            int sx = x + col;
            if (sx < 0 || sx >= width) continue;
            out->At(col, row) = At(sx, sy);
        }
    }
    DoneReading();
    return out;
}

void SetTextureReleaseHook(TextureReleaseHook hook) { g_releaseHook = hook; }

PixmapRef DecodePng(const uint8_t* data, size_t size) {
    if (!data || size < 8 || png_sig_cmp(data, 0, 8) != 0 || !ChunksFit(data, size)) return nullptr;
    png_image img;
    std::memset(&img, 0, sizeof img);
    img.version = PNG_IMAGE_VERSION;
    // The simplified reader traps libpng's errors itself (it returns 0), so a
    // corrupt file can neither longjmp through us nor abort.
    if (!png_image_begin_read_from_memory(&img, data, size)) {
        png_image_free(&img);
        return nullptr;
    }
    if (img.width == 0 || img.height == 0 || img.width > kMaxSide || img.height > kMaxSide ||
        uint64_t(img.width) * img.height > kMaxPixels) {
        png_image_free(&img);
        return nullptr;
    }
    img.format = PNG_FORMAT_RGBA;
    // Without this, 16-bit samples would be taken as linear light and brightened.
    img.flags |= PNG_IMAGE_FLAG_16BIT_sRGB;
    std::vector<uint8_t> rgba(PNG_IMAGE_SIZE(img));
    if (!png_image_finish_read(&img, nullptr, rgba.data(), 0, nullptr)) {
        png_image_free(&img);
        return nullptr;
    }
    auto pm = std::make_shared<Pixmap>(int(img.width), int(img.height));
    const uint8_t* p = rgba.data();
    for (uint32_t& px : pm->pixels) {
        px = Argb(p[3], p[0], p[1], p[2]);
        p += 4;
    }
    return pm;
}

PixmapRef DecodePng(Stream& stream) {
    std::vector<uint8_t> bytes = stream.ReadAll();
    return DecodePng(bytes.data(), bytes.size());
}

PixmapRef LoadPngFile(const std::string& path) {
    std::vector<uint8_t> bytes;
    if (!ReadFileBytes(path, bytes)) return nullptr;
    return DecodePng(bytes.data(), bytes.size());
}

void ShrinkThirdToHalf(const std::vector<uint32_t>& src, int w, int h, std::vector<uint32_t>& out) {
    const size_t sw = size_t(w) * 3, sh = size_t(h) * 3, ow = size_t(w) * 2, oh = size_t(h) * 2;
    out.assign(ow * oh, 0);
    if (w <= 0 || h <= 0 || src.size() != sw * sh) return;
    // Output pixel 2k covers source 3k whole and half of 3k+1; 2k+1 covers
    // the other half of 3k+1 and 3k+2 whole.
    auto taps = [](size_t o, size_t& a, size_t& b, float& wa, float& wb) {
        const size_t k = o / 2;
        if (o % 2 == 0) {
            a = 3 * k, b = 3 * k + 1, wa = 1.0f / 1.5f, wb = 0.5f / 1.5f;
        } else {
            a = 3 * k + 1, b = 3 * k + 2, wa = 0.5f / 1.5f, wb = 1.0f / 1.5f;
        }
    };
    // Rows first, premultiplied: 2w x 3h of four floats.
    std::vector<float> rows(ow * sh * 4);
    for (size_t y = 0; y < sh; ++y)
        for (size_t x = 0; x < ow; ++x) {
            size_t a, b;
            float wa, wb;
            taps(x, a, b, wa, wb);
            float* d = &rows[(y * ow + x) * 4];
            for (const auto& [i, wt] : {std::pair<size_t, float>{a, wa}, {b, wb}}) {
                const uint32_t p = src[y * sw + i];
                const float al = float(p >> 24) / 255.0f * wt;
                d[0] += float((p >> 16) & 255) * al;
                d[1] += float((p >> 8) & 255) * al;
                d[2] += float(p & 255) * al;
                d[3] += al;
            }
        }
    for (size_t y = 0; y < oh; ++y) {
        size_t a, b;
        float wa, wb;
        taps(y, a, b, wa, wb);
        for (size_t x = 0; x < ow; ++x) {
            const float* ra = &rows[(a * ow + x) * 4];
            const float* rb = &rows[(b * ow + x) * 4];
            const float al = ra[3] * wa + rb[3] * wb;
            if (al <= 0) continue;
            auto c = [&](int k) { return int(std::lround(std::min(255.0f, (ra[k] * wa + rb[k] * wb) / al))); };
            out[y * ow + x] = Argb(int(std::lround(std::min(1.0f, al) * 255.0f)), c(0), c(1), c(2));
        }
    }
}

bool EncodePng(const Pixmap& pm, std::vector<uint8_t>& out) {
    out.clear();
    if (pm.width <= 0 || pm.height <= 0 || pm.pixels.size() != size_t(pm.width) * size_t(pm.height)) return false;
    std::vector<uint8_t> rgba(pm.pixels.size() * 4);
    uint8_t* p = rgba.data();
    for (uint32_t px : pm.pixels) {
        p[0] = uint8_t(PixR(px));
        p[1] = uint8_t(PixG(px));
        p[2] = uint8_t(PixB(px));
        p[3] = uint8_t(PixA(px));
        p += 4;
    }
    png_image img;
    std::memset(&img, 0, sizeof img);
    img.version = PNG_IMAGE_VERSION;
    img.width = png_uint_32(pm.width);
    img.height = png_uint_32(pm.height);
    img.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    if (!png_image_write_get_memory_size(img, size, 0, rgba.data(), 0, nullptr)) return false;
    out.resize(size);
    if (!png_image_write_to_memory(&img, out.data(), &size, 0, rgba.data(), 0, nullptr)) {
        out.clear();
        return false;
    }
    out.resize(size);
    return true;
}

bool SavePngFile(const Pixmap& pm, const std::string& path) {
    std::vector<uint8_t> bytes;
    return EncodePng(pm, bytes) && WriteFileAtomic(path, bytes);
}

}  // namespace plat
