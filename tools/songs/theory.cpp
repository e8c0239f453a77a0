/*
 * Turns roman-numeral chord symbols and mode names into MIDI pitches. ParseProgression splits text
 * into bars, and each chord goes through ParseRoman relative to a key root. Chord::Tone and
 * Scale::Pitch map any integer index to a pitch, wrapping by octaves with floor division, and
 * Scale::DegreeOf inverts Pitch by searching. NearestPc and ChordHas compare pitch classes modulo
 * 12.
 */
#include "theory.h"

#include <cctype>
#include <cstdlib>
#include <sstream>

namespace songs {

int Chord::Tone(int i) const {
    int n = int(intervals.size());
    if (n == 0) return root;
    // Floor division, so negative indices step down whole octaves: with three intervals, i = -1
    // gives oct = -1 and idx = 2, the top tone an octave lower.
    int oct = i >= 0 ? i / n : -((-i + n - 1) / n);
    int idx = i - oct * n;
    return root + intervals[size_t(idx)] + 12 * oct;
}

std::vector<int> ModeSteps(const std::string& mode) {
    if (mode == "minor") return {0, 2, 3, 5, 7, 8, 10};
    if (mode == "dorian") return {0, 2, 3, 5, 7, 9, 10};
    if (mode == "mixolydian" || mode == "blues") return {0, 2, 4, 5, 7, 9, 10};
    if (mode == "phrygian") return {0, 1, 3, 5, 7, 8, 10};
    if (mode == "harmonic") return {0, 2, 3, 5, 7, 8, 11};
    // Any other name, including "major" or an unknown one, gets the major scale steps.
    return {0, 2, 4, 5, 7, 9, 11};
}

int Scale::Pitch(int degree, int anchorPitch) const {
    int n = Size();
    int oct = degree >= 0 ? degree / n : -((-degree + n - 1) / n);
    int idx = degree - oct * n;
    // Tonic at or just below the anchor.
    int tonic = anchorPitch - ((anchorPitch - root_) % 12 + 12) % 12;
    // Needs a non-empty step list. Example: with root 9 and anchor 64, the tonic is 64 - 7 = 57,
    // and degree 7 of a seven-step scale gives oct 1, idx 0, so the pitch is 69.
    return tonic + steps_[size_t(idx)] + 12 * oct;
}

int Scale::DegreeOf(int pitch, int anchorPitch) const {
    int best = 0, bestDist = 1000;
    // Searches degrees -21..28, which is three octaves below to four above for seven steps. The
    // strict < keeps the lower degree on ties, and pitches beyond that range snap to an end
    // degree.
    for (int d = -21; d <= 28; ++d) {
        int dist = std::abs(Pitch(d, anchorPitch) - pitch);
        if (dist < bestDist) {
            bestDist = dist;
            best = d;
        }
    }
    return best;
}

bool ParseRoman(const std::string& text, int keyRoot, Chord& out) {
    size_t i = 0;
    int shift = 0;
    while (i < text.size() && (text[i] == 'b' || text[i] == '#')) {
        shift += text[i] == 'b' ? -1 : 1;
        ++i;
    }
    // Longer numerals come before their prefixes, so "VII" is not read as "V". The degrees array
    // runs parallel to the numerals. A numeral must be all upper case or all lower case.
    static const char* numerals[] = {"VII", "III", "VI", "IV", "II", "V", "I"};
    static const int degrees[] = {6, 2, 5, 3, 1, 4, 0};
    static const int major[] = {0, 2, 4, 5, 7, 9, 11};
    int degree = -1;
    bool lower = false;
    size_t len = 0;
    for (int k = 0; k < 7 && degree < 0; ++k) {
        std::string num = numerals[k];
        // i never exceeds text.size(), so this unsigned subtraction cannot wrap.
        if (text.size() - i < num.size()) continue;
        bool up = true, lo = true;
        for (size_t j = 0; j < num.size(); ++j) {
            up = up && text[i + j] == num[j];
            lo = lo && text[i + j] == char(std::tolower(num[j]));
        }
        if (up || lo) {
            degree = degrees[k];
            lower = lo;
            len = num.size();
        }
    }
    if (degree < 0) return false;
    std::string suffix = text.substr(i + len);
    // The double modulo keeps the root in 0..11 for flats. Example: key 0 and "bVII" give 0 + 11 -
    // 1 = 10.
    out.root = ((keyRoot + major[degree] + shift) % 12 + 12) % 12;
    out.minor = lower;
    // Case only picks the third for plain, 7, 9 and 6 chords. maj7, 5, sus, and dim ignore it, but
    // out.minor still records it.
    if (suffix.empty())
        out.intervals = lower ? std::vector<int>{0, 3, 7} : std::vector<int>{0, 4, 7};
    else if (suffix == "7")
        out.intervals = lower ? std::vector<int>{0, 3, 7, 10} : std::vector<int>{0, 4, 7, 10};
    else if (suffix == "maj7")
        out.intervals = {0, 4, 7, 11};
    else if (suffix == "9")
        out.intervals = lower ? std::vector<int>{0, 3, 7, 10, 14} : std::vector<int>{0, 4, 7, 10, 14};
    else if (suffix == "5")
        out.intervals = {0, 7};
    else if (suffix == "sus4")
        out.intervals = {0, 5, 7};
    else if (suffix == "sus2")
        out.intervals = {0, 2, 7};
    else if (suffix == "dim")
        out.intervals = {0, 3, 6};
    else if (suffix == "6")
        out.intervals = lower ? std::vector<int>{0, 3, 7, 9} : std::vector<int>{0, 4, 7, 9};
    else
        return false;
    return true;
}

bool ParseProgression(const std::string& text, int keyRoot, std::vector<std::vector<Chord>>& bars) {
    std::istringstream is(text);
    std::string tok;
    bars.clear();
    // Each whitespace-separated token is one bar. An empty part such as "I|" fails ParseRoman, and
    // any failure returns false with bars left partly filled.
    while (is >> tok) {
        std::vector<Chord> bar;
        size_t start = 0;
        while (true) {
            size_t bar_ = tok.find('|', start);
            std::string part = tok.substr(start, bar_ == std::string::npos ? std::string::npos : bar_ - start);
            Chord c;
            if (!ParseRoman(part, keyRoot, c)) return false;
            bar.push_back(c);
            if (bar_ == std::string::npos) break;
            start = bar_ + 1;
        }
        bars.push_back(bar);
    }
    return !bars.empty();
}

int NearestPc(int pc, int near) {
    // Example: pc 0 near 64 gives base 60, at distance 4 below versus 8 above, so 60 is returned.
    // At distance 6 either way, the lower one wins.
    int base = near - ((near - pc) % 12 + 12) % 12;  // at or below
    return (near - base) <= (base + 12 - near) ? base : base + 12;
}

bool ChordHas(const Chord& c, int pitch) {
    // Intervals are reduced modulo 12, so a ninth (14) matches pitch class 2.
    int rel = ((pitch - c.root) % 12 + 12) % 12;
    for (int iv : c.intervals)
        if (iv % 12 == rel) return true;
    return false;
}

}  // namespace songs
