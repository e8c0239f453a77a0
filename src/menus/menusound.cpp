/*
 * Passes every menu sound to an optional observer before playing it. The single menu music channel
 * is paused while the window has lost focus and resumed when focus returns.
 */
#include "menus/menusound.h"

#include "base/globals.h"
#include "platform/input.h"

std::function<void(const plat::SoundRef&)> MenuSoundObserver;
plat::ChannelRef MenuMusic;

plat::ChannelRef PlayMenuSound(const plat::SoundRef& sound) {
    if (MenuSoundObserver) MenuSoundObserver(sound);
    return PlayGameSound(sound);
}

void UpdateMenuMusicFocus() {
    if (!MenuMusic) return;
    // A paused channel still counts as started: "playing" here means audible.
    const bool audible = MenuMusic->Playing() && !MenuMusic->Paused();
    if (plat::GetInput().FocusLost()) {
        if (audible) MenuMusic->Pause();
    } else if (!audible) {
        MenuMusic->Resume();
    }
}
