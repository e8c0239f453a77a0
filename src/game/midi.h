// The chart reader. A song's notes.mid is a Standard MIDI File whose note
// numbers and velocities encode gameplay events rather than music: notes 84-88
// travel on lines 0-4 of the neck, 89 is a fret, 90 an on-screen message, 91 a
// bonus and 92 a light flash; the velocity says plain / melody / long / starred.
// Each difficulty sits one octave lower than the next, so the level's
// complexity is added (times 12) to every note number before filtering.
#pragma once
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

namespace plat {
class Stream;
}

// Note numbers of the gameplay code, after the complexity shift.
constexpr int MIDI_LINE_FIRST = 84;  // 84..88: lines 0..4
constexpr int MIDI_LINE_LAST = 88;
constexpr int MIDI_FRET = 89;
constexpr int MIDI_MESSAGE = 90;  // velocity = message number, Length = display time in ms
constexpr int MIDI_BONUS = 91;
constexpr int MIDI_LIGHT = 92;              // velocity / 100 = brightness
constexpr int MIDI_DEFAULT_TEMPO = 500000;  // microseconds per quarter note (120 bpm)
constexpr int MIDI_TIME_UNIT_MS = 30;       // the neck's unit of progress; long-note lengths count these

struct TMidiNote;
using TMidiNoteRef = std::shared_ptr<TMidiNote>;

// One kept chart event.
struct TMidiNote {
    int note = 0;       // note number plus 12 x complexity
    int StartTime = 0;  // milliseconds from the start of the song
    int Length = 0;     // messages: ms (a multiple of 30); others: 30-ms units, 0 unless a long note
    int single = 0;     // 1: stands alone; 0: part of a melody chain
    int velocity = 0;
    TMidiNoteRef next_;  // next note of the same melody chain
    int StartLine = 0;   // opens a melody chain
    int Starred = 0;

    TMidiNote() = default;
    TMidiNote(const TMidiNote&) = default;
    TMidiNote& operator=(const TMidiNote&) = default;
    // Unlinks the chain iteratively: a melody of thousands of notes must not
    // recurse once per link when its last owner goes.
    ~TMidiNote();
};

// A Set Tempo event as the reader met it.
struct TMidiTempoEvent {
    int track = 0;     // 0-based index among the MTrk chunks
    int64_t tick = 0;  // tick of the track's own clock
    int value = 0;     // microseconds per quarter note as written (0 is read as the default)
};

// An event the one-event-per-instant rule threw away.
struct TMidiDropped {
    int note = 0;  // after the shift
    int velocity = 0;
    int StartTime = 0;  // ms
    int keptNote = 0;   // the earlier event at the same instant that won
};

// A named part of the song (intro, verse, chorus...) marked in the chart by a
// text or marker event: "section NAME", "[section NAME]" or "[prc_NAME]".
// Play never looks at them; the practice screen cuts the song by them.
struct TMidiSection {
    std::string name;  // as written, underscores read as spaces
    int64_t tick = 0;
    int StartTime = 0;  // ms, converted like the notes
};

// A marker's text as a section name; empty when the text is no section marker.
std::string MidiSectionName(const std::string& text);

// Why a chart came out empty.
enum class TMidiFailure { None, Unreadable, TooLarge, NoHeader, Truncated };

// What the reader noticed on the way, for tools that judge a chart. The game
// itself only looks at the result.
struct TMidiReadInfo {
    TMidiFailure failure = TMidiFailure::None;
    bool headerFound = false;
    int format = 0;
    int trackCount = 0;  // as the header announces
    int division = 0;    // the raw division word
    bool smpte = false;  // division counts SMPTE frames, not quarter notes
    int tracksRead = 0;  // MTrk chunks met
    int unknownChunks = 0;
    bool chunkClamped = false;  // a chunk claimed more bytes than the file has
    int trailingBytes = 0;      // bytes after the last chunk too few to be one
    bool truncated = false;     // the data ended inside an event or chunk header
    int64_t truncatedAt = 0;    // byte offset where the data ran out
    int noteOns = 0;            // every Note On of every note number
    int noteOffs = 0;
    int zeroVelocityOffLike = 0;  // velocity-0 Note Ons that look like another writer's Note Offs
    int sysexSkipped = 0;
    int outsideCode = 0;  // Note Ons of other difficulties or no gameplay meaning
    std::vector<TMidiTempoEvent> tempos;
    std::vector<TMidiDropped> sameInstant;
};

// Big-endian and variable-length readers over bytes in memory. Reading past the
// end yields zeros, never touches memory outside the buffer, and sets overrun.
struct TMidiCursor {
    const uint8_t* data = nullptr;
    size_t size = 0;
    size_t pos = 0;
    bool overrun = false;

    TMidiCursor(const uint8_t* d, size_t n) : data(d), size(n) {}
    size_t Left() const { return pos < size ? size - pos : 0; }
    bool AtEnd() const { return pos >= size; }
    uint8_t Byte();
    int64_t get32();
    uint16_t get16();
    // A variable-length quantity: at most four bytes of seven bits each, most
    // significant first; a fourth byte with bit 7 set still ends it.
    int64_t ReadVarLen();
    // A variable-length count and that many bytes, as "$XX " per byte.
    std::string ReadEventData();
    // A variable-length count and that many bytes, skipped.
    void SkipEventData();
    // Moves n bytes on; stops at the end (setting overrun) when fewer are left.
    void Skip(uint64_t n);
};

// Milliseconds of a tick count at a given division and tempo, truncated; the
// same conversion the reader applies, so song tools can place events exactly.
int64_t MidiTicksToMs(int64_t ticks, double ppqn, double tempo);

class TMidiFile {
public:
    // Fields of the result (names are used by the neck and the melody display).
    int RunningStatusCommand = 0;
    float PPQN = 0;
    float Tempo = 0;
    int StarredCount = 0;
    int FretsCount = 0;
    std::vector<TMidiNoteRef> notes;     // playable events, in file order
    std::vector<TMidiNoteRef> Messages;  // note-90 events
    std::vector<TMidiSection> Sections;  // section markers, in file order
    int BeatsPerBar = 4;                 // from the first time signature (4 when there is none)

    // Where the per-note listing and the totals go (standard output by default;
    // null keeps quiet). Errors go to Errors (standard error by default).
    std::ostream* Diagnostics;
    std::ostream* Errors;
    // Empty after a good (or a cut but playable) read; otherwise the reason
    // the chart came out empty.
    std::string Error;
    TMidiReadInfo Info;

    // Files larger than this are refused: a chart is tens of kilobytes, and
    // every Note On becomes a record.
    static constexpr size_t MAX_FILE_SIZE = 16u << 20;

    TMidiFile();

    // Reads the chart at path (backslashes allowed). Always returns 0; a file
    // that is missing or headerless, or cut short before its first note or
    // fret, leaves both lists empty and writes one line to Errors. A file cut
    // short later keeps the events before the cut (Info.truncated tells) and
    // writes one warning line to Errors.
    int Load(const std::string& path, int complexity);
    // The same from the rest of a stream or from bytes in memory; name labels
    // the error line.
    int LoadFromStream(plat::Stream& stream, int complexity, const std::string& name = "chart");
    int LoadFromBytes(const uint8_t* data, size_t size, int complexity, const std::string& name = "chart");

    // Times in milliseconds of ticks and of tick lengths under the file's
    // division and (last) tempo, as the reader computes them.
    double TicksToMsExact(int64_t ticks) const;

private:
    struct RawNote {
        int64_t tick;
        int64_t lengthTicks;
        int note;
        int velocity;
        bool ended;
    };
    void Reset();
    void Fail(TMidiFailure kind, const std::string& name, const std::string& why);
    // Reads one MTrk chunk whose identifier has just been read; sets length to the chunk's length.
    void readtrackdata(TMidiCursor& in, int64_t& length);
    void Decode(int complexity);
    // Whether the events read so far hold a note or a fret at this complexity.
    bool RawHasPlayable(int complexity) const;

    // More markers than this are not a song's form.
    static constexpr size_t kMaxSections = 1000;
    std::vector<RawNote> raw_;
    bool timeSignatureSeen_ = false;
    int32_t lastOn_[256];  // index in raw_ of the last Note On per note number, -1 when none
    int track_ = 0;
};
