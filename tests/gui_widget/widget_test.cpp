/*
 * Tests the global widget manager with Probe widgets that append each event to the shared Log as
 * "name:event" and count their updates, shows and draws. SetUp and TearDown each install a fresh
 * manager, and a ScopedRecorder captures draw calls with the graphics state of each. Frame runs
 * one step in a fixed order: move the scripted pointer, run one Update, then end the input frame.
 * Any Press or Release scripted before a Frame therefore belongs to that frame, and the tests
 * assert on the log that results.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "gui/widget.h"
#include "support.h"

using testsupport::ScopedRecorder;
using testsupport::ScriptedInput;

namespace {

// Shared by every Probe, so one log holds the order of events across widgets; SetUp clears it, and
// tests clear it between phases so Count only sees the current phase.
std::vector<std::string> Log;

// Records every event it receives as "<name>:<event>".
class Probe : public TWidget {
public:
    std::string name;
    // Called after the update is logged and while the manager's update pass is still running, so a
    // test can change the widget list in the middle of a pass.
    std::function<void(Probe&)> onUpdate;
    int updates = 0, shows = 0, draws = 0;
    explicit Probe(std::string n) : name(std::move(n)) {}
    int Update(float) override {
        ++updates;
        Log.push_back(name + ":update");
        if (onUpdate) onUpdate(*this);
        return 0;
    }
    int Draw() override {
        ++draws;
        // Draw a marker rectangle so the recording shows the state we drew under.
        plat::Gfx().DrawRect(0, 0, 1, 1);
        return 0;
    }
    // The comma operator logs first and then returns 0; the other event handlers below use the
    // same pattern.
    int MouseEnter() override { return Log.push_back(name + ":enter"), 0; }
    int MouseLeave() override { return Log.push_back(name + ":leave"), 0; }
    int MouseDown_(int b) override { return Log.push_back(name + ":down" + std::to_string(b)), 0; }
    int MouseUp(int b) override {
        // The suffix records IsOver at the moment of release, so tests can tell a release over the
        // pressed widget from one elsewhere.
        return Log.push_back(name + ":up" + std::to_string(b) + (IsOver ? "over" : "off")), 0;
    }
    int OnShow() override {
        ++shows;
        return Log.push_back(name + ":show"), 0;
    }
};

std::shared_ptr<Probe> Make(const std::string& name, int x, int y, int w, int h) {
    auto p = std::make_shared<Probe>(name);
    p->Resize(x, y, w, h);
    return p;
}

class WidgetManagerTest : public ::testing::Test {
protected:
    ScopedRecorder rec;
    ScriptedInput input;
    void SetUp() override {
        // WidgetManager is global, so each test starts with an empty one; the shake offset is
        // reset because the drawing test sets it.
        WidgetManager = std::make_shared<TWidgetmanager>();
        Log.clear();
        ScreenShakeOffset = {};
    }
    // Replacing the manager at the end stops widgets registered in one test from staying
    // registered in the next.
    void TearDown() override { WidgetManager = std::make_shared<TWidgetmanager>(); }
    // One frame of input and updates, the pointer resting at (x, y).
    void Frame(float x, float y) {
        input.Move(x, y);
        WidgetManager->Update(1);
        // Input scripted before Frame is in effect during this Update, and EndFrame closes the
        // frame only afterward.
        plat::GetInput().EndFrame();
    }
    bool Logged(const std::string& e) const { return std::find(Log.begin(), Log.end(), e) != Log.end(); }
    int Count(const std::string& e) const { return int(std::count(Log.begin(), Log.end(), e)); }
};

TEST_F(WidgetManagerTest, HitTestBordersSizeAndOrder) {
    auto dialog = Make("dialog", 100, 100, 200, 200);
    auto button = Make("button", 150, 150, 50, 20);
    auto twinA = Make("twinA", 400, 400, 50, 50);
    auto twinB = Make("twinB", 400, 400, 50, 50);
    auto huge = Make("huge", 0, 0, 2000, 2000);  // 4,000,000 and more is never found
    for (auto& w : {dialog, button, twinA, twinB, huge}) WidgetManager->AddWidget(w);

    // The cases show that hits exclude every edge: the button spans 150 to 200 by 150 to 170, so
    // (150,160) and (200,160) fall through to the dialog while (151,160) and (199,169) hit it. The
    // smaller of two overlapping widgets wins, and of the two equal twins the one added first
    // wins.
    struct Case {
        int x, y;
        TWidgetRef want;
    } cases[] = {
        {150, 160, dialog}, {151, 160, button}, {160, 150, dialog},  {160, 151, button}, {199, 169, button},
        {200, 160, dialog}, {120, 120, dialog}, {100, 120, nullptr}, {420, 420, twinA},  {10, 10, nullptr},
    };
    for (const auto& c : cases) EXPECT_EQ(WidgetManager->WidgetAt(c.x, c.y), c.want) << c.x << "," << c.y;

    // A widget that is not mouse sensitive is skipped, so the larger dialog behind it is found.
    button->MouseSensetive = 0;
    EXPECT_EQ(WidgetManager->WidgetAt(160, 160), dialog);
    button->MouseSensetive = 1;
    button->SetHided(1);
    EXPECT_EQ(WidgetManager->WidgetAt(160, 160), dialog);
    twinA->Visible = 0;  // visibility alone is not consulted
    EXPECT_EQ(WidgetManager->WidgetAt(420, 420), twinA);
}

TEST_F(WidgetManagerTest, ModalWidgetConfinesInputAndUpdatesButNotDrawing) {
    auto back = Make("back", 0, 0, 100, 100);
    auto modal = Make("modal", 200, 200, 100, 100);
    // Modal is set before AddWidget because the manager makes it TopModalWidget at registration.
    modal->Modal = 1;
    auto after = Make("after", 0, 0, 50, 50);
    WidgetManager->AddWidget(back);
    WidgetManager->AddWidget(modal);
    WidgetManager->AddWidget(after);
    EXPECT_EQ(WidgetManager->TopModalWidget, modal);

    EXPECT_EQ(WidgetManager->WidgetAt(75, 75), nullptr);  // only the modal and later widgets
    EXPECT_EQ(WidgetManager->WidgetAt(25, 25), after);
    // While the modal is active, the earlier widget gets neither Update nor OnShow, yet Draw still
    // reaches it.
    Frame(500, 500);
    EXPECT_EQ(back->updates, 0);
    EXPECT_EQ(back->shows, 0);
    EXPECT_EQ(modal->updates, 1);
    EXPECT_EQ(after->updates, 1);
    WidgetManager->Draw();
    EXPECT_EQ(back->draws, 1);  // still drawn

    // A second modal registered earlier takes over when the top one leaves.
    auto modal2 = Make("modal2", 0, 0, 10, 10);
    modal2->Modal = 1;
    WidgetManager->AddWidgetBefore(modal2, modal);
    EXPECT_EQ(WidgetManager->TopModalWidget, modal);  // AddWidgetBefore ignores Modal
    // When the top modal is removed, the manager falls back to modal2, which is still registered.
    WidgetManager->RemoveWidget(modal);
    EXPECT_EQ(WidgetManager->TopModalWidget, modal2);
    WidgetManager->RemoveWidget(modal2);
    EXPECT_EQ(WidgetManager->TopModalWidget, nullptr);
}

TEST_F(WidgetManagerTest, PressIsCapturedAndReleasedOnce) {
    auto a = Make("a", 100, 100, 50, 50);
    auto b = Make("b", 300, 300, 50, 50);
    WidgetManager->AddWidget(a);
    WidgetManager->AddWidget(b);

    // Press over a, drag onto b, release there: a keeps the press and hears the release off itself.
    input.Press(1);
    // a logs down1 only on this frame; on the next frame the pointer is over b, so no further down
    // is sent, yet b never receives the press.
    Frame(120, 120);
    Frame(320, 320);
    input.Release(1);
    Frame(320, 320);
    EXPECT_EQ(Count("a:down1"), 1);
    EXPECT_FALSE(Logged("b:down1"));
    EXPECT_TRUE(Logged("a:up1off"));
    // After the release the capture is cleared.
    EXPECT_EQ(WidgetManager->LastDownWidget, nullptr);

    // Press over empty space, drag onto a while holding: a takes the press.
    Log.clear();
    input.Press(1);
    // Nothing is under the pointer at the press, so the press is still free, and a takes it once
    // the held button moves onto it.
    Frame(10, 10);
    Frame(120, 120);
    Frame(121, 121);
    input.Release(1);
    Frame(121, 121);
    EXPECT_EQ(Count("a:down1"), 2);  // every held frame over the captured widget
    EXPECT_TRUE(Logged("a:up1over"));

    // Left, then left+right: the press goes on as button 2 and one release reports 2.
    Log.clear();
    input.Press(1);
    Frame(120, 120);
    input.Press(2);
    Frame(120, 120);
    input.Release(1);
    // Trace: frame one gives down1; frame two, with both buttons held, gives down2; after
    // releasing 1, button 2 is still held, so down2 repeats and no up is sent. Only the last
    // release produces one up2over.
    Frame(120, 120);
    EXPECT_FALSE(Logged("a:up1over"));
    input.Release(2);
    Frame(120, 120);
    EXPECT_EQ(Count("a:down1"), 1);
    EXPECT_EQ(Count("a:down2"), 2);
    EXPECT_EQ(Count("a:up2over"), 1);
    EXPECT_EQ(Count("a:up1over") + Count("a:up1off") + Count("a:up2off"), 0);
}

TEST_F(WidgetManagerTest, HoverEnterAndLeave) {
    auto a = Make("a", 100, 100, 50, 50);
    WidgetManager->AddWidget(a);
    Frame(10, 10);
    Frame(120, 120);
    EXPECT_EQ(a->IsOver, 1);
    EXPECT_EQ(WidgetManager->CurrentWidget, a);
    // More than one enter may be logged here, so later checks compare against this count rather
    // than against 1.
    const int enters = Count("a:enter");
    EXPECT_GE(enters, 1);
    Frame(121, 120);  // moving inside: no new enter
    EXPECT_EQ(Count("a:enter"), enters);
    Frame(10, 10);
    EXPECT_EQ(a->IsOver, 0);
    EXPECT_EQ(Count("a:leave"), 1);
    // Shown under a resting pointer: entered without any movement.
    auto b = Make("b", 0, 0, 50, 50);
    // A hidden widget is not entered even though the pointer rests inside it.
    b->SetHided(1);
    WidgetManager->AddWidget(b);
    Frame(10, 10);
    EXPECT_FALSE(Logged("b:enter"));
    // Once shown, the next frame enters it with no pointer movement.
    b->SetHided(0);
    Frame(10, 10);
    EXPECT_EQ(Count("b:enter"), 1);
}

TEST_F(WidgetManagerTest, ListChangesDuringAPass) {
    auto a = Make("a", 0, 0, 1, 1);
    auto b = Make("b", 0, 0, 1, 1);
    auto c = Make("c", 0, 0, 1, 1);
    auto d = Make("d", 0, 0, 1, 1);
    for (auto& w : {a, b, c}) WidgetManager->AddWidget(w);
    // a removes itself and c, and appends d; b inserts a widget before itself.
    a->onUpdate = [&](Probe&) {
        WidgetManager->RemoveWidget(a);
        WidgetManager->RemoveWidget(c);
        WidgetManager->AddWidget(d);
    };
    auto e = Make("e", 0, 0, 1, 1);
    b->onUpdate = [&](Probe&) { WidgetManager->AddWidgetBefore(e, b); };
    // Trace: the list starts as a,b,c. a's update leaves b,d, and b's update makes it e,b,d. The
    // pass goes on to d but not to e or c, so the final list is e,b,d with e first.
    Frame(500, 500);
    EXPECT_EQ(a->updates, 1);
    EXPECT_EQ(b->updates, 1);
    EXPECT_EQ(c->updates, 0);  // removed before it was reached
    EXPECT_EQ(d->updates, 1);  // appended during the pass: visited in it
    EXPECT_EQ(e->updates, 0);  // inserted behind the pass
    EXPECT_EQ(b->updates, 1);  // not visited twice
    ASSERT_EQ(WidgetManager->WidgetsList.size(), 3u);
    EXPECT_EQ(WidgetManager->WidgetsList[0], e);
    // An unregistered anchor drops the request.
    auto f = Make("f", 0, 0, 1, 1);
    // a removed itself during the pass above, so it no longer works as an anchor.
    WidgetManager->AddWidgetBefore(f, a);
    EXPECT_FALSE(WidgetManager->Contains(f.get()));
}

TEST_F(WidgetManagerTest, RemovalCascadesAndCapturedWidgetStillHearsRelease) {
    auto parent = Make("parent", 0, 0, 300, 300);
    auto child = Make("child", 10, 10, 20, 20);
    parent->AddChild(child);
    WidgetManager->AddWidget(parent);
    WidgetManager->AddWidget(child);
    input.Press(1);
    Frame(15, 15);
    // The child is registered through AddChild, so removing the parent also removes it. The child,
    // being the smaller widget, took the press at (15,15) and still hears the release over itself.
    WidgetManager->RemoveWidget(parent);
    EXPECT_TRUE(WidgetManager->WidgetsList.empty());
    input.Release(1);
    Frame(15, 15);
    EXPECT_TRUE(Logged("child:up1over"));
    WidgetManager->RemoveWidget(nullptr);  // harmless
}

TEST_F(WidgetManagerTest, HideShowCascadeAndOnShow) {
    auto dlg = Make("dlg", 0, 0, 300, 300);
    auto kid = Make("kid", 10, 10, 20, 20);
    dlg->AddChild(kid);
    WidgetManager->AddWidget(dlg);
    WidgetManager->AddWidget(kid);
    Frame(500, 500);
    // OnShow fires on the first update in which a widget is visible; later visible frames do not
    // repeat it.
    EXPECT_EQ(dlg->shows, 1);  // first visible update
    EXPECT_EQ(kid->shows, 1);
    Frame(500, 500);
    EXPECT_EQ(dlg->shows, 1);

    // Hiding cascades to children, clearing both Visible and Enable.
    dlg->SetHided(1);
    EXPECT_EQ(kid->Visible, 0);
    EXPECT_EQ(kid->Enable, 0);
    Frame(500, 500);
    // A hidden widget is still updated each frame.
    EXPECT_EQ(dlg->updates, 2);
    dlg->SetHided(0);
    // Showing calls OnShow at once for the parent and its child, without waiting for a frame.
    EXPECT_EQ(dlg->shows, 2);
    EXPECT_EQ(kid->shows, 2);
    EXPECT_EQ(kid->Visible, 1);
    EXPECT_EQ(kid->Enable, 1);
    dlg->SetHided(0);  // already shown: no second OnShow
    EXPECT_EQ(dlg->shows, 2);
}

TEST_F(WidgetManagerTest, DrawClipsShakesAndRestoresState) {
    auto clipped = Make("clipped", 100, 50, 40, 30);
    clipped->_x = 100.5f;
    auto free = Make("free", 0, 0, 10, 10);
    free->Clip = 0;
    clipped->_originx = 7;
    WidgetManager->AddWidget(clipped);
    WidgetManager->AddWidget(free);
    ScreenShakeOffset = {3, -2};
    plat::Gfx().SetAlpha(0.5f);
    rec->Clear();
    WidgetManager->Draw();
    ASSERT_EQ(rec->calls.size(), 2u);
    const auto& s0 = rec->calls[0].state;
    // Origin is the fractional _x plus _originx plus the shake's x: 100.5 + 7 + 3 = 110.5. The
    // viewport stays the widget's rectangle, with x 100.
    EXPECT_FLOAT_EQ(s0.originX, 100.5f + 7 + 3);
    EXPECT_FLOAT_EQ(s0.originY, 50 - 2);
    EXPECT_EQ(s0.viewport.x, 100);
    EXPECT_EQ(s0.viewport.y, 50);
    EXPECT_EQ(s0.viewport.w, 40);
    EXPECT_EQ(s0.viewport.h, 30);
    // With Clip off, the viewport stays the full 800 wide, no shake is added, and the alpha set
    // before Draw is kept.
    const auto& s1 = rec->calls[1].state;  // not clipped, not shaken
    EXPECT_FLOAT_EQ(s1.originX, 0);
    EXPECT_EQ(s1.viewport.w, 800);
    EXPECT_FLOAT_EQ(s1.alpha, 0.5f);
    EXPECT_FLOAT_EQ(plat::Gfx().OriginX(), 0);  // restored after each widget
    ScreenShakeOffset = {};
}

// SetPosition goes through the virtual Resize, keeping the width and height from the earlier
// Resize: two calls in total, with width still 30.
TEST_F(WidgetManagerTest, SetPositionGoesThroughResize) {
    struct Mover : TWidget {
        int resizes = 0;
        int Resize(int x_, int y_, int w, int h) override {
            ++resizes;
            return TWidget::Resize(x_, y_, w, h);
        }
    };
    auto m = std::make_shared<Mover>();
    m->Resize(0, 0, 30, 40);
    m->SetPosition(5, 6);
    EXPECT_EQ(m->resizes, 2);
    EXPECT_EQ(m->_x, 5);
    EXPECT_EQ(m->_width, 30);
}

}  // namespace
