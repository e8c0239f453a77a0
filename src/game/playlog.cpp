/*
 * Appends play events as text lines to the file named by the RI_PLAY_LOG environment variable, and
 * pairs the chart time of a drawn frame with the monotonic time it was shown.
 */
#include "game/playlog.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace playlog {

bool Enabled() {
    const char* p = std::getenv("RI_PLAY_LOG");
    return p && *p;
}

void Write(const std::string& line) {
    const char* p = std::getenv("RI_PLAY_LOG");
    if (!p || !*p) return;
    // Opening and closing per line rereads the variable and puts each line on disk at once; a
    // failed open drops the line.
    if (FILE* f = std::fopen(p, "a")) {
        std::fprintf(f, "%s\n", line.c_str());
        std::fclose(f);
    }
}

namespace {
double s_frameChart = 0;
bool s_frameShows = false;
}  // namespace

void FrameShows(double chartMs) {
    s_frameChart = chartMs;
    s_frameShows = true;
}

void FramePresented(double monotonicMs) {
    if (!s_frameShows) return;
    s_frameShows = false;
    char line[96];
    std::snprintf(line, sizeof line, "frame chart_ms=%.2f presented_ms=%.2f", s_frameChart, monotonicMs);
    Write(line);
}

double MonotonicMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) * 1000.0 + double(ts.tv_nsec) / 1e6;
}

}  // namespace playlog
