// ri-chart: prints a chart as the game decodes it, or checks it.
//   ri-chart <notes.mid> [--complexity N]
//   ri-chart --check <notes.mid> [--complexity N]
// Exit status: 0 fine, 1 unreadable chart (listing) or failed check, 2 bad arguments.
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

#include "chartreport.h"

namespace {

int Usage() {
    std::cerr << "usage: ri-chart [--check] <notes.mid> [--complexity N]\n";
    return 2;
}

bool ParseInt(const char* s, int& out) {
    char* end = nullptr;
    long v = std::strtol(s, &end, 10);
    if (!*s || *end || v < -100 || v > 100) return false;
    out = int(v);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    bool check = false;
    int complexity = 0;
    std::string path;
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        if (std::strcmp(a, "--check") == 0) {
            check = true;
        } else if (std::strcmp(a, "--complexity") == 0) {
            if (i + 1 >= argc || !ParseInt(argv[++i], complexity)) return Usage();
        } else if (std::strncmp(a, "--complexity=", 13) == 0) {
            if (!ParseInt(a + 13, complexity)) return Usage();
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
    chart::Inspect(report, path, complexity);
    if (check) {
        chart::PrintCheck(std::cout, report);
        return report.Errors() == 0 ? 0 : 1;
    }
    chart::PrintListing(std::cout, report);
    return report.readable ? 0 : 1;
}
