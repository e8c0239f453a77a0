// The sounds and the music of the menus: every menu sound starts through here
// (so a test can hear them), and the menu music is one channel that pauses
// while the window is in the background or a level plays.
#pragma once
#include <functional>

#include "platform/sound.h"

// Starts a menu sound at the current volume (PlayGameSound, a new channel)
// and returns its channel.
plat::ChannelRef PlayMenuSound(const plat::SoundRef& sound);
// Sees every sound PlayMenuSound starts (a sound log, tests). Unset: nobody.
extern std::function<void(const plat::SoundRef&)> MenuSoundObserver;

// The menu music channel (started when the main menu is registered).
extern plat::ChannelRef MenuMusic;

// The menu music pauses while the window is in the background and resumes
// when it comes back.
void UpdateMenuMusicFocus();
