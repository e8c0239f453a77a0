// Song folders in the common five-lane format: a guitar part with four
// difficulties, star phrases and a tempo map, read from notes.mid or
// notes.chart, and the song.ini beside it.
#pragma once
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "import/smfread.h"

namespace songimport {

enum Difficulty { kEasy = 0, kMedium = 1, kHard = 2, kExpert = 3 };
const char* DifficultyName(int d);

// An open note (played on no lane) becomes a fret on our neck.
constexpr uint8_t kOpenLane = 1 << 5;

struct LaneNote {
    int64_t tick = 0;
    int64_t length = 0;  // sustain in ticks, 0 for none
    uint8_t lanes = 0;   // bit per lane 0..4 (a chord has several), or kOpenLane
};

struct Phrase {
    int64_t tick = 0, length = 0;
};

struct FiveLaneChart {
    int resolution = 192;  // ticks per quarter note
    std::vector<TempoPoint> tempos;
    double offsetMs = 0;                         // added to every tempo-map time
    std::array<std::vector<LaneNote>, 4> notes;  // by difficulty, sorted by tick
    std::array<std::vector<Phrase>, 4> stars;
    // notes.chart: its [Song] fields by lower-cased name, quotes taken off
    // ("name", "artist", "charter", "album", "musicstream", "guitarstream"...).
    std::map<std::string, std::string> info;
    // The song's own section markers (tick, name), in tick order.
    std::vector<std::pair<int64_t, std::string>> sections;
    bool Has(int d) const { return !notes[size_t(d)].empty(); }
};

// notes.mid: the track named PART GUITAR (or T1 GEMS); difficulties at note
// numbers 60-64, 72-76, 84-88, 96-100 (open notes one below each); star
// phrases at 116; section markers ("[section NAME]", "[prc_NAME]") in text
// events of any track.
bool ReadFiveLaneMidi(const uint8_t* data, size_t size, FiveLaneChart& out, std::string& why);
// The guitar part of a MIDI file in this format; null when it has none.
const MidiTrack* FindGuitarPart(const MidiSong& song);
// notes.chart: [Song] Resolution/Offset and texts, [SyncTrack] B/TS,
// [<Diff>Single] N (7 an open note)/S, [Events] E "section NAME".
bool ReadFiveLaneText(const std::string& text, FiveLaneChart& out, std::string& why);

// song.ini: keys of its [song] section, lower-cased names, values in UTF-8
// whatever the file's encoding (UTF-8 with or without a byte order mark,
// UTF-16 with one, otherwise read as Windows-1252).
struct SongIni {
    std::map<std::string, std::string> values;
    std::string Get(const std::string& key, const std::string& fallback = "") const;
    double Number(const std::string& key, double fallback) const;
};
SongIni ParseSongIni(const std::string& bytes);
std::string SongIniText(const SongIni& ini);

// Bytes of any of the encodings above as UTF-8; control characters dropped.
std::string ToUtf8(const std::string& bytes);

}  // namespace songimport
