// The whole story, played like a player plays it: the program starts in a
// fresh folder with no profile, the name box asks for a name, the main menu's
// "play" leads to the map, the map's "play" starts level 1, and from there
// each results window counts to its end before "next" starts the following
// level. After level 28 "next" opens the end-of-story window, whose "ok" leads
// back to the map, where "play" now picks any level but the first.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <set>

#include "base/globals.h"
#include "bot.h"
#include "game/level.h"
#include "harness.h"
#include "menus/ingame.h"
#include "menus/mainmenu.h"
#include "menus/prizes.h"
#include "menus/profiles.h"
#include "menus/results.h"
#include "menus/storymenu.h"
#include "menus/users.h"
#include "platform/input.h"
#include "platform/stream.h"
#include "platform/text.h"
#include "program.h"
#include "support.h"

using namespace sim;

namespace {

constexpr bool kAsan = testsupport::kUnderAsan;

// Frames per second of the story runs. 60 is what most players' screens
// give; RI_STORY_HZ overrides it (to try other rates by hand).
int StoryHz() {
    const char* s = std::getenv("RI_STORY_HZ");
    const int hz = s ? std::atoi(s) : 0;
    return hz > 0 ? hz : 60;
}

// One program per process, in a folder of its own that lives as long as the process.
Program* TheProgram(std::string* why) {
    static std::unique_ptr<testsupport::TempDir> dir;
    static std::unique_ptr<Program> program;
    static std::string error;
    if (!program && error.empty()) {
        const std::string data = testsupport::DataDir();
        if (data.empty()) {
            error = "no content pack (build the content target)";
        } else {
            dir = std::make_unique<testsupport::TempDir>();
            if (!PrepareWorkDir(data, dir->path.string())) {
                error = "cannot prepare a working folder in " + dir->path.string();
            } else {
                program = std::make_unique<Program>();
                if (!program->Boot(dir->path.string())) error = "the start-up stopped";
            }
        }
    }
    if (why) *why = error;
    return error.empty() ? program.get() : nullptr;
}

TWidget* UserLink() {
    for (const TWidgetRef& w : WidgetManager->WidgetsList)
        if (auto* l = dynamic_cast<THyperLink*>(w.get()); l && l->ID == TMainMenu::USER_LINK_ID && w->Visible) return l;
    return nullptr;
}

// A new profile of that name becomes the current one: through the name box
// when the game has none yet, else from the main menu's player list.
void NewProfile(Program& p, const std::u16string& name) {
    if (!p.Find<TInputBox>()) {
        // Back to the main menu from wherever the last test left the game.
        if (Game && Game->Visible && !p.Find<TLevelComplete>()) {
            p.Key(plat::KEY_ESCAPE);
            auto* pause = p.Find<TInGameMenu>();
            ASSERT_NE(pause, nullptr) << "Esc opens the pause menu";
            ASSERT_TRUE(p.Click(Program::Button(pause, TInGameMenu::Button_EXIT_TO_MENU_ID)));
        }
        if (auto* results = p.Find<TLevelComplete>()) {
            ASSERT_TRUE(p.Click(Program::Button(results, TLevelComplete::Button_MENU_ID)));
        }
        if (auto* over = p.Find<TGameOver>()) {
            ASSERT_TRUE(p.Click(Program::Button(over, TGameOver::Button_OK_ID)));
        }
        if (StoryMenu && StoryMenu->Visible) {
            ASSERT_TRUE(p.Click(StoryMenu->BUTTON_BACK.get()));
        }
        WaitForMainMenu(p);
        ASSERT_TRUE(p.Click(UserLink())) << "the change-player link";
        auto* list = p.Find<TUserOptions>();
        ASSERT_NE(list, nullptr);
        ASSERT_TRUE(p.Click(Program::Button(list, TUserOptions::Button_NEW_ID)));
        ASSERT_NE(p.Find<TInputBox>(), nullptr);
        p.Type(name + u"\r");
        ASSERT_TRUE(p.Click(Program::Button(list, TUserOptions::Button_OK_ID)));
    } else {
        p.Type(name + u"\r");
    }
    ASSERT_EQ(p.Find<TInputBox>(), nullptr);
    ASSERT_NE(CurrentUser, nullptr);
    ASSERT_EQ(CurrentUser->name, name);
    ASSERT_EQ(CurrentUser->GameData->CurrentLevel, 1);
}

struct Story {
    std::vector<StoryLevel> levels;
    int replayLevel = 0;  // what "play" started after the end of the story
    double cpuSeconds = 0;
    uint64_t frames = 0;
};

// From the main menu through all the levels, the end-of-story window and the map's "play".
void PlayStory(Program& p, BotMode mode, Story& story) {
    const std::clock_t c0 = std::clock();
    const uint64_t f0 = p.frames;
    WaitForMainMenu(p);
    ASSERT_TRUE(p.Click(MainMenu->Button_MODE1.get())) << "the main menu's play";
    ASSERT_TRUE(p.Until([] { return StoryMenu && StoryMenu->Visible; }, 10000)) << "the map comes up";
    ASSERT_TRUE(p.Click(StoryMenu->BUTTON_PLAY.get()));
    ASSERT_TRUE(Game && Game->Visible) << "the map's play starts a level";
    ASSERT_EQ(Game->LevelInfo->id, 1);

    Bot bot(mode, 1);
    for (int id = 1; id <= LevelsCount; ++id) {
        SCOPED_TRACE("level " + std::to_string(id));
        ASSERT_TRUE(Game->Visible);
        ASSERT_EQ(Game->LevelInfo->id, id);
        StoryLevel level;
        ASSERT_TRUE(PlayLevelToResults(p, bot, StoryHz(), level)) << "the level ends with its results";
        story.levels.push_back(level);
        auto* results = p.Find<TLevelComplete>();
        ASSERT_NE(results, nullptr);
        EXPECT_EQ(results->FinalLevel, id == LevelsCount ? 1 : 0);
        ASSERT_TRUE(p.Click(Program::Button(results, TLevelComplete::Button_NEXT_ID)));
    }
    auto* over = p.Find<TGameOver>();
    ASSERT_NE(over, nullptr) << "the end-of-story window after the last level";
    // The last level waits, paused, behind it until "ok".
    EXPECT_TRUE(Game->Visible);
    ASSERT_TRUE(p.Click(Program::Button(over, TGameOver::Button_OK_ID)));
    ASSERT_TRUE(StoryMenu->Visible) << "its ok leads back to the map";
    for (const auto& point : TStoryMenu::Points) {
        EXPECT_EQ(point->locked, 0) << point->num;
        EXPECT_EQ(point->Star, 0) << "no current-level marker after the story: " << point->num;
        EXPECT_EQ(point->Stars, CurrentUser->GameData->GetLevelStars(point->num)) << point->num;
    }
    ASSERT_TRUE(p.Click(StoryMenu->BUTTON_PLAY.get()));
    ASSERT_TRUE(Game->Visible);
    story.replayLevel = Game->LevelInfo->id;
    p.Frames(60);  // it runs
    story.cpuSeconds = double(std::clock() - c0) / CLOCKS_PER_SEC;
    story.frames = p.frames - f0;
}

// The profiles file in the working folder, read into fresh objects.
std::vector<TUserRef> ProfilesOnDisk() {
    std::vector<TUserRef> users;
    std::vector<uint8_t> bytes;
    if (!plat::ReadFileBytes(kUserFile, bytes)) return users;
    const TUserRef keep = CurrentUser;  // Load marks the current profile
    plat::MemoryStream in(bytes);
    const int32_t count = in.ReadInt();
    for (int32_t i = 0; i < count; ++i) {
        auto u = std::make_shared<TUser>();
        if (!u->Load(in)) break;
        users.push_back(u);
    }
    CurrentUser = keep;
    return users;
}

void Report(const char* name, const Story& s) {
    std::printf("%s story at %d Hz: %.1f s CPU, %llu frames\n", name, StoryHz(), s.cpuSeconds,
                static_cast<unsigned long long>(s.frames));
    std::printf("  level stars accuracy   score  CPU s  resident MB\n");
    for (const StoryLevel& l : s.levels)
        std::printf("  %5d %5d %7d%% %7d %6.2f %8.1f\n", l.id, l.stat.StarsForLevel, l.stat.Accuracy,
                    l.stat.Notes + l.stat.Stars + l.stat.Frets + l.stat.Melodies, l.cpuSeconds,
                    double(l.residentBytes) / (1024.0 * 1024.0));
    if (CurrentUser) {
        std::printf("  prizes:");
        for (const auto& prize : CurrentUser->GameData->Prizes) std::printf(" %s", plat::Utf16To8(prize).c_str());
        std::printf("\n");
    }
    std::fflush(stdout);
}

// Growth of the resident set from the end of level 3 to the end of the last
// level. The first levels load what stays for the whole run (sound decoders,
// font caches, the first skins' pictures); after that a level must give back
// what it took, and only the pictures of skins met for the first time stay.
// Measured at 60 Hz: 45.7 MB after level 3 and 52.0 MB after level 28 in a
// release build (+6.3 MB, the two later skins arriving at levels 8 and 15);
// 494 and 500 MB with AddressSanitizer (+6.2 MB; its quarantine of freed
// blocks fills during the first two levels). 20 MB leaves room for a skin or
// two more, while a level that kept even a fraction of its song or its chart
// would pass it well before level 28.
uint64_t GrowthLimitBytes() { return uint64_t(20) * 1024 * 1024; }

void CheckStoryBasics(const Story& s, Program& p) {
    ASSERT_EQ(int(s.levels.size()), LevelsCount);
    ASSERT_NE(CurrentUser, nullptr);
    const TGameData& data = *CurrentUser->GameData;
    EXPECT_EQ(data.CurrentLevel, LevelsCount + 1);
    for (const StoryLevel& l : s.levels) {
        SCOPED_TRACE("level " + std::to_string(l.id));
        EXPECT_EQ(l.currentLevel, l.id + 1) << "each level unlocks the next";
        EXPECT_EQ(l.profileStars, l.stat.StarsForLevel) << "the profile keeps the level's stars";
        EXPECT_EQ(data.GetLevelStars(l.id), l.stat.StarsForLevel);
        EXPECT_EQ(data.GetHiScore(l.id), l.stat.Notes + l.stat.Stars + l.stat.Frets + l.stat.Melodies);
    }
    EXPECT_GE(s.replayLevel, 2) << "after the story, play picks a level from 2 to 28";
    EXPECT_LE(s.replayLevel, LevelsCount);
    EXPECT_TRUE(p.log.fatal.empty());
    EXPECT_TRUE(p.log.fatalResources.empty());
    EXPECT_TRUE(p.log.levelFailed.empty());

    // Every prize the play earned is the profile's, and no other.
    std::set<std::string> expected;
    for (const StoryLevel& l : s.levels) expected.insert(l.prizesExpected.begin(), l.prizesExpected.end());
    std::set<std::string> owned;
    for (const auto& name : data.Prizes) owned.insert(plat::Utf16To8(name));
    EXPECT_EQ(owned, expected);
    EXPECT_EQ(owned.size(), data.Prizes.size()) << "each prize is stored once";

    // The file on disk holds the same progress.
    const std::vector<TUserRef> disk = ProfilesOnDisk();
    const TUserRef* mine = nullptr;
    for (const auto& u : disk)
        if (u->name == CurrentUser->name) mine = &u;
    ASSERT_NE(mine, nullptr) << "the profile is in " << kUserFile;
    const TGameData& saved = *(*mine)->GameData;
    EXPECT_EQ(saved.CurrentLevel, LevelsCount + 1);
    EXPECT_EQ(saved.Prizes, data.Prizes);
    for (int id = 1; id <= LevelsCount; ++id) {
        EXPECT_EQ(saved.GetLevelStars(id), data.GetLevelStars(id)) << id;
        EXPECT_EQ(saved.GetHiScore(id), data.GetHiScore(id)) << id;
    }

    // The resident set holds still from level to level.
    const uint64_t at3 = s.levels[2].residentBytes, atEnd = s.levels.back().residentBytes;
    EXPECT_LE(atEnd, at3 + GrowthLimitBytes()) << "grew by " << double(atEnd - at3) / 1048576.0 << " MB";
}

class StoryTest : public testing::Test {
protected:
    void SetUp() override {
        std::string why;
        program_ = TheProgram(&why);
        if (!program_) GTEST_SKIP() << why;
    }
    Program* program_ = nullptr;
};

}  // namespace

TEST_F(StoryTest, PerfectPlayerFinishesTheStoryWithEveryStarAndThePrizesPlayEarns) {
    Program& p = *program_;
    ASSERT_NO_FATAL_FAILURE(NewProfile(p, u"Perfect"));
    Story s;
    ASSERT_NO_FATAL_FAILURE(PlayStory(p, BotMode::Perfect, s));
    Report("perfect", s);
    CheckStoryBasics(s, p);
    for (const StoryLevel& l : s.levels) {
        SCOPED_TRACE("level " + std::to_string(l.id));
        EXPECT_EQ(l.stat.Accuracy, 100);
        EXPECT_EQ(l.stat.NotesCount, l.stat.NotesAll);
        EXPECT_EQ(l.stat.StarsForLevel, 3);
    }
    // The story's charts hold every prize for a player who catches everything.
    const TGameData& data = *CurrentUser->GameData;
    for (const TPrizeRef& prize : MakeAllPrizes())
        EXPECT_TRUE(data.HasPrize(plat::TypeNameOf(*prize))) << plat::TypeNameOf(*prize);
}

TEST_F(StoryTest, FairPlayerFinishesTheStoryWithFewerStars) {
    // The same paths as the perfect story; under the sanitizers (eight times
    // slower) one story is enough.
    if (kAsan) GTEST_SKIP() << "the perfect story covers the sanitizer run";
    Program& p = *program_;
    ASSERT_NO_FATAL_FAILURE(NewProfile(p, u"Fair"));
    Story s;
    ASSERT_NO_FATAL_FAILURE(PlayStory(p, BotMode::Fair, s));
    Report("fair", s);
    CheckStoryBasics(s, p);
    int stars = 0, below100 = 0;
    for (const StoryLevel& l : s.levels) {
        stars += l.stat.StarsForLevel;
        below100 += l.stat.Accuracy < 100 ? 1 : 0;
        EXPECT_GT(l.stat.Accuracy, 50) << "level " << l.id;
    }
    EXPECT_LT(stars, 3 * LevelsCount);
    EXPECT_EQ(below100, LevelsCount) << "a fair player misses something on every level";
}
