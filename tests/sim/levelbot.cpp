// ri-levelbot: plays every level of the content pack with the perfect and the
// fair bot and prints, per level, accuracy, score and stars next to the score
// thresholds of two and three stars.
//
//   ri-levelbot [--data DIR] [--hz N] [--levels 1,5,28] [--bots perfect,fair,idle]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "bot.h"
#include "harness.h"

namespace {

// Splits on commas and skips empty items; atoi reads non-numeric items as 0, and the set drops
// duplicates, so "5,,1,5" gives {1, 5}.
std::set<int> ParseList(const std::string& s) {
    std::set<int> out;
    std::stringstream ss(s);
    for (std::string item; std::getline(ss, item, ',');)
        if (!item.empty()) out.insert(std::atoi(item.c_str()));
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    std::string data = sim::DefaultDataDir();
    int hz = 75;
    std::set<int> only;
    std::vector<sim::BotMode> bots = {sim::BotMode::Perfect, sim::BotMode::Fair};
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Each option needs a following value; an option given as the last argument falls through
        // to the usage message and exit code 2.
        const bool more = i + 1 < argc;
        if (a == "--data" && more) {
            data = argv[++i];
        } else if (a == "--hz" && more) {
            hz = std::atoi(argv[++i]);
        } else if (a == "--levels" && more) {
            only = ParseList(argv[++i]);
        } else if (a == "--bots" && more) {
            // The list replaces the default bots; names other than the three are dropped, so a
            // list of only unknown names plays nothing.
            bots.clear();
            std::stringstream ss(argv[++i]);
            for (std::string b; std::getline(ss, b, ',');) {
                if (b == "perfect") bots.push_back(sim::BotMode::Perfect);
                if (b == "fair") bots.push_back(sim::BotMode::Fair);
                if (b == "idle") bots.push_back(sim::BotMode::Idle);
            }
        } else {
            std::fprintf(stderr,
                         "usage: ri-levelbot [--data DIR] [--hz N] [--levels 1,2] [--bots perfect,fair,idle]\n");
            return 2;
        }
    }
    std::string error;
    // Setup has to succeed before ReadLevels, which reads the level list through the harness.
    if (!sim::Harness::Setup(data, &error)) {
        std::fprintf(stderr, "ri-levelbot: %s\n", error.c_str());
        return 1;
    }
    auto levels = sim::ReadLevels();
    if (levels.empty()) {
        std::fprintf(stderr, "ri-levelbot: media/levels.xml lists no level\n");
        return 1;
    }
    std::printf(
        "%d levels, %d Hz. Stars: 1 for accuracy > 50, 2 for score > caught x complexity x 100, "
        "3 for > x 200.\n\n",
        int(levels.size()), hz);
    std::printf("%-3s %-18s %4s %4s %5s %5s %5s | %-7s %4s %7s %5s %5s %3s %6s\n", "id", "song", "cx", "spd", "notes",
                "stars", "frets", "bot", "acc", "score", "2*>", "3*>", "*", "cpu s");
    // Counts runs that did not start or did not finish; any such run makes the exit code 1.
    int failures = 0;
    double total = 0;
    for (auto& level : levels) {
        // An empty --levels set means every level is played.
        if (!only.empty() && !only.count(level->id)) continue;
        for (sim::BotMode mode : bots) {
            // A fresh harness for each level and bot, given the full level list.
            sim::Harness h;
            h.Levels = levels;
            // The bot is seeded with the level id, so a level plays the same way on every run.
            sim::Bot bot(mode, uint32_t(level->id));
            const sim::LevelRun r = h.Play(*level, &bot, sim::FrameRate::Hz(hz));
            total += r.cpuSeconds;
            if (!r.started || !r.completed) {
                ++failures;
                std::printf("%-3d %-18s  %s\n", level->id, level->song.c_str(),
                            !r.started ? (h.Failures.empty() ? "did not start" : h.Failures.back().c_str())
                                       : "did not complete");
                continue;
            }
            // Score thresholds from caught notes: 120 notes caught at complexity 2 give 24000 for
            // two stars and 48000 for three.
            const int two = r.stat.NotesCount * level->complexity * 100;
            const int three = r.stat.NotesCount * level->complexity * 200;
            std::printf("%-3d %-18s %4d %4.2f %5d %5d %5d | %-7s %4d %7d %5d %5d %3d %6.3f\n", level->id,
                        level->song.c_str(), level->complexity, level->speed, r.chartNotes, r.chartStars, r.chartFrets,
                        sim::BotModeName(mode), r.stat.Accuracy, r.points, two, three, r.stat.StarsForLevel,
                        r.cpuSeconds);
            // Looks up an event count without inserting into the map; events never sent count as
            // 0.
            auto count = [&](const char* w) { return r.events.count(w) ? r.events.at(w) : 0; };
            std::printf(
                "    %u ms of music, %d frames, %.0f draws and fill %.2f per frame; melodies %d/%d, "
                "long notes held %d, gold rush %s\n",
                r.gameMs, r.frames, double(h.DrawCalls) / r.frames, h.Fill / r.frames, count("melodycomplete"),
                count("melodycomplete") + count("melodyfail"), count("longpick"), count("x4") ? "yes" : "no");
            // Flushed after each run so results appear while later levels are still being played.
            std::fflush(stdout);
        }
    }
    std::printf("\ntotal cpu time %.2f s\n", total);
    return failures ? 1 : 0;
}
