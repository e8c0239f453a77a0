/*
 * Measures rendered audio and composed songs. A mono RMS envelope in dB drives both the timing of
 * note attacks against the chart and the steepness of the ending's fall. The composed Song's
 * non-lead parts are grouped bar by bar, counted from kFirstBar in units of kBar, to find bars
 * that repeat recent ones and to build groove and chord fingerprints. Likeness compares two
 * fingerprints by set membership in both directions.
 */
#include "measure.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <tuple>

namespace songs {

std::vector<double> Envelope(const Stereo& a, double windowMs, double hopMs) {
    size_t n = a.Frames();
    // Prefix sums of the squared channel mean give each window's mean square as sq[hi] - sq[lo] in
    // constant time.
    std::vector<double> sq(n + 1, 0.0);
    for (size_t i = 0; i < n; ++i) {
        double v = 0.5 * (double(a.s[2 * i]) + double(a.s[2 * i + 1]));
        sq[i + 1] = sq[i] + v * v;
    }
    // Half the window in frames, at least one. Windows are clipped at both ends of the track.
    size_t half = std::max<size_t>(1, size_t(windowMs * kRate / 2000.0));
    double hop = hopMs * kRate / 1000.0;
    std::vector<double> env;
    for (double c = 0; c < double(n); c += hop) {
        size_t mid = size_t(c);
        size_t lo = mid > half ? mid - half : 0, hi = std::min(n, mid + half);
        double ms = hi > lo ? (sq[hi] - sq[lo]) / double(hi - lo) : 0;
        env.push_back(ms > 1e-20 ? 10 * std::log10(ms) : -200);
    }
    return env;
}

constexpr double kNearPeakDb = 2;

std::vector<double> AttackOffsets(const Stereo& guitar, const std::vector<double>& noteMs) {
    // With a 1 ms hop, index m of env is millisecond m; outside the track the level reads as
    // silence.
    const std::vector<double> env = Envelope(guitar, 5, 1);  // one value a millisecond
    auto at = [&](long ms) { return ms >= 0 && ms < long(env.size()) ? env[size_t(ms)] : -200.0; };
    std::vector<double> out;
    for (size_t k = 0; k < noteMs.size(); ++k) {
        long t = std::lround(noteMs[k]);
        // The search ends 60 ms after the note or 5 ms before the next one, but never sooner than
        // 10 ms: notes at 1000 and 1008 give min(1060, 1003) = 1003, raised to 1010.
        long end = t + 60;
        if (k + 1 < noteMs.size()) end = std::min(end, std::lround(noteMs[k + 1]) - 5);
        end = std::max(end, t + 10);
        // The dip before the attack: the lowest point from 30 ms before the
        // note to 15 ms after it (what is left of the note before).
        long dip = t - 30;
        // The strict < keeps the earliest of equal lows.
        for (long m = t - 30; m <= t + 15; ++m)
            if (at(m) < at(dip)) dip = m;
        long peak = dip;
        for (long m = dip; m <= end; ++m)
            if (at(m) > at(peak)) peak = m;
        // A rise under 3 dB or a silent peak is not an attack. NaN keeps the note counted but out
        // of the median.
        if (at(peak) - at(dip) < 3 || at(peak) <= -200) {
            out.push_back(std::numeric_limits<double>::quiet_NaN());
            continue;
        }
        // A held tone wobbles by a decibel or two after its attack: the attack
        // is where the sound first comes within 2 dB of its highest point.
        long heard = dip;
        while (heard < peak && at(heard) < at(peak) - kNearPeakDb) ++heard;
        // The offset uses the unrounded note time, so a note at 1000.4 ms heard at 1012 gives
        // 11.6.
        out.push_back(double(heard) - noteMs[k]);
    }
    return out;
}

OnsetSummary SummarizeOffsets(const std::vector<double>& offsets) {
    OnsetSummary s;
    std::vector<double> found;
    for (double o : offsets) {
        // Each offset counts as a note, NaN included, so Share drops when attacks go missing.
        ++s.notes;
        if (std::isnan(o)) continue;
        found.push_back(o);
        if (std::fabs(o) <= 35) ++s.within35;
    }
    if (!found.empty()) {
        std::sort(found.begin(), found.end());
        size_t m = found.size() / 2;
        // The median of the found offsets: [-4, 2, 6, 10] gives m = 2 and 0.5 * (2 + 6) = 4. With
        // none found it stays 0.
        s.medianMs = found.size() % 2 ? found[m] : 0.5 * (found[m - 1] + found[m]);
    }
    return s;
}

double EndingFallDb(const Stereo& mix) {
    const double floorDb = -60;
    std::vector<double> env = Envelope(mix, 50, 10);
    // Clamping at the floor reads everything after the sound as -60 dB, which bounds the fall into
    // silence.
    for (double& v : env) v = std::max(v, floorDb);
    long last = -1;
    for (long i = long(env.size()) - 1; i >= 0; --i)
        if (env[size_t(i)] > floorDb) {
            last = i;
            break;
        }
    // A mix that never rises above the floor has no ending to measure.
    if (last < 0) return 0;
    double worst = 0;
    // 100 hops of 10 ms cover the last second. Each value is compared with the one 100 ms later,
    // with past the end read as the floor. Since worst starts at 0, rises never count: -20 dB
    // falling to -45 dB gives 25.
    for (long i = std::max(0L, last - 100); i <= last; ++i) {
        double later = i + 10 < long(env.size()) ? env[size_t(i + 10)] : floorDb;
        worst = std::max(worst, env[size_t(i)] - later);
    }
    return worst;
}

namespace {

// Returns the first part flagged lead. With none, nullptr matches no part and every part counts as
// backing.
const Part* LeadOf(const Song& song) {
    for (const Part& p : song.parts)
        if (p.lead) return &p;
    return nullptr;
}

constexpr uint32_t kFirstBar = kPpq;  // the composer's silent beat

}  // namespace

double CopiedBarShare(const Song& song) {
    using Hit = std::tuple<uint32_t, int, int>;  // place in the bar, channel, pitch
    // Keyed by bar index. Bars without notes have no entry, so they count neither as sounding nor
    // as copies.
    std::map<size_t, std::vector<Hit>> bars;
    const Part* lead = LeadOf(song);
    size_t count = 0;
    for (const Part& p : song.parts) {
        if (&p == lead) continue;
        for (const Note& n : p.notes) {
            if (n.tick < kFirstBar) continue;
            size_t bar = (n.tick - kFirstBar) / kBar;
            // Velocity and length are left out, so only the place, channel and pitch decide a
            // copy.
            bars[bar].push_back({(n.tick - kFirstBar) % kBar, p.channel, n.pitch});
            count = std::max(count, bar + 1);
        }
    }
    // Sorting makes the comparison independent of part and note order. Repeated hits are kept, so
    // two equal hits differ from one.
    for (auto& [bar, hits] : bars) std::sort(hits.begin(), hits.end());
    int copies = 0, sounding = 0;
    for (size_t b = 0; b < count; ++b) {
        auto it = bars.find(b);
        if (it == bars.end()) continue;
        ++sounding;
        // Looks back at most four bars and stops at the first match, so a bar counts once: bar 5
        // equal to bar 3 is a copy, and bar 1 can compare only with bar 0.
        for (size_t back = 1; back <= 4 && back <= b; ++back) {
            auto prev = bars.find(b - back);
            if (prev != bars.end() && prev->second == it->second) {
                ++copies;
                break;
            }
        }
    }
    return sounding ? double(copies) / sounding : 0;
}

Fingerprint FingerprintOf(const Song& song) {
    Fingerprint f;
    const Part* lead = LeadOf(song);
    std::map<size_t, std::string> bars;
    for (const Part& p : song.parts) {
        if (&p == lead) continue;
        // Only channel 9 parts and parts named bass feed the groove; the bass name wins over
        // channel 9.
        bool drums = p.channel == 9, bass = p.name == "bass";
        if (!drums && !bass) continue;
        for (const Note& n : p.notes) {
            if (n.tick < kFirstBar) continue;
            size_t bar = (n.tick - kFirstBar) / kBar;
            // The position in the bar is scaled to 16 steps, rounding down: half a bar in is step
            // 8.
            int step = int(((n.tick - kFirstBar) % kBar) * 16 / kBar);
            char kind = bass                                              ? 'B'
                        : n.pitch == 35 || n.pitch == 36                  ? 'K'
                        : n.pitch == 38 || n.pitch == 40 || n.pitch == 37 ? 'S'
                                                                          : 0;
            if (!kind) continue;
            std::string& g = bars[bar];
            if (g.empty()) g.assign(48, '.');
            // Kick marks fill characters 0 to 15, snare 16 to 31 and bass 32 to 47. A kick and a
            // snare both at step 4 put K at 4 and S at 20.
            g[size_t((kind == 'K' ? 0 : kind == 'S' ? 16 : 32) + step)] = kind;
        }
    }
    // Bars with no kick, snare or bass get no string, so the grooves follow bar order but skip
    // those bars.
    for (auto& [bar, g] : bars) f.grooves.push_back(g);
    f.chords = song.barChords;
    return f;
}

namespace {

// Share of the items of a found in b.
double Found(const std::vector<std::string>& a, const std::set<std::string>& b) {
    // Each duplicate in a counts: a = {x, x, y} against b = {x} gives 2/3.
    if (a.empty()) return 0;
    int n = 0;
    for (const auto& x : a) n += b.count(x) ? 1 : 0;
    return double(n) / double(a.size());
}

std::vector<std::string> Windows(const std::vector<std::string>& chords) {
    std::vector<std::string> w;
    // Sliding four-chord windows: six chords give three, and fewer than four give none.
    for (size_t i = 0; i + 4 <= chords.size(); ++i)
        w.push_back(chords[i] + " " + chords[i + 1] + " " + chords[i + 2] + " " + chords[i + 3]);
    return w;
}

}  // namespace

double Likeness(const Fingerprint& a, const Fingerprint& b) {
    auto both = [](const std::vector<std::string>& x, const std::vector<std::string>& y) {
        // Each side is matched against the other's set and the two shares are averaged, so the
        // result is symmetric: 1.0 one way and 0.5 the other give 0.75.
        std::set<std::string> sx(x.begin(), x.end()), sy(y.begin(), y.end());
        return 0.5 * (Found(x, sy) + Found(y, sx));
    };
    // Groove and chord likeness weigh equally; two empty fingerprints give 0.
    return 0.5 * (both(a.grooves, b.grooves) + both(Windows(a.chords), Windows(b.chords)));
}

}  // namespace songs
