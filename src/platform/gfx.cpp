/*
 * Turns draw requests into clipped, transformed geometry for a back end, and implements images and
 * text on top of that. An Image is a list of frame rectangles in a shared Pixmap. ImageFont text
 * and every Draw* call go through Quad or Submit. Submit clips each shape to ClipRect only to
 * measure its area, adds that area to fillPixels_, then passes the vertices and a DrawState to
 * EmitQuad or EmitTriangle. Each public call then logs one DrawCall through Log.
 * EndFrameAccounting, called from Flip, resets the counters. Layer caches hold a captured frame
 * that stays usable only for the same key, surface and g_layerEpoch.
 */
#include "platform/gfx.h"

#include <algorithm>
#include <cmath>

#include "platform/text.h"

namespace plat {

// ---------------------------------------------------------------- images

std::shared_ptr<Image> Image::FromPixmap(PixmapRef pm) {
    // A null pixmap gives a null image; otherwise the image has one frame covering the whole
    // pixmap, clamped by FromRegion.
    if (!pm) return nullptr;
    return FromRegion(pm, IRect{0, 0, pm->width, pm->height});
}

std::shared_ptr<Image> Image::FromPixmapFrames(PixmapRef pm, int fw, int fh, int count) {
    if (!pm || fw <= 0 || fh <= 0) return nullptr;
    // Frames run left to right, then top to bottom, and a partial column or row at the far edge is
    // dropped. For example, a 100x40 pixmap with 32x20 frames gives cols 3 and rows 2, so all is
    // 6, and frame 4 sits at (32, 20).
    int cols = pm->width / fw, rows = pm->height / fh;
    int all = cols * rows;
    if (all <= 0) return nullptr;
    // A count of zero or less, or more than fit, means every whole frame.
    if (count <= 0 || count > all) count = all;
    auto img = std::make_shared<Image>();
    img->pm_ = std::move(pm);
    img->w_ = fw;
    img->h_ = fh;
    for (int i = 0; i < count; ++i) img->frames_.push_back(IRect{(i % cols) * fw, (i / cols) * fh, fw, fh});
    return img;
}

std::shared_ptr<Image> Image::FromRegion(PixmapRef pm, IRect r) {
    if (!pm) return nullptr;
    // Keep the region inside the pixmap.
    int x0 = std::clamp(r.x, 0, pm->width), y0 = std::clamp(r.y, 0, pm->height);
    // A negative width or height gives an empty region at the clamped corner.
    int x1 = std::clamp(r.x + std::max(r.w, 0), x0, pm->width);
    int y1 = std::clamp(r.y + std::max(r.h, 0), y0, pm->height);
    auto img = std::make_shared<Image>();
    img->pm_ = std::move(pm);
    img->w_ = x1 - x0;
    img->h_ = y1 - y0;
    img->frames_.push_back(IRect{x0, y0, x1 - x0, y1 - y0});
    return img;
}

// A frame out of range clamps to the first or last frame; an image with no frames yields a shared
// zero rectangle.
const IRect& Image::FrameRect(int frame) const {
    static const IRect none{};
    if (frames_.empty()) return none;
    frame = std::clamp(frame, 0, int(frames_.size()) - 1);
    return frames_[size_t(frame)];
}

// ---------------------------------------------------------------- image fonts

void ImageFont::Draw(Renderer& r, const std::u16string& text, float x, float y, float ix, float iy, float jx,
                     float jy) const {
    // Each UTF-16 code unit is looked up on its own. Unknown characters are skipped without moving
    // the pen; a glyph without an image, such as a space, still advances it.
    for (char16_t c : text) {
        int index = CharToGlyph(int(c));
        if (index < 0) continue;
        const Glyph* g = LoadGlyph(index);
        if (!g) continue;
        if (g->image) {
            // Only the glyph's offset is truncated, so the pen itself stays fractional. For
            // example, x 3, y -2, ix 1.5, iy 0 gives trunc(4.5) = 4.
            float gx = x + std::trunc(g->x * ix + g->y * iy);
            float gy = y + std::trunc(g->x * jx + g->y * jy);
            r.DrawImage(g->image.get(), gx, gy);
        }
        // The pen moves along the transformed x axis: advance times ix across and advance times jx
        // down, so rotated text follows its baseline.
        x += g->advance * ix;
        y += g->advance * jx;
    }
}

float ImageFont::TextWidth(const std::u16string& text, float scaleX) const {
    float width = 0;
    for (char16_t c : text) {
        int index = CharToGlyph(int(c));
        if (index < 0) continue;
        const Glyph* g = LoadGlyph(index);
        if (!g) continue;
        // Truncation happens after each glyph at 1x, before scaling. For example, advances 5.6 and
        // 5.6 give 5, then trunc(10.6) = 10, and a scaleX of 2 returns 20.
        width = std::trunc(width + g->advance);
    }
    return width * scaleX;
}

// ---------------------------------------------------------------- renderer

namespace {

// Sine and cosine of an angle in degrees, exact at multiples of 90 so that a
// quarter turn leaves no 1e-8 residue for later truncations to trip over.
void SinCosDeg(float deg, float& s, float& c) {
    // fmod keeps the sign, so -90 becomes -90 and then 270, which gives s = -1 and c = 0 exactly.
    float d = std::fmod(deg, 360.0f);
    if (d < 0) d += 360.0f;
    if (d == 0) {
        s = 0;
        c = 1;
        return;
    }
    if (d == 90) {
        s = 1;
        c = 0;
        return;
    }
    if (d == 180) {
        s = 0;
        c = -1;
        return;
    }
    if (d == 270) {
        s = -1;
        c = 0;
        return;
    }
    // Every other angle goes through the library sine and cosine in radians.
    const float r = d * (3.14159265358979323846f / 180.0f);
    s = std::sin(r);
    c = std::cos(r);
}

// Area of the convex polygon v clipped to the rectangle c (Sutherland-Hodgman
// against the four edges, then the shoelace formula).
double ClippedArea(const Vertex v[], int n, const IRect& c) {
    // Most draws are wholly inside or wholly outside: settle those from the bounds.
    float minX = v[0].x, maxX = v[0].x, minY = v[0].y, maxY = v[0].y;
    for (int i = 1; i < n; ++i) {
        minX = std::min(minX, v[i].x);
        maxX = std::max(maxX, v[i].x);
        minY = std::min(minY, v[i].y);
        maxY = std::max(maxY, v[i].y);
    }
    // A shape that only touches the clip's edge counts as outside and has area 0.
    if (maxX <= c.x || maxY <= c.y || minX >= c.x + c.w || minY >= c.y + c.h) return 0;
    // Wholly inside: the shoelace formula on the input vertices, with no clipping.
    if (minX >= c.x && maxX <= c.x + c.w && minY >= c.y && maxY <= c.y + c.h) {
        double twice = 0;
        for (int i = 0; i < n; ++i) {
            const Vertex& a = v[i];
            const Vertex& b = v[(i + 1) % n];
            twice += double(a.x) * b.y - double(b.x) * a.y;
        }
        return std::fabs(twice) * 0.5;
    }
    // Callers here pass 3 or 4 vertices, and cutting a convex polygon by a half-plane adds at most
    // one vertex, so after four cuts at most 8 of the 16 slots are used. The two buffers alternate
    // as input and output.
    float buf[2][16][2];
    int count = n;
    for (int i = 0; i < n; ++i) {
        buf[0][i][0] = v[i].x;
        buf[0][i][1] = v[i].y;
    }
    int cur = 0;
    const float lim[4] = {float(c.x), float(c.x + c.w), float(c.y), float(c.y + c.h)};
    // The edges in order are left (keep x >= c.x), right (keep x <= right), top (keep y >= c.y)
    // and bottom (keep y <= bottom). A polygon that vanishes stops the loop early.
    for (int edge = 0; edge < 4 && count > 0; ++edge) {
        const int axis = edge / 2;
        const bool keepGreater = (edge % 2) == 0;
        const float L = lim[edge];
        auto inside = [&](const float* p) { return keepGreater ? p[axis] >= L : p[axis] <= L; };
        int out = 0;
        for (int i = 0; i < count; ++i) {
            const float* a = buf[cur][i];
            const float* b = buf[cur][(i + 1) % count];
            bool ia = inside(a), ib = inside(b);
            if (ia) {
                buf[1 - cur][out][0] = a[0];
                buf[1 - cur][out][1] = a[1];
                ++out;
            }
            if (ia != ib) {
                // This runs only when a and b lie on opposite sides of L, so the denominator is
                // never zero.
                float t = (L - a[axis]) / (b[axis] - a[axis]);
                buf[1 - cur][out][0] = a[0] + t * (b[0] - a[0]);
                buf[1 - cur][out][1] = a[1] + t * (b[1] - a[1]);
                // The crossing coordinate is set to L exactly, so rounding cannot leave the new
                // vertex a hair outside the edge.
                buf[1 - cur][out][axis] = L;
                ++out;
            }
        }
        count = out;
        cur = 1 - cur;
    }
    // Fewer than three vertices left means the shape was cut away or degenerate.
    if (count < 3) return 0;
    double twice = 0;
    for (int i = 0; i < count; ++i) {
        const float* a = buf[cur][i];
        const float* b = buf[cur][(i + 1) % count];
        twice += double(a[0]) * b[1] - double(b[0]) * a[1];
    }
    return std::fabs(twice) * 0.5;
}

}  // namespace

// ClipRect intersects the viewport with the logical screen from 0 to kScreenW and kScreenH, then
// with clip_ when clipping is on. An empty result is always {0, 0, 0, 0}.
IRect Renderer::ClipRect() const {
    const IRect& v = st_.viewport;
    int x0 = std::max(v.x, 0), y0 = std::max(v.y, 0);
    int x1 = std::min(v.x + v.w, kScreenW), y1 = std::min(v.y + v.h, kScreenH);
    if (clipping_) {
        x0 = std::max(x0, clip_.x);
        y0 = std::max(y0, clip_.y);
        x1 = std::min(x1, clip_.x + clip_.w);
        y1 = std::min(y1, clip_.y + clip_.h);
    }
    if (x1 <= x0 || y1 <= y0) return IRect{0, 0, 0, 0};
    return IRect{x0, y0, x1 - x0, y1 - y0};
}

bool Renderer::Visible() const {
    const IRect c = ClipRect();
    if (c.w <= 0 || c.h <= 0) return false;
    // Masked and solid drawing ignore the alpha; every other mode with alpha 0 is a no-op.
    if (st_.blend != BLEND_MASK && st_.blend != BLEND_SOLID && !(st_.alpha > 0)) return false;
    return true;
}

bool Renderer::Submit(const Pixmap* src, const Vertex vin[], int n) {
    Vertex flipped[4]{};
    const Vertex* v = vin;
    // Mirroring reflects x about mirrorAxis: with an axis of 400, x 100 becomes 700. Only up to
    // four vertices fit the local buffer. Reversing the winding does not matter, because the area
    // uses fabs.
    if (st_.mirror && n <= 4) {
        for (int i = 0; i < n; ++i) {
            flipped[i] = vin[i];
            flipped[i].x = 2 * st_.mirrorAxis - vin[i].x;
        }
        v = flipped;
    }
    double area = ClippedArea(v, n, ClipRect());
    // The negated test also rejects a NaN area. Fill counts only the clipped area, so off-screen
    // parts cost nothing.
    if (!(area > 1e-6)) return false;
    fillPixels_ += area;
    ++draws_;
    const DrawState* s = &st_;
    DrawState cut;
    // With a clip rectangle set, the back end gets a copy of the state whose viewport is the
    // combined clip.
    if (clipping_) {
        // The back ends cut to the viewport they are given.
        cut = st_;
        cut.viewport = ClipRect();
        s = &cut;
    }
    if (n == 4)
        EmitQuad(src, v, *s);
    else
        EmitTriangle(v, *s);
    return true;
}

void Renderer::Log(DrawCall& call, bool drawn) {
    // While DrawText runs, the glyph DrawImage calls are not logged, so one text call yields one
    // record.
    if (inText_) return;
    // Copy the state without the font (records stay light, no reference counting).
    ImageFontRef font = std::move(st_.font);
    call.state = st_;
    st_.font = std::move(font);
    // skipped marks a call that was logged but sent nothing to the back end.
    call.skipped = !drawn;
    Record(std::move(call));
}

void Renderer::Rotation(float& s, float& c) {
    // The sine and cosine are recomputed only when the rotation differs from the last one used.
    if (st_.rotation != cachedRot_) {
        cachedRot_ = st_.rotation;
        SinCosDeg(cachedRot_, cachedSin_, cachedCos_);
    }
    s = cachedSin_;
    c = cachedCos_;
}

// Corners are placed relative to the handle (hx, hy), so the handle lands on (x + originX, y +
// originY) and scaling and rotation pivot there. For example, rotation 0, scaleX 2, w 10 and hx 5
// put the corners at px - 10 and px + 10. UVs are in source pixels.
bool Renderer::Quad(const Image* img, const FRect& src, float x, float y, float w, float h, float hx, float hy) {
    if (!Visible()) return false;
    // A zero size or scale draws nothing; the negated tests also reject NaN sizes and scales.
    if (!(w != 0) || !(h != 0) || !(st_.scaleX != 0) || !(st_.scaleY != 0)) return false;
    if (img && (!img->Source() || src.w <= 0 || src.h <= 0)) return false;
    float s, c;
    Rotation(s, c);
    const float ix = c * st_.scaleX, iy = -s * st_.scaleY, jx = s * st_.scaleX, jy = c * st_.scaleY;
    const float px = x + st_.originX, py = y + st_.originY;
    const float lx[4] = {-hx, w - hx, w - hx, -hx};
    const float ly[4] = {-hy, -hy, h - hy, h - hy};
    const float u[4] = {src.x, src.x + src.w, src.x + src.w, src.x};
    const float vv[4] = {src.y, src.y, src.y + src.h, src.y + src.h};
    Vertex v[4];
    for (int i = 0; i < 4; ++i) {
        v[i].x = px + lx[i] * ix + ly[i] * iy;
        v[i].y = py + lx[i] * jx + ly[i] * jy;
        v[i].u = u[i];
        v[i].v = vv[i];
        if (!std::isfinite(v[i].x) || !std::isfinite(v[i].y)) return false;
    }
    // emitFilter_ is set on every draw just before Submit; untextured shapes set it to true.
    emitFilter_ = img ? img->filter : true;
    return Submit(img ? img->Source().get() : nullptr, v, 4);
}

// The record of a draw call as it was asked for.
static DrawCall CallOf(DrawCall::Kind kind, float x, float y, float w = 0, float h = 0) {
    DrawCall call;
    call.kind = kind;
    call.x = x;
    call.y = y;
    call.w = w;
    call.h = h;
    return call;
}

// Names the picture of an image call; returns the frame's rectangle.
static const IRect& NameImage(DrawCall& call, const Image* img, int frame) {
    call.image = img->name;
    call.imagePtr = img;
    // The recorded frame is clamped the same way FrameRect clamps it.
    call.frame = std::clamp(frame, 0, std::max(img->Frames() - 1, 0));
    return img->FrameRect(frame);
}

void Renderer::Cls() {
    DrawCall call = CallOf(DrawCall::CLS, 0, 0);
    Log(call, true);
}

void Renderer::DrawImage(const Image* img, float x, float y, int frame) {
    DrawCall call = CallOf(DrawCall::IMAGE, x, y);
    bool drawn = false;
    // A null image is still logged, as a skipped call with no name.
    if (img) {
        const IRect& f = NameImage(call, img, frame);
        call.w = float(f.w);
        call.h = float(f.h);
        drawn = Quad(img, FRect{float(f.x), float(f.y), float(f.w), float(f.h)}, x, y, float(f.w), float(f.h),
                     img->handleX, img->handleY);
    }
    Log(call, drawn);
}

void Renderer::DrawImageRect(const Image* img, float x, float y, float w, float h, int frame) {
    DrawCall call = CallOf(DrawCall::IMAGE_RECT, x, y, w, h);
    bool drawn = false;
    if (img) {
        const IRect& f = NameImage(call, img, frame);
        if (f.w > 0 && f.h > 0) {
            // The handle is scaled to the destination size so the pivot keeps its relative place.
            // For example, handleX 8 on a 16-wide frame drawn 32 wide gives hx 16.
            float hx = img->handleX * w / float(f.w), hy = img->handleY * h / float(f.h);
            drawn = Quad(img, FRect{float(f.x), float(f.y), float(f.w), float(f.h)}, x, y, w, h, hx, hy);
        }
    }
    Log(call, drawn);
}

void Renderer::DrawSubImageRect(const Image* img, float x, float y, float w, float h, float sx, float sy, float sw,
                                float sh, int frame) {
    DrawCall call = CallOf(DrawCall::SUBIMAGE, x, y, w, h);
    bool drawn = false;
    if (img && sw > 0 && sh > 0) {
        const IRect& f = NameImage(call, img, frame);
        // Keep the source inside the frame; the destination shrinks in proportion.
        float x0 = std::max(sx, 0.0f), y0 = std::max(sy, 0.0f);
        float x1 = std::min(sx + sw, float(f.w)), y1 = std::min(sy + sh, float(f.h));
        if (x1 > x0 && y1 > y0) {
            float kx = w / sw, ky = h / sh;
            // The pivot stays at (x, y): the clipped part is offset through the handle.
            float dx = (x0 - sx) * kx, dy = (y0 - sy) * ky;
            drawn =
                Quad(img, FRect{f.x + x0, f.y + y0, x1 - x0, y1 - y0}, x, y, (x1 - x0) * kx, (y1 - y0) * ky, -dx, -dy);
        }
    }
    Log(call, drawn);
}

void Renderer::TileImage(const Image* img, float x, float y, int frame) {
    DrawCall call = CallOf(DrawCall::TILE, x, y);
    bool drawn = false;
    if (img && img->Source() && Visible()) {
        const IRect& f = NameImage(call, img, frame);
        // Tiles follow the scale but never rotate; tiny tiles would mean a flood of quads.
        const float tw = f.w * std::fabs(st_.scaleX), th = f.h * std::fabs(st_.scaleY);
        call.w = tw;
        call.h = th;
        const IRect c = ClipRect();
        if (tw >= 1 && th >= 1) {
            const float ax = x + st_.originX, ay = y + st_.originY;
            const float cx0 = float(c.x), cy0 = float(c.y), cx1 = float(c.x + c.w), cy1 = float(c.y + c.h);
            // The first tile is aligned to the anchor and starts at or left of the clip's edge.
            // For example, ax 130, a clip edge of 0 and tw 50 give ceil(2.6) = 3, so start is -20
            // and tiles fall at -20, 30, 80 and so on.
            const float startX = ax - std::ceil((ax - cx0) / tw) * tw;
            const float startY = ay - std::ceil((ay - cy0) / th) * th;
            const float ku = f.w / tw, kv = f.h / th;
            emitFilter_ = img->filter;
            // Tiles go straight to Submit in screen space, so mirroring still applies but there is
            // no rotation or handle. The call counts as drawn if any tile lands.
            for (float ty = startY; ty < cy1; ty += th) {
                const float y0 = std::max(ty, cy0), y1 = std::min(ty + th, cy1);
                if (y1 <= y0) continue;
                for (float tx = startX; tx < cx1; tx += tw) {
                    const float x0 = std::max(tx, cx0), x1 = std::min(tx + tw, cx1);
                    if (x1 <= x0) continue;
                    // Partial tiles at the viewport's edges are cut, texture and all.
                    const float u0 = f.x + (x0 - tx) * ku, u1 = f.x + (x1 - tx) * ku;
                    const float v0 = f.y + (y0 - ty) * kv, v1 = f.y + (y1 - ty) * kv;
                    const Vertex v[4] = {{x0, y0, u0, v0}, {x1, y0, u1, v0}, {x1, y1, u1, v1}, {x0, y1, u0, v1}};
                    drawn = Submit(img->Source().get(), v, 4) || drawn;
                }
            }
        }
    }
    Log(call, drawn);
}

void Renderer::DrawRect(float x, float y, float w, float h) {
    DrawCall call = CallOf(DrawCall::RECT, x, y, w, h);
    // A rectangle is an untextured quad pivoting on its top-left corner.
    bool drawn = Quad(nullptr, FRect{0, 0, 0, 0}, x, y, w, h, 0, 0);
    Log(call, drawn);
}

void Renderer::DrawTriangle(float x0, float y0, float x1, float y1, float x2, float y2) {
    DrawCall call = CallOf(DrawCall::TRIANGLE, x0, y0);
    bool drawn = false;
    if (Visible()) {
        // Corners are relative to the origin, scaled and rotated about it.
        float s, c;
        Rotation(s, c);
        const float ix = c * st_.scaleX, iy = -s * st_.scaleY, jx = s * st_.scaleX, jy = c * st_.scaleY;
        const float px[3] = {x0, x1, x2}, py[3] = {y0, y1, y2};
        Vertex v[3];
        bool finite = true;
        for (int i = 0; i < 3; ++i) {
            // No handle applies here; each corner is an offset from the origin.
            v[i].x = st_.originX + px[i] * ix + py[i] * iy;
            v[i].y = st_.originY + px[i] * jx + py[i] * jy;
            v[i].u = v[i].v = 0;
            finite = finite && std::isfinite(v[i].x) && std::isfinite(v[i].y);
        }
        emitFilter_ = true;
        drawn = finite && Submit(nullptr, v, 3);
    }
    Log(call, drawn);
}

void Renderer::DrawText(const std::u16string& text, float x, float y) {
    DrawCall call = CallOf(DrawCall::TEXT, x, y);
    call.text = text;
    bool drawn = false;
    if (st_.font && !text.empty() && Visible()) {
        float s, c;
        Rotation(s, c);
        // Glyph draws are not logged, so whether any fill was added during Draw decides whether
        // the text was drawn.
        const double before = fillPixels_;
        inText_ = true;
        // The glyphs go through DrawImage, which adds the origin itself.
        st_.font->Draw(*this, text, x, y, c * st_.scaleX, -s * st_.scaleY, s * st_.scaleX, c * st_.scaleY);
        inText_ = false;
        drawn = fillPixels_ > before;
    }
    Log(call, drawn);
}

void Renderer::DrawText(const std::string& utf8, float x, float y) { DrawText(Utf8To16(utf8), x, y); }

float Renderer::TextWidth(const std::u16string& text) const {
    // The width ignores rotation and uses scaleX only; with no font it is 0.
    return st_.font ? st_.font->TextWidth(text, st_.scaleX) : 0.0f;
}

int Renderer::TextHeight() const { return st_.font ? st_.font->Height(st_.scaleY) : 0; }

// ---------------------------------------------------------------- layer caches

namespace {
// Starts at 1, and InvalidateLayerCaches raises it, which makes every cache fail Holds at once
// without visiting any of them.
unsigned g_layerEpoch = 1;
}

void InvalidateLayerCaches() { ++g_layerEpoch; }

bool LayerCache::Holds(uint64_t key) const {
    // A cache holds the key only if all five match: valid, has an image, same key, same epoch, and
    // the surface of the current renderer.
    return valid_ && image_ && key_ == key && epoch_ == g_layerEpoch && surface_ == Gfx().Surface();
}

void LayerCache::Drop() {
    valid_ = false;
    image_.reset();
}

bool Renderer::CaptureLayers(LayerCache& cache, uint64_t key, LayerPictures pictures) {
    // The cache is marked invalid first, so a failed capture leaves it unusable. The kScreenW x
    // kScreenH pixmap is made once and reused by later captures.
    cache.valid_ = false;
    if (!cache.image_) {
        auto pm = std::make_shared<Pixmap>();
        pm->width = kScreenW;
        pm->height = kScreenH;
        cache.image_ = Image::FromPixmap(pm);
        cache.image_->name = "layer cache";
        cache.image_->filter = false;  // copied at the drawable's size: drawn back texel for pixel
    }
    Pixmap& pm = *cache.image_->Source();
    if (!CaptureFrame(pm, pictures)) return false;
    cache.key_ = key;
    cache.surface_ = Surface();
    cache.epoch_ = g_layerEpoch;
    cache.valid_ = true;
    return true;
}

void Renderer::DrawLayers(const LayerCache& cache) {
    // Only validity and surface are checked here; key and epoch are left to Holds.
    if (!cache.valid_ || !cache.image_ || cache.surface_ != Surface()) return;
    // Colour, blend, scale, rotation and origin are forced to a plain full-screen copy and then
    // restored. Viewport, clip and mirror are left as they are.
    const DrawState saved = st_;
    st_.blend = BLEND_SOLID;
    st_.alpha = 1;
    st_.r = st_.g = st_.b = 255;
    st_.scaleX = st_.scaleY = 1;
    st_.rotation = 0;
    st_.originX = st_.originY = 0;
    const Image* img = cache.image_.get();
    DrawCall call = CallOf(DrawCall::IMAGE, 0, 0, float(kScreenW), float(kScreenH));
    NameImage(call, img, 0);
    const bool drawn =
        Quad(img, FRect{0, 0, float(kScreenW), float(kScreenH)}, 0, 0, float(kScreenW), float(kScreenH), 0, 0);
    Log(call, drawn);
    st_ = saved;
}

IRect Intersect(const IRect& a, const IRect& b) {
    const int x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    const int x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
    // An empty intersection keeps its corner but has zero width or height.
    return IRect{x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

IRect Join(const IRect& a, const IRect& b) {
    const int x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
    const int x1 = std::max(a.x + a.w, b.x + b.w), y1 = std::max(a.y + a.h, b.y + b.h);
    // The bounding box of both rectangles, including empty ones.
    return IRect{x0, y0, x1 - x0, y1 - y0};
}

bool Overlap(const IRect& a, const IRect& b) {
    // Strict comparisons: rectangles that only touch do not overlap, and an empty rectangle
    // overlaps nothing.
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

// Each pair that overlaps is merged in place, and the last rectangle is swapped into the freed
// slot, so order is not kept. When the loop ends, no two rectangles overlap.
void JoinOverlapping(std::vector<IRect>& rects) {
    for (size_t i = 0; i < rects.size(); ++i)
        for (size_t j = i + 1; j < rects.size(); ++j)
            if (Overlap(rects[i], rects[j])) {
                rects[i] = Join(rects[i], rects[j]);
                rects[j] = rects.back();
                rects.pop_back();
                // After the loop's ++j, scanning restarts at i + 1 against the grown rectangle.
                j = i;  // the grown rectangle may reach others it missed
            }
}

// r is in the coordinates of frame 0 and is cut to that frame. An empty result, or a failure to
// read the source, returns null.
ImageRef CutImage(const ImageRef& img, IRect r) {
    if (!img || !img->Source()) return nullptr;
    const IRect& f = img->FrameRect(0);
    const int x0 = std::max(r.x, 0), y0 = std::max(r.y, 0);
    const int x1 = std::min(r.x + r.w, f.w), y1 = std::min(r.y + r.h, f.h);
    if (x1 <= x0 || y1 <= y0) return nullptr;
    const PixmapRef src = img->Source();
    const IRect at{f.x + x0, f.y + y0, x1 - x0, y1 - y0};
    auto cut = [src, at](Pixmap& into) {
        if (!src->EnsurePixels()) return false;
        PixmapRef part = src->Copy(at.x, at.y, at.w, at.h);
        src->ReleasePixels();  // the whole picture is not wanted: read again if ever
        if (!part) return false;
        into.width = at.w;
        into.height = at.h;
        into.pixels = std::move(part->pixels);
        return true;
    };
    auto pm = std::make_shared<Pixmap>();
    if (!cut(*pm)) return nullptr;
    // With a reloadable source, the cut keeps the same closure, so its pixels can be rebuilt from
    // the source later.
    if (src->reload) pm->reload = cut;
    ImageRef out = Image::FromPixmap(pm);
    out->filter = img->filter;
    out->name = img->name + " (cut)";
    return out;
}

// True only when every pixel of r, cut to frame 0, has alpha 255; an empty area or a missing
// pixmap gives false.
bool OpaqueIn(const Image& img, IRect r) {
    const PixmapRef& pm = img.Source();
    if (!pm) return false;
    const IRect& f = img.FrameRect(0);
    const int x0 = std::max(r.x, 0), y0 = std::max(r.y, 0);
    const int x1 = std::min(r.x + r.w, f.w), y1 = std::min(r.y + r.h, f.h);
    if (x1 <= x0 || y1 <= y0) return false;
    if (!pm->EnsurePixels()) return false;
    bool opaque = true;
    for (int y = y0; y < y1 && opaque; ++y)
        for (int x = x0; x < x1; ++x)
            if (PixA(pm->At(f.x + x, f.y + y)) != 255) {
                opaque = false;
                break;
            }
    pm->DoneReading();
    return opaque;
}

void Renderer::EndFrameAccounting() {
    // lastFrameFill_ is taken from FillScreens before the counters are reset for the next frame.
    lastFrameFill_ = FillScreens();
    fillPixels_ = 0;
    draws_ = 0;
}

// ---------------------------------------------------------------- recording

void RecordingRenderer::Flip(bool sync) {
    (void)sync;
    // The sync flag has no effect here; each call only counts the frame.
    EndFrameAccounting();
    ++flips;
}

void RecordingRenderer::Cls() { Renderer::Cls(); }

std::vector<const DrawCall*> RecordingRenderer::Find(const std::string& imageName) const {
    std::vector<const DrawCall*> out;
    for (const DrawCall& c : calls)
        if (!c.image.empty() && c.image == imageName) out.push_back(&c);
    return out;
}

// ---------------------------------------------------------------- current renderer

namespace {

// Used until a display opens: counts fill like any renderer, keeps no records.
class NullRenderer : public Renderer {
public:
    void Flip(bool) override { EndFrameAccounting(); }

protected:
    void EmitQuad(const Pixmap*, const Vertex[4], const DrawState&) override {}
    void EmitTriangle(const Vertex[3], const DrawState&) override {}
};

std::shared_ptr<Renderer>& Current() {
    // A function-local static, so the null renderer is created on first use.
    static std::shared_ptr<Renderer> r = std::make_shared<NullRenderer>();
    return r;
}

}  // namespace

Renderer& Gfx() { return *Current(); }

// Passing null installs a fresh NullRenderer, so Gfx() always has a renderer to return.
void SetRenderer(std::shared_ptr<Renderer> r) { Current() = r ? std::move(r) : std::make_shared<NullRenderer>(); }

}  // namespace plat
