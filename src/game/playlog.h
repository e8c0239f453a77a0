// A line per event of play, written only when RI_PLAY_LOG names a file: when
// a level's music starts (with the monotonic clock's reading, so a program
// driving the game from outside can follow the song) and what a finished level
// earned. Scripts and benchmarks read it; players never see it.
#pragma once
#include <string>

namespace playlog {

bool Enabled();
// Appends `line` and a newline to the file (flushed at once).
void Write(const std::string& line);
// CLOCK_MONOTONIC in milliseconds, with a fraction.
double MonotonicMs();
// The chart time the neck draws in the frame being made (a level calls it
// while drawing); once the frame is on screen, FramePresented writes
// "frame chart_ms=... presented_ms=..." (monotonic), for the scripts that
// set what was seen against what was heard. Nothing when no neck was drawn.
void FrameShows(double chartMs);
void FramePresented(double monotonicMs);

}  // namespace playlog
