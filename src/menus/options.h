// The options window ("window_options": sound volume slider, full-screen check
// box, ok/cancel; the player's comfort and access settings beside them, the
// language, timing and the controls page), the display modes, and options.dat:
//   float32 SoundVolume, byte FullScreen (1 full screen, 0 windowed) - 5 bytes.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "gui/controls.h"
#include "gui/dialog.h"

// The settings as they were when the options window opened (restored by cancel).
extern float SavedSoundVolume;
extern int SavedFullScreen;

class TOptions : public TDialog {
public:
    static constexpr float DefSoundVol = 0.5f;
    static constexpr int DefFullScreen = 1;
    static constexpr int Button_OK_ID = 1;
    static constexpr int Button_CANCEL_ID = 2;
    static constexpr int CB_FullScreen_ID = 3;
    static constexpr int Scroll_SOUND_ID = 6;
    static constexpr int Button_TIMING_ID = 7;
    static constexpr int Button_LANGUAGE_ID = 8;
    static constexpr int Scroll_MUSIC_ID = 9;
    static constexpr int Scroll_GUITAR_ID = 10;
    static constexpr int Scroll_EFFECTS_ID = 11;
    static constexpr int Scroll_NOTESPEED_ID = 12;
    static constexpr int Scroll_SENSITIVITY_ID = 13;
    static constexpr int Scroll_VISUALOFFSET_ID = 14;
    static constexpr int CB_LEFTY_ID = 15;
    static constexpr int CB_COLOURAID_ID = 16;
    static constexpr int CB_FLASHING_ID = 17;
    static constexpr int Button_CONTROLS_ID = 18;
    static constexpr int Button_FRAMECAP_ID = 19;
    // Slider positions below this are silence.
    static constexpr float kVolumeFloor = 0.03f;

    TButtonWidgetRef BUTTON_OK, BUTTON_CANCEL, BUTTON_TIMING, BUTTON_LANGUAGE, BUTTON_FRAMECAP;
    // The language the button shows; applied (and kept in settings.ini) by OK.
    std::string ChosenLanguage;
    // The frame cap the button shows (0: as the display); applied by OK.
    int ChosenFrameCap = 0;
    // What the frame rate button offers, in its order.
    static constexpr int kFrameCaps[] = {0, 30, 60, 75, 120, 144, 240};
    TCheckboxRef CB_FullScreen, CB_Lefty, CB_ColourAid, CB_Flashing;
    TScrollBarHRef Scroll_Sound, Scroll_Music, Scroll_Guitar, Scroll_Effects;
    TScrollBarHRef Scroll_NoteSpeed, Scroll_Sensitivity, Scroll_VisualOffset;

    // The comfort settings as they were when the window opened (cancel puts
    // them back; they apply at once while the window is open).
    struct TComfortSaved {
        float music = 1, guitar = 1, effects = 1, noteSpeed = 1, visualOffset = 0, sensitivity = 1.2f;
        bool lefty = false, colourAid = false, flashing = false;
    } SavedComfort;

    // The sliders' scales: note speed 0.75..2 in steps of 0.05, the mouse's
    // sensitivity 0.3..4 in tenths, the visual offset -200..200 ms in 5 ms steps.
    static float NoteSpeedOf(float slider);
    static float SliderOfNoteSpeed(float speed);
    static float SensitivityOf(float slider);
    static float SliderOfSensitivity(float sensitivity);
    static float VisualOffsetOf(float slider);
    static float SliderOfVisualOffset(float ms);

    TOptions();

    int AddedToManager() override;
    int RemovedFromManager() override;
    int OnShow() override;
    int Draw() override;
    int Update(float f) override;
    int DePress(int id) override;
    int CheckBoxChecked(int id, int state) override;
    int ScrollBarChanged(int id, float value) override;
    int OK();
    int CANCEL();
    // The language button: the next language, in its own name on the button.
    int NextLanguage();
    // The frame rate button: the next cap it offers (a cap set by hand in
    // settings.ini is shown as it is, then the next larger one follows).
    int NextFrameCap();
    // What the frame rate button says for a cap.
    static std::u16string FrameCapLabel(int cap);
    // The menu music follows SoundVolume (and the music's own volume) at once.
    static int UpdatePlayingChannels();

    // Reads options.dat into SoundVolume and FullScreen, writing the defaults
    // first when there is none. A damaged file (wrong size, a volume outside
    // 0..1, a flag other than 0 or 1) is copied to options.dat.bad and the
    // defaults are used and written.
    static int LoadOptions();
    // Writes SoundVolume and FullScreen (atomically); 0 when it failed.
    static int SaveOptions();
    static int CreateDefaultConfig();
    // The check LoadOptions makes: true, with the two values, when `bytes` is a
    // valid options.dat.
    static bool ParseOptions(const std::vector<uint8_t>& bytes, float& volume, int& fullScreen);
    // Close the display and open it again full screen or as an 800x600 window,
    // with alpha blending and the game's clear colour. 0 when no display opened.
    static int SetFullScreen();
    static int SetWindowed();
    // F11 / Alt+Enter: the other mode at once, kept in options.dat. An
    // options window open meanwhile shows it and keeps it when cancelled.
    static int ToggleFullScreen();

    // Display switch used by OK; tests replace it to see the switch without a
    // window. Null means SetFullScreen / SetWindowed.
    static int (*SwitchDisplay)(int fullScreen);
};
using TOptionsRef = std::shared_ptr<TOptions>;

inline constexpr const char* kOptionsFile = "options.dat";

// Opens the options window. Called by the main menu's "options".
std::shared_ptr<TOptions> ShowOptions();
