// A small Standard MIDI File writer for the song tools and the tests: a song is
// a division, a tempo map and tracks of timed events; Write turns it into the
// bytes of a format 0 or format 1 file.
//
//   smf::Song song;                       // ppqn 480, format 1
//   song.tempos.push_back({0, 500000});   // 120 bpm from the start
//   smf::Track& t = song.AddTrack("chart");
//   t.Note(960, 480, 84, 100);            // line 0, long note, 1000 ms .. 1500 ms
//   std::vector<uint8_t> bytes = smf::Write(song);
#pragma once
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace smf {

struct Event {
    int64_t tick = 0;           // absolute, in ticks of the song's division
    uint8_t status = 0;         // channel events: 0x80..0xEF with the channel; 0xFF meta; 0xF0/0xF7 system exclusive
    uint8_t meta = 0;           // meta type when status is 0xFF
    std::vector<uint8_t> data;  // channel events: their 1 or 2 data bytes; meta and sysex: the payload
};

struct Track {
    std::string name;  // written as a Track Name meta event when not empty
    std::vector<Event> events;

    // A Note On at tick and its Note Off duration ticks later. A zero duration
    // writes no Note Off (a chart reader then sees a note without length).
    Track& Note(int64_t tick, int64_t duration, int note, int velocity, int channel = 0);
    Track& NoteOn(int64_t tick, int note, int velocity, int channel = 0);
    Track& NoteOff(int64_t tick, int note, int channel = 0);
    Track& Control(int64_t tick, int controller, int value, int channel = 0);
    Track& Program(int64_t tick, int program, int channel = 0);
    Track& Meta(int64_t tick, uint8_t type, std::vector<uint8_t> payload);
    Track& Text(int64_t tick, const std::string& text);        // meta 0x01
    Track& SysEx(int64_t tick, std::vector<uint8_t> payload);  // F0 + payload (payload should end with F7)
};

struct Tempo {
    int64_t tick = 0;
    uint32_t usPerQuarter = 500000;
};

struct Song {
    int format = 1;  // 1: a first track with the tempo map, then the tracks; 0: everything merged into one track
    int ppqn = 480;  // ticks per quarter note (1..32767)
    std::vector<Tempo> tempos;  // none: readers assume 500000 (120 bpm)
    std::deque<Track> tracks;   // a deque, so references from AddTrack stay valid
    bool runningStatus = true;  // leave out repeated channel status bytes (never across meta or sysex events)

    Track& AddTrack(const std::string& name = "");
};

// The bytes of the file. Events of a track are written in tick order; at one
// tick meta events come first, then Note Offs, then the rest in the order they
// were added, so a note ending where the next one of the same pitch begins
// closes before it opens.
std::vector<uint8_t> Write(const Song& song);
// Writes the file atomically; false when it cannot be written.
bool WriteFile(const std::string& path, const Song& song);

// The smallest tick that a chart reader converts to at least ms milliseconds at
// this division and tempo (the reader truncates, so rounding the other way
// would land a millisecond early).
int64_t TicksForMs(double ms, int ppqn, uint32_t usPerQuarter = 500000);

// Helpers for tests and tools that build odd files byte by byte.
void PutVarLen(std::vector<uint8_t>& out, uint64_t value);
void PutBE32(std::vector<uint8_t>& out, uint32_t value);
void PutBE16(std::vector<uint8_t>& out, uint16_t value);
void PutChunk(std::vector<uint8_t>& out, const char id[4], const std::vector<uint8_t>& body);

}  // namespace smf
