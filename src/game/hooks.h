// The places where level play reaches up into the menus, the profiles and the
// application. The game layer sits below those, so it calls them through this
// one table of functions; the layers above fill it in at start-up, tests fill
// it with fakes. Every entry has a harmless default, so the game runs (and is
// testable) with nothing filled in.
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "platform/sound.h"

struct TLevelInfo;
struct TLevelStat;
using TLevelInfoRef = std::shared_ptr<TLevelInfo>;
using TLevelStatRef = std::shared_ptr<TLevelStat>;

struct TGameHooks {
    // --- prizes -----------------------------------------------------------
    // TPrizesControl.SendEvent(word): an event word of play ("notepick",
    // "starclick", "notesended", "x2", ...) for the prizes to count.
    std::function<void(const std::string& word)> PrizesSendEvent;
    // TPrizesControl.CreatePrizes(): fresh prize counters at a level start.
    std::function<void()> CreatePrizes;
    // TPrizeWidget.RemoveAll(): drops every prize icon when a level stops.
    std::function<void()> PrizeWidgetsRemoveAll;

    // --- menus ------------------------------------------------------------
    // TStoryMenu.GetLevelById(id): the level of that id, or null.
    std::function<TLevelInfoRef(int id)> GetLevelById;
    // MainMenu.Show().
    std::function<void()> MainMenuShow;
    // StoryMenu.SetHided(0): back on the map (after a level that could not start).
    std::function<void()> StoryMenuShow;
    // MenuMusic: the menu music channel, paused while a level is shown.
    std::function<plat::ChannelRef()> MenuMusic;

    // --- the current profile (CurrentUser.GameData) ------------------------
    std::function<int(int id, int stars)> SetLevelStars;  // 1 when stored
    std::function<int(int id, int score)> SetHiScore;     // 1 for a new best
    std::function<int()> GetCurrentLevel;                 // CurrentLevel
    std::function<void(int level)> SetCurrentLevel;
    // TUserOptions.SaveUserList().
    std::function<void()> SaveUserList;

    // --- application ------------------------------------------------------
    // ResetGameClock(): the game clock starts again at 0 and the frame loop measures from now.
    // Unset, only GameTime is reset.
    std::function<void()> ResetGameClock;
    // A level that cannot be played (its song folder lacks the chart or a
    // track): tells the player. Default: a message box. The game has already
    // hidden itself when this runs; the caller of StartLevel gets false and
    // keeps its own screen.
    std::function<void(const std::string& text)> LevelStartFailed;
    // A fault that stops the program (a level without a skin, a skin without
    // eye positions). Default: FatalError (a message box, then the fatal exit
    // code). When a test hook
    // returns instead, the operation that met the fault gives up.
    std::function<void(const std::string& text)> Fatal;
};

extern TGameHooks GameHooks;

// Wrappers that apply the defaults when a hook is unset.
namespace hooks {
void PrizesSendEvent(const std::string& word);
void CreatePrizes();
void PrizeWidgetsRemoveAll();
TLevelInfoRef GetLevelById(int id);
void MainMenuShow();
void StoryMenuShow();
plat::ChannelRef MenuMusic();
int SetLevelStars(int id, int stars);
int SetHiScore(int id, int score);
int GetCurrentLevel();
void SetCurrentLevel(int level);
void SaveUserList();
void ResetGameClock();
void LevelStartFailed(const std::string& text);
void Fatal(const std::string& text);
// Draws one picture of the loading screen when one is installed
// (ResManager->DrawLoading, set by the start-up sequence).
void LoadingScreen(float percent);
}  // namespace hooks
