/*
 * Composes a whole song from a description and a style. A Composer lays out the sections and
 * chooses one chord progression per section type. It then writes the drums, bass, chord parts and
 * a lead from the style's patterns and cells, adds a closing chord with a fade, and tidies every
 * part. The lead is written twice: as audible notes in its part, and as LeadNote records with
 * phrase and role flags in song.lead, which LeadText prints in the form ParseLeadText reads. Run
 * must set sections_ and barChords_ before any part is written, because ChordAt and NextBarChord
 * read them, and Ending must come after the parts; SongTracks then turns the finished song into
 * MIDI tracks.
 */
#include "compose.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <sstream>

#include "rng.h"
#include "styles.h"
#include "theory.h"

namespace songs {

namespace {

// Every section tick counts from here, so ChordAt and NextBarChord subtract it before dividing by
// kBar.
constexpr uint32_t kStartTick = kPpq;  // one silent beat before the music
// The shortest breath the lead takes at the end of a line: long enough for
// the chart to put a bonus in it, rounded up to whole beats (two to four).
constexpr double kBreathMs = 1450;
// How long before the next note a distorted lead lets go of the last one
// (at most two fifths of a note, for fast runs).
constexpr double kChokeMs = 90;
// Picks out the lead programs that Realize chokes before the next pick.
bool Distorted(int program) { return program == 29 || program == 30; }
// The final chord sounds this long, fading out from kFadeStartMs on.
constexpr double kRingMs = 3600, kFadeStartMs = 700;

// Decides the tonic triad in Run: these modes get a minor triad, and any other mode a major one.
bool IsMinorMode(const std::string& m) { return m == "minor" || m == "dorian" || m == "phrygian" || m == "harmonic"; }
// Loud sections use the chorus groove, the full drum level, the chorus bass and comp patterns, and
// louder bass.
bool IsLoud(const std::string& t) { return t == "chorus" || t == "solo" || t == "outro"; }

// Folds each byte into a 64-bit value by xor and multiply; Run uses it to turn a section type into
// a fork salt, so each type draws its progression from its own stream.
uint64_t Hash(const std::string& s) {
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : s) h = (h ^ c) * 1099511628211ull;
    return h;
}

// Named scale kinds give fixed semitone sets; any other kind falls back to the song's mode.
std::vector<int> ScaleSteps(const std::string& kind, const std::string& mode) {
    if (kind == "pentaminor") return {0, 3, 5, 7, 10};
    if (kind == "pentamajor") return {0, 2, 4, 7, 9};
    if (kind == "blues") return {0, 3, 5, 6, 7, 10};
    if (kind == "harmonic") return ModeSteps("harmonic");
    return ModeSteps(mode);
}

// The same fill on the toms: snare strokes walk down high, mid, low, floor.
std::string TomFill(const std::string& fill) {
    // Spreads the snare strokes over the four toms in order: 8 strokes go h, h, m, m, l, l, f, f,
    // and 3 strokes go h, m, l. Other characters stay as written.
    static const char toms[] = {'h', 'm', 'l', 'f'};
    std::string o = fill;
    int k = 0, count = 0;
    for (char c : o) count += c == 'S';
    for (char& c : o)
        if (c == 'S') c = toms[std::min(3, k++ * 4 / std::max(1, count))];
    return o;
}

// A motif note placed in grid steps from the motif start, with a scale degree that Realize turns
// into a pitch.
struct MNote {
    int step = 0;  // from the phrase start
    int len = 1;   // steps
    int deg = 0;
    bool accent = false;
    bool chord = false;
};
// steps is the motif length in grid steps (bars × grid); cadences and breaths measure from it.
struct Motif {
    std::vector<MNote> notes;
    int steps = 32;
};

class Composer {
public:
    // Only references to the description and the style are kept, so both must outlive the
    // Composer.
    Composer(const SongDesc& d, const StyleDef& st) : d_(d), st_(st), rng_(d.seed) {}
    bool Run(Song& song, std::string& err);

private:
    // Timing
    uint32_t StepTick(int step) const {  // step within a bar (may exceed for ties)
        int grid = st_.grid;
        double stepTicks = double(kBar) / grid;
        double t = step * stepTicks;
        // Swing delays only the first step of every odd unit. With swingEvery 2 and swing 0.1,
        // step 2 moves 0.2 steps late, while steps 0, 1 and 3 stay put.
        if (st_.swing > 0) {
            int unit = st_.swingEvery;
            if ((step / unit) % 2 == 1 && step % unit == 0) t += st_.swing * stepTicks * unit;
        }
        return uint32_t(std::lround(t));
    }
    // Steps past the grid roll into later bars: with grid 16, step 20 is step 4 of the next bar.
    // Tie spans and Realize rely on this for notes that end on a bar line.
    uint32_t At(uint32_t barTick, int step) const {
        int bar = step / st_.grid;
        return barTick + uint32_t(bar) * kBar + StepTick(step % st_.grid);
    }
    const Chord& ChordAt(uint32_t tick) const;
    const Chord& NextBarChord(uint32_t tick) const;

    // Parts
    void Drums(Part& p);
    void Bass(Part& p);
    void Comp(Part& p, const CompPart& cp, uint64_t salt);
    void Lead(Part& p);
    void Ending(Song& s);

    std::vector<int> Voice(const Chord& c, Voicing v, int center) const;
    Motif MakeMotif(Rng& r, const std::vector<std::string>& cells, int bars, int lo, int hi);
    Motif Vary(const Motif& m, Rng& r, double amount) const;
    Motif Cadence(const Motif& m) const;
    Motif RhythmVary(const Motif& m, Rng& r) const;
    Motif Breathe(const Motif& m, int phraseSteps, bool home) const;
    int BreathSteps() const;
    static Motif Shift(const Motif& m, int k) {
        Motif o = m;
        for (auto& n : o.notes) n.deg += k;
        return o;
    }
    void Realize(const Motif& m, uint32_t start, int maxSteps, const Scale& sc, int shift, int vel, int section,
                 Part& p);
    void AddLead(Part& p, uint32_t tick, uint32_t len, int pitch, int vel, uint32_t flags, int section);

    const SongDesc& d_;
    const StyleDef& st_;
    Rng rng_;
    std::vector<Section> sections_;
    std::vector<std::vector<Chord>> barChords_;  // per bar from kStartTick
    uint32_t musicEnd_ = 0;                      // tick where the ending chord starts
    Chord tonic_;
    Song* song_ = nullptr;
    // Counts Realize calls and the closing chord; every LeadNote is stamped with it, so the chart
    // can group notes by phrase.
    int phrase_ = 0;
    // Set for the menu style; it switches off fills, answer lines, crashes, the open hi-hat and
    // the ending.
    bool menu_ = false;
};

// A bar's chords divide it evenly, so with two chords the second takes the second half. Ticks
// before the first bar or past the last one give the tonic.
const Chord& Composer::ChordAt(uint32_t tick) const {
    int64_t bar = (int64_t(tick) - kStartTick) / kBar;
    if (tick < kStartTick || bar >= int64_t(barChords_.size())) return tonic_;
    const auto& cs = barChords_[size_t(bar)];
    uint32_t within = (tick - kStartTick) % kBar;
    size_t idx = std::min(cs.size() - 1, size_t(within * cs.size() / kBar));
    return cs[idx];
}

// The first chord of the bar after the one holding tick; past the end it is the tonic, which the
// closing chord plays.
const Chord& Composer::NextBarChord(uint32_t tick) const {
    int64_t bar = (int64_t(tick) - kStartTick) / kBar + 1;
    if (bar < 0 || bar >= int64_t(barChords_.size())) return tonic_;
    return barChords_[size_t(bar)].front();
}

std::vector<int> Composer::Voice(const Chord& c, Voicing v, int center) const {
    std::vector<int> out;
    // A power chord is root, fifth and octave, with the root placed from center − 3.
    if (v == kPower) {
        int r = NearestPc(c.root, center - 3);
        return {r, r + 7, r + 12};
    }
    std::vector<int> tones;
    // Seventh and arpeggio voicings use every interval; the others use at most the first three.
    size_t n = (v == kSeventh || v == kArp) ? c.intervals.size() : std::min<size_t>(3, c.intervals.size());
    for (size_t i = 0; i < n; ++i) tones.push_back(c.intervals[i] % 12);
    // Try each inversion and keep the one closest to the centre.
    double best = 1e9;
    // Each inversion starts from a different chord tone placed from center − 4 and stacks the
    // other tones above it. The voicing whose mean pitch is nearest center wins, and the first one
    // wins on ties.
    for (size_t inv = 0; inv < tones.size(); ++inv) {
        std::vector<int> vo;
        int base = NearestPc((c.root + tones[inv]) % 12, center - 4);
        int prev = base;
        vo.push_back(base);
        for (size_t k = 1; k < tones.size(); ++k) {
            int pc = (c.root + tones[(inv + k) % tones.size()]) % 12;
            // The smallest pitch strictly above prev with pitch class pc: from 60, pc 0 gives 72
            // and pc 4 gives 64.
            int p = prev + 1 + ((pc - prev - 1) % 12 + 12) % 12;
            vo.push_back(p);
            prev = p;
        }
        double mean = 0;
        for (int p : vo) mean += p;
        mean /= double(vo.size());
        if (std::abs(mean - center) < best) {
            best = std::abs(mean - center);
            out = vo;
        }
    }
    // Wide and arpeggio voicings put an extra bass root, placed from center − 14, in front.
    if (v == kWide || v == kArp) out.insert(out.begin(), NearestPc(c.root, center - 14));
    return out;
}

// Walks every bar of every section, choosing the groove by section type. Velocities are scaled by
// a section level: 0.82 for intro and bridge, 1.0 for loud sections and 0.9 otherwise.
void Composer::Drums(Part& p) {
    Rng r = rng_.Fork(11);
    for (size_t si = 0; si < sections_.size(); ++si) {
        const Section& sec = sections_[si];
        const Groove* g = &st_.verse;
        if (sec.type == "intro")
            g = &st_.intro;
        else if (IsLoud(sec.type))
            g = &st_.chorus;
        else if (sec.type == "bridge")
            g = &st_.bridge;
        double level = sec.type == "intro" || sec.type == "bridge" ? 0.82 : IsLoud(sec.type) ? 1.0 : 0.9;
        for (int b = 0; b < sec.bars; ++b) {
            uint32_t barTick = sec.tick + uint32_t(b) * kBar;
            // Four-bar lines take turns: the second line of a pair moves the
            // timekeeping to another cymbal and answers with a tom fill, and the
            // third bar of every line opens the hi-hat into the fourth, so a bar
            // rarely repeats one just played.
            bool answer = !menu_ && (b / 4) % 2 == 1;
            std::string fill;
            // The last bar of a section takes the big fill. The fourth bar of each line takes the
            // small fill, on the toms in answer lines, except in the intro.
            if (!menu_ && b == sec.bars - 1)
                fill = st_.fillBig;
            else if (!menu_ && b % 4 == 3 && sec.type != "intro")
                fill = answer ? TomFill(st_.fillSmall) : st_.fillSmall;
            // fillFrom is the fill's first non-rest step, or the whole grid when there is none;
            // the groove stops from that step on.
            int fillFrom = st_.grid;
            for (int i = 0; i < int(fill.size()); ++i)
                if (fill[size_t(i)] != '.') {
                    fillFrom = i;
                    break;
                }
            auto play = [&](const std::string& pat, int note, bool isKick, bool isHat) {
                if (pat.empty()) return;
                int len = int(pat.size());
                int lastHit = -1;
                // lastHit is the groove's last hit before the fill, which is where the third bar
                // opens the hi-hat.
                for (int i = 0; i < st_.grid && i < fillFrom; ++i)
                    if (pat[size_t((b * st_.grid + i) % len)] != '.') lastHit = i;
                for (int i = 0; i < st_.grid; ++i) {
                    // Patterns are read cyclically across bars, so a pattern longer than a bar
                    // continues in the next bar.
                    char c = pat[size_t((b * st_.grid + i) % len)];
                    if (c == '.') continue;
                    // Only the kick may sound on the fill's first step.
                    if (i >= fillFrom && !(isKick && i == fillFrom)) continue;
                    // The hit letter sets the base velocity (X 118, x 96, o 62, any other 40),
                    // which is then scaled by the section level and given a small random spread.
                    int v = c == 'X' ? 118 : c == 'x' ? 96 : c == 'o' ? 62 : 40;
                    v = int(v * level) + r.Range(-5, 5);
                    uint32_t t = barTick + StepTick(i);
                    int n = note;
                    // Answer lines move the time-keeping note: 42 becomes 51 in loud sections and
                    // 44 elsewhere, and 51 becomes 42.
                    if (isHat && answer) n = note == 42 ? (IsLoud(sec.type) ? 51 : 44) : note == 51 ? 42 : note;
                    // In the third bar of each line, the last hat hit before the fill becomes 46,
                    // or 53 if it was 51. This is skipped when the groove's percussion already
                    // uses 46.
                    if (isHat && !menu_ && b % 4 == 2 && i == lastHit && g->percNote != 46) n = n == 51 ? 53 : 46;
                    p.notes.push_back({t, 60, n, v});
                }
            };
            // The kick pattern plays on 36 and is the one pattern allowed onto the fill's first
            // step.
            play(g->kick, 36, true, false);
            play(g->snare, g->snareNote, false, false);
            play(g->hat, g->hatNote, false, true);
            if (g->percNote >= 0) play(g->perc, g->percNote, false, false);
            for (int i = fillFrom; i < st_.grid && i < int(fill.size()); ++i) {
                char c = fill[size_t(i)];
                int note = c == 'S' || c == 'g' ? 38
                           : c == 'h'           ? 50
                           : c == 'm'           ? 47
                           : c == 'l'           ? 45
                           : c == 'f'           ? 41
                           : c == 'K'           ? 36
                                                : -1;
                if (note < 0) continue;
                // Fill strokes rise from 78 by up to 36 across the fill; 'g' strokes stay at 45.
                int v = c == 'g' ? 45 : 78 + (i - fillFrom) * 36 / std::max(1, st_.grid - fillFrom);
                p.notes.push_back({barTick + StepTick(i), 60, note, int(v * level) + r.Range(-4, 4)});
            }
            // Crashes mark the sections and the bars where choruses turn.
            bool crash = (b == 0 && si > 0) || (b > 0 && b % 4 == 0 && IsLoud(sec.type));
            if (crash && !menu_) {
                p.notes.push_back({barTick, 240, st_.crashNote, int(112 * level)});
                song_->crashes.push_back(barTick);
            }
        }
    }
}

// Pattern characters: '.' rests and '-' ties onto the note before. Digits pick the third, fifth,
// sixth, seventh or octave above the chord root. 'b' and 'w' step toward the next bar's chord, 'd'
// is a short soft note, and anything else plays the root.
void Composer::Bass(Part& p) {
    Rng r = rng_.Fork(12);
    for (const Section& sec : sections_) {
        const std::string& pat = IsLoud(sec.type)       ? st_.bassChorus
                                 : sec.type == "bridge" ? st_.bassBridge
                                                        : st_.bassVerse;
        if (pat.empty()) continue;
        int len = int(pat.size());
        for (int b = 0; b < sec.bars; ++b) {
            uint32_t barTick = sec.tick + uint32_t(b) * kBar;
            int beatSteps = st_.grid / 4;
            for (int i = 0; i < st_.grid; ++i) {
                char c = pat[size_t((b * st_.grid + i) % len)];
                if (c == '.' || c == '-') continue;
                // span counts the note's own step plus the ties after it within this bar; ties
                // never carry across the bar line.
                int span = 1;
                while (i + span < st_.grid && pat[size_t((b * st_.grid + i + span) % len)] == '-') ++span;
                uint32_t t = barTick + StepTick(i);
                const Chord& ch = ChordAt(t);
                int root = NearestPc(ch.root, st_.bassCenter);
                // Keeps the root no more than 6 semitones above bassCenter.
                if (root > st_.bassCenter + 6) root -= 12;
                int third = ch.intervals.size() > 1 ? ch.intervals[1] : 4;
                int pitch = root;
                switch (c) {
                    case '3': pitch = root + third; break;
                    case '5': pitch = root + 7; break;
                    case '6': pitch = root + (ch.minor ? 8 : 9); break;
                    case '7': pitch = root + 10; break;
                    case '8': pitch = root + 12; break;
                    case 'b': {
                        int next = NearestPc(NextBarChord(t).root, root);
                        // 'b' lands a semitone above or below the next bar's root, chosen at
                        // random.
                        pitch = next + (r.Chance(0.5) ? -1 : 1);
                        break;
                    }
                    case 'w': {
                        // Counting beats from 0, 'w' plays the fifth (60%) or sixth on beats 0 and
                        // 2, and the third (60%) or fifth on beat 1. On beat 3 it plays a semitone
                        // step toward the next root.
                        int beat = i / beatSteps;
                        int next = NearestPc(NextBarChord(t).root, root);
                        if (beat >= 3)
                            pitch = next + (next > root ? -1 : 1);
                        else if (beat == 1)
                            pitch = root + (r.Chance(0.6) ? third : 7);
                        else
                            pitch = root + (r.Chance(0.6) ? 7 : (ch.minor ? 8 : 9));
                        break;
                    }
                    default: break;
                }
                // The answering line of a pair lifts the roots of the second half
                // of each bar an octave and leads into the next chord from a
                // semitone away.
                if (!menu_ && (b / 4) % 2 == 1) {
                    // lastOfBar holds when no other onset follows in this bar. That note leads
                    // into the next chord from a semitone away, on the side of the pitch it would
                    // have played.
                    bool lastOfBar = true;
                    for (int k = i + span; k < st_.grid; ++k) {
                        char n = pat[size_t((b * st_.grid + k) % len)];
                        if (n != '.' && n != '-') lastOfBar = false;
                    }
                    int next = NearestPc(NextBarChord(t).root, root);
                    if (lastOfBar && i > 0 && next != root)
                        pitch = next + (next > pitch ? -1 : 1);
                    else if (c == 'R' && i >= st_.grid / 2)
                        pitch = root + 12;
                }
                // The length is the tied span times bassLegato, at least 30 ticks; 'd' notes are
                // fixed at 40 ticks.
                uint32_t spanTicks = At(barTick, i + span) - t;
                uint32_t l = uint32_t(spanTicks * st_.bassLegato);
                // Downbeats get 104 and other notes 92, with 6 less outside loud sections.
                int v = (i == 0 ? 104 : 92) + r.Range(-5, 5);
                if (c == 'd') {
                    l = 40;
                    v = 45;
                }
                if (!IsLoud(sec.type)) v -= 6;
                p.notes.push_back({t, std::max<uint32_t>(l, 30), pitch, v});
            }
        }
    }
}

// Shared by comp, keys and pad, each with its own part definition and salt. Parts marked
// chorusOnly sit out quiet sections, and in loud sections the chorus pattern replaces the verse
// pattern when one is given.
void Composer::Comp(Part& p, const CompPart& cp, uint64_t salt) {
    Rng r = rng_.Fork(salt);
    for (const Section& sec : sections_) {
        bool loud = IsLoud(sec.type);
        if (cp.chorusOnly && !loud) continue;
        const std::string& pat = loud && !cp.chorus.empty() ? cp.chorus : cp.verse;
        if (pat.empty()) continue;
        int len = int(pat.size());
        for (int b = 0; b < sec.bars; ++b) {
            uint32_t barTick = sec.tick + uint32_t(b) * kBar;
            int arpIdx = 0;
            for (int i = 0; i < st_.grid; ++i) {
                char c = pat[size_t((b * st_.grid + i) % len)];
                if (c == '.' || c == '-') continue;
                int span = 1;
                while (i + span < st_.grid && pat[size_t((b * st_.grid + i + span) % len)] == '-') ++span;
                uint32_t t = barTick + StepTick(i);
                const Chord& ch = ChordAt(t);
                // The answering line of a pair voices its chords higher (power
                // chords add the fifth on top), and its arpeggios come down.
                bool answer = !menu_ && (b / 4) % 2 == 1;
                // Answer lines raise the voicing centre by 5 semitones; power chords instead gain
                // a tone 19 above the root.
                auto voice = Voice(ch, cp.voicing, cp.center + (answer && cp.voicing != kPower ? 5 : 0));
                if (answer && cp.voicing == kPower) voice.push_back(voice[0] + 19);
                uint32_t spanTicks = At(barTick, i + span) - t;
                uint32_t l = std::max<uint32_t>(30, uint32_t(spanTicks * cp.legato));
                // The hit letter sets the base velocity (X 104, x 86, o 62, other 72), plus 6 on
                // the downbeat and minus 8 in quiet sections.
                int v = c == 'X' ? 104 : c == 'x' ? 86 : c == 'o' ? 62 : 72;
                if (i == 0) v += 6;
                if (!loud) v -= 8;
                if (c == 'a') {
                    static const int up[] = {0, 1, 2, 3, 4, 3, 2, 1};
                    static const int down[] = {0, 4, 3, 2, 1, 2, 3, 4};
                    // An arpeggio steps through an eight-step up or down pattern, taken modulo the
                    // voicing size, that continues across the bar's 'a' hits.
                    int k = (answer ? down : up)[arpIdx++ % 8] % int(voice.size());
                    // Five-note voicings: root, then the upper tones, climbing an octave.
                    std::vector<int> tones = voice;
                    tones.push_back(voice[1] + 12);
                    int pitch = tones[size_t(std::min<int>(k, int(tones.size()) - 1))];
                    p.notes.push_back({t, l, pitch, v + r.Range(-6, 6)});
                } else {
                    // A strum: the strings follow one another by a few ticks.
                    int spread = cp.voicing == kPower ? 4 : 6;
                    for (size_t k = 0; k < voice.size(); ++k)
                        p.notes.push_back({t + uint32_t(k * spread), l, voice[k], v + r.Range(-5, 5)});
                }
            }
        }
    }
}

// Each bar takes a random rhythm cell, with the first bar drawn separately. 'x', '!', 'c' and 'C'
// start notes and following '-' characters extend them; '!' and 'C' accent the note, and 'c' and
// 'C' make it a chord hit.
Motif Composer::MakeMotif(Rng& r, const std::vector<std::string>& cells, int bars, int lo, int hi) {
    Motif m;
    m.steps = bars * st_.grid;
    // With no cells the motif is empty but keeps its length.
    if (cells.empty()) return m;
    int first = r.Range(0, int(cells.size()) - 1);
    for (int b = 0; b < bars; ++b) {
        int pick = b == 0 ? first : r.Range(0, int(cells.size()) - 1);
        const std::string& cell = cells[size_t(pick)];
        for (int i = 0; i < int(cell.size()) && i < st_.grid; ++i) {
            char c = cell[size_t(i)];
            if (c != 'x' && c != '!' && c != 'c' && c != 'C') continue;
            MNote n;
            n.step = b * st_.grid + i;
            int span = 1;
            while (i + span < int(cell.size()) && cell[size_t(i + span)] == '-') ++span;
            n.len = span;
            n.accent = c == '!' || c == 'C';
            n.chord = c == 'c' || c == 'C';
            m.notes.push_back(n);
        }
    }
    // Pitch contour: a walk with mostly small steps, rising in the first half
    // and settling in the second, ending on a stable degree.
    int deg = r.Pick(std::vector<int>{0, 2, 4, 2});
    size_t count = m.notes.size();
    for (size_t k = 0; k < count; ++k) {
        if (k > 0) {
            bool rising = k < count / 2;
            // Weights for moves from −3 to +4. The first half adds weight to +1 and +2 and the
            // second half to −1 and −2, so the line rises and then settles.
            std::vector<double> w = {0.6, 2.5, 5, 1.5, 5, 2.5, 0.8, 0.4};  // -3..+4
            if (rising) {
                w[4] += 2;
                w[5] += 1;
            } else {
                w[2] += 2;
                w[1] += 1;
            }
            int move = r.Weighted(w) - 3;
            deg += move;
            // Overshoots reflect off the bounds and are then clamped: with hi 6, a step of +3 from
            // 5 gives 8, which reflects to 4.
            if (deg < lo) deg = lo + (lo - deg);
            if (deg > hi) deg = hi - (deg - hi);
            deg = std::clamp(deg, lo, hi);
        }
        m.notes[k].deg = deg;
    }
    if (!m.notes.empty()) {
        int last = m.notes.back().deg;
        int best = 0;
        // The final degree snaps to the nearest of 0, 2, 4 and 7, taking the earlier one on ties:
        // 3 becomes 2 and 6 becomes 7.
        for (int s : {0, 2, 4, 7})
            if (std::abs(s - last) < std::abs(best - last)) best = s;
        m.notes.back().deg = best;
    }
    return m;
}

// Gives the phrase a new ending: the last degree becomes a different stable degree, and the
// second-to-last moves a step with 70% chance. With probability amount, one inner note also moves
// a step. Motifs of fewer than two notes come back unchanged.
Motif Composer::Vary(const Motif& m, Rng& r, double amount) const {
    Motif o = m;
    if (o.notes.size() < 2) return o;
    // A new answer at the end, and a touch inside.
    auto& last = o.notes.back();
    std::vector<int> stable = {0, 2, 4, 7};
    int pick = stable[size_t(r.Range(0, 3))];
    // If the random pick repeats the current ending, an ending of 2 becomes 4 and any other
    // becomes 2.
    if (pick == last.deg) pick = last.deg == 2 ? 4 : 2;
    last.deg = pick;
    if (o.notes.size() >= 3 && r.Chance(0.7)) o.notes[o.notes.size() - 2].deg += r.Chance(0.5) ? 1 : -1;
    if (r.Chance(amount)) {
        size_t k = size_t(r.Range(1, int(o.notes.size()) - 2));
        o.notes[k].deg += r.Chance(0.5) ? 1 : -1;
    }
    return o;
}

// Closes a phrase on degree 0 with an accented single note held until a beat before the phrase
// end. A second-to-last degree more than 4 from 0 becomes 2.
Motif Composer::Cadence(const Motif& m) const {
    Motif o = m;
    if (o.notes.empty()) return o;
    auto& last = o.notes.back();
    last.deg = 0;
    last.chord = false;
    last.accent = true;
    // Let the last note ring to the end of the phrase.
    last.len = std::max(last.len, o.steps - last.step - st_.grid / 4);
    if (o.notes.size() >= 2 && std::abs(o.notes[o.notes.size() - 2].deg) > 4) o.notes[o.notes.size() - 2].deg = 2;
    return o;
}

// The breath length in grid steps: 1450 ms in whole beats, clamped to 2..4. At tempo 120 (500 ms
// beats) this is ceil(2.9) = 3 beats; at tempo 60 it is 2, and at tempo 200 the 5 beats are cut to
// 4.
int Composer::BreathSteps() const {
    double beatMs = 60000.0 / d_.tempo;
    int beats = std::clamp(int(std::ceil(kBreathMs / beatMs)), 2, 4);
    return beats * st_.grid / 4;
}

// A line that ends early and leaves the rest of its bars to the band (whose
// fills land there): the notes stop a breath before the phrase's end, and
// the line closes on a note with room to ring for a beat or two (short notes
// squeezed in after it go), on a stable tone: the tonic when the section
// closes.
Motif Composer::Breathe(const Motif& m, int phraseSteps, bool home) const {
    Motif o = m;
    int beat = st_.grid / 4;
    // cut is the step where the breath begins, counted back from the phrase end or the motif end,
    // whichever comes first.
    int cut = std::min(o.steps, phraseSteps) - BreathSteps();
    std::erase_if(o.notes, [&](const MNote& n) { return n.step >= cut; });
    size_t close = o.notes.size();
    // close is the last note that starts at least a beat before cut. If at most three notes follow
    // it, they are dropped so the line ends on a note with room to ring; with no such note,
    // nothing is dropped.
    for (size_t k = o.notes.size(); k-- > 0;)
        if (o.notes[k].step <= cut - beat) {
            close = k;
            break;
        }
    if (close < o.notes.size() && o.notes.size() - close - 1 <= 3) o.notes.resize(close + 1);
    if (o.notes.empty()) return o;
    // No note may sound into the breath.
    for (auto& n : o.notes) n.len = std::min(n.len, cut - n.step);
    MNote& last = o.notes.back();
    // The last note is stretched to ring for up to two beats, never past cut.
    last.len = std::max(last.len, std::min(cut - last.step, 2 * beat));
    if (home) {
        last.deg = 0;
        last.accent = true;
    } else if (last.deg != 2 && last.deg != 4) {
        // An ending off a stable degree moves to 2 or 4, whichever is nearer, with 2 on ties.
        last.deg = std::abs(last.deg - 2) <= std::abs(last.deg - 4) ? 2 : 4;
    }
    // A leap of more than 4 degrees into the ending is replaced by an approach from one degree
    // above.
    if (o.notes.size() >= 2 && std::abs(o.notes[o.notes.size() - 2].deg - last.deg) > 4)
        o.notes[o.notes.size() - 2].deg = last.deg + 1;
    return o;
}

// With 70% chance, splits one long note (at least 4 steps, not a chord, not the last) into two
// halves; the second half is unaccented and a step higher or lower. A 6-step note becomes 3 + 3,
// and a 5-step note 2 + 3. Otherwise, in motifs of more than three notes, one inner unaccented
// note is merged into the note before it.
Motif Composer::RhythmVary(const Motif& m, Rng& r) const {
    Motif o = m;
    std::vector<size_t> longOnes;
    for (size_t k = 0; k + 1 < o.notes.size(); ++k)
        if (o.notes[k].len >= 4 && !o.notes[k].chord) longOnes.push_back(k);
    if (!longOnes.empty() && r.Chance(0.7)) {
        size_t k = longOnes[size_t(r.Range(0, int(longOnes.size()) - 1))];
        MNote add = o.notes[k];
        int half = o.notes[k].len / 2;
        o.notes[k].len = half;
        add.step += half;
        add.len -= half;
        add.accent = false;
        add.deg += r.Chance(0.5) ? 1 : -1;
        o.notes.insert(o.notes.begin() + long(k) + 1, add);
    } else if (o.notes.size() > 3) {
        size_t k = size_t(r.Range(1, int(o.notes.size()) - 2));
        if (!o.notes[k].accent) {
            o.notes[k - 1].len += o.notes[k].len;
            o.notes.erase(o.notes.begin() + long(k));
        }
    }
    return o;
}

// Writes the audible note and its chart twin in song.lead, stamped with the current phrase number.
// Callers may change the audible length afterwards through p.notes.back(), while the chart copy
// keeps len.
void Composer::AddLead(Part& p, uint32_t tick, uint32_t len, int pitch, int vel, uint32_t flags, int section) {
    p.notes.push_back({tick, len, pitch, vel});
    LeadNote ln;
    ln.tick = tick;
    ln.len = len;
    ln.pitch = pitch;
    ln.vel = vel;
    ln.flags = flags;
    ln.phrase = phrase_;
    ln.section = section;
    song_->lead.push_back(ln);
}

void Composer::Realize(const Motif& m, uint32_t start, int maxSteps, const Scale& sc, int shift, int vel, int section,
                       Part& p) {
    // The velocity spread uses a stream forked with the phrase's start tick as salt.
    Rng r = rng_.Fork(start);
    // Pitches are folded by octaves into leadAnchor − 9 .. leadAnchor + 19 at the end.
    int lo = st_.leadAnchor - 9, hi = st_.leadAnchor + 19;
    std::vector<const MNote*> notes;
    // Notes that start at or beyond maxSteps are dropped, so a one-bar final phrase plays only the
    // first bar of a two-bar motif.
    for (const auto& n : m.notes)
        if (n.step < maxSteps) notes.push_back(&n);
    for (size_t k = 0; k < notes.size(); ++k) {
        const MNote& n = *notes[k];
        uint32_t t = At(start, n.step);
        // A note that would run past the phrase end is cut at maxSteps.
        int endStep = std::min(n.step + n.len, maxSteps);
        uint32_t span = At(start, endStep) - t;
        uint32_t l = std::max<uint32_t>(40, uint32_t(span * st_.leadLegato));
        const Chord& ch = ChordAt(t);
        uint32_t flags = 0;
        if (n.accent) flags |= kAccent;
        // PhraseStart and PhraseEnd mark the first and last notes played; kHeld marks notes
        // lasting at least a quarter of the bar's grid.
        if (k == 0) flags |= kPhraseStart;
        if (k + 1 == notes.size()) flags |= kPhraseEnd;
        if (n.len * 4 >= st_.grid) flags |= kHeld;
        // Accents add 12 and bar downbeats add 5 to the phrase velocity.
        int v = vel + (n.accent ? 12 : 0) + (n.step % st_.grid == 0 ? 5 : 0) + r.Range(-4, 4);
        // A distorted guitar sustains at full strength to the end of a note, so
        // a note that follows straight on has no attack to be heard by: the
        // sound is choked a little before the next pick (the chart keeps the
        // written length).
        uint32_t sounding = l;
        if (Distorted(st_.leadProgram)) {
            // The choke is 90 ms in ticks, but at most two fifths of the span, and the sounding
            // length keeps at least 30 ticks. For example, a 240-tick span with a written length
            // of 216 and a choke of 86 ticks sounds for 154 ticks.
            uint32_t choke = std::min(uint32_t(kChokeMs / song_->MsPerTick()), span * 2 / 5);
            sounding = std::max<uint32_t>(std::min(l, span - choke), 30);
        }
        // A chord hit plays root, fifth and octave one tick apart (iv / 6 gives 0, 1 and 2), so
        // the chart's 10-tick grouping folds them into one strummed candidate.
        if (n.chord) {
            int root = NearestPc(ch.root, st_.leadAnchor - 8);
            for (int iv : {0, 7, 12}) {
                AddLead(p, t + uint32_t(iv / 6), l, root + iv, v - 4, flags | kChord, section);
                p.notes.back().len = sounding;
            }
            continue;
        }
        int pitch = sc.Pitch(n.deg + shift, st_.leadAnchor);
        // Strong positions are half bars, or beats when the note lasts at least a beat. On them
        // the pitch is pulled to the nearest chord tone within 3 semitones, trying below before
        // above.
        bool strong = n.step % (st_.grid / 2) == 0 || (n.step % (st_.grid / 4) == 0 && n.len * 4 >= st_.grid);
        if (strong && !ChordHas(ch, pitch)) {
            for (int off : {-1, 1, -2, 2, -3, 3}) {
                if (ChordHas(ch, pitch + off)) {
                    pitch += off;
                    break;
                }
            }
        }
        while (pitch > hi) pitch -= 12;
        while (pitch < lo) pitch += 12;
        AddLead(p, t, l, pitch, v, flags, section);
        p.notes.back().len = sounding;
    }
    // Each call is one phrase for the chart's line contour.
    ++phrase_;
}

// The motifs are built once per song and reused. They draw in turn from the one stream r, so
// reordering the MakeMotif and RhythmVary calls changes every later motif.
void Composer::Lead(Part& p) {
    // Blues songs take their melody from the minor pentatonic; other styles use the song's mode.
    Scale mode(d_.keyRoot, ScaleSteps(st_.name == "blues" ? "pentaminor" : "mode", d_.mode));
    Scale solo(d_.keyRoot, ScaleSteps(st_.soloScale, d_.mode));
    Rng r = rng_.Fork(13);
    Motif A = MakeMotif(r, st_.verseCells, 2, -2, 6);
    Motif A2 = RhythmVary(A, r);
    Motif P = MakeMotif(r, st_.verseCells, 2, 0, 7);
    Motif C = MakeMotif(r, st_.chorusCells, 2, -1, 7);
    Motif S1 = MakeMotif(r, st_.soloCells, 2, -3, 9);
    Motif S2 = MakeMotif(r, st_.soloCells, 2, -2, 10);
    Motif H = MakeMotif(r, st_.riffCells.empty() ? st_.verseCells : st_.riffCells, 2, -2, 5);
    Motif B = MakeMotif(r, st_.bridgeCells.empty() ? st_.chorusCells : st_.bridgeCells, 2, 0, 6);
    // Answering chorus phrases move one degree, up or down, for the whole song.
    int chorusSeq = r.Chance(0.5) ? 1 : -1;

    for (size_t si = 0; si < sections_.size(); ++si) {
        const Section& sec = sections_[si];
        // Phrases are two bars long; an odd bar count leaves a one-bar last phrase, which maxSteps
        // then limits.
        int phrases = (sec.bars + 1) / 2;
        for (int ph = 0; ph < phrases; ++ph) {
            uint32_t start = sec.tick + uint32_t(ph * 2) * kBar;
            int maxSteps = std::min(2, sec.bars - ph * 2) * st_.grid;
            bool lastPhrase = ph == phrases - 1;
            Rng vr = r.Fork(uint64_t(si * 100 + ph));
            const std::string& t = sec.type;
            // Where the lead breathes: every four-bar line of a verse (and of a
            // blues chorus) ends early, as does the last line of a chorus, solo,
            // pre-chorus or bridge; the band's fills answer in the gap. The
            // intro, the outro and the menu loop play through.
            bool lineEnd = ph % 2 == 1 || lastPhrase;
            bool breathe = false;
            if (t == "verse" || t == "bridge" || (t == "chorus" && st_.callResponse))
                breathe = lineEnd;
            else if (t == "chorus" || t == "solo" || t == "pre")
                breathe = lastPhrase;
            auto ending = [&](const Motif& m) { return breathe ? Breathe(m, maxSteps, lastPhrase) : m; };
            if (t == "verse" || t == "loop") {
                // Later verses use the rhythmic variant for the third of every four phrases.
                const Motif& base = (sec.index > 0 && ph % 4 == 2) ? A2 : A;
                // Breathing lines vary more in later verses (0.4 + 0.2 per verse index); a last
                // phrase that does not breathe ends on a cadence.
                Motif m = breathe
                              ? Breathe(Vary(base, vr, lastPhrase ? 0.5 : 0.4 + 0.2 * sec.index), maxSteps, lastPhrase)
                          : lastPhrase  ? Cadence(Vary(base, vr, 0.5))
                          : ph % 2 == 1 ? Vary(base, vr, 0.4 + 0.2 * sec.index)
                                        : base;
                Realize(m, start, maxSteps, mode, 0, 84, int(si), p);
            } else if (t == "pre") {
                Realize(ending(ph % 2 ? Shift(P, 1) : P), start, maxSteps, mode, 1, 88, int(si), p);
            } else if (t == "chorus") {
                // The last chorus sits two degrees higher and plays louder.
                int lift = sec.last ? 2 : 0;
                Motif m = breathe       ? Breathe(Vary(C, vr, 0.3), maxSteps, lastPhrase)
                          : lastPhrase  ? Cadence(Vary(C, vr, 0.3))
                          : ph % 2 == 1 ? Shift(C, chorusSeq)
                                        : C;
                Realize(m, start, maxSteps, mode, 2 + lift, sec.last ? 102 : 96, int(si), p);
            } else if (t == "solo") {
                // Solo phrases cycle through S1, S1 two degrees up, S2 and a varied S2.
                Motif m = ph % 4 == 0 ? S1 : ph % 4 == 1 ? Shift(S1, 2) : ph % 4 == 2 ? S2 : Vary(S2, vr, 0.6);
                // A breathing last solo phrase closes on the tonic.
                if (lastPhrase) m = breathe ? Breathe(m, maxSteps, true) : Cadence(m);
                Realize(m, start, maxSteps, solo, 0, 100, int(si), p);
            } else if (t == "bridge") {
                Realize(ending(ph % 2 ? Vary(B, vr, 0.5) : B), start, maxSteps, mode, 1, 86, int(si), p);
            } else if (t == "intro") {
                if (ph == 0 && phrases > 1) continue;  // the band sets the groove first
                if (phrases == 1 && sec.bars <= 2) continue;
                Realize(lastPhrase && ph > 0 ? Vary(H, vr, 0.3) : H, start, maxSteps, mode, 0, 90, int(si), p);
            } else if (t == "outro") {
                Motif m = lastPhrase ? Cadence(H) : ph % 2 ? Vary(H, vr, 0.4) : H;
                Realize(m, start, maxSteps, mode, 0, 94, int(si), p);
            }
        }
    }
}

// The last chord: the whole band hits it together on the downbeat after the
// last section and lets it ring. The chart's long note lasts a bar and a
// half; the sound goes on, and every channel fades it out over a few
// seconds (steadily in decibels, so the ear hears a ring-out, not a cut)
// before the notes are let go.
void Composer::Ending(Song& s) {
    if (menu_) return;
    uint32_t t = musicEnd_;
    uint32_t hold = kBar + kBar / 2;
    double ticksPerMs = 1.0 / s.MsPerTick();
    // The ring lasts 3600 ms in ticks, but never less than the hold of a bar and a half; the fade
    // starts 700 ms after the chord.
    uint32_t ring = std::max(hold, uint32_t(kRingMs * ticksPerMs));
    s.fadeFrom = t + uint32_t(kFadeStartMs * ticksPerMs);
    s.fadeTo = t + ring;
    for (Part& p : s.parts) {
        if (p.channel == 9) {
            // The drum channel gets three hits on the chord's tick, a crash among them.
            p.notes.push_back({t, 120, 36, 110});
            p.notes.push_back({t, 480, st_.crashNote, 112});
            p.notes.push_back({t, 480, 57, 100});
            continue;
        }
        if (p.lead) {
            // The lead plays the key root near leadAnchor + 3 as a phrase of its own, flagged
            // accented and held.
            int pitch = NearestPc(d_.keyRoot, st_.leadAnchor + 3);
            phrase_++;
            AddLead(p, t, hold, pitch, 104, kAccent | kHeld | kPhraseStart | kPhraseEnd, int(sections_.size()) - 1);
            continue;
        }
        if (p.name == "bass") {
            p.notes.push_back({t, hold, NearestPc(d_.keyRoot, st_.bassCenter), 104});
            continue;
        }
        // Any other part takes the comp, keys or pad definition by name; arpeggio voicings are
        // played as wide chords.
        const CompPart* cp = p.name == "comp" ? &st_.comp : p.name == "keys" ? &st_.keys : &st_.pad;
        Voicing v = cp->voicing == kArp ? kWide : cp->voicing;
        for (int pitch : Voice(tonic_, v, cp->center)) p.notes.push_back({t, hold, pitch, 92});
    }
    // The closing chord also adds a crash tick, and so a light in the chart.
    s.crashes.push_back(t);
}

bool Composer::Run(Song& song, std::string& err) {
    song_ = &song;
    song.desc = d_;
    // Set before anything is written; every part reads it.
    menu_ = st_.name == "menu";
    tonic_.root = d_.keyRoot;
    tonic_.minor = IsMinorMode(d_.mode);
    tonic_.intervals = tonic_.minor ? std::vector<int>{0, 3, 7} : std::vector<int>{0, 4, 7};

    std::vector<SectionSpec> form = d_.form;
    if (menu_) {
        // Three copies of the loop: the renderer keeps the middle one, whose
        // beginning already carries the tails of the copy before it.
        int bars = d_.loopBars > 0 ? d_.loopBars : 8;
        form = {{"loop", bars}, {"loop", bars}, {"loop", bars}};
    }
    uint32_t tick = kStartTick;
    std::map<std::string, int> counts;
    for (const auto& f : form) {
        Section s;
        s.type = f.type;
        s.tick = tick;
        s.bars = f.bars;
        // index counts sections of the same type from 0. After the loop, counts holds each type's
        // total, which sets the last flag.
        s.index = counts[f.type]++;
        sections_.push_back(s);
        tick += uint32_t(f.bars) * kBar;
    }
    for (auto& s : sections_) s.last = s.index == counts[s.type] - 1;
    // The closing chord starts right after the last section.
    musicEnd_ = tick;

    // One progression per section type, so every chorus has the same changes.
    std::map<std::string, std::vector<std::vector<Chord>>> progs;
    bool minor = IsMinorMode(d_.mode);
    for (const auto& s : sections_) {
        if (progs.count(s.type)) continue;
        // A type without its own progression borrows one: intro, pre, solo and bridge from verse,
        // and outro from chorus. For each key tried, a minor variant is preferred in minor modes.
        std::vector<std::string> order = {s.type};
        if (s.type == "intro") order.push_back("verse");
        if (s.type == "outro") order.push_back("chorus");
        if (s.type == "pre") order.push_back("verse");
        if (s.type == "solo" || s.type == "bridge") order.push_back("verse");
        const std::vector<std::string>* alts = nullptr;
        for (const auto& key : order) {
            if (minor && st_.progressions.count(key + "-minor")) {
                alts = &st_.progressions.at(key + "-minor");
                break;
            }
            if (st_.progressions.count(key)) {
                alts = &st_.progressions.at(key);
                break;
            }
        }
        if (!alts || alts->empty()) {
            err = "style " + st_.name + " has no progression for " + s.type;
            return false;
        }
        // The stream is forked with the type's hash; progressionShift moves the pick, which wraps
        // around the number of options.
        Rng pr = rng_.Fork(Hash(s.type));
        int pick = pr.Range(0, int(alts->size()) - 1) + st_.progressionShift;
        const std::string& text = (*alts)[size_t(pick % int(alts->size()))];
        std::vector<std::vector<Chord>> bars;
        if (!ParseProgression(text, d_.keyRoot, bars)) {
            err = "bad progression '" + text + "'";
            return false;
        }
        progs[s.type] = bars;
    }
    for (const auto& s : sections_) {
        const auto& prog = progs[s.type];
        // Progressions repeat bar by bar to fill longer sections.
        for (int b = 0; b < s.bars; ++b) barChords_.push_back(prog[size_t(b) % prog.size()]);
    }
    for (const auto& bar : barChords_) {
        std::string name;
        for (const Chord& c : bar) {
            if (!name.empty()) name += '|';
            // Each bar is named by its chords' roots relative to the key and their intervals, with
            // chords joined by '|'; a major chord on the fifth reads 7:0.4.7.
            name += std::to_string((c.root - d_.keyRoot + 12) % 12);
            name += ':';
            for (int iv : c.intervals) name += std::to_string(iv) + ".";
        }
        song.barChords.push_back(name);
    }

    // Returns a reference into song.parts. At most six parts are added, so the reserve keeps that
    // reference valid across later additions.
    auto addPart = [&](const std::string& name, int ch, int program, int vol, int pan, int rev, int cho) -> Part& {
        Part p;
        p.name = name;
        p.channel = ch;
        p.program = program;
        p.volume = vol;
        p.pan = pan;
        p.reverb = rev;
        p.chorus = cho;
        song.parts.push_back(p);
        return song.parts.back();
    };
    song.parts.reserve(6);
    {
        Part& lead = addPart("lead guitar", 0, st_.leadProgram, st_.leadVolume, 68, st_.leadReverb, st_.leadChorus);
        lead.lead = true;
    }
    addPart("bass", 1, st_.bassProgram, st_.bassVolume, 64, 20, 0);
    if (st_.comp.program >= 0) addPart("comp", 2, st_.comp.program, st_.comp.volume, st_.comp.pan, 45, 20);
    if (st_.keys.program >= 0) addPart("keys", 3, st_.keys.program, st_.keys.volume, st_.keys.pan, 50, 10);
    if (st_.pad.program >= 0) addPart("pad", 4, st_.pad.program, st_.pad.volume, st_.pad.pan, 70, 30);
    // The drums sit on channel 9, which gets no program change in SongTracks and the kit hits in
    // Ending.
    addPart("drums", 9, 0, st_.drumVolume, 64, 35, 0);

    // The final else catches the drum part, the only part with none of the other names.
    for (Part& p : song.parts) {
        if (p.lead)
            Lead(p);
        else if (p.name == "bass")
            Bass(p);
        else if (p.name == "comp")
            Comp(p, st_.comp, 21);
        else if (p.name == "keys")
            Comp(p, st_.keys, 22);
        else if (p.name == "pad")
            Comp(p, st_.pad, 23);
        else
            Drums(p);
    }
    Ending(song);
    for (const auto& s : sections_) song.sections.push_back(s);

    // Tidy every part: sorted, and a note never outlives the next onset of
    // the same pitch (the synthesizer would cut the new one instead).
    uint32_t end = 0;
    for (Part& p : song.parts) {
        std::stable_sort(p.notes.begin(), p.notes.end(), [](const Note& a, const Note& b) { return a.tick < b.tick; });
        std::map<int, size_t> lastOf;
        for (size_t i = 0; i < p.notes.size(); ++i) {
            auto it = lastOf.find(p.notes[i].pitch);
            if (it != lastOf.end()) {
                Note& prev = p.notes[it->second];
                // Only the previous note of the same pitch is checked; it is cut to end at the new
                // onset, keeping at least one tick.
                if (prev.tick + prev.len > p.notes[i].tick)
                    prev.len = std::max<uint32_t>(1, p.notes[i].tick - prev.tick);
            }
            lastOf[p.notes[i].pitch] = i;
        }
        for (auto& n : p.notes) {
            // Velocities are clamped to 1..127 after all the offsets.
            n.vel = std::clamp(n.vel, 1, 127);
            // end is taken before the closing chord is stretched into the fade.
            end = std::max(end, n.tick + n.len);
        }
    }
    // The final chord's notes ring on into the fade (the chart keeps the
    // held note it had, and the song's end stays where the music ends).
    if (song.fadeTo > song.fadeFrom)
        for (Part& p : song.parts) {
            // The drums keep their short hits; every other note from the closing chord on sounds
            // until fadeTo.
            if (p.channel == 9) continue;
            for (auto& n : p.notes)
                if (n.tick >= musicEnd_) n.len = song.fadeTo - n.tick;
        }
    // Sorted so that the overlap pass that follows, and LeadText, see the lead in tick order. That
    // pass cuts each note at the next same-pitch onset that starts while it still sounds.
    std::stable_sort(song.lead.begin(), song.lead.end(),
                     [](const LeadNote& a, const LeadNote& b) { return a.tick < b.tick; });
    // Same rule for the chart copy of the lead.
    for (size_t i = 0; i < song.lead.size(); ++i)
        for (size_t j = i + 1; j < song.lead.size() && song.lead[j].tick < song.lead[i].tick + song.lead[i].len; ++j)
            if (song.lead[j].pitch == song.lead[i].pitch)
                song.lead[i].len = std::max<uint32_t>(1, song.lead[j].tick - song.lead[i].tick);
    // Crashes come from the drums and the ending in part order, so they are sorted here for
    // LeadText.
    std::sort(song.crashes.begin(), song.crashes.end());
    song.endTick = end;
    // The loop points span the middle copy only.
    if (menu_) {
        song.loopStart = sections_[1].tick;
        song.loopLen = uint32_t(sections_[1].bars) * kBar;
    }
    return true;
}

}  // namespace

// Resets out before composing, so after a failure out holds a blank or partly written song.
bool Compose(const SongDesc& desc, Song& out, std::string& err) {
    const StyleDef* st = FindStyle(desc.style);
    if (!st) {
        err = "unknown style '" + desc.style + "'";
        return false;
    }
    out = Song();
    // StyleFor's result is held here by value, and the Composer keeps a reference to it, so it
    // must live until Run returns.
    const StyleDef style = StyleFor(*st, desc.variant);
    Composer c(desc, style);
    return c.Run(out, err);
}

// which picks the parts: 1 gives only the lead, 2 everything but the lead, and any other value all
// of them. Every track ends at the same tail: the later of the music end and the fade end, plus
// tailMs.
std::vector<SmfTrack> SongTracks(const Song& song, int which, double tailMs) {
    std::vector<SmfTrack> tracks;
    uint32_t tail = std::max(song.endTick, song.fadeTo) + uint32_t(tailMs / song.MsPerTick());
    SmfTrack conductor;
    conductor.TrackName(0, song.desc.title);
    conductor.TimeSignature(0, 4, 2);
    conductor.Tempo(0, song.desc.tempo);
    conductor.EndAt(tail);
    tracks.push_back(conductor);
    for (const Part& p : song.parts) {
        if ((which == 1 && !p.lead) || (which == 2 && p.lead)) continue;
        SmfTrack t;
        t.TrackName(0, p.name);
        // The drum channel gets no program change.
        if (p.channel != 9) t.Program(0, p.channel, p.program);
        // Controllers 7, 10, 91 and 93 carry volume, pan, reverb send and chorus send.
        t.Control(0, p.channel, 7, p.volume);
        t.Control(0, p.channel, 10, p.pan);
        t.Control(0, p.channel, 91, p.reverb);
        t.Control(0, p.channel, 93, p.chorus);
        // The lead guitar is played early by the time its sound takes to
        // reach its attack, so the pick is heard on the beat (and on the chart).
        uint32_t early = p.lead ? uint32_t(std::lround(LeadAdvanceMs(p.program) / song.MsPerTick())) : 0;
        for (const Note& n : p.notes) {
            // A note earlier than the advance is clamped to tick 0.
            uint32_t on = n.tick > early ? n.tick - early : 0;
            t.NoteOn(on, p.channel, n.pitch, n.vel);
            t.NoteOff(on + n.len, p.channel, n.pitch);
        }
        // The ring-out: expression falls steadily in decibels to -60 dB.
        if (song.fadeTo > song.fadeFrom) {
            const int steps = 64;
            for (int k = 1; k <= steps; ++k) {
                // Each of the 64 steps lowers the level by 60/64 dB, and the value follows 127 ×
                // 10^(dB / 40): −30 dB gives 23 and −60 dB gives 4.
                double db = -60.0 * k / steps;
                int v = std::clamp(int(std::lround(127.0 * std::pow(10.0, db / 40.0))), 0, 127);
                // The step time is computed in 64 bits so that the fade span times k cannot
                // overflow.
                t.Control(song.fadeFrom + uint32_t(uint64_t(song.fadeTo - song.fadeFrom) * uint64_t(k) / steps),
                          p.channel, 11, v);
            }
            // Expression goes back to 127 at the tail, so the channel is not left faded.
            t.Control(tail, p.channel, 11, 127);
        }
        t.EndAt(tail);
        tracks.push_back(t);
    }
    return tracks;
}

// Writes the fields in the order ParseLeadText reads them. The first line starts with '#' and is
// skipped on reading, and the title ends its line so its spaces survive.
std::string LeadText(const Song& song) {
    std::ostringstream o;
    o << "# lead guitar part for the chart generator\n";
    o << "title " << song.desc.title << "\n";
    o << "style " << song.desc.style << "\n";
    o << "tempo " << song.desc.tempo << "\n";
    o << "ppq " << kPpq << "\n";
    o << "end " << song.endTick << "\n";
    for (const auto& s : song.sections)
        o << "section " << s.tick << " " << s.type << " " << s.bars << " " << s.index << " " << (s.last ? 1 : 0)
          << "\n";
    for (uint32_t c : song.crashes) o << "crash " << c << "\n";
    for (const auto& n : song.lead)
        o << "note " << n.tick << " " << n.len << " " << n.pitch << " " << n.vel << " " << n.flags << " " << n.phrase
          << " " << n.section << "\n";
    return o.str();
}

}  // namespace songs
