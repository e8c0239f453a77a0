// Help pages with previous/next, and the pause menu over a level.
#include "fixture.h"
#include "menus/help.h"
#include "menus/ingame.h"
#include "menus/menuhooks.h"
#include "menus/quit.h"
#include "menus/users.h"

namespace menutest {
namespace {

using HelpTest = MenuTest;

TEST_F(HelpTest, PageButtonsShowOnlyWhereThereIsAPage) {
    auto h = ShowHelp();
    ASSERT_NE(h->BUTTON_LEFT, nullptr);
    ASSERT_NE(h->BUTTON_RIGHT, nullptr);
    // A button counts as shown only when it is both visible and enabled, so a button that is
    // merely greyed out fails the check.
    auto shown = [](const TButtonWidgetRef& b) { return b->Visible == 1 && b->Enable == 1; };
    EXPECT_EQ(h->CurrentScreen, 1);
    EXPECT_FALSE(shown(h->BUTTON_LEFT));
    EXPECT_TRUE(shown(h->BUTTON_RIGHT));

    // Three "next", one "previous": page 3.
    for (int i = 0; i < 3; ++i) ClickOn(h->BUTTON_RIGHT);
    ClickOn(h->BUTTON_LEFT);
    EXPECT_EQ(h->CurrentScreen, 3);
    EXPECT_TRUE(shown(h->BUTTON_LEFT));
    EXPECT_TRUE(shown(h->BUTTON_RIGHT));

    for (int i = 0; i < 6; ++i) ClickOn(h->BUTTON_RIGHT);  // the hidden button takes no clicks
    // From page 3, six clicks on next would pass the last page, so the page must stop at
    // THelp::kPages.
    EXPECT_EQ(h->CurrentScreen, THelp::kPages);
    EXPECT_TRUE(shown(h->BUTTON_LEFT));
    EXPECT_FALSE(shown(h->BUTTON_RIGHT));

    // More clicks than there are pages, so the page must stop at 1 and the previous button must
    // hide again.
    for (int i = 0; i < 7; ++i) ClickOn(h->BUTTON_LEFT);
    EXPECT_EQ(h->CurrentScreen, 1);
    EXPECT_FALSE(shown(h->BUTTON_LEFT));
    EXPECT_TRUE(shown(h->BUTTON_RIGHT));
}

TEST_F(HelpTest, EachPageIsDrawnInTheColumnOfPageOne) {
    auto h = ShowHelp();
    // Page images are looked up as names[page - 1], so the table needs at least THelp::kPages
    // entries.
    const char* names[] = {"HELP_01", "HELP_02", "HELP_03", "HELP_04", "HELP_05", "HELP_06", "HELP_07"};
    for (int page = 1; page <= THelp::kPages; ++page) {
        h->CurrentScreen = page;
        // Clearing the recorder before each draw leaves only this page's calls to search.
        rec->Clear();
        WidgetManager->Draw();
        // Each page draws its own image exactly once and the image of no other page.
        for (int other = 1; other <= THelp::kPages; ++other)
            EXPECT_EQ(rec->Find(names[other - 1]).size(), other == page ? 1u : 0u) << page;
        auto drawn = rec->Find(names[page - 1]);
        ASSERT_EQ(drawn.size(), 1u);
        // (600 - 400) / 2 = 100: every page sits where page 1, centred in the 600-wide window,
        // would sit.
        EXPECT_EQ(drawn[0]->x, float((600 - 400) / 2));  // page 1 is 400 wide
        EXPECT_EQ(drawn[0]->y, 110.0f);
        EXPECT_EQ(drawn[0]->state.originX, h->_x);  // in window coordinates
        EXPECT_EQ(drawn[0]->state.originY, h->_y);
    }
}

// The help is moved past page 1 first, so the check on the next opening shows a reset rather than
// a page that never changed.
TEST_F(HelpTest, OkClosesAndEveryOpeningStartsOnPageOne) {
    auto h = ShowHelp();
    ClickOn(h->BUTTON_RIGHT);
    TButtonWidgetRef ok;
    // The OK button has no named member, so it is found among the children by its ID.
    for (auto& c : h->Widgets)
        if (auto b = std::dynamic_pointer_cast<TButtonWidget>(c); b && b->ID == THelp::Button_OK_ID) ok = b;
    ClickOn(ok);
    EXPECT_FALSE(Open(h));
    // Nothing else was open, so closing the help empties the manager's list.
    EXPECT_TRUE(WidgetManager->WidgetsList.empty());
    EXPECT_EQ(ShowHelp()->CurrentScreen, 1);
}

class PauseMenuTest : public MenuTest {
protected:
    std::vector<std::string> calls;
    void SetUp() override {
        MenuTest::SetUp();
        // The pause menu reads and changes this game object (PauseStartTime, Visible).
        Game = std::make_shared<TGame>();
        // Both hooks append to `calls` in the order they run, so tests can check which ran and how
        // often.
        GameHooks.MainMenuShow = [this] { calls.push_back("main menu"); };
        MenuTerminate = [this] { calls.push_back("terminate"); };
    }
    void TearDown() override {
        // Cleared before the base teardown, because the lambda captures this fixture and must not
        // outlive it.
        MenuTerminate = nullptr;
        MenuTest::TearDown();
    }
    // Returns the first direct child button with the given ID, or nullptr.
    TButtonWidgetRef ButtonOf(const TWidgetRef& w, int id) {
        for (auto& c : w->Widgets)
            if (auto b = std::dynamic_pointer_cast<TButtonWidget>(c); b && b->ID == id) return b;
        return nullptr;
    }
};

TEST_F(PauseMenuTest, OpeningPausesAndResumeRestoresTheClock) {
    GameClock.Set(5000);
    auto m = ShowInGameMenu();
    // Opening the menu stores the clock reading as the start of the pause.
    EXPECT_EQ(Game->PauseStartTime, 5000);
    EXPECT_EQ(Top<TInGameMenu>(), m);
    ASSERT_NE(m->BUTTON_RESUME, nullptr);
    ASSERT_NE(m->BUTTON_EXIT_TO_MENU, nullptr);
    GameClock.Set(9000);  // the frame loop goes on while paused
    ClickOn(m->BUTTON_RESUME);
    EXPECT_FALSE(Open(m));
    // GameTime is still 5000 after the clock reached 9000: the 4000 ms spent in the menu are not
    // counted.
    EXPECT_EQ(GameTime, 5000.0f);
    EXPECT_TRUE(calls.empty());
}

TEST_F(PauseMenuTest, ExitToMenuStopsTheLevel) {
    auto m = ShowInGameMenu();
    ClickOn(m->BUTTON_EXIT_TO_MENU);
    EXPECT_FALSE(Open(m));
    EXPECT_EQ(calls, std::vector<std::string>{"main menu"});
    // Leaving to the main menu also hides the game widget.
    EXPECT_EQ(Game->Visible, 0);
}

TEST_F(PauseMenuTest, HelpOpensOverThePauseMenu) {
    auto m = ShowInGameMenu();
    ClickOn(ButtonOf(m, TInGameMenu::Button_HELP_ID));
    auto h = Top<THelp>();
    ASSERT_NE(h, nullptr);
    // The pause menu stays open under the help, and is on top again once the help is closed with
    // OK.
    EXPECT_TRUE(Open(m));
    h->DePress(THelp::Button_OK_ID);
    EXPECT_EQ(Top<TInGameMenu>(), m);
}

TEST_F(PauseMenuTest, QuitAsksAndEnterQuits) {
    auto m = ShowInGameMenu();
    ClickOn(ButtonOf(m, TInGameMenu::Button_QUIT_GAME_ID));
    auto box = Top<TMessageBox>();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->Text, u"Leave the islands?");
    EXPECT_EQ(box->ButtonsCount, 2);
    ASSERT_NE(box->Button_1, nullptr);
    EXPECT_EQ(box->Button_1->Label, u"Yes");
    EXPECT_EQ(box->Button_2->Label, u"No");
    // The picture of the quit question is built into the box.
    bool picture = false;
    for (auto& c : box->Widgets)
        if (auto i = std::dynamic_pointer_cast<TImageWidget>(c); i && i->id == "exit_label") picture = true;
    EXPECT_TRUE(picture);

    // Enter answers with the first button ("Yes"), which calls the terminate hook and no other.
    Key(plat::KEY_RETURN);
    EXPECT_EQ(calls, std::vector<std::string>{"terminate"});
}

TEST_F(PauseMenuTest, QuitAnsweredNoKeepsThePauseMenu) {
    auto m = ShowInGameMenu();
    ClickOn(ButtonOf(m, TInGameMenu::Button_QUIT_GAME_ID));
    auto box = Top<TMessageBox>();
    ASSERT_NE(box, nullptr);
    Key(plat::KEY_ESCAPE);
    // Esc answers "No": the box closes and neither hook runs.
    EXPECT_FALSE(Open(box));
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(Top<TInGameMenu>(), m);
    ClickOn(box->Button_2);  // gone: nothing happens
    EXPECT_TRUE(calls.empty());
}

TEST_F(PauseMenuTest, ThePauseReportOpensIt) {
    // Connects game reports to the menus; the report carries no object and a zero value.
    InstallMenuHooks();
    Game->Report({TGameReport::PauseAsked, nullptr, 0});
    Frame();  // the menus act after the update pass
    EXPECT_NE(Top<TInGameMenu>(), nullptr);
}

}  // namespace
}  // namespace menutest
