// Where the menus meet the rest of the program: the level-play hooks they
// fill, the creation of the two long-lived screens, and the one door every
// menu sound goes through.
#pragma once
#include <functional>

#include "platform/sound.h"

// Fills the menu entries of GameHooks: the level list (GetLevelById), the main
// menu and the map (MainMenuShow, StoryMenuShow), the results window
// (ShowLevelComplete), the prizes (CreatePrizes, PrizesSendEvent,
// PrizeWidgetsRemoveAll) and the menu music channel (MenuMusic).
void InstallMenuHooks();

// Start-up: makes the story map (which reads media/levels.xml) unless it
// exists, then the main menu, sized to the screen, registered (which adds the
// map and starts the menu music) and hidden. Installs the menu hooks too.
void CreateMenus();

// Starts a menu sound at the current volume (PlayGameSound, a new channel)
// and returns its channel.
plat::ChannelRef PlayMenuSound(const plat::SoundRef& sound);
// Sees every sound PlayMenuSound starts (a sound log, tests). Unset: nobody.
extern std::function<void(const plat::SoundRef&)> MenuSoundObserver;

// The menu music pauses while the window is in the background and resumes
// when it comes back.
void UpdateMenuMusicFocus();
