// The 2-D drawing layer: a state machine (blend, colour, alpha, scale, rotation,
// origin, viewport, image font) over a logical 800x600 screen. Geometry, culling
// and fill accounting live here; back ends (OpenGL, recording) only receive
// transformed quads and triangles.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/pixmap.h"

namespace plat {

enum Blend : int { BLEND_MASK = 1, BLEND_SOLID = 2, BLEND_ALPHA = 3, BLEND_LIGHT = 4, BLEND_SHADE = 5 };

constexpr int kScreenW = 800;
constexpr int kScreenH = 600;

struct IRect {
    int x = 0, y = 0, w = 0, h = 0;
};

// Rectangle arithmetic for the parts of a screen that are drawn again.
IRect Intersect(const IRect& a, const IRect& b);  // empty (w or h 0) when they do not overlap
IRect Join(const IRect& a, const IRect& b);       // the smallest rectangle holding both
bool Overlap(const IRect& a, const IRect& b);
// Joins overlapping rectangles until none overlap, so each pixel is drawn once.
void JoinOverlapping(std::vector<IRect>& rects);

// A picture with one or more frames, all the same size, cut from one pixmap
// (frames may be regions of a shared atlas). The handle is the point drawn at
// the position given to DrawImage.
class Image {
public:
    // Single frame covering the whole pixmap.
    static std::shared_ptr<Image> FromPixmap(PixmapRef pm);
    // Frames of fw x fh taken left to right, top to bottom; count <= 0 means all that fit.
    static std::shared_ptr<Image> FromPixmapFrames(PixmapRef pm, int fw, int fh, int count);
    // A single-frame view of a region of pm (shares the texture).
    static std::shared_ptr<Image> FromRegion(PixmapRef pm, IRect r);

    int Width() const { return w_; }
    int Height() const { return h_; }
    int Frames() const { return int(frames_.size()); }
    const IRect& FrameRect(int frame) const;  // clamps the frame index
    const PixmapRef& Source() const { return pm_; }

    float handleX = 0, handleY = 0;
    void MidHandle() {
        handleX = w_ / 2.0f;
        handleY = h_ / 2.0f;
    }
    bool filter = true;  // linear filtering when scaled
    std::string name;    // resource id or path, for tests and messages

private:
    PixmapRef pm_;
    int w_ = 0, h_ = 0;
    std::vector<IRect> frames_;
};
using ImageRef = std::shared_ptr<Image>;

class Renderer;

// The still layers of a screen kept as one opaque 800x600 picture between
// frames: composed once (drawn as usual, then copied from the frame), drawn
// again in one opaque draw while the key the screen gave stays the same.
// Anything that changes what is under the moving parts (the screen's own
// state, through the key; language or display mode, through
// InvalidateLayerCaches) composes it again.
class LayerCache {
public:
    // True when it holds the picture captured under key for the display in use.
    bool Holds(uint64_t key) const;
    // Forgets the picture and frees its texture.
    void Drop();
    const Image* Picture() const { return image_.get(); }

private:
    friend class Renderer;
    std::shared_ptr<Image> image_;
    uint64_t key_ = 0;
    uint64_t surface_ = 0;
    unsigned epoch_ = 0;
    bool valid_ = false;
};

// Every LayerCache composes its picture again on its next frame: call it when
// what still layers show changes outside a screen's own state (the language,
// the display mode, a picture reloaded).
void InvalidateLayerCaches();

// True when every pixel of the image's first frame inside r (in the image's
// pixels, clipped to the frame) is fully opaque: whatever lies under that part
// of the image drawn 1:1 cannot show. Reads the pixels (slow: call it once).
bool OpaqueIn(const Image& img, IRect r);

// A picture of the part r (clipped) of img's first frame, with img's filter.
// It reads its pixels again from img's source when it needs them, as img
// does, so a screen that draws only a strip of a big picture need not hold
// all of it as a texture. Null when nothing is left after clipping or img's
// pixels cannot be had.
std::shared_ptr<Image> CutImage(const std::shared_ptr<Image>& img, IRect r);

// One glyph: its picture (may be empty for a space), drawing offset, cell size
// and advance in pixels at scale 1.
struct Glyph {
    ImageRef image;
    int x = 0, y = 0, w = 0, h = 0;
    float advance = 0;
};

// An image font. TrueType fonts rasterised by FreeType and the game's bitmap fonts
// both implement this; the drawing layer draws and measures text through it.
class ImageFont {
public:
    virtual ~ImageFont() = default;
    // Height at the given vertical scale, truncated.
    virtual int Height(float scaleY) const = 0;
    // Glyph index for a character code, or -1 when the font has none.
    virtual int CharToGlyph(int code) const = 0;
    virtual const Glyph* LoadGlyph(int index) const = 0;
    // Draws text with the pen starting at (x, y); (ix, iy, jx, jy) is the current
    // rotation/scale matrix. The default walks the glyphs.
    virtual void Draw(Renderer& r, const std::u16string& text, float x, float y, float ix, float iy, float jx,
                      float jy) const;
    // Sum of advances, truncated to an integer after each glyph, times scaleX.
    virtual float TextWidth(const std::u16string& text, float scaleX) const;
};
using ImageFontRef = std::shared_ptr<ImageFont>;

// Rasterises a TrueType/OpenType file at a point size (anti-aliased). Null when unreadable.
ImageFontRef LoadTrueTypeFont(const std::string& path, int pointSize);

// Everything the drawing state holds, for saving and restoring.
struct DrawState {
    int blend = BLEND_ALPHA;
    float rotation = 0;
    float scaleX = 1, scaleY = 1;
    float alpha = 1;
    int r = 255, g = 255, b = 255;
    IRect viewport{0, 0, kScreenW, kScreenH};
    float originX = 0, originY = 0;
    ImageFontRef font;
    // When set, everything drawn is mirrored left to right about x = mirrorAxis
    // (the left-handed neck).
    bool mirror = false;
    float mirrorAxis = 0;
};

// What a draw call was, kept by the recording back end for tests.
struct DrawCall {
    enum Kind { IMAGE, IMAGE_RECT, SUBIMAGE, TILE, RECT, TRIANGLE, TEXT, CLS } kind = IMAGE;
    std::string image;  // Image::name
    const Image* imagePtr = nullptr;
    int frame = 0;
    float x = 0, y = 0, w = 0, h = 0;  // as passed (before origin/handle)
    std::u16string text;
    DrawState state;  // font omitted (null) to keep records light
    // True when the call could not change a pixel (alpha 0, fully clipped,
    // zero size, no font): nothing was emitted and no fill was counted.
    bool skipped = false;
};

// A transformed vertex in logical units with its texture coordinate in pixels of the source.
struct Vertex {
    float x, y, u, v;
};

class Renderer {
public:
    virtual ~Renderer() = default;

    // --- state ---
    void SetBlend(int mode) { st_.blend = mode; }
    int GetBlend() const { return st_.blend; }
    void SetColor(int r, int g, int b) {
        st_.r = r;
        st_.g = g;
        st_.b = b;
    }
    void GetColor(int& r, int& g, int& b) const {
        r = st_.r;
        g = st_.g;
        b = st_.b;
    }
    void SetAlpha(float a) { st_.alpha = a; }
    float GetAlpha() const { return st_.alpha; }
    void SetScale(float sx, float sy) {
        st_.scaleX = sx;
        st_.scaleY = sy;
    }
    float ScaleX() const { return st_.scaleX; }
    float ScaleY() const { return st_.scaleY; }
    void SetRotation(float deg) { st_.rotation = deg; }
    float GetRotation() const { return st_.rotation; }
    void SetOrigin(float x, float y) {
        st_.originX = x;
        st_.originY = y;
    }
    float OriginX() const { return st_.originX; }
    float OriginY() const { return st_.originY; }
    void SetViewport(int x, int y, int w, int h) { st_.viewport = {x, y, w, h}; }
    // Mirrors what follows about the vertical line x = axis (screen units), or stops.
    void SetMirror(bool on, float axis = 0) {
        st_.mirror = on;
        st_.mirrorAxis = axis;
    }
    const IRect& GetViewport() const { return st_.viewport; }
    void SetImageFont(ImageFontRef f) { st_.font = std::move(f); }
    const ImageFontRef& GetImageFont() const { return st_.font; }
    const DrawState& State() const { return st_; }
    void SetState(const DrawState& s) { st_ = s; }
    // While set, every draw is also cut to r, whatever viewport the state
    // sets: a part of the screen drawn again over a layer cache.
    void SetClip(const IRect& r) {
        clip_ = r;
        clipping_ = true;
    }
    void ClearClip() { clipping_ = false; }
    void SetClsColor(int r, int g, int b) {
        clsR_ = r;
        clsG_ = g;
        clsB_ = b;
    }

    // --- frame ---
    virtual void Cls();                // clears the whole screen
    virtual void Flip(bool sync) = 0;  // presents; vertical retrace when sync
    // --- drawing (all in logical units, under the current state) ---
    // Rotation is in degrees, clockwise on the y-down screen: +90 turns +x into +y.
    // A local point (lx, ly) lands at p + (lx*ix + ly*iy, lx*jx + ly*jy) with
    // ix = cos*scaleX, iy = -sin*scaleY, jx = sin*scaleX, jy = cos*scaleY.
    // Colour components are 0..255; alpha 0..1 (ignored by masked and solid).
    //
    // Frame drawn at its own size times the scale, its handle at (x, y) + origin,
    // rotated about the handle. The frame index is clamped.
    void DrawImage(const Image* img, float x, float y, int frame = 0);
    // Frame stretched to w x h (before scale); the handle is scaled with it.
    void DrawImageRect(const Image* img, float x, float y, float w, float h, int frame = 0);
    // The part (sx, sy, sw, sh) of a frame (cut to the frame) drawn stretched to
    // w x h with its top-left at (x, y) + origin; no handle; scale and rotation
    // apply about (x, y) + origin.
    void DrawSubImageRect(const Image* img, float x, float y, float w, float h, float sx, float sy, float sw, float sh,
                          int frame = 0);
    // The frame repeated to fill the viewport, one copy's top-left at (x, y) +
    // origin; tiles follow the scale but ignore rotation and the handle; partial
    // tiles at the viewport's edges are cut.
    void TileImage(const Image* img, float x, float y, int frame = 0);
    // Filled; top-left at (x, y) + origin, scaled and rotated about that corner.
    void DrawRect(float x, float y, float w, float h);
    // Filled; corners relative to the origin, scaled and rotated about it.
    void DrawTriangle(float x0, float y0, float x1, float y1, float x2, float y2);
    // The pen starts at (x, y) + origin, which is the top of the line for the
    // TrueType fonts (glyphs hang below it by their offsets).
    void DrawText(const std::u16string& text, float x, float y);
    void DrawText(const std::string& utf8, float x, float y);
    float TextWidth(const std::u16string& text) const;
    int TextHeight() const;

    // Counted pixels drawn since the last Flip, in screen areas (fill rate accounting).
    double FillScreens() const { return fillPixels_ / double(kScreenW * kScreenH); }

    // --- layer caches ---
    // What becomes of the pictures drawn into the layers once they are copied.
    enum class LayerPictures {
        // Each keeps its texture while the next frame draws it again, and
        // gives it up (where it can be read again) when it does not.
        KeepAFrame,
        // Given up before the copy is made, where they can be read again:
        // for a screen that draws none of them while its cache holds, so the
        // copy is not made while they still take their memory. One drawn
        // again all the same is read again.
        GiveUpFirst,
    };
    // Copies everything drawn in this frame so far into cache, under key.
    // False when nothing can be copied (a window nobody sees).
    bool CaptureLayers(LayerCache& cache, uint64_t key, LayerPictures pictures = LayerPictures::KeepAFrame);
    // Draws the cached picture over the whole screen, opaque (blend, colour
    // and alpha of the state do not apply; the viewport does).
    void DrawLayers(const LayerCache& cache);
    // Identifies the surface drawn on (context and size): a picture captured
    // on another one is stale.
    virtual uint64_t Surface() const { return 0; }
    // Texels a picture's pixel gets on the surface drawn on: 1 where the
    // 800x600 picture is shown 1:1 or smaller, 2 or 3 where it is scaled up
    // (pictures that have a sharper copy are drawn from it).
    virtual int Density() const { return 1; }
    double LastFrameFill() const { return lastFrameFill_; }
    int DrawsThisFrame() const { return draws_; }

protected:
    // A textured quad (4 vertices, clockwise from top left) or an untextured one
    // (src null). Clipped to the viewport by the back end.
    virtual void EmitQuad(const Pixmap* src, const Vertex v[4], const DrawState& s) = 0;
    virtual void EmitTriangle(const Vertex v[3], const DrawState& s) = 0;
    // High-level record of the call (only the recording back end keeps these).
    virtual void Record(DrawCall&& call) { (void)call; }
    void EndFrameAccounting();
    // Copies the frame drawn so far into pm's texture (pm stays 800x600 in
    // logical units, its texture may have the drawable's size). The default
    // keeps no pixels: enough for the recording back end, which draws none.
    virtual bool CaptureFrame(Pixmap& pm, LayerPictures pictures) {
        (void)pm;
        (void)pictures;
        return true;
    }

    DrawState st_;
    int clsR_ = 0, clsG_ = 0, clsB_ = 0;

    // Linear filtering for the quad being emitted (the image's own setting).
    bool emitFilter_ = true;

private:
    struct FRect {
        float x, y, w, h;
    };
    bool Visible() const;    // false when nothing the current state draws can change a pixel
    IRect ClipRect() const;  // viewport clipped to the screen (and to the clip while set)
    // Emits the part src of img's pixmap as a w x h rectangle whose point (hx, hy)
    // lies at (x, y) + origin, scaled and rotated about that point. False when culled.
    bool Quad(const Image* img, const FRect& src, float x, float y, float w, float h, float hx, float hy);
    // Counts the visible area and emits; false (and nothing counted) when none is visible.
    bool Submit(const Pixmap* src, const Vertex v[], int n);
    void Log(DrawCall& call, bool drawn);
    void Rotation(float& s, float& c);  // sine and cosine of the current rotation (cached)
    bool inText_ = false;               // glyphs are part of one TEXT record
    IRect clip_{0, 0, kScreenW, kScreenH};
    bool clipping_ = false;
    float cachedRot_ = 0, cachedSin_ = 0, cachedCos_ = 1;
    double fillPixels_ = 0;
    double lastFrameFill_ = 0;
    int draws_ = 0;
};

// Keeps every call for tests; draws nothing.
class RecordingRenderer : public Renderer {
public:
    void Flip(bool sync) override;
    void Cls() override;
    std::vector<DrawCall> calls;  // since the last Clear()
    int flips = 0;
    void Clear() { calls.clear(); }
    // Calls that drew the image with this name (case as stored in Image::name).
    std::vector<const DrawCall*> Find(const std::string& imageName) const;

protected:
    void EmitQuad(const Pixmap*, const Vertex[4], const DrawState&) override {}
    void EmitTriangle(const Vertex[3], const DrawState&) override {}
    void Record(DrawCall&& call) override { calls.push_back(std::move(call)); }
};

// The renderer in use (the display installs the OpenGL one; tests install a recorder).
Renderer& Gfx();
void SetRenderer(std::shared_ptr<Renderer> r);

}  // namespace plat
