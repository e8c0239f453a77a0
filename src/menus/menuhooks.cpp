#include "menus/menuhooks.h"

#include "base/globals.h"
#include "game/hooks.h"
#include "gui/widget.h"
#include "menus/mainmenu.h"
#include "menus/prizes.h"
#include "menus/results.h"
#include "menus/storymenu.h"

void InstallMenuHooks() {
    GameHooks.GetLevelById = [](int id) { return TStoryMenu::GetLevelById(id); };
    GameHooks.MainMenuShow = [] {
        if (MainMenu) MainMenu->Show();
    };
    GameHooks.StoryMenuShow = [] {
        if (StoryMenu) StoryMenu->SetHided(0);
    };
    GameHooks.ShowLevelComplete = [](const TLevelStatRef& stat, int finalLevel) { ShowLevelComplete(stat, finalLevel); };
    GameHooks.CreatePrizes = [] { TPrizesControl::CreatePrizes(); };
    GameHooks.PrizesSendEvent = [](const std::string& word) { TPrizesControl::SendEvent(word); };
    GameHooks.PrizeWidgetsRemoveAll = [] { TPrizeWidget::RemoveAll(); };
    GameHooks.MenuMusic = [] { return MenuMusic; };
}

void CreateMenus() {
    InstallMenuHooks();
    if (!StoryMenu) StoryMenu = std::make_shared<TStoryMenu>();
    MainMenu = std::make_shared<TMainMenu>();
    MainMenu->Resize(0, 0, plat::kScreenW, plat::kScreenH);
    WidgetManager->AddWidget(MainMenu);
    MainMenu->SetHided(1);
}
