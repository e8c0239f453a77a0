// The song tools build their files with SmfTrack and hand them to the game's
// MIDI writer (src/game/midiwrite), so every MIDI file of the project comes
// out of one writer.
#include "smf.h"

#include <algorithm>
#include <cmath>

#include "game/midiwrite.h"
#include "util.h"

namespace songs {

namespace {
// MIDI data bytes are 7-bit: 130 becomes 127 and -3 becomes 0.
uint8_t Clamp7(int v) { return uint8_t(std::clamp(v, 0, 127)); }
}  // namespace

// seq is the insertion index. order sorts events at one tick: 0 for programs, controllers, tempo
// and other meta events, 1 for Note Off, 2 for Note On.
void SmfTrack::Add(uint32_t tick, int order, std::vector<uint8_t> bytes) {
    SmfEvent e;
    e.tick = tick;
    e.order = order;
    e.seq = uint32_t(events_.size());
    e.bytes = std::move(bytes);
    events_.push_back(std::move(e));
}

void SmfTrack::NoteOn(uint32_t tick, int ch, int note, int vel) {
    Add(tick, 2, {uint8_t(0x90 | (ch & 15)), Clamp7(note), Clamp7(vel)});
}
void SmfTrack::NoteOff(uint32_t tick, int ch, int note) { Add(tick, 1, {uint8_t(0x80 | (ch & 15)), Clamp7(note), 0}); }
void SmfTrack::Program(uint32_t tick, int ch, int program) {
    Add(tick, 0, {uint8_t(0xC0 | (ch & 15)), Clamp7(program)});
}
void SmfTrack::Control(uint32_t tick, int ch, int cc, int value) {
    Add(tick, 0, {uint8_t(0xB0 | (ch & 15)), Clamp7(cc), Clamp7(value)});
}
void SmfTrack::Tempo(uint32_t tick, double bpm) {
    // The tempo meta holds microseconds per quarter note in three big-endian bytes; 120 bpm gives
    // 500000.
    uint32_t us = uint32_t(std::lround(60000000.0 / bpm));
    Add(tick, 0, {0xFF, 0x51, uint8_t(us >> 16), uint8_t(us >> 8), uint8_t(us)});
}
void SmfTrack::TimeSignature(uint32_t tick, int num, int denPow2) {
    // 24 and 8 are the MIDI clocks per click and 32nd notes per quarter. denPow2 is the
    // denominator's power of two, so 4/4 passes 4 and 2.
    Add(tick, 0, {0xFF, 0x58, uint8_t(num), uint8_t(denPow2), 24, 8});
}
// Only stores the name that SmfBytes gives the track; the tick is ignored, and a later call
// replaces the name.
void SmfTrack::TrackName(uint32_t tick, const std::string& name) { name_ = name; }
void SmfTrack::Text(uint32_t tick, const std::string& text) {
    std::vector<uint8_t> b{0xFF, 0x01};
    b.insert(b.end(), text.begin(), text.end());
    Add(tick, 0, std::move(b));
}

void SmfTrack::Marker(uint32_t tick, const std::string& text) {
    std::vector<uint8_t> b{0xFF, 0x06};
    b.insert(b.end(), text.begin(), text.end());
    Add(tick, 0, std::move(b));
}

// Each track is sorted by tick, then order, and the stable sort leaves insertion order for the
// rest. Tempo events from any track go to song.tempos instead of the track. Every other event
// keeps its status byte; meta events also keep their type byte, and the remaining bytes become
// data.
std::vector<uint8_t> SmfBytes(int ppq, const std::vector<SmfTrack>& tracks) {
    smf::Song song;
    song.format = 1;
    song.ppqn = ppq;
    for (const SmfTrack& t : tracks) {
        smf::Track& out = song.AddTrack(t.Name());
        std::vector<const SmfEvent*> sorted;
        for (const auto& e : t.Events()) sorted.push_back(&e);
        std::stable_sort(sorted.begin(), sorted.end(), [](const SmfEvent* a, const SmfEvent* b) {
            if (a->tick != b->tick) return a->tick < b->tick;
            return a->order < b->order;
        });
        uint32_t last = 0;
        for (const SmfEvent* e : sorted) {
            last = std::max(last, e->tick);
            const auto& b = e->bytes;
            if (b[0] == 0xFF && b[1] == 0x51) {
                song.tempos.push_back({int64_t(e->tick), uint32_t(b[2] << 16 | b[3] << 8 | b[4])});
                continue;
            }
            smf::Event ev;
            ev.tick = e->tick;
            ev.status = b[0];
            if (b[0] == 0xFF) {
                ev.meta = b[1];
                ev.data.assign(b.begin() + 2, b.end());
            } else {
                ev.data.assign(b.begin() + 1, b.end());
            }
            out.events.push_back(std::move(ev));
        }
        // A marker at the end keeps the track (and the synthesizer) running
        // through the tail.
        if (t.EndTick() > last) out.Text(t.EndTick(), "end");
    }
    return smf::Write(song);
}

// The bytes are copied into a string for WriteFile, whose result is returned.
bool WriteSmf(const std::string& path, int ppq, const std::vector<SmfTrack>& tracks) {
    auto bytes = SmfBytes(ppq, tracks);
    return WriteFile(path, std::string(bytes.begin(), bytes.end()));
}

}  // namespace songs
