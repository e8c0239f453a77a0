/*
 * Turns a Song into Standard MIDI File bytes. The Track methods only append events, with clamped
 * channels and data bytes. Write gathers those events per output track: one merged track for
 * format 0, or a tempo track followed by one per Track for format 1. TrackBody then sorts each
 * list, turns absolute ticks into delta times and appends End of Track. The byte helpers at the
 * end build variable-length numbers, big-endian fields and chunks, for Write and for callers that
 * assemble files by hand.
 */
#include "game/midiwrite.h"

#include <algorithm>
#include <cmath>

#include "game/midi.h"
#include "platform/stream.h"

namespace smf {

namespace {

uint8_t Data7(int v) { return uint8_t(std::clamp(v, 0, 127)); }
uint8_t Channel(int c) { return uint8_t(std::clamp(c, 0, 15)); }

// Status is kind with the channel in its low nibble: kind 0x90 on channel 3 gives 0x93.
// Out-of-range data values are clamped, not masked, so note 200 becomes 127.
Event Channel2(int64_t tick, uint8_t kind, int channel, int a, int b) {
    return Event{tick, uint8_t(kind | Channel(channel)), 0, {Data7(a), Data7(b)}};
}

// Order of events that share a tick: meta first (a tempo applies from its own
// tick), then Note Offs, then everything else as added.
int Rank(const Event& e) {
    if (e.status == 0xFF) return 0;
    // Only a 0x8n status ranks as a Note Off here; a Note On with velocity 0 ranks with the rest.
    if ((e.status & 0xF0) == 0x80) return 1;
    return 2;
}

void SortEvents(std::vector<Event>& events) {
    std::stable_sort(events.begin(), events.end(), [](const Event& a, const Event& b) {
        if (a.tick != b.tick) return a.tick < b.tick;
        return Rank(a) < Rank(b);
    });
}

Event NameEvent(const std::string& name) {
    return Event{0, 0xFF, 0x03, std::vector<uint8_t>(name.begin(), name.end())};
}

Event TempoEvent(const Tempo& t) {
    // The tempo meta event has three data bytes, so larger values are capped at 0xFFFFFF and
    // written high byte first.
    uint32_t v = std::min<uint32_t>(t.usPerQuarter, 0xFFFFFF);
    return Event{t.tick, 0xFF, 0x51, {uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)}};
}

std::vector<uint8_t> TrackBody(std::vector<Event> events, bool runningStatus) {
    SortEvents(events);
    std::vector<uint8_t> out;
    out.reserve(events.size() * 4 + 8);
    int64_t last = 0;
    uint8_t running = 0;
    for (const Event& e : events) {
        // After sorting, ticks only rise, so this only lifts ticks below zero. The running tick
        // starts at 0, so an event at tick -10 is written with delta 0.
        int64_t tick = std::max<int64_t>(e.tick, last);
        PutVarLen(out, uint64_t(tick - last));
        last = tick;
        if (e.status == 0xFF) {
            out.push_back(0xFF);
            out.push_back(e.meta);
            PutVarLen(out, e.data.size());
            out.insert(out.end(), e.data.begin(), e.data.end());
            running = 0;  // meta events cancel running status
        } else if (e.status == 0xF0 || e.status == 0xF7) {
            // System exclusive is written as its status, a length and the payload as given; no
            // closing F7 is added here.
            out.push_back(e.status);
            PutVarLen(out, e.data.size());
            out.insert(out.end(), e.data.begin(), e.data.end());
            running = 0;
        } else {
            // With running status on, a channel event whose status matches the previous one is
            // written as data bytes only: two Note Ons on channel 0 write 90 3C 64 and then, after
            // the next delta, just 3E 64.
            if (!runningStatus || e.status != running) out.push_back(e.status);
            running = e.status;
            out.insert(out.end(), e.data.begin(), e.data.end());
        }
    }
    // End of Track.
    PutVarLen(out, 0);
    out.push_back(0xFF);
    out.push_back(0x2F);
    out.push_back(0x00);
    return out;
}

}  // namespace

Track& Track::Note(int64_t tick, int64_t duration, int note, int velocity, int channel) {
    NoteOn(tick, note, velocity, channel);
    if (duration > 0) NoteOff(tick + duration, note, channel);
    return *this;
}

Track& Track::NoteOn(int64_t tick, int note, int velocity, int channel) {
    events.push_back(Channel2(tick, 0x90, channel, note, velocity));
    return *this;
}

Track& Track::NoteOff(int64_t tick, int note, int channel) {
    events.push_back(Channel2(tick, 0x80, channel, note, 64));
    return *this;
}

Track& Track::Control(int64_t tick, int controller, int value, int channel) {
    events.push_back(Channel2(tick, 0xB0, channel, controller, value));
    return *this;
}

Track& Track::Program(int64_t tick, int program, int channel) {
    events.push_back(Event{tick, uint8_t(0xC0 | Channel(channel)), 0, {Data7(program)}});
    return *this;
}

Track& Track::Meta(int64_t tick, uint8_t type, std::vector<uint8_t> payload) {
    events.push_back(Event{tick, 0xFF, type, std::move(payload)});
    return *this;
}

Track& Track::Text(int64_t tick, const std::string& text) {
    return Meta(tick, 0x01, std::vector<uint8_t>(text.begin(), text.end()));
}

Track& Track::SysEx(int64_t tick, std::vector<uint8_t> payload) {
    events.push_back(Event{tick, 0xF0, 0, std::move(payload)});
    return *this;
}

Track& Song::AddTrack(const std::string& name) {
    tracks.emplace_back();
    tracks.back().name = name;
    return tracks.back();
}

std::vector<uint8_t> Write(const Song& song) {
    std::vector<std::vector<uint8_t>> bodies;
    if (song.format == 0) {
        std::vector<Event> all;
        // Format 0 takes only the first track's name; the names of later tracks are not written.
        if (!song.tracks.empty() && !song.tracks[0].name.empty()) all.push_back(NameEvent(song.tracks[0].name));
        for (const Tempo& t : song.tempos) all.push_back(TempoEvent(t));
        for (const Track& tr : song.tracks) all.insert(all.end(), tr.events.begin(), tr.events.end());
        bodies.push_back(TrackBody(std::move(all), song.runningStatus));
    } else {
        // Any format other than 0 is written as format 1, with a first track holding only the
        // tempo events, even when there are none.
        std::vector<Event> tempo;
        for (const Tempo& t : song.tempos) tempo.push_back(TempoEvent(t));
        bodies.push_back(TrackBody(std::move(tempo), song.runningStatus));
        for (const Track& tr : song.tracks) {
            std::vector<Event> ev;
            ev.reserve(tr.events.size() + 1);
            if (!tr.name.empty()) ev.push_back(NameEvent(tr.name));
            ev.insert(ev.end(), tr.events.begin(), tr.events.end());
            bodies.push_back(TrackBody(std::move(ev), song.runningStatus));
        }
    }

    std::vector<uint8_t> out;
    std::vector<uint8_t> header;
    PutBE16(header, uint16_t(song.format == 0 ? 0 : 1));
    PutBE16(header, uint16_t(bodies.size()));
    // The division is kept in 1..32767 because a set top bit would mark SMPTE timing in the
    // header.
    PutBE16(header, uint16_t(std::clamp(song.ppqn, 1, 0x7FFF)));
    PutChunk(out, "MThd", header);
    for (const auto& body : bodies) PutChunk(out, "MTrk", body);
    return out;
}

bool WriteFile(const std::string& path, const Song& song) { return plat::WriteFileAtomic(path, Write(song)); }

int64_t TicksForMs(double ms, int ppqn, uint32_t usPerQuarter) {
    // The negated test also sends a NaN ms to 0.
    if (!(ms > 0) || ppqn <= 0) return 0;
    if (usPerQuarter == 0) usPerQuarter = MIDI_DEFAULT_TEMPO;
    double estimate = ms * ppqn * 1000.0 / usPerQuarter;
    if (estimate > 1e15) return int64_t(estimate);
    // For example, 1000 ms at 480 ppqn and 500000 us per quarter estimates 960. Starting two ticks
    // below the floored estimate and stepping up until MidiTicksToMs reaches ms makes the answer
    // agree with that conversion despite float error in the estimate.
    int64_t t = std::max<int64_t>(0, int64_t(std::floor(estimate)) - 2);
    while (double(MidiTicksToMs(t, ppqn, usPerQuarter)) < ms) ++t;
    return t;
}

void PutVarLen(std::vector<uint8_t>& out, uint64_t value) {
    value &= 0x0FFFFFFF;  // four groups of seven bits is all a MIDI file allows
    uint8_t groups[4];
    int n = 0;
    do {
        groups[n++] = uint8_t(value & 0x7F);
        value >>= 7;
    } while (value && n < 4);
    while (n > 1) out.push_back(uint8_t(groups[--n] | 0x80));
    out.push_back(groups[0]);
}

void PutBE32(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(uint8_t(v >> 24));
    out.push_back(uint8_t(v >> 16));
    out.push_back(uint8_t(v >> 8));
    out.push_back(uint8_t(v));
}

void PutBE16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(uint8_t(v >> 8));
    out.push_back(uint8_t(v));
}

void PutChunk(std::vector<uint8_t>& out, const char id[4], const std::vector<uint8_t>& body) {
    out.insert(out.end(), id, id + 4);
    PutBE32(out, uint32_t(body.size()));
    out.insert(out.end(), body.begin(), body.end());
}

}  // namespace smf
