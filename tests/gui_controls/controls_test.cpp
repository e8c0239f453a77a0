/*
 * Checks the stock GUI widgets (button, horizontal scroll bar, check box, list box, hyperlink,
 * label and picture) through the GuiTest fixture. Each test builds a widget, adds it to
 * WidgetManager, then steps frames with Frame(x, y) or Click at pointer positions, while
 * input.Press and input.Release queue button edges for the next frame. Events reach a Listener
 * that logs tagged strings such as "depress:7", counted with Count. DrawFrame records draw calls
 * into rec, which Last, Find and Text search to check positions, clip viewports, origins, colour
 * and alpha.
 */
#include "fixture.h"
#include "fx/particles.h"

namespace guitest {
namespace {

// ---------------------------------------------------------------- button

class ButtonTest : public GuiTest {
protected:
    // Owned here; the button keeps only a weak link to it, so resetting this pointer is enough to
    // make the button's Listener expire.
    std::shared_ptr<Listener> listener = std::make_shared<Listener>();
    TButtonWidgetRef button;
    void SetUp() override {
        GuiTest::SetUp();
        // The 80 x 30 face at (100, 100) makes the button span 100..180 by 100..130, so (140, 115)
        // is its centre. Id 7 tags every event, and TranslateX 1 and TranslateY 2 are the
        // pressed-face shift.
        button = CreateButton(100, 100, Picture("FACE", 80, 30), u"", 7, listener.get(), 1, 2);
        WidgetManager->AddWidget(button);
        // Starts the pointer outside the button so every test begins unhovered.
        Frame(10, 10);
    }
};

TEST_F(ButtonTest, CreateButtonTakesItsSizeFromTheFace) {
    EXPECT_EQ(button->_x, 100);
    EXPECT_EQ(button->_width, 80);
    EXPECT_EQ(button->_height, 30);
    EXPECT_EQ(button->Listener.lock(), listener);
    EXPECT_EQ(button->TranslateX, 1);
    EXPECT_EQ(button->TranslateY, 2);
    EXPECT_EQ(button->Emitters.size(), 0u);
    auto bare = CreateButton(5, 6, nullptr, u"X", 1, nullptr, 0, 0);  // no face: an empty button
    EXPECT_EQ(bare->_width, 0);
    // A null listener leaves the weak link empty rather than failing.
    EXPECT_TRUE(bare->Listener.expired());
}

TEST_F(ButtonTest, ClicksOnlyWhenReleasedOverTheButton) {
    Click(140, 115);
    EXPECT_EQ(listener->Count("depress:7"), 1);
    EXPECT_EQ(button->IsDown, 0);

    // Pressed over it, released elsewhere: no click.
    input.Press(1);
    // The press only takes effect when this frame runs with the pointer over the button, which is
    // what sets IsDown.
    Frame(140, 115);
    EXPECT_EQ(button->IsDown, 1);
    Frame(300, 300);
    // The release happens away from the button, so IsDown is cleared and no depress is sent.
    input.Release(1);
    Frame(300, 300);
    EXPECT_EQ(listener->Count("depress:7"), 1);
    EXPECT_EQ(button->IsDown, 0);

    // The right button clicks too, although it never sets IsDown.
    input.Press(2);
    Frame(140, 115);
    EXPECT_EQ(button->IsDown, 0);
    input.Release(2);
    Frame(140, 115);
    EXPECT_EQ(listener->Count("depress:7"), 2);
}

// Press and release are both queued before any frame runs. Exactly one depress is expected two
// frames later, so the short click is neither lost nor doubled.
TEST_F(ButtonTest, AClickShorterThanAFrameStillClicks) {
    input.Press(1);
    input.Release(1);
    Frame(140, 115);
    Frame(140, 115);
    EXPECT_EQ(listener->Count("depress:7"), 1);
    EXPECT_EQ(button->IsDown, 0);
}

TEST_F(ButtonTest, AClickGoesNowhereOnceTheListenerIsGone) {
    // Drops the only strong owner, so the button's weak link has nothing to lock when the click
    // arrives.
    listener.reset();
    Click(140, 115);  // must not crash
    EXPECT_TRUE(button->Listener.expired());
}

// Each frame over the button raises OverAlpha by 0.1 and sends over:7, so 1 + 2 + 10 frames give
// 13 over events and an alpha capped at 1. Leaving lowers it by 0.1 per frame and sends no more
// over events.
TEST_F(ButtonTest, HoverFadesInAndOutAndReportsToTheListener) {
    Frame(140, 115);
    EXPECT_NEAR(button->OverAlpha, 0.1f, 1e-5);
    Frame(141, 115);
    Frame(141, 115);
    EXPECT_NEAR(button->OverAlpha, 0.3f, 1e-5);
    for (int i = 0; i < 10; ++i) Frame(141, 115);
    EXPECT_EQ(button->OverAlpha, 1.0f);  // capped
    EXPECT_GE(listener->Count("enter:7"), 1);
    EXPECT_EQ(listener->Count("over:7"), 13);

    Frame(10, 10);
    // After one frame away, 1.0 - 0.1 gives 0.9.
    EXPECT_NEAR(button->OverAlpha, 0.9f, 1e-5);
    EXPECT_EQ(listener->Count("leave:7"), 1);
    WidgetManager->Update(2.5f);  // the fade follows the frame step
    // A step of 2.5 takes 0.1 times 2.5 off: 0.9 - 0.25 = 0.65.
    EXPECT_NEAR(button->OverAlpha, 0.65f, 1e-5);
    for (int i = 0; i < 10; ++i) Frame(10, 10);
    EXPECT_EQ(button->OverAlpha, 0.0f);  // floored
    EXPECT_EQ(listener->Count("over:7"), 13);

    // A click resets the hover face at once.
    for (int i = 0; i < 5; ++i) Frame(140, 115);
    Click(140, 115);
    EXPECT_NEAR(button->OverAlpha, 0.1f, 1e-5);  // reset on release, then one frame of fade-in
}

// The table shows that the shift applies only while both IsOver and IsDown are set. The over layer
// is drawn when either is set, at OverAlpha, and the down layer only when both are set, at full
// alpha.
TEST_F(ButtonTest, PressedFaceShiftsAndLayersAreDrawnInOrder) {
    button->OverImage = Picture("OVER", 80, 30);
    button->DownImage = Picture("DOWN", 80, 30);
    plat::Gfx().SetAlpha(0.75f);  // the face keeps the alpha it is drawn with

    struct Case {
        int isOver, isDown;
        float overAlpha;
        // 0 or 1; the expected face position is the corner plus TranslateX times it across and
        // TranslateY times it down.
        int shift;
        bool over, down;
    } cases[] = {
        {0, 0, 0.0f, 0, false, false},
        {1, 0, 0.5f, 0, true, false},
        {1, 1, 0.5f, 1, true, true},
        {0, 1, 0.3f, 0, true, false},  // held but dragged off: not shifted
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.isOver) + std::to_string(c.isDown));
        button->IsOver = c.isOver;
        button->IsDown = c.isDown;
        button->OverAlpha = c.overAlpha;
        DrawFrame();
        const plat::DrawCall* face = Last("FACE");
        ASSERT_NE(face, nullptr);
        EXPECT_EQ(face->kind, plat::DrawCall::IMAGE_RECT);
        EXPECT_EQ(face->w, 80);
        EXPECT_EQ(face->h, 30);
        // For the pressed row this is 100 + 1 across and 100 + 2 * 1 down, since TranslateY is 2.
        EXPECT_EQ(face->state.viewport.x, 100 + c.shift);
        EXPECT_EQ(face->state.viewport.y, 100 + 2 * c.shift);
        EXPECT_EQ(face->state.originX, 100 + c.shift);
        EXPECT_EQ(face->state.originY, 100 + 2 * c.shift);
        EXPECT_FLOAT_EQ(face->state.alpha, 0.75f);
        EXPECT_EQ(face->state.blend, plat::BLEND_ALPHA);
        const plat::DrawCall* over = Last("OVER");
        EXPECT_EQ(over != nullptr, c.over);
        if (over) {
            EXPECT_FLOAT_EQ(over->state.alpha, c.overAlpha);
        }
        const plat::DrawCall* down = Last("DOWN");
        EXPECT_EQ(down != nullptr, c.down);
        if (down) {
            EXPECT_FLOAT_EQ(down->state.alpha, 1.0f);
        }
    }
}

// Integer halves place the caption: justify 1 puts it at 0, 2 at (81 - 40) / 2 = 20, 3 at 81 - 40
// = 41, and an unknown value such as 9 falls back to the left edge.
TEST_F(ButtonTest, CaptionIsPlacedByItsJustification) {
    auto b = CreateButton(300, 300, Picture("FACE2", 81, 31), u"AB", 1, nullptr, 0, 0);
    WidgetManager->AddWidget(b);
    // The current colour and alpha are set to other values to show that the caption ignores them.
    plat::Gfx().SetColor(10, 20, 30);
    plat::Gfx().SetAlpha(0.5f);
    struct Case {
        int justify, yDef;
        float x, y;
    } cases[] = {
        // Label 40 wide and 10 high on a 81 x 31 face: ty = 15 - 5 + LabelYDef.
        {1, 0, 0, 10},
        {2, 0, 20, 10},
        {3, 3, 41, 13},
        {9, 0, 0, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.justify);
        b->LabelJustify = c.justify;
        b->LabelYDef = c.yDef;
        DrawFrame();
        const plat::DrawCall* text = nullptr;
        // Takes the last text call carrying this caption, because the button from SetUp is also
        // drawn in the same frame.
        for (const auto& call : rec->calls)
            if (call.kind == plat::DrawCall::TEXT && call.text == u"AB") text = &call;
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->x, c.x);
        EXPECT_EQ(text->y, c.y);
        EXPECT_EQ(text->state.r, 255);  // captions are white and opaque
        EXPECT_FLOAT_EQ(text->state.alpha, 1.0f);
    }
}

// A switched-off button fades its face and caption so it does not look
// clickable; switching it on again brings back the usual drawing.
TEST_F(ButtonTest, ASwitchedOffButtonIsDrawnFaded) {
    auto b = CreateButton(300, 300, Picture("FACE3", 81, 31), u"CD", 1, nullptr, 0, 0);
    WidgetManager->AddWidget(b);
    plat::Gfx().SetAlpha(1);
    for (int enable : {0, 1}) {
        SCOPED_TRACE(enable);
        b->Enable = enable;
        DrawFrame();
        const plat::DrawCall* face = Last("FACE3");
        const plat::DrawCall* text = nullptr;
        for (const auto& call : rec->calls)
            if (call.kind == plat::DrawCall::TEXT && call.text == u"CD") text = &call;
        ASSERT_NE(face, nullptr);
        ASSERT_NE(text, nullptr);
        // Switched off, the face alpha falls between 0.2 and 0.6; switched on, it stays at 1. The
        // caption always shares the face's alpha.
        EXPECT_LT(face->state.alpha, enable ? 1.01f : 0.6f);
        EXPECT_GT(face->state.alpha, enable ? 0.99f : 0.2f);
        EXPECT_FLOAT_EQ(text->state.alpha, face->state.alpha);
    }
}

TEST_F(ButtonTest, HoverEffectStartsAtTheCentreAndOutlivesTheHover) {
    // With EffectOver unset, entering starts nothing.
    button->MouseEnter();  // no effect, no emitter
    EXPECT_TRUE(button->Emitters.empty());
    button->EffectOver = std::make_shared<TEffect>();
    button->MouseEnter();
    ASSERT_EQ(button->Emitters.size(), 1u);
    // The emitter starts at the face's centre: 100 + 80 / 2 across and 100 + 30 / 2 down.
    EXPECT_EQ(button->Emitters[0]->x, 140);
    EXPECT_EQ(button->Emitters[0]->y, 115);
    button->MouseLeave();
    Frame(10, 10);
    EXPECT_EQ(button->Emitters.size(), 1u);  // lives on after the pointer left
    button->MouseEnter();
    ASSERT_EQ(button->Emitters.size(), 2u);
    // Emitters that have finished are dropped on the button's update.
    button->Emitters[0]->GenerationStop = 1;
    Frame(10, 10);
    EXPECT_EQ(button->Emitters.size(), 1u);
}

TEST_F(ButtonTest, HidingClearsTheHoverAtOnce) {
    Frame(140, 115);
    Frame(141, 115);
    ASSERT_EQ(button->IsOver, 1);
    // Hiding drops the hover fade and IsOver at once instead of fading out, and also switches
    // Visible and Enable off.
    button->SetHided(1);
    EXPECT_EQ(button->OverAlpha, 0);
    EXPECT_EQ(button->IsOver, 0);
    EXPECT_EQ(button->Visible, 0);
    EXPECT_EQ(button->Enable, 0);
}

// ---------------------------------------------------------------- slider

class ScrollBarTest : public GuiTest {
protected:
    std::shared_ptr<Listener> listener = std::make_shared<Listener>();
    // Kept as a member so the test can later check the handle that adding the bar sets on it.
    plat::ImageRef marker = Picture("MARK", 20, 24);
    TScrollBarHRef bar;
    void SetUp() override {
        GuiTest::SetUp();
        // The height passed here is 0, and id 6 tags the scroll events.
        bar = CreateScrollBar(Picture("EMPTY", 100, 10), Picture("FULL", 100, 10), marker, 0, 6, listener.get());
    }
    // y 310 lies inside the bar's rows 300..324 once the bar is placed at y 300.
    void Hold(float x) { Frame(x, 310); }
};

TEST_F(ScrollBarTest, TheBarStartsHalfAMarkerInside) {
    EXPECT_EQ(bar->Height, 24);  // the tallest of the height and the two images
    EXPECT_EQ(bar->Offset_x, 10);
    // The widget starts Offset_x (half the 20-wide marker) left of the given x, so 200 gives 190.
    // Its width is the 100-wide track plus that 10.
    bar->SetPosition(200, 300);
    EXPECT_EQ(bar->_x, 190);
    EXPECT_EQ(bar->_y, 300);
    EXPECT_EQ(bar->_width, 110);
    EXPECT_EQ(bar->_height, 24);
    // With no images, the given height of 40 is used as is.
    EXPECT_EQ(CreateScrollBar(nullptr, nullptr, nullptr, 40, 1, nullptr)->_height, 40);
    WidgetManager->AddWidget(bar);
    // Adding the bar centres the marker's handle: 20 / 2 and 24 / 2.
    EXPECT_EQ(marker->handleX, 10);
    EXPECT_EQ(marker->handleY, 12);
}

// The value follows the pointer only while the button is held and the pointer is over the track.
// Each such frame reports scroll:6 even when the value is unchanged; frames off the track keep the
// last value and send no report.
TEST_F(ScrollBarTest, DraggingSetsTheValueOnlyOverTheTrack) {
    bar->SetPosition(200, 300);
    WidgetManager->AddWidget(bar);
    input.Press(1);
    Hold(250);  // the press lands; values follow from the next frame
    EXPECT_EQ(bar->IsDown, 1);
    Hold(250);
    EXPECT_FLOAT_EQ(bar->Value, 0.55f);  // (60 - 5) / 100
    Hold(250);                           // held still: reported again
    EXPECT_EQ(listener->Count("scroll:6"), 2);

    struct Step {
        float x, value;
        bool reported;
    } steps[] = {
        {400, 0.55f, false},                     // past the right end: keeps the last value, below 1
        {295, 1.0f, true},                       // the right end of the track
        {296, 1.0f, false},  {195, 0.0f, true},  // the left end
        {194, 0.0f, false},  {225, 0.3f, true},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.x);
        const int before = listener->Count("scroll:6");
        // For example, 225 - 190 = 35, minus 5, over 100 gives 0.3. 295 gives 1 and 195 gives 0,
        // while 296 and 194 fall outside the track and are ignored.
        Hold(s.x);
        EXPECT_FLOAT_EQ(bar->Value, s.value);
        EXPECT_EQ(listener->Count("scroll:6") - before, s.reported ? 1 : 0);
    }
    EXPECT_FLOAT_EQ(listener->values.back(), 0.3f);
    input.Release(1);
    // After the release, moving the pointer no longer changes the value.
    Hold(225);
    Hold(260);
    EXPECT_FLOAT_EQ(bar->Value, 0.3f);
    EXPECT_EQ(bar->IsDown, 0);
}

// The empty image spans the whole widget, and the full one is clipped to 100 * value + 10 wide (65
// for 0.55). The marker sits at that same x and is centred at y 12 by its handle.
TEST_F(ScrollBarTest, FullPartIsClippedAndTheMarkerMayOverhang) {
    bar->SetPosition(200, 300);
    WidgetManager->AddWidget(bar);
    for (float value : {0.55f, 1.0f}) {
        SCOPED_TRACE(value);
        bar->Value = value;
        DrawFrame();
        const auto* empty = Last("EMPTY");
        const auto* full = Last("FULL");
        const auto* mark = Last("MARK");
        ASSERT_TRUE(empty && full && mark);
        EXPECT_EQ(empty->x, 10);
        // (24 - 10) / 2 centres the 10-high track in the 24-high bar.
        EXPECT_EQ(empty->y, 7);
        EXPECT_EQ(empty->state.viewport.x, 190);
        EXPECT_EQ(empty->state.viewport.w, 110);
        EXPECT_EQ(full->state.viewport.x, 190);
        EXPECT_EQ(full->state.viewport.w, int(100 * value + 10));
        EXPECT_EQ(mark->x, 100 * value + 10);
        EXPECT_EQ(mark->y, 12);
        // The marker's clip reaches half a marker beyond the widget on both sides.
        EXPECT_EQ(mark->state.viewport.x, 180);
        // Widening 190..300 by 10 on each side gives a 130-wide clip starting at 180.
        EXPECT_EQ(mark->state.viewport.w, 130);
        EXPECT_FALSE(mark->skipped);
    }
}

// ---------------------------------------------------------------- check box

TEST_F(GuiTest, CheckBoxTogglesOnALeftClickOverIt) {
    auto listener = std::make_shared<Listener>();
    // Checked starts at 0, and the box sits at (50, 60) with its size taken from the 16 x 16
    // images. Id 3 tags its events, which also carry the new state.
    auto box = CreateCheckbox(Picture("ON", 16, 16), Picture("OFF", 16, 16), 0, 50, 60, 3, listener.get());
    EXPECT_EQ(box->_x, 50);
    EXPECT_EQ(box->_width, 16);
    WidgetManager->AddWidget(box);
    Frame(0, 0);

    // A left click released over the box flips Checked and logs checked:3 with the new value.
    Click(55, 65);
    EXPECT_EQ(box->Checked, 1);
    Click(55, 65);
    EXPECT_EQ(box->Checked, 0);
    EXPECT_EQ(listener->log, (std::vector<std::string>{"checked:3:1", "checked:3:0"}));

    Click(55, 65, 2);  // right button: nothing
    input.Press(1);    // released off the box: nothing
    Frame(55, 65);
    Frame(200, 200);
    input.Release(1);
    Frame(200, 200);
    EXPECT_EQ(box->Checked, 0);
    EXPECT_EQ(listener->log.size(), 2u);

    // Only the image for the current state is drawn.
    DrawFrame();
    EXPECT_EQ(rec->Find("ON").size(), 0u);
    ASSERT_EQ(rec->Find("OFF").size(), 1u);
    box->Checked = 1;
    DrawFrame();
    ASSERT_EQ(rec->Find("ON").size(), 1u);
    // Drawn at local 0, with the origin moved to the box's x.
    EXPECT_EQ(Last("ON")->x, 0);
    EXPECT_EQ(Last("ON")->state.originX, 50);
}

// ---------------------------------------------------------------- list box

TEST_F(GuiTest, ListBoxSelectsTheRowUnderThePointer) {
    auto list = std::make_shared<TListbox>();
    list->Font = font;  // rows of 18
    list->List = {u"ANNA", u"BOB", u"CY"};
    list->Resize(100, 100, 200, 100);
    WidgetManager->AddWidget(list);
    // Selected counts from 1 and starts at the first row.
    EXPECT_EQ(list->Selected, 1);
    Frame(0, 0);

    input.Press(1);
    // 120 - 100 = 20 falls in row 20 / 18 = 1, which selects entry 2. 140 gives row 2 and entry 3,
    // while 160 gives row 3, past the three entries.
    Frame(150, 120);
    EXPECT_EQ(list->Selected, 2);
    Frame(150, 140);  // the selection follows while held
    EXPECT_EQ(list->Selected, 3);
    Frame(150, 160);  // below the last entry: unchanged
    EXPECT_EQ(list->Selected, 3);
    input.Release(1);
    Frame(150, 160);
    Click(150, 105, 2);  // right button: unchanged
    EXPECT_EQ(list->Selected, 3);
    Click(150, 105);
    EXPECT_EQ(list->Selected, 1);

    list->Selected = 2;
    DrawFrame();
    // The selection bar is drawn at (Selected - 1) * 18 = 18, spans the list's width, is one row
    // high and has alpha 0.2.
    const plat::DrawCall* bar = nullptr;
    for (const auto& c : rec->calls)
        if (c.kind == plat::DrawCall::RECT) bar = &c;
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->y, 18);
    EXPECT_EQ(bar->w, 200);
    EXPECT_EQ(bar->h, 18);
    EXPECT_FLOAT_EQ(bar->state.alpha, 0.2f);
    std::vector<std::pair<float, float>> at;
    for (const auto& c : rec->calls)
        if (c.kind == plat::DrawCall::TEXT) at.push_back({c.x, c.y});
    ASSERT_EQ(at.size(), 3u);
    EXPECT_EQ(at[0], std::make_pair(60.0f, 4.0f));  // centred, 9 - 5 down the row
    // ANNA, BOB and CY are 80, 60 and 40 wide, so centring them in 200 gives 60, 70 and 80; each
    // row adds 18 down.
    EXPECT_EQ(at[1], std::make_pair(70.0f, 22.0f));
    EXPECT_EQ(at[2], std::make_pair(80.0f, 40.0f));

    list->Font = nullptr;  // nothing to measure rows with: clicks change nothing
    plat::Gfx().SetImageFont(nullptr);
    // Row 2 at y 140 would select entry 3, but with no font the selection stays at 2.
    Click(150, 140);
    EXPECT_EQ(list->Selected, 2);
}

// ---------------------------------------------------------------- link, label, picture

TEST_F(GuiTest, HyperLinkClicksAndLightsUpUnderThePointer) {
    auto listener = std::make_shared<Listener>();
    // Id 9 tags its depress events.
    auto link = CreateHyperLink(u"LINK", font, 9, listener.get());
    link->Resize(10, 10, 200, 20);
    WidgetManager->AddWidget(link);
    Frame(0, 0);
    DrawFrame();
    auto t = Text();
    ASSERT_EQ(t.size(), 4u);
    EXPECT_EQ(t[0].x, 60);  // centred in its width
    // When idle, the text is drawn with red at 200.
    EXPECT_EQ(rec->calls.back().state.r, 200);

    Click(50, 15, 2);  // any button
    EXPECT_EQ(listener->Count("depress:9"), 1);
    DrawFrame();
    // The pointer is still over the link after the click, so the link is drawn lit, with red at
    // 254.
    EXPECT_EQ(rec->calls.back().state.r, 254);
}

TEST_F(GuiTest, LabelsDrawOnTheScreenInTheirOwnColour) {
    ScreenShakeOffset = {7, 7};  // labels do not shake
    plat::Gfx().SetColor(10, 20, 30);
    struct Case {
        TColorRef color;
        int r;
        float alpha;
    } cases[] = {
        {MakeColor(200, 200, 200), 200, 1.0f},  // the default grey
        {nullptr, 10, 1.0f},                    // whatever is current
        {MakeColorAlpha(255, 0, 0, 1), 254, 1.0f},
    };
    auto label = std::make_shared<TLabel>();
    EXPECT_EQ(label->Clip, 0);
    // A new label starts unclipped and in the default grey.
    EXPECT_EQ(label->LabelColor->r, 200);
    label->text = u"HI";
    label->_x = 30.5f;
    label->_y = 40;
    WidgetManager->AddWidget(label);
    for (const auto& c : cases) {
        label->LabelColor = c.color;
        DrawFrame();
        // A label issues a single text call per frame.
        ASSERT_EQ(rec->calls.size(), 1u);
        const auto& call = rec->calls[0];
        // x keeps its fraction and the origin stays at 0, so the label is drawn in screen
        // coordinates and not moved by the shake offset.
        EXPECT_EQ(call.x, 30.5f);
        EXPECT_EQ(call.state.originX, 0);
        // A null LabelColor leaves the current colour, whose red is 10, in force.
        EXPECT_EQ(call.state.r, c.r);
        EXPECT_FLOAT_EQ(call.state.alpha, c.alpha);
    }
}

TEST_F(GuiTest, PicturesTakeNoPointerAndDrawAtTheirCorner) {
    auto pic = std::make_shared<TImageWidget>();
    pic->Image = Picture("PIC", 30, 20);
    pic->Color = MakeColorAlpha(0, 255, 0, 1);
    pic->Resize(100, 100, 30, 20);
    WidgetManager->AddWidget(pic);
    // The picture covers (110, 110), yet the manager finds no widget there.
    EXPECT_EQ(WidgetManager->WidgetAt(110, 110), nullptr);
    DrawFrame();
    const auto* call = Last("PIC");
    ASSERT_NE(call, nullptr);
    // Drawn at local 0 with the origin at the picture's corner, tinted by its Color.
    EXPECT_EQ(call->x, 0);
    EXPECT_EQ(call->state.originX, 100);
    EXPECT_EQ(call->state.g, 254);
    EXPECT_EQ(call->state.r, 0);
    pic->Image = nullptr;  // an empty picture draws nothing
    DrawFrame();
    for (const auto& c : rec->calls) EXPECT_TRUE(c.skipped);
}

}  // namespace
}  // namespace guitest
