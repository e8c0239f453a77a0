#include <algorithm>
#include <cstdio>
#include <functional>

#include "../menus_map/menus_fixture.h"
#include "gui/controls.h"

namespace menutest {
namespace {

class ResultsTest : public MenuTest {
protected:
    void SetUp() override {
        MenuTest::SetUp();
        StringTable[144] = u"Notes: %s";
        StringTable[145] = u"Stars: %s";
        StringTable[146] = u"Frets: %s";
        StringTable[147] = u"Melodies: %s";
        StringTable[148] = u"Accuracy: %s%";
        StringTable[149] = u"%s";
        Game = std::make_shared<TGame>();
        TPrizesControl::CreatePrizes();
    }

    static TLevelStatRef Stat(int notes, int stars, int frets, int melodies, int accuracy, int starsForLevel,
                              int hiscore = 0) {
        auto s = std::make_shared<TLevelStat>();
        s->Notes = notes;
        s->Stars = stars;
        s->Frets = frets;
        s->Melodies = melodies;
        s->Accuracy = accuracy;
        s->StarsForLevel = starsForLevel;
        s->IsHiScore = hiscore;
        return s;
    }

    std::u16string LabelText(const TLevelComplete& w, const std::string& id) {
        for (auto& c : w.Widgets)
            if (auto* l = dynamic_cast<TLabel*>(c.get()); l && l->id == id) return l->text;
        return u"<none>";
    }

    // Frames until the window's state changes (or a limit); the GameTime at which it did.
    float RunToState(TLevelComplete& w, int state, int limit = 1000) {
        for (int i = 0; i < limit && w.LabelsShowingState < state; ++i) Frame(5, 5);
        EXPECT_EQ(w.LabelsShowingState, state);
        return GameTime;
    }

    int FilledStars() {
        DrawFrame();
        return int(Drawn("IMAGE_RESULT_STAR").size());
    }
};

TEST_F(ResultsTest, CountsUpCategoryByCategory) {
    auto w = ShowLevelComplete(Stat(1000, 300, 200, 100, 87, 2, 1), 0);
    ASSERT_TRUE(Registered(w.get()));
    EXPECT_EQ(int(w->_x), 1);  // laid out from gui.xml
    EXPECT_EQ(int(w->_y), 50);
    EXPECT_EQ(LabelText(*w, "notes"), u"Notes: 0");
    EXPECT_EQ(LabelText(*w, "accuracy"), u"Accuracy: 0.0%");

    const float t0 = GameTime;
    Frames(17, 5, 5);  // about 290 ms in: the notes counter is half way
    EXPECT_EQ(w->LabelsShowingState, 0);
    const int half = std::stoi(plat::Utf16To8(LabelText(*w, "notes")).substr(7));
    EXPECT_GT(half, 400);
    EXPECT_LT(half, 600);
    EXPECT_EQ(LabelText(*w, "totalscore"), plat::Utf8To16(std::to_string(half)));  // moves with it

    // Each counter runs 600 ms from the frame its state begins.
    const float t1 = RunToState(*w, 1);
    EXPECT_NEAR(t1 - t0, 600, 40);
    EXPECT_EQ(LabelText(*w, "notes"), u"Notes: 1000");
    EXPECT_EQ(LabelText(*w, "stars"), u"Stars: 0");
    const float t2 = RunToState(*w, 2);
    EXPECT_NEAR(t2 - t1, 600, 40);
    EXPECT_EQ(LabelText(*w, "stars"), u"Stars: 300");
    RunToState(*w, 3);
    RunToState(*w, 4);
    EXPECT_EQ(LabelText(*w, "melodies"), u"Melodies: 100");
    RunToState(*w, 5);
    EXPECT_EQ(LabelText(*w, "accuracy"), u"Accuracy: 87.0%");
    EXPECT_EQ(LabelText(*w, "totalscore"), u"1600");  // notes + stars + frets + melodies
    EXPECT_EQ(Count("SOUND_BONUSEAT"), 5);
    EXPECT_EQ(w->EffectsLayer->Emitters.size(), 5u);

    // No prize this level: on to the stars in the same frame.
    Frame(5, 5);
    EXPECT_EQ(w->LabelsShowingState, 6);
    EXPECT_EQ(FilledStars(), 0);
    const float t6 = GameTime;
    while (FilledStars() < 1) Frame(5, 5);
    EXPECT_NEAR(GameTime - t6, 400, 40);
    while (FilledStars() < 2) Frame(5, 5);
    EXPECT_NEAR(GameTime - t6, 800, 40);
    RunToState(*w, 7);
    EXPECT_EQ(FilledStars(), 2);
    EXPECT_EQ(Drawn("IMAGE_RESULT_STAR_EMPTHY").size(), 1u);
    EXPECT_TRUE(TPrizesControl::PrizeWidgets.empty());
}

TEST_F(ResultsTest, StarsAndBadgeAreDrawnInWindowCoordinates) {
    auto w = ShowLevelComplete(Stat(10, 0, 0, 0, 50, 3, 1), 0);
    DrawFrame();
    EXPECT_TRUE(Drawn("IMAGE_RESULT_HISCORE").empty());  // not before the accuracy step
    auto empty = Drawn("IMAGE_RESULT_STAR_EMPTHY");
    ASSERT_EQ(empty.size(), 3u);
    EXPECT_EQ(empty[0]->x, 197);
    EXPECT_EQ(empty[1]->y, 405);
    EXPECT_EQ(empty[2]->x, 283);
    EXPECT_EQ(empty[0]->state.originX, 1);
    RunToState(*w, 4);
    DrawFrame();
    auto badge = Drawn("IMAGE_RESULT_HISCORE");
    ASSERT_EQ(badge.size(), 1u);
    EXPECT_EQ(badge[0]->x, 343);
    EXPECT_EQ(badge[0]->y, 351);
    RunToState(*w, 7);
    EXPECT_EQ(FilledStars(), 3);

    // Without a new best there is no badge at all.
    auto plain = ShowLevelComplete(Stat(10, 0, 0, 0, 50, 0, 0), 0);
    RunToState(*plain, 7);
    DrawFrame();
    EXPECT_EQ(Drawn("IMAGE_RESULT_HISCORE").size(), 1u);  // the first window's only
}

// Once everything has counted up, the level under the window, its frame,
// titles, counters, prizes and stars come from one kept picture; the buttons
// are drawn over it every frame. Anything that changes what the picture
// shows composes it again.
TEST_F(ResultsTest, KeepsItsStillLayersOnceCountedUp) {
    // The paused level under the window, as far as the window is concerned.
    auto under = std::make_shared<TImageWidget>();
    under->Image = IMAGE_MENU_BACK;
    under->Resize(0, 0, 800, 600);
    WidgetManager->AddWidget(under);
    TPrizesControl::SendEvent("x2");
    TPrizeWidget::RemoveAll();
    auto w = ShowLevelComplete(Stat(10, 10, 10, 10, 90, 2, 1), 0);
    RunToState(*w, 7);
    Frames(120, 5, 5);  // the bursts are over

    auto cached = [&] { return Drawn("layer cache").size(); };
    // Everything the kept picture holds, drawn again or not at all.
    auto stillDrawn = [&](const std::string& what) {
        const size_t n = Drawn("IMAGE_MENU_BACK").size() + Drawn("IMAGE_DIALOG").size() +
                         Drawn("IMAGE_RESULT_LABEL").size() + Drawn("IMAGE_RESULT_STAR").size() +
                         Drawn("IMAGE_RESULT_HISCORE").size() + Drawn("IMAGE_PRIZES_x2").size();
        const bool text = DrawnText().find(u"Notes: ") != std::u16string::npos;
        EXPECT_EQ(n > 0, text) << what;
        return n > 0;
    };
    auto composes = [&](const std::string& what) {
        Frame(5, 5, true);  // the first frame of the new state: drawn whole
        EXPECT_EQ(cached(), 0u) << what;
        EXPECT_TRUE(stillDrawn(what));
        EXPECT_EQ(Drawn("IMAGE_MENU_BACK").size(), under->Visible ? 1u : 0u) << what;
        EXPECT_NE(DrawnText().find(plat::Utf8To16("Notes: " + std::to_string(int(w->Notes->value)))),
                  std::u16string::npos)
            << what;
        // Kept once it has held still for a frame (at once when only the
        // cache was dropped); from then on only the buttons are drawn over it.
        int frames = 0;
        do {
            Frame(5, 5, true);
            ++frames;
        } while (cached() == 0 && frames < 3);
        EXPECT_LE(frames, 2) << what;
        for (int i = 0; i < 2; ++i) {
            Frame(5, 5, true);
            EXPECT_EQ(cached(), 1u) << what;
            EXPECT_FALSE(stillDrawn(what));
            EXPECT_EQ(Drawn("IMAGE_MENUOFF").size(), 1u) << what;  // the buttons stay live
        }
    };
    composes("settled");

    // The frame that composes the picture draws what a frame drawn whole
    // draws, each call in the same place (only the order of the buttons and
    // the still widgets after them differs).
    auto calls = [&] {
        std::vector<std::string> out;
        for (const auto& c : rec.rec->calls) {
            char at[160];
            std::snprintf(at, sizeof at, " %g %g origin %g %g view %d %d %d %d", c.x, c.y, c.state.originX,
                          c.state.originY, c.state.viewport.x, c.state.viewport.y, c.state.viewport.w,
                          c.state.viewport.h);
            out.push_back(c.image + plat::Utf16To8(c.text) + at);
        }
        std::sort(out.begin(), out.end());
        return out;
    };
    w->SetPosition(1, 51);
    Frame(5, 5, true);  // drawn whole
    const auto whole = calls();
    Frame(5, 5, true);  // composed
    EXPECT_EQ(cached(), 0u);
    EXPECT_EQ(calls(), whole);
    w->SetPosition(1, 50);
    composes("back in place");

    // The pointer on a button lights it over the kept picture.
    Frame(521, 50 + 400 + 10, true);
    Frame(521, 50 + 400 + 10, true);
    EXPECT_EQ(cached(), 1u);
    EXPECT_EQ(Drawn("IMAGE_MENUON").size(), 1u);

    const std::pair<const char*, std::function<void()>> changes[] = {
        {"another language", [] { plat::InvalidateLayerCaches(); }},
        {"the window moved", [&] { w->SetPosition(2, 50); }},
        {"the level under it hidden", [&] { under->SetHided(1); }},
        {"a counter's text", [&] { w->Notes = TLinearValue::Create(11, 11, 600); }},
    };
    for (const auto& [what, change] : changes) {
        change();
        composes(what);
    }
    // Closed, it leaves the prize icons it laid out to the manager again.
    WidgetManager->RemoveWidget(w);
    DrawFrame();
    EXPECT_EQ(Drawn("IMAGE_PRIZES_x2").size(), 1u);
}

// Between two counters (a prize laid out every half second, say) the window
// holds still for many frames, but keeps nothing until the last counter has
// finished: each picture kept in between was thrown away at the next counter.
TEST_F(ResultsTest, KeepsNothingUntilEverythingHasCountedUp) {
    TPrizesControl::SendEvent("x2");
    TPrizesControl::SendEvent("x4");
    TPrizeWidget::RemoveAll();
    auto w = ShowLevelComplete(Stat(10, 10, 10, 10, 90, 2, 1), 0);
    int heldStill = 0, maxHeldStill = 0;
    std::u16string last;
    for (int i = 0; i < 2000 && !w->CountedUp(); ++i) {
        Frame(5, 5, true);
        const std::u16string text = DrawnText();
        heldStill = text == last ? heldStill + 1 : 0;
        maxHeldStill = std::max(maxHeldStill, heldStill);
        last = text;
        ASSERT_EQ(Drawn("layer cache").size(), 0u) << "state " << w->LabelsShowingState;
    }
    ASSERT_TRUE(w->CountedUp());
    EXPECT_GE(maxHeldStill, 5);  // it did hold still in between
    int frames = 0;
    do {
        Frame(5, 5, true);
        ++frames;
    } while (Drawn("layer cache").empty() && frames < 4);
    EXPECT_LE(frames, 3);  // drawn whole, composed, then kept
}

// A light of the level under the window that turns by the clock alone.
class TurningLight : public TImageWidget {
public:
    std::vector<plat::IRect> reach;
    bool anywhere = false;  // may change anywhere: nothing can be kept
    bool AddMovingRects(std::vector<plat::IRect>& out) const override {
        out.insert(out.end(), reach.begin(), reach.end());
        return !anywhere;
    }
};

// What turns under the window is drawn again over the kept picture, the
// window's frame over it included, but only where the window's body does
// not hide it; what may change anywhere keeps nothing.
TEST_F(ResultsTest, DrawsWhatTurnsUnderItAgainOverTheKeptPicture) {
    struct Case {
        const char* what;
        std::vector<plat::IRect> reach;
        bool anywhere;
        bool kept;
        size_t drawnAgain;  // draws of the level's picture in a kept frame
    };
    const Case cases[] = {
        {"above the window", {{100, 0, 200, 40}}, false, true, 1},
        {"two overlapping, drawn once", {{100, 0, 200, 40}, {250, 10, 100, 30}}, false, true, 1},
        {"above and below", {{100, 0, 200, 40}, {100, 560, 200, 40}}, false, true, 2},
        {"under the window's body only", {{300, 300, 50, 50}}, false, true, 0},
        {"anywhere", {}, true, false, 0},
    };
    for (const Case& c : cases) {
        WidgetManager = std::make_shared<TWidgetmanager>();
        auto light = std::make_shared<TurningLight>();
        light->Image = IMAGE_MENU_BACK;
        light->Resize(0, 0, 800, 600);
        light->reach = c.reach;
        light->anywhere = c.anywhere;
        WidgetManager->AddWidget(light);
        auto w = ShowLevelComplete(Stat(10, 10, 10, 10, 90, 2), 0);
        RunToState(*w, 7);
        Frames(120, 5, 5);
        Frames(2, 5, 5);
        for (int i = 0; i < 2; ++i) Frame(5, 5, true);
        plat::Gfx().Flip(false);
        Frame(5, 5, true);
        EXPECT_EQ(Drawn("layer cache").size(), c.kept ? 1u : 0u) << c.what;
        if (!c.kept) continue;
        EXPECT_EQ(Drawn("IMAGE_MENU_BACK").size(), c.drawnAgain) << c.what;
        EXPECT_EQ(Drawn("IMAGE_DIALOG").empty(), c.drawnAgain == 0) << c.what;
        EXPECT_LT(plat::Gfx().FillScreens(), 1.3) << c.what;  // the picture, the buttons and the strips
    }
}

TEST_F(ResultsTest, AccuracyIsClampedIntoAPercentage) {
    const std::pair<int, const char16_t*> cases[] = {
        {120, u"Accuracy: 100.0%"}, {-5, u"Accuracy: 0.0%"}, {100, u"Accuracy: 100.0%"}, {0, u"Accuracy: 0.0%"}};
    for (auto [acc, text] : cases) {
        auto stat = Stat(1, 1, 1, 1, acc, 0);
        auto w = ShowLevelComplete(stat, 0);
        RunToState(*w, 5);
        EXPECT_EQ(LabelText(*w, "accuracy"), text) << acc;
        EXPECT_EQ(stat->Accuracy, std::clamp(acc, 0, 100));
        WidgetManager->RemoveWidget(w);
    }
}

TEST_F(ResultsTest, NewPrizesAreLaidOutOneEveryHalfSecond) {
    TPrizesControl::SendEvent("x2");
    TPrizesControl::SendEvent("x4");
    TPrizesControl::SendEvent("longpick");  // its icon is 80 wide here
    ASSERT_EQ(TPrizesControl::LevelPrizes.size(), 3u);
    TPrizeWidget::RemoveAll();  // the pop-ups of play are gone by now
    sounds.clear();

    auto w = ShowLevelComplete(Stat(10, 10, 10, 10, 90, 1), 0);
    EXPECT_EQ(w->PrizesX, 399 - (74 + 74 + 90) / 2);
    RunToState(*w, 5);
    std::vector<uint32_t> times;
    size_t seen = 0;
    for (int i = 0; i < 200 && w->LabelsShowingState == 5; ++i) {
        Frame(5, 5);
        if (TPrizesControl::PrizeWidgets.size() > seen) {
            seen = TPrizesControl::PrizeWidgets.size();
            times.push_back(clock.Now());
        }
    }
    EXPECT_EQ(w->LabelsShowingState, 6);  // right after the last icon
    ASSERT_EQ(times.size(), 3u);
    EXPECT_GT(times[1] - times[0], 500u);
    EXPECT_LT(times[1] - times[0], 540u);
    EXPECT_TRUE(TPrizesControl::LevelPrizes.empty());
    EXPECT_EQ(Count("SOUND_RESULT_ACHIVEMENT"), 3);

    const auto& icons = TPrizesControl::PrizeWidgets;
    const int x0 = 1 + 399 - 119;  // window x + PrizesX
    EXPECT_EQ(int(icons[0]->_x) + 32, x0);
    EXPECT_EQ(int(icons[0]->_y), 50 + 230);
    EXPECT_EQ(int(icons[1]->_x) + 32, x0 + 74);
    EXPECT_EQ(int(icons[2]->_x) + 40, x0 + 148);
    EXPECT_EQ(icons[0]->HideAfterTime, 0);  // they stay until the level stops

    // "menu": the level stops (which drops the icons) and the map comes back.
    MakeMap(2);
    StoryMenu->SetHided(1);
    w->DePress(TLevelComplete::Button_MENU_ID);
    EXPECT_FALSE(Registered(w.get()));
    EXPECT_FALSE(Registered(w->EffectsLayer.get()));
    EXPECT_TRUE(TPrizesControl::PrizeWidgets.empty());
    EXPECT_EQ(StoryMenu->Visible, 1);
}

TEST_F(ResultsTest, NextAfterTheLastLevelEndsTheStory) {
    MakeMap(29);
    StoryMenu->SetHided(1);
    auto w = ShowLevelComplete(Stat(10, 10, 10, 10, 90, 1), 1);
    Frames(3, 5, 5);  // the buttons work at any step
    w->DePress(TLevelComplete::Button_NEXT_ID);
    EXPECT_FALSE(Registered(w.get()));
    std::shared_ptr<TGameOver> over;
    for (auto& x : WidgetManager->WidgetsList)
        if (auto g = std::dynamic_pointer_cast<TGameOver>(x)) over = g;
    ASSERT_NE(over, nullptr);
    EXPECT_EQ(StoryMenu->Visible, 0);
    Frame(5, 5);
    EXPECT_EQ(Count("SOUND_MENU_DIALOGOPEN"), 2);  // the results, then the end of the story

    over->DePress(TGameOver::Button_OK_ID);
    EXPECT_FALSE(Registered(over.get()));
    EXPECT_EQ(StoryMenu->Visible, 1);
}

TEST_F(ResultsTest, NextWithoutAFollowingLevelReturnsToTheMap) {
    MakeMap(3);
    StoryMenu->SetHided(1);
    Game->LevelInfo = TStoryMenu::GetLevelById(28);  // the list has no level 29
    auto w = ShowLevelComplete(Stat(10, 10, 10, 10, 90, 1), 0);
    w->DePress(TLevelComplete::Button_NEXT_ID);
    EXPECT_EQ(StoryMenu->Visible, 1);
    EXPECT_EQ(messages.size(), 1u);
}

TEST_F(ResultsTest, TheGameOpensTheResultsThroughItsReport) {
    Game->Report({TGameReport::LevelCompleted, Stat(5, 0, 0, 0, 10, 0), 0});
    Frame(0, 0);  // the menus act after the update pass
    int windows = 0;
    for (auto& x : WidgetManager->WidgetsList) windows += dynamic_cast<TLevelComplete*>(x.get()) ? 1 : 0;
    EXPECT_EQ(windows, 1);
}

}  // namespace
}  // namespace menutest
