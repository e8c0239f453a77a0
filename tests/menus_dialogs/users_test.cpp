// The player list, the name box and the message box.
#include <filesystem>

#include "fixture.h"
#include "menus/users.h"

namespace menutest {
namespace {

// ----------------------------------------------------------------- name box

class InputBoxTest : public MenuTest {
protected:
    // Records what the boxes report in its log, as strings such as "input:0:Ann".
    std::shared_ptr<Listener> listener = std::make_shared<Listener>();
    void SetUp() override {
        MenuTest::SetUp();
        // A width of 0 marks a character with no glyph; the box must drop it.
        font->widths[u'§'] = 0;  // no glyph
        // A character only 1 wide must be dropped as well.
        font->widths[u'|'] = 1;  // a hairline is not a glyph either
    }
    // One frame per typed character (the box takes one per frame).
    void TypeAll(const std::u16string& s) {
        // All characters are queued at once, and one frame is run per character because the box
        // takes one per frame.
        input.Type(s);
        for (size_t i = 0; i < s.size(); ++i) Frame();
    }
};

TEST_F(InputBoxTest, TypingFiltersGlyphsAndEditsWithBackspace) {
    const struct {
        const char* what;
        std::u16string typed;
        std::u16string name;
    } cases[] = {
        {"plain", u"Ann", u"Ann"},
        {"no glyph, hairline glyph", u"A§|n", u"An"},
        {"backspace", u"Abc\bd", u"Abd"},
        {"backspace on an empty name", u"\b\bA", u"A"},
        {"tab and other control characters", u"A\tB\x01", u"AB"},
        {"beyond Latin", u"Zoë Мария", u"Zoë Мария"},
    };
    // Each case opens a fresh box and cancels it, so boxes don't pile up between cases.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto box = ShowInputBox(listener.get());
        TypeAll(c.typed);
        EXPECT_EQ(box->Name, c.name);
        box->CANCEL();
    }
}

TEST_F(InputBoxTest, TypingStopsWhenTheNameWouldNoLongerFitWhereItIsShown) {
    // The box is 480 wide (420 inside its margins, the cursor included), a
    // player list line 214 (202 inside), the "playing as" line 300 with its
    // caption. Letters of the test font are 20 wide. The playing-as line is
    // measured as the menu lays it out: its wrapping keeps the last letter's
    // width spare, so five wide letters (290 of 300) would already break it.
    const auto narrow = std::make_shared<FixedFont>(2, 2);
    const auto wide = std::make_shared<FixedFont>(40, 10);
    const struct {
        const char* what;
        plat::ImageFontRef listFont, lineFont;
        size_t kept;
    } cases[] = {
        {"the player list is the narrowest", font, nullptr, 10},    // 10 x 20 = 200 <= 202
        {"the name box is the narrowest", narrow, nullptr, 20},     // 21 x 20 = 420 with the cursor
        {"the playing-as line is the narrowest", narrow, wide, 4},  // "As " 90 + 4 x 40 + 40 spare < 300
    };
    StringTable[20] = u"As";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case swaps the fonts so that a different one of the three places is the narrowest.
        FONT_USERLIST = c.listFont;
        FONT_HELP = c.lineFont;
        auto box = ShowInputBox(listener.get());
        // Forty W's are more than any of the limits, so the name keeps just the first `kept`
        // letters.
        TypeAll(std::u16string(40, u'W'));
        EXPECT_EQ(box->Name, std::u16string(c.kept, u'W'));
        // Room made again takes a character again, and Enter still hands the name over.
        TypeAll(u"\bX");
        EXPECT_EQ(box->Name, std::u16string(c.kept - 1, u'W') + u"X");
        listener->log.clear();
        // Enter must report exactly once and close the box.
        TypeAll(u"\r");
        EXPECT_FALSE(Open(box));
        EXPECT_EQ(listener->log.size(), 1u);
    }
    // Reset so later tests don't measure the playing-as line with the wide font.
    FONT_HELP = nullptr;
}

TEST_F(InputBoxTest, OneCharacterPerFrame) {
    auto box = ShowInputBox(listener.get());
    input.Type(u"Ann");
    Frame();
    // Three characters were queued, but after one frame only the first has been taken.
    EXPECT_EQ(box->Name, u"A");
    Frame();
    Frame();
    EXPECT_EQ(box->Name, u"Ann");
}

TEST_F(InputBoxTest, EnterEscAndOkReportToTheListener) {
    const struct {
        const char* what;
        std::u16string typed;
        bool okButton;
        std::string reported;
    } cases[] = {
        {"enter", u"Ann\r", false, "input:0:Ann"},
        {"esc", u"Ann\x1b", false, "input:0:"},
        {"ok button", u"Ann", true, "input:0:Ann"},
        {"enter on an empty name", u"\r", false, "input:0:"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        listener->log.clear();
        auto box = ShowInputBox(listener.get());
        TypeAll(c.typed);
        if (c.okButton) ClickOn(box->Button_OK);
        EXPECT_FALSE(Open(box));
        EXPECT_EQ(listener->log, std::vector<std::string>{c.reported});
    }
}

// With no listener, Enter only closes the box.
TEST_F(InputBoxTest, WithoutListenerItJustCloses) {
    auto box = ShowInputBox(nullptr);
    TypeAll(u"A\r");
    EXPECT_FALSE(Open(box));
}

TEST_F(InputBoxTest, CharactersTypedBeforeItOpenedAreDropped) {
    input.Type(u"xyz");
    auto box = ShowInputBox(listener.get());
    // Characters queued before the box opened are not typed into it.
    Frame();
    EXPECT_EQ(box->Name, u"");
}

TEST_F(InputBoxTest, NameIsDrawnCentredWithItsCursor) {
    auto box = ShowInputBox(listener.get());
    TypeAll(u"Ann");
    rec->Clear();
    WidgetManager->Draw();
    const plat::DrawCall* text = nullptr;
    const plat::DrawCall* shade = nullptr;
    for (const auto& c : rec->calls) {
        // The cursor is drawn as a trailing underscore in the same text call.
        if (c.kind == plat::DrawCall::TEXT && c.text == u"Ann_") text = &c;
        if (c.kind == plat::DrawCall::RECT && c.state.alpha == 0.5f) shade = &c;
    }
    ASSERT_NE(text, nullptr);
    // Four letters of 20 ("Ann_") are 80 wide: 480 / 2 - 80 / 2 = 200.
    EXPECT_EQ(text->x, float(480 / 2 - 80 / 2));
    EXPECT_EQ(text->y, float(260 / 2 - 10 / 2));
    ASSERT_NE(shade, nullptr);
    // Three times the size of fourteen W's, centred.
    EXPECT_EQ(shade->w, 3 * 280.0f);
    EXPECT_EQ(shade->h, 30.0f);
    // The shade is centred on the box centre 240,130: 240 - 1.5 × 280 = -180.
    EXPECT_EQ(shade->x, 240 - 1.5f * 280);
    EXPECT_EQ(shade->y, 130 - 15.0f);
    EXPECT_EQ(shade->state.r, 0);
}

// -------------------------------------------------------------- message box

class MessageBoxTest : public MenuTest {
protected:
    std::shared_ptr<Listener> listener = std::make_shared<Listener>();
};

TEST_F(MessageBoxTest, LayoutFollowsTheTextAndTheButtons) {
    // 460 wide: text lines of at most 360 (18 letters of the test font).
    auto two = ShowMessageBox(listener.get(), u"Quit?", 2, u"Yes", u"No");
    const int textH = 10;
    // Height is the text height plus fixed gaps of 160, 40 and 70: 10 + 270 = 280 for one line of
    // text.
    EXPECT_EQ(two->_height, textH + 160 + 40 + 70);
    ASSERT_NE(two->Button_2, nullptr);
    EXPECT_EQ(two->Button_1->_y, two->_y + textH + 160);
    EXPECT_EQ(two->Button_2->_y, two->_y + textH + 160);
    // Taking 230 as the centre, the first button starts 105 left of it and the second 5 right of
    // it.
    EXPECT_EQ(two->Button_1->_x, two->_x + 230 - 105);
    EXPECT_EQ(two->Button_2->_x, two->_x + 230 + 5);
    EXPECT_EQ(two->Button_1->Label, u"Yes");
    EXPECT_EQ(two->Button_2->Label, u"No");
    // Closes the first box before the second is opened.
    two->DePress(TMessageBox::Button_2_ID);

    // The text holds a backslash followed by n, which the box breaks into two lines, so the text
    // is 20 high.
    auto one = ShowMessageBox(listener.get(), u"Two\\nlines", 1, u"OK", u"");
    EXPECT_EQ(one->Button_2, nullptr);
    EXPECT_EQ(one->_height, 20 + 160 + 40 + 70);
    // A lone button is placed half of 105 left of the centre: 230 - 52 = 178.
    EXPECT_EQ(one->Button_1->_x, one->_x + 230 - 105 / 2);
    EXPECT_EQ(one->Button_1->_y, one->_y + 20 + 160);

    rec->Clear();
    WidgetManager->Draw();
    int lines = 0;
    for (const auto& c : rec->calls)
        if (c.kind == plat::DrawCall::TEXT && c.state.originX == one->_x && c.y >= 100) ++lines;
    EXPECT_GT(lines, 0);
}

TEST_F(MessageBoxTest, KeysAndButtons) {
    const struct {
        const char* what;
        int buttons;
        int key;    // 0: click
        int click;  // 1 or 2
        std::vector<std::string> reported;
        bool closed;
    } cases[] = {
        {"enter is the first button", 2, plat::KEY_RETURN, 0, {"depress:15001"}, true},
        {"esc is the second button", 2, plat::KEY_ESCAPE, 0, {"depress:15002"}, true},
        {"esc with one button does nothing", 1, plat::KEY_ESCAPE, 0, {}, false},
        {"enter with one button", 1, plat::KEY_RETURN, 0, {"depress:15001"}, true},
        {"first button clicked", 2, 0, 1, {"depress:15001"}, true},
        {"second button clicked", 2, 0, 2, {"depress:15002"}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        listener->log.clear();
        // A fresh widget manager for every case, so no box from an earlier case is left open.
        WidgetManager = std::make_shared<TWidgetmanager>();
        auto box = ShowMessageBox(listener.get(), u"Sure?", c.buttons, u"Yes", u"No");
        bool closedFirst = false;
        // Records whether the box had already closed at the moment the listener heard the press.
        listener->onDePress = [&](int) { closedFirst = !Open(box); };
        if (c.key)
            Key(c.key);
        else
            ClickOn(c.click == 1 ? box->Button_1 : box->Button_2);
        EXPECT_EQ(listener->log, c.reported);
        EXPECT_EQ(!Open(box), c.closed);
        if (!c.reported.empty()) {
            EXPECT_TRUE(closedFirst);  // the box is gone when the listener hears
        }
        listener->onDePress = nullptr;
    }
}

// -------------------------------------------------------------- player list

class PlayerListTest : public MenuTest {
protected:
    void Profiles(std::initializer_list<const char16_t*> names, int current) {
        for (const char16_t* n : names) TUserOptions::CreateUser(n);
        // Index `current` counts from 1; 0 leaves no current profile.
        CurrentUser = current > 0 ? UserList[size_t(current - 1)] : nullptr;
    }
    std::vector<std::u16string> Names() const {
        std::vector<std::u16string> out;
        for (const auto& u : UserList) out.push_back(u->name);
        return out;
    }
    // Reads the names back from the user file, then restores the list and the current profile in
    // memory, so a check of the file changes nothing else.
    std::vector<std::u16string> SavedNames() {
        std::vector<TUserRef> keep = UserList;
        TUserRef cur = CurrentUser;
        TUserOptions::LoadUserList();
        std::vector<std::u16string> out = Names();
        UserList = keep;
        CurrentUser = cur;
        return out;
    }
    // Clicks delete on the player list on top, expects the confirmation box, and answers it with
    // the key: Enter for yes, Esc for no.
    void ConfirmDelete(int key = plat::KEY_RETURN) {
        auto w = Top<TUserOptions>();
        ASSERT_NE(w, nullptr);
        ClickOn(w->Button_DELETE);
        ASSERT_NE(Top<TMessageBox>(), nullptr);
        EXPECT_EQ(Top<TMessageBox>()->Text, u"Delete this player?");
        Key(key);
    }
};

TEST_F(PlayerListTest, ListShowsEveryProfileWithTheCurrentOneSelected) {
    Profiles({u"Ann", u"Bo", u"Cy"}, 2);
    auto w = ShowUserOptions();
    ASSERT_NE(w->User_ListBox, nullptr);
    EXPECT_EQ(w->User_ListBox->List, Names());
    EXPECT_EQ(w->User_ListBox->Selected, 2);
    EXPECT_EQ(w->User_ListBox->_x, w->_x + 94);
    EXPECT_EQ(w->User_ListBox->_y, w->_y + 100);
    EXPECT_EQ(w->User_ListBox->_width, 214);
    EXPECT_EQ(w->User_ListBox->_height, 147);
    EXPECT_EQ(w->User_ListBox->Font, FONT_USERLIST);
    EXPECT_TRUE(Open(w->User_ListBox));
    EXPECT_EQ(w->Button_NEW->Enable, 1);
    ClickOn(w->BUTTON_CANCEL);
    EXPECT_FALSE(Open(w));
    EXPECT_FALSE(Open(w->User_ListBox));
}

TEST_F(PlayerListTest, PickingALineAndOkSavesIt) {
    Profiles({u"Ann", u"Bo", u"Cy"}, 1);
    auto w = ShowUserOptions();
    // Rows are 1.8 font heights: the third row.
    Click(w->User_ListBox->_x + 50, w->User_ListBox->_y + 18 * 2 + 5);
    EXPECT_EQ(w->User_ListBox->Selected, 3);
    ClickOn(w->BUTTON_OK);
    EXPECT_FALSE(Open(w));
    EXPECT_EQ(CurrentUser, UserList[2]);
    // OK writes the user file, and loading it makes Cy current again.
    const auto saved = ReadFile(kUserFile);
    ASSERT_FALSE(saved.empty());
    TUserOptions::LoadUserList();
    EXPECT_EQ(CurrentUser->name, u"Cy");
}

TEST_F(PlayerListTest, EnterPicksLikeOkAndEscCancels) {
    Profiles({u"Ann", u"Bo"}, 1);
    auto w = ShowUserOptions();
    w->User_ListBox->Selected = 2;
    Key(plat::KEY_ESCAPE);
    EXPECT_FALSE(Open(w));
    EXPECT_EQ(CurrentUser, UserList[0]);
    // Esc leaves the current profile as it was and writes no file.
    EXPECT_FALSE(std::filesystem::exists(kUserFile));

    w = ShowUserOptions();
    w->User_ListBox->Selected = 2;
    Key(plat::KEY_RETURN);
    EXPECT_FALSE(Open(w));
    EXPECT_EQ(CurrentUser, UserList[1]);
    EXPECT_TRUE(std::filesystem::exists(kUserFile));
}

TEST_F(PlayerListTest, FiveProfilesDisableNewUntilOneIsDeleted) {
    Profiles({u"A", u"B", u"C", u"D", u"E"}, 1);
    auto w = ShowUserOptions();
    EXPECT_EQ(w->Button_NEW->Enable, 0);
    // The button is disabled, so the click opens no name box.
    ClickOn(w->Button_NEW);  // disabled: no name box
    EXPECT_EQ(Top<TUserOptions>(), w);

    w->User_ListBox->Selected = 3;
    ConfirmDelete();
    EXPECT_EQ(Top<TUserOptions>(), w);
    EXPECT_EQ(Names(), (std::vector<std::u16string>{u"A", u"B", u"D", u"E"}));
    EXPECT_EQ(w->User_ListBox->List, Names());
    EXPECT_EQ(w->User_ListBox->Selected, 1);
    EXPECT_EQ(w->Button_NEW->Enable, 1);
    EXPECT_EQ(CurrentUser, UserList[0]);
    EXPECT_EQ(SavedNames(), Names());  // a confirmed deletion is saved at once

    // A new profile reaches five again: "new" goes off, the profile is current and saved.
    ClickOn(w->Button_NEW);
    auto box = Top<TInputBox>();
    ASSERT_NE(box, nullptr);
    input.Type(u"Fay\r");
    // Four frames, one for each character of "Fay" and one for the Enter.
    for (int i = 0; i < 4; ++i) Frame();
    EXPECT_FALSE(Open(box));
    EXPECT_EQ(Names().back(), u"Fay");
    EXPECT_EQ(CurrentUser, UserList.back());
    EXPECT_EQ(w->User_ListBox->Selected, 5);
    EXPECT_EQ(w->Button_NEW->Enable, 0);
    EXPECT_EQ(SavedNames(), Names());
    EXPECT_TRUE(Open(w));  // the Enter of the name box does not close the list
}

TEST_F(PlayerListTest, ConfirmationAnsweredNoDeletesNothing) {
    Profiles({u"A", u"B"}, 2);
    auto w = ShowUserOptions();
    ConfirmDelete(plat::KEY_ESCAPE);
    EXPECT_EQ(Names().size(), 2u);
    EXPECT_EQ(Top<TUserOptions>(), w);
}

TEST_F(PlayerListTest, DeletingAnotherProfileKeepsTheCurrentOneHighlightedAndSaved) {
    Profiles({u"A", u"B", u"C"}, 3);
    auto w = ShowUserOptions();
    w->User_ListBox->Selected = 1;
    ConfirmDelete();
    EXPECT_EQ(Names(), (std::vector<std::u16string>{u"B", u"C"}));
    EXPECT_EQ(w->User_ListBox->Selected, 2) << "the highlight must stay on C, the current profile";
    // Saved without waiting for "ok": closing the game now keeps the deletion.
    EXPECT_EQ(SavedNames(), Names());
    // OK (Enter) takes the highlighted line: C plays on.
    Key(plat::KEY_RETURN);
    EXPECT_FALSE(Open(w));
    EXPECT_EQ(CurrentUser, UserList[1]);
    TUserOptions::LoadUserList();
    ASSERT_NE(CurrentUser, nullptr);
    EXPECT_EQ(CurrentUser->name, u"C");
}

TEST_F(PlayerListTest, DeletingTheCurrentProfileMakesTheFirstOneCurrent) {
    Profiles({u"A", u"B", u"C"}, 2);
    auto w = ShowUserOptions();
    EXPECT_EQ(w->User_ListBox->Selected, 2);
    ConfirmDelete();
    EXPECT_EQ(Names(), (std::vector<std::u16string>{u"A", u"C"}));
    // The deleted profile was current, so the first one left becomes current.
    EXPECT_EQ(CurrentUser, UserList[0]);
    // Cancel afterwards: the game plays on a profile that is still in the list
    // and reaches User.dat with the next save.
    ClickOn(w->BUTTON_CANCEL);
    // Cancel saves nothing itself; this explicit save stands for the game's next save.
    TUserOptions::SaveUserList();
    EXPECT_EQ(SavedNames(), Names());
    TUserOptions::LoadUserList();
    ASSERT_NE(CurrentUser, nullptr);
    EXPECT_EQ(CurrentUser->name, u"A");
}

TEST_F(PlayerListTest, DeletingTheOnlyProfileAsksForANameUntilOneIsGiven) {
    Profiles({u"Solo"}, 1);
    auto w = ShowUserOptions();
    ConfirmDelete();
    EXPECT_TRUE(UserList.empty());
    EXPECT_EQ(CurrentUser, nullptr);
    auto box = Top<TInputBox>();
    ASSERT_NE(box, nullptr);

    // Esc (an empty name) with an empty list: the box comes back.
    input.Type(u"\x1b");
    Frame();
    EXPECT_FALSE(Open(box));
    auto again = Top<TInputBox>();
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again, box);

    input.Type(u"Neo\r");
    // Four frames for the three letters and the Enter.
    for (int i = 0; i < 4; ++i) Frame();
    EXPECT_EQ(Top<TUserOptions>(), w);
    ASSERT_EQ(UserList.size(), 1u);
    EXPECT_EQ(CurrentUser->name, u"Neo");
    EXPECT_EQ(SavedNames(), Names());
}

TEST_F(PlayerListTest, EmptyNameWithProfilesLeftJustClosesTheBox) {
    Profiles({u"A"}, 1);
    auto w = ShowUserOptions();
    ClickOn(w->Button_NEW);
    input.Type(u"\x1b");
    Frame();
    EXPECT_EQ(Top<TUserOptions>(), w);
    // With a profile left, an empty name only closes the box, and no profile is added.
    EXPECT_EQ(UserList.size(), 1u);
}

}  // namespace
}  // namespace menutest
