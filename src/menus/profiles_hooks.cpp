#include <algorithm>

#include "game/hooks.h"
#include "menus/profiles.h"

// Level play reaches the current profile through the hook
// table (the game layer cannot include the menus). Without a current profile
// nothing is recorded.
void InstallProfileHooks() {
    GameHooks.SetLevelStars = [](int id, int stars) {
        return CurrentUser ? CurrentUser->GameData->SetLevelStars(id, stars) : 0;
    };
    GameHooks.SetHiScore = [](int id, int score) {
        return CurrentUser ? CurrentUser->GameData->SetHiScore(id, score) : 0;
    };
    GameHooks.GetCurrentLevel = []() { return CurrentUser ? CurrentUser->GameData->CurrentLevel : 0; };
    GameHooks.SetCurrentLevel = [](int level) {
        // Held inside the arrays, so a save never stores more levels than exist.
        if (CurrentUser) CurrentUser->GameData->CurrentLevel = std::clamp(level, 1, TGameData::kSlots);
    };
    GameHooks.SaveUserList = []() { TUserOptions::SaveUserList(); };
}
