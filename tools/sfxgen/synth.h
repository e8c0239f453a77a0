// A tiny deterministic synthesiser for the game's sound effects: voices that
// add themselves into a mono buffer at a given time, noise through swept
// filters, a small room reverb, and the finishing steps (DC removal, level
// matching, fades). Everything is plain float math on one thread, so the same
// recipe gives the same samples on every machine.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace sfx {

constexpr int kRate = 44100;

struct Buffer {
    std::vector<float> s;
    explicit Buffer(double seconds) : s(size_t(seconds * kRate + 0.5), 0.0f) {}
    size_t size() const { return s.size(); }
    double seconds() const { return double(s.size()) / kRate; }
};

// xorshift32: a fixed sequence per seed, independent of the C library.
class Rng {
public:
    explicit Rng(uint32_t seed) : x_(seed ? seed : 0x9E3779B9u) {}
    uint32_t Next() {
        x_ ^= x_ << 13;
        x_ ^= x_ >> 17;
        x_ ^= x_ << 5;
        return x_;
    }
    float Uniform() { return float(Next() >> 8) / float(1u << 24); }  // [0, 1)
    float Bipolar() { return Uniform() * 2.0f - 1.0f; }               // [-1, 1)

private:
    uint32_t x_;
};

double NoteHz(double midi);

// One partial of a struck or plucked body: frequency ratio to the fundamental,
// relative amplitude and its own decay time (seconds to fall to 1/e).
struct Partial {
    double ratio, amp, decay;
};

// Struck voice: partials with exponential decays after a short linear attack.
void AddStruck(Buffer& b, double t0, double hz, double amp, const std::vector<Partial>& partials,
               double attack = 0.002);
// Ready-made bodies for AddStruck.
const std::vector<Partial>& Marimba();
const std::vector<Partial>& Bell();
const std::vector<Partial>& Kalimba();

// Two-operator FM: carrier hz, modulator hz * ratio, modulation index falling
// exponentially from index0 with indexDecay; amplitude decays with ampDecay.
void AddFM(Buffer& b, double t0, double dur, double hz, double ratio, double index0, double indexDecay, double amp,
           double ampDecay, double attack = 0.002);

// A sine whose pitch glides exponentially from hz0 to hz1 over dur, under a
// raised-sine swell (attack share of dur, then release).
void AddGlide(Buffer& b, double t0, double dur, double hz0, double hz1, double amp, double attackShare);

// Plucked string (Karplus-Strong). damping < 1 shortens the note (a muted string
// is around 0.9); brightness 0..1 sets the pick's attack.
void AddPluck(Buffer& b, double t0, double dur, double hz, double amp, double damping, double brightness,
              uint32_t seed);

// White noise through a resonant band-pass whose centre sweeps exponentially
// from hz0 to hz1, shaped by a swell peaking at peakShare of dur.
void AddNoiseSweep(Buffer& b, double t0, double dur, double hz0, double hz1, double q, double amp, double peakShare,
                   uint32_t seed);

// A low thump: a sine falling in pitch from hz0 to hz1 with a fast decay.
void AddThump(Buffer& b, double t0, double hz0, double hz1, double amp, double decay);

// A constant sine (phase 0 at t0) with optional tremolo, for loops: choose
// frequencies with whole cycles in the loop length and nothing clicks at the seam.
void AddSteady(Buffer& b, double t0, double dur, double hz, double amp, double tremHz, double tremDepth);

// Schroeder room: four damped combs and two all-passes, mixed in at wet.
void Reverb(Buffer& b, double roomSize, double damping, double wet);

// Removes DC and rumble (one-pole high-pass).
void HighPass(Buffer& b, double hz);

struct Levels {
    double rmsDb = -120;       // whole sound
    double shortRmsDb = -120;  // loudest 50 ms window
    double peakDb = -120;
    float first = 0, last = 0;  // first and last sample values
};
Levels Measure(const std::vector<float>& s);

// Scales so the loudest 50 ms window sits at shortRmsDb, never letting the
// peak above peakCeilDb.
void MatchLevel(Buffer& b, double shortRmsDb, double peakCeilDb);

// Raised-cosine fades so nothing clicks where the sound starts or stops.
void Fade(Buffer& b, double inSeconds, double outSeconds);

// 16-bit mono PCM WAV at kRate. Samples are clipped to [-1, 1].
std::vector<uint8_t> EncodeWav(const std::vector<float>& s);
// Reads back a 16-bit PCM WAV (any channel count: the first channel); false if
// it is not one.
bool DecodeWav(const std::vector<uint8_t>& bytes, std::vector<float>& out, int& rate, int& channels);

}  // namespace sfx
