// ri-chartgen: lead.txt (from ri-compose) -> notes.mid [+ chart.txt]
#include <cstdio>
#include <string>

#include "chart.h"
#include "util.h"

// Reads a lead text, parses it into a LeadPart, builds a chart from it and checks it. Every
// problem found is printed, and the tool then exits with 1 before writing anything. A clean chart
// is written as MIDI at the chart's own ppq, with the lead's title, and as chart text only when a
// third path is given. Exit code 2 means wrong arguments.
int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: ri-chartgen <lead.txt> <notes.mid> [<chart.txt>]\n");
        return 2;
    }
    std::string text, err;
    if (!songs::ReadFile(argv[1], text)) {
        std::fprintf(stderr, "ri-chartgen: cannot read %s\n", argv[1]);
        return 1;
    }
    songs::LeadPart lead;
    if (!songs::ParseLeadText(text, lead, err)) {
        std::fprintf(stderr, "ri-chartgen: %s: %s\n", argv[1], err.c_str());
        return 1;
    }
    songs::Chart chart = songs::MakeChart(lead);
    auto problems = songs::CheckChart(chart);
    for (const auto& p : problems) std::fprintf(stderr, "ri-chartgen: %s: %s\n", argv[1], p.c_str());
    // Every problem is reported first, so one run shows all of them, and no new output replaces
    // the old files.
    if (!problems.empty()) return 1;
    if (!songs::WriteSmf(argv[2], chart.ppq, songs::ChartTracks(chart, lead.title))) {
        std::fprintf(stderr, "ri-chartgen: cannot write %s\n", argv[2]);
        return 1;
    }
    // This runs after notes.mid is written, so a failure here leaves a new notes.mid without a
    // matching chart.txt.
    if (argc == 4 && !songs::WriteFile(argv[3], songs::ChartText(chart))) {
        std::fprintf(stderr, "ri-chartgen: cannot write %s\n", argv[3]);
        return 1;
    }
    return 0;
}
