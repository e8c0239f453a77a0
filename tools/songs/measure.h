// What a player hears, measured on the rendered tracks: where each note's
// attack peaks against the chart, how the song's last sound dies away, and,
// on the composed backing, how often a bar repeats one just played and how
// close two songs are in groove and chords.
#pragma once
#include <string>
#include <vector>

#include "audio.h"
#include "song.h"

namespace songs {

// Level in dB of a short window (RMS over `windowMs`) every `hopMs`, on the
// sum of both channels; silence reads as -200.
std::vector<double> Envelope(const Stereo& a, double windowMs, double hopMs);

// For each note time (ms from the start of the track), the time of the
// peak of its attack minus the note time. The peak is the first moment the
// 5 ms envelope comes within 2 dB of its highest point between the dip just
// before the note and 60 ms after it (or the next note, if sooner). A note
// with no rise of 3 dB in that span gets NaN.
std::vector<double> AttackOffsets(const Stereo& guitar, const std::vector<double>& noteMs);

struct OnsetSummary {
    int notes = 0;
    int within35 = 0;     // notes whose attack peaks within 35 ms of the chart
    double medianMs = 0;  // median offset (attack peak minus chart time)
    double Share() const { return notes ? double(within35) / notes : 1.0; }
};
OnsetSummary SummarizeOffsets(const std::vector<double>& offsets);

// The steepest fall of the song's last second of sound: the largest drop
// of the 50 ms RMS level over 100 ms, the level counted down to -60 dBFS
// (below that the song has ended), in the second before it falls silent.
double EndingFallDb(const Stereo& mix);

// Share of the backing's bars (all parts but the lead, from the first bar)
// that copy one of the four bars before them: the same notes at the same
// places on the same instruments (loudness aside). Silent bars do not count.
double CopiedBarShare(const Song& song);

// A song's fingerprint for telling songs apart: its drum and bass rhythm
// per bar (which steps of a 16-step grid sound kick, snare and bass) and
// its chords as degrees of its key, bar by bar.
struct Fingerprint {
    std::vector<std::string> grooves;  // one per bar
    std::vector<std::string> chords;   // one per bar: "root quality" from the key
};
Fingerprint FingerprintOf(const Song& song);
// 0 (nothing shared) to 1 (the same groove and chord sequence, in any key):
// the mean of the groove likeness (share of bar grooves of one song found in
// the other, both ways) and the chord likeness (share of four-bar chord
// sequences found in the other, both ways).
double Likeness(const Fingerprint& a, const Fingerprint& b);

}  // namespace songs
