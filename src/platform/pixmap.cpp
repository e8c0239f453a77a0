#include "platform/pixmap.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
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
    // Read straight into the pixels (four bytes each either way) and turned
    // into ours where they lie: a large picture is never held twice.
    auto pm = std::make_shared<Pixmap>(int(img.width), int(img.height));
    static_assert(sizeof(uint32_t) == 4, "a pixel is four bytes");
    if (PNG_IMAGE_SIZE(img) != pm->pixels.size() * 4 ||
        !png_image_finish_read(&img, nullptr, pm->pixels.data(), 0, nullptr)) {
        png_image_free(&img);
        return nullptr;
    }
    for (uint32_t& px : pm->pixels) {
        uint8_t p[4];
        std::memcpy(p, &px, 4);
        px = Argb(p[3], p[0], p[1], p[2]);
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

void ShrinkPixels(const std::vector<uint32_t>& src, int sw, int sh, int dw, int dh, std::vector<uint32_t>& out,
                double by) {
    if (src.size() != size_t(std::max(sw, 0)) * size_t(std::max(sh, 0))) {
        out.assign(size_t(std::max(dw, 0)) * size_t(std::max(dh, 0)), 0);
        return;
    }
    ShrinkRows(sw, sh, dw, dh, out, by, [&](int r) { return &src[size_t(r) * size_t(sw)]; });
}

bool ShrinkRows(int sw, int sh, int dw, int dh, std::vector<uint32_t>& out, double by,
                const std::function<const uint32_t*(int r)>& row) {
    out.assign(size_t(std::max(dw, 0)) * size_t(std::max(dh, 0)), 0);
    if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0 || dw > sw || dh > sh) return false;
    if (!(by >= 0 && by <= 1)) return false;
    // A cubic (Catmull-Rom) filter stretched over the source pixels each
    // pixel of out covers: as sharp as the picture allows without the jagged
    // edges of picking pixels, where averaging the area under each pixel
    // would smear an edge over two. Past the picture's edge its outermost
    // pixels go on (an opaque picture stays opaque to its border); a pixel of
    // out that the picture covers only in part gets that part as alpha.
    struct Tap {
        int at;
        float weight;
    };
    struct Axis {
        std::vector<std::vector<Tap>> taps;
        std::vector<float> cover;
    };
    auto cubic = [](double x) {
        x = std::fabs(x);
        if (x < 1) return 1.5 * x * x * x - 2.5 * x * x + 1;
        if (x < 2) return -0.5 * x * x * x + 2.5 * x * x - 4 * x + 2;
        return 0.0;
    };
    auto axis = [&](int from, int to) {
        Axis a;
        a.taps.resize(size_t(to));
        a.cover.assign(size_t(to), 0.0f);
        const double f = by > 0 ? by : double(to) / double(from);  // pixels of out per source pixel
        const double end = from * f;                                 // where the picture ends in out
        for (int o = 0; o < to; ++o) {
            a.cover[size_t(o)] = float(std::clamp(end - o, 0.0, 1.0));
            if (a.cover[size_t(o)] <= 0) continue;
            const double centre = (o + 0.5) / f, reach = 2 / f;
            double sum = 0;
            std::vector<Tap>& list = a.taps[size_t(o)];
            for (int i = int(std::floor(centre - reach)); i <= int(std::ceil(centre + reach)); ++i) {
                const double w = cubic((i + 0.5 - centre) * f);
                if (w == 0) continue;
                const int at = std::clamp(i, 0, from - 1);
                if (!list.empty() && list.back().at == at)
                    list.back().weight += float(w);
                else
                    list.push_back({at, float(w)});
                sum += w;
            }
            for (Tap& t : list) t.weight = float(t.weight / sum);
        }
        return a;
    };
    const Axis across = axis(sw, dw), down = axis(sh, dh);
    // Source rows filtered across, premultiplied, kept while rows of out still read them.
    // Every source row is filtered across as it is read, into a ring of rows
    // as deep as the rows one pixel of out reaches over.
    size_t reach = 1;
    for (const auto& list : down.taps)
        if (!list.empty()) reach = std::max(reach, size_t(list.back().at - list.front().at + 1));
    std::vector<std::vector<float>> rows(reach + 1, std::vector<float>(size_t(dw) * 4));
    std::vector<int> held(reach + 1, -1);
    bool failed = false;
    int read = -1;  // the last source row asked for
    auto across1 = [&](int r, const uint32_t* line) {
        const size_t slot = size_t(r) % rows.size();
        held[slot] = r;
        std::vector<float>& d = rows[slot];
        for (int x = 0; x < dw; ++x) {
            float acc[4] = {0, 0, 0, 0};
            for (const Tap& h : across.taps[size_t(x)]) {
                const uint32_t p = line[h.at];
                const float al = float(p >> 24) / 255.0f;
                acc[0] += float((p >> 16) & 255) * al * h.weight;
                acc[1] += float((p >> 8) & 255) * al * h.weight;
                acc[2] += float(p & 255) * al * h.weight;
                acc[3] += al * h.weight;
            }
            std::copy(acc, acc + 4, &d[size_t(x) * 4]);
        }
    };
    auto rowAcross = [&](int r) -> const std::vector<float>& {
        const size_t slot = size_t(r) % rows.size();
        while (read < r && !failed) {
            const uint32_t* line = row(++read);
            if (line)
                across1(read, line);
            else
                failed = true;
        }
        if (held[slot] != r) failed = true;  // a row read before and gone: cannot happen with the ring's depth
        return rows[slot];
    };
    for (int y = 0; y < dh; ++y) {
        const auto& taps = down.taps[size_t(y)];
        if (taps.empty()) continue;
        std::vector<std::pair<const std::vector<float>*, float>> from;
        for (const Tap& v : taps) from.push_back({&rowAcross(v.at), v.weight});
        for (int x = 0; x < dw; ++x) {
            float acc[4] = {0, 0, 0, 0};
            for (const auto& [row, w] : from)
                for (int k = 0; k < 4; ++k) acc[k] += (*row)[size_t(x) * 4 + size_t(k)] * w;
            const float al = std::clamp(acc[3], 0.0f, 1.0f) * across.cover[size_t(x)] * down.cover[size_t(y)];
            if (al <= 0 || acc[3] <= 0) continue;
            // The colour of what is there (premultiplied sums over alpha), kept in range where the filter overshoots.
            auto c = [&](int k) { return int(std::lround(std::clamp(acc[k] / acc[3], 0.0f, 255.0f))); };
            out[size_t(y) * size_t(dw) + size_t(x)] = Argb(int(std::lround(al * 255.0f)), c(0), c(1), c(2));
        }
        if (failed) break;
    }
    if (failed) std::fill(out.begin(), out.end(), 0u);
    return !failed;
}

namespace {

void PngRowsError(png_structp png, png_const_charp) { longjmp(png_jmpbuf(png), 1); }
void PngRowsWarning(png_structp, png_const_charp) {}
void PngRowsRead(png_structp png, png_bytep into, size_t n) {
    auto* s = static_cast<PngRows::Source*>(png_get_io_ptr(png));
    if (n > s->size - s->at) png_error(png, "cut short");
    std::memcpy(into, s->data + s->at, n);
    s->at += n;
}

}  // namespace

PngRows::PngRows(const uint8_t* data, size_t size) {
    if (!data || size < 8 || png_sig_cmp(data, 0, 8) != 0 || !ChunksFit(data, size)) return;
    source_ = Source{data, size, 0};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngRowsError, PngRowsWarning);
    if (!png) return;
    png_infop info = png_create_info_struct(png);
    png_ = png;
    info_ = info;
    if (!info) return;
    if (setjmp(png_jmpbuf(png))) return;  // ok_ stays false; the destructor frees
    png_set_read_fn(png, &source_, PngRowsRead);
    png_read_info(png, info);
    const png_uint_32 w = png_get_image_width(png, info), h = png_get_image_height(png, info);
    if (w == 0 || h == 0 || w > kMaxSide || h > kMaxSide || uint64_t(w) * h > kMaxPixels) return;
    if (png_get_interlace_type(png, info) != PNG_INTERLACE_NONE) {
        whole_ = DecodePng(data, size);
        if (!whole_) return;
        width_ = whole_->width;
        height_ = whole_->height;
        ok_ = true;
        return;
    }
    // Whatever the file holds, rows of 8-bit RGBA.
    png_set_expand(png);
    png_set_scale_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != size_t(w) * 4) return;
    width_ = int(w);
    height_ = int(h);
    bytes_.resize(size_t(w) * 4);
    row_.resize(size_t(w));
    ok_ = true;
}

PngRows::~PngRows() {
    png_structp png = static_cast<png_structp>(png_);
    png_infop info = static_cast<png_infop>(info_);
    if (png) png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
}

const uint32_t* PngRows::Next() {
    if (!ok_ || next_ >= height_) return nullptr;
    if (whole_) return &whole_->pixels[size_t(next_++) * size_t(width_)];
    png_structp png = static_cast<png_structp>(png_);
    if (setjmp(png_jmpbuf(png))) {
        ok_ = false;
        return nullptr;
    }
    png_read_row(png, bytes_.data(), nullptr);
    const uint8_t* p = bytes_.data();
    for (uint32_t& px : row_) {
        px = Argb(p[3], p[0], p[1], p[2]);
        p += 4;
    }
    ++next_;
    return row_.data();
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
