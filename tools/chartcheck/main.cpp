// ri-chart: prints a chart as the game decodes it, or checks it.
//   ri-chart <notes.mid> [--complexity N] [--music-ms MS]
//   ri-chart --check <notes.mid> [--complexity N] [--music-ms MS]
// Exit status: 0 fine, 1 unreadable chart (listing) or failed check, 2 bad arguments.
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

#include "chartreport.h"

namespace {

// Returns the bad-arguments status, so every argument error can just return Usage().
int Usage() {
    std::cerr << "usage: ri-chart [--check] <notes.mid> [--complexity N] [--music-ms MS]\n";
    return 2;
}

bool ParseInt(const char* s, int& out, long lo, long hi) {
    char* end = nullptr;
    long v = std::strtol(s, &end, 10);
    // The whole string must be a number within [lo, hi]: an empty string, trailing text such as
    // "12x", or a value out of range all fail.
    if (!*s || *end || v < lo || v > hi) return false;
    out = int(v);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    bool check = false;
    int complexity = 0;
    // -1 means the music's length is unknown; Inspect then skips the after-music check.
    int musicMs = -1;
    std::string path;
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        if (std::strcmp(a, "--check") == 0) {
            check = true;
        } else if (std::strcmp(a, "--complexity") == 0) {
            // Both "--complexity N" and "--complexity=N" are accepted; a missing value or a bad
            // number ends with usage.
            if (i + 1 >= argc || !ParseInt(argv[++i], complexity, -100, 100)) return Usage();
        } else if (std::strncmp(a, "--complexity=", 13) == 0) {
            if (!ParseInt(a + 13, complexity, -100, 100)) return Usage();
        } else if (std::strcmp(a, "--music-ms") == 0) {
            if (i + 1 >= argc || !ParseInt(argv[++i], musicMs, 0, 0x7FFFFFFF)) return Usage();
        } else if (std::strncmp(a, "--music-ms=", 11) == 0) {
            if (!ParseInt(a + 11, musicMs, 0, 0x7FFFFFFF)) return Usage();
        } else if (a[0] == '-' && a[1] != '\0') {
            return Usage();
        } else if (path.empty()) {
            path = a;
        } else {
            return Usage();
        }
    }
    if (path.empty()) return Usage();

    chart::Report report;
    chart::Inspect(report, path, complexity, musicMs);
    if (check) {
        chart::PrintCheck(std::cout, report);
        // In check mode any error gives status 1, even on a readable file.
        return report.Errors() == 0 ? 0 : 1;
    }
    chart::PrintListing(std::cout, report);
    // In listing mode only an unreadable chart fails; findings do not change the status.
    return report.readable ? 0 : 1;
}
