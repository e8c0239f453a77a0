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

void ShrinkArea(const std::vector<uint32_t>& src, int sw, int sh, int dw, int dh, std::vector<uint32_t>& out) {
    out.assign(size_t(std::max(dw, 0)) * size_t(std::max(dh, 0)), 0);
    if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0 || dw > sw || dh > sh || src.size() != size_t(sw) * size_t(sh))
        return;
    // The source pixels under each pixel of out along one axis, with the part
    // of each that lies under it (summing to one).
    struct Tap {
        int at;
        float weight;
    };
    auto taps = [](int from, int to) {
        auto all = std::vector<std::vector<Tap>>(size_t(to));
        const double step = double(from) / double(to);
        for (int o = 0; o < to; ++o) {
            const double a = o * step, b = (o + 1) * step;
            for (int i = int(std::floor(a)); i < from && i < b; ++i) {
                const double part = std::min(b, i + 1.0) - std::max(a, double(i));
                if (part > 1e-9) all[size_t(o)].push_back({i, float(part / step)});
            }
        }
        return all;
    };
    const auto across = taps(sw, dw), down = taps(sh, dh);
    // One row of out at a time, premultiplied: no buffer the size of the picture.
    std::vector<float> row(size_t(dw) * 4);
    for (int y = 0; y < dh; ++y) {
        std::fill(row.begin(), row.end(), 0.0f);
        for (const Tap& v : down[size_t(y)]) {
            const uint32_t* line = &src[size_t(v.at) * size_t(sw)];
            for (int x = 0; x < dw; ++x) {
                float* d = &row[size_t(x) * 4];
                for (const Tap& h : across[size_t(x)]) {
                    const uint32_t p = line[h.at];
                    const float al = float(p >> 24) / 255.0f * v.weight * h.weight;
                    d[0] += float((p >> 16) & 255) * al;
                    d[1] += float((p >> 8) & 255) * al;
                    d[2] += float(p & 255) * al;
                    d[3] += al;
                }
            }
        }
        for (int x = 0; x < dw; ++x) {
            const float* d = &row[size_t(x) * 4];
            const float al = d[3];
            if (al <= 0) continue;
            auto c = [&](int k) { return int(std::lround(std::min(255.0f, d[k] / al))); };
            out[size_t(y) * size_t(dw) + size_t(x)] = Argb(int(std::lround(std::min(1.0f, al) * 255.0f)), c(0), c(1), c(2));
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
