#include "gui/dialog.h"

#include <algorithm>
#include <cmath>

#include "gui/controls.h"

void (*TDialog::FrameRunner)() = nullptr;

TDialog::TDialog() { Modal = 1; }

int TDialog::SetImage(const plat::ImageRef& picture) {
    Image = nullptr;
    Tile_Width = Tile_Height = 0;
    if (!picture) return 0;
    const int tw = picture->Width() / 3, th = picture->Height() / 3;
    Tile_Width = tw;
    Tile_Height = th;
    const plat::PixmapRef& src = picture->Source();
    if (!src || tw <= 0 || th <= 0) return 0;
    // The picture may be a region of a shared atlas: copy its 3 x 3 grid into a
    // pixmap of its own so the nine frames are exactly the nine tiles.
    const plat::IRect& f = picture->FrameRect(0);
    Image = plat::Image::FromPixmapFrames(src->Copy(f.x, f.y, 3 * tw, 3 * th), tw, th, 9);
    if (Image) {
        Image->name = picture->name;
        Image->filter = picture->filter;
    }
    return 0;
}

int TDialog::UpdateTileImagesInfo() {
    if (Tile_Right) Tile_RightH = Tile_Right->Height();
    if (Tile_Left) Tile_LeftH = Tile_Left->Height();
    if (Tile_Up) Tile_UpW = Tile_Up->Width();
    if (Tile_Down) Tile_DownW = Tile_Down->Width();
    return 0;
}

int TDialog::WaitForResult(int flag) {
    // Without a frame loop, or once the dialog has left the manager, nothing can
    // set the result any more: stop rather than spin.
    while (mResult < 0 && FrameRunner && WidgetManager->Contains(this)) FrameRunner();
    if (flag)
        if (auto self = weak_from_this().lock()) WidgetManager->RemoveWidget(self);
    return mResult;
}

// Dialogs stay where they were placed: the manager presses widgets only through
// MouseDown_, so this drag rule is kept but never switched on.
int TDialog::MouseDown(int button) {
    if (button == 1) IsDown = 1;
    return 0;
}

int TDialog::MouseUp(int) {
    IsDown = 0;
    return 0;
}

int TDialog::MouseMove(int dx, int dy) {
    if (!IsDown) return 0;
    int nx = int(_x + float(dx)), ny = int(_y + float(dy));
    nx = std::max(0, std::min(nx, plat::kScreenW - _width));
    ny = std::max(0, std::min(ny, plat::kScreenH - _height));
    return Resize(nx, ny, _width, _height);
}

int TDialog::GetPreferredHeight(int width) {
    int h = int(mContentInsets.y + mContentInsets.height);
    if (!mDialogHeader.empty()) h += LetterWidth(HEADER_FONT);
    if (!mDialogLines.empty()) {
        // The body font stays selected: the caller goes on measuring in it.
        if (LINES_FONT) plat::Gfx().SetImageFont(LINES_FONT);
        h += DrawTextBlock(0, 0, mDialogLines, int(float(width) - mContentInsets.x - mContentInsets.width - 4), 0, 0) +
             10;
    }
    return h;
}

int TDialog::CenterToScreen() {
    return Resize(plat::kScreenW / 2 - _width / 2, plat::kScreenH / 2 - _height / 2, _width, _height);
}

int TDialog::AddedToManager() { return Resize(int(_x), int(_y), _width, _height); }

int TDialog::Update(float) { return 0; }

int TDialog::Resize(int x_, int y_, int width, int height) {
    TWidget::Resize(x_, y_, width, height);
    // Children keep their offsets from the dialog's corner.
    std::vector<TWidgetRef> children = Widgets;
    for (auto& c : children) c->SetPosition(x_ + c->x, y_ + c->y);
    return 0;
}

int TDialog::SetHided(int flag) { return TWidget::SetHided(flag); }

int TDialog::Draw() {
    auto& g = plat::Gfx();
    const float X = _x, Y = _y;
    const int W = _width, H = _height;
    TGraphicsStateGuard keep;
    g.SetBlend(plat::BLEND_ALPHA);
    g.SetColor(255, 255, 255);

    int th0 = 0;
    if (Image) {
        const plat::Image* img = Image.get();
        const plat::IRect view = g.GetViewport();
        const float ox = g.OriginX(), oy = g.OriginY();
        const int tw0 = img->Width();
        th0 = img->Height();
        // A dialog smaller than three tiles shares it between two corners.
        const int tw = 3 * tw0 > W ? W / 2 : tw0;
        const int th = 3 * th0 > H ? H / 2 : th0;

        // Corners keep the manager's origin, so they follow the screen shake.
        g.SetViewport(int(X), int(Y), tw + 1, th + 1);
        g.DrawImage(img, 0, 0, 0);
        g.SetViewport(int(X), int(Y + float(H - th)), tw + 1, th);
        g.DrawImage(img, 0, float(H - th0), 6);
        g.SetViewport(int(X + float(W - tw)), int(Y + float(H - th)), tw + 1, th);
        g.DrawImage(img, float(W - tw0), float(H - th0), 8);
        g.SetViewport(int(X + float(W - tw)), int(Y), tw, th + 1);
        g.DrawImage(img, float(W - tw0), 0, 2);

        // Edges and centre are tiles in screen coordinates.
        g.SetOrigin(0, 0);
        g.SetViewport(int(X), int(Y + float(th0)), tw0 + 1, H - 2 * th0);
        g.TileImage(img, X, Y, 3);
        g.SetViewport(int(X - float(tw0) + float(W)), int(Y + float(th0)), tw0, H - 2 * th0);
        g.TileImage(img, X - float(tw0) + float(W), Y, 5);
        g.SetViewport(int(X + float(tw0)), int(Y), W - 2 * tw0, th0 + 1);
        g.TileImage(img, X, Y, 1);
        g.SetViewport(int(X + float(tw0)), int(Y + float(H - th0)), W - 2 * tw0, th0);
        g.TileImage(img, X, Y + float(H - th0), 7);
        g.SetViewport(int(X + float(tw0)), int(Y + float(th0)), W - 2 * tw0, H - 2 * th0);
        g.TileImage(img, X, Y, 4);

        g.SetViewport(view.x, view.y, view.w, view.h);
        g.SetOrigin(ox, oy);
    }

    // Decorations may overhang the frame.
    {
        const plat::IRect view = g.GetViewport();
        g.SetViewport(0, 0, plat::kScreenW, plat::kScreenH);
        g.SetOrigin(X, Y);
        if (Tile_Up && W - 2 * Tile_Width > Tile_UpW)
            g.DrawImage(Tile_Up.get(), float(W / 2 - Tile_Up->Width() / 2), 0);
        if (Tile_Down && W - 2 * Tile_Width > Tile_DownW)
            g.DrawImage(Tile_Down.get(), float(W / 2 - Tile_Down->Width() / 2), float(H));
        if (Tile_Left && H - 2 * Tile_Height > Tile_LeftH)
            g.DrawImage(Tile_Left.get(), 0, float(H / 2 - Tile_Left->Height() / 2));
        if (Tile_Right && H - 2 * Tile_Height > Tile_RightH)
            g.DrawImage(Tile_Right.get(), float(W - Tile_Right->Width()), float(H / 2 - Tile_Right->Height() / 2));
        g.SetViewport(view.x, view.y, view.w, view.h);
    }

    // Header and body, clipped to the dialog.
    if (HEADER_FONT) g.SetImageFont(HEADER_FONT);
    g.SetOrigin(0, 0);
    ApplyColor(COLOR_HEADER);
    if (!mDialogHeader.empty()) {
        const int tw = int(g.TextWidth(mDialogHeader));
        g.DrawText(mDialogHeader, X + float(W / 2 - tw / 2), Y + float(th0));
    }
    if (LINES_FONT) g.SetImageFont(LINES_FONT);
    ApplyColor(COLOR_LINES);
    if (!mDialogLines.empty()) {
        const int o = mDialogHeader.empty() ? 0 : LetterWidth(HEADER_FONT) + 5;
        DrawTextBlock(X + mContentInsets.x, Y + float(o + th0), mDialogLines,
                      int(float(W) - mContentInsets.x - mContentInsets.width), 1, 1);
    }
    return 0;
}
