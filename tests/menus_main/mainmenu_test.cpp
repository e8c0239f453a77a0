#include <cmath>
#include <functional>

#include "../menus_map/menus_fixture.h"
#include "menus/songlistmenu.h"
#include "menus/users.h"

namespace menutest {
namespace {

// ---------------------------------------------------------------- mover

TEST(AccelObject, FliesSnapsRingsAndSettles) {
    auto a = TAccelObject::Create(165, 0.3f, 18);
    float y = 650, prev = y;
    int steps = 0;
    while (!a->Stopped && steps < 1000) {
        a->Update(1, y, -1);
        ++steps;
        if (!a->Stopped) {
            EXPECT_LT(y, prev);
            EXPECT_GT(y, 165);
        }
        prev = y;
    }
    EXPECT_EQ(y, 165);  // snapped onto the target
    // Speed 5.0 growing by 0.3 per step: 485 px take 43 steps (42 cover 480.9).
    EXPECT_EQ(steps, 43);

    a->Update(1, y, -1);
    EXPECT_FLOAT_EQ(y, 165 + 18);  // the bounce starts at its full amplitude
    float lo = y, hi = y;
    int ring = 1;
    while (!a->Death && ring < 1000) {
        a->Update(1, y, -1);
        lo = std::min(lo, y);
        hi = std::max(hi, y);
        ++ring;
    }
    EXPECT_LT(lo, 165);  // rings both ways around the target
    EXPECT_LE(hi, 183);
    EXPECT_EQ(y, 165);
    EXPECT_EQ(a->impulse, nullptr);
    EXPECT_NEAR(ring, int(std::ceil(M_PI / 0.15)) + 1, 1);
}

TEST(AccelObject, WithoutABounceSettlesOnTheNextUpdate) {
    auto a = TAccelObject::Create(-300, 0.2f);
    float x = 0;
    while (!a->Stopped) a->Update(1, x, -1);
    EXPECT_EQ(x, -300);
    EXPECT_EQ(a->Death, 0);
    a->Update(1, x, -1);
    EXPECT_EQ(a->Death, 1);
    EXPECT_EQ(x, -300);
}

// ---------------------------------------------------------------- help line

TEST(HelpText, FadesBetweenTexts) {
    THelpText h;
    h.SetText(u"");  // nothing to show
    EXPECT_EQ(h.state, 0);
    h.SetText(u"Options");
    EXPECT_EQ(h.state, 1);
    h.SetText(u"Help");  // ignored while fading in
    EXPECT_EQ(h.text, u"Options");
    int frames = 0;
    while (h.state == 1) {
        h.Update(1);
        ++frames;
    }
    // Alpha passes 1.5 at 0.1 per frame: on the 15th or 16th, as the float sum falls.
    EXPECT_GE(frames, 15);
    EXPECT_LE(frames, 16);
    EXPECT_EQ(h.state, 2);
    EXPECT_EQ(h.alpha, 1);
    h.SetText(u"Options");  // the same text: stays
    EXPECT_EQ(h.state, 2);
    h.SetText(u"Help");  // another one: fades out first
    EXPECT_EQ(h.state, 3);
    h.SetText(u"Quit");  // ignored while fading out
    while (h.state == 3) h.Update(1);
    EXPECT_EQ(h.state, 0);
    EXPECT_EQ(h.alpha, 0);
    EXPECT_EQ(h.text, u"Options");  // the new text waits for the next report
    h.SetText(u"Help");
    EXPECT_EQ(h.state, 1);
    EXPECT_EQ(h.text, u"Help");
}

// ---------------------------------------------------------------- statues

class StatueTest : public MenuTest {};

TEST_F(StatueTest, PupilsFollowANearMouseByAtMostThreePixels) {
    auto s = TStatue::Create("left");
    WidgetManager->AddWidget(s);
    struct Case {
        float mx, my;
        bool tracked;
    };
    const Case cases[] = {
        {139, 392, true}, {139 + 150, 392, true}, {139 + 151, 392, false}, {139, 392 - 100, true},
        {20, 500, false}, {100, 380, true},       {140, 393, true},        {700, 100, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mx << "," << c.my);
        Frame(c.mx, c.my);
        EXPECT_EQ(s->MouseTrack, c.tracked ? 1 : 0);
        for (auto [rest, diff] : {std::pair{s->Zrachok1, s->Zrachok1Diff}, std::pair{s->Zrachok2, s->Zrachok2Diff}}) {
            const float len = std::hypot(diff.x, diff.y);
            EXPECT_LE(len, 3.0f + 1e-4f);
            if (!c.tracked) {
                EXPECT_EQ(len, 0);
                continue;
            }
            // Towards the mouse, 3 px per 200 px of distance.
            const float dx = c.mx - rest.x, dy = c.my - rest.y, d = std::hypot(dx, dy);
            EXPECT_NEAR(len, std::min(3.0f, d / 200 * 3), 1e-4);
            if (d > 0) {
                EXPECT_GT(diff.x * dx + diff.y * dy, 0);
            }
        }
    }
    EXPECT_EQ(s->_width, 0);  // never under the mouse
}

TEST_F(StatueTest, EyesBlinkForTwoHundredMilliseconds) {
    auto s = TStatue::Create("right");
    WidgetManager->AddWidget(s);
    EXPECT_EQ(s->EyePos.x, 663);
    const int64_t now = clock.Now();
    EXPECT_GE(s->BlinkStart, now + 1000);
    EXPECT_LE(s->BlinkStart, now + 10000);

    clock.clock->Set(uint32_t(s->BlinkStart - 1));
    DrawFrame();
    EXPECT_EQ(Drawn("IMAGE_MENU_EYE_ZRACHOK").size(), 2u);
    EXPECT_EQ(Drawn("IMAGE_MENU_EYE_RIGHT").size(), 1u);
    const int blink = s->BlinkStart;
    for (int t : {0, 100, 200}) {
        clock.clock->Set(uint32_t(blink + t));
        DrawFrame();
        EXPECT_TRUE(Drawn("IMAGE_MENU_EYE_ZRACHOK").empty()) << t;
    }
    clock.clock->Set(uint32_t(blink + 201));
    DrawFrame();  // the blink is over; the next one is 2.5 to 10 s away
    EXPECT_EQ(Drawn("IMAGE_MENU_EYE_ZRACHOK").size(), 2u);
    EXPECT_GE(s->BlinkStart, blink + 201 + 2500);
    EXPECT_LE(s->BlinkStart, blink + 201 + 10000);
}

// ---------------------------------------------------------------- the menu

class MainMenuTest : public MenuTest {
protected:
    void SetUp() override {
        MenuTest::SetUp();
        StringTable[1] = u"about options";
        StringTable[5] = u"about the story";
        StringTable[20] = u"Player:";
        StringTable[56] = u"Welcome";
        FONT_HELP = FONT_HELP_B = std::make_shared<FixedFont>();
        CreateMenus();
        MainMenu->Show();
    }
    void TearDown() override {
        FONT_HELP = FONT_HELP_B = nullptr;
        MenuTest::TearDown();
    }
    TMainMenu& M() { return *MainMenu; }
    // Frames until the show animation has settled everything.
    void Settle() { Frames(200, 5, 5); }
};

TEST_F(MainMenuTest, CreatedOnceWithItsPartsAndTheMapHidden) {
    EXPECT_TRUE(Registered(MainMenu.get()));
    EXPECT_TRUE(Registered(StoryMenu.get()));
    EXPECT_EQ(StoryMenu->Visible, 0);
    for (auto* b : {&M().Button_MODE1, &M().Button_OPTIONS, &M().Button_SCORES, &M().Button_HELP, &M().Button_QUIT})
        ASSERT_NE(*b, nullptr);
    ASSERT_NE(M().Button_LOGO, nullptr);  // both logo pictures exist
    EXPECT_TRUE(Registered(M().UserLink.get()));
    EXPECT_EQ(M().UserLink->_width, 187);
    EXPECT_EQ(M().HelpText->MouseSensetive, 0);
    ASSERT_NE(MenuMusic, nullptr);
    EXPECT_EQ(Count("SOUND_MENU_BACK_SONG"), 1);
    EXPECT_EQ(hooks::MenuMusic(), MenuMusic);
    EXPECT_EQ(TStoryMenu::Points.size(), 28u);
}

TEST_F(MainMenuTest, WithoutLogoPicturesThereIsNoLogoButton) {
    WidgetManager = std::make_shared<TWidgetmanager>();
    IMAGE_ORV_LOGO_A = nullptr;
    CreateMenus();
    EXPECT_EQ(M().Button_LOGO, nullptr);
    M().DePress(TMainMenu::Button_LOGO_ID);  // no website.url here: nothing happens
}

TEST_F(MainMenuTest, ShowAnimationRaisesTheFrameThenFliesTheButtonsIn) {
    EXPECT_EQ(M().IMAGE_FRAME_Y, 650);
    EXPECT_EQ(M().IMAGE_LOGO_Y, -675);
    EXPECT_EQ(M().Button_MODE1->_x, -512);
    EXPECT_EQ(M().Button_QUIT->_x, 1332);
    EXPECT_EQ(int(M().UserLink->_y), 900);

    // The buttons wait until the frame passes y 400, which plays the sound once.
    int frames = 0;
    while (M().IMAGE_FRAME_Y >= 400) {
        EXPECT_EQ(Count("SOUND_MENU_MAIN_OPEN"), 0);
        EXPECT_EQ(M().Button_OPTIONS->_x, -810);
        Frame(5, 5);
        ASSERT_LT(++frames, 100);
    }
    EXPECT_EQ(Count("SOUND_MENU_MAIN_OPEN"), 1);
    EXPECT_EQ(M().MainMenuUpdater->Stage, 2);
    EXPECT_GT(M().Button_OPTIONS->_x, -810);  // moving in the same frame
    EXPECT_EQ(int(M().UserLink->_y), int(M().IMAGE_FRAME_Y + 355));
    EXPECT_FLOAT_EQ(M().HelpText->_y, M().IMAGE_FRAME_Y + 125);

    // The frame rings around 165 with a bounce starting 18 below it.
    float deepest = 0;
    bool arrived = false;
    for (int i = 0; i < 200; ++i) {
        Frame(5, 5);
        if (M().IMAGE_FRAME_Y == 165) arrived = true;
        if (arrived) deepest = std::max(deepest, M().IMAGE_FRAME_Y);
    }
    EXPECT_FLOAT_EQ(deepest, 183);
    EXPECT_EQ(Count("SOUND_MENU_MAIN_OPEN"), 1);
    // Everything settled where gui.xml put it.
    EXPECT_EQ(M().IMAGE_FRAME_Y, 165);
    EXPECT_EQ(M().IMAGE_LOGO_Y, 0);
    EXPECT_EQ(M().Button_MODE1->_x, 400 - 120);
    EXPECT_EQ(M().Button_OPTIONS->_x, 198);
    EXPECT_EQ(M().Button_HELP->_x, 198);
    EXPECT_EQ(M().Button_SCORES->_x, 452);
    EXPECT_EQ(M().Button_QUIT->_x, 452);
    EXPECT_EQ(int(M().UserLink->_y), 165 + 355);
    // Free play on the sand panel: under the two lines of the help text,
    // above the Help and Quit buttons that reach into the panel.
    const TWidget& free = *M().FreePlayLink;
    EXPECT_EQ(free._x, M().UserLink->_x);
    EXPECT_GE(free._y, M().HelpText->_y + 50 + 2 * 20);
    EXPECT_LE(free._y + float(free._height), M().Button_HELP->_y);
    EXPECT_EQ(M().MainMenuUpdater->IsShowing(), 1);
}

TEST_F(MainMenuTest, DrawsTheLandscapeFrameLogoAndPlayer) {
    Settle();
    Frame(5, 5, true);
    auto frame = Drawn("IMAGE_MENU_FRAME");
    ASSERT_EQ(frame.size(), 1u);
    EXPECT_EQ(frame[0]->x, 400 - 461 / 2);
    EXPECT_EQ(frame[0]->y, 165);
    auto logo = Drawn("IMAGE_MENU_LOGO");
    ASSERT_EQ(logo.size(), 2u);  // shadow, then the logo
    EXPECT_FLOAT_EQ(logo[0]->state.alpha, 0.4f);
    EXPECT_EQ(logo[0]->state.r, 60);
    EXPECT_EQ(logo[0]->y, 2);
    EXPECT_FLOAT_EQ(logo[1]->state.alpha, 1);
    auto sun = Drawn("IMAGE_MENU_SUN");
    ASSERT_EQ(sun.size(), 1u);
    EXPECT_FLOAT_EQ(sun[0]->state.scaleX, 2.5f);
    EXPECT_FLOAT_EQ(sun[0]->state.rotation, float((clock.Now() / 50) % 360));
    EXPECT_EQ(Drawn("IMAGE_MENU_BACK_LAYER1").size(), 1u);
    EXPECT_NE(DrawnText().find(u"Player: Ann"), std::u16string::npos);

    CurrentUser = nullptr;  // no profile, no name line
    Frame(5, 5, true);
    EXPECT_EQ(DrawnText().find(u"Player:"), std::u16string::npos);
}

// Once the menu holds still its landscape, frame, logo and player's line are
// drawn from one kept picture, with the animals drawn again inside their own
// rectangles; what the picture shows changing composes it again.
TEST_F(MainMenuTest, KeepsItsStillLayersUntilWhatTheyShowChanges) {
    Settle();
    auto cached = [&] { return Drawn("layer cache").size(); };
    auto playerLine = [&] { return DrawnText().find(u"Player: ") != std::u16string::npos; };
    Frame(5, 5, true);  // first frame at rest: drawn whole
    EXPECT_EQ(cached(), 0u);
    EXPECT_TRUE(playerLine());
    Frame(5, 5, true);  // held still: composed and kept
    EXPECT_EQ(cached(), 0u);
    for (int i = 0; i < 3; ++i) {
        Frame(5, 5, true);
        EXPECT_EQ(cached(), 1u);
        for (const char* animal : {"IMAGE_MENU_ANIMAL_1", "IMAGE_MENU_ANIMAL_2", "IMAGE_MENU_ANIMAL_3"})
            EXPECT_GE(Drawn(animal).size(), 1u) << animal;
        // Each redraw of the landscape is confined to what the sun and the animals reach.
        for (const plat::DrawCall* c : Drawn("IMAGE_MENU_BACK"))
            EXPECT_LT(c->state.viewport.w * c->state.viewport.h, 800 * 600 / 3);
    }

    CurrentUser->name = u"Bea";  // another name under the same profile
    Frame(5, 5, true);
    EXPECT_EQ(cached(), 0u);
    EXPECT_NE(DrawnText().find(u"Player: Bea"), std::u16string::npos);
    Frames(2, 5, 5);
    Frame(5, 5, true);
    Frame(5, 5, true);
    EXPECT_EQ(cached(), 1u);

    plat::InvalidateLayerCaches();  // e.g. another language
    Frame(5, 5, true);
    EXPECT_EQ(cached(), 0u);
    EXPECT_TRUE(playerLine());
}

TEST_F(MainMenuTest, HideAnimationGoesByStagesThenOpensTheMap) {
    Settle();
    sounds.clear();
    M().DePress(TMainMenu::Button_MODE1_ID);
    EXPECT_EQ(Count("SOUND_MENU_MAIN_CLOSE"), 1);
    auto& u = *M().MainMenuUpdater;
    EXPECT_EQ(u.IsHiding(), 1);
    int lastStage = 1;
    for (int i = 0; i < 400 && M().Visible; ++i) {
        const float options = M().Button_OPTIONS->_x, help = M().Button_HELP->_x, logo = M().IMAGE_LOGO_Y,
                    frame = M().IMAGE_FRAME_Y;
        const int before = u.Stage;
        Frame(5, 5);
        const int stage = u.Stage;
        EXPECT_GE(stage, before);
        // Nothing moves before its stage (a stage may begin within the frame).
        if (stage < 2) {
            EXPECT_EQ(M().Button_OPTIONS->_x, options);
        }
        if (stage < 3) {
            EXPECT_EQ(M().Button_HELP->_x, help);
        }
        if (stage < 4) {
            EXPECT_EQ(M().IMAGE_LOGO_Y, logo);
        }
        if (stage < 5) {
            EXPECT_EQ(M().IMAGE_FRAME_Y, frame);
        }
        lastStage = std::max(lastStage, u.Stage);
    }
    EXPECT_EQ(lastStage, 5);
    EXPECT_EQ(M().Visible, 0);
    EXPECT_EQ(M().Button_MODE1->Visible, 0);
    EXPECT_EQ(StoryMenu->Visible, 1);
    EXPECT_EQ(Count("SOUND_MENU_MAP_OPEN"), 1);
    EXPECT_EQ(M().IMAGE_FRAME_Y, 650);
    EXPECT_EQ(int(M().UserLink->_y), 650 + 385);  // off screen, not hidden
    EXPECT_GT(M().FreePlayLink->_y, 600.0f);

    // "back" on the map brings the menu in again from the start.
    StoryMenu->DePress(TStoryMenu::Button_BACK_ID);
    EXPECT_EQ(StoryMenu->Visible, 0);
    EXPECT_EQ(M().Visible, 1);
    EXPECT_EQ(M().IMAGE_FRAME_Y, 650);
    EXPECT_EQ(M().MainMenuUpdater->IsShowing(), 1);
}

TEST_F(MainMenuTest, LeavingDuringTheShowStartsFromWhereThingsAre) {
    Frames(8, 5, 5);
    const float frame = M().IMAGE_FRAME_Y;
    ASSERT_LT(frame, 650);
    ASSERT_GT(frame, 165);
    M().DePress(TMainMenu::Button_MODE1_ID);
    EXPECT_EQ(M().IMAGE_FRAME_Y, frame);
    // The buttons and logo are still far off, so every earlier stage is over
    // at once and the frame sinks from where it was.
    Frame(5, 5);
    EXPECT_EQ(M().MainMenuUpdater->Stage, 5);
    EXPECT_GT(M().IMAGE_FRAME_Y, frame);
    EXPECT_LT(M().IMAGE_FRAME_Y, frame + 10);
    for (int i = 0; i < 400 && M().Visible; ++i) Frame(5, 5);
    EXPECT_EQ(StoryMenu->Visible, 1);
}

TEST_F(MainMenuTest, KeysHAndSHideAndShow) {
    Settle();
    input.KeyDown('H');
    Frame(5, 5);
    input.KeyUp('H');
    EXPECT_EQ(M().MainMenuUpdater->IsHiding(), 1);
    Frames(3, 5, 5);
    input.KeyDown('S');
    Frame(5, 5);
    input.KeyUp('S');
    EXPECT_EQ(M().MainMenuUpdater->IsShowing(), 1);
    EXPECT_EQ(Count("SOUND_MENU_MAIN_CLOSE"), 1);
}

TEST_F(MainMenuTest, HelpLineFollowsTheButtonUnderTheMouse) {
    Settle();
    auto& h = *M().HelpText;
    // The welcome line came in with the show.
    EXPECT_EQ(h.text, u"Welcome");
    EXPECT_EQ(h.state, 2);
    const auto& opt = *M().Button_OPTIONS;
    const float ox = opt._x + 20, oy = opt._y + 20;
    Frames(40, ox, oy);  // welcome fades out, then the options line fades in
    EXPECT_EQ(h.text, u"about options");
    EXPECT_EQ(h.state, 2);

    // Straight from options to mode1: the line fades out and stays empty
    // until a button reports the mouse again.
    const auto& mode1 = *M().Button_MODE1;
    Frame(mode1._x + 20, mode1._y + 20);
    EXPECT_EQ(h.state, 3);
    Frames(40, 5, 5);
    EXPECT_EQ(h.state, 0);
    Frames(40, mode1._x + 20, mode1._y + 20);
    EXPECT_EQ(h.text, u"about the story");

    DrawFrame();
    EXPECT_NE(DrawnText().find(u"about the story"), std::u16string::npos);
}

TEST_F(MainMenuTest, MenuMusicRestsWhileTheWindowIsInTheBackground) {
    ASSERT_NE(MenuMusic, nullptr);
    Frame(5, 5, true);
    EXPECT_FALSE(MenuMusic->Paused());
    plat::GetInput().FeedFocus(false);
    Frame(5, 5, true);
    EXPECT_TRUE(MenuMusic->Paused());
    plat::GetInput().FeedFocus(true);
    Frame(5, 5, true);
    EXPECT_FALSE(MenuMusic->Paused());
}

// The map and the song list know nothing of the main menu: their "back" is
// what the menu handed them when it was registered, and it brings the menu in.
TEST_F(MainMenuTest, BackOnTheMapAndInTheSongListShowsTheMenuAgain) {
    struct Case {
        const char* screen;
        std::function<void()> openAndGoBack;
    };
    const Case cases[] = {
        {"map",
         [] {
             StoryMenu->SetHided(0);
             StoryMenu->DePress(TStoryMenu::Button_BACK_ID);
             EXPECT_EQ(StoryMenu->Visible, 0);
         }},
        {"song list",
         [this] {
             TSongListMenuRef list = ShowSongList();
             ASSERT_TRUE(Registered(list.get()));
             list->DePress(TSongListMenu::Button_BACK_ID);
             EXPECT_FALSE(Registered(list.get()));
         }},
    };
    Settle();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.screen);
        M().SetHided(1);
        c.openAndGoBack();
        EXPECT_EQ(M().Visible, 1);
        EXPECT_EQ(M().MainMenuUpdater->IsShowing(), 1) << "it flies in again";
        Settle();
    }
}

TEST_F(MainMenuTest, QuitAsksFirstAndEndsOnTheFirstButton) {
    Settle();
    int ended = 0;
    MenuTerminate = [&] { ++ended; };
    M().DePress(TMainMenu::Button_QUIT_ID);
    std::shared_ptr<TMessageBox> box;
    for (auto& w : WidgetManager->WidgetsList)
        if (auto b = std::dynamic_pointer_cast<TMessageBox>(w)) box = b;
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->ButtonsCount, 2);
    // The exit plaque of "window_exit" is built into the box.
    bool plaque = false;
    for (auto& c : box->Widgets)
        if (auto* i = dynamic_cast<TImageWidget*>(c.get()); i && i->Image == IMAGE_EXIT_LABEL) plaque = true;
    EXPECT_TRUE(plaque);
    EXPECT_EQ(ended, 0);
    M().DePress(TMessageBox::Button_2_ID);
    EXPECT_EQ(ended, 0);
    M().DePress(TMessageBox::Button_1_ID);
    EXPECT_EQ(ended, 1);
}

class NewPlayerTest : public MenuTest {
protected:
    testsupport::InTempDir dir;
    void SetUp() override {
        MenuTest::SetUp();
        CurrentUser = nullptr;
        UserList.clear();
    }
    int NameBoxes() {
        int n = 0;
        for (auto& w : WidgetManager->WidgetsList) n += dynamic_cast<TInputBox*>(w.get()) ? 1 : 0;
        return n;
    }
};

TEST_F(NewPlayerTest, WithoutAProfileTheMenuAsksForANameUntilItGetsOne) {
    CreateMenus();
    EXPECT_EQ(NameBoxes(), 1);
    MainMenu->InputFinished(0, u"");
    EXPECT_EQ(NameBoxes(), 2);  // asked again
    EXPECT_EQ(CurrentUser, nullptr);
    MainMenu->InputFinished(0, u"Bob");
    ASSERT_NE(CurrentUser, nullptr);
    EXPECT_EQ(CurrentUser->name, u"Bob");
    EXPECT_EQ(UserList.size(), 1u);
    EXPECT_TRUE(std::filesystem::exists(dir.path / "User.dat"));
}

}  // namespace
}  // namespace menutest
