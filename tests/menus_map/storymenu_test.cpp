#include <fstream>
#include <set>

#include "menus_fixture.h"

namespace menutest {
namespace {

// ---------------------------------------------------------------- level list

TEST(LevelList, ReadsLevelsWithDefaultsAndSkipsOtherElements) {
    const std::string xml =
        "<levels>"
        "<level id=\"1\" song=\"palm\" complexity=\"2\" skin=\"dusk\" speed=\"1.25\"/>"
        "<note id=\"2\" song=\"ignored\"/>"
        "<level id=\"3\"/>"
        "<level id=\"4\" speed=\"0\"/>"
        "<level id=\"5\" speed=\"-2\"/>"
        "<level id=\"1\" song=\"second\"/>"
        "</levels>";
    ASSERT_EQ(LoadLevels(xml), 5);
    const auto& l = TStoryMenu::LevelList;
    EXPECT_EQ(l[0]->song, "palm");
    EXPECT_EQ(l[0]->complexity, 2);
    EXPECT_EQ(l[0]->Skin, "dusk");
    EXPECT_FLOAT_EQ(l[0]->speed, 1.25f);
    // Missing attributes take their defaults; a speed of 0 (or missing, or
    // one that would run the notes backwards) is the normal speed.
    EXPECT_EQ(l[1]->id, 3);
    EXPECT_EQ(l[1]->song, "");
    EXPECT_EQ(l[1]->complexity, 0);
    EXPECT_EQ(l[1]->Skin, "");
    EXPECT_FLOAT_EQ(l[1]->speed, 1.0f);
    EXPECT_FLOAT_EQ(l[2]->speed, 1.0f);
    EXPECT_FLOAT_EQ(l[3]->speed, 1.0f);

    // Look-up by id takes the first entry; an unknown id gives none.
    EXPECT_EQ(TStoryMenu::GetLevelById(1)->song, "palm");
    EXPECT_EQ(TStoryMenu::GetLevelById(2), nullptr);
    EXPECT_EQ(TStoryMenu::GetLevelById(0), nullptr);
    TStoryMenu::LevelList.clear();
}

TEST(LevelList, MissingOrEmptyFileGivesNoLevels) {
    LoadLevels(LevelsXml(1, 3));
    EXPECT_EQ(TStoryMenu::LoadLevelList("/nonexistent/levels.xml"), 0);
    EXPECT_TRUE(TStoryMenu::LevelList.empty());  // replaced, not kept
    EXPECT_EQ(LoadLevels("<levels/>"), 0);
    EXPECT_EQ(LoadLevels("not xml at all"), 0);
}

TEST(LevelList, TheRealStoryHasEveryLevel) {
    const std::string data = testsupport::DataDir();
    if (data.empty() || !std::filesystem::exists(data + "/media/levels.xml")) GTEST_SKIP() << "no content pack";
    ASSERT_EQ(TStoryMenu::LoadLevelList(data + "/media/levels.xml"), 28);
    for (int id = 1; id <= 28; ++id) {
        auto l = TStoryMenu::GetLevelById(id);
        ASSERT_NE(l, nullptr) << id;
        EXPECT_FALSE(l->song.empty()) << id;
        EXPECT_FALSE(l->Skin.empty()) << id;
        EXPECT_GT(l->speed, 0) << id;
    }
    TStoryMenu::LevelList.clear();
}

// ---------------------------------------------------------------- the map by progress

TEST(StoryTotems, CountFollowsTheCurrentLevel) {
    const std::pair<int, int> cases[] = {{1, 1},  {3, 1},  {4, 2},  {8, 2},  {9, 3},  {13, 4}, {16, 5},
                                         {18, 6}, {20, 7}, {21, 7}, {22, 8}, {25, 8}, {26, 9}, {29, 9}};
    for (auto [level, n] : cases) EXPECT_EQ(StoryTotemCount(level), n) << level;
}

class MapTest : public MenuTest {};

TEST_F(MapTest, PointsTotemsAndMarkerFollowTheProfile) {
    struct Case {
        int level;
        int normal, marker, locked, totems;
    };
    // New profile; the middle of the story; the story finished.
    const Case cases[] = {{1, 0, 1, 27, 1}, {13, 12, 1, 15, 4}, {29, 28, 0, 0, 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        MakeMap(c.level);
        Frame(5, 5, true);
        EXPECT_EQ(int(Drawn("IMAGE_STORY_POINT").size()), c.normal);
        EXPECT_EQ(int(Drawn("IMAGE_STORY_STAR").size()), c.marker);
        EXPECT_EQ(int(Drawn("IMAGE_STORY_LOCKED").size()), c.locked);
        // Three stars under every open point, none under locked ones.
        EXPECT_EQ(int(Drawn("IMAGE_STORY_LEVELSTAR").size()), 3 * (c.normal + c.marker));
        int totems = 0;
        for (int k = 1; k <= 9; ++k) totems += int(Drawn("IMAGE_STORY_00" + std::to_string(k)).size());
        EXPECT_EQ(totems, c.totems);
        for (const auto& p : TStoryMenu::Points) {
            EXPECT_EQ(p->locked, p->num > c.level ? 1 : 0) << p->num;
            EXPECT_EQ(p->Star, p->num == c.level ? 1 : 0) << p->num;
        }
        WidgetManager = std::make_shared<TWidgetmanager>();
    }
}

TEST_F(MapTest, PointsAreLaidOutInLevelOrder) {
    MakeMap(1);
    ASSERT_EQ(TStoryMenu::Points.size(), 28u);
    const auto& p1 = TStoryMenu::Points.front();
    const auto& p28 = TStoryMenu::Points.back();
    EXPECT_EQ(p1->num, 1);
    EXPECT_EQ(p1->_x, 274);
    EXPECT_EQ(p1->_y, 364);
    EXPECT_EQ(p1->_width, 24);  // the size of IMAGE_STORY_POINT
    EXPECT_EQ(p28->num, 28);
    EXPECT_EQ(p28->_x, 469);
    EXPECT_EQ(p28->_y, 215);
    // The marker is centred on its point.
    Frame(5, 5, true);
    auto star = Drawn("IMAGE_STORY_STAR");
    ASSERT_EQ(star.size(), 1u);
    EXPECT_EQ(star[0]->x, 12);
    EXPECT_EQ(star[0]->y, 12);
    EXPECT_EQ(star[0]->state.originX, 274);
}

TEST_F(MapTest, LevelStarsDimFromTheFirstMissingOne) {
    auto& data = *CurrentUser->GameData;
    data.SetLevelStars(1, 2);
    data.SetLevelStars(2, 0);
    data.SetLevelStars(3, 3);
    MakeMap(5);  // showing the map reads the stars
    Frame(5, 5, true);
    auto stars = Drawn("IMAGE_STORY_LEVELSTAR");
    ASSERT_EQ(stars.size(), 15u);
    const float expected[3][3] = {{1, 1, 0.5f}, {0.5f, 0.5f, 0.5f}, {1, 1, 1}};
    for (int p = 0; p < 3; ++p)
        for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(stars[size_t(p * 3 + i)]->state.alpha, expected[p][i]) << p << i;
    EXPECT_EQ(stars[0]->x, 12 - 12);
    EXPECT_EQ(stars[1]->y, 12 - 10);
}

TEST_F(MapTest, HoveringAnOpenPointMakesOneBurstPerVisit) {
    auto map = MakeMap(1);
    const float px = 286, py = 376;  // centre of point 1
    Frame(px, py, true);
    Frame(px, py, true);
    ASSERT_EQ(map->Emitters.size(), 1u);
    auto first = map->Emitters[0];
    EXPECT_EQ(Drawn("IMAGE_STORY_HIGHLIGHT").size(), 1u);
    EXPECT_EQ(Drawn("IMAGE_STORY_HIGHLIGHT")[0]->state.blend, plat::BLEND_LIGHT);
    EXPECT_EQ(Drawn("IMAGE_STORY_HIGHLIGHT")[0]->state.g, 255);
    EXPECT_EQ(Drawn("IMAGE_STORY_HIGHLIGHT")[0]->state.r, 0);

    Frame(10, 10, true);  // leaving stops the burst; it fades out by itself
    EXPECT_EQ(first->GenerationStop, 1);
    EXPECT_TRUE(Drawn("IMAGE_STORY_HIGHLIGHT").empty());

    Frame(px, py, true);  // re-entering makes a new one
    ASSERT_FALSE(map->Emitters.empty());
    EXPECT_NE(map->Emitters.back(), first);
    EXPECT_EQ(map->Emitters.back()->GenerationStop, 0);

    // A locked point neither lights up nor bursts.
    Frame(10, 10, true);
    const size_t before = map->Emitters.size();
    Frame(317, 365, true);  // point 2, locked
    Frame(317, 365, true);
    EXPECT_TRUE(Drawn("IMAGE_STORY_HIGHLIGHT").empty());
    size_t generating = 0;
    for (auto& e : map->Emitters) generating += e->GenerationStop ? 0 : 1;
    EXPECT_EQ(generating, 0u);
    EXPECT_LE(map->Emitters.size(), before);
}

// The note beside a point under the pointer: an open level's number, song,
// style and difficulty, best score and stars; a locked level's number only.
TEST_F(MapTest, APointUnderThePointerTellsWhatItsLevelIs) {
    auto font = std::make_shared<FixedFont>();
    FONT_HELP = FONT_HELP_B = font;
    if (StringTable.size() < 900) StringTable.resize(900);
    StringTable[702] = u"Easy";
    StringTable[721] = u"Level %s";
    StringTable[722] = u"Locked";
    StringTable[723] = u"Best: %s";
    StringTable[819] = u"Right-click to practise";
    StringTable[732] = u"Reggae";
    // Level 1's song has a song.ini; level 2's folder has none.
    std::filesystem::create_directories("media/songs/song1");
    std::ofstream("media/songs/song1/song.ini") << "[song]\nname = Harbour Lights\ngenre = reggae\n";
    CurrentUser->GameData->SetHiScore(1, 12345);
    CurrentUser->GameData->SetLevelStars(1, 2);
    MakeMap(3);

    struct Case {
        float x, y;
        std::u16string text;  // everything the note says, in drawing order
        int stars;            // lit stars on the note (-1: none drawn)
    };
    const Case cases[] = {
        {286, 376, u"Level 1Harbour LightsReggae, EasyBest: 12345Right-click to practise", 2},
        {317, 365, u"Level 2Song2EasyBest: 0Right-click to practise", 0},
        {400, 294, u"Level 4Locked", -1},
        {10, 10, u"", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        Frame(c.x, c.y, true);
        Frame(c.x, c.y, true);
        EXPECT_EQ(plat::Utf16To8(DrawnText()), plat::Utf16To8(c.text));
        // The note's three stars come after the points' own, at their size or dimmed.
        auto stars = Drawn("IMAGE_STORY_LEVELSTAR");
        const size_t points = 3 * 3;  // three open points, three stars each
        ASSERT_EQ(stars.size(), points + (c.stars < 0 ? 0 : 3));
        for (int i = 0; c.stars >= 0 && i < 3; ++i)
            EXPECT_FLOAT_EQ(stars[points + size_t(i)]->state.alpha, i < c.stars ? 1.0f : 0.3f) << i;
    }
    // It goes away with the map.
    Frame(286, 376, true);
    StoryMenu->SetHided(1);
    DrawFrame();
    EXPECT_EQ(DrawnText(), u"");
    FONT_HELP = FONT_HELP_B = nullptr;
}

TEST_F(MapTest, WaterSplashesAppearAtTheirPlacesEverySecondOrSo) {
    auto map = MakeMap(1);
    std::set<std::pair<int, int>> places;
    int spawned = 0;
    int lastSpawn = -1;
    for (int i = 0; i < 2000; ++i) {
        Frame(5, 5);
        if (map->NextWaterEffectTime != lastSpawn) {
            if (lastSpawn >= 0) {
                // The next one is 700..2000 ms after this one was made.
                const int gap = map->NextWaterEffectTime - int(GameTime);
                EXPECT_GE(gap, 700);
                EXPECT_LE(gap, 2000);
            }
            lastSpawn = map->NextWaterEffectTime;
            ++spawned;
            ASSERT_FALSE(map->WaterEmitters.empty());
            const auto& e = map->WaterEmitters.back();
            places.insert({int(e->x), int(e->y)});
        }
    }
    EXPECT_GT(spawned, 15);
    const std::set<std::pair<int, int>> allowed = {{281, 374}, {366, 320}, {357, 211}, {222, 150}, {178, 86},
                                                   {238, 80},  {347, 52},  {404, 121}, {531, 149}};
    for (auto& p : places) EXPECT_TRUE(allowed.count(p)) << p.first << "," << p.second;
    EXPECT_GT(places.size(), 4u);
}

TEST_F(MapTest, SplashesGoOnAfterALevelRestartedTheGameClock) {
    auto map = MakeMap(1);
    GameClock.Set(300000);  // five minutes in the menus
    Frames(200, 5, 5);
    const size_t before = map->WaterEmitters.size();
    ASSERT_GT(before, 0u);
    GameClock.Set(60000);  // a level started the clock again at 0 and lasted a minute
    int spawned = 0;
    int last = map->NextWaterEffectTime;
    for (int i = 0; i < 300; ++i) {  // five seconds
        Frame(5, 5);
        if (map->NextWaterEffectTime != last) ++spawned;
        last = map->NextWaterEffectTime;
    }
    EXPECT_GE(spawned, 2) << "no splash for minutes after a level";
}

TEST_F(MapTest, ShowingRefreshesStarsAndHidingTakesThePointsAlong) {
    auto map = MakeMap(3);
    EXPECT_EQ(Count("SOUND_MENU_MAP_OPEN"), 1);
    map->SetHided(1);
    EXPECT_EQ(Count("SOUND_MENU_MAP_OPEN"), 1);  // only showing plays it
    for (auto& p : TStoryMenu::Points) EXPECT_EQ(p->Visible, 0);
    EXPECT_EQ(map->BUTTON_PLAY->Visible, 0);

    CurrentUser->GameData->SetLevelStars(2, 3);
    map->SetHided(0);
    EXPECT_EQ(Count("SOUND_MENU_MAP_OPEN"), 2);
    EXPECT_EQ(TStoryMenu::Points[1]->Stars, 3);
    for (auto& p : TStoryMenu::Points) EXPECT_EQ(p->Visible, 1);
    EXPECT_EQ(map->BUTTON_BACK->Visible, 1);
}

TEST_F(MapTest, EffectsHoldStillWhileTheMapIsAway) {
    auto map = MakeMap(1);
    Frames(200, 5, 5);
    ASSERT_FALSE(map->WaterEmitters.empty());
    map->SetHided(1);
    for (auto& e : map->WaterEmitters) EXPECT_EQ(e->Pause, 1);
    clock.Advance(60000);  // a whole level later
    map->SetHided(0);
    for (auto& e : map->WaterEmitters) {
        EXPECT_EQ(e->Pause, 0);
        EXPECT_EQ(e->OldTime, int64_t(clock.Now()));  // no catch-up burst
    }
}

// ---------------------------------------------------------------- starting levels

class MapStartTest : public MenuTest {
protected:
    void SetUp() override {
        MenuTest::SetUp();
        Game = std::make_shared<TGame>();
    }
};

TEST_F(MapStartTest, ClickingAnOpenPointHandsItsLevelToPlay) {
    auto map = MakeMap(2);
    Click(286, 376);  // point 1
    ASSERT_NE(Game->LevelInfo, nullptr);
    EXPECT_EQ(Game->LevelInfo->id, 1);
    EXPECT_EQ(Game->LevelInfo->song, "song1");
    // The song folder does not exist here: the player is told and the map stays.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("song1"), std::string::npos);
    EXPECT_EQ(map->Visible, 1);
    EXPECT_EQ(TStoryMenu::Points[0]->Visible, 1);

    Game->LevelInfo = nullptr;
    Click(357, 339);  // point 3 is locked
    EXPECT_EQ(Game->LevelInfo, nullptr);
    EXPECT_EQ(messages.size(), 1u);
}

TEST_F(MapStartTest, APressTakenBackBySlidingOffAPointStartsNothing) {
    auto map = MakeMap(2);
    input.Press(1);
    Frame(286, 376);  // pressed on point 1
    Frame(600, 500);  // slid off the point
    input.Release(1);
    Frame(600, 500);
    EXPECT_EQ(Game->LevelInfo, nullptr);
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(map->Visible, 1);
    // Back over it before the release, it is a click after all.
    input.Press(1);
    Frame(286, 376);
    Frame(600, 500);
    Frame(286, 376);
    input.Release(1);
    Frame(286, 376);
    ASSERT_NE(Game->LevelInfo, nullptr);
    EXPECT_EQ(Game->LevelInfo->id, 1);
}

TEST_F(MapStartTest, PlayStartsTheCurrentLevel) {
    auto map = MakeMap(5);
    map->DePress(TStoryMenu::Button_PLAY_ID);
    ASSERT_NE(Game->LevelInfo, nullptr);
    EXPECT_EQ(Game->LevelInfo->id, 5);
    EXPECT_EQ(CurrentUser->GameData->CurrentLevel, 5);
}

TEST_F(MapStartTest, PlayAfterTheLastLevelPicksAnyLevelButTheFirst) {
    auto map = MakeMap(29);
    plat::SeedRnd(1234);
    std::set<int> seen;
    for (int i = 0; i < 500; ++i) {
        Game->LevelInfo = nullptr;
        map->DePress(TStoryMenu::Button_PLAY_ID);
        ASSERT_NE(Game->LevelInfo, nullptr);
        seen.insert(Game->LevelInfo->id);
    }
    EXPECT_EQ(*seen.begin(), 2);
    EXPECT_EQ(*seen.rbegin(), 28);
    EXPECT_EQ(seen.size(), 27u);
    EXPECT_EQ(CurrentUser->GameData->CurrentLevel, 29);  // play never changes progress
    Frame(5, 5, true);
    EXPECT_TRUE(Drawn("IMAGE_STORY_LOCKED").empty());
}

TEST_F(MapStartTest, ALevelMissingFromTheListIsNotStarted) {
    auto map = MakeMap(5);
    std::string xml = "<levels>";
    for (int i = 1; i <= 28; ++i)
        if (i != 3) xml += "<level id=\"" + std::to_string(i) + "\" song=\"s\" skin=\"dusk\"/>";
    LoadLevels(xml + "</levels>");
    EXPECT_FALSE(map->StartLevel(3));
    EXPECT_EQ(Game->LevelInfo, nullptr);
    EXPECT_EQ(map->Visible, 1);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("3"), std::string::npos);
    EXPECT_EQ(Count("SOUND_MENU_MAP_OPEN"), 1);  // the map never left
}

}  // namespace
}  // namespace menutest
