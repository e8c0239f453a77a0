// Where the menus meet the rest of the program: the level-play hooks they
// fill and the creation of the two long-lived screens. Nothing in the menus
// includes this; the start-up does.
#pragma once
#include "menus/menusound.h"

// Fills the menu entries of GameHooks: the level list (GetLevelById), the main
// menu and the map (MainMenuShow, StoryMenuShow), the prizes (CreatePrizes,
// PrizesSendEvent, PrizeWidgetsRemoveAll) and the menu music channel
// (MenuMusic); and has the widget manager hand the game's reports to the
// menus after each update pass (ActOnGameReports).
void InstallMenuHooks();

// Start-up: makes the story map (which reads media/levels.xml) unless it
// exists, then the main menu, sized to the screen, registered (which adds the
// map and starts the menu music) and hidden. Installs the menu hooks too.
void CreateMenus();
