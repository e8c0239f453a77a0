// Scales, chords and roman-numeral progressions.
#pragma once
#include <string>
#include <vector>

namespace songs {

struct Chord {
    int root = 0;                // pitch class
    std::vector<int> intervals;  // from the root, e.g. {0, 4, 7}
    bool minor = false;
    int Tone(int i) const;  // i-th chord tone, wrapping upwards by octaves
};

// Semitone steps of a mode from its tonic (seven entries).
std::vector<int> ModeSteps(const std::string& mode);

class Scale {
public:
    Scale(int rootPc, std::vector<int> steps) : root_(rootPc), steps_(std::move(steps)) {}
    // Pitch of scale degree d (any integer) in the octave that holds `anchor` for d = 0.
    int Pitch(int degree, int anchorPitch) const;
    // The degree whose pitch is nearest to `pitch` (ties go down).
    int DegreeOf(int pitch, int anchorPitch) const;
    int Root() const { return root_; }
    int Size() const { return int(steps_.size()); }

private:
    int root_;
    std::vector<int> steps_;
};

// "I", "vi", "bVII", "V7", "ii7", "IVmaj7", "I5", "Isus4", "i", "bVI"...
// Upper case is major, lower case minor; returns false for unknown text.
bool ParseRoman(const std::string& text, int keyRoot, Chord& out);
// A progression is roman numerals separated by blanks, one per bar; a token
// "a|b" splits a bar into two half-bar chords.
bool ParseProgression(const std::string& text, int keyRoot, std::vector<std::vector<Chord>>& bars);

// The nearest pitch of pitch class pc to `near`.
int NearestPc(int pc, int near);
bool ChordHas(const Chord& c, int pitch);

}  // namespace songs
