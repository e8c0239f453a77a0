// The keyboard focus: arrows, Tab, Return, Space and Esc in a window, the
// pointer and the keyboard agreeing, modal windows, and a controller's buttons
// driving the same focus.
#include <gtest/gtest.h>

#include "fixture.h"
#include "gui/dialog.h"

using namespace guitest;

namespace {

// A window that logs what the focus asked of it, and may take commands.
class Window : public Listener {
public:
    std::vector<int> commands;
    bool takeBack = false, typing = false, allKeys = false;
    TWidget* first = nullptr;
    int NavCommand(int cmd) override {
        commands.push_back(cmd);
        return cmd == NAV_BACK && takeBack ? 1 : 0;
    }
    TWidget* DefaultFocus() override { return first; }
    bool TakesTyping() const override { return typing; }
    bool TakesAllKeys() const override { return allKeys; }
};

class FocusTest : public GuiTest {
protected:
    std::shared_ptr<Window> win = std::make_shared<Window>();
    // Three buttons in a column and one to the right of the middle one:
    //   a
    //   b   d
    //   c
    TButtonWidgetRef a, b, c, d;

    void SetUp() override {
        GuiTest::SetUp();
        WidgetManager->AddWidget(win);
        auto button = [&](int x, int y, int id) {
            auto btn = CreateButton(x, y, Picture("b", 100, 30), u"", id, win.get(), 0, 0);
            WidgetManager->AddWidget(btn);
            return btn;
        };
        a = button(100, 100, 1);
        b = button(100, 150, 2);
        c = button(100, 200, 3);
        d = button(300, 152, 4);
        Frame(700, 500);  // the pointer away from every button
    }
    void Key(int key) {
        input.KeyDown(key);
        input.KeyUp(key);
        Frame(700, 500);
    }
};

}  // namespace

TEST_F(FocusTest, ArrowsMoveToTheNearestControlThatWayAndTabWalksTheList) {
    EXPECT_EQ(WidgetManager->Focus(), a.get());
    EXPECT_FALSE(WidgetManager->FocusShown());
    // The first press shows where the focus is; it moves from the second on.
    struct Step {
        int key;
        TButtonWidget* expect;
    };
    const Step steps[] = {
        {plat::KEY_DOWN, a.get()},  {plat::KEY_DOWN, b.get()}, {plat::KEY_RIGHT, d.get()},
        {plat::KEY_RIGHT, d.get()},  // nothing further right: it stays
        {plat::KEY_LEFT, b.get()},  {plat::KEY_DOWN, c.get()}, {plat::KEY_DOWN, c.get()},
        {plat::KEY_TAB, d.get()},   {plat::KEY_TAB, a.get()},  // the list wraps round
        {plat::KEY_UP, a.get()},
    };
    for (const Step& s : steps) {
        Key(s.key);
        EXPECT_EQ(WidgetManager->Focus(), s.expect) << "after key " << s.key;
        EXPECT_TRUE(WidgetManager->FocusShown());
    }
    EXPECT_EQ(a->HasFocus, 1);
    EXPECT_EQ(b->HasFocus, 0);
    // Shift+Tab goes back.
    input.KeyDown(plat::KEY_SHIFT);
    Key(plat::KEY_TAB);
    input.KeyUp(plat::KEY_SHIFT);
    EXPECT_EQ(WidgetManager->Focus(), d.get());
}

TEST_F(FocusTest, ReturnAndSpacePressTheFocusedControlOnceAndTheWindowDoesNotSeeTheKey) {
    Key(plat::KEY_DOWN);  // shows the focus on a
    Key(plat::KEY_DOWN);  // b
    input.KeyDown(plat::KEY_RETURN);
    input.KeyUp(plat::KEY_RETURN);
    input.KeyDown(plat::KEY_SPACE);
    WidgetManager->Update(1);
    EXPECT_EQ(win->Count("depress:2"), 2);
    // Taken: whatever reads the keys after the focus does not act again.
    EXPECT_EQ(plat::GetInput().KeyHit(plat::KEY_RETURN), 0);
    EXPECT_EQ(plat::GetInput().KeyHit(plat::KEY_SPACE), 0);
    plat::GetInput().EndFrame();
    input.KeyUp(plat::KEY_SPACE);
}

// What the player cannot see takes neither the focus nor Space: a link moved
// off the screen (as the main menu's are while a level plays) and a control
// whose window is hidden. With nothing left to focus, Space stays the game's.
TEST_F(FocusTest, ControlsOffTheScreenOrInAHiddenWindowAreNeverFocusedNorPressed) {
    auto hiddenWin = std::make_shared<Window>();
    WidgetManager->AddWidget(hiddenWin);
    auto inHidden = CreateButton(400, 300, Picture("h", 100, 30), u"", 8, hiddenWin.get(), 0, 0);
    hiddenWin->AddChild(inHidden);
    hiddenWin->SetHided(1);
    for (const TButtonWidgetRef& btn : {a, b, c, d}) btn->SetPosition(300, 900);  // below the screen
    Frame(700, 500);
    Key(plat::KEY_TAB);
    Key(plat::KEY_DOWN);
    input.KeyDown(plat::KEY_SPACE);
    WidgetManager->Update(1);
    EXPECT_EQ(WidgetManager->Focus(), nullptr);
    for (const char* pressed : {"depress:1", "depress:2", "depress:3", "depress:4"}) EXPECT_EQ(win->Count(pressed), 0);
    EXPECT_EQ(hiddenWin->Count("depress:8"), 0);
    EXPECT_EQ(plat::GetInput().KeyHit(plat::KEY_SPACE), 1) << "Space was taken by a control nobody sees";
    plat::GetInput().EndFrame();
    input.KeyUp(plat::KEY_SPACE);

    // Back on the screen, the focus finds them again.
    b->SetPosition(100, 150);
    Frame(700, 500);
    Key(plat::KEY_DOWN);
    EXPECT_EQ(WidgetManager->Focus(), b.get());
}

TEST_F(FocusTest, UntilTheFocusIsShownReturnBelongsToTheWindowUnlessItNamedItsFirstFocus) {
    Key(plat::KEY_RETURN);
    EXPECT_EQ(win->Count("depress:1"), 0);  // a window that reads Return itself (OK) keeps it
    win->first = c.get();
    WidgetManager->SetFocus(nullptr, false);
    Key(plat::KEY_RETURN);  // the focus starts where the window says, and is pressed
    EXPECT_EQ(WidgetManager->Focus(), c.get());
    EXPECT_EQ(win->Count("depress:3"), 1);
}

TEST_F(FocusTest, ThePointerMovesTheFocusAndHidesTheRing) {
    Key(plat::KEY_DOWN);
    EXPECT_TRUE(WidgetManager->FocusShown());
    Frame(350, 165);  // over d
    EXPECT_EQ(WidgetManager->Focus(), d.get());
    EXPECT_FALSE(WidgetManager->FocusShown());
    // Return now presses what the pointer chose.
    Key(plat::KEY_DOWN);  // shows it again, on d
    Key(plat::KEY_RETURN);
    EXPECT_EQ(win->Count("depress:4"), 1);
}

TEST_F(FocusTest, TheRingIsDrawnAroundTheFocusOnlyOnceAKeyMovedIt) {
    auto rings = [&] {
        rec->Clear();
        WidgetManager->Draw();
        int n = 0;
        for (const auto& call : rec->calls)
            if (call.kind == plat::DrawCall::RECT && call.state.r == 255 && call.state.g == 214) ++n;
        return n;
    };
    EXPECT_EQ(rings(), 0);
    Key(plat::KEY_DOWN);
    EXPECT_EQ(rings(), 4);
    Frame(10, 10);
    EXPECT_EQ(rings(), 0);
}

TEST_F(FocusTest, EscGoesToTheWindowAndAControllersButtonsActAsTheKeys) {
    Key(plat::KEY_ESCAPE);
    ASSERT_FALSE(win->commands.empty());
    EXPECT_EQ(win->commands.back(), NAV_BACK);
    // A gamepad's d-pad and A press as the arrows and Return do.
    Key(plat::KEY_PAD_DOWN);
    Key(plat::KEY_PAD_DOWN);
    EXPECT_EQ(WidgetManager->Focus(), b.get());
    Key(plat::KEY_PAD_A);
    EXPECT_EQ(win->Count("depress:2"), 1);
    // B that no window takes reaches the windows that read Esc as Esc.
    input.KeyDown(plat::KEY_PAD_B);
    WidgetManager->Update(1);
    EXPECT_EQ(plat::GetInput().KeyHit(plat::KEY_ESCAPE), 1);
    plat::GetInput().EndFrame();
    input.KeyUp(plat::KEY_PAD_B);
    // One it takes does not.
    win->takeBack = true;
    input.KeyDown(plat::KEY_PAD_B);
    WidgetManager->Update(1);
    EXPECT_EQ(plat::GetInput().KeyHit(plat::KEY_ESCAPE), 0);
    plat::GetInput().EndFrame();
}

TEST_F(FocusTest, AModalWindowFencesTheFocusAndATypingWindowKeepsSpace) {
    auto dlg = std::make_shared<TDialog>();
    WidgetManager->AddWidget(dlg);  // modal: the buttons under it are out of reach
    Frame(700, 500);
    EXPECT_EQ(WidgetManager->Focus(), nullptr);
    WidgetManager->RemoveWidget(dlg);
    Frame(700, 500);
    EXPECT_EQ(WidgetManager->Focus(), a.get());

    win->typing = true;
    Key(plat::KEY_DOWN);
    input.KeyDown(plat::KEY_SPACE);
    WidgetManager->Update(1);
    EXPECT_EQ(win->Count("depress:1"), 0);
    EXPECT_EQ(plat::GetInput().KeyHit(plat::KEY_SPACE), 1);  // a letter of the name
    plat::GetInput().EndFrame();
    input.KeyUp(plat::KEY_SPACE);
}

TEST_F(FocusTest, SlidersCheckBoxesAndListsAnswerTheKeys) {
    auto slider = CreateScrollBar(Picture("e", 200, 10), Picture("f", 200, 10), Picture("m", 20, 20), 20, 7, win.get());
    slider->SetPosition(100, 300);
    slider->Value = 0.5f;
    WidgetManager->AddWidget(slider);
    auto box = CreateCheckbox(Picture("on", 20, 20), Picture("off", 20, 20), 0, 100, 350, 8, win.get());
    WidgetManager->AddWidget(box);
    WidgetManager->SetFocus(slider, true);
    Key(plat::KEY_RIGHT);
    Key(plat::KEY_RIGHT);
    EXPECT_FLOAT_EQ(slider->Value, 0.6f);
    for (int i = 0; i < 30; ++i) Key(plat::KEY_LEFT);
    EXPECT_FLOAT_EQ(slider->Value, 0);
    EXPECT_EQ(WidgetManager->Focus(), slider.get());  // left and right belong to the slider
    Key(plat::KEY_DOWN);
    EXPECT_EQ(WidgetManager->Focus(), box.get());
    Key(plat::KEY_SPACE);
    EXPECT_EQ(box->Checked, 1);
    EXPECT_EQ(win->Count("checked:8:1"), 1);

    auto list = std::make_shared<TListbox>();
    list->Resize(400, 300, 100, 100);
    list->List = {u"one", u"two", u"three"};
    WidgetManager->AddWidget(list);
    WidgetManager->SetFocus(list, true);
    for (int i = 0; i < 4; ++i) Key(plat::KEY_DOWN);
    EXPECT_EQ(list->Selected, 3);
    Key(plat::KEY_UP);
    EXPECT_EQ(list->Selected, 2);
}
