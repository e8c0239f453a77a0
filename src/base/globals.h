// Plain globals shared by the whole game: the game clock, sound volume, level
// speed and the fixed tables of the neck. Globals whose types belong to higher
// layers (the menus, the level, the neck) are declared with their types.
#pragma once
#include <array>
#include <cstdint>

#include "base/values.h"
#include "platform/sound.h"

// The clock of all animations and of the level's rules, in milliseconds. One
// object owns it and everything else reads GameTime. The frame step advances
// it; a level starts it again at 0, takes it back to where a pause began, and
// keeps it on the music while the song plays; the rules read it at the instants
// they judge between two frames (TGameClock::TInstant puts it back after).
class TGameClock {
public:
    float Now() const { return now_; }
    // A frame went by.
    void Advance(float ms) { now_ += ms; }
    // A new timeline: a level starts at 0, a pause ends where it began, a
    // loading screen shows the platform clock.
    void Set(float ms) { now_ = ms; }
    // The level's clock follows the music it plays to.
    void Follow(float ms) { now_ = ms; }

    // The clock reads `ms` while this lives (an instant judged inside a frame).
    class TInstant {
    public:
        explicit TInstant(TGameClock& c) : clock_(c), saved_(c.now_) {}
        ~TInstant() { clock_.now_ = saved_; }
        void At(float ms) { clock_.now_ = ms; }
        TInstant(const TInstant&) = delete;
        TInstant& operator=(const TInstant&) = delete;

    private:
        TGameClock& clock_;
        float saved_;
    };

private:
    friend constexpr const float& GameClockReading();
    float now_ = 0;
};
extern TGameClock GameClock;
// What the clock reads now (GameClock.Now(), by name for the many readers).
extern const float& GameTime;
// The platform clock (ms) read once at the start of the frame being stepped:
// everything in one frame sees the same instant.
extern uint32_t FrameClockMs;
// Milliseconds of the frame being stepped (FrameClockMs minus the previous one).
extern float FrameElapsedMs;
// Audio-to-ear latency the player measured or set (ms, may be negative): the
// chart is drawn and judged this much behind the music position. Kept in
// the game's own settings file.
extern float AudioOffsetMs;
// Pick movement per unit of mouse motion (1.2 unless the player changed it).
extern float MouseSensitivity;
// Frames a second at most (settings.ini frame_cap); 0: as the display
// presents with vertical sync, else 75.
extern int FrameCap;
// How long after a frame reads the clock its picture is seen (ms, measured
// over the last frames): the neck is drawn for that moment.
extern float PresentLeadMs;
// Volume given to every sound when it starts, 0..1.
extern float SoundVolume;
// Speed factor of the level being played.
extern float LevelSpeed;
// Number of story levels.
extern int LevelsCount;
// Set when the display is full screen (read from the options).
extern int FullScreen;
// How the run started: START_MODE_MENU or START_MODE_GAME.
extern int StartMode;

// Offset of the screen shake, applied to every clipping widget when drawn.
struct ScreenShake2D {
    float x = 0, y = 0;
};
extern ScreenShake2D ScreenShakeOffset;

// The six guide lines impulses run along, bottom of the neck to its top.
extern std::array<TLineRef, 6> ImpulseLines;
// One colour per neck line (lines 1 to 5).
extern std::array<TColorRef, 5> LineColors;

// Starts sound on channel (a new channel when empty) at the current SoundVolume.
plat::ChannelRef PlayGameSound(const plat::SoundRef& sound, const plat::ChannelRef& channel = nullptr);
