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
    if (FILE* f = std::fopen(p, "a")) {
        std::fprintf(f, "%s\n", line.c_str());
        std::fclose(f);
    }
}

double MonotonicMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) * 1000.0 + double(ts.tv_nsec) / 1e6;
}

}  // namespace playlog
