// The arithmetic of the rules: what a catch is worth, how the warm-up rises,
// sinks and sets the multiplier, and how a finished level turns into accuracy
// and stars. The neck plays by these functions and the song tools score
// charts with the very same ones, so a song report can never drift from the
// game. Keep this header free of anything but constexpr arithmetic: the
// functions are templates so the game keeps its float and the tools their
// double arithmetic.
#pragma once
#include <cstddef>
#include <cstdint>

namespace rules {

// ---------------------------------------------------------------- the catch window

// An item can be caught from this many progress units before the catch point
// to this many after it (at speed 1, a unit is 30 ms: 7.5 ms early, 45 ms late).
inline constexpr float kCatchEarly = 0.25f;
inline constexpr float kCatchLate = 1.5f;

// ---------------------------------------------------------------- points

inline constexpr int kNotePoints = 100;     // a plain or long note, a star not clicked
inline constexpr int kBonusPoints = 50;     // a bonus
inline constexpr int kTailStarPoints = 20;  // each star of a long note's tail carried past the pick

// A click on a starred note and a fret caught, d progress units from the
// catch point (0 is dead on; the window reaches 1.5 late).
template <class T>
constexpr int StarClickPoints(T d) {
    return int(T(100) * (T(3) - d) * T(1.5));
}
template <class T>
constexpr int FretPoints(T d) {
    return int(T(100) * (T(3) - d) * T(2));
}

// The bonus of a completed melody of n notes, before the multiplier.
constexpr int MelodyBonus(int n) { return 100 * (n * (n - 1) / 2); }

// ---------------------------------------------------------------- warm-up

// What a catch adds to the warm-up list and what a miss takes off it
// (oldest entries first).
inline constexpr int kWarmFret = 4;
inline constexpr int kWarmStarClicked = 2;
inline constexpr int kWarmStarUnclicked = 1;
inline constexpr int kCoolFretMissed = 4;
inline constexpr int kCoolStarMissed = 2;

// The list keeps at most this many entries; above kWarmKeep, the oldest
// entry goes every decay interval.
inline constexpr std::size_t kWarmListMax = 70;
inline constexpr std::size_t kWarmKeep = 15;

// The levels: the eyes start to glow at 20, x2 from 30, x4 and the gold
// rush from 40. Below half the gold-rush level a gold rush is over.
inline constexpr int kWarmGlow = 20;
inline constexpr int kWarmX2 = 30;
inline constexpr int kWarmX4 = 40;
inline constexpr int kGoldRush = 40;

// The warm-up follows the sum of its list: each frame it moves f / 3 of the
// way there (f is the frame in units of 17 ms).
inline constexpr int kWarmFollow = 3;

// v moved towards target by f / d of the distance; a frame long enough to
// overshoot lands on the target instead.
template <class T>
constexpr T ApproachStep(T v, T target, T f, T d) {
    if (!(d > T(0))) return target;
    const T k = f / d < T(1) ? f / d : T(1);
    return v + k * (target - v);
}

// Milliseconds between two decay steps. Outside a gold rush (goldRushAgeMs
// < 0) every 2 s; the longer a gold rush lasts, the faster it sinks.
template <class T>
constexpr T DecayIntervalMs(T goldRushAgeMs, bool inGoldRush) {
    if (!inGoldRush) return T(2000);
    return goldRushAgeMs > T(0) ? T(2000) * T(5000) / goldRushAgeMs : T(2000) * T(5000);
}

template <class T>
constexpr int Multiplier(T warm) {
    return warm >= T(kWarmX4) ? 4 : warm >= T(kWarmX2) ? 2 : 1;
}

template <class T>
constexpr bool GoldRush(T warm) {
    return warm >= T(kGoldRush);
}

// ---------------------------------------------------------------- results

// Percent of the notes and frets released that were caught (truncated); 0
// when nothing was released.
constexpr int AccuracyPercent(int caught, int released) {
    return released > 0 ? int(double(caught) / double(released) * 100.0) : 0;
}

// The score a level needs (strictly more) for two and three stars: a share
// per caught note that grows with the level's difficulty.
constexpr int64_t TwoStarPoints(int caught, int complexity) { return int64_t(caught) * complexity * 100; }
constexpr int64_t ThreeStarPoints(int caught, int complexity) { return int64_t(caught) * complexity * 200; }

// 0..3 stars. Each test stands alone: a high score earns stars even at low
// accuracy. A level that released nothing to catch earns none (the score
// thresholds, per note caught, would otherwise hand them out for bonuses).
constexpr int LevelStars(int caught, int released, int64_t points, int complexity) {
    if (released <= 0) return 0;
    int stars = 0;
    if (AccuracyPercent(caught, released) > 50) stars = 1;
    if (points > TwoStarPoints(caught, complexity)) stars = 2;
    if (points > ThreeStarPoints(caught, complexity)) stars = 3;
    return stars;
}

}  // namespace rules
