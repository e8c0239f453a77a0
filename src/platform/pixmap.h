// 32-bit ARGB pixel arrays and PNG decoding/encoding.
#pragma once
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace plat {

class Stream;

// Pixels are 0xAARRGGBB, rows top to bottom, no padding.
struct Pixmap {
    int width = 0;
    int height = 0;
    // Mutable: for a picture read from a file they are a cache the drawing back
    // end may empty once its texture holds a copy (see reload).
    mutable std::vector<uint32_t> pixels;

    // How to read the pixels again (set by whoever decoded them from a file).
    // With it set, the drawing back end frees the pixels after uploading them,
    // so a picture is not held twice, and whoever reads pixels later calls
    // EnsurePixels() first.
    std::function<bool(Pixmap&)> reload;

    // A sharper copy of the same picture for a screen that draws it larger:
    // asked for `want` (2 or 3) texels a pixel, it fills `out` with
    // (width*d) x (height*d) pixels for a d from 2 to 3 (the closest to want
    // there is; the back end brings a larger copy down to the size it needs)
    // and returns d, or returns 1 (out untouched) when there is none. Set by whoever knows
    // where such a copy comes from (a picture made at several sizes, a font
    // rasterised again); the size, the frames and every coordinate stay in
    // the picture's own pixels.
    std::function<int(int want, std::vector<uint32_t>& out)> readDense;
    // The same copy brought down to `scale` texels a pixel (between 1 and 3)
    // as it is read, so it is never held whole: fills out with
    // ceil(width*scale) x ceil(height*scale) pixels and returns true, or
    // returns false when it cannot (readDense is then asked).
    std::function<bool(float scale, std::vector<uint32_t>& out)> readScaled;
    // Rows y0 to y1 (the picture's own) of its sharper copy, read no further
    // than those: as readDense, out holding (width*d) x ((y1-y0)*d) pixels.
    std::function<int(int want, int y0, int y1, std::vector<uint32_t>& out)> readDenseRows;

    // Texture cache owned by the drawing back end (0 = not uploaded yet).
    // The generation lets a back end notice that its context was recreated.
    mutable unsigned texId = 0;
    mutable unsigned texGen = 0;
    mutable unsigned texVersion = 0;   // the version the texture holds
    mutable bool texOpaque = false;    // every texel of the texture has alpha 255
    mutable bool texBottomUp = false;  // rows of the texture run bottom to top (a copy of the frame)
    mutable uint32_t drawnFrame = 0;   // the back end's count of the frame that last drew it
    mutable float texScale = 1;        // texels a pixel the texture was made at (1: the picture itself)
    mutable float texelsPerPixel = 1;  // the texture's texels along one of the picture's pixels
    mutable int texWidth = 0, texHeight = 0;  // the texture's size in texels
    // Bumped whenever the pixels change after creation, so a back end re-uploads.
    unsigned version = 0;

    Pixmap() = default;
    Pixmap(int w, int h, uint32_t fill = 0);
    ~Pixmap();
    Pixmap(const Pixmap&) = delete;
    Pixmap& operator=(const Pixmap&) = delete;

    uint32_t& At(int x, int y) { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
    uint32_t At(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
    // Copy of a rectangle (clipped to this pixmap; outside pixels are transparent black).
    std::shared_ptr<Pixmap> Copy(int x, int y, int w, int h) const;

    // True when all width x height pixels are here, reading them again if they
    // were released. False (pixels left empty) when they cannot be had.
    bool EnsurePixels() const;
    // Frees the pixels when reload can bring them back; the size stays.
    void ReleasePixels() const;
    // After reading pixels on the CPU: gives them up again when a texture
    // already holds them.
    void DoneReading() const {
        if (texId != 0) ReleasePixels();
    }
    // Frees the pixels, and the texture too when textures is set, when reload
    // can bring them back: the picture is read again when next drawn.
    void Unload(bool textures) const;
};

using PixmapRef = std::shared_ptr<Pixmap>;

inline uint32_t Argb(int a, int r, int g, int b) {
    return (uint32_t(a & 255) << 24) | (uint32_t(r & 255) << 16) | (uint32_t(g & 255) << 8) | uint32_t(b & 255);
}
inline int PixA(uint32_t p) { return int(p >> 24); }
inline int PixR(uint32_t p) { return int((p >> 16) & 255); }
inline int PixG(uint32_t p) { return int((p >> 8) & 255); }
inline int PixB(uint32_t p) { return int(p & 255); }

// Decodes a PNG (any colour type, bit depth, interlace) into ARGB. Returns null on
// anything that is not a readable PNG; never throws, never aborts.
PixmapRef DecodePng(const uint8_t* data, size_t size);
PixmapRef DecodePng(Stream& stream);  // reads from the current position to the end
PixmapRef LoadPngFile(const std::string& path);

// A picture brought down from sw x sh pixels to dw x dh (no larger than
// the source) by a sharp cubic filter over the source pixels each pixel of
// out covers, in premultiplied alpha so no dark fringe grows where colour
// meets transparency. A source of another size than sw x sh gives a transparent out.
// `by` (0 < by <= 1) shrinks by that much whatever dw and dh are: the
// picture may then end inside out's last column or row, which is covered in
// part (its alpha says how much), and anything beyond stays transparent.
void ShrinkPixels(const std::vector<uint32_t>& src, int sw, int sh, int dw, int dh, std::vector<uint32_t>& out,
                double by = 0);
// Pixels a side of n pixels takes at `scale` texels a pixel (a part of a
// texel counts whole): the size readScaled and the back end agree on.
inline int ScaledSide(int n, float scale) { return int(std::ceil(float(n) * scale - 0.001f)); }

// The same over a source read a row at a time: row(r) is asked for each
// source row once, from the top down, and returns its sw pixels (valid until
// the next call), or null when the source fails, which makes this false.
bool ShrinkRows(int sw, int sh, int dw, int dh, std::vector<uint32_t>& out, double by,
                const std::function<const uint32_t*(int r)>& row);

// A PNG read a row at a time from the top: a large picture brought down as it
// is read is never held whole. The bytes must outlive the reader. Refuses
// what DecodePng refuses; an interlaced file is decoded whole first.
class PngRows {
public:
    PngRows(const uint8_t* data, size_t size);
    ~PngRows();
    PngRows(const PngRows&) = delete;
    PngRows& operator=(const PngRows&) = delete;
    bool Ok() const { return ok_; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    // The next row (Width() pixels), or null past the last or when the file
    // turns out corrupt.
    const uint32_t* Next();

    struct Source {  // where libpng reads from
        const uint8_t* data;
        size_t size, at;
    };

private:
    Source source_{};
    void* png_ = nullptr;   // png_structp
    void* info_ = nullptr;  // png_infop
    PixmapRef whole_;       // an interlaced file, decoded whole
    std::vector<uint8_t> bytes_;
    std::vector<uint32_t> row_;
    int width_ = 0, height_ = 0, next_ = 0;
    bool ok_ = false;
};

// Encodes 8-bit RGBA. Used by tools and screenshots.
bool EncodePng(const Pixmap& pm, std::vector<uint8_t>& out);
bool SavePngFile(const Pixmap& pm, const std::string& path);

// Set by the drawing back end so a pixmap's texture is freed with it.
using TextureReleaseHook = void (*)(unsigned texId, unsigned texGen);
void SetTextureReleaseHook(TextureReleaseHook hook);

}  // namespace plat
