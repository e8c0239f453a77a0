/*
 * Connects the menus to the level-play code by filling GameHooks with lambdas that forward to the
 * story map, the main menu, the prizes and the menu music. It also creates the two long-lived menu
 * screens at start-up.
 */
#include "menus/menuhooks.h"

#include "base/globals.h"
#include "game/hooks.h"
#include "gui/widget.h"
#include "menus/gamereports.h"
#include "menus/mainmenu.h"
#include "menus/prizes.h"
#include "menus/storymenu.h"

void InstallMenuHooks() {
    GameHooks.GetLevelById = [](int id) { return TStoryMenu::GetLevelById(id); };
    GameHooks.MainMenuShow = [] {
        // The hooks are installed before MainMenu is made, so a call that comes first finds it
        // null and does nothing.
        if (MainMenu) MainMenu->Show();
    };
    GameHooks.StoryMenuShow = [] {
        if (StoryMenu) StoryMenu->SetHided(0);
    };
    GameHooks.CreatePrizes = [] { TPrizesControl::CreatePrizes(); };
    GameHooks.PrizesSendEvent = [](const std::string& word) { TPrizesControl::SendEvent(word); };
    GameHooks.PrizeWidgetsRemoveAll = [] { TPrizeWidget::RemoveAll(); };
    GameHooks.MenuMusic = [] { return MenuMusic; };
    // What the game reports is acted on once the manager's update pass is over.
    WidgetManager->AfterUpdate = [] { ActOnGameReports(); };
}

void CreateMenus() {
    InstallMenuHooks();
    if (!StoryMenu) StoryMenu = std::make_shared<TStoryMenu>();
    MainMenu = std::make_shared<TMainMenu>();
    MainMenu->Resize(0, 0, plat::kScreenW, plat::kScreenH);
    WidgetManager->AddWidget(MainMenu);
    // The menu is registered first and then hidden, so it stays in the manager but is not drawn
    // until something shows it.
    MainMenu->SetHided(1);
}
