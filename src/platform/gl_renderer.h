// The OpenGL back end of the drawing layer (internal to the platform layer).
#pragma once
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
    // Maps window coordinates (as the window system reports the mouse) to
    // logical units, and back.
    void WindowToLogical(float wx, float wy, float& lx, float& ly) const;
    void LogicalToWindow(float lx, float ly, int& wx, int& wy) const;
    unsigned Generation() const { return gen_; }
    // Frames handed to the window system; a minimised or hidden window is
    // given none, and nothing is rasterised for it.
    unsigned FramesPresented() const { return presented_; }
    // Textures of freed pixmaps, deleted after the batch that may still use them.
    void QueueTextureDelete(unsigned id) { deadTextures_.push_back(id); }

protected:
    void EmitQuad(const Pixmap* src, const Vertex v[4], const DrawState& s) override;
    void EmitTriangle(const Vertex v[3], const DrawState& s) override;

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
    void Layout();  // picks up the drawable size, the letterbox and whether the window is seen
    void Begin(unsigned tex, bool filter, int blend, const DrawState& s);
    void Flush();
    void ApplyBatchState();
    unsigned TextureFor(const Pixmap* pm);
    void Push(const Vertex& v, float invW, float invH, const uint8_t rgba[4]);
    void ColourOf(const DrawState& s, uint8_t out[4]) const;
    bool PixelExact(const Vertex v[4]) const;

    SDL_Window* window_;
    unsigned gen_;
    int drawW_ = kScreenW, drawH_ = kScreenH;  // drawable size in pixels
    float scale_ = 1, offX_ = 0, offY_ = 0;    // letterbox in drawable pixels
    int swapInterval_ = -1;
    bool unseen_ = false;  // the window cannot be seen: draw nothing, present nothing
    unsigned presented_ = 0;
    Batch batch_;
    bool batchOpen_ = false;
    std::vector<GLVertex> verts_;
    std::vector<unsigned> deadTextures_;
    std::vector<uint8_t> upload_;
};

}  // namespace plat
