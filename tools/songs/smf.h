// Track builder for the composer and the chart generator: events with
// absolute ticks, written through the game's MIDI writer (format 1). At one
// tick, Note Offs go before Note Ons so a note that ends where the next one
// starts never swallows it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace songs {

struct SmfEvent {
    uint32_t tick = 0;
    int order = 0;               // sort key at equal ticks (lower first)
    uint32_t seq = 0;            // insertion order, keeps sorting stable
    std::vector<uint8_t> bytes;  // status byte and data (meta: FF type len data)
};

class SmfTrack {
public:
    void NoteOn(uint32_t tick, int ch, int note, int vel);
    void NoteOff(uint32_t tick, int ch, int note);
    void Program(uint32_t tick, int ch, int program);
    void Control(uint32_t tick, int ch, int cc, int value);
    void Tempo(uint32_t tick, double bpm);
    void TimeSignature(uint32_t tick, int num, int denPow2);
    void TrackName(uint32_t tick, const std::string& name);
    void Text(uint32_t tick, const std::string& text);
    void Marker(uint32_t tick, const std::string& text);
    // Moves the End of Track later than the last event (for reverb tails).
    void EndAt(uint32_t tick) { endTick_ = tick; }
    const std::vector<SmfEvent>& Events() const { return events_; }
    const std::string& Name() const { return name_; }
    uint32_t EndTick() const { return endTick_; }

private:
    void Add(uint32_t tick, int order, std::vector<uint8_t> bytes);
    std::vector<SmfEvent> events_;
    uint32_t endTick_ = 0;
    std::string name_;
};

// Writes a format-1 file; returns false (and leaves no file) on failure.
bool WriteSmf(const std::string& path, int ppq, const std::vector<SmfTrack>& tracks);
std::vector<uint8_t> SmfBytes(int ppq, const std::vector<SmfTrack>& tracks);

}  // namespace songs
