#include "import/convert.h"

#include <algorithm>
#include <cmath>

namespace songimport {

namespace {

constexpr int kVelPlain = 70, kVelFret = 80, kVelLong = 100, kVelStar = 127;

bool InPhrase(const std::vector<Phrase>& phrases, int64_t tick) {
    for (const Phrase& p : phrases)
        if (tick >= p.tick && tick < p.tick + std::max<int64_t>(p.length, 1)) return true;
    return false;
}

int LaneOf(uint8_t lanes) {
    for (int l = 0; l < 5; ++l)
        if (lanes == (1 << l)) return l;
    return -1;
}

}  // namespace

bool ConvertFiveLane(const FiveLaneChart& chart, double delayMs, double musicMs, Conversion& out, std::string& why) {
    out = Conversion{};
    // The easiest three difficulties there are: the neck is played with a
    // mouse, and the densest charts of a five-lane part are written for
    // five fingers. With fewer than three, the hardest one fills the rest.
    std::vector<int> have;
    for (int d = kEasy; d <= kExpert; ++d)
        if (chart.Has(d)) have.push_back(d);
    if (have.empty()) {
        why = "the guitar part has no notes in any difficulty";
        return false;
    }
    for (int c = 0; c < 3; ++c) out.source[size_t(c)] = have[std::min<size_t>(size_t(c), have.size() - 1)];

    TempoMap map(chart.resolution, chart.tempos);
    const double shift = chart.offsetMs + delayMs;
    auto msOf = [&](int64_t tick) { return map.Ms(tick) + shift; };

    out.song.ppqn = kChartPpqn;
    out.song.tempos.push_back(smf::Tempo{0, kChartTempo});
    int total = 0;
    for (int c = 0; c < 3; ++c) {
        const int d = out.source[size_t(c)];
        const auto& notes = chart.notes[size_t(d)];
        const auto& stars = chart.stars[size_t(d)];
        std::vector<GameEvent>& ev = out.events[size_t(c)];
        std::vector<int64_t> endTicks;
        for (const LaneNote& n : notes) {
            double exact = msOf(n.tick);
            long ms = std::lround(exact);
            if (ms < 0) {
                ++out.droppedEarly;
                continue;
            }
            if (musicMs > 0 && double(ms) >= musicMs) {
                ++out.droppedLate;
                continue;
            }
            int lane = LaneOf(n.lanes);
            if (!ev.empty() && ev.back().ms == int(ms)) {
                // Two source ticks in one millisecond: one chord.
                ev.back().code = 89;
                ev.back().starred = false;
                continue;
            }
            GameEvent e;
            e.ms = int(ms);
            e.code = lane < 0 ? 89 : 84 + lane;
            e.starred = lane >= 0 && InPhrase(stars, n.tick);
            if (n.length > 0) e.lengthMs = int(std::lround(msOf(n.tick + n.length))) - e.ms;
            ev.push_back(e);
        }
        // A tail ends where the next event begins; a starred note has no tail.
        for (size_t i = 0; i < ev.size(); ++i) {
            GameEvent& e = ev[i];
            if (i + 1 < ev.size()) e.lengthMs = std::min(e.lengthMs, ev[i + 1].ms - e.ms - 1);
            if (musicMs > 0) e.lengthMs = std::min(e.lengthMs, int(musicMs) - e.ms);
            if (e.lengthMs < kMinLongMs || e.starred || e.code == 89) e.lengthMs = 0;
        }
        total += int(ev.size());

        smf::Track& t = out.song.AddTrack("complexity " + std::to_string(c + 1));
        const int octave = 12 * (c + 1);
        for (const GameEvent& e : ev) {
            int64_t at = ChartTick(e.ms);
            int vel = e.code == 89 ? kVelFret : e.starred ? kVelStar : e.lengthMs > 0 ? kVelLong : kVelPlain;
            int64_t len = e.lengthMs > 0 ? ChartTick(e.lengthMs) : 1;
            t.Note(at, len, e.code - octave, vel);
        }
    }
    if (total == 0) {
        why = "no note of the guitar part falls inside the music";
        return false;
    }
    // The song's own sections go along as markers for the practice screen.
    if (!chart.sections.empty()) {
        smf::Track& t = out.song.tracks.front();
        for (const auto& [tick, name] : chart.sections) {
            long ms = std::lround(msOf(tick));
            if (ms < 0 || (musicMs > 0 && double(ms) >= musicMs)) continue;
            std::string text = "section " + name;
            t.Meta(ChartTick(ms), 0x06, std::vector<uint8_t>(text.begin(), text.end()));
        }
    }
    return true;
}

}  // namespace songimport
