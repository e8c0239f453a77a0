// ri-audiocheck: measures the music of a data folder and checks it.
//
//   ri-audiocheck <data dir> [--check]
//   ri-audiocheck song <song folder> <chart.txt> <out.txt>
//
// The second form measures one rendered song against its chart for the song
// report: for each difficulty, how many chart notes have the attack of the
// guitar peaking within 35 ms of them and the median offset, and the
// steepest fall of the ending. It writes lines
//   onsets <complexity> <notes> <within 35 ms> <median offset ms>
//   fall <dB in 100 ms>
//   loudness <LUFS of the mix> <peak of the mix, dBFS>
//
// Prints, per song, the length, the RMS level of each track and of their mix,
// the loudness of the mix,
// the peaks and the silence at both ends, and the balance of the lead
// against the backing while the lead plays; and the same for the menu loop,
// with the step where the loop joins its beginning. With --check it fails
// when a rule is broken: 44.1 kHz stereo, both tracks of a song the same
// length, the loudness of the mixes within 2 LU of each other, the lead on top of the
// backing by 0 to 3 dB while it plays, no clipping, a short silence
// at both ends, a seamless menu loop. A folder without songs passes with a
// note, so the check can run before the content is built.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "audio.h"
#include "chart.h"
#include "measure.h"
#include "sim.h"
#include "util.h"

namespace fs = std::filesystem;

namespace {

int MeasureSong(const std::string& folder, const std::string& chartPath, const std::string& outPath) {
    std::string err, chartText;
    songs::Stereo g, s;
    if (!songs::ReadOggVorbis(folder + "/guitar.ogg", g, err) || !songs::ReadOggVorbis(folder + "/song.ogg", s, err)) {
        std::fprintf(stderr, "ri-audiocheck: %s\n", err.c_str());
        return 1;
    }
    if (!songs::ReadFile(chartPath, chartText)) {
        std::fprintf(stderr, "ri-audiocheck: cannot read %s\n", chartPath.c_str());
        return 1;
    }
    std::string out = "# measured on the rendered tracks by ri-audiocheck\n";
    char line[128];
    for (int c = 1; c <= songs::kComplexities; ++c) {
        std::vector<double> times;
        for (const auto& e : songs::EventsOf(chartText, c))
            if (e.note <= songs::kFret) times.push_back(e.ms);
        auto sum = songs::SummarizeOffsets(songs::AttackOffsets(g, times));
        std::snprintf(line, sizeof line, "onsets %d %d %d %.1f\n", c, sum.notes, sum.within35, sum.medianMs);
        out += line;
    }
    songs::Stereo mix;
    mix.Resize(std::max(g.Frames(), s.Frames()));
    for (size_t i = 0; i < mix.s.size(); ++i) mix.s[i] = (i < g.s.size() ? g.s[i] : 0) + (i < s.s.size() ? s.s[i] : 0);
    std::snprintf(line, sizeof line, "fall %.1f\n", songs::EndingFallDb(mix));
    out += line;
    auto st = songs::Measure(mix);
    std::snprintf(line, sizeof line, "loudness %.1f %.1f\n", st.lufs, st.peak > 0 ? 20 * std::log10(st.peak) : -200.0);
    out += line;
    // Touched even when unchanged: the build then knows the measure is done.
    if (!songs::WriteFile(outPath, out)) {
        std::fprintf(stderr, "ri-audiocheck: cannot write %s\n", outPath.c_str());
        return 1;
    }
    songs::Touch(outPath);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 5 && std::string(argv[1]) == "song") return MeasureSong(argv[2], argv[3], argv[4]);
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr,
                     "usage: ri-audiocheck <data dir> [--check]\n"
                     "       ri-audiocheck song <song folder> <chart.txt> <out.txt>\n");
        return 2;
    }
    bool check = argc == 3 && std::string(argv[2]) == "--check";
    fs::path songsDir = fs::path(argv[1]) / "media" / "songs";
    std::vector<std::string> problems;
    std::vector<fs::path> folders;
    std::error_code ec;
    if (fs::is_directory(songsDir, ec))
        for (const auto& e : fs::directory_iterator(songsDir, ec))
            if (e.is_directory() && fs::exists(e.path() / "song.ogg")) folders.push_back(e.path());
    std::sort(folders.begin(), folders.end());
    if (folders.empty()) {
        std::printf("no songs in %s yet: nothing to check\n", songsDir.c_str());
        return 0;
    }
    std::printf("%-20s %7s %8s %8s %8s %7s %6s %6s %6s %6s | %8s %8s %6s %6s\n", "song", "length", "guitar", "song",
                "mix", "LUFS", "peak", "mixpk", "head", "tail", "lead*", "back*", "diff*", "plays");
    double lo = 1e9, hi = -1e9;
    for (const auto& dir : folders) {
        std::string name = dir.filename().string(), err;
        songs::Stereo g, s;
        if (!songs::ReadOggVorbis((dir / "guitar.ogg").string(), g, err) ||
            !songs::ReadOggVorbis((dir / "song.ogg").string(), s, err)) {
            problems.push_back(name + ": " + err);
            continue;
        }
        if (g.Frames() != s.Frames())
            problems.push_back(name + ": guitar.ogg has " + std::to_string(g.Frames()) + " frames, song.ogg " +
                               std::to_string(s.Frames()));
        songs::Stereo mix;
        mix.Resize(std::max(g.Frames(), s.Frames()));
        for (size_t i = 0; i < mix.s.size(); ++i)
            mix.s[i] = (i < g.s.size() ? g.s[i] : 0) + (i < s.s.size() ? s.s[i] : 0);
        auto gs = songs::Measure(g), ss = songs::Measure(s), ms = songs::Measure(mix);
        auto bal = songs::LeadBalance(g, s);
        std::printf(
            "%-20s %6.1fs %6.1fdB %6.1fdB %6.1fdB %7.1f %6.3f %6.3f %5.2fs %5.2fs | %6.1fdB %6.1fdB %+5.1f %5.0f%%\n",
            name.c_str(), ms.seconds, gs.rmsDb, ss.rmsDb, ms.rmsDb, ms.lufs, std::max(gs.peak, ss.peak), ms.peak,
            ms.leadSilence, ms.tailSilence, bal.leadDb, bal.backDb, bal.Diff(), bal.share * 100);
        if (bal.Diff() < 0 || bal.Diff() > 3) {
            char b[128];
            std::snprintf(b, sizeof b, "%s: the lead sits %+.1f dB against the backing while it plays (wanted 0 to +3)",
                          name.c_str(), bal.Diff());
            problems.push_back(b);
        }
        lo = std::min(lo, ms.lufs);
        hi = std::max(hi, ms.lufs);
        if (std::max(gs.peak, ss.peak) >= 0.999) problems.push_back(name + ": a track clips");
        if (ms.peak >= 0.999) problems.push_back(name + ": the two tracks together clip");
        if (ms.leadSilence < 0.1 || ms.leadSilence > 3) problems.push_back(name + ": no short silence at the start");
        if (ms.tailSilence < 0.1 || ms.tailSilence > 3) problems.push_back(name + ": no short silence at the end");
    }
    if (hi - lo > 2.0) {
        char b[96];
        std::snprintf(b, sizeof b, "the loudness of the mixes spreads over %.1f LU (more than 2 LU)", hi - lo);
        problems.push_back(b);
    }
    std::printf("mixes from %.1f to %.1f LUFS (* = while the lead plays)\n", lo, hi);

    fs::path menu = fs::path(argv[1]) / "media" / "music" / "menu.ogg";
    if (fs::exists(menu)) {
        songs::Stereo m;
        std::string err;
        if (!songs::ReadOggVorbis(menu.string(), m, err)) {
            problems.push_back(err);
        } else if (m.Frames() > 2) {
            auto st = songs::Measure(m);
            // The step at the join, against the largest step inside the loop.
            size_t n = m.Frames();
            double join = 0, inside = 0;
            for (int c = 0; c < 2; ++c)
                join = std::max(join, double(std::fabs(m.s[size_t(c)] - m.s[2 * (n - 1) + size_t(c)])));
            for (size_t i = 1; i < n; ++i)
                for (int c = 0; c < 2; ++c)
                    inside = std::max(inside, double(std::fabs(m.s[2 * i + size_t(c)] - m.s[2 * (i - 1) + size_t(c)])));
            std::printf("menu loop: %.3f s, %.1f dBFS, peak %.3f, join step %.4f (largest step inside %.4f)\n",
                        st.seconds, st.rmsDb, st.peak, join, inside);
            if (join > std::max(0.02, inside * 0.5)) problems.push_back("menu.ogg: the loop clicks where it joins");
            if (st.peak >= 0.999) problems.push_back("menu.ogg clips");
        }
    }
    for (const auto& p : problems) std::printf("problem: %s\n", p.c_str());
    return check && !problems.empty() ? 1 : 0;
}
