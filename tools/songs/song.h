// The composer's data model: a song description (from content/songs/*.song)
// and the multi-track song the composer makes of it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace songs {

constexpr int kPpq = 480;
constexpr int kBar = kPpq * 4;  // every style is in 4/4

struct SectionSpec {
    std::string type;  // intro verse pre chorus solo bridge outro
    int bars = 0;
};

struct SongDesc {
    std::string name;  // folder name (from the file name)
    std::string title;
    std::string style;
    double tempo = 120;
    int keyRoot = 0;   // pitch class, 0 = C
    std::string mode;  // major, minor, dorian, mixolydian, phrygian, harmonic
    std::vector<SectionSpec> form;
    uint64_t seed = 1;
    int loopBars = 0;  // menu music: bars of the loop (no chart)
    // Which of its style's arrangements the song takes (0: the plain one):
    // songs of one style differ in groove, bass, chords and instruments.
    int variant = 0;
};

// Parses the text format; on failure returns false with a message in err.
bool ParseSongDesc(const std::string& text, SongDesc& out, std::string& err);
bool LoadSongDesc(const std::string& path, SongDesc& out, std::string& err);

struct Note {
    uint32_t tick = 0;
    uint32_t len = 0;
    int pitch = 60;
    int vel = 90;
};

// Flags the lead guitar carries to the chart generator.
enum LeadFlag : uint32_t {
    kAccent = 1,  // a stressed note: a starred note candidate
    kChord = 2,   // part of a strum or power chord: a fret candidate
    kPhraseStart = 4,
    kPhraseEnd = 8,
    kHeld = 16,  // sustained on purpose: a long note candidate
};

struct LeadNote : Note {
    uint32_t flags = 0;
    int phrase = 0;   // running phrase number
    int section = 0;  // index into Song::sections
};

struct Part {
    std::string name;
    int channel = 0;
    int program = 0;
    int volume = 100;  // CC 7
    int pan = 64;      // CC 10
    int reverb = 40;   // CC 91
    int chorus = 0;    // CC 93
    bool lead = false;
    std::vector<Note> notes;
};

struct Section {
    std::string type;
    uint32_t tick = 0;
    int bars = 0;
    int index = 0;      // how many sections of this type came before
    bool last = false;  // the last one of its type
};

struct Song {
    SongDesc desc;
    std::vector<Section> sections;
    std::vector<Part> parts;        // parts[0] is the lead guitar
    std::vector<LeadNote> lead;     // the lead with its chart flags
    std::vector<uint32_t> crashes;  // crash cymbal hits (ticks)
    // The chords bar by bar from the first bar, each as "degree:intervals"
    // counted from the key's tonic (so transposed songs compare equal).
    std::vector<std::string> barChords;
    uint32_t endTick = 0;  // end of the music (last note off)
    // The final chord rings on past endTick: every channel fades from
    // fadeFrom to fadeTo (ticks), where the last notes end.
    uint32_t fadeFrom = 0, fadeTo = 0;
    uint32_t loopStart = 0, loopLen = 0;  // menu loop, in ticks
    double MsPerTick() const { return 60000.0 / (desc.tempo * kPpq); }
    double TickToMs(uint32_t t) const { return t * MsPerTick(); }
};

}  // namespace songs
