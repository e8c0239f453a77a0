/*
 * Turns a lead guitar part, read from its text form, into a chart of three complexities, and
 * writes that chart out as MIDI tracks, as a text report or as a list of broken rules. MakeChart
 * does the core work. It folds strums into one candidate per onset and gives each candidate a line
 * from its phrase's pitch contour. Then, for each complexity, it thins the candidates by beat
 * strength and minimum gap, picks kinds (fret, long, star, chain), smooths the lines, and adds
 * bonuses, messages and lights around the notes. Time comparisons go through Chart::Ms, so tempo
 * and ppq are set on the chart before any conversion. CheckChart tests the finished chart again
 * with the same bonus-room and melody-release rules that MakeChart aims for.
 */
#include "chart.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <sstream>

namespace songs {

namespace {

// What changes from the easiest (complexity 1) to the hardest (3).
struct Tuning {
    int minGapMs;       // between two playable events
    int maxJump;        // lines between two neighbouring notes
    int slowChangeMs;   // closer than this, a note moves at most one line
    int minStrength;    // weakest beat position kept
    int longMinMs;      // shortest long note
    int starSpacingMs;  // between two starred notes
    int fretSpacingMs;  // between two frets
    int chainGapMs;     // largest gap inside a melody chain
    double fretShare;   // at least this share of the notes are frets
    double starShare;   // and this share starred
};
// One row per complexity, indexed by level 0..2. Each harder row lets notes come closer, jump
// further and admit weaker beat positions, and the hardest sets slowChangeMs to 0 so that close
// notes are never held to one line step.
constexpr Tuning kTuning[kComplexities] = {
    {400, 2, 650, 2, 700, 2400, 1400, 750, 0.08, 0.07},
    {250, 3, 360, 1, 550, 1500, 850, 600, 0.11, 0.09},
    {150, 4, 0, 0, 450, 900, 480, 480, 0.14, 0.11},
};

// Candidates earlier than this are dropped before any level is built, and CheckChart reports any
// playable event before it.
constexpr int kFirstNoteMs = 3000;

// How strong a beat position is: 5 bar, 4 half bar, 3 beat, 2 eighth
// (straight or swung/triplet), 1 sixteenth, 0 anything else.
int Strength(uint32_t tick, int ppq) {
    // Tests whether the tick lies within 24 ticks of a multiple of unit, on either side; with ppq
    // 480, tick 1930 is 10 past a bar and scores 5.
    auto near = [&](int unit) {
        int r = int(tick % uint32_t(unit));
        return r <= 24 || unit - r <= 24;
    };
    if (near(ppq * 4)) return 5;
    if (near(ppq * 2)) return 4;
    if (near(ppq)) return 3;
    // Eighths are matched against the half beat with a wider 40-tick tolerance, or against two
    // thirds of the beat; with ppq 480, tick 720 (inBeat 240) and tick 320 (inBeat 320) both score
    // 2.
    int inBeat = int(tick % uint32_t(ppq));
    if (std::abs(inBeat - ppq / 2) <= 40 || std::abs(inBeat - ppq * 2 / 3) <= 24) return 2;
    // Sixteenths and the first triplet third score 1; with ppq 480, tick 120 is a sixteenth.
    if (near(ppq / 4) || std::abs(inBeat - ppq / 3) <= 24) return 1;
    return 0;
}

struct Cand {
    uint32_t tick = 0, len = 0;
    int pitch = 0;
    uint32_t flags = 0;
    int phrase = 0, section = 0;
    int line = 2;
    int strength = 0;
};

// What a kept candidate becomes; each kind maps to a velocity band of the chart code when the
// events are written.
enum Kind { kPlain, kLong, kStar, kFretK, kChainOpen, kChainNext };

// A line note whose velocity falls in the long-note band 90..120; its len runs to the end of its
// tail.
bool IsLongEvent(const ChartEvent& e) { return e.note < kFret && e.vel >= 90 && e.vel <= 120; }
// Line notes, frets and bonuses are the events a player must hit; messages and lights are not.
bool IsPlayable(const ChartEvent& e) { return e.note <= kFret || e.note == kBonus; }

}  // namespace

int MelodyAfterBonusMs(double speed) {
    return std::max(0, int(std::ceil(kNeckMs / speed - kNeckMs / kBonusSpeed)) + 20);
}

// Rounds the quarter-note length in microseconds; tempo must be positive or this divides by zero.
uint32_t Chart::MicrosPerQuarter() const { return uint32_t(std::lround(60000000.0 / tempo)); }

// Works through the rounded microseconds per quarter rather than the tempo, so that rounding
// carries into every time; the result is truncated. At tempo 120 (500000 µs) and ppq 480, 480
// ticks give 480 / 960 / (1 / 1000) = 500 ms.
int Chart::Ms(uint32_t ticks) const {
    double t = double(MicrosPerQuarter());
    return int(double(ticks) / (double(ppq) * 2) / (1 / (t / 500)));
}

// Reads one keyword per line and appends to out without clearing it. Blank lines and lines
// starting with '#' are skipped, and extra words after the fields are ignored. On the first
// unknown keyword or unreadable field, err names the line and the function returns false at once.
bool ParseLeadText(const std::string& text, LeadPart& out, std::string& err) {
    std::istringstream in(text);
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        if (line.empty() || line[0] == '#') continue;
        std::istringstream ls(line);
        std::string key;
        ls >> key;
        bool ok = true;
        // The title takes the rest of the line after leading blanks, so it may contain spaces.
        if (key == "title")
            std::getline(ls >> std::ws, out.title);
        else if (key == "style")
            ls >> out.style;
        else if (key == "tempo")
            ok = bool(ls >> out.tempo) && out.tempo > 0;
        else if (key == "ppq")
            ok = bool(ls >> out.ppq) && out.ppq > 0;
        else if (key == "end")
            ok = bool(ls >> out.end);
        else if (key == "section") {
            Section s;
            int last = 0;
            // Fields are read in the order LeadText writes them: tick, type, bars, index, then the
            // last flag as 0 or 1.
            ok = bool(ls >> s.tick >> s.type >> s.bars >> s.index >> last);
            s.last = last != 0;
            out.sections.push_back(s);
        } else if (key == "crash") {
            uint32_t t = 0;
            ok = bool(ls >> t);
            out.crashes.push_back(t);
        } else if (key == "note") {
            LeadNote n;
            // Fields are read in the order LeadText writes them: tick, length, pitch, velocity,
            // flags, phrase, section.
            ok = bool(ls >> n.tick >> n.len >> n.pitch >> n.vel >> n.flags >> n.phrase >> n.section);
            out.notes.push_back(n);
        } else {
            ok = false;
        }
        if (!ok) {
            err = "line " + std::to_string(lineNo) + ": cannot read '" + line + "'";
            return false;
        }
    }
    // MakeChart needs the notes in tick order; the stable sort keeps the written order of notes
    // that share a tick, such as the strings of a strum.
    std::stable_sort(out.notes.begin(), out.notes.end(),
                     [](const LeadNote& a, const LeadNote& b) { return a.tick < b.tick; });
    return true;
}

// Every complexity is built from the same candidate list but independently of the others, and each
// is stored in chart.levels[level] sorted by tick.
Chart MakeChart(const LeadPart& lead) {
    Chart chart;
    chart.tempo = lead.tempo;
    chart.ppq = lead.ppq;
    auto msOf = [&](uint32_t t) { return chart.Ms(t); };
    // Converts back to ticks through the tempo, not through MicrosPerQuarter, and rounds; it
    // places lengths, bonuses and messages that are given in milliseconds.
    auto ticksOf = [&](double ms) { return uint32_t(std::lround(ms * lead.tempo * lead.ppq / 60000.0)); };

    // Candidates: one per onset; a strum's strings count once.
    std::vector<Cand> all;
    for (size_t i = 0; i < lead.notes.size();) {
        const LeadNote& n = lead.notes[i];
        Cand c;
        c.tick = n.tick;
        c.len = n.len;
        c.pitch = n.pitch;
        c.flags = n.flags;
        c.phrase = n.phrase;
        c.section = n.section;
        size_t j = i + 1;
        // Notes within 10 ticks of the group's first note join the group: their flags are or-ed in
        // and the highest pitch stands for the group. This needs lead.notes in tick order.
        while (j < lead.notes.size() && lead.notes[j].tick <= n.tick + 10) {
            c.flags |= lead.notes[j].flags;
            c.pitch = std::max(c.pitch, lead.notes[j].pitch);
            ++j;
        }
        // More than one note in the group marks it as a chord, even if no note carried the flag.
        if (j - i > 1) c.flags |= kChord;
        c.strength = Strength(c.tick, lead.ppq);
        // Candidates before 3 s are dropped here, before any complexity is built, so no level can
        // place a note there.
        if (msOf(c.tick) >= kFirstNoteMs) all.push_back(c);
        i = j;
    }

    // Lines follow the pitch contour of each phrase: the same pitch keeps its
    // line, higher pitches sit further right.
    std::map<int, std::pair<int, int>> range;
    for (const Cand& c : all) {
        if (c.flags & kChord) continue;
        auto it = range.find(c.phrase);
        if (it == range.end())
            range[c.phrase] = {c.pitch, c.pitch};
        else
            it->second = {std::min(it->second.first, c.pitch), std::max(it->second.second, c.pitch)};
    }
    for (Cand& c : all) {
        auto it = range.find(c.phrase);
        if (it == range.end()) continue;
        double lo = it->second.first, hi = it->second.second;
        // The span is at least 9 semitones, so a narrow phrase stays near the middle lines. For a
        // phrase from 60 to 64 the span is 9, mid 62 and bottom 57.5; pitch 60 gives round(2.5 / 9
        // × 4) = 1 and pitch 64 gives round(6.5 / 9 × 4) = 3.
        double span = std::max(hi - lo, 9.0);
        double mid = (lo + hi) / 2;
        c.line = std::clamp(int(std::lround((c.pitch - (mid - span / 2)) / span * 4)), 0, 4);
    }

    // Sections are copied by tick and type only; ChartTracks writes each one as a marker.
    for (const auto& s : lead.sections) chart.sections.push_back(ChartSection{s.tick, s.type});

    // Section starts, for messages.
    int chorusCount = 0;
    // The count lets the last of several choruses get its own message below.
    for (const auto& s : lead.sections) chorusCount += s.type == "chorus";

    for (int level = 0; level < kComplexities; ++level) {
        const Tuning& tu = kTuning[level];
        // Thinning: the strongest candidates first; a candidate stays when no
        // kept one lies within the minimum gap.
        std::vector<size_t> order(all.size());
        for (size_t i = 0; i < order.size(); ++i) order[i] = i;
        // Beat strength dominates at 10 per step. The flag bonuses add up to at most 20, so they
        // can never lift a candidate over one that is three or more steps stronger.
        auto prio = [&](const Cand& c) {
            return c.strength * 10 + ((c.flags & kChord) ? 8 : 0) + ((c.flags & kAccent) ? 6 : 0) +
                   ((c.flags & kHeld) ? 4 : 0) + ((c.flags & kPhraseStart) ? 2 : 0);
        };
        // The sort is stable, so among equal priorities the earlier candidate is tried first and
        // wins a gap contest.
        std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return prio(all[a]) > prio(all[b]); });
        std::vector<char> keep(all.size(), 0);
        std::vector<int> keptMs;  // sorted
        for (size_t idx : order) {
            const Cand& c = all[idx];
            // Easier levels drop weak positions outright; minStrength 2 keeps eighths and
            // stronger.
            if (c.strength < tu.minStrength) continue;
            int ms = msOf(c.tick);
            // Finds the first kept time above ms − minGap, and refuses the candidate when that
            // time is also below ms + minGap. With minGap 400 and a note kept at 1000, a candidate
            // at 1399 is refused and one at 1400 stays.
            auto it = std::lower_bound(keptMs.begin(), keptMs.end(), ms - tu.minGapMs + 1);
            if (it != keptMs.end() && *it < ms + tu.minGapMs) continue;
            // Inserting at upper_bound keeps keptMs sorted for the next binary search.
            keptMs.insert(std::upper_bound(keptMs.begin(), keptMs.end(), ms), ms);
            keep[idx] = 1;
        }
        std::vector<Cand> cs;
        // Rebuilding from keep in index order restores tick order after the pass in priority
        // order.
        for (size_t i = 0; i < all.size(); ++i)
            if (keep[i]) cs.push_back(all[i]);

        // Kinds and lengths.
        std::vector<Kind> kind(cs.size(), kPlain);
        std::vector<uint32_t> longLen(cs.size(), 0);
        // Both start far in the past, so the first chord and the first accent always qualify.
        int lastStar = -100000, lastFret = -100000;
        for (size_t i = 0; i < cs.size(); ++i) {
            const Cand& c = cs[i];
            int ms = msOf(c.tick);
            // The last kept note measures its room up to the song's end tick.
            uint32_t nextTick = i + 1 < cs.size() ? cs[i + 1].tick : lead.end;
            // A chord within fretSpacingMs of the previous fret falls through and may still become
            // long or starred.
            if ((c.flags & kChord) && ms - lastFret >= tu.fretSpacingMs) {
                kind[i] = kFretK;
                lastFret = ms;
                continue;
            }
            // A long note must end early enough to reach the next note.
            int endMs = std::min(msOf(c.tick + c.len), msOf(nextTick) - tu.minGapMs);
            // The tail is clipped to leave minGap before the next note and must still reach
            // longMinMs, or the held note stays plain or may be starred. At complexity 1, a held
            // note at 5000 written to 6500, with the next note at 6000, ends at 5600; that is only
            // 600 ms, below 700, so the note is not long.
            if ((c.flags & kHeld) && endMs - ms >= tu.longMinMs) {
                kind[i] = kLong;
                // longLen holds the clipped length in ticks, not the written one.
                longLen[i] = ticksOf(endMs - ms);
                continue;
            }
            if ((c.flags & kAccent) && ms - lastStar >= tu.starSpacingMs) {
                kind[i] = kStar;
                lastStar = ms;
            }
        }

        // Frets and stars feed the warm-up that switches on the multipliers, so
        // every chart gets its share even where the lead rarely strums or
        // accents: strong downbeats become strums, strong beats become stars.
        auto promote = [&](Kind to, double share, int minStrength, int spacing) {
            // Targets a share of all kept notes, rounded up, and counts notes of this kind that
            // are already assigned. For example, 40 notes at fretShare 0.08 want ceil(3.2) = 4
            // frets.
            int want = int(std::ceil(share * double(cs.size())));
            int have = 0;
            std::vector<int> taken;
            for (size_t i = 0; i < cs.size(); ++i)
                if (kind[i] == to) {
                    ++have;
                    taken.push_back(msOf(cs[i].tick));
                }
            // Only plain notes on strong enough positions may be converted; long, starred and fret
            // notes keep their kind.
            std::vector<size_t> cand;
            for (size_t i = 0; i < cs.size(); ++i)
                if (kind[i] == kPlain && cs[i].strength >= minStrength) cand.push_back(i);
            auto score = [&](size_t i) {
                return cs[i].strength * 4 + ((cs[i].flags & kPhraseStart) ? 3 : 0) + ((cs[i].flags & kAccent) ? 2 : 0) +
                       ((cs[i].flags & kPhraseEnd) ? 1 : 0);
            };
            // A stable sort by score, with ties left in tick order.
            std::stable_sort(cand.begin(), cand.end(), [&](size_t a, size_t b) { return score(a) > score(b); });
            for (size_t i : cand) {
                if (have >= want) break;
                int ms = msOf(cs[i].tick);
                bool free = true;
                // A candidate must keep the spacing from every note of this kind, both those from
                // the first pass and those taken earlier in this loop.
                for (int t : taken) free = free && std::abs(t - ms) >= spacing;
                if (!free) continue;
                kind[i] = to;
                taken.push_back(ms);
                ++have;
            }
        };
        // Frets go first, so a note turned into a fret is no longer plain and cannot also become a
        // star.
        promote(kFretK, tu.fretShare, 4, tu.fretSpacingMs);
        promote(kStar, tu.starShare, 3, tu.starSpacingMs);

        // Lines: keep jumps within reach, and slow the changes between close notes.
        int prevLine = -1, prevMs = 0;
        for (size_t i = 0; i < cs.size(); ++i) {
            // Frets have no line; they are skipped and do not reset the previous line.
            if (kind[i] == kFretK) continue;
            int ms = msOf(cs[i].tick);
            if (prevLine >= 0) {
                int limit = tu.maxJump;
                if (ms - prevMs < tu.slowChangeMs) limit = std::min(limit, 1);
                cs[i].line = std::clamp(cs[i].line, prevLine - limit, prevLine + limit);
            }
            // For a long note, its end, not its start, is the reference for the next gap.
            int endMs = kind[i] == kLong ? ms + msOf(longLen[i]) : ms;
            prevLine = cs[i].line;
            prevMs = endMs;
        }

        // Melody chains: runs of three to six plain notes of one phrase, close together.
        for (size_t i = 0; i < cs.size();) {
            // Extends j over consecutive plain notes of note i's phrase whose gap from the
            // previous note is at most chainGapMs. If note i itself is not plain, the run is empty
            // and i advances by one.
            size_t j = i;
            while (j < cs.size() && kind[j] == kPlain && cs[j].phrase == cs[i].phrase &&
                   (j == i || msOf(cs[j].tick) - msOf(cs[j - 1].tick) <= tu.chainGapMs))
                ++j;
            size_t run = j - i;
            if (run >= 3) {
                size_t k = i;
                while (j - k >= 3) {
                    size_t take = std::min<size_t>(j - k, 6);
                    // Chunks hold three to six notes and never leave one or two over. A run of 8
                    // splits into 5 then 3, a run of 7 into 4 then 3, and a run of 13 into 6, 4
                    // and 3.
                    if (j - k - take > 0 && j - k - take < 3) take = j - k - 3 >= 3 ? j - k - 3 : take;
                    kind[k] = kChainOpen;
                    for (size_t m = k + 1; m < k + take; ++m) kind[m] = kChainNext;
                    k += take;
                }
            }
            // Continues after the run, whether or not it was long enough to chain.
            i = std::max(j, i + 1);
        }

        std::vector<ChartEvent> ev;
        for (size_t i = 0; i < cs.size(); ++i) {
            ChartEvent e;
            e.tick = cs[i].tick;
            // Frets share one note number; every other kind uses kLine0 plus its line.
            e.note = kind[i] == kFretK ? kFret : kLine0 + cs[i].line;
            // The velocities fall inside the bands the game reads: 15 for a chain continuation, 45
            // for a chain opener, 70 plain, 80 fret, 100 long (with len) and 125 starred. Events
            // that are not long keep the default len.
            switch (kind[i]) {
                case kPlain: e.vel = 70; break;
                case kLong:
                    e.vel = 100;
                    e.len = longLen[i];
                    break;
                case kStar: e.vel = 125; break;
                case kFretK: e.vel = 80; break;
                case kChainOpen: e.vel = 45; break;
                case kChainNext: e.vel = 15; break;
            }
            ev.push_back(e);
        }

        // Bonuses in the lead's breaths and any other stretch this difficulty
        // leaves empty: each in the middle of its gap, with room on both sides,
        // and released before a melody that opens after it. The roomiest gaps
        // win, spread over the song.
        const int room = kBonusRoomMs[level];
        const int melodyAfter = MelodyAfterBonusMs(kSlowestSpeed[level]);
        struct Slot {
            int at, space;
        };
        // Walks the notes in order, keeping a as the end of the previous note (a long note counts
        // to its tail). It looks for a bonus time at least room after a and room before the next
        // note. Only gaps that end at a note are considered.
        auto findSlots = [&]() {
            std::vector<Slot> slots;
            // Before the first note the earliest bonus comes just after 3 s.
            int a = kFirstNoteMs + 200 - room;
            for (size_t i = 0; i < ev.size(); ++i) {
                int b = msOf(ev[i].tick);
                int latest = b - room;
                // A chain continuation can never follow a bonus directly. A chain opener also
                // needs melodyAfter before it, so that the bonus is released first.
                if (ev[i].vel < 30)
                    latest = -1;  // inside a melody: never
                else if (ev[i].vel < 60)
                    latest = std::min(latest, b - melodyAfter);
                int earliest = a + room;
                if (latest >= earliest) {
                    // The midpoint is pulled inside the allowed window. With room 650, a previous
                    // note ending at 10000 and a plain note at 12000, the window is 10650..11350
                    // and the bonus goes at 11000, with space 1000.
                    int at = std::clamp((a + b) / 2, earliest, latest);
                    // space is the distance to the nearer neighbour; it ranks the slots by how
                    // roomy they are.
                    slots.push_back({at, std::min(at - a, b - at)});
                }
                // max keeps a from moving back when a long tail ends after a later note starts.
                a = std::max(a, msOf(ev[i].tick + (IsLongEvent(ev[i]) ? ev[i].len : 0)));
            }
            return slots;
        };
        std::vector<Slot> slots = findSlots();
        if (slots.size() < 3) {
            // A lead that hardly breathes: long notes give up the end of their
            // tail (the music still sustains them) to make room.
            for (size_t i = 0; i + 1 < ev.size(); ++i) {
                if (!IsLongEvent(ev[i])) continue;
                int start = msOf(ev[i].tick), b = msOf(ev[i + 1].tick);
                if (ev[i + 1].vel < 30) continue;
                // The tail must leave room for the bonus after it, plus room before the next note
                // (max(room, melodyAfter) before a chain opener). At complexity 1 that is 1300 ms
                // before a plain note and 650 + 835 = 1485 ms before an opener.
                int need = room + (ev[i + 1].vel < 60 ? std::max(room, melodyAfter) : room);
                // A tail is cut only when the long note can keep longMinMs and still leave that
                // room.
                if (b - start - tu.longMinMs < need) continue;
                int end = std::max(start + tu.longMinMs, b - need);
                // The tail only shortens: it ends at b − need, never before start + longMinMs.
                if (msOf(ev[i].tick + ev[i].len) > end) ev[i].len = ticksOf(end - start);
            }
            // The slots are searched again over the shortened tails, and the result is used even
            // if there are still fewer than three.
            slots = findSlots();
        }
        int songMs = msOf(lead.end);
        // The target is the base plus one per kBonusPerSeconds of song, capped at kBonusMax; a 200
        // s song at complexity 1 wants 3 + 200 / 60 = 6.
        int want = std::min(kBonusMax, kBonusBase[level] + songMs / 1000 / kBonusPerSeconds[level]);
        // The roomiest slots come first; slots with equal space keep song order.
        std::stable_sort(slots.begin(), slots.end(), [](const Slot& x, const Slot& y) { return x.space > y.space; });
        std::vector<int> chosen;
        // Two passes: a wide spacing spreads the bonuses over the song, then a spacing of a
        // quarter gap fills what is left. For 200 s and 6 wanted, these spacings are 17142 ms and
        // 7142 ms. A slot chosen in the first pass is at distance 0 from itself, so the second
        // pass cannot pick it again.
        for (int spacing : {songMs / (want + 1) * 3 / 5, songMs / (want + 1) / 4}) {
            for (const Slot& sl : slots) {
                if (int(chosen.size()) >= want) break;
                bool apart = true;
                for (int c : chosen) apart = apart && std::abs(c - sl.at) >= spacing;
                if (apart) chosen.push_back(sl.at);
            }
        }
        std::vector<ChartEvent> extra;
        for (int at : chosen) {
            ChartEvent bonus;
            bonus.tick = ticksOf(at);
            bonus.note = kBonus;
            bonus.vel = 64;
            extra.push_back(bonus);
        }
        // Messages at the turning points of the song.
        int chorusSeen = 0, soloSeen = 0, bridgeSeen = 0;
        // A message carries its id as velocity and kMessageMs converted to ticks as length;
        // CheckChart requires ids 1..6 and at least 500 ms.
        auto message = [&](uint32_t tick, int id) {
            ChartEvent m;
            m.tick = tick;
            m.note = kMessage;
            m.vel = id;
            m.len = ticksOf(kMessageMs);
            extra.push_back(m);
        };
        // The ready message shows at 600 ms, well before the first note can come.
        message(ticksOf(600), kMsgReady);
        // Messages go only to the first chorus, the last of several choruses, the first solo, the
        // first bridge and every outro.
        for (const auto& s : lead.sections) {
            if (s.type == "chorus") {
                ++chorusSeen;
                if (chorusSeen == 1)
                    message(s.tick, kMsgChorus);
                else if (chorusSeen == chorusCount && chorusCount > 1)
                    message(s.tick, kMsgLastChorus);
            } else if (s.type == "solo" && soloSeen++ == 0) {
                message(s.tick, kMsgSolo);
            } else if (s.type == "bridge" && bridgeSeen++ == 0) {
                message(s.tick, kMsgBridge);
            } else if (s.type == "outro") {
                message(s.tick, kMsgFinale);
            }
        }
        // Light flashes on the crashes.
        for (uint32_t c : lead.crashes) {
            ChartEvent l;
            l.tick = c;
            l.note = kLight;
            l.vel = 80;
            extra.push_back(l);
        }
        // One event per instant: extras step aside by a few milliseconds.
        for (ChartEvent& x : extra) {
            // Each extra is compared with every event in ev, which includes the extras already
            // added. It moves 15 ms later for each clash, at most 20 times (300 ms), and is then
            // added where it stands.
            for (int tries = 0; tries < 20; ++tries) {
                int ms = msOf(x.tick);
                bool clash = false;
                for (const auto& e : ev)
                    if (std::abs(msOf(e.tick) - ms) < 12) clash = true;
                if (!clash) break;
                x.tick += ticksOf(15);
            }
            ev.push_back(x);
        }
        // The extras were appended after the notes, so the whole level is sorted again; the stable
        // sort keeps notes ahead of extras that share a tick.
        std::stable_sort(ev.begin(), ev.end(),
                         [](const ChartEvent& a, const ChartEvent& b) { return a.tick < b.tick; });
        chart.levels[size_t(level)] = ev;
    }
    return chart;
}

// Writes a conductor track (title, time signature, tempo and section markers), then one track per
// complexity. Each note is written 12 × complexity lower, since the game adds that back; note 84
// at complexity 2 is stored as 60. Every Note Off falls at least one tick after its Note On.
std::vector<SmfTrack> ChartTracks(const Chart& chart, const std::string& title) {
    std::vector<SmfTrack> tracks;
    SmfTrack conductor;
    conductor.TrackName(0, title);
    conductor.TimeSignature(0, 4, 2);
    conductor.Tempo(0, chart.tempo);
    for (const ChartSection& s : chart.sections) conductor.Marker(s.tick, "section " + s.name);
    tracks.push_back(conductor);
    for (int level = 0; level < kComplexities; ++level) {
        SmfTrack t;
        int shift = 12 * (level + 1);
        t.TrackName(0, "complexity " + std::to_string(level + 1));
        for (const ChartEvent& e : chart.levels[size_t(level)]) {
            t.NoteOn(e.tick, 0, e.note - shift, e.vel);
            t.NoteOff(e.tick + std::max<uint32_t>(1, e.len), 0, e.note - shift);
        }
        tracks.push_back(t);
    }
    return tracks;
}

std::string ChartText(const Chart& chart) {
    std::ostringstream o;
    o << "# chart events as the game reads them: ev complexity ms note velocity length\n";
    for (int level = 0; level < kComplexities; ++level)
        for (const ChartEvent& e : chart.levels[size_t(level)]) {
            // Messages give their length in milliseconds, rounded down to a multiple of 30 (2000
            // ms becomes 1980). Long notes give it in 30 ms units (900 ms becomes 30), and all
            // other events give 0.
            int len = 0;
            if (e.note == kMessage)
                len = int(chart.Ms(e.len) / 30) * 30;
            else if (e.vel >= 90 && e.vel <= 120 && e.note <= kFret)
                len = chart.Ms(e.len) / 30;
            o << "ev " << level + 1 << " " << chart.Ms(e.tick) << " " << e.note << " " << e.vel << " " << len << "\n";
        }
    return o.str();
}

// Computes times with Ms, as the game does, and reports each broken rule as text prefixed with the
// complexity; an empty result means every rule held.
std::vector<std::string> CheckChart(const Chart& chart) {
    std::vector<std::string> problems;
    for (int level = 0; level < kComplexities; ++level) {
        const auto& ev = chart.levels[size_t(level)];
        std::string tag = "complexity " + std::to_string(level + 1) + ": ";
        int prevMs = -1;
        int playable = 0;
        for (size_t i = 0; i < ev.size(); ++i) {
            const ChartEvent& e = ev[i];
            int ms = chart.Ms(e.tick);
            if (i > 0 && e.tick < ev[i - 1].tick) problems.push_back(tag + "events out of order");
            // Compares each event with the one before it: two events on the same millisecond clash
            // even when their ticks differ.
            if (ms == prevMs) problems.push_back(tag + "two events at " + std::to_string(ms) + " ms");
            prevMs = ms;
            // Valid note numbers run from kLine0 to kLight.
            if (e.note < kLine0 || e.note > kLight) problems.push_back(tag + "note out of range");
            bool isPlay = e.note <= kFret || e.note == kBonus;
            if (isPlay) {
                ++playable;
                if (ms < kFirstNoteMs) problems.push_back(tag + "a note before 3 s at " + std::to_string(ms) + " ms");
            }
            if (e.note == kMessage && (e.vel < 1 || e.vel > 6 || chart.Ms(e.len) < 500))
                problems.push_back(tag + "bad message at " + std::to_string(ms) + " ms");
            if (e.note <= kFret && e.vel == 0) problems.push_back(tag + "velocity 0 note");
            // A long note must last more than four 30 ms units, so at least 150 ms as the game
            // keeps it.
            if (e.note <= kFret && e.vel >= 90 && e.vel <= 120 && chart.Ms(e.len) / 30 <= 4)
                problems.push_back(tag + "long note too short at " + std::to_string(ms) + " ms");
        }
        if (playable == 0) problems.push_back(tag + "no notes");
        // Every bonus has its room, and a melody after it is released after it.
        const int room = kBonusRoomMs[level];
        const int melodyAfter = MelodyAfterBonusMs(kSlowestSpeed[level]);
        for (size_t i = 0; i < ev.size(); ++i) {
            if (ev[i].note != kBonus) continue;
            int ms = chart.Ms(ev[i].tick);
            std::string at = tag + "bonus at " + std::to_string(ms) + " ms";
            int crowd = -1, melody = -1;
            for (size_t j = 0; j < ev.size(); ++j) {
                // Room is checked against every other playable event, both before and after the
                // bonus; a long note before the bonus crowds it when its tail reaches into the
                // room.
                if (j == i || !IsPlayable(ev[j])) continue;
                int start = chart.Ms(ev[j].tick);
                int end = IsLongEvent(ev[j]) ? chart.Ms(ev[j].tick + ev[j].len) : start;
                // Only the first offender in event order is kept for the message.
                if (crowd < 0 && (start < ms ? end > ms - room : start < ms + room)) crowd = start;
                // Any line note with velocity below 60 counts as melody, whether it opens a chain
                // or continues one.
                if (melody < 0 && start > ms && ev[j].note < kFret && ev[j].vel < 60 && start < ms + melodyAfter)
                    melody = start;
            }
            if (crowd >= 0) problems.push_back(at + " has no room (an event at " + std::to_string(crowd) + " ms)");
            if (melody >= 0)
                problems.push_back(at + " comes too close before a melody at " + std::to_string(melody) + " ms");
        }
    }
    return problems;
}

}  // namespace songs
