#include "menus/options.h"

#include <cmath>
#include <cstdio>

#include "base/globals.h"
#include "base/settings.h"
#include "data/language.h"
#include "fx/bindings.h"
#include "fx/curves.h"
#include "game/hooks.h"
#include "gui/layout.h"
#include "menus/menusound.h"
#include "menus/profiles.h"
#include "menus/timing.h"
#include "platform/display.h"
#include "platform/input.h"
#include "platform/stream.h"
#include "platform/text.h"

float SavedSoundVolume = 0;
int SavedFullScreen = 0;
int (*TOptions::SwitchDisplay)(int fullScreen) = nullptr;

namespace {

void Say(const std::string& line) {
    std::fputs(line.c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

bool WriteOptions(float volume, int fullScreen) {
    plat::MemoryStream out;
    out.WriteFloat(volume);
    out.WriteByte(fullScreen ? 1 : 0);
    if (plat::WriteFileAtomic(kOptionsFile, out.Data())) return true;
    // The old file is untouched; the player must know the settings are not kept.
    // Once a run is enough: every later save would fail the same way.
    static bool told = false;
    const std::string text = std::string("The options could not be saved to ") + kOptionsFile +
                             " in the game folder. The settings will be lost when the game ends.";
    Say(text);
    if (!told) {
        told = true;
        plat::ShowMessageBox("Riff Islands", text);
    }
    return false;
}

bool KeyPressed(int key) { return plat::GetInput().KeyHit(key) > 0; }

int OpenDisplayMode(bool full) {
    if (!plat::OpenDisplay(full)) {
        Say(full ? "The full-screen display could not be opened." : "The game window could not be opened.");
        return 0;
    }
    plat::Gfx().SetBlend(plat::BLEND_ALPHA);
    // Deep dusk blue behind everything, so a screen that leaves a gap never shows black.
    plat::Gfx().SetClsColor(20, 24, 52);
    return 1;
}

}  // namespace

// ------------------------------------------------------------ options.dat

int TOptions::CreateDefaultConfig() { return WriteOptions(DefSoundVol, DefFullScreen) ? 1 : 0; }

int TOptions::SaveOptions() { return WriteOptions(SoundVolume, FullScreen) ? 1 : 0; }

bool TOptions::ParseOptions(const std::vector<uint8_t>& bytes, float& volume, int& fullScreen) {
    if (bytes.size() != 5) return false;
    plat::MemoryStream in(bytes);
    const float v = in.ReadFloat();
    const uint8_t full = in.ReadByte();
    if (!(v >= 0.0f && v <= 1.0f) || full > 1) return false;  // NaN fails the range test
    volume = v;
    fullScreen = full;
    return true;
}

int TOptions::LoadOptions() {
    SoundVolume = DefSoundVol;
    FullScreen = DefFullScreen;
    if (!plat::FileExists(kOptionsFile)) {
        // A first start: the defaults are what the new file holds.
        CreateDefaultConfig();
        return 1;
    }
    std::vector<uint8_t> bytes;
    if (!plat::ReadFileBytes(kOptionsFile, bytes)) {
        Say(std::string(kOptionsFile) + " could not be read; using the default options.");
        return 0;
    }
    float volume = 0;
    int full = 0;
    if (ParseOptions(bytes, volume, full)) {
        SoundVolume = volume;
        FullScreen = full;
        return 1;
    }
    // Damaged: keep it for whoever wants to look, start from the defaults.
    const std::string kept = KeepBadFile(kOptionsFile, bytes);
    Say(std::string(kOptionsFile) + " is damaged; using the default options" +
        (kept.empty() ? std::string(".") : " (the file was kept as " + kept + ")."));
    CreateDefaultConfig();
    return 0;
}

// --------------------------------------------------------- display modes

int TOptions::SetFullScreen() { return OpenDisplayMode(true); }
int TOptions::SetWindowed() { return OpenDisplayMode(false); }

namespace {
std::weak_ptr<TOptions> g_shown;  // the options window while it is open
}

int TOptions::ToggleFullScreen() {
    FullScreen = FullScreen ? 0 : 1;
    SavedFullScreen = FullScreen;
    if (auto open = g_shown.lock())
        if (open->CB_FullScreen) open->CB_FullScreen->Checked = FullScreen;
    if (SwitchDisplay)
        SwitchDisplay(FullScreen);
    else if (FullScreen)
        SetFullScreen();
    else
        SetWindowed();
    SaveOptions();
    return 0;
}

// --------------------------------------------------------------- window

TOptions::TOptions() { id = "window_options"; }

int TOptions::AddedToManager() {
    BuildStatics(this, "");
    BUTTON_OK = BuildButton(this, "ok", Button_OK_ID, 1);
    BUTTON_CANCEL = BuildButton(this, "cancel", Button_CANCEL_ID, 1);
    BUTTON_TIMING = BuildButton(this, "timing", Button_TIMING_ID, 1);
    BUTTON_LANGUAGE = BuildButton(this, "language", Button_LANGUAGE_ID, 1);
    ChosenLanguage = lang::Current();
    if (BUTTON_LANGUAGE)
        if (const lang::Language* l = lang::Find(ChosenLanguage)) BUTTON_LANGUAGE->Label = plat::Utf8To16(l->name);
    Scroll_Sound = BuildScrollBar(this, "sound", Scroll_SOUND_ID, 1);
    if (Scroll_Sound) Scroll_Sound->Value = SoundVolume;
    CB_FullScreen = BuildCheckbox(this, "full_screen", CB_FullScreen_ID, FullScreen ? 1 : 0, 1);
    // Wide enough that its caption is part of what can be clicked.
    if (CB_FullScreen) CB_FullScreen->_width = 200;
    TDialog::AddedToManager();
    plat::GetInput().FlushKeys();
    SavedSoundVolume = SoundVolume;
    SavedFullScreen = FullScreen;
    TVisuals::ClearVisuals();
    return 0;
}

int TOptions::RemovedFromManager() {
    TDialog::RemovedFromManager();
    TVisuals::ClearVisuals();
    plat::GetInput().FlushKeys();
    return 0;
}

int TOptions::OnShow() {
    PlayMenuSound(SOUND_MENU_DIALOGOPEN);
    return 0;
}

int TOptions::Draw() {
    TDialog::Draw();
    TVisuals::DrawVisuals();
    return 0;
}

int TOptions::Update(float f) {
    if (plat::GetInput().EnterHit())
        OK();
    else if (KeyPressed(plat::KEY_ESCAPE))
        CANCEL();
    TVisuals::UpdateVisuals(f);
    return 0;
}

int TOptions::DePress(int pressed) {
    if (pressed == Button_OK_ID) return OK();
    if (pressed == Button_CANCEL_ID) return CANCEL();
    if (pressed == Button_TIMING_ID) ShowTiming();
    if (pressed == Button_LANGUAGE_ID) NextLanguage();
    return 0;
}

int TOptions::NextLanguage() {
    const auto& all = lang::All();
    size_t at = 0;
    while (at < all.size() && ChosenLanguage != all[at].code) ++at;
    const lang::Language& next = all[(at + 1) % all.size()];
    ChosenLanguage = next.code;
    if (BUTTON_LANGUAGE) BUTTON_LANGUAGE->Label = plat::Utf8To16(next.name);
    return 0;
}

int TOptions::CheckBoxChecked(int cb, int state) {
    // Applied on OK only: switching the display under the pointer would be a surprise.
    if (cb == CB_FullScreen_ID) FullScreen = state ? 1 : 0;
    return 0;
}

int TOptions::ScrollBarChanged(int sb, float value) {
    if (sb != Scroll_SOUND_ID) return 0;
    // The bottom of the slider is silence, not a whisper.
    SoundVolume = value >= kVolumeFloor ? value : 0.0f;
    UpdatePlayingChannels();
    return 0;
}

int TOptions::UpdatePlayingChannels() {
    if (plat::ChannelRef music = hooks::MenuMusic()) music->SetVolume(SoundVolume);
    return 0;
}

int TOptions::OK() {
    UpdatePlayingChannels();
    if (FullScreen != SavedFullScreen) {
        if (SwitchDisplay)
            SwitchDisplay(FullScreen);
        else if (FullScreen)
            SetFullScreen();
        else
            SetWindowed();
    }
    SaveOptions();
    const std::string chosen = ChosenLanguage;  // the window may be gone when it is applied
    const bool newLanguage = !chosen.empty() && chosen != lang::Current();
    if (newLanguage) {
        // The player chose: from now on the environment no longer decides.
        settings::Language = chosen;
        if (!settings::Save()) Say(std::string("The language could not be saved to ") + settings::kFile + ".");
    }
    if (auto self = shared_from_this()) WidgetManager->RemoveWidget(self);
    // After the window has gone, so every screen left re-reads its words once.
    if (newLanguage) lang::Change(chosen);
    return 0;
}

int TOptions::CANCEL() {
    SoundVolume = SavedSoundVolume;
    UpdatePlayingChannels();
    FullScreen = SavedFullScreen;
    if (auto self = shared_from_this()) WidgetManager->RemoveWidget(self);
    return 0;
}

std::shared_ptr<TOptions> ShowOptions() {
    auto w = std::make_shared<TOptions>();
    SetupWindow(w);
    g_shown = w;
    return w;
}
