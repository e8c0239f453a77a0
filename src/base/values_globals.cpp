/*
 * Holds the program-wide values: the game clock and a read-only view of it, frame and audio
 * timing, player options with their starting defaults, the screen-shake offset, the six impulse
 * line segments and five line colours, and a helper that plays a sound effect at the player's
 * effects level.
 */
#include "base/globals.h"

#include "base/comfort.h"

TGameClock GameClock;
// Returns a reference to the clock's own field, so GameTime is an alias of GameClock.now_ and
// every read sees the clock's current value, never a copy taken at start.
constexpr const float& GameClockReading() { return GameClock.now_; }
// Bound before any other initialiser runs, so readers in static constructors see 0.
constinit const float& GameTime = GameClockReading();
uint32_t FrameClockMs = 0;
float FrameElapsedMs = 0;
float AudioOffsetMs = 0;
float MouseSensitivity = 1.2f;
int FrameCap = 0;
float PresentLeadMs = 0;
float SoundVolume = 0;
float LevelSpeed = 1.0f;
int LevelsCount = 28;
int FullScreen = 0;
int StartMode = 0;
ScreenShake2D ScreenShakeOffset;

static TLineRef MakeLine(float x0, float y0, float x1, float y1) {
    return TLine::Create(CreateVector(x0, y0), CreateVector(x1, y1));
}

std::array<TLineRef, 6> ImpulseLines = {
    MakeLine(221, 510, 367, 241), MakeLine(295, 500, 381, 241), MakeLine(371, 496, 392, 241),
    MakeLine(442, 497, 409, 241), MakeLine(514, 501, 426, 241), MakeLine(588, 510, 442, 241),
};

std::array<TColorRef, 5> LineColors = {
    MakeColor(61, 245, 38),  MakeColor(224, 30, 186), MakeColor(37, 101, 246),
    MakeColor(255, 196, 36), MakeColor(253, 75, 40),
};

plat::ChannelRef PlayGameSound(const plat::SoundRef& sound, const plat::ChannelRef& channel) {
    // With no sound nothing plays and the channel passed in comes back unchanged.
    if (!sound) return channel;
    auto ch = plat::GetAudio().PlaySound(sound, channel, false);
    // The volume is set only when PlaySound gave a channel; a null channel is returned as it is.
    if (ch) ch->SetVolume(comfort::EffectsLevel());
    return ch;
}
