// Fixed-function OpenGL 1.x drawing with client-side vertex arrays: it needs
// nothing beyond what every Mesa driver (llvmpipe included) exports. Textures
// hold premultiplied alpha, so linear filtering never leaves dark fringes and
// every blend mode is one glBlendFunc.
#include "platform/gl_renderer.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_opengl.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace plat {

namespace {
constexpr size_t kMaxBatchVerts = 6 * 8192;
constexpr size_t kKeepUploadBytes = 256 * 256 * 4;
}  // namespace

GLRenderer::GLRenderer(SDL_Window* window, unsigned gen) : window_(window), gen_(gen) {
    verts_.reserve(kMaxBatchVerts);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_LIGHTING);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, kScreenW, kScreenH, 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // Mesa's software rasterisers on GLX draw into a back buffer of their own,
    // which a present copies to the window and leaves as it was. (On EGL, or
    // with a GPU, buffers are swapped or handed over: drawn whole every frame.)
    const char* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    const char* video = SDL_GetCurrentVideoDriver();
    using CurrentContextFn = void* (*)();
    auto glxContext = reinterpret_cast<CurrentContextFn>(SDL_GL_GetProcAddress("glXGetCurrentContext"));
    keepsBackBuffer_ = name && (std::strstr(name, "llvmpipe") || std::strstr(name, "softpipe")) && video &&
                       std::strcmp(video, "x11") == 0 && glxContext && glxContext() != nullptr;
    Layout();
}

GLRenderer::~GLRenderer() {
    DeleteDeadTextures();
    for (unsigned& t : edgeTex_)
        if (t) glDeleteTextures(1, &t);
}

void GLRenderer::Layout() {
    // A software rasteriser would spend a core on frames nobody sees; the
    // game itself goes on as before (a level pauses when the focus goes).
    const bool unseen = (SDL_GetWindowFlags(window_) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) != 0;
    if (unseen != unseen_) shown_.valid = false;
    unseen_ = unseen;
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    if (w <= 0 || h <= 0) {
        w = kScreenW;
        h = kScreenH;
    }
    if (w != drawW_ || h != drawH_) {
        forcePresent_ = true;
        shown_.valid = false;
        framesAtSize_ = 0;
        // Some GLX drivers (Mesa's software ones) only notice a resized window
        // when the context is made current again.
        SDL_GL_MakeCurrent(window_, SDL_GL_GetCurrentContext());
    }
    drawW_ = w;
    drawH_ = h;
    // The 800x600 picture scaled uniformly and centred: black bars on the long side.
    scale_ = std::min(w / float(kScreenW), h / float(kScreenH));
    texScale_ = TexelScaleFor(scale_);
    density_ = DensityFor(scale_);
    offX_ = std::floor((w - kScreenW * scale_) / 2);
    offY_ = std::floor((h - kScreenH * scale_) / 2);
    glViewport(GLint(offX_), GLint(drawH_ - offY_ - std::lround(kScreenH * scale_)),
               GLsizei(std::lround(kScreenW * scale_)), GLsizei(std::lround(kScreenH * scale_)));
}

float GLRenderer::TexelScaleFor(float scale) {
    static const int pinned = [] {
        const char* v = std::getenv("RI_PICTURE_DENSITY");
        const int d = v ? std::atoi(v) : 0;
        return d >= 1 && d <= 3 ? d : 0;
    }();
    if (pinned) return float(pinned);
    if (!(scale > 1.05f)) return 1;
    return std::min(3.0f, std::ceil(scale * 5 - 0.01f) / 5);
}

int GLRenderer::DensityFor(float scale) { return int(std::ceil(TexelScaleFor(scale) - 0.01f)); }

uint64_t GLRenderer::Surface() const {
    // Asked of the window, not the last layout: a mode switch is seen at once.
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    return (uint64_t(gen_) << 32) ^ (uint64_t(uint32_t(w)) << 16) ^ uint64_t(uint32_t(h));
}

void GLRenderer::WindowToLogical(float wx, float wy, float& lx, float& ly) const {
    int ww = 0, wh = 0;
    SDL_GetWindowSize(window_, &ww, &wh);
    // Window points may differ from drawable pixels on high-density screens.
    float kx = ww > 0 ? drawW_ / float(ww) : 1, ky = wh > 0 ? drawH_ / float(wh) : 1;
    lx = (wx * kx - offX_) / scale_;
    ly = (wy * ky - offY_) / scale_;
}

void GLRenderer::LogicalToWindow(float lx, float ly, int& wx, int& wy) const {
    int ww = 0, wh = 0;
    SDL_GetWindowSize(window_, &ww, &wh);
    float kx = ww > 0 ? drawW_ / float(ww) : 1, ky = wh > 0 ? drawH_ / float(wh) : 1;
    wx = int(std::lround((lx * scale_ + offX_) / kx));
    wy = int(std::lround((ly * scale_ + offY_) / ky));
}

void GLRenderer::Cls() {
    Flush();
    Layout();
    if (unseen_) {
        Renderer::Cls();
        return;
    }
    Pass p;
    p.clear[0] = uint8_t(clsR_);
    p.clear[1] = uint8_t(clsG_);
    p.clear[2] = uint8_t(clsB_);
    passes_.push_back(p);
    batchOpen_ = false;  // scissor changes under the batch state
    Renderer::Cls();
}

uint64_t GLRenderer::FrameHash() const {
    uint64_t h = 1469598103934665603ull;
    auto mix = [&h](uint64_t v) { h = (h ^ v) * 1099511628211ull; };
    mix(uint64_t(drawW_) << 32 | uint32_t(drawH_));
    for (const Pass& p : passes_) {
        mix(uint64_t(p.count) << 32 | (uint32_t(p.clear[0]) << 16 | uint32_t(p.clear[1]) << 8 | p.clear[2]));
        mix(uint64_t(p.batch.tex) << 32 | uint32_t(p.batch.blend) << 1 | (p.batch.filter ? 1 : 0));
        mix(uint64_t(uint32_t(p.batch.clip.x)) << 32 | uint32_t(p.batch.clip.y));
        mix(uint64_t(uint32_t(p.batch.clip.w)) << 32 | uint32_t(p.batch.clip.h));
    }
    for (const GLVertex& v : verts_) {
        uint32_t w[5];
        std::memcpy(w, &v, sizeof w);
        mix(uint64_t(w[0]) << 32 | w[1]);
        mix(uint64_t(w[2]) << 32 | w[3]);
        mix(w[4]);
    }
    return h;
}

void GLRenderer::Execute(bool frameEnd) {
    if (executed_ == 0) drawingShare_ = 1;
    if (frameEnd && executed_ == 0 && ExecuteInPart()) return;
    if (executed_ < passes_.size()) edgesDirty_ = true;
    for (; executed_ < passes_.size(); ++executed_) DrawPass(passes_[executed_]);
    batchOpen_ = false;  // batch_ now holds the last pass drawn
}

void GLRenderer::DrawPass(const Pass& p) {
    {
        if (p.count == 0) {
            // Bars black, the picture in the clear colour.
            glDisable(GL_SCISSOR_TEST);
            glClearColor(0, 0, 0, 1);
            glClear(GL_COLOR_BUFFER_BIT);
            glEnable(GL_SCISSOR_TEST);
            glScissor(GLint(offX_), GLint(drawH_ - offY_ - std::lround(kScreenH * scale_)),
                      GLsizei(std::lround(kScreenW * scale_)), GLsizei(std::lround(kScreenH * scale_)));
            glClearColor(p.clear[0] / 255.0f, p.clear[1] / 255.0f, p.clear[2] / 255.0f, 1);
            glClear(GL_COLOR_BUFFER_BIT);
            return;
        }
        SetUpPass(p);
        glDrawArrays(GL_TRIANGLES, 0, GLsizei(p.count));
    }
}

// The pass's state and vertices, ready to draw.
void GLRenderer::SetUpPass(const Pass& p) {
    batch_ = p.batch;
    ApplyBatchState();
    const GLVertex* v = verts_.data() + p.first;
    glVertexPointer(2, GL_FLOAT, sizeof(GLVertex), &v->x);
    glTexCoordPointer(2, GL_FLOAT, sizeof(GLVertex), &v->u);
    glColorPointer(4, GL_UNSIGNED_BYTE, sizeof(GLVertex), &v->r);
}

// The pixels a pass can touch: its vertices' bounds, a pixel to spare for
// filtering, inside its clip.
GLRenderer::DRect GLRenderer::PassRect(const Pass& p) const {
    const Batch& b = p.batch;
    DRect clip{int(std::lround(offX_ + b.clip.x * scale_)), int(std::lround(offY_ + b.clip.y * scale_)),
               int(std::lround(offX_ + (b.clip.x + b.clip.w) * scale_)),
               int(std::lround(offY_ + (b.clip.y + b.clip.h) * scale_))};
    if (p.count == 0) return clip;
    float x0 = verts_[p.first].x, x1 = x0, y0 = verts_[p.first].y, y1 = y0;
    for (size_t i = p.first + 1; i < p.first + p.count; ++i) {
        x0 = std::min(x0, verts_[i].x);
        x1 = std::max(x1, verts_[i].x);
        y0 = std::min(y0, verts_[i].y);
        y1 = std::max(y1, verts_[i].y);
    }
    DRect r{int(std::floor(offX_ + x0 * scale_)) - 1, int(std::floor(offY_ + y0 * scale_)) - 1,
            int(std::ceil(offX_ + x1 * scale_)) + 1, int(std::ceil(offY_ + y1 * scale_)) + 1};
    r.x0 = std::max(r.x0, clip.x0);
    r.y0 = std::max(r.y0, clip.y0);
    r.x1 = std::min(r.x1, clip.x1);
    r.y1 = std::min(r.y1, clip.y1);
    if (r.x1 <= r.x0 || r.y1 <= r.y0) return DRect{};
    return r;
}

bool GLRenderer::OverLayer(std::vector<DRect>& over) const {
    over.clear();
    if (layerPass_ >= passes_.size() || capturedIn_ == frame_) return false;
    for (size_t i = layerPass_ + 1; i < passes_.size(); ++i) {
        if (passes_[i].count == 0) return false;  // cleared over the cache
        const DRect r = PassRect(passes_[i]);
        if (r.x1 > r.x0) over.push_back(r);
    }
    return true;
}

namespace {

int64_t Area(int x0, int y0, int x1, int y1) { return int64_t(x1 - x0) * int64_t(y1 - y0); }

}  // namespace

// The frame stands on the same layer cache as the one on screen: the cache is
// drawn again only inside what either frame drew over it, then what this
// frame draws over it. Pixels outside hold the cache alone in both frames.
bool GLRenderer::ExecuteInPart() {
    if (!keepsBackBuffer_ || !shown_.valid || shown_.drawW != drawW_ || shown_.drawH != drawH_ || framesAtSize_ < 2)
        return false;
    std::vector<DRect> damage;
    if (!OverLayer(damage) || passes_[layerPass_].batch.tex != shown_.layerTex) return false;
    damage.insert(damage.end(), shown_.over.begin(), shown_.over.end());
    // Overlapping rectangles become one; beyond a few, the pair whose union
    // adds the least area is joined, so the cache is drawn in few pieces.
    constexpr size_t kMostPieces = 12;
    if (damage.size() > 256) {
        DRect all = damage[0];
        for (const DRect& r : damage)
            all = DRect{std::min(all.x0, r.x0), std::min(all.y0, r.y0), std::max(all.x1, r.x1), std::max(all.y1, r.y1)};
        damage.assign(1, all);
    }
    auto join = [](const DRect& a, const DRect& b) {
        return DRect{std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
    };
    for (bool merged = true; merged;) {
        merged = false;
        for (size_t i = 0; i < damage.size() && !merged; ++i)
            for (size_t j = i + 1; j < damage.size(); ++j) {
                const DRect& a = damage[i];
                const DRect& b = damage[j];
                if (a.x0 <= b.x1 && b.x0 <= a.x1 && a.y0 <= b.y1 && b.y0 <= a.y1) {
                    damage[i] = join(a, b);
                    damage.erase(damage.begin() + ptrdiff_t(j));
                    merged = true;
                    break;
                }
            }
    }
    while (damage.size() > kMostPieces) {
        size_t bi = 0, bj = 1;
        int64_t best = INT64_MAX;
        for (size_t i = 0; i < damage.size(); ++i)
            for (size_t j = i + 1; j < damage.size(); ++j) {
                const DRect u = join(damage[i], damage[j]);
                const int64_t grow = Area(u.x0, u.y0, u.x1, u.y1) -
                                     Area(damage[i].x0, damage[i].y0, damage[i].x1, damage[i].y1) -
                                     Area(damage[j].x0, damage[j].y0, damage[j].x1, damage[j].y1);
                if (grow < best) {
                    best = grow;
                    bi = i;
                    bj = j;
                }
            }
        damage[bi] = join(damage[bi], damage[bj]);
        damage.erase(damage.begin() + ptrdiff_t(bj));
    }

    DRect strips[2];
    for (int i = EdgeStrips(strips); i-- > 0;)
        for (const DRect& d : damage)
            if (d.x0 < strips[i].x1 && strips[i].x0 < d.x1 && d.y0 < strips[i].y1 && strips[i].y0 < d.y1)
                edgesDirty_ = true;
    const Pass& layer = passes_[layerPass_];
    const DRect area = PassRect(Pass{layer.batch, 0, 0, {}});
    SetUpPass(layer);
    int64_t drawn = 0;
    for (const DRect& d : damage) {
        const int x0 = std::max(d.x0, area.x0), y0 = std::max(d.y0, area.y0);
        const int x1 = std::min(d.x1, area.x1), y1 = std::min(d.y1, area.y1);
        if (x1 <= x0 || y1 <= y0) continue;
        glScissor(x0, drawH_ - y1, x1 - x0, y1 - y0);
        glDrawArrays(GL_TRIANGLES, 0, GLsizei(layer.count));
        drawn += Area(x0, y0, x1, y1);
    }
    for (executed_ = layerPass_ + 1; executed_ < passes_.size(); ++executed_) DrawPass(passes_[executed_]);
    batchOpen_ = false;
    drawingShare_ = double(drawn) / std::max<double>(1, double(drawW_) * double(drawH_));
    return true;
}

// After a present: what the back buffer now holds, when it stands on a layer cache.
void GLRenderer::RememberShown() {
    shown_.valid = false;
    drawnShare_ = drawingShare_;
    if (!keepsBackBuffer_ || !OverLayer(shown_.over)) return;
    shown_.valid = true;
    shown_.layerTex = passes_[layerPass_].batch.tex;
    shown_.drawW = drawW_;
    shown_.drawH = drawH_;
}

namespace {

// glGenerateMipmap is a later addition than the rest of what we call: looked up once.
using GenerateMipmapFn = void (*)(GLenum);
GenerateMipmapFn MipmapGenerator() {
    static GenerateMipmapFn fn = reinterpret_cast<GenerateMipmapFn>(SDL_GL_GetProcAddress("glGenerateMipmap"));
    return fn;
}

}  // namespace

// Beside a 4:3 picture on a wide screen the bars are left and right, on a
// taller one above and below. A strip as wide as 32 units of the picture
// along each such edge makes its bar.
int GLRenderer::EdgeStrips(DRect out[2]) const {
    const int pw = int(std::lround(kScreenW * scale_)), ph = int(std::lround(kScreenH * scale_));
    const int x0 = int(offX_), y0 = int(offY_);
    if (offX_ >= 1) {
        const int sw = std::clamp(int(std::lround(32 * scale_)), 1, pw / 2);
        out[0] = DRect{x0, y0, x0 + sw, y0 + ph};
        out[1] = DRect{x0 + pw - sw, y0, x0 + pw, y0 + ph};
        return 2;
    }
    if (offY_ >= 1) {
        const int sh = std::clamp(int(std::lround(32 * scale_)), 1, ph / 2);
        out[0] = DRect{x0, y0, x0 + pw, y0 + sh};
        out[1] = DRect{x0, y0 + ph - sh, x0 + pw, y0 + ph};
        return 2;
    }
    return 0;
}

// Each bar is the picture's edge strip mirrored outwards, blurred (drawn
// from a small level of its mipmaps) and shaded darker away from the
// picture: sky, sea and sand run on into the bars without pulling the eye.
void GLRenderer::DrawBars() {
    edgesDirty_ = false;
    DRect strips[2];
    const int n = EdgeStrips(strips);
    if (n == 0) return;
    const bool sideways = offX_ >= 1;
    const int pw = int(std::lround(kScreenW * scale_)), ph = int(std::lround(kScreenH * scale_));
    const GenerateMipmapFn mipmaps = MipmapGenerator();
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_BLEND);
    glEnable(GL_TEXTURE_2D);
    glReadBuffer(GL_BACK);
    glViewport(0, 0, drawW_, drawH_);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0, drawW_, drawH_, 0, -1, 1);
    for (int i = 0; i < n; ++i) {
        const DRect& r = strips[i];
        const int w = r.x1 - r.x0, h = r.y1 - r.y0;
        if (edgeTex_[i] == 0) {
            GLuint id = 0;
            glGenTextures(1, &id);
            edgeTex_[i] = id;
        }
        glBindTexture(GL_TEXTURE_2D, edgeTex_[i]);
        if (edgeTexW_[i] != w || edgeTexH_[i] != h) {
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, w, h, 0, GL_RGB, GL_UNSIGNED_BYTE, nullptr);
            edgeTexW_[i] = w;
            edgeTexH_[i] = h;
        }
        glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, r.x0, drawH_ - r.y1, w, h);
        // The level about 4 texels across the strip: a soft blur of it. The
        // levels are made from the base level, which the last frame moved
        // to the small one: back to the copy first.
        int level = 0;
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 1000);
        if (mipmaps) {
            mipmaps(GL_TEXTURE_2D);
            for (int across = sideways ? w : h; across > 8; across /= 2) ++level;
        }
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, level);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, level);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        // The bar's corners, from the picture's edge outwards; u runs from
        // the edge into the picture (the mirror), rows come bottom up.
        float x[4], y[4], u[4], v[4];
        const float near = 0.78f, far = 0.3f;  // brightness at the edge and at the screen's border
        float shade[4];
        if (sideways) {
            const bool left = i == 0;
            const float edge = left ? float(offX_) : float(offX_ + pw), out = left ? 0.0f : float(drawW_);
            const float uEdge = left ? 0.0f : 1.0f, uOut = left ? 1.0f : 0.0f;
            const float xs[4] = {edge, out, out, edge}, ys[4] = {0, 0, float(drawH_), float(drawH_)};
            const float us[4] = {uEdge, uOut, uOut, uEdge};
            // The strip covers the picture's height; beyond it (a pixel of rounding) it is stretched.
            const float vs[4] = {1, 1, 0, 0};
            const float ss[4] = {near, far, far, near};
            for (int k = 0; k < 4; ++k) x[k] = xs[k], y[k] = ys[k], u[k] = us[k], v[k] = vs[k], shade[k] = ss[k];
        } else {
            const bool top = i == 0;
            const float edge = top ? float(offY_) : float(offY_ + ph), out = top ? 0.0f : float(drawH_);
            const float vEdge = top ? 1.0f : 0.0f, vOut = top ? 0.0f : 1.0f;
            const float xs[4] = {0, float(drawW_), float(drawW_), 0}, ys[4] = {edge, edge, out, out};
            const float us[4] = {0, 1, 1, 0}, vs[4] = {vEdge, vEdge, vOut, vOut};
            const float ss[4] = {near, near, far, far};
            for (int k = 0; k < 4; ++k) x[k] = xs[k], y[k] = ys[k], u[k] = us[k], v[k] = vs[k], shade[k] = ss[k];
        }
        GLVertex quad[6];
        const int order[6] = {0, 1, 2, 0, 2, 3};
        for (int k = 0; k < 6; ++k) {
            const int c = order[k];
            const uint8_t g = uint8_t(shade[c] * 255 + 0.5f);
            quad[k] = GLVertex{x[c], y[c], u[c], v[c], g, g, g, 255};
        }
        glVertexPointer(2, GL_FLOAT, sizeof(GLVertex), &quad[0].x);
        glTexCoordPointer(2, GL_FLOAT, sizeof(GLVertex), &quad[0].u);
        glColorPointer(4, GL_UNSIGNED_BYTE, sizeof(GLVertex), &quad[0].r);
        glDrawArrays(GL_TRIANGLES, 0, 6);
    }
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glViewport(GLint(offX_), GLint(drawH_ - offY_ - ph), GLsizei(pw), GLsizei(ph));
    batchOpen_ = false;  // texture and state changed behind the batch
}

void GLRenderer::DeleteDeadTextures() {
    if (!deadTextures_.empty()) {
        glDeleteTextures(GLsizei(deadTextures_.size()), deadTextures_.data());
        deadTextures_.clear();
    }
}

void GLRenderer::Flip(bool sync) {
    Flush();
    int interval = sync ? 1 : 0;
    if (interval != swapInterval_) {
        SDL_GL_SetSwapInterval(interval);
        swapInterval_ = interval;
    }
    if (!unseen_) {
        // A frame that repeats the one on screen (nothing moved, nothing
        // changed) is neither drawn nor presented; the first repeat still
        // is, and a frame a second, in case the window system lost the picture.
        const uint64_t hash = FrameHash();
        const uint32_t now = SDL_GetTicks();
        repeats_ = hash == shownHash_ ? repeats_ + 1 : 0;
        if (forcePresent_ || drewEarly_ || repeats_ < 2 || now - shownAt_ >= 1000) {
            Execute(true);
            if (edgesDirty_) DrawBars();
            SDL_GL_SwapWindow(window_);
            RememberShown();
            ++presented_;
            shownHash_ = hash;
            shownAt_ = now;
            forcePresent_ = false;
            ++framesAtSize_;
        }
    }
    ReleaseCapturedPictures();
    // A frame without uploads after one with: the conversion buffer goes.
    if (uploadedIn_ + 1 == frame_ && !upload_.empty()) std::vector<uint8_t>().swap(upload_);
    drawnThisFrame_.clear();
    ++frame_;
    verts_.clear();
    batchStart_ = 0;
    passes_.clear();
    executed_ = 0;
    drewEarly_ = false;
    batchOpen_ = false;
    layerPass_ = SIZE_MAX;
    DeleteDeadTextures();
    EndFrameAccounting();
    Layout();
}

void GLRenderer::QueueTextureDelete(unsigned id) {
    deadTextures_.push_back(id);
    if (id == shown_.layerTex) shown_.valid = false;  // its name may come back with other pixels
    // A freed pixmap is forgotten before anything looks at it again.
    auto gone = [id](const Drawn& d) { return d.texId == id; };
    drawnThisFrame_.erase(std::remove_if(drawnThisFrame_.begin(), drawnThisFrame_.end(), gone), drawnThisFrame_.end());
    captured_.erase(std::remove_if(captured_.begin(), captured_.end(), gone), captured_.end());
}

// The still layers of a screen are drawn once into its layer cache and then
// only from there: the pictures that made them and that the frame after the
// capture did not draw again give up their textures (and pixels) where they
// can be read again. They come back from their files if the cache is built
// anew (another language, a window over the screen).
void GLRenderer::ReleaseCapturedPictures() {
    if (captured_.empty() || capturedIn_ + 1 != frame_) return;
    std::vector<const Pixmap*> idle;
    for (const Drawn& d : captured_)
        if (d.pm->drawnFrame != frame_ && d.pm->reload && d.pm->texId == d.texId) idle.push_back(d.pm);
    captured_.clear();
    for (const Pixmap* pm : idle) pm->Unload(true);
#ifdef __GLIBC__
    // The screen stands: what drawing it freed (decoded pictures, the
    // driver's shader compilation) goes back to the system.
    malloc_trim(0);
#endif
}

// The frame so far is in the back buffer: the pictures it drew that can be
// read again give up their textures (and pixels) now, before the copy takes
// its memory.
void GLRenderer::GiveUpDrawnPictures(const Pixmap& keep) {
    glFinish();  // nothing queued reads them any more: their memory goes at once
    std::vector<const Pixmap*> idle;
    for (const Drawn& d : drawnThisFrame_)
        if (d.pm != &keep && d.pm->reload && d.pm->texId == d.texId) idle.push_back(d.pm);
    for (const Pixmap* pm : idle) pm->Unload(true);
    DeleteDeadTextures();
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

unsigned GLRenderer::TextureFor(const Pixmap* pm) {
    if (!pm || pm->width <= 0 || pm->height <= 0) return 0;
    if (pm->drawnFrame != frame_) {
        pm->drawnFrame = frame_;
        if (pm->texId != 0) drawnThisFrame_.push_back({pm, pm->texId});
    }
    const bool fresh = pm->texId == 0 || pm->texGen != gen_;
    // A picture with a sharper copy is drawn from the copy that suits the
    // screen; one whose pixels were changed since it was read has none.
    const float texScale = pm->readDense && pm->version == 0 ? texScale_ : 1.0f;
    if (!fresh && pm->texVersion == pm->version && pm->texScale == texScale) return pm->texId;
    // New pixels for a texture the frame may already use: draw what is kept so far first.
    Flush();
    if (!fresh) {
        Execute();
        drewEarly_ = true;
    }
    forcePresent_ = true;  // new pictures: the frame differs even where its vertices do not
    if (fresh) {
        GLuint id = 0;
        glGenTextures(1, &id);
        pm->texId = id;
        pm->texGen = gen_;
    }
    glBindTexture(GL_TEXTURE_2D, pm->texId);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    pm->texScale = texScale;
    std::vector<uint32_t> dense;
    int texW = pm->width, texH = pm->height;
    float perPixel = 1;
    const int scaledW = ScaledSide(pm->width, texScale), scaledH = ScaledSide(pm->height, texScale);
    if (texScale > 1 && pm->readScaled && pm->readScaled(texScale, dense) &&
        dense.size() == size_t(scaledW) * size_t(scaledH)) {
        // Brought down from the larger copy as it was read.
        texW = scaledW;
        texH = scaledH;
        perPixel = texScale;
    } else if (texScale > 1) {
        std::vector<uint32_t>().swap(dense);
        const int k = pm->readDense(int(std::ceil(texScale - 0.01f)), dense);
        if (k < 2 || k > 3 || dense.size() != size_t(pm->width) * size_t(pm->height) * size_t(k * k)) {
            std::vector<uint32_t>().swap(dense);
        } else {
            texW = pm->width * k;
            texH = pm->height * k;
            perPixel = float(k);
            // A larger copy than the screen needs is brought down to it, at
            // exactly its scale: a picture 512 pixels wide is 1228.8 texels
            // at 2.4, on a texture 1229 wide whose last column is covered in part.
            if (texScale < float(k) && scaledW <= texW && scaledH <= texH) {
                std::vector<uint32_t> fewer;
                ShrinkPixels(dense, texW, texH, scaledW, scaledH, fewer, double(texScale) / k);
                dense.swap(fewer);
                texW = scaledW;
                texH = scaledH;
                perPixel = texScale;
            }
        }
    }
    const size_t count = size_t(texW) * size_t(texH);
    auto premultiply = [](uint32_t p, uint8_t* d) {
        const unsigned a = p >> 24;
        d[0] = uint8_t((((p >> 16) & 255) * a + 127) / 255);
        d[1] = uint8_t((((p >> 8) & 255) * a + 127) / 255);
        d[2] = uint8_t(((p & 255) * a + 127) / 255);
        d[3] = uint8_t(a);
        return a;
    };
    unsigned allAlpha = 255;
    const uint8_t* texels = nullptr;
    if (!dense.empty()) {
        // A sharper copy is large (nine times the picture at 3x): its pixels
        // become the texels where they lie, with no second buffer beside them.
        uint8_t* d = reinterpret_cast<uint8_t*>(dense.data());
        for (uint32_t& p : dense) {
            allAlpha &= premultiply(p, d);
            d += 4;
        }
        texels = reinterpret_cast<const uint8_t*>(dense.data());
    } else {
        upload_.assign(count * 4, 0);  // a picture that cannot be read again stays transparent
        if (pm->EnsurePixels()) {
            uint8_t* d = upload_.data();
            for (uint32_t p : pm->pixels) {
                allAlpha &= premultiply(p, d);
                d += 4;
            }
        } else {
            allAlpha = 0;
        }
        texels = upload_.data();
    }
    pm->texOpaque = allAlpha == 255;
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, texW, texH, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
    pm->texWidth = texW;
    pm->texHeight = texH;
    pm->texelsPerPixel = perPixel;
    std::vector<uint32_t>().swap(dense);
    pm->texVersion = pm->version;
    if (fresh) drawnThisFrame_.push_back({pm, pm->texId});
    // The texture is a copy: a picture that can be read again gives its pixels up.
    pm->ReleasePixels();
    // Keep the conversion buffer only while it is small (loading a scope reuses it).
    if (upload_.capacity() > kKeepUploadBytes) std::vector<uint8_t>().swap(upload_);
    uploadedIn_ = frame_;
    batchOpen_ = false;  // the bound texture changed behind the batch
    return pm->texId;
}

void GLRenderer::ColourOf(const DrawState& s, uint8_t out[4]) const {
    float a = std::clamp(s.alpha, 0.0f, 1.0f);
    if (s.blend == BLEND_MASK || s.blend == BLEND_SOLID) a = 1;
    const float r = std::clamp(s.r, 0, 255) * a, g = std::clamp(s.g, 0, 255) * a, b = std::clamp(s.b, 0, 255) * a;
    out[0] = uint8_t(r + 0.5f);
    out[1] = uint8_t(g + 0.5f);
    out[2] = uint8_t(b + 0.5f);
    out[3] = uint8_t(a * 255 + 0.5f);
}

void GLRenderer::Begin(unsigned tex, bool filter, int blend, const DrawState& s) {
    IRect clip = s.viewport;
    int x0 = std::max(clip.x, 0), y0 = std::max(clip.y, 0);
    int x1 = std::min(clip.x + clip.w, kScreenW), y1 = std::min(clip.y + clip.h, kScreenH);
    clip = IRect{x0, y0, std::max(x1 - x0, 0), std::max(y1 - y0, 0)};
    const bool same = batchOpen_ && batch_.tex == tex && (tex == 0 || batch_.filter == filter) &&
                      batch_.blend == blend && batch_.clip.x == clip.x && batch_.clip.y == clip.y &&
                      batch_.clip.w == clip.w && batch_.clip.h == clip.h;
    if (same && verts_.size() - batchStart_ + 6 <= kMaxBatchVerts) return;
    Flush();
    batch_.tex = tex;
    batch_.filter = filter;
    batch_.blend = blend;
    batch_.clip = clip;
    batchOpen_ = true;
}

void GLRenderer::ApplyBatchState() {
    if (batch_.tex) {
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, batch_.tex);
        const GLint f = batch_.filter ? GL_LINEAR : GL_NEAREST;
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, f);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, f);
    } else {
        glDisable(GL_TEXTURE_2D);
    }
    glDisable(GL_ALPHA_TEST);
    switch (batch_.blend) {
        case BLEND_MASK:
            glDisable(GL_BLEND);
            glEnable(GL_ALPHA_TEST);
            glAlphaFunc(GL_GEQUAL, 0.5f);
            break;
        case BLEND_SOLID: glDisable(GL_BLEND); break;
        case BLEND_LIGHT:
            glEnable(GL_BLEND);
            glBlendFunc(GL_ONE, GL_ONE);
            break;
        case BLEND_SHADE:
            // dst * (src + 1 - src_alpha): a multiply that fades out with alpha.
            glEnable(GL_BLEND);
            glBlendFunc(GL_DST_COLOR, GL_ONE_MINUS_SRC_ALPHA);
            break;
        default:
            glEnable(GL_BLEND);
            glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
            break;
    }
    const IRect& c = batch_.clip;
    const float x0 = offX_ + c.x * scale_, x1 = offX_ + (c.x + c.w) * scale_;
    const float y0 = offY_ + c.y * scale_, y1 = offY_ + (c.y + c.h) * scale_;
    glEnable(GL_SCISSOR_TEST);
    glScissor(GLint(std::lround(x0)), GLint(drawH_ - std::lround(y1)), GLsizei(std::lround(x1) - std::lround(x0)),
              GLsizei(std::lround(y1) - std::lround(y0)));
}

void GLRenderer::Flush() {
    if (unseen_) {
        verts_.resize(batchStart_);
    } else if (verts_.size() > batchStart_) {
        Pass p;
        p.batch = batch_;
        p.first = batchStart_;
        p.count = verts_.size() - batchStart_;
        passes_.push_back(p);
    }
    batchStart_ = verts_.size();
}

void GLRenderer::Push(const Vertex& v, float invW, float invH, const uint8_t rgba[4]) {
    verts_.push_back(GLVertex{v.x, v.y, v.u * invW, v.v * invH, rgba[0], rgba[1], rgba[2], rgba[3]});
}

// A picture drawn 1:1 on whole pixels (the window not scaled) puts every
// pixel centre on a texel centre, where linear filtering returns the texel
// itself: nearest sampling draws the same pixels and costs a software
// rasteriser about a third less (most of the menus, the sky and the neck).
bool GLRenderer::PixelExact(const Vertex v[4]) const {
    if (scale_ != 1.0f) return false;
    return v[0].y == v[1].y && v[1].x == v[2].x && v[2].y == v[3].y && v[3].x == v[0].x &&
           v[1].x - v[0].x == v[1].u - v[0].u && v[3].y - v[0].y == v[3].v - v[0].v && v[0].x == std::floor(v[0].x) &&
           v[0].y == std::floor(v[0].y) && v[0].u == std::floor(v[0].u) && v[0].v == std::floor(v[0].v);
}

// A picture made at the screen's own scale, drawn at its size: a texel for
// each pixel once its corner lies on a whole pixel. Left where it is, a
// corner between pixels would blend every pixel with its neighbour, softer
// than the picture was made.
bool GLRenderer::TexelPerPixel(const Pixmap* src, const Vertex v[4]) const {
    if (scale_ == 1.0f || std::fabs(src->texelsPerPixel - scale_) > 1e-4f) return false;
    auto whole = [](float t) { return std::fabs(t - std::round(t)) < 1e-3f; };
    return v[0].y == v[1].y && v[1].x == v[2].x && v[2].y == v[3].y && v[3].x == v[0].x &&
           v[1].x - v[0].x == v[1].u - v[0].u && v[3].y - v[0].y == v[3].v - v[0].v && whole(v[0].u * scale_) &&
           whole(v[0].v * scale_);
}

void GLRenderer::EmitQuad(const Pixmap* src, const Vertex v[4], const DrawState& s) {
    const unsigned tex = TextureFor(src);
    if (tex && !src->texBottomUp && TexelPerPixel(src, v)) {
        Vertex snapped[4];
        const float dx = std::round(v[0].x * scale_) / scale_ - v[0].x, dy = std::round(v[0].y * scale_) / scale_ - v[0].y;
        for (int i = 0; i < 4; ++i) {
            snapped[i] = v[i];
            snapped[i].x += dx;
            snapped[i].y += dy;
        }
        EmitQuadAt(src, tex, snapped, s, true);
        return;
    }
    EmitQuadAt(src, tex, v, s, PixelExact(v));
}

void GLRenderer::EmitQuadAt(const Pixmap* src, unsigned tex, const Vertex v[4], const DrawState& s, bool exact) {
    // An opaque picture at full alpha covers what is under it whatever the
    // blend: drawn without blending, the renderer skips reading the screen.
    const int blend = tex && src->texOpaque && s.blend == BLEND_ALPHA && s.alpha >= 1.0f ? BLEND_SOLID : s.blend;
    // A layer cache drawn opaque over the whole screen is a pass of its own,
    // which a frame redrawn in part draws only where something changed.
    const float sw = float(kScreenW), sh = float(kScreenH);
    const bool layer = tex && src->texBottomUp && blend == BLEND_SOLID && v[0].x <= 0 && v[0].y <= 0 && v[1].x >= sw &&
                       v[1].y <= 0 && v[2].x >= sw && v[2].y >= sh && v[3].x <= 0 && v[3].y >= sh &&
                       s.viewport.x <= 0 && s.viewport.y <= 0 && s.viewport.x + s.viewport.w >= kScreenW &&
                       s.viewport.y + s.viewport.h >= kScreenH;
    if (layer) batchOpen_ = false;
    Begin(tex, emitFilter_ && !exact, blend, s);
    uint8_t c[4];
    ColourOf(s, c);
    // Texture coordinates from the picture's pixels: a texture made at a
    // scale that is not whole may be a part of a texel wider than the picture.
    const bool own = tex && !src->texBottomUp && src->texWidth > 0 && src->texHeight > 0;
    const float iw = !tex ? 0 : own ? src->texelsPerPixel / float(src->texWidth) : 1.0f / float(src->width);
    const float ih = !tex ? 0 : own ? src->texelsPerPixel / float(src->texHeight) : 1.0f / float(src->height);
    Vertex f[4];
    for (int i = 0; i < 4; ++i) f[i] = v[i];
    // A copy of the frame: its first row is the bottom of the screen.
    if (tex && src->texBottomUp)
        for (Vertex& q : f) q.v = float(src->height) - q.v;
    Push(f[0], iw, ih, c);
    Push(f[1], iw, ih, c);
    Push(f[2], iw, ih, c);
    Push(f[0], iw, ih, c);
    Push(f[2], iw, ih, c);
    Push(f[3], iw, ih, c);
    if (layer) {
        Flush();
        batchOpen_ = false;
        if (!unseen_ && !passes_.empty() && passes_.back().first + passes_.back().count == verts_.size())
            layerPass_ = passes_.size() - 1;
    }
}

void GLRenderer::EmitTriangle(const Vertex v[3], const DrawState& s) {
    Begin(0, true, s.blend, s);
    uint8_t c[4];
    ColourOf(s, c);
    for (int i = 0; i < 3; ++i) Push(v[i], 0, 0, c);
}

bool GLRenderer::CaptureFrame(Pixmap& pm, LayerPictures pictures) {
    Flush();
    if (unseen_) return false;
    // The window changed size since this frame was laid out (events read in
    // the middle of it): what was drawn is not what the new size shows, and
    // the copy would be stamped with the new size. The next frame copies.
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    if (w > 0 && h > 0 && (w != drawW_ || h != drawH_)) return false;
    Execute();
    drewEarly_ = true;
    if (pictures == LayerPictures::GiveUpFirst) GiveUpDrawnPictures(pm);
    const int pw = int(std::lround(kScreenW * scale_)), ph = int(std::lround(kScreenH * scale_));
    if (pw <= 0 || ph <= 0) return false;
    // Texel for pixel at the drawable's size, so drawing it back 1:1 with
    // nearest sampling gives the very pixels that were copied.
    const bool fresh = pm.texId == 0 || pm.texGen != gen_;
    if (fresh) {
        GLuint id = 0;
        glGenTextures(1, &id);
        pm.texId = id;
        pm.texGen = gen_;
    }
    glBindTexture(GL_TEXTURE_2D, pm.texId);
    GLint tw = 0, th = 0;
    if (!fresh) {
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &tw);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &th);
    }
    if (tw != pw || th != ph) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, pw, ph, 0, GL_RGB, GL_UNSIGNED_BYTE, nullptr);
    }
    for (int i = 0; i < 8 && glGetError() != GL_NO_ERROR; ++i) {}  // earlier errors are not this copy's
    glReadBuffer(GL_BACK);
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, GLint(offX_), GLint(drawH_ - offY_ - ph), pw, ph);
    batchOpen_ = false;  // the bound texture changed behind the batch
    if (glGetError() != GL_NO_ERROR) return false;
    pm.texVersion = pm.version;
    pm.texOpaque = true;
    pm.texBottomUp = true;
    pm.texWidth = pm.texHeight = 0;
    captured_ = drawnThisFrame_;
    capturedIn_ = frame_;
    return true;
}

bool GLRenderer::ReadDrawable(Pixmap& out) {
    Flush();
    Execute(true);
    if (edgesDirty_) DrawBars();
    drewEarly_ = true;
    std::vector<uint8_t> rgba(size_t(drawW_) * size_t(drawH_) * 4);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, drawW_, drawH_, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    if (glGetError() != GL_NO_ERROR) return false;
    out.width = drawW_;
    out.height = drawH_;
    out.pixels.assign(size_t(drawW_) * size_t(drawH_), 0);
    out.version++;
    for (int y = 0; y < drawH_; ++y) {
        const uint8_t* row = rgba.data() + size_t(drawH_ - 1 - y) * size_t(drawW_) * 4;
        for (int x = 0; x < drawW_; ++x) out.At(x, y) = Argb(255, row[x * 4], row[x * 4 + 1], row[x * 4 + 2]);
    }
    return true;
}

bool GLRenderer::ReadPicture(Pixmap& out) {
    Flush();
    Execute(true);
    drewEarly_ = true;
    const int pw = int(std::lround(kScreenW * scale_)), ph = int(std::lround(kScreenH * scale_));
    if (pw <= 0 || ph <= 0) return false;
    std::vector<uint8_t> rgba(size_t(pw) * size_t(ph) * 4);
    glReadBuffer(GL_BACK);
    glReadPixels(GLint(offX_), GLint(drawH_ - offY_ - ph), pw, ph, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    if (glGetError() != GL_NO_ERROR) return false;
    out.width = kScreenW;
    out.height = kScreenH;
    out.pixels.assign(size_t(kScreenW) * kScreenH, 0);
    out.version++;
    // Rows come bottom up; a scaled picture is sampled back to 800x600.
    for (int y = 0; y < kScreenH; ++y) {
        int sy = std::min(ph - 1, int((y + 0.5f) * ph / kScreenH));
        const uint8_t* row = rgba.data() + size_t(ph - 1 - sy) * size_t(pw) * 4;
        for (int x = 0; x < kScreenW; ++x) {
            int sx = std::min(pw - 1, int((x + 0.5f) * pw / kScreenW));
            const uint8_t* p = row + size_t(sx) * 4;
            out.At(x, y) = Argb(255, p[0], p[1], p[2]);
        }
    }
    return true;
}

}  // namespace plat
