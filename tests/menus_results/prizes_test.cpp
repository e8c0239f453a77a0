/*
 * Tests the prize flow: event words passed to TPrizesControl::SendEvent advance per-kind counters,
 * and a kind that reaches its count is won once. A won prize goes into CurrentUser's prize list,
 * is saved by a background write, and appears as a pop-up widget. The first five prizes of a level
 * are also queued in LevelPrizes for the results window. Each test's SetUp calls CreatePrizes
 * after the menu fixture, because the prizes only listen after that call. Later tests cover pop-up
 * fading, the slow-disk ordering between the background save and a later SaveUserList, and the
 * prizes window.
 */
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "../menus_map/menus_fixture.h"
#include "platform/stream.h"

namespace menutest {
namespace {

// Builds n copies of one event word.
std::vector<std::string> Repeat(const std::string& word, int n) { return std::vector<std::string>(size_t(n), word); }

// Concatenates event sequences in order.
std::vector<std::string> Join(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

// The owned prize names in UTF-8, in the order won. It needs CurrentUser to be set.
std::vector<std::string> Owned() {
    std::vector<std::string> out;
    for (const auto& p : CurrentUser->GameData->Prizes) out.push_back(plat::Utf16To8(p));
    return out;
}

class PrizeTest : public MenuTest {
protected:
    void SetUp() override {
        MenuTest::SetUp();
        // Each level needs CreatePrizes before its events count.
        TPrizesControl::CreatePrizes();
    }
    void Send(const std::vector<std::string>& words) {
        for (const auto& w : words) TPrizesControl::SendEvent(w);
    }
};

TEST_F(PrizeTest, KindsKeepTheirNamesLabelsAndPictures) {
    const std::vector<std::pair<std::string, plat::ImageRef>> expected = {
        {"TPRIZE_10STARS", IMAGE_PRIZES_5STARS},
        {"TPRIZE_20STARS", IMAGE_PRIZES_10STARS},
        {"TPRIZE_10LINES", IMAGE_PRIZES_5LINES},
        {"TPRIZE_20LINES", IMAGE_PRIZES_10LINES},
        {"TPRIZE_10MELODY", IMAGE_PRIZES_5MELODY},
        {"TPRIZE_20MELODY", IMAGE_PRIZES_10MELODY},
        {"TPRIZE_30MELODY", IMAGE_PRIZES_15MELODY},
        {"TPRIZE_25SERIES", IMAGE_PRIZES_10SERIES},
        {"TPRIZE_50SERIES", IMAGE_PRIZES_20SERIES},
        {"TPRIZE_75SERIES", IMAGE_PRIZES_40SERIES},
        {"TPRIZE_100SERIES", IMAGE_PRIZES_100SERIES},
        {"TPRIZE_X2", IMAGE_PRIZES_x2},
        {"TPRIZE_X4", IMAGE_PRIZES_x4},
        {"TPRIZE_ALLNOTES", IMAGE_PRIZES_ALLNOTES},
        {"TPRIZE_NOTES", IMAGE_PRIZES_NOTES},
        {"TPRIZE_LINES", IMAGE_PRIZES_LINES},
        {"TPRIZE_MELODY", IMAGE_PRIZES_MELODY},
        {"TPRIZE_LONG", IMAGE_PRIZES_LONG},
    };
    auto all = MakeAllPrizes();
    ASSERT_EQ(all.size(), expected.size());
    for (size_t i = 0; i < all.size(); ++i) {
        EXPECT_EQ(plat::TypeNameOf(*all[i]), expected[i].first);
        // Labels are consecutive string-table ids starting at 200, in the order of the table.
        EXPECT_EQ(all[i]->Label, 200 + int(i));
        // The numbers in the type names and in the image names differ, for example TPRIZE_10STARS
        // uses IMAGE_PRIZES_5STARS. This table fixes that pairing.
        EXPECT_EQ(all[i]->Image, expected[i].second) << expected[i].first;
    }
}

TEST_F(PrizeTest, EventRulesAwardOnceWhenACountGetsThere) {
    struct Case {
        const char* what;
        std::vector<std::string> events;
        std::vector<std::string> won;  // in the order won
    };
    // The first starclick wins TPRIZE_NOTES and the tenth wins TPRIZE_10STARS. A starclickfailed
    // resets the count, so 9 + fail + 9 wins only NOTES. Series prizes come at 25, 50, 75 and 100
    // picks. ALLNOTES is won at notesended only if no notefail came first, and a second notesended
    // adds nothing. Words match in any letter case.
    const Case cases[] = {
        {"ten clicked stars", Repeat("starclick", 10), {"TPRIZE_NOTES", "TPRIZE_10STARS"}},
        {"a star caught without a click restarts the count",
         Join({Repeat("starclick", 9), {"starclickfailed"}, Repeat("starclick", 9)}),
         {"TPRIZE_NOTES"}},
        {"twenty after the restart",
         Join({Repeat("starclick", 9), {"starclickfailed"}, Repeat("starclick", 20)}),
         {"TPRIZE_NOTES", "TPRIZE_10STARS", "TPRIZE_20STARS"}},
        {"a series broken at 24 starts again",
         Join({Repeat("notepick", 24), {"notefail"}, Repeat("notepick", 24)}),
         {}},
        {"25 after the break",
         Join({Repeat("notepick", 24), {"notefail"}, Repeat("notepick", 25)}),
         {"TPRIZE_25SERIES"}},
        {"a hundred in a row",
         Repeat("notepick", 100),
         {"TPRIZE_25SERIES", "TPRIZE_50SERIES", "TPRIZE_75SERIES", "TPRIZE_100SERIES"}},
        {"every note caught", Join({Repeat("notepick", 3), {"notesended", "notesended"}}), {"TPRIZE_ALLNOTES"}},
        {"one miss spoils every note", Join({{"notefail"}, Repeat("notepick", 3), {"notesended"}}), {}},
        {"frets: a missed fret restarts the count",
         Join({Repeat("fretclick", 9), {"fretfail"}, Repeat("fretclick", 20)}),
         {"TPRIZE_LINES", "TPRIZE_10LINES", "TPRIZE_20LINES"}},
        {"melodies",
         Join({Repeat("melodycomplete", 5), {"melodyfail"}, Repeat("melodycomplete", 30)}),
         {"TPRIZE_MELODY", "TPRIZE_10MELODY", "TPRIZE_20MELODY", "TPRIZE_30MELODY"}},
        {"multipliers every frame", Join({Repeat("x2", 50), Repeat("x4", 50)}), {"TPRIZE_X2", "TPRIZE_X4"}},
        {"a long note held", {"longpick"}, {"TPRIZE_LONG"}},
        {"words in any case", Join({{"StarClick"}, Repeat("FRETCLICK", 1)}), {"TPRIZE_NOTES", "TPRIZE_LINES"}},
        {"words no prize knows", {"noteclick", "fretpick", "", "x3"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clearing the prizes and widgets and calling CreatePrizes again resets every counter, so
        // cases do not add up.
        CurrentUser->GameData->Prizes.clear();
        TPrizeWidget::RemoveAll();
        TPrizesControl::CreatePrizes();
        Send(c.events);
        EXPECT_EQ(Owned(), c.won);
    }
}

TEST_F(PrizeTest, SevenNewPrizesAreAllKeptButFiveReachTheResults) {
    Send({"starclick", "fretclick", "melodycomplete", "longpick", "x2", "x4", "notesended"});
    const std::vector<std::string> won = {"TPRIZE_NOTES", "TPRIZE_LINES", "TPRIZE_MELODY",  "TPRIZE_LONG",
                                          "TPRIZE_X2",    "TPRIZE_X4",    "TPRIZE_ALLNOTES"};
    EXPECT_EQ(Owned(), won);
    // All seven are owned, but LevelPrizes keeps only the first five won, in order. The sound
    // plays for every prize.
    ASSERT_EQ(TPrizesControl::LevelPrizes.size(), 5u);
    for (size_t i = 0; i < 5; ++i) EXPECT_EQ(plat::TypeNameOf(*TPrizesControl::LevelPrizes[i]), won[i]);
    EXPECT_EQ(Count("SOUND_RESULT_ACHIVEMENT"), 7);

    // The pop-ups stack downwards, centred on x 150, all registered.
    ASSERT_EQ(TPrizesControl::PrizeWidgets.size(), 7u);
    for (size_t i = 0; i < 7; ++i) {
        const auto& w = TPrizesControl::PrizeWidgets[i];
        // Pop-ups sit 74 apart starting at y 100, centred on x 150, and each hides after 3000 ms.
        EXPECT_EQ(int(w->_y), 100 + 74 * int(i));
        EXPECT_EQ(int(w->_x) + w->_width / 2, 150);
        EXPECT_EQ(w->HideAfterTime, 3000);
        EXPECT_TRUE(Registered(w.get()));
    }
}

TEST_F(PrizeTest, APrizeIsSavedTheMomentItIsWon) {
    // A level left before its end (pause, exit, quit) never reaches the save
    // at level completion: the prize must already be in User.dat.
    Send({"starclick"});
    // Waits for the background save, then reloads from disk to show the prize was stored there.
    ASSERT_TRUE(plat::FlushBackgroundWrites());
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(plat::ReadFileBytes(kUserFile, bytes)) << "User.dat was not written when the prize was won";
    CurrentUser = nullptr;
    UserList.clear();
    ASSERT_FALSE(TUserOptions::LoadUserList().damaged);
    ASSERT_EQ(UserList.size(), 1u);
    EXPECT_EQ(UserList[0]->name, u"Ann");
    EXPECT_TRUE(UserList[0]->GameData->HasPrize("TPRIZE_NOTES"));
    // Events that win nothing save nothing.
    std::filesystem::remove(kUserFile);
    // TPRIZE_NOTES is already owned, one note pick is far from 25, and x3 is no prize word, so
    // nothing is won and no file appears.
    Send({"starclick", "notepick", "x3"});
    ASSERT_TRUE(plat::FlushBackgroundWrites());
    EXPECT_FALSE(std::filesystem::exists(kUserFile));
}

TEST_F(PrizeTest, WinningAPrizeNeverWaitsForTheDisk) {
    // The disk is slow (a write held until the test lets it go): the prize is
    // won and shown at once, the save follows, and a save the game makes
    // afterwards lands after it, never under it.
    std::mutex m;
    std::condition_variable cv;
    bool started = false, go = false;
    // Blocks the background writer until go is set, for up to 10 s. It sets started so the test
    // knows the write has begun.
    plat::SetBackgroundWriteHook([&](const std::string&) {
        std::unique_lock<std::mutex> lock(m);
        started = true;
        cv.notify_all();
        cv.wait_for(lock, std::chrono::seconds(10), [&] { return go; });
    });
    Send({"starclick"});
    // The pop-up already exists while the writer is still blocked.
    EXPECT_EQ(TPrizesControl::PrizeWidgets.size(), 1u) << "shown while the disk is busy";
    {
        std::unique_lock<std::mutex> lock(m);
        ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(10), [&] { return started; }));
        // go is still false, so Send returned before the write was let through.
        EXPECT_FALSE(go) << "the prize waited for its save";
        go = true;
    }
    cv.notify_all();
    CurrentUser->GameData->AddPrize("TPRIZE_X4");
    // SaveUserList waits for the pending background write first. Its file then holds both prizes,
    // and the earlier save cannot land on top of it.
    ASSERT_EQ(TUserOptions::SaveUserList(), 1);  // waits for the one in the background first
    // The hook is removed before reloading so the load is not held up.
    plat::SetBackgroundWriteHook(nullptr);
    CurrentUser = nullptr;
    UserList.clear();
    ASSERT_FALSE(TUserOptions::LoadUserList().damaged);
    ASSERT_EQ(UserList.size(), 1u);
    EXPECT_TRUE(UserList[0]->GameData->HasPrize("TPRIZE_NOTES"));
    EXPECT_TRUE(UserList[0]->GameData->HasPrize("TPRIZE_X4"));
}

TEST_F(PrizeTest, APrizeAlreadyOwnedIsQuietAndDoneForTheLevel) {
    CurrentUser->GameData->AddPrize("TPRIZE_X2");
    Send({"x2"});
    // An owned prize is not added again. It shows no pop-up, plays no sound and leaves the pending
    // list: 18 kinds minus 1 gives 17.
    EXPECT_EQ(Owned(), std::vector<std::string>{"TPRIZE_X2"});  // not twice
    EXPECT_TRUE(TPrizesControl::PrizeWidgets.empty());
    EXPECT_TRUE(TPrizesControl::LevelPrizes.empty());
    EXPECT_EQ(Count("SOUND_RESULT_ACHIVEMENT"), 0);
    for (const auto& p : TPrizesControl::PendingPrizes) EXPECT_NE(plat::TypeNameOf(*p), "TPRIZE_X2");
    EXPECT_EQ(TPrizesControl::PendingPrizes.size(), 17u);

    // A new level listens again.
    TPrizesControl::CreatePrizes();
    EXPECT_EQ(TPrizesControl::PendingPrizes.size(), 18u);
}

TEST_F(PrizeTest, PopUpsFadeOutAndFreeTheirHeight) {
    GameClock.Set(0);
    // Pop-ups are made at 0, 1000 and 2000 ms. With HideAfterTime 3000, the first one fades during
    // 2000 to 3000: half transparent at 2500 and removed and unregistered at 3001.
    Send({"x2"});
    GameClock.Set(1000);
    Send({"x4"});
    GameClock.Set(2000);
    Send({"longpick"});
    auto& w = TPrizesControl::PrizeWidgets;
    ASSERT_EQ(w.size(), 3u);
    EXPECT_EQ(int(w[0]->_y), 100);
    EXPECT_EQ(int(w[1]->_y), 174);
    EXPECT_EQ(int(w[2]->_y), 248);

    GameClock.Set(1500);
    WidgetManager->Update(1);
    EXPECT_FLOAT_EQ(w[0]->Alpha, 1.0f);  // opaque until its last second
    GameClock.Set(2500);
    WidgetManager->Update(1);
    EXPECT_FLOAT_EQ(w[0]->Alpha, 0.5f);
    auto first = w[0];
    GameClock.Set(3001);
    WidgetManager->Update(1);
    EXPECT_EQ(w.size(), 2u);
    EXPECT_FALSE(Registered(first.get()));

    // The new pop-up takes the freed top place at y 100 instead of going below the last one.
    Send({"fretclick"});  // the top place is free again
    ASSERT_EQ(w.size(), 3u);
    EXPECT_EQ(int(w.back()->_y), 100);

    DrawFrame();
    auto drawn = Drawn("IMAGE_PRIZES_LINES");
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0]->x, 0);  // at the widget's own corner
    // The image is drawn at 0 with the origin moved to the widget: 150 - 32 is the left edge of a
    // 64-wide icon centred on x 150.
    EXPECT_EQ(drawn[0]->state.originX, 150 - 32);

    TPrizeWidget::RemoveAll();
    // RemoveAll empties both the pop-up list and the widget manager.
    EXPECT_TRUE(w.empty());
    EXPECT_EQ(WidgetManager->WidgetsList.size(), 0u);
}

TEST_F(PrizeTest, WithoutAProfileNothingIsStoredButThePrizeStillShows) {
    CurrentUser = nullptr;
    Send({"x2"});
    // With no profile the prize is still shown and queued for the results window.
    EXPECT_EQ(TPrizesControl::PrizeWidgets.size(), 1u);
    EXPECT_EQ(TPrizesControl::LevelPrizes.size(), 1u);
}

TEST_F(PrizeTest, TheGameReachesThePrizesThroughItsHooks) {
    // The hooks forward to TPrizesControl and TPrizeWidget.
    hooks::CreatePrizes();
    hooks::PrizesSendEvent("longpick");
    EXPECT_EQ(Owned(), std::vector<std::string>{"TPRIZE_LONG"});
    hooks::PrizeWidgetsRemoveAll();
    EXPECT_TRUE(TPrizesControl::PrizeWidgets.empty());
}

// ---------------------------------------------------------------- prizes window

TEST_F(PrizeTest, PrizesWindowShowsEveryKindAndDimsThoseNotWon) {
    // TPRIZE_20STARS is the second kind, so icon 1 alone is fully opaque. String 200 is the label
    // of the first kind.
    CurrentUser->GameData->AddPrize("TPRIZE_20STARS");
    StringTable[200] = u"Ten stars";
    auto win = ShowPrizesWindow();
    ASSERT_TRUE(Registered(win.get()));
    EXPECT_EQ(win->_width, 528);
    // The window is 528 wide and centred on x 400.
    EXPECT_EQ(int(win->_x), 400 - 264);
    std::vector<TPrizeWidget*> icons;
    for (auto& c : win->Widgets)
        if (auto* p = dynamic_cast<TPrizeWidget*>(c.get())) icons.push_back(p);
    // 18 icons in rows of eight give rows of 8, 8 and 2.
    ASSERT_EQ(icons.size(), 18u);
    // Eight to a row, each centred on its x, rows one icon high.
    EXPECT_EQ(int(icons[0]->_x) + 32, int(win->_x) + 40);
    EXPECT_EQ(int(icons[0]->_y), int(win->_y) + 100);
    EXPECT_EQ(int(icons[7]->_x) + 32, int(win->_x) + 40 + 7 * 64);
    EXPECT_EQ(int(icons[8]->_x) + 32, int(win->_x) + 40);
    EXPECT_EQ(int(icons[8]->_y), int(win->_y) + 164);
    EXPECT_EQ(int(icons[16]->_y), int(win->_y) + 228);
    for (size_t i = 0; i < icons.size(); ++i) EXPECT_FLOAT_EQ(icons[i]->Alpha, i == 1 ? 1.0f : 0.5f) << i;

    // Hovering an icon names it under the rows.
    Frame(icons[0]->_x + 10, icons[0]->_y + 10);
    EXPECT_EQ(win->PrizeLabel, u"Ten stars");
    DrawFrame();
    bool named = false;
    for (const auto& c : rec->calls)
        if (c.kind == plat::DrawCall::TEXT && c.text == u"Ten stars") {
            named = true;
            EXPECT_EQ(c.y, 300);
        }
    EXPECT_TRUE(named);
    Frame(5, 5);
    EXPECT_TRUE(win->PrizeLabel.empty());

    // Closing takes the icons out of the icon list: the pop-ups of the next
    // level start at the top again.
    win->DePress(TPrizesWindow::Button_OK_ID);
    EXPECT_FALSE(Registered(win.get()));
    EXPECT_TRUE(TPrizesControl::PrizeWidgets.empty());
    EXPECT_EQ(TPrizeWidget::GetActivePrizesHeight(), 100);
    EXPECT_EQ(Count("SOUND_MENU_DIALOGOPEN"), 1);
}

}  // namespace
}  // namespace menutest
