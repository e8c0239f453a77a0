// The musical styles: grooves, bass lines, comping, progressions and the
// rhythm vocabulary of the lead guitar. Patterns are strings on a step grid
// (16 steps a bar, or 12 for triplet shuffles); a pattern may span several
// bars and then cycles.
//
// Drums:  X accent, x normal, o soft, g ghost, . rest
// Bass:   R root, 3 third, 5 fifth, 6 sixth, 7 seventh, 8 octave, b approach
//         to the next bar's root, w walking tone, d dead note, - tie, . rest
// Comp:   X/x/o chord hit (loud/normal/soft), a arpeggio tone, - tie, . rest
// Lead:   x note, ! accented note, c strum (power chord), C accented strum,
//         - tie, . rest
// Fill:   S snare, h high tom, m mid tom, l low tom, f floor tom, K kick, . groove
#pragma once
#include <map>
#include <string>
#include <vector>

namespace songs {

enum Voicing { kPower, kTriad, kSeventh, kWide, kHigh, kArp };

struct Groove {
    std::string kick, snare, hat, perc;
    int snareNote = 38, hatNote = 42, percNote = -1;
};

struct CompPart {
    int program = -1;  // -1: not used
    std::string verse, chorus;
    Voicing voicing = kTriad;
    double legato = 0.9;  // fraction of the step span a hit sounds
    int volume = 80;
    int pan = 64;
    int center = 60;  // voicings gather around this pitch
    bool chorusOnly = false;
};

struct StyleDef {
    std::string name;
    int grid = 16;
    double swing = 0;    // delay of the off steps, as a fraction of a step
    int swingEvery = 2;  // 1: every other step swings (16ths), 2: 8th offbeats
    std::map<std::string, std::vector<std::string>> progressions;
    Groove verse, chorus, intro, bridge;
    std::string fillSmall, fillBig;
    int crashNote = 49;
    int drumVolume = 100;
    // bass
    int bassProgram = 33;
    std::string bassVerse, bassChorus, bassBridge;
    double bassLegato = 0.9;
    int bassCenter = 40;
    int bassVolume = 100;
    CompPart comp, keys, pad;
    // lead guitar
    int leadProgram = 27;
    int leadAnchor = 64;  // the tonic at or below this is degree 0
    int leadVolume = 100;
    int leadReverb = 50;
    int leadChorus = 0;
    double leadLegato = 0.95;
    std::vector<std::string> verseCells, chorusCells, soloCells, riffCells, bridgeCells;
    std::string soloScale = "mode";  // mode, pentaminor, pentamajor, blues
    // Choruses answer every four bars like verses (the blues' call and
    // response) instead of breathing only at their end.
    bool callResponse = false;
    // Other arrangements of the style, picked by a song's `variant` (1 is the
    // first of these): each changes the groove, the bass line, the chord
    // choices and the band's instruments, so two songs of a style differ.
    std::vector<void (*)(StyleDef&)> variants;
    int progressionShift = 0;  // added to the seed's choice of progression
};

// The style with the song's variant applied (variant 0: as defined; a
// variant past the style's list wraps around).
StyleDef StyleFor(const StyleDef& base, int variant);

// How long after its Note On a lead guitar sound of this General MIDI
// program reaches the peak of its attack in the sound font we render with
// (measured on the rendered audio). The composer sends the lead's notes
// that much early, less the few milliseconds a pick's attack takes, so the
// note is heard where the chart puts it.
double AttackPeakMs(int program);
double LeadAdvanceMs(int program);

const StyleDef* FindStyle(const std::string& name);
std::vector<std::string> StyleNames();

}  // namespace songs
