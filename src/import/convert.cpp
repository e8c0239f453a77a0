#include "import/convert.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <set>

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

void ThinEvents(std::vector<GameEvent>& events, int resolution, int gapMs) {
    if (resolution <= 0) resolution = 192;
    auto strength = [&](int64_t tick) {
        const int64_t r = resolution;
        if (tick % (4 * r) == 0) return 4;
        if (tick % r == 0) return 3;
        if (r % 2 == 0 && tick % (r / 2) == 0) return 2;
        if (r % 4 == 0 && tick % (r / 4) == 0) return 1;
        return 0;
    };
    std::vector<size_t> order(events.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return strength(events[a].tick) > strength(events[b].tick); });
    std::set<int> kept;
    std::vector<bool> keep(events.size(), false);
    for (size_t i : order) {
        const int ms = events[i].ms;
        auto next = kept.lower_bound(ms);
        if (next != kept.end() && *next - ms < gapMs) continue;
        if (next != kept.begin() && ms - *std::prev(next) < gapMs) continue;
        kept.insert(ms);
        keep[i] = true;
    }
    size_t w = 0;
    for (size_t i = 0; i < events.size(); ++i)
        if (keep[i]) events[w++] = events[i];
    events.resize(w);
}

bool ConvertFiveLane(const FiveLaneChart& chart, double delayMs, double musicMs, Conversion& out, std::string& why,
                     int64_t sustainCutoffTicks) {
    out = Conversion{};
    // The easiest three difficulties there are: the neck is played with a
    // mouse, and the densest charts of a five-lane part are written for
    // five fingers. With fewer than three, the hardest plays the top level
    // and the easier ones are thinned (the easiest from the easiest part).
    std::vector<int> have;
    for (int d = kEasy; d <= kExpert; ++d)
        if (chart.Has(d)) have.push_back(d);
    if (have.empty()) {
        why = "the guitar part has no notes in any difficulty";
        return false;
    }
    if (have.size() >= 3) {
        for (int c = 0; c < 3; ++c) out.source[size_t(c)] = have[size_t(c)];
    } else {
        out.source = {have.front(), have.back(), have.back()};
        out.thinned = {true, true, false};
    }
    if (sustainCutoffTicks < 0) sustainCutoffTicks = chart.resolution / 3;

    TempoMap map(chart.resolution, chart.tempos);
    const double shift = chart.offsetMs + delayMs;
    auto msOf = [&](int64_t tick) { return map.Ms(tick) + shift; };

    std::set<int> counted;  // source parts whose left-out notes are counted
    for (int c = 0; c < 3; ++c) {
        const int d = out.source[size_t(c)];
        const bool count = counted.insert(d).second;
        const auto& notes = chart.notes[size_t(d)];
        const auto& stars = chart.stars[size_t(d)];
        std::vector<GameEvent>& ev = out.events[size_t(c)];
        for (const LaneNote& n : notes) {
            double exact = msOf(n.tick);
            long ms = std::lround(exact);
            if (ms < 0) {
                if (count) ++out.droppedEarly;
                continue;
            }
            if (musicMs > 0 && double(ms) >= musicMs) {
                if (count) ++out.droppedLate;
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
            e.tick = n.tick;
            e.code = lane < 0 ? 89 : 84 + lane;
            e.starred = lane >= 0 && InPhrase(stars, n.tick);
            if (n.length > sustainCutoffTicks) e.lengthMs = int(std::lround(msOf(n.tick + n.length))) - e.ms;
            ev.push_back(e);
        }
        if (out.thinned[size_t(c)]) ThinEvents(ev, chart.resolution, kThinGapMs[c]);
        // A tail ends where the next event begins; a starred note has no tail.
        for (size_t i = 0; i < ev.size(); ++i) {
            GameEvent& e = ev[i];
            if (i + 1 < ev.size()) e.lengthMs = std::min(e.lengthMs, ev[i + 1].ms - e.ms - 1);
            if (musicMs > 0) e.lengthMs = std::min(e.lengthMs, int(musicMs) - e.ms);
            if (e.lengthMs < kMinLongMs || e.starred || e.code == 89) e.lengthMs = 0;
        }
    }
    int first = INT32_MAX, total = 0;
    for (const auto& ev : out.events) {
        total += int(ev.size());
        if (!ev.empty()) first = std::min(first, ev.front().ms);
    }
    if (total == 0) {
        why = "no note of the guitar part falls inside the music";
        return false;
    }
    // A note must enter the neck at its top: an early first note moves the
    // chart (and the music) later.
    if (first < kLeadInUntilMs) {
        out.leadInMs = kLeadInUntilMs - first;
        for (auto& ev : out.events)
            for (GameEvent& e : ev) e.ms += int(out.leadInMs);
    }

    out.song.ppqn = kChartPpqn;
    out.song.tempos.push_back(smf::Tempo{0, kChartTempo});
    for (int c = 0; c < 3; ++c) {
        smf::Track& t = out.song.AddTrack("complexity " + std::to_string(c + 1));
        const int octave = 12 * (c + 1);
        for (const GameEvent& e : out.events[size_t(c)]) {
            int64_t at = ChartTick(e.ms);
            int vel = e.code == 89 ? kVelFret : e.starred ? kVelStar : e.lengthMs > 0 ? kVelLong : kVelPlain;
            int64_t len = e.lengthMs > 0 ? ChartTick(e.lengthMs) : 1;
            t.Note(at, len, e.code - octave, vel);
        }
    }
    // The song's own sections go along as markers for the practice screen,
    // moved with the notes by the lead-in.
    if (!chart.sections.empty()) {
        smf::Track& t = out.song.tracks.front();
        for (const auto& [tick, name] : chart.sections) {
            long ms = std::lround(msOf(tick));
            if (ms < 0 || (musicMs > 0 && double(ms) >= musicMs)) continue;
            std::string text = "section " + name;
            t.Meta(ChartTick(ms + long(out.leadInMs)), 0x06, std::vector<uint8_t>(text.begin(), text.end()));
        }
    }
    return true;
}

}  // namespace songimport
