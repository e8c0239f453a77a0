#include "gui/dialog.h"
#include "fixture.h"

namespace guitest {
namespace {

// A 90 x 60 frame picture whose nine 30 x 20 tiles each have their own colour.
plat::PixmapRef FramePixels(int offset = 0) {
    auto pm = std::make_shared<plat::Pixmap>(90 + offset, 60 + offset, 0u);
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 90; ++x) pm->At(x + offset, y + offset) = plat::Argb(255, (y / 20) * 3 + x / 30, 0, 0);
    return pm;
}

plat::ImageRef FramePicture() {
    auto img = plat::Image::FromPixmap(FramePixels());
    img->name = "FRAME";
    return img;
}

class DialogTest : public GuiTest {
protected:
    std::shared_ptr<TDialog> dialog = std::make_shared<TDialog>();
    // The recorded calls of the frame picture, in drawing order.
    std::vector<const plat::DrawCall*> FrameCalls() const { return rec.rec->Find("FRAME"); }
};

TEST_F(DialogTest, SetImageCutsTheFrameIntoNineTiles) {
    EXPECT_EQ(dialog->Modal, 1);
    dialog->SetImage(FramePicture());
    EXPECT_EQ(dialog->Tile_Width, 30);
    EXPECT_EQ(dialog->Tile_Height, 20);
    // Also from a picture that is only a region of a larger atlas.
    auto atlasPart = plat::Image::FromRegion(FramePixels(7), plat::IRect{7, 7, 90, 60});
    for (const auto& picture : {FramePicture(), atlasPart}) {
        dialog->SetImage(picture);
        ASSERT_NE(dialog->Image, nullptr);
        ASSERT_EQ(dialog->Image->Frames(), 9);
        EXPECT_EQ(dialog->Image->Width(), 30);
        EXPECT_EQ(dialog->Image->Height(), 20);
        for (int k = 0; k < 9; ++k) {
            const plat::IRect& f = dialog->Image->FrameRect(k);
            const auto& pm = *dialog->Image->Source();
            EXPECT_EQ(plat::PixR(pm.At(f.x, f.y)), k);
            EXPECT_EQ(plat::PixR(pm.At(f.x + 29, f.y + 19)), k);
        }
    }
    // Too small to cut, or no picture: no frame, and drawing still works.
    dialog->SetImage(Picture("TINY", 2, 2));
    EXPECT_EQ(dialog->Image, nullptr);
    dialog->SetImage(nullptr);
    EXPECT_EQ(dialog->Image, nullptr);
    dialog->Resize(10, 10, 100, 100);
    WidgetManager->AddWidget(dialog);
    DrawFrame();
}

TEST_F(DialogTest, CornersAreClampedOnASmallDialogAndEdgesVanish) {
    dialog->SetImage(FramePicture());
    dialog->Resize(100, 100, 50, 30);
    WidgetManager->AddWidget(dialog);
    DrawFrame();
    auto calls = FrameCalls();
    ASSERT_EQ(calls.size(), 4u);  // only the corners drew anything
    struct Corner {
        int frame;
        plat::IRect view;
        float x, y;
    } corners[] = {
        {0, {100, 100, 26, 16}, 0, 0},
        {6, {100, 115, 26, 15}, 0, 10},
        {8, {125, 115, 26, 15}, 20, 10},
        {2, {125, 100, 25, 16}, 20, 0},
    };
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const auto& c = *calls[size_t(i)];
        EXPECT_EQ(c.kind, plat::DrawCall::IMAGE);
        EXPECT_EQ(c.frame, corners[i].frame);
        EXPECT_EQ(c.state.viewport.x, corners[i].view.x);
        EXPECT_EQ(c.state.viewport.y, corners[i].view.y);
        EXPECT_EQ(c.state.viewport.w, corners[i].view.w);
        EXPECT_EQ(c.state.viewport.h, corners[i].view.h);
        EXPECT_EQ(c.x, corners[i].x);
        EXPECT_EQ(c.y, corners[i].y);
        EXPECT_EQ(c.state.originX, 100);  // the dialog's corner
        EXPECT_FALSE(c.skipped);
    }
    // The straight parts have negative length: nothing of them is drawn.
    int tiles = 0;
    for (const auto& c : rec->calls)
        if (c.kind == plat::DrawCall::TILE) {
            ++tiles;
            EXPECT_TRUE(c.skipped);
        }
    EXPECT_EQ(tiles, 5);
}

TEST_F(DialogTest, EdgesAndCentreAreTiledInScreenCoordinates) {
    dialog->SetImage(FramePicture());
    dialog->Resize(100, 50, 200, 100);
    WidgetManager->AddWidget(dialog);
    ScreenShakeOffset = {3, 4};
    DrawFrame();
    auto calls = FrameCalls();
    ASSERT_EQ(calls.size(), 9u);
    EXPECT_EQ(calls[0]->state.originX, 103);  // corners shake with the dialog
    EXPECT_EQ(calls[0]->state.viewport.w, 31);
    struct Tile {
        int frame;
        plat::IRect view;
        float x, y;
    } tiles[] = {
        {3, {100, 70, 31, 60}, 100, 50},     // left
        {5, {270, 70, 30, 60}, 270, 50},     // right
        {1, {130, 50, 140, 21}, 100, 50},    // top
        {7, {130, 130, 140, 20}, 100, 130},  // bottom
        {4, {130, 70, 140, 60}, 100, 50},    // centre
    };
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        const auto& c = *calls[size_t(4 + i)];
        EXPECT_EQ(c.kind, plat::DrawCall::TILE);
        EXPECT_EQ(c.frame, tiles[i].frame);
        EXPECT_EQ(c.state.viewport.x, tiles[i].view.x);
        EXPECT_EQ(c.state.viewport.y, tiles[i].view.y);
        EXPECT_EQ(c.state.viewport.w, tiles[i].view.w);
        EXPECT_EQ(c.state.viewport.h, tiles[i].view.h);
        EXPECT_EQ(c.x, tiles[i].x);
        EXPECT_EQ(c.y, tiles[i].y);
        EXPECT_EQ(c.state.originX, 0);  // edges are not shaken
        EXPECT_FALSE(c.skipped);
    }
}

TEST_F(DialogTest, DecorationsShowWhileTheirEdgeHasRoomForThem) {
    dialog->SetImage(FramePicture());
    dialog->Tile_Up = Picture("UP", 40, 10);
    dialog->Tile_Down = Picture("DOWN", 40, 10);
    dialog->Tile_Left = Picture("LEFT", 10, 40);
    dialog->Tile_Right = Picture("RIGHT", 10, 40);
    dialog->Resize(100, 50, 200, 100);
    WidgetManager->AddWidget(dialog);
    DrawFrame();
    struct Where {
        const char* name;
        float x, y;
    } where[] = {{"UP", 80, 0}, {"DOWN", 80, 100}, {"LEFT", 0, 30}, {"RIGHT", 190, 30}};
    for (const auto& w : where) {
        SCOPED_TRACE(w.name);
        const auto* c = Last(w.name);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->x, w.x);
        EXPECT_EQ(c->y, w.y);
        EXPECT_EQ(c->state.originX, 100);
        EXPECT_EQ(c->state.viewport.w, plat::kScreenW);  // may overhang the frame
    }

    // With the sizes unmeasured, any straight length shows them; measured, the
    // straight part must be longer than the decoration.
    struct Case {
        int w, h;
        bool measured, up, left;
    } cases[] = {
        {60, 40, false, false, false},
        {61, 41, false, true, true},
        {100, 80, true, false, false},
        {101, 81, true, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + (c.measured ? " measured" : ""));
        dialog->Tile_UpW = dialog->Tile_DownW = dialog->Tile_LeftH = dialog->Tile_RightH = 0;
        if (c.measured) dialog->UpdateTileImagesInfo();
        dialog->Resize(100, 50, c.w, c.h);
        DrawFrame();
        EXPECT_EQ(rec->Find("UP").size() + rec->Find("DOWN").size(), c.up ? 2u : 0u);
        EXPECT_EQ(rec->Find("LEFT").size() + rec->Find("RIGHT").size(), c.left ? 2u : 0u);
    }
    EXPECT_EQ(dialog->Tile_UpW, 40);
    EXPECT_EQ(dialog->Tile_LeftH, 40);
}

TEST_F(DialogTest, HeaderAndBodySitUnderTheTopTile) {
    dialog->HEADER_FONT = font;
    dialog->LINES_FONT = font;
    dialog->mContentInsets = TRect{10, 0, 10, 0};
    dialog->mDialogLines = u"AB";
    dialog->Resize(100, 50, 200, 100);
    WidgetManager->AddWidget(dialog);
    struct Case {
        bool frame;
        std::u16string header;
        float headerY, bodyY;
    } cases[] = {
        // Body offset with a header: the width of "A" (20) + 5.
        {true, u"HEAD", 70, 95},
        {true, u"", 0, 70},  // right under the top tile
        {false, u"HEAD", 50, 75},
        {false, u"", 0, 50},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.frame) + " " + std::to_string(c.header.size()));
        dialog->SetImage(c.frame ? FramePicture() : nullptr);
        dialog->mDialogHeader = c.header;
        DrawFrame();
        auto t = Text();
        ASSERT_EQ(TextString(), c.header + u"AB");
        if (!c.header.empty()) {
            EXPECT_EQ(t[0].x, 160);  // centred: 100 + 100 - 40
            EXPECT_EQ(t[0].y, c.headerY);
        }
        const auto& body = t[c.header.size()];
        EXPECT_EQ(body.x, 180);  // centred on 110 + 180 / 2
        EXPECT_EQ(body.y, c.bodyY);
        const auto& last = rec->calls.back();
        EXPECT_EQ(last.state.originX, 0);
        EXPECT_EQ(last.state.viewport.x, 100);  // clipped to the dialog
        EXPECT_EQ(last.state.viewport.w, 200);
    }

    // Colours apply when set; the body keeps the header's colour when it has none.
    dialog->mDialogHeader = std::u16string(1, u'H');  // (a one-letter literal trips a false GCC warning)
    dialog->COLOR_HEADER = MakeColor(255, 0, 0);
    DrawFrame();
    EXPECT_EQ(rec->calls.back().state.r, 254);
    EXPECT_EQ(rec->calls.back().state.g, 0);
    dialog->COLOR_LINES = MakeColor(0, 0, 255);
    DrawFrame();
    EXPECT_EQ(rec->calls.back().state.b, 254);
    EXPECT_EQ(rec->calls.back().state.r, 0);
}

TEST_F(DialogTest, ChildrenMoveWithTheDialog) {
    auto button = CreateButton(0, 0, Picture("B", 50, 20), u"", 1, dialog.get(), 1, 2);
    button->x = 10;
    button->y = 20;
    auto bar = CreateScrollBar(Picture("E", 100, 10), nullptr, Picture("M", 20, 20), 0, 2, dialog.get());
    bar->x = 50;
    bar->y = 60;
    auto label = std::make_shared<TLabel>();
    label->x = 5;
    label->y = 6;
    for (TWidgetRef w : {TWidgetRef(button), TWidgetRef(bar), TWidgetRef(label)}) dialog->AddChild(w);
    dialog->Resize(0, 0, 300, 200);

    for (auto [x, y] : {std::pair{300, 200}, std::pair{17, 3}}) {
        dialog->SetPosition(x, y);
        EXPECT_EQ(dialog->_width, 300);
        EXPECT_EQ(button->_x, x + 10);
        EXPECT_EQ(button->_y, y + 20);
        EXPECT_EQ(bar->_x, x + 50 - 10);  // the bar's start is at the offset; the widget is half a marker left
        EXPECT_EQ(bar->_y, y + 60);
        EXPECT_EQ(label->_x, x + 5);
        EXPECT_EQ(label->_y, y + 6);
    }
    // Registering the dialog applies its rectangle to what it holds.
    button->_x = 0;
    WidgetManager->AddWidget(dialog);
    EXPECT_EQ(button->_x, 27);
}

TEST_F(DialogTest, CenterToScreenUsesTruncatedHalves) {
    struct Case {
        int w, h, x, y;
    } cases[] = {{400, 300, 200, 150}, {301, 201, 250, 200}, {800, 600, 0, 0}, {0, 0, 400, 300}};
    for (const auto& c : cases) {
        dialog->Resize(5, 5, c.w, c.h);
        dialog->CenterToScreen();
        EXPECT_EQ(dialog->_x, c.x) << c.w;
        EXPECT_EQ(dialog->_y, c.y) << c.h;
        EXPECT_EQ(dialog->_width, c.w);
    }
}

TEST_F(DialogTest, PreferredHeightAddsInsetsHeaderAndBody) {
    dialog->HEADER_FONT = font;
    dialog->LINES_FONT = font;
    dialog->mContentInsets = TRect{10, 5, 10, 7};
    EXPECT_EQ(dialog->GetPreferredHeight(244), 12);
    dialog->mDialogHeader = std::u16string(1, u'H');  // (a one-letter literal trips a false GCC warning)
    EXPECT_EQ(dialog->GetPreferredHeight(244), 32);   // + the width of "A"
    // Measured 4 pixels narrower than the text area: 220 wraps the third word.
    dialog->mDialogLines = u"AAAA BBBB CCCC";
    EXPECT_EQ(dialog->GetPreferredHeight(244), 32 + 20 + 10);
    EXPECT_EQ(dialog->GetPreferredHeight(1000), 32 + 10 + 10);
}

struct RunnerState {
    static inline TDialog* dialog = nullptr;
    static inline int frames = 0;
    static void Run() {
        if (++frames == 3) dialog->mResult = 4;
    }
};

TEST_F(DialogTest, WaitForResultRunsFramesOnlyWhenItCan) {
    WidgetManager->AddWidget(dialog);
    EXPECT_EQ(dialog->WaitForResult(0), -1);  // no frame loop: returns at once

    TDialog::FrameRunner = &RunnerState::Run;
    RunnerState::dialog = dialog.get();
    EXPECT_EQ(dialog->WaitForResult(1), 4);
    EXPECT_EQ(RunnerState::frames, 3);
    EXPECT_FALSE(WidgetManager->Contains(dialog.get()));
    // Not registered: nothing can answer, so it does not wait.
    dialog->mResult = -1;
    EXPECT_EQ(dialog->WaitForResult(0), -1);
    EXPECT_EQ(RunnerState::frames, 3);
    TDialog::FrameRunner = nullptr;
}

TEST_F(DialogTest, DialogsStayWhereTheyWerePlaced) {
    dialog->Resize(100, 100, 200, 100);
    WidgetManager->AddWidget(dialog);
    Frame(0, 0);
    input.Press(1);
    Frame(150, 150);
    Frame(250, 250);
    input.Release(1);
    Frame(250, 250);
    EXPECT_EQ(dialog->_x, 100);
    EXPECT_EQ(dialog->_y, 100);
    // The drag rule exists; only a direct MouseDown switches it on.
    dialog->MouseDown(1);
    dialog->MouseMove(-500, 30);
    EXPECT_EQ(dialog->_x, 0);
    EXPECT_EQ(dialog->_y, 130);
    dialog->MouseMove(5000, 5000);
    EXPECT_EQ(dialog->_x, 600);
    EXPECT_EQ(dialog->_y, 500);
    dialog->MouseUp(1);
    dialog->MouseMove(-5, -5);
    EXPECT_EQ(dialog->_x, 600);
}

}  // namespace
}  // namespace guitest
