/*
 * Estimates the score a modelled player reaches on one chart, and gathers chart statistics.
 * EventsOf turns chart text into time-sorted events, and ChainIds groups melody notes into chains
 * that StatsOf and Simulate both use. BrokenMelodyLinks replays the game's release order. Simulate
 * walks the song in 75 Hz frames and draws each catch outcome from a seeded Rng. It queues catch
 * points in a pending list that pays with the multiplier in force when each catch ends, and it
 * feeds a warm-up deque whose sum drives R, the value behind the multiplier.
 */
#include "sim.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <sstream>

#include "game/rules.h"
#include "rng.h"

namespace songs {

// Keeps only lines of the form "ev <complexity> <ms> <note> <vel> <length>" whose complexity
// matches; a line with other tags, too few fields or non-numeric fields is skipped, not reported.
// With complexity 2, "ev 2 1500 85 70 0" is kept and "ev 3 1500 85 70 0" is dropped.
std::vector<GameEvent> EventsOf(const std::string& chartText, int complexity) {
    std::vector<GameEvent> out;
    std::istringstream in(chartText);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream ls(line);
        std::string tag;
        int c = 0;
        GameEvent e;
        if (!(ls >> tag >> c >> e.ms >> e.note >> e.vel >> e.length) || tag != "ev" || c != complexity) continue;
        out.push_back(e);
    }
    // Stable, so events with equal ms keep the order of the text; ChainIds and the link check
    // below look at the previous note in exactly this order.
    std::stable_sort(out.begin(), out.end(), [](const GameEvent& a, const GameEvent& b) { return a.ms < b.ms; });
    return out;
}

namespace {
bool IsNote(const GameEvent& e) { return e.note >= 84 && e.note <= 89; }
// Needs a line note (never the fret 89), a velocity of 90 to 120 and a length over 4 units of 30
// ms; velocities above 120 count as starred elsewhere, so no note is both long and starred.
bool IsLong(const GameEvent& e) { return e.note <= 88 && e.vel >= 90 && e.vel <= 120 && e.length > 4; }
// Melody chains as the game links them: an opening note (31-59) and the
// low-velocity notes right after it.
std::vector<int> ChainIds(const std::vector<GameEvent>& ev) {
    // Each note gets its chain index or -1, and non-note events are skipped without breaking a
    // chain. Velocity 31 to 59 opens a new chain and below 30 continues the open one. 30, or 60
    // and up, closes it, and 30 itself gets no id. Velocities 40, 20, 20, 70, 20 give ids 0, 0, 0,
    // -1, -1.
    std::vector<int> id(ev.size(), -1);
    int current = -1, next = 0;
    for (size_t i = 0; i < ev.size(); ++i) {
        if (!IsNote(ev[i])) continue;
        int v = ev[i].vel;
        if (v > 30 && v < 60)
            current = next++;
        else if (v >= 30)
            current = -1;
        if (v < 30 || (v > 30 && v < 60)) id[i] = current;
    }
    return id;
}
}  // namespace

// Notes are released 2445/speed ms before they are due and bonuses 2445/1.5 = 1630 ms before; a
// melody note is reported when the item released just before it is not its chart predecessor. At
// speed 1, note A (vel 40) at 3000 ms is released at 555, note B (vel 20) at 3300 at 855, and a
// bonus at 2300 at 670, so the order A, bonus, B reports 3300.
std::vector<int> BrokenMelodyLinks(const std::vector<GameEvent>& ev, double speed) {
    struct Item {
        double release;
        size_t idx;
    };
    std::vector<Item> items;
    for (size_t i = 0; i < ev.size(); ++i) {
        if (IsNote(ev[i]))
            items.push_back({ev[i].ms - 2445.0 / speed, i});
        else if (ev[i].note == 91)
            items.push_back({ev[i].ms - 2445.0 / 1.5, i});
    }
    std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.release < b.release; });
    // The note each melody note should link to: the note before it in the
    // chart, when both belong to a melody.
    std::vector<long> want(ev.size(), -1);
    long prevNote = -1;
    for (size_t i = 0; i < ev.size(); ++i) {
        if (!IsNote(ev[i])) continue;
        // A note expects a link when its velocity is under 30 and the previous note (fret
        // included) is under 60 but not 30, that is, an opener or another continuation.
        if (ev[i].vel < 30 && prevNote >= 0 && ev[size_t(prevNote)].vel < 60 && ev[size_t(prevNote)].vel != 30)
            want[i] = prevNote;
        prevNote = long(i);
    }
    std::vector<int> broken;
    long last = -1;
    for (const Item& it : items) {
        if (want[it.idx] >= 0 && last != want[it.idx]) broken.push_back(ev[it.idx].ms);
        last = long(it.idx);
    }
    return broken;
}

ChartStats StatsOf(const std::vector<GameEvent>& ev) {
    ChartStats s;
    int first = -1, last = 0, prevLine = -1;
    auto chains = ChainIds(ev);
    std::vector<int> chainLen;
    for (size_t i = 0; i < ev.size(); ++i) {
        const GameEvent& e = ev[i];
        if (e.note == 90) ++s.messages;
        if (e.note == 91) ++s.bonuses;
        if (e.note == 92) ++s.lights;
        if (!IsNote(e)) continue;
        ++s.notes;
        if (first < 0) first = e.ms;
        last = e.ms;
        if (e.note == 89)
            ++s.frets;
        else {
            if (prevLine >= 0) s.longestJump = std::max(s.longestJump, std::abs(e.note - 84 - prevLine));
            prevLine = e.note - 84;
        }
        if (IsLong(e)) ++s.longNotes;
        if (e.vel > 120) ++s.starred;
        if (chains[i] >= 0) {
            if (size_t(chains[i]) >= chainLen.size()) chainLen.resize(size_t(chains[i]) + 1, 0);
            chainLen[size_t(chains[i])]++;
        }
    }
    for (int n : chainLen) s.melodies += n >= 2;
    s.bonusRoomMs = 0;
    bool anyBonus = false;
    // For each bonus, room is the smallest gap to any other note or bonus. After an earlier one it
    // runs from that one's end (a long note's tail is length × 30 ms); before a later one it runs
    // to that one's start. An event at the same ms counts as earlier and gives 0, and a tail
    // reaching past the bonus gives a negative room. With nothing else in the chart room stays 1
    // << 30, and with no bonus bonusRoomMs stays 0.
    for (size_t i = 0; i < ev.size(); ++i) {
        if (ev[i].note != 91) continue;
        int room = 1 << 30;
        for (size_t j = 0; j < ev.size(); ++j) {
            if (j == i || !(IsNote(ev[j]) || ev[j].note == 91)) continue;
            int end = ev[j].ms + (IsLong(ev[j]) ? ev[j].length * 30 : 0);
            if (ev[j].ms <= ev[i].ms)
                room = std::min(room, ev[i].ms - std::max(end, ev[j].ms));
            else
                room = std::min(room, ev[j].ms - ev[i].ms);
        }
        s.bonusRoomMs = anyBonus ? std::min(s.bonusRoomMs, room) : room;
        anyBonus = true;
    }
    // Without notes first is -1, so firstNoteMs is 0. notesPerSecond needs two distinct note
    // times: 120 notes from 2000 to 62000 ms give 2.0.
    s.firstNoteMs = std::max(first, 0);
    if (last > first && first >= 0) s.notesPerSecond = s.notes / ((last - first) / 1000.0);
    return s;
}

SimResult Simulate(const std::vector<GameEvent>& ev, int complexity, double speed, const PlayerModel& pm,
                   uint64_t seed) {
    Rng rng(seed);
    SimResult r;
    auto chains = ChainIds(ev);
    // Pending catch ends (long notes award at the end of their tail).
    struct Pending {
        double at;
        int points;
        int kind;  // 0 notes, 1 frets, 2 stars
    };
    std::vector<Pending> pending;
    std::deque<int> warm;  // warm-up entries, oldest first
    double R = 0, lastMinus = 0, goldSince = 0;
    std::vector<int> chainCircles, chainCaught;
    std::vector<char> chainFailed;
    for (size_t i = 0; i < ev.size(); ++i)
        if (chains[i] >= 0) {
            size_t c = size_t(chains[i]);
            if (c >= chainCircles.size()) {
                chainCircles.resize(c + 1, 0);
                chainCaught.resize(c + 1, 0);
                chainFailed.resize(c + 1, 0);
            }
            if (ev[i].note < 89) chainCircles[c]++;
        }
    auto mult = [&]() { return rules::Multiplier(R); };
    auto dropOldest = [&](int n) {
        for (int k = 0; k < n && !warm.empty(); ++k) warm.pop_front();
    };
    // The frame loop runs to the later of the last event and the end of the latest long-note tail,
    // plus 1000 ms, so every pending catch is paid.
    int lastMs = ev.empty() ? 0 : ev.back().ms;
    for (const auto& e : ev)
        if (IsLong(e)) lastMs = std::max(lastMs, e.ms + e.length * 30);
    const double frame = 1000.0 / 75.0;
    size_t next = 0;
    double playStart = -1, playEnd = 0, x4Time = 0;
    for (double now = 0; now <= lastMs + 1000; now += frame) {
        double f = frame / 17.0;
        // Catches due in this frame.
        while (next < ev.size() && ev[next].ms <= now) {
            const GameEvent& e = ev[next];
            size_t idx = next++;
            // Messages, lights and anything outside 84 to 92 are consumed without effect. Bonuses
            // pay at once with this frame's multiplier and count neither in notesAll nor in
            // accuracy.
            if (e.note == 90 || e.note == 92 || e.note < 84 || e.note > 92) continue;
            if (e.note == 91) {
                if (rng.Unit() < pm.bonusCatch) {
                    int p = rules::kBonusPoints * mult();
                    r.notes += p;
                    r.points += p;
                }
                continue;
            }
            if (playStart < 0) playStart = e.ms;
            ++r.notesAll;
            bool starred = e.vel > 120 && e.note < 89;
            bool missed = rng.Unit() < pm.miss;
            int chain = chains[idx];
            if (missed) {
                if (starred) dropOldest(rules::kCoolStarMissed);
                if (e.note == 89) dropOldest(rules::kCoolFretMissed);
                if (chain >= 0) chainFailed[size_t(chain)] = 1;
            } else {
                ++r.notesCount;
                double d = pm.lateMax > 0 ? pm.lateMin + rng.Unit() * (pm.lateMax - pm.lateMin) : 0;
                if (e.note == 89) {
                    warm.push_back(rules::kWarmFret);
                    pending.push_back({now, rules::FretPoints(d), 1});
                } else if (starred) {
                    if (rng.Unit() < pm.starClick) {
                        warm.push_back(rules::kWarmStarClicked);
                        pending.push_back({now, rules::StarClickPoints(d), 2});
                    } else {
                        warm.push_back(rules::kWarmStarUnclicked);
                        pending.push_back({now, rules::kNotePoints, 2});
                    }
                } else if (IsLong(e)) {
                    double held = e.length * 30.0;
                    if (rng.Unit() < pm.releaseEarly) held *= 0.5;
                    // Tail stars sit at progress 1, 5, 9, ... behind the head.
                    int last = int(e.length * speed - 1);
                    int stars = 0;
                    for (int k = 1; k <= last; k += 4)
                        if (k <= held / 30.0 * speed) ++stars;
                    pending.push_back({now + held, rules::kNotePoints + rules::kTailStarPoints * stars, 0});
                } else {
                    pending.push_back({now, rules::kNotePoints, 0});
                }
                if (chain >= 0) chainCaught[size_t(chain)]++;
            }
            // A finished melody pays its bonus.
            if (chain >= 0) {
                // The chain ends here when the next note in chart order (fret included) has
                // another chain id, or when there is no later note; the bonus then needs no miss
                // anywhere in the chain.
                bool lastOfChain = true;
                for (size_t k = idx + 1; k < ev.size(); ++k) {
                    if (!IsNote(ev[k])) continue;
                    lastOfChain = chains[k] != chain;
                    break;
                }
                if (lastOfChain && !chainFailed[size_t(chain)] && !missed) {
                    int n = chainCircles[size_t(chain)];
                    int bonus = rules::MelodyBonus(n) * mult();
                    r.melodies += bonus;
                    r.points += bonus;
                }
            }
        }
        // Catches that end now get the multiplier in force.
        for (size_t k = 0; k < pending.size();) {
            if (pending[k].at <= now) {
                int p = pending[k].points * mult();
                (pending[k].kind == 1 ? r.frets : pending[k].kind == 2 ? r.stars : r.notes) += p;
                r.points += p;
                pending.erase(pending.begin() + long(k));
            } else {
                ++k;
            }
        }
        // Warm-up: cap, decay, approach.
        if (warm.size() > rules::kWarmListMax) warm.pop_front();
        // goldSince is the time R entered the gold rush. It drops back to 0 once R falls below
        // half the threshold, and DecayIntervalMs then gets false.
        if (R < rules::kGoldRush * 0.5) goldSince = 0;
        const double interval = rules::DecayIntervalMs(now - goldSince, goldSince != 0);
        if (now - lastMinus > interval && warm.size() > rules::kWarmKeep) {
            warm.pop_front();
            lastMinus = now;
        }
        int sum = 0;
        for (int v : warm) sum += v;
        double old = R;
        R = rules::ApproachStep(R, double(sum), f, double(rules::kWarmFollow));
        if (rules::GoldRush(R) && !rules::GoldRush(old)) goldSince = now;
        if (playStart >= 0 && now <= lastMs) {
            playEnd = now;
            if (rules::Multiplier(R) == 4) x4Time += frame;
        }
    }
    r.accuracy = rules::AccuracyPercent(r.notesCount, r.notesAll);
    r.twoStarAt = rules::TwoStarPoints(r.notesCount, complexity);
    r.threeStarAt = rules::ThreeStarPoints(r.notesCount, complexity);
    r.starsForLevel = rules::LevelStars(r.notesCount, r.notesAll, r.points, complexity);
    if (playEnd > playStart && playStart >= 0) r.timeAtX4 = x4Time / (playEnd - playStart);
    return r;
}

}  // namespace songs
