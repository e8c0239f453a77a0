// The OpenGL back end of the drawing layer (internal to the platform layer).
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/gfx.h"

struct SDL_Window;

namespace plat {

class GLRenderer : public Renderer {
public:
    // The window's GL context must be current. gen tags the textures it creates.
    GLRenderer(SDL_Window* window, unsigned gen);
    ~GLRenderer() override;

    void Cls() override;
    void Flip(bool sync) override;

    // Reads the 800x600 picture from the back buffer (scaled back from a
    // letterboxed full screen); call before Flip.
    bool ReadPicture(Pixmap& out);
    // Reads the whole drawable as it is, at its own size (bars and all).
    bool ReadDrawable(Pixmap& out);
    // Maps window coordinates (as the window system reports the mouse) to
    // logical units, and back.
    void WindowToLogical(float wx, float wy, float& lx, float& ly) const;
    void LogicalToWindow(float lx, float ly, int& wx, int& wy) const;
    unsigned Generation() const { return gen_; }
    uint64_t Surface() const override;
    int Density() const override { return density_; }
    // Texels a pixel for the pictures with sharper copies on a drawable
    // scaled by `scale` from 800x600: the scale itself, rounded up to a
    // fifth (the usual screens scale by 1.2, 1.6, 1.8 and 2.4 exactly; a
    // window dragged larger makes its pictures again every fifth, not every
    // pixel), at most 3 (the largest copy made), and 1 up to a scale of 1.05
    // (a few pixels more are not worth twice the memory). The copy made at
    // 2 or 3 times is brought down to it when loaded, so a texel lands on a
    // pixel and the memory is what the screen shows, no more.
    // RI_PICTURE_DENSITY (1 to 3) in the environment pins it (benchmarks
    // compare the densities with it).
    static float TexelScaleFor(float scale);
    // The copy asked for at that scale: 1, 2 or 3 (the scale rounded up).
    static int DensityFor(float scale);
    // Frames handed to the window system; a minimised or hidden window is
    // given none, and nothing is rasterised for it.
    unsigned FramesPresented() const { return presented_; }
    // Textures of freed pixmaps, deleted after the batch that may still use them.
    void QueueTextureDelete(unsigned id);
    // The next frame is presented even when it repeats the last one (the
    // window system lost what it showed: exposed, resized, shown again).
    void RequestPresent() {
        forcePresent_ = true;
        shown_.valid = false;
    }
    // True when frames over a screen's layer cache are redrawn only where
    // something was drawn over the cache in this frame or the last (a
    // software rasteriser that keeps its back buffer between presents).
    bool RedrawsInPart() const { return keepsBackBuffer_; }
    // Share of the drawable the last frame presented drew anew (1 when drawn
    // whole, less when redrawn in part).
    double LastFrameDrawnShare() const { return drawnShare_; }

protected:
    void EmitQuad(const Pixmap* src, const Vertex v[4], const DrawState& s) override;
    void EmitTriangle(const Vertex v[3], const DrawState& s) override;
    bool CaptureFrame(Pixmap& pm, LayerPictures pictures) override;

private:
    struct GLVertex {
        float x, y, u, v;
        uint8_t r, g, b, a;
    };
    struct Batch {
        unsigned tex = 0;
        bool filter = true;
        int blend = BLEND_ALPHA;
        IRect clip;
    };
    // One step of the frame: a clear (count 0) or a batch of triangles.
    struct Pass {
        Batch batch;
        size_t first = 0, count = 0;
        uint8_t clear[3] = {0, 0, 0};
    };
    void Layout();  // picks up the drawable size, the letterbox and whether the window is seen
    void Begin(unsigned tex, bool filter, int blend, const DrawState& s);
    void Flush();  // closes the open batch into the frame's passes
    // Draws the passes not drawn yet. frameEnd: nothing more is drawn into
    // this frame, so it may be redrawn in part.
    void Execute(bool frameEnd = false);
    void DeleteDeadTextures();
    uint64_t FrameHash() const;
    void ApplyBatchState();
    unsigned TextureFor(const Pixmap* pm);
    void Push(const Vertex& v, float invW, float invH, const uint8_t rgba[4]);
    void ColourOf(const DrawState& s, uint8_t out[4]) const;
    bool PixelExact(const Vertex v[4]) const;
    bool TexelPerPixel(const Pixmap* src, const Vertex v[4]) const;
    void EmitQuadAt(const Pixmap* src, unsigned tex, const Vertex v[4], const DrawState& s, bool exact);

    SDL_Window* window_;
    unsigned gen_;
    int drawW_ = kScreenW, drawH_ = kScreenH;  // drawable size in pixels
    float scale_ = 1, offX_ = 0, offY_ = 0;    // letterbox in drawable pixels
    int density_ = 1;
    float texScale_ = 1;
    // Frames presented since the drawable last changed size: a software
    // rasteriser makes its back buffer anew at the present after a resize
    // (the window system's size reaches it then), so what the first frame
    // drew there is gone and the second is drawn whole too.
    int framesAtSize_ = 2;
    int swapInterval_ = -1;
    bool unseen_ = false;  // the window cannot be seen: draw nothing, present nothing
    unsigned presented_ = 0;
    Batch batch_;
    bool batchOpen_ = false;
    // The frame is kept until Flip: a frame that repeats the one on screen
    // need not be drawn nor presented.
    std::vector<GLVertex> verts_;  // every vertex of the frame
    size_t batchStart_ = 0;        // the open batch's first vertex
    std::vector<Pass> passes_;
    size_t executed_ = 0;  // passes already drawn (something read the frame early)
    bool drewEarly_ = false;
    bool forcePresent_ = true;
    uint64_t shownHash_ = 0;  // the frame last presented
    int repeats_ = 0;         // frames in a row that repeated it
    uint32_t shownAt_ = 0;    // SDL ticks of the last present
    std::vector<unsigned> deadTextures_;
    // Pictures drawn this frame (each once), and those drawn before the
    // frame was captured into a layer cache: what the frame after the
    // capture does not draw lives on only in the cache.
    struct Drawn {
        const Pixmap* pm;
        unsigned texId;
    };
    uint32_t frame_ = 1;
    std::vector<Drawn> drawnThisFrame_;
    std::vector<Drawn> captured_;
    uint32_t capturedIn_ = 0;
    uint32_t uploadedIn_ = 0;  // the frame of the last upload
    void ReleaseCapturedPictures();
    void GiveUpDrawnPictures(const Pixmap& keep);
    std::vector<uint8_t> upload_;

    // Redrawing in part. Over a screen's layer cache (one opaque picture of
    // the whole screen, then what moves) the back buffer still holds the
    // frame before, cache and all: only the rectangles drawn over the cache
    // in either frame need the cache and the moving parts again.
    struct DRect {  // drawable pixels, top down
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    };
    struct Shown {  // the frame last presented, when it stood on a layer cache
        bool valid = false;
        unsigned layerTex = 0;
        int drawW = 0, drawH = 0;
        std::vector<DRect> over;  // what was drawn over the cache
    };
    bool keepsBackBuffer_ = false;
    size_t layerPass_ = SIZE_MAX;  // this frame's full-screen layer cache pass
    Shown shown_;
    double drawnShare_ = 1, drawingShare_ = 1;
    // The bars on a screen of another shape than the picture: its edges
    // continued outwards, blurred and shaded, drawn again only when what
    // lies at the edges changed.
    unsigned edgeTex_[2] = {0, 0};
    int edgeTexW_[2] = {0, 0}, edgeTexH_[2] = {0, 0};
    bool edgesDirty_ = true;
    int EdgeStrips(DRect out[2]) const;  // the picture's edge strips the bars are made of; how many
    void DrawBars();
    void DrawPass(const Pass& p);
    void SetUpPass(const Pass& p);
    DRect PassRect(const Pass& p) const;
    bool OverLayer(std::vector<DRect>& over) const;  // false when the frame does not stand on a cache
    bool ExecuteInPart();
    void RememberShown();
};

}  // namespace plat
