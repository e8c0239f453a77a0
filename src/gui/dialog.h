// Windows: a widget with the id of its layout in gui.xml, and the framed modal
// dialog every game window derives from (nine-part frame, edge decorations,
// header, word-wrapped body, children placed relative to its corner).
#pragma once
#include <memory>
#include <string>

#include "base/values.h"
#include "gui/widget.h"
#include "platform/gfx.h"

class TWindow : public TWidget {
public:
    std::string id;  // the `window` element of gui.xml that lays this window out
};
using TWindowRef = std::shared_ptr<TWindow>;

class TDialog : public TWindow {
public:
    plat::ImageRef Image;  // nine frames cut from the frame picture
    int IsDown = 0;
    int Tile_Width = 0, Tile_Height = 0;
    plat::ImageRef Tile_Up, Tile_Down, Tile_Left, Tile_Right;
    int Tile_UpW = 0, Tile_DownW = 0;
    int Tile_LeftH = 0, Tile_RightH = 0;
    int mResult = -1;
    std::u16string mDialogHeader;
    std::u16string mDialogLines;
    TRect mContentInsets;  // x left, y top, width right, height bottom
    plat::ImageFontRef HEADER_FONT, LINES_FONT;
    TColorRef COLOR_HEADER, COLOR_LINES;

    TDialog();

    // Cuts the frame picture into a 3 x 3 grid of tiles; frame k is row k / 3,
    // column k % 3 (0 top-left corner, 4 centre, 8 bottom-right corner).
    virtual int SetImage(const plat::ImageRef& picture);
    virtual int UpdateTileImagesInfo();
    // Runs frames until mResult >= 0 (needs FrameRunner); removes the dialog when flag is set.
    virtual int WaitForResult(int flag);
    virtual int MouseDown(int button);
    virtual int GetPreferredHeight(int width);
    virtual int CenterToScreen();

    int AddedToManager() override;
    int Draw() override;
    int Update(float f) override;
    int Resize(int x, int y, int width, int height) override;
    int MouseUp(int button) override;
    int MouseMove(int dx, int dy) override;
    int SetHided(int flag) override;

    // One whole frame of the main loop, installed by the application; WaitForResult
    // returns at once while it is unset.
    static void (*FrameRunner)();
};
using TDialogRef = std::shared_ptr<TDialog>;
