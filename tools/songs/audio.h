// Audio for the song tools: reading the synthesizer's WAV output, levelling
// and limiting, Ogg Vorbis encoding and decoding, and measurements.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace songs {

constexpr int kRate = 44100;

// Interleaved stereo at 44.1 kHz.
struct Stereo {
    std::vector<float> s;  // L R L R ...
    size_t Frames() const { return s.size() / 2; }
    void Resize(size_t frames) { s.resize(frames * 2, 0.0f); }
};

// Reads a PCM WAV (16-bit integer or 32-bit float, mono or stereo, 44.1 kHz).
bool ReadWav(const std::string& path, Stereo& out, std::string& err);
bool WriteWav(const std::string& path, const Stereo& in);

// Runs FluidSynth on a MIDI file, writing a float WAV. Returns false with
// the reason when the synthesizer is missing or fails.
bool RenderMidi(const std::string& mid, const std::string& wav, const std::string& soundfont, double gain,
                std::string& err);

// Encodes with fixed settings and a fixed stream serial: the same samples
// always give the same bytes.
bool WriteOggVorbis(const std::string& path, const Stereo& in, float quality, std::string& err);
bool ReadOggVorbis(const std::string& path, Stereo& out, std::string& err);

struct AudioStats {
    double seconds = 0;
    double rmsDb = -200;     // over the part between the leading and trailing silence
    double lufs = -200;      // integrated loudness of the whole track
    double peak = 0;         // linear, 1.0 = full scale
    double leadSilence = 0;  // seconds below -50 dBFS at the start
    double tailSilence = 0;  // and at the end
};
AudioStats Measure(const Stereo& a);
double RmsDb(const Stereo& a, size_t from, size_t to);

// Integrated loudness in LUFS as a listener hears it: both channels through
// the K-weighting filters (a shelf that lifts the presence range, a high-pass
// under the bass), mean square over 400 ms blocks every 100 ms, blocks below
// -70 LUFS and then those 10 LU under the mean left out. A full-scale 1 kHz
// sine on both channels reads 0 LUFS. Silence reads -200.
double LoudnessLufs(const Stereo& a);

// Lead against backing while the lead plays: the RMS of both stems over the
// 100 ms windows in which the lead is within 20 dB of its own average level
// (its rests and ring-outs do not count, so a lead that breathes is not
// mistaken for a quiet one).
struct Balance {
    double leadDb = -200, backDb = -200;
    double share = 0;  // part of the song in which the lead plays
    double Diff() const { return leadDb - backDb; }
};
Balance LeadBalance(const Stereo& lead, const Stereo& back);

// First and one-past-last frame louder than `threshold` (linear).
void ActiveRange(const Stereo& a, float threshold, size_t& first, size_t& last);

// Scales `stems` by `gain` and then pulls down every moment where any stem
// or their sum would pass `ceiling`: a look-ahead limiter whose gain is shared
// by all stems, so their balance never changes.
void GainAndLimit(std::vector<Stereo*> stems, double gain, double ceiling);

void FadeIn(Stereo& a, size_t from, size_t frames);
void FadeOut(Stereo& a, size_t end, size_t frames);

}  // namespace songs
