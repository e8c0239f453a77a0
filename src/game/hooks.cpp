/*
 * Forwards each game-layer call to the matching entry of the global GameHooks table when that
 * entry is set, and otherwise applies a fallback: nothing for void calls, null or 0 for results, a
 * direct reset of GameClock, a message box, or FatalError. LoadingScreen does not use the table;
 * it goes to ResManager's DrawLoading callback instead.
 */
#include "game/hooks.h"

#include <cstdio>
#include <cstdlib>

#include "base/fatal.h"
#include "base/globals.h"
#include "data/resources.h"
#include "platform/display.h"

// Each std::function here starts empty, so every wrapper takes its fallback until the upper layers
// assign the entries at start-up.
TGameHooks GameHooks;

namespace hooks {

void PrizesSendEvent(const std::string& word) {
    if (GameHooks.PrizesSendEvent) GameHooks.PrizesSendEvent(word);
}
void CreatePrizes() {
    if (GameHooks.CreatePrizes) GameHooks.CreatePrizes();
}
void PrizeWidgetsRemoveAll() {
    if (GameHooks.PrizeWidgetsRemoveAll) GameHooks.PrizeWidgetsRemoveAll();
}
TLevelInfoRef GetLevelById(int id) { return GameHooks.GetLevelById ? GameHooks.GetLevelById(id) : nullptr; }
void MainMenuShow() {
    if (GameHooks.MainMenuShow) GameHooks.MainMenuShow();
}
void StoryMenuShow() {
    if (GameHooks.StoryMenuShow) GameHooks.StoryMenuShow();
}
plat::ChannelRef MenuMusic() { return GameHooks.MenuMusic ? GameHooks.MenuMusic() : nullptr; }
int SetLevelStars(int id, int stars) { return GameHooks.SetLevelStars ? GameHooks.SetLevelStars(id, stars) : 0; }
int SetHiScore(int id, int score) { return GameHooks.SetHiScore ? GameHooks.SetHiScore(id, score) : 0; }
int GetCurrentLevel() { return GameHooks.GetCurrentLevel ? GameHooks.GetCurrentLevel() : 0; }
void SetCurrentLevel(int level) {
    if (GameHooks.SetCurrentLevel) GameHooks.SetCurrentLevel(level);
}
void SaveUserList() {
    if (GameHooks.SaveUserList) GameHooks.SaveUserList();
}
void ResetGameClock() {
    if (GameHooks.ResetGameClock)
        GameHooks.ResetGameClock();
    else
        GameClock.Set(0);
}
void LevelStartFailed(const std::string& text) {
    // Printed whether or not a hook is set, so the reason reaches the console even when a test
    // hook swallows it.
    std::printf("%s\n", text.c_str());
    if (GameHooks.LevelStartFailed)
        GameHooks.LevelStartFailed(text);
    else
        plat::ShowMessageBox("Riff Islands", text);
}
void Fatal(const std::string& text) {
    if (GameHooks.Fatal) {
        // Only the hooked path prints here, and it returns after the hook; FatalError, the
        // fallback, is handed the text itself.
        std::printf("%s\n", text.c_str());
        GameHooks.Fatal(text);
        return;
    }
    FatalError(text);
}
void LoadingScreen(float percent) {
    // Does nothing before ResManager exists or before a DrawLoading callback has been installed.
    if (ResManager && ResManager->DrawLoading) ResManager->DrawLoading(percent);
}

}  // namespace hooks
