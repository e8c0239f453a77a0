// The game's own settings, beside the 5-byte options.dat (whose format stays as
// it is): a small text file of `key=value` lines, settings.ini in the data
// folder. Keys this version does not know are kept when it is written again.
//   audio_offset_ms    the latency between the music and the ear (-300..300)
//   mouse_sensitivity  pick movement per unit of mouse motion (0.3..4)
//   language           the language the player chose in the options ("de",
//                      "pt-BR", ...); absent or empty: from the environment
//   library_folders    the folders of the player's song library, separated by
//                      '|'; absent or empty: the songs folder of the data folder
//   frame_cap          frames a second at most (20..1000); 0 or absent: as
//                      the display presents (its refresh with vertical sync,
//                      else 75)
//   practice_speed     practice speed in percent (50..150, steps of 5)
//   practice_ramp      1: speed up after a clean pass, down after a failed one
//   practice_ramp_min, practice_ramp_max   the ramp's bounds (percent)
//   practice_clean     the accuracy (percent) that makes a pass clean (50..100)
//   window_position    where the window was last left, "X,Y" on the desktop
//   window_size        its size, "WxH" (absent: the 800x600 window, centred)
//   window_maximised   1 when it was maximised
// (Whether the game runs full screen stays in options.dat.)
#pragma once
#include <string>
#include <vector>

#include "platform/display.h"

namespace settings {

inline constexpr const char* kFile = "settings.ini";
inline constexpr float kMinOffsetMs = -300, kMaxOffsetMs = 300;
inline constexpr float kMinSensitivity = 0.3f, kMaxSensitivity = 4.0f;
inline constexpr int kMinFrameCap = 20, kMaxFrameCap = 1000;

// The language setting as written in the file: a short code of letters, '-'
// and '_' (the language layer decides whether it names one of ours), or empty
// for "as the environment says". Written only when not empty.
extern std::string Language;
// The song library's folders as written in the file ('|' between them).
extern std::string LibraryFolders;

// Practice at a slower (or faster) speed. Speeds are percent of the song's
// tempo. A value out of range, or between two steps, is taken to the nearest
// speed there is (with a line on stderr), never refused.
inline constexpr int kPracticeSpeedMin = 50, kPracticeSpeedMax = 150, kPracticeSpeedStep = 5;
struct PracticeSettings {
    int speed = 75;
    bool ramp = false;
    int rampMin = 50, rampMax = 100;
    int cleanAt = 100;
};
extern PracticeSettings Practice;
// The nearest practice speed to percent within lo..hi (themselves taken into
// 50..150): rounded to a step of 5.
int NearestPracticeSpeed(double percent, int lo = kPracticeSpeedMin, int hi = kPracticeSpeedMax);

// The window as the player last left it (size 0: never moved or resized).
extern plat::WindowPlacement Window;

// Reads the file into AudioOffsetMs, MouseSensitivity, FrameCap, Language, Practice and
// Window. A missing file
// leaves the defaults; a value out of range or unreadable is ignored (with a
// line on stderr). Returns false only when the file exists but cannot be read.
bool Load(const std::string& path = kFile);
// Writes them atomically; false (nothing changed on disk) when it failed.
bool Save(const std::string& path = kFile);

// Latency calibration: the player clicks along with a steady click. Where the
// clicks fall within the beat is first read from all of them together (the
// mean direction of their phases, taken as a delay from a quarter beat early
// to three quarters of a beat late); then each click is matched with the beat
// that reading points to, clicks further than a quarter beat from it are
// stray, and the offset is the mean of the middle half of the differences, so
// one fumbled click does not move it. False (offset untouched) with fewer
// than `minClicks` matched clicks. Times in ms of the click track's position.
bool MeasureOffsetMs(const std::vector<double>& beatsMs, const std::vector<double>& clicksMs, double& offsetMs,
                     size_t minClicks = 6);

}  // namespace settings
