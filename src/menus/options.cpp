/*
 * Loads and saves the five-byte options file (a float volume, then a full-screen byte) and runs
 * the options window. When registered, the window builds its controls from the layout and
 * snapshots the current values into the Saved* fields. Sliders and most checkboxes change live
 * settings at once. OK applies the display mode, saves, removes the window and switches language
 * last, while CANCEL restores the snapshot. ToggleFullScreen flips the mode from outside and
 * reaches an open window through the weak pointer ShowOptions sets.
 */
#include "menus/options.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "base/comfort.h"
#include "base/globals.h"
#include "base/settings.h"
#include "data/language.h"
#include "data/strings.h"
#include "fx/bindings.h"
#include "fx/curves.h"
#include "game/hooks.h"
#include "gui/layout.h"
#include "menus/controlspage.h"
#include "menus/menusound.h"
#include "menus/profiles.h"
#include "menus/timing.h"
#include "platform/display.h"
#include "platform/input.h"
#include "platform/stream.h"
#include "platform/text.h"

// These are the values when the window opened: CANCEL restores the volume from SavedSoundVolume,
// and OK compares FullScreen with SavedFullScreen to decide whether to switch the display.
float SavedSoundVolume = 0;
int SavedFullScreen = 0;
// When this is null, SetFullScreen or SetWindowed opens the display directly instead.
int (*TOptions::SwitchDisplay)(int fullScreen) = nullptr;

namespace {

// Flushes at once so the line is written even if the program stops right after.
void Say(const std::string& line) {
    std::fputs(line.c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// Writes the volume and then a 0/1 byte, exactly the five bytes ParseOptions accepts.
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

// On failure it reports and returns 0 without setting blend mode or clear colour.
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

// Rejects anything but exactly five bytes, a volume outside 0..1 or a mode byte above 1. The
// outputs are written only on success, so the caller's defaults survive a failure.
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

// Starts from the defaults so every failing path below leaves them in place. Returns 1 for a first
// start or a good file, and 0 for an unreadable or damaged one.
int TOptions::LoadOptions() {
    SoundVolume = DefSoundVol;
    FullScreen = DefFullScreen;
    if (!plat::FileExists(kOptionsFile)) {
        // A first start: the defaults are what the new file holds.
        CreateDefaultConfig();
        return 1;
    }
    std::vector<uint8_t> bytes;
    // An unreadable file is left as it is, unlike a damaged one, which is rewritten with defaults
    // below.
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
// Being weak, this does not keep a closed window alive; lock yields null once the window is
// destroyed.
std::weak_ptr<TOptions> g_shown;  // the options window while it is open
}

// Flips the mode and applies and saves it at once. SavedFullScreen is kept equal to it, so a later
// OK on an open window sees no change and does not switch again.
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

// Each control is built from the layout entry of its key. A Build* result may be null, which is
// why every use below is guarded.
int TOptions::AddedToManager() {
    BuildStatics(this, "");
    BUTTON_OK = BuildButton(this, "ok", Button_OK_ID, 1);
    BUTTON_CANCEL = BuildButton(this, "cancel", Button_CANCEL_ID, 1);
    BUTTON_TIMING = BuildButton(this, "timing", Button_TIMING_ID, 1);
    BUTTON_LANGUAGE = BuildButton(this, "language", Button_LANGUAGE_ID, 1);
    // The language button cycles from the current language, and OK compares the choice with
    // lang::Current().
    ChosenLanguage = lang::Current();
    if (BUTTON_LANGUAGE)
        if (const lang::Language* l = lang::Find(ChosenLanguage)) BUTTON_LANGUAGE->Label = plat::Utf8To16(l->name);
    BuildButton(this, "controls", Button_CONTROLS_ID, 1);
    BUTTON_FRAMECAP = BuildButton(this, "frame_cap", Button_FRAMECAP_ID, 1);
    // The cap is chosen on a copy and written to FrameCap only by OK, so CANCEL has nothing to
    // undo; the same holds for ChosenLanguage.
    ChosenFrameCap = FrameCap;
    if (BUTTON_FRAMECAP) BUTTON_FRAMECAP->Label = FrameCapLabel(ChosenFrameCap);
    auto slider = [&](const char* name, int id, float value) {
        TScrollBarHRef s = BuildScrollBar(this, name, id, 1);
        if (s) s->Value = value;
        return s;
    };
    Scroll_Sound = slider("sound", Scroll_SOUND_ID, SoundVolume);
    Scroll_Music = slider("music", Scroll_MUSIC_ID, comfort::MusicVolume);
    Scroll_Guitar = slider("guitar", Scroll_GUITAR_ID, comfort::GuitarVolume);
    Scroll_Effects = slider("effects", Scroll_EFFECTS_ID, comfort::EffectsVolume);
    // Sliders run from 0 to 1, so stored values are converted into slider positions here.
    Scroll_NoteSpeed = slider("note_speed", Scroll_NOTESPEED_ID, SliderOfNoteSpeed(comfort::NoteSpeed));
    Scroll_Sensitivity = slider("sensitivity", Scroll_SENSITIVITY_ID, SliderOfSensitivity(MouseSensitivity));
    Scroll_VisualOffset =
        slider("visual_offset", Scroll_VISUALOFFSET_ID, SliderOfVisualOffset(comfort::VisualOffsetMs));
    auto box = [&](const char* name, int id, bool state) {
        TCheckboxRef c = BuildCheckbox(this, name, id, state ? 1 : 0, 1);
        // Wide enough that its caption is part of what can be clicked.
        if (c) c->_width = 300;
        return c;
    };
    CB_FullScreen = box("full_screen", CB_FullScreen_ID, FullScreen != 0);
    CB_Lefty = box("lefty", CB_LEFTY_ID, comfort::Lefty);
    CB_ColourAid = box("colour_aid", CB_COLOURAID_ID, comfort::ColourAid);
    CB_Flashing = box("reduced_flashing", CB_FLASHING_ID, comfort::ReducedFlashing);
    TDialog::AddedToManager();
    // Drops keys pressed before the window opened, so an Enter or Esc already waiting is not taken
    // by the first Update.
    plat::GetInput().FlushKeys();
    // The snapshot is taken before any control changes a value; CANCEL restores it and OK compares
    // against it.
    SavedSoundVolume = SoundVolume;
    SavedFullScreen = FullScreen;
    SavedComfort = {comfort::MusicVolume, comfort::GuitarVolume,   comfort::EffectsVolume,
                    comfort::NoteSpeed,   comfort::VisualOffsetMs, MouseSensitivity,
                    comfort::Lefty,       comfort::ColourAid,      comfort::ReducedFlashing};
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

// Values are drawn in screen coordinates, 22 pixels right of each slider's end and 5 below its
// top. For example, a sound slider at 0.756 prints lround(75.6), which is 76%.
int TOptions::Draw() {
    TDialog::Draw();
    // Each slider's value to its right.
    auto& g = plat::Gfx();
    {
        TGraphicsStateGuard keep;
        g.SetOrigin(0, 0);  // the sliders know where they are on the screen
        if (FONT_MAIN) g.SetImageFont(FONT_MAIN);
        g.SetColor(250, 232, 190);
        char buf[32];
        auto value = [&](const TScrollBarHRef& s, const char* text) {
            if (s) g.DrawText(std::string(text), s->_x + float(s->_width) + 22, s->_y + 5);
        };
        for (const TScrollBarHRef* s : {&Scroll_Sound, &Scroll_Music, &Scroll_Guitar, &Scroll_Effects}) {
            if (!*s) continue;
            std::snprintf(buf, sizeof buf, "%d%%", int(std::lround((*s)->Value * 100)));
            value(*s, buf);
        }
        // The converted settings are printed, not the slider positions, so the snapped values in
        // use are what the player sees.
        std::snprintf(buf, sizeof buf, "%.2fx", double(comfort::NoteSpeed));
        value(Scroll_NoteSpeed, buf);
        std::snprintf(buf, sizeof buf, "%.1f", double(MouseSensitivity));
        value(Scroll_Sensitivity, buf);
        std::snprintf(buf, sizeof buf, "%+d ms", int(std::lround(comfort::VisualOffsetMs)));
        value(Scroll_VisualOffset, buf);
    }
    TVisuals::DrawVisuals();
    return 0;
}

int TOptions::Update(float f) {
    // Enter wins over Esc when both are hit in the same frame.
    if (plat::GetInput().EnterHit())
        OK();
    else if (KeyPressed(plat::KEY_ESCAPE))
        CANCEL();
    TVisuals::UpdateVisuals(f);
    return 0;
}

// OK and CANCEL return at once because they remove the window; at most one of the other ids can
// match.
int TOptions::DePress(int pressed) {
    if (pressed == Button_OK_ID) return OK();
    if (pressed == Button_CANCEL_ID) return CANCEL();
    if (pressed == Button_TIMING_ID) ShowTiming();
    if (pressed == Button_LANGUAGE_ID) NextLanguage();
    if (pressed == Button_CONTROLS_ID) ShowControls();
    if (pressed == Button_FRAMECAP_ID) NextFrameCap();
    return 0;
}

// A positive cap shows as its number; zero or below uses string 889.
std::u16string TOptions::FrameCapLabel(int cap) {
    return cap > 0 ? plat::Utf8To16(std::to_string(cap)) : GetString(889);
}

// Takes the first entry larger than the current cap, so kFrameCaps must be ascending; past the
// largest it wraps to the first entry.
int TOptions::NextFrameCap() {
    int next = kFrameCaps[0];  // after the largest: as the display
    for (int cap : kFrameCaps)
        if (cap > ChosenFrameCap) {
            next = cap;
            break;
        }
    ChosenFrameCap = next;
    if (BUTTON_FRAMECAP) BUTTON_FRAMECAP->Label = FrameCapLabel(next);
    return 0;
}

// The list must not be empty. A code not in the list leaves at equal to the size, so with three
// languages at is 3 and the next is all[(3+1)%3], which is all[1].
int TOptions::NextLanguage() {
    const auto& all = lang::All();
    size_t at = 0;
    while (at < all.size() && ChosenLanguage != all[at].code) ++at;
    const lang::Language& next = all[(at + 1) % all.size()];
    ChosenLanguage = next.code;
    if (BUTTON_LANGUAGE) BUTTON_LANGUAGE->Label = plat::Utf8To16(next.name);
    return 0;
}

// FullScreen is only recorded here; OK opens the display when it differs from SavedFullScreen, and
// CANCEL puts it back.
int TOptions::CheckBoxChecked(int cb, int state) {
    // Applied on OK only: switching the display under the pointer would be a surprise.
    if (cb == CB_FullScreen_ID) FullScreen = state ? 1 : 0;
    // The others take effect at once.
    if (cb == CB_LEFTY_ID) comfort::Lefty = state != 0;
    if (cb == CB_FLASHING_ID) comfort::ReducedFlashing = state != 0;
    if (cb == CB_COLOURAID_ID) {
        comfort::ColourAid = state != 0;
        // Lines are recoloured at once; CANCEL calls this again after restoring the flag.
        comfort::ApplyLineColours();
    }
    return 0;
}

namespace {
// Rounds to the nearest multiple of step: Snap(1.37, 0.05) is round(27.4) × 0.05, which is 1.35.
float Snap(float v, float step) { return std::round(v / step) * step; }
// The bottom of a volume slider is silence, not a whisper.
float VolumeOf(float value) { return value >= TOptions::kVolumeFloor ? value : 0.0f; }
}  // namespace

// Maps the clamped slider linearly onto kMinNoteSpeed plus up to 1.25, snapped to 0.05 and clamped
// to the comfort range. SliderOfNoteSpeed is its inverse before snapping.
float TOptions::NoteSpeedOf(float s) {
    return std::clamp(Snap(comfort::kMinNoteSpeed + std::clamp(s, 0.0f, 1.0f) * 1.25f, 0.05f), comfort::kMinNoteSpeed,
                      comfort::kMaxNoteSpeed);
}
float TOptions::SliderOfNoteSpeed(float speed) {
    return std::clamp((speed - comfort::kMinNoteSpeed) / 1.25f, 0.0f, 1.0f);
}
// The same scheme with a span of 3.7, snapped to tenths.
float TOptions::SensitivityOf(float s) {
    return std::clamp(Snap(settings::kMinSensitivity + std::clamp(s, 0.0f, 1.0f) * 3.7f, 0.1f),
                      settings::kMinSensitivity, settings::kMaxSensitivity);
}
float TOptions::SliderOfSensitivity(float v) { return std::clamp((v - settings::kMinSensitivity) / 3.7f, 0.0f, 1.0f); }
// Maps 0..1 onto -200..+200 ms in 5 ms steps. A slider at 0.26 gives -200 + 104 = -96, and Snap
// turns that into -95.
float TOptions::VisualOffsetOf(float s) { return Snap(-200.0f + std::clamp(s, 0.0f, 1.0f) * 400.0f, 5.0f); }
float TOptions::SliderOfVisualOffset(float ms) { return std::clamp((ms + 200.0f) / 400.0f, 0.0f, 1.0f); }

// Unknown ids return before the channels are touched; each known id updates its setting live, then
// the music volume.
int TOptions::ScrollBarChanged(int sb, float value) {
    switch (sb) {
        case Scroll_SOUND_ID: SoundVolume = VolumeOf(value); break;
        case Scroll_MUSIC_ID: comfort::MusicVolume = VolumeOf(value); break;
        case Scroll_GUITAR_ID: comfort::GuitarVolume = VolumeOf(value); break;
        case Scroll_EFFECTS_ID: comfort::EffectsVolume = VolumeOf(value); break;
        case Scroll_NOTESPEED_ID: comfort::NoteSpeed = NoteSpeedOf(value); break;
        case Scroll_SENSITIVITY_ID: MouseSensitivity = SensitivityOf(value); break;
        case Scroll_VISUALOFFSET_ID: comfort::VisualOffsetMs = VisualOffsetOf(value); break;
        default: return 0;
    }
    UpdatePlayingChannels();
    return 0;
}

int TOptions::UpdatePlayingChannels() {
    // Only the menu music channel is adjusted, to the level comfort::MusicLevel gives.
    if (plat::ChannelRef music = hooks::MenuMusic()) music->SetVolume(comfort::MusicLevel());
    return 0;
}

// The steps run in this order: the display switches only if the mode differs from the snapshot,
// the options file is rewritten, settings are saved only when the language, a comfort value or the
// frame cap changed, then the window is removed and the language changes last.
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
    // The player chose: from now on the environment no longer decides.
    if (newLanguage) settings::Language = chosen;
    const TComfortSaved& c = SavedComfort;
    // Any comfort value that differs from the snapshot means the settings file must be written.
    const bool comfortChanged = c.music != comfort::MusicVolume || c.guitar != comfort::GuitarVolume ||
                                c.effects != comfort::EffectsVolume || c.noteSpeed != comfort::NoteSpeed ||
                                c.visualOffset != comfort::VisualOffsetMs || c.sensitivity != MouseSensitivity ||
                                c.lefty != comfort::Lefty || c.colourAid != comfort::ColourAid ||
                                c.flashing != comfort::ReducedFlashing;
    const bool newFrameCap = ChosenFrameCap != FrameCap;
    // The game loop sees the new cap at its next frame and paces by it.
    if (newFrameCap) FrameCap = ChosenFrameCap;
    if ((newLanguage || comfortChanged || newFrameCap) && !settings::Save())
        Say(std::string("The settings could not be saved to ") + settings::kFile + ".");
    // self lives only through this statement, so the window may be destroyed right after it; only
    // locals are used below.
    if (auto self = shared_from_this()) WidgetManager->RemoveWidget(self);
    // After the window has gone, so every screen left re-reads its words once.
    if (newLanguage) lang::Change(chosen);
    return 0;
}

// Puts every live change back from the snapshot and re-applies line colours and music volume. The
// unapplied mode choice is dropped too; the language and frame cap choices were never applied, so
// nothing needs undoing.
int TOptions::CANCEL() {
    SoundVolume = SavedSoundVolume;
    const TComfortSaved& c = SavedComfort;
    comfort::MusicVolume = c.music;
    comfort::GuitarVolume = c.guitar;
    comfort::EffectsVolume = c.effects;
    comfort::NoteSpeed = c.noteSpeed;
    comfort::VisualOffsetMs = c.visualOffset;
    MouseSensitivity = c.sensitivity;
    comfort::Lefty = c.lefty;
    comfort::ColourAid = c.colourAid;
    comfort::ReducedFlashing = c.flashing;
    comfort::ApplyLineColours();
    UpdatePlayingChannels();
    FullScreen = SavedFullScreen;
    if (auto self = shared_from_this()) WidgetManager->RemoveWidget(self);
    return 0;
}

// Records the window in g_shown so ToggleFullScreen can update its checkbox while it exists.
std::shared_ptr<TOptions> ShowOptions() {
    auto w = std::make_shared<TOptions>();
    SetupWindow(w);
    g_shown = w;
    return w;
}
