/*
 * Tests that read window and control placement from an XML layout. SetUp parses kLayout into the
 * global GuiXml, registers named pictures and a font with a fresh resource manager, sets the
 * dialog frame globals and fills the string table. Each test then builds windows through
 * SetupWindow or the Build* helpers and checks where the controls land and what they hold.
 * TestWindow builds its controls inside AddedToManager, so the registration done by SetupWindow is
 * what triggers building. TearDown puts back every global SetUp changed. The centring cases work
 * out to an 800 x 600 screen: 400 x 300 lands at 200, 150.
 */
#include <cstring>

#include "data/resources.h"
#include "data/strings.h"
#include "fixture.h"
#include "fx/bindings.h"
#include "fx/particles.h"
#include "gui/layout.h"
#include "res_support.h"

namespace guitest {
namespace {

using testsupport::AddPicture;

// The layout holds near-misses the lookups must skip: an "ok" of another window listed first,
// "Button" and "Label" elements in the wrong case, a button nested in a group, an image naming an
// unregistered picture, and a size padded with extra spaces.
const char* kLayout = R"(<?xml version="1.0"?>
<gui>
  <window id="window_test" size="400 300" pos="-1 -1"/>
  <window id="window_placed" size=" 200   100 " pos="50 60"/>
  <button id="ok" window_id="window_other" image="IMAGE_B" pos="1 1"/>
  <button id="ok" window_id="window_test" image="IMAGE_B" image_over="IMAGE_B_ON" image_press="IMAGE_B_PRESS"
          pos="200 250" x_centered="1" text="120"/>
  <Button id="cancel" window_id="window_test" image="IMAGE_B" pos="5 5"/>
  <button id="cancel" window_id="window_test" image="IMAGE_B" pos="10 20" text="0"/>
  <button id="bare" window_id="window_test"/>
  <ScrollBarH id="sound" window_id="window_test" image_empty="IMAGE_E" image_full="IMAGE_F"
              image_marker="IMAGE_M" pos="  100   150 " height="30"/>
  <CHECKBOX id="full" window_id="window_test" image_checked="IMAGE_CB_ON" image_unchecked="IMAGE_CB_OFF"
            pos="20 30"/>
  <label window_id="window_test" id="title" text="140" font="FONT_T" pos="200 10" x_centered="1"
         color="255 0 0 1"/>
  <label window_id="window_test" id="plain" text="141" pos="5 6"/>
  <image window_id="window_test" id="pic" image="IMAGE_PIC" pos="100 50" x_centered="1" color="0 255 0 1"/>
  <image window_id="window_test" id="ghost" image="IMAGE_NOWHERE"/>
  <Label window_id="window_test" id="wrongcase" text="141"/>
  <image window_id="window_exit" id="exitpic" image="IMAGE_PIC" pos="7 8"/>
  <label window_id="window_exit" id="exitq" text="62"/>
  <group><button id="nested" window_id="window_test" image="IMAGE_B"/></group>
</gui>
)";

// A window as the game's windows are: it builds its controls when registered.
class TestWindow : public TDialog {
public:
    bool buildControls = true;
    std::vector<int> pressed;
    TButtonWidgetRef ok;
    TScrollBarHRef sound;
    TCheckboxRef full;
    // The id selects this window's elements in the layout; with controls false AddedToManager
    // builds nothing, so a test can call the builders itself.
    explicit TestWindow(std::string windowId, bool controls = true) : buildControls(controls) {
        id = std::move(windowId);
    }
    int AddedToManager() override {
        if (buildControls) {
            // With an empty window id the statics come from this window's own elements: title,
            // plain and pic are added, while ghost (picture not registered) and wrongcase (element
            // "Label") are not.
            BuildStatics(this, "");
            ok = BuildButton(this, "ok", 1, 1);
            sound = BuildScrollBar(this, "sound", 6, 1);
            full = BuildCheckbox(this, "full", 3, 1, 1);
        }
        // The base call comes after building, so registering the dialog applies its rectangle to
        // the children just added.
        return TDialog::AddedToManager();
    }
    // Records each id that reaches the window, so a click can be traced from the built button to
    // its listener.
    int DePress(int pressedId) override {
        pressed.push_back(pressedId);
        return 0;
    }
    template <class T>
    std::shared_ptr<T> Child(const std::string& childId) const {
        // Returns the first child of type T whose id matches, or null when none does.
        for (const auto& w : Widgets)
            if (auto t = std::dynamic_pointer_cast<T>(w))
                if (t->id == childId) return t;
        return nullptr;
    }
};

class LayoutTest : public GuiTest {
protected:
    std::shared_ptr<FixedFont> labelFont = std::make_shared<FixedFont>();
    std::vector<std::u16string> savedStrings;

    void SetUp() override {
        GuiTest::SetUp();
        ResManager = std::make_shared<TResManager>();
        AddPicture("IMAGE_B", 100, 40);
        AddPicture("IMAGE_B_ON", 100, 40);
        AddPicture("IMAGE_B_PRESS", 100, 40);
        AddPicture("IMAGE_E", 100, 10);
        AddPicture("IMAGE_F", 100, 10);
        AddPicture("IMAGE_M", 20, 24);
        AddPicture("IMAGE_CB_ON", 16, 16);
        AddPicture("IMAGE_CB_OFF", 16, 16);
        AddPicture("IMAGE_PIC", 30, 20);
        // Each character of this font is 10 wide, so "TITLE" measures 50.
        labelFont->letter = 10;
        auto f = std::make_shared<TResImageFont>();
        // The layout asks for FONT_T; the title test expects this lower-case name to be the one it
        // gets.
        f->name = "font_t";
        f->data = plat::ImageFontRef(labelFont);
        ResManager->Resources.push_back(f);

        // A 90 x 60 frame cuts into 30 x 20 tiles, which SetupWindow hands to every TDialog it
        // places.
        IMAGE_DIALOG = Picture("DLG", 90, 60);
        IMAGE_DIALOG_UP = Picture("DLG_UP", 40, 10);
        IMAGE_DIALOG_DOWN = Picture("DLG_DOWN", 40, 10);
        IMAGE_DIALOG_LEFT = Picture("DLG_LEFT", 10, 40);
        IMAGE_DIALOG_RIGHT = Picture("DLG_RIGHT", 10, 40);
        FONT_MENU = font;
        EFFECT_BUTTON = std::make_shared<TEffect>();

        savedStrings = StringTable;
        // Indexing by string id needs entries up to 300; only the ids the layout uses get text,
        // and every other entry is empty.
        StringTable.assign(301, u"");
        StringTable[62] = u"QUIT?";
        StringTable[120] = u"OK";
        StringTable[140] = u"TITLE";
        StringTable[141] = u"PLAIN";

        // An ASSERT in SetUp ends the test before its body when the layout fails to parse.
        GuiXml = XmlParse(reinterpret_cast<const uint8_t*>(kLayout), std::strlen(kLayout));
        ASSERT_NE(GuiXml, nullptr);
    }
    void TearDown() override {
        // The manager is replaced first, so no registered window outlives the globals reset below.
        GuiTest::TearDown();
        GuiXml = nullptr;
        StringTable = savedStrings;
        ResManager = std::make_shared<TResManager>();
        IMAGE_DIALOG = IMAGE_DIALOG_UP = IMAGE_DIALOG_DOWN = IMAGE_DIALOG_LEFT = IMAGE_DIALOG_RIGHT = nullptr;
        FONT_MENU = nullptr;
        EFFECT_BUTTON = nullptr;
    }
    bool Registered(const TWidgetRef& w) const { return WidgetManager->Contains(w.get()); }
};

TEST_F(LayoutTest, SetupWindowFramesRegistersBuildsAndCentres) {
    auto w = std::make_shared<TestWindow>("window_test");
    testing::internal::CaptureStdout();
    SetupWindow(w);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("IMAGE TO WIDGET NOT FOUND: IMAGE_NOWHERE\n"), std::string::npos) << out;

    // (800 - 400) / 2 and (600 - 300) / 2.
    EXPECT_EQ(w->_x, 200);  // 400 x 300, centred
    EXPECT_EQ(w->_y, 150);
    EXPECT_EQ(w->_width, 400);
    EXPECT_EQ(w->_height, 300);
    EXPECT_EQ(WidgetManager->TopModalWidget, w);
    EXPECT_EQ(w->Tile_Width, 30);
    EXPECT_EQ(w->Tile_Up, IMAGE_DIALOG_UP);
    EXPECT_EQ(w->Tile_Right, IMAGE_DIALOG_RIGHT);
    EXPECT_EQ(w->Tile_UpW, 0);  // decoration sizes are not measured

    // The window first, then every control it built, all its children.
    ASSERT_EQ(WidgetManager->WidgetsList.size(), 7u);
    EXPECT_EQ(WidgetManager->WidgetsList[0], w);
    ASSERT_EQ(w->Widgets.size(), 6u);
    for (const auto& c : w->Widgets) {
        EXPECT_TRUE(Registered(c));
        EXPECT_EQ(c->Parent, w.get());
    }

    ASSERT_NE(w->ok, nullptr);
    // x_centered makes pos the centre: 200 - 100 / 2 = 150, and the window corner adds 200, 150 to
    // give 350, 400.
    EXPECT_EQ(w->ok->x, 150);  // centred on 200: the face is 100 wide
    EXPECT_EQ(w->ok->y, 250);
    EXPECT_EQ(w->ok->_x, 350);
    EXPECT_EQ(w->ok->_y, 400);
    EXPECT_EQ(w->ok->_width, 100);
    EXPECT_EQ(w->ok->Label, u"OK");
    EXPECT_EQ(w->ok->ID, 1);
    EXPECT_EQ(w->ok->ButtonImage->name, "IMAGE_B");
    EXPECT_EQ(w->ok->OverImage->name, "IMAGE_B_ON");
    EXPECT_EQ(w->ok->DownImage->name, "IMAGE_B_PRESS");
    EXPECT_EQ(w->ok->Font, FONT_MENU);
    EXPECT_EQ(w->ok->EffectOver, EFFECT_BUTTON);
    EXPECT_EQ(w->ok->TranslateX, 1);
    EXPECT_EQ(w->ok->TranslateY, 2);
    EXPECT_EQ(w->ok->Listener.lock(), w);

    ASSERT_NE(w->sound, nullptr);
    EXPECT_EQ(w->sound->Height, 30);
    // The marker is 20 wide, so the widget starts half a marker left of the bar: 200 + 100 - 10.
    EXPECT_EQ(w->sound->_x, 200 + 100 - 10);  // the bar itself starts at the given x
    EXPECT_EQ(w->sound->_y, 300);
    EXPECT_EQ(w->sound->ID, 6);
    ASSERT_NE(w->full, nullptr);
    EXPECT_EQ(w->full->_x, 220);
    EXPECT_EQ(w->full->_y, 180);
    EXPECT_EQ(w->full->Checked, 1);
    EXPECT_EQ(w->full->id, 3);

    auto title = w->Child<TLabel>("title");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text, u"TITLE");
    EXPECT_EQ(title->XMLText, u"TITLE");
    EXPECT_EQ(title->Font, labelFont);
    // Centred in the label's own 10-wide font: 200 - 50 / 2.
    EXPECT_EQ(title->x, 175);  // centred on 200 in its own font: 50 wide
    EXPECT_EQ(title->_x, 375);
    EXPECT_EQ(title->_y, 160);
    ASSERT_NE(title->LabelColor, nullptr);
    EXPECT_EQ(title->LabelColor->UseAlpha, 1);
    auto plain = w->Child<TLabel>("plain");
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->LabelColor, nullptr);  // no grey default from the layout
    EXPECT_EQ(plain->Font, nullptr);
    auto pic = w->Child<TImageWidget>("pic");
    ASSERT_NE(pic, nullptr);
    // The 30-wide picture centred on 100 starts at 85, plus the corner at 200.
    EXPECT_EQ(pic->_x, 200 + 85);
    EXPECT_EQ(pic->_y, 200);
    EXPECT_EQ(pic->_width, 30);
    EXPECT_EQ(pic->_height, 20);
    ASSERT_NE(pic->Color, nullptr);
    EXPECT_EQ(pic->Color->g, 255);
    EXPECT_EQ(w->Child<TImageWidget>("ghost"), nullptr);
    EXPECT_EQ(w->Child<TLabel>("wrongcase"), nullptr);  // "Label" is not a label
    EXPECT_EQ(w->Child<TLabel>("exitq"), nullptr);      // another window's

    // A click on the built button reaches the window.
    Frame(0, 0);
    // The first frame puts the pointer outside; 400, 420 lies inside the button's 350..450 by
    // 400..440.
    Click(400, 420);
    EXPECT_EQ(w->pressed, std::vector<int>{1});
}

TEST_F(LayoutTest, ControlsAreFoundByNameWindowAndElementCase) {
    struct Case {
        const char* window;
        const char* name;
        bool found;
        int x;
    } cases[] = {
        {"window_test", "ok", true, 150},                          // the window filter skips window_other's "ok"
        {"window_other", "ok", true, 1},     {"", "ok", true, 1},  // a window without id takes the first
        {"window_test", "cancel", true, 10},                       // "Button" is not a button
        {"window_test", "nested", false, 0},                       // only the root's own children count
        {"window_test", "nope", false, 0},   {"window_nowhere", "ok", false, 0},
        {"window_test", "OK", false, 0},  // names are compared exactly
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.window) + "/" + c.name);
        // A window built without controls, so BuildButton alone adds the one child counted below.
        auto w = std::make_shared<TestWindow>(c.window, false);
        auto b = BuildButton(w.get(), c.name, 5, 1);
        EXPECT_EQ(b != nullptr, c.found);
        EXPECT_EQ(w->Widgets.size(), c.found ? 1u : 0u);
        if (b) {
            EXPECT_EQ(b->x, c.x);
            EXPECT_TRUE(Registered(b));
        }
    }
    // Scroll bars and check boxes match whatever the case of their element.
    auto w = std::make_shared<TestWindow>("window_test", false);
    EXPECT_NE(BuildScrollBar(w.get(), "sound", 1, 1), nullptr);
    EXPECT_NE(BuildCheckbox(w.get(), "full", 1, 0, 1), nullptr);
    // "full" names a check box, so the scroll bar lookup finds no element of its kind.
    EXPECT_EQ(BuildScrollBar(w.get(), "full", 1, 1), nullptr);
    // A null parent yields no control.
    EXPECT_EQ(BuildButton(nullptr, "ok", 1, 1), nullptr);
    // register = 0 builds and keeps the control without registering it.
    auto unregistered = BuildButton(w.get(), "ok", 1, 0);
    ASSERT_NE(unregistered, nullptr);
    EXPECT_FALSE(Registered(unregistered));
    EXPECT_EQ(w->Widgets.back(), unregistered);
}

TEST_F(LayoutTest, MissingAttributesTakeTheirDefaults) {
    auto w = std::make_shared<TestWindow>("window_test", false);
    // "bare" has no image, pos or text, so every field keeps its zero or empty default.
    auto bare = BuildButton(w.get(), "bare", 2, 1);
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->ButtonImage, nullptr);
    EXPECT_EQ(bare->OverImage, nullptr);
    EXPECT_EQ(bare->_width, 0);
    EXPECT_EQ(bare->x, 0);
    EXPECT_EQ(bare->y, 0);
    EXPECT_TRUE(bare->Label.empty());
    auto cancel = BuildButton(w.get(), "cancel", 2, 1);
    EXPECT_TRUE(cancel->Label.empty());  // text 0: no caption
    w->Resize(0, 0, 100, 100);
    WidgetManager->AddWidget(w);
    DrawFrame();  // faceless buttons draw nothing and do not fail
}

TEST_F(LayoutTest, StaticsOfAnotherWindowCanBePutIntoThisOne) {
    auto w = std::make_shared<TestWindow>("window_test", false);
    w->Resize(100, 100, 300, 200);
    // The window is already at 100, 100, so pos 7 8 turns into 107, 108 at once, without waiting
    // for registration.
    BuildStatics(w.get(), "window_exit");
    ASSERT_EQ(w->Widgets.size(), 2u);
    auto pic = w->Child<TImageWidget>("exitpic");
    ASSERT_NE(pic, nullptr);
    EXPECT_EQ(pic->_x, 107);  // placed from the window's corner straight away
    EXPECT_EQ(pic->_y, 108);
    auto q = w->Child<TLabel>("exitq");
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->text, u"QUIT?");
    EXPECT_EQ(q->LabelColor, nullptr);
}

TEST_F(LayoutTest, WindowPlacement) {
    struct Case {
        const char* id;
        int classW, classH;
        int x, y, w, h;
    } cases[] = {
        {"window_placed", 10, 10, 50, 60, 200, 100},     // its pos, and the size with spaces collapsed
        {"window_nowhere", 120, 80, 340, 260, 120, 80},  // no element: centred at the class's size
        {"window_test", 0, 0, 200, 150, 400, 300},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        // A fresh manager per case keeps the windows of earlier cases from staying registered and
        // modal.
        WidgetManager = std::make_shared<TWidgetmanager>();
        auto w = std::make_shared<TestWindow>(c.id, false);
        // The class size applies only when the layout has no element for the id; otherwise the
        // layout's size replaces it.
        w->_width = c.classW;
        w->_height = c.classH;
        auto child = CreateButton(0, 0, nullptr, u"", 1, w.get(), 0, 0);
        child->x = 3;
        child->y = 4;
        w->AddChild(child);
        SetupWindow(w);
        EXPECT_EQ(w->_x, c.x);
        EXPECT_EQ(w->_y, c.y);
        EXPECT_EQ(w->_width, c.w);
        EXPECT_EQ(w->_height, c.h);
        EXPECT_EQ(child->_x, c.x + 3);  // the controls follow
        EXPECT_EQ(child->_y, c.y + 4);
    }
    // A plain window gets no frame but is placed the same way.
    auto plainWindow = std::make_shared<TWindow>();
    plainWindow->id = "window_test";
    SetupWindow(plainWindow);
    EXPECT_EQ(plainWindow->_x, 200);
    EXPECT_EQ(plainWindow->_width, 400);
    // A null window must pass through without placing anything.
    SetupWindow(nullptr);
}

TEST_F(LayoutTest, WithoutALayoutFileWindowsStillOpen) {
    // A failed load leaves no root, so every lookup below finds nothing.
    EXPECT_FALSE(LoadGuiXml("/nonexistent/gui.xml"));
    EXPECT_EQ(GuiRoot(), nullptr);
    auto w = std::make_shared<TestWindow>("window_test");
    w->_width = 100;
    w->_height = 50;
    SetupWindow(w);
    // Centred at the class size: (800 - 100) / 2 and (600 - 50) / 2.
    EXPECT_EQ(w->_x, 350);
    EXPECT_EQ(w->_y, 275);
    EXPECT_EQ(w->ok, nullptr);
    EXPECT_TRUE(w->Widgets.empty());
    IMAGE_DIALOG = nullptr;  // no frame picture either
    DrawFrame();
}

TEST_F(LayoutTest, LabelColoursAndFonts) {
    auto w = std::make_shared<TestWindow>("window_test");
    SetupWindow(w);
    // Set before drawing, so a label without a colour of its own shows this one.
    plat::Gfx().SetColor(10, 20, 30);
    DrawFrame();
    const plat::DrawCall* title = nullptr;
    const plat::DrawCall* plain = nullptr;
    for (const auto& c : rec->calls) {
        if (c.kind != plat::DrawCall::TEXT) continue;
        if (c.text == u"TITLE") title = &c;
        if (c.text == u"PLAIN") plain = &c;
    }
    ASSERT_TRUE(title && plain);
    // The layout's 255 is recorded as 254, as it is for the dialog header colour.
    EXPECT_EQ(title->state.r, 254);  // red and opaque
    EXPECT_EQ(title->state.g, 0);
    EXPECT_FLOAT_EQ(title->state.alpha, 1.0f);
    EXPECT_EQ(plain->state.r, 10);  // whatever colour is current
    EXPECT_EQ(plain->state.b, 30);
    EXPECT_EQ(title->x, 375);
    EXPECT_EQ(title->y, 160);
}

}  // namespace
}  // namespace guitest
