// A general Standard MIDI File reader for imports: every track with its name,
// its channel events at absolute ticks, and the tempo map. Unlike the game's
// chart reader it is strict: a file that ends inside a chunk or an event is
// refused with the byte where it stopped.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace songimport {

struct MidiEvent {
    int64_t tick = 0;
    uint8_t status = 0;  // 0x80..0xEF with the channel
    uint8_t a = 0, b = 0;
};

// A system-exclusive message: its bytes between F0 and the closing F7.
struct MidiSysex {
    int64_t tick = 0;
    std::string bytes;
};

struct MidiTrack {
    std::string name;               // the first Track Name meta event, bytes as written
    std::vector<MidiEvent> events;  // channel events only, in file order
    std::vector<MidiSysex> sysex;   // short ones only (a few bytes mark things in charts)
    // Text and marker events (tick, text), where songs name their sections.
    std::vector<std::pair<int64_t, std::string>> texts;
};

struct TempoPoint {
    int64_t tick = 0;
    uint32_t usPerQuarter = 500000;
};

struct MidiSong {
    int format = 1;
    int ppqn = 480;
    std::vector<MidiTrack> tracks;
    std::vector<TempoPoint> tempos;  // sorted by tick, the first at tick 0
};

// A note with its length, paired from Note On / Note Off (or velocity-0 Note On).
struct MidiNote {
    int64_t tick = 0;
    int64_t length = 0;  // 0 when the note never ends
    int channel = 0;
    int pitch = 0;
    int velocity = 0;
};

// Parses bytes; false with a one-line reason when they are not a usable file.
bool ReadMidi(const uint8_t* data, size_t size, MidiSong& out, std::string& why);
bool ReadMidiFile(const std::string& path, MidiSong& out, std::string& why);

// The notes of a track, in start order.
std::vector<MidiNote> TrackNotes(const MidiTrack& track);

// Converts ticks into milliseconds through a whole tempo map.
class TempoMap {
public:
    TempoMap(int ppqn, std::vector<TempoPoint> tempos);
    double Ms(int64_t tick) const;

private:
    struct Seg {
        int64_t tick;
        double ms;
        double msPerTick;
    };
    std::vector<Seg> segs_;
};

}  // namespace songimport
