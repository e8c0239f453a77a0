/*
 * Reads a chart through TMidiFile and turns it into a Report, which holds counted totals and a
 * list of findings, each an error or a warning. Inspect is the entry point: it loads the file, and
 * only when the file is readable does it run Count and then Judge. PrintListing and PrintCheck
 * only read a finished Report, so Inspect must run first. The listing and the check both go
 * through the same PrintHeader and PrintTotals, so the two outputs share those lines word for
 * word.
 */
#include "chartreport.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <unordered_set>

#include "platform/stream.h"

namespace chart {

namespace {

// The neck draws and scores a note as long only when its length is above this
// many 30-ms units; shorter "long" notes play as plain ones.
constexpr int kMinLongUnits = 4;
// The neck releases an item this long before its time at speed 1; earlier
// events start part-way down the neck.
constexpr int kTravelMs = 2445;

bool IsLine(int note) { return note >= MIDI_LINE_FIRST && note <= MIDI_LINE_LAST; }
bool LongBand(int velocity) { return velocity >= 90 && velocity <= 120; }
// A note plays as long only when it is single (not part of a chain), its velocity is in the 90-120
// band and its length is above kMinLongUnits, so 5 units qualifies and 4 does not.
bool IsLong(const TMidiNote& n) { return n.single && LongBand(n.velocity) && n.Length > kMinLongUnits; }

std::string What(int note) {
    // Line notes are named by their offset from the first line, so MIDI_LINE_FIRST itself prints
    // as "line0".
    if (IsLine(note)) return "line" + std::to_string(note - MIDI_LINE_FIRST);
    switch (note) {
        case MIDI_FRET: return "fret";
        case MIDI_MESSAGE: return "message";
        case MIDI_BONUS: return "bonus";
        case MIDI_LIGHT: return "light";
    }
    // Any other number falls back to its raw value, so unexpected notes still show up in findings
    // and listings.
    return "note" + std::to_string(note);
}

std::string Fixed2(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", v);
    return buf;
}

void Add(Report& r, bool error, const char* code, int time, std::string text) {
    r.findings.push_back(Finding{error, code, time, std::move(text)});
}

// The notes that some other note links to as its next_ in a chain.
std::unordered_set<const TMidiNote*> Linked(const TMidiFile& m) {
    std::unordered_set<const TMidiNote*> s;
    for (const auto& n : m.notes)
        if (n->next_) s.insert(n->next_.get());
    return s;
}

int ChainLength(const TMidiNote& head) {
    int k = 0;
    // The one-million cap bounds the walk, so a chain whose links loop back on themselves still
    // ends.
    for (const TMidiNote* n = &head; n && k < 1000000; n = n->next_.get()) ++k;
    return k;
}

void Count(Report& r) {
    const TMidiFile& m = r.midi;
    Totals& t = r.totals;
    auto linked = Linked(m);
    int64_t end = 0;
    for (const auto& p : m.notes) {
        const TMidiNote& n = *p;
        // stop starts at the note's start time and is pushed forward only for notes that really
        // play as long, so the length of a note that falls short of long does not stretch the
        // chart's end.
        int64_t stop = n.StartTime;
        if (IsLine(n.note)) {
            ++t.line[n.note - MIDI_LINE_FIRST];
            ++t.notes;
        } else if (n.note == MIDI_FRET) {
            ++t.frets;
        } else if (n.note == MIDI_BONUS) {
            ++t.bonuses;
        } else if (n.note == MIDI_LIGHT) {
            ++t.lights;
        }
        // Long, starred, chained and melody counts apply only to line notes and frets; bonuses and
        // lights are counted above and go no further.
        if (IsLine(n.note) || n.note == MIDI_FRET) {
            if (IsLong(n)) {
                ++t.longNotes;
                stop += int64_t(n.Length) * MIDI_TIME_UNIT_MS;
            }
            t.starred += n.Starred;
            if (linked.count(&n)) ++t.chained;
            // A melody is counted once, at its head: a chained note that nothing links to but that
            // has a next_.
            if (!n.single && !linked.count(&n) && n.next_) ++t.melodies;
        }
        end = std::max(end, stop);
    }
    for (const auto& p : m.Messages) {
        ++t.messages;
        // Message Length is added straight to the start time as milliseconds, without the unit
        // conversion long notes get.
        end = std::max<int64_t>(end, int64_t(p->StartTime) + p->Length);
    }
    t.dropped = int(m.Info.sameInstant.size());
    // The end is clamped so that a huge time does not overflow lengthMs.
    t.lengthMs = int(std::min<int64_t>(end, INT32_MAX));
    // For example, 120 notes and 30 frets over 60000 ms give 150 * 1000 / 60000 = 2.5 per second;
    // an empty chart gives 0 rather than a division by zero.
    t.notesPerSecond = t.lengthMs > 0 ? (t.notes + t.frets) * 1000.0 / t.lengthMs : 0.0;
}

void Judge(Report& r) {
    const TMidiFile& m = r.midi;

    if (m.Info.chunkClamped)
        Add(r, false, "chunk-clamped", -1, "a chunk claims more bytes than the file holds; read up to the end");
    if (m.Info.trailingBytes)
        Add(r, false, "trailing-bytes", -1, std::to_string(m.Info.trailingBytes) + " stray bytes after the last chunk");

    // Lights and messages alone do not count, since the player has nothing to hit.
    if (r.totals.notes + r.totals.frets + r.totals.bonuses == 0)
        Add(r, true, "empty", -1,
            "nothing to play at complexity " + std::to_string(r.complexity) +
                " (no notes 84-89 or 91 after the shift)");

    for (const TMidiDropped& d : m.Info.sameInstant)
        Add(r, true, "same-instant", d.StartTime,
            What(d.note) + " (note " + std::to_string(d.note) + ") is dropped: " + What(d.keptNote) + " (note " +
                std::to_string(d.keptNote) + ") already starts at this millisecond");
    // Events at one instant that are not neighbours in the file survive the
    // reader, but two items would still arrive at once.
    std::map<int, const TMidiNote*> byTime;
    for (const auto& p : m.notes) {
        // The map keeps the first note seen at each millisecond; every later note at that time is
        // reported against that first one, so three notes at 500 ms give two findings.
        auto [it, fresh] = byTime.emplace(p->StartTime, p.get());
        if (!fresh)
            Add(r, true, "same-instant", p->StartTime,
                What(p->note) + " (note " + std::to_string(p->note) + ") and " + What(it->second->note) + " (note " +
                    std::to_string(it->second->note) + ") start at the same millisecond");
    }

    std::set<int> tempos;
    // A tempo of zero or less counts as the default tempo. SMPTE timing is exempt from the check
    // below, because it does not use tempo.
    for (const TMidiTempoEvent& e : m.Info.tempos) tempos.insert(e.value > 0 ? e.value : MIDI_DEFAULT_TEMPO);
    if (tempos.size() > 1 && !m.Info.smpte)
        Add(r, true, "tempo-change", -1,
            std::to_string(tempos.size()) + " different tempos; the game times every event with the last one (" +
                std::to_string(int(m.Tempo)) + ")");

    std::vector<const TMidiNote*> messages;
    for (const auto& p : m.Messages) messages.push_back(p.get());
    // Messages are sorted by start time, with stable_sort keeping file order for equal times, so
    // the overlap test only needs the furthest end seen so far.
    std::stable_sort(messages.begin(), messages.end(),
                     [](const TMidiNote* a, const TMidiNote* b) { return a->StartTime < b->StartTime; });
    int64_t shownUntil = -1;
    for (const TMidiNote* n : messages) {
        if (n->velocity < 1 || n->velocity > 6)
            Add(r, true, "bad-message", n->StartTime,
                "message number " + std::to_string(n->velocity) + " (the velocity) is outside 1-6");
        if (n->Length <= 0)
            Add(r, false, "message-unended", n->StartTime, "message has no Note Off, so it never shows");
        // The test uses <=, so a message that starts exactly when the previous one ends also
        // counts as an overlap. For example, a message at 1000 ms lasting 2000 ms sets shownUntil
        // to 3000, and a message at 3000 ms is flagged.
        if (n->StartTime <= shownUntil)
            Add(r, false, "message-overlap", n->StartTime, "message starts while the previous one still shows");
        shownUntil = std::max<int64_t>(shownUntil, int64_t(n->StartTime) + n->Length);
    }

    std::vector<const TMidiNote*> playable;
    for (const auto& p : m.notes) {
        const TMidiNote& n = *p;
        // Lights never enter playable, so they are left out of the long-overlap and early-start
        // checks below.
        if (n.note == MIDI_LIGHT) {
            if (n.velocity > 100)
                Add(r, false, "light-bright", n.StartTime,
                    "light velocity " + std::to_string(n.velocity) + " is above 100 (full brightness)");
            continue;
        }
        playable.push_back(&n);
        // Only single notes with a long-note velocity reach the length checks; bonuses and chained
        // notes are skipped whatever their velocity.
        if (n.note == MIDI_BONUS || !n.single || !LongBand(n.velocity)) continue;
        if (n.Length == 0)
            Add(r, false, "long-unended", n.StartTime,
                What(n.note) + " has a long-note velocity but no Note Off; it plays as a plain note");
        else if (n.Length <= kMinLongUnits)
            Add(r, false, "long-short", n.StartTime,
                What(n.note) + " lasts " + std::to_string(n.Length * MIDI_TIME_UNIT_MS) +
                    " ms; long notes need more than 120 ms, so it plays as a plain note");
    }
    std::stable_sort(playable.begin(), playable.end(),
                     [](const TMidiNote* a, const TMidiNote* b) { return a->StartTime < b->StartTime; });
    for (size_t i = 0; i < playable.size(); ++i) {
        const TMidiNote& held = *playable[i];
        if (held.note == MIDI_BONUS || !IsLong(held)) continue;
        int64_t end = int64_t(held.StartTime) + int64_t(held.Length) * MIDI_TIME_UNIT_MS;
        // playable is sorted by start, so the scan can stop at the first event that starts at or
        // after the held note's end. With 30-ms units, a long note at 1000 ms with Length 10 ends
        // at 1300, so an event at 1290 is flagged and one at 1300 is not.
        for (size_t j = i + 1; j < playable.size() && playable[j]->StartTime < end; ++j) {
            // Events that start together with the held note are chords rather than overlaps, so
            // they are skipped.
            if (playable[j]->StartTime == held.StartTime) continue;
            Add(r, false, "long-overlap", playable[j]->StartTime,
                What(playable[j]->note) + " starts while the long " + What(held.note) + " from " +
                    std::to_string(held.StartTime) + " ms is still held");
        }
    }

    int early = 0, firstEarly = -1;
    for (const TMidiNote* n : playable) {
        // Since the list is sorted, the first event at or after the travel time ends the count,
        // and firstEarly is the earliest event.
        if (n->StartTime >= kTravelMs) break;
        if (firstEarly < 0) firstEarly = n->StartTime;
        ++early;
    }
    if (early)
        Add(r, false, "early-start", firstEarly,
            std::to_string(early) + " events come before " + std::to_string(kTravelMs) +
                " ms, the neck's travel time at speed 1; they appear part-way down the neck");

    if (r.musicMs >= 0) {
        for (const auto& p : m.notes)
            if (p->StartTime > r.musicMs)
                Add(r, true, "after-music", p->StartTime,
                    What(p->note) + " comes after the music ends (" + std::to_string(r.musicMs) +
                        " ms) and never appears");
        for (const auto& p : m.Messages)
            if (p->StartTime > r.musicMs)
                Add(r, true, "after-music", p->StartTime,
                    "message comes after the music ends (" + std::to_string(r.musicMs) + " ms) and never shows");
    }

    if (m.Info.zeroVelocityOffLike)
        Add(r, false, "velocity-zero-off", -1,
            std::to_string(m.Info.zeroVelocityOffLike) +
                " Note Ons of velocity 0 follow an unended note of the same number; the game reads them as melody"
                " notes, not as Note Offs");

    // Errors come before warnings, and each group is in time order. Findings with time -1 sort
    // first in their group, and the stable sort keeps insertion order among equal times.
    std::stable_sort(r.findings.begin(), r.findings.end(), [](const Finding& a, const Finding& b) {
        if (a.error != b.error) return a.error;
        return a.time < b.time;
    });
}

void PrintHeader(std::ostream& out, const Report& r) {
    const TMidiReadInfo& i = r.midi.Info;
    out << "chart " << r.path << '\n';
    out << "header format=" << i.format << " tracks=" << i.trackCount << " division=" << i.division
        << (i.smpte ? " smpte" : "") << '\n';
    out << "tempo " << int(r.midi.Tempo) << " changes=" << i.tempos.size() << '\n';
    out << "complexity " << r.complexity << '\n';
    if (r.musicMs >= 0) out << "music_ms " << r.musicMs << '\n';
}

void PrintTotals(std::ostream& out, const Report& r) {
    const Totals& t = r.totals;
    for (int k = 0; k < 5; ++k) out << "total line" << k << ' ' << t.line[k] << '\n';
    out << "total notes " << t.notes << '\n'
        << "total long " << t.longNotes << '\n'
        << "total starred " << t.starred << '\n'
        << "total frets " << t.frets << '\n'
        << "total bonuses " << t.bonuses << '\n'
        << "total messages " << t.messages << '\n'
        << "total lights " << t.lights << '\n'
        << "total melodies " << t.melodies << '\n'
        << "total chained " << t.chained << '\n'
        << "total dropped " << t.dropped << '\n'
        << "total length_ms " << t.lengthMs << '\n'
        << "total notes_per_second " << Fixed2(t.notesPerSecond) << '\n'
        << "total errors " << r.Errors() << '\n'
        << "total warnings " << r.Warnings() << '\n';
}

void PrintFinding(std::ostream& out, const Finding& f) {
    out << (f.error ? "error " : "warning ") << f.code << ' ';
    // A time of -1 prints as '-', which keeps the column count the same for timeless findings.
    if (f.time >= 0)
        out << f.time;
    else
        out << '-';
    out << ' ' << f.text << '\n';
}

}  // namespace

int Report::Errors() const {
    return int(std::count_if(findings.begin(), findings.end(), [](const Finding& f) { return f.error; }));
}

// Every finding is either an error or a warning, so the warnings are whatever is not an error.
int Report::Warnings() const { return int(findings.size()) - Errors(); }

void Inspect(Report& r, const std::string& path, int complexity, int musicMs) {
    r.path = path;
    r.complexity = complexity;
    r.musicMs = musicMs;
    r.midi.Diagnostics = nullptr;
    r.midi.Errors = nullptr;
    r.midi.Load(path, complexity);
    // A chart cut short still plays in the game (the events before the cut),
    // but it is never what its author meant to ship.
    r.readable = r.midi.Info.failure == TMidiFailure::None && !r.midi.Info.truncated;
    if (!r.readable) {
        const char* code = "unreadable";
        if (r.midi.Info.failure == TMidiFailure::NoHeader) code = "no-header";
        // When a file is both truncated and has a failure code, truncation decides the code,
        // because this check comes last.
        if (r.midi.Info.truncated) code = "truncated";
        std::string why = r.midi.Error;
        // When the reader left no message, the text falls back to the truncation explanation with
        // the byte offset.
        if (why.empty())
            why = "file is cut short at byte " + std::to_string(r.midi.Info.truncatedAt) +
                  "; the game plays only the events before the cut";
        Add(r, true, code, -1, why);
        // An unreadable report skips Count and Judge, so its totals stay zero and the only finding
        // is this one.
        return;
    }
    Count(r);
    Judge(r);
}

void PrintListing(std::ostream& out, const Report& r) {
    PrintHeader(out, r);
    if (!r.readable) {
        for (const Finding& f : r.findings) PrintFinding(out, f);
        return;
    }
    const TMidiFile& m = r.midi;
    auto linked = Linked(m);

    struct Line {
        int time;
        std::string text;
    };
    std::vector<Line> lines;
    for (const auto& p : m.notes) {
        const TMidiNote& n = *p;
        std::string form, keys;
        if (n.note == MIDI_LIGHT) {
            // A light's form is its brightness as a fraction, so velocity 75 prints as "0.75".
            form = Fixed2(n.velocity / 100.0);
        } else if (n.note == MIDI_BONUS) {
            form = "plain";
        } else if (n.Starred) {
            form = "starred";
        } else if (IsLong(n)) {
            form = "long";
            keys = " length=" + std::to_string(n.Length) + " length_ms=" + std::to_string(n.Length * MIDI_TIME_UNIT_MS);
        } else if (!n.single) {
            if (linked.count(&n)) {
                form = "chained";
            } else {
                form = "melody-start";
                keys = " chain=" + std::to_string(ChainLength(n));
            }
        } else {
            form = "plain";
            // A single note in the long band that fell short of long still shows its raw length,
            // which explains why it plays as plain.
            if (LongBand(n.velocity)) keys = " length=" + std::to_string(n.Length);
            if (n.StartLine) keys += " startline=1";
        }
        lines.push_back({n.StartTime, "event " + std::to_string(n.StartTime) + ' ' + What(n.note) + ' ' + form +
                                          " note=" + std::to_string(n.note) + " vel=" + std::to_string(n.velocity) +
                                          keys});
    }
    for (const auto& p : m.Messages)
        lines.push_back({p->StartTime, "event " + std::to_string(p->StartTime) + " message " +
                                           std::to_string(p->velocity) + " note=90 vel=" + std::to_string(p->velocity) +
                                           " duration_ms=" + std::to_string(p->Length)});
    for (const TMidiDropped& d : m.Info.sameInstant)
        lines.push_back({d.StartTime, "event " + std::to_string(d.StartTime) + ' ' + What(d.note) +
                                          " dropped note=" + std::to_string(d.note) +
                                          " vel=" + std::to_string(d.velocity) + " reason=same-instant"});
    // The stable sort keeps notes, then messages, then dropped events at the same millisecond in
    // the order they were added.
    std::stable_sort(lines.begin(), lines.end(), [](const Line& a, const Line& b) { return a.time < b.time; });
    for (const Line& l : lines) out << l.text << '\n';
    PrintTotals(out, r);
}

void PrintCheck(std::ostream& out, const Report& r) {
    // The verdict depends only on errors; warnings alone still print OK.
    out << (r.Errors() == 0 ? "OK" : "FAILED") << '\n';
    for (const Finding& f : r.findings) PrintFinding(out, f);
    PrintHeader(out, r);
    PrintTotals(out, r);
}

}  // namespace chart
