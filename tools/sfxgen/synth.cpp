/*
 * Supplies the sound toolkit: generators that mix tones or noise into a Buffer, effects that
 * reshape it in place, level measurement, and WAV encoding and decoding. Every Add* generator adds
 * into b.s starting at sample At(t0) and stops at its own length or at the buffer's end, whichever
 * comes first, so sounds overlap by summing. Measure feeds MatchLevel, which rescales the buffer
 * to a loudness target under a peak ceiling. Render in sfxgen runs the effects in the order
 * HighPass, MatchLevel, Fade, and then EncodeWav.
 */
#include "synth.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace sfx {

namespace {

constexpr double kPi = 3.14159265358979323846;

// Rounds seconds to the nearest sample; zero or negative times map to sample 0.
size_t At(double t) { return t <= 0 ? 0 : size_t(t * kRate + 0.5); }

// Floors at -120 dB so silence never yields -infinity; for example 0.5 gives about -6.0 dB.
double DbOf(double v) { return v > 1e-9 ? 20.0 * std::log10(v) : -120.0; }

// State-variable filter (Chamberlin), stable for centre frequencies well below
// a sixth of the sample rate, which is all the sweeps here ask of it.
struct Svf {
    double low = 0, band = 0;
    // low and band persist between calls, so each filtered stream needs its own Svf. The frequency
    // is clamped to kRate/6.5 to keep f in the stable range, and a higher q narrows the band.
    double Band(double in, double hz, double q) {
        const double f = 2.0 * std::sin(kPi * std::min(hz, kRate / 6.5) / kRate);
        const double damp = 1.0 / q;
        const double high = in - low - damp * band;
        band += f * high;
        low += f * band;
        return band;
    }
};

}  // namespace

// MIDI note 69 is 440 Hz and each semitone is a factor of 2^(1/12): 81 gives 880 Hz and 72 about
// 523.3 Hz.
double NoteHz(double midi) { return 440.0 * std::pow(2.0, (midi - 69.0) / 12.0); }

// Each partial is an exponentially decaying sine at hz times its ratio, with a linear rise over
// attack seconds.
void AddStruck(Buffer& b, double t0, double hz, double amp, const std::vector<Partial>& partials, double attack) {
    const size_t start = At(t0);
    for (const Partial& p : partials) {
        const double f = hz * p.ratio;
        if (f >= kRate * 0.45) continue;  // would alias
        const double w = 2.0 * kPi * f / kRate;
        // Run until the partial is 80 dB down or the buffer ends.
        const size_t len = size_t(p.decay * 9.2 * kRate) + At(attack);
        for (size_t i = 0; i < len && start + i < b.size(); ++i) {
            const double t = double(i) / kRate;
            // With attack 0 the ramp branch is never taken, so there is no division by zero.
            const double env = (t < attack ? t / attack : 1.0) * std::exp(-t / p.decay);
            b.s[start + i] += float(amp * p.amp * env * std::sin(w * double(i)));
        }
    }
}

const std::vector<Partial>& Marimba() {
    static const std::vector<Partial> p = {{1.0, 1.0, 0.30}, {3.93, 0.30, 0.07}, {9.2, 0.10, 0.025}};
    return p;
}

const std::vector<Partial>& Bell() {
    static const std::vector<Partial> p = {
        {1.0, 1.0, 0.55}, {2.0, 0.45, 0.35}, {2.76, 0.30, 0.22}, {4.07, 0.16, 0.12}, {5.4, 0.08, 0.07}};
    return p;
}

const std::vector<Partial>& Kalimba() {
    static const std::vector<Partial> p = {{1.0, 1.0, 0.45}, {5.98, 0.22, 0.05}, {12.1, 0.06, 0.02}};
    return p;
}

void AddFM(Buffer& b, double t0, double dur, double hz, double ratio, double index0, double indexDecay, double amp,
           double ampDecay, double attack) {
    const size_t start = At(t0), len = At(dur);
    // The phase is computed from i directly, so it does not accumulate; the modulation index
    // decays separately, so brightness fades faster than loudness when indexDecay is shorter than
    // ampDecay.
    const double wc = 2.0 * kPi * hz / kRate, wm = wc * ratio;
    for (size_t i = 0; i < len && start + i < b.size(); ++i) {
        const double t = double(i) / kRate;
        const double index = index0 * std::exp(-t / indexDecay);
        const double env = (t < attack ? t / attack : 1.0) * std::exp(-t / ampDecay);
        b.s[start + i] += float(amp * env * std::sin(wc * double(i) + index * std::sin(wm * double(i))));
    }
}

void AddGlide(Buffer& b, double t0, double dur, double hz0, double hz1, double amp, double attackShare) {
    const size_t start = At(t0), len = At(dur);
    double phase = 0;
    // The frequency changes every sample, so the phase is accumulated; sin(w*i) with a varying w
    // would jump. The pitch moves exponentially from hz0 to hz1, and the envelope rises as a
    // quarter sine over attackShare of the length, then falls as cos² to zero at the end.
    for (size_t i = 0; i < len && start + i < b.size(); ++i) {
        const double x = double(i) / double(len);
        const double hz = hz0 * std::pow(hz1 / hz0, x);
        const double env = x < attackShare
                               ? std::sin(0.5 * kPi * x / attackShare)
                               : std::pow(std::cos(0.5 * kPi * (x - attackShare) / (1.0 - attackShare)), 2.0);
        b.s[start + i] += float(amp * env * std::sin(phase));
        phase += 2.0 * kPi * hz / kRate;
    }
}

void AddPluck(Buffer& b, double t0, double dur, double hz, double amp, double damping, double brightness,
              uint32_t seed) {
    Rng rng(seed);
    // One period of the pitch in samples, at least 2; the loop below reads the line round and
    // round, so this sets the pitch.
    const size_t period = std::max<size_t>(2, size_t(kRate / hz + 0.5));
    std::vector<double> line(period);
    // The initial shape: noise, smoothed more for a softer pick.
    double prev = 0;
    for (double& v : line) {
        const double n = rng.Bipolar();
        // A one-pole smoother: brightness 1 keeps the raw noise, and smaller values give a softer,
        // duller pick.
        prev = brightness * n + (1.0 - brightness) * prev;
        v = prev;
    }
    double mean = 0;
    for (double v : line) mean += v;
    mean /= double(period);
    // Removing the mean leaves no DC offset in the decaying line.
    for (double& v : line) v -= mean;

    const size_t start = At(t0), len = At(dur);
    size_t k = 0;
    for (size_t i = 0; i < len && start + i < b.size(); ++i) {
        const size_t next = (k + 1) % period;
        const double out = line[k];
        // Each pass averages a sample with its neighbour, so high frequencies die first, and
        // damping below 1 shortens the whole decay.
        line[k] = damping * 0.5 * (line[k] + line[next]);
        k = next;
        const double t = double(i) / kRate;
        // A 1.5 ms linear rise keeps the pick from clicking.
        const double attack = t < 0.0015 ? t / 0.0015 : 1.0;
        b.s[start + i] += float(amp * attack * out);
    }
}

void AddNoiseSweep(Buffer& b, double t0, double dur, double hz0, double hz1, double q, double amp, double peakShare,
                   uint32_t seed) {
    Rng rng(seed);
    Svf svf, svf2;  // two stages: a surf, not a hiss
    const size_t start = At(t0), len = At(dur);
    // The centre frequency sweeps exponentially from hz0 to hz1; the envelope has the same shape
    // as AddGlide's, with peakShare in place of attackShare.
    for (size_t i = 0; i < len && start + i < b.size(); ++i) {
        const double x = double(i) / double(len);
        const double hz = hz0 * std::pow(hz1 / hz0, x);
        const double env = x < peakShare ? std::sin(0.5 * kPi * x / peakShare)
                                         : std::pow(std::cos(0.5 * kPi * (x - peakShare) / (1.0 - peakShare)), 2.0);
        b.s[start + i] += float(amp * env * svf2.Band(svf.Band(rng.Bipolar(), hz, q), hz, q));
    }
}

void AddThump(Buffer& b, double t0, double hz0, double hz1, double amp, double decay) {
    // The thump lasts 8 decay constants. Its pitch falls from hz0 toward hz1 with half the
    // amplitude time constant; for (140, 55, decay 0.08) it is about 86 Hz at 0.04 s.
    const size_t start = At(t0), len = At(decay * 8);
    double phase = 0;
    for (size_t i = 0; i < len && start + i < b.size(); ++i) {
        const double t = double(i) / kRate;
        const double hz = hz1 + (hz0 - hz1) * std::exp(-t / (decay * 0.5));
        const double env = (t < 0.001 ? t / 0.001 : 1.0) * std::exp(-t / decay);
        b.s[start + i] += float(amp * env * std::sin(phase));
        phase += 2.0 * kPi * hz / kRate;
    }
}

void AddSteady(Buffer& b, double t0, double dur, double hz, double amp, double tremHz, double tremDepth) {
    const size_t start = At(t0), len = At(dur);
    const double w = 2.0 * kPi * hz / kRate, wt = 2.0 * kPi * tremHz / kRate;
    for (size_t i = 0; i < len && start + i < b.size(); ++i) {
        // Gain swings between 1 and 1 - tremDepth; depth 0.25 gives 0.75 to 1. With whole-hertz
        // frequencies and a one-second length, sin(w*i) completes whole cycles, which makes the
        // loop seamless.
        const double trem = 1.0 - tremDepth * 0.5 * (1.0 - std::cos(wt * double(i)));
        b.s[start + i] += float(amp * trem * std::sin(w * double(i)));
    }
}

void Reverb(Buffer& b, double roomSize, double damping, double wet) {
    static const int combLen[4] = {1116, 1188, 1277, 1356};
    static const int apLen[2] = {556, 441};
    struct Comb {
        std::vector<float> buf;
        size_t i = 0;
        float store = 0;
    } combs[4];
    struct Allpass {
        std::vector<float> buf;
        size_t i = 0;
    } aps[2];
    for (int k = 0; k < 4; ++k) combs[k].buf.assign(size_t(combLen[k]), 0.0f);
    for (int k = 0; k < 2; ++k) aps[k].buf.assign(size_t(apLen[k]), 0.0f);
    // Four parallel feedback combs followed by two series allpasses. roomSize maps feedback from
    // 0.7 to 0.98; 0.6 gives 0.868. Input is scaled by 0.25 because the four comb outputs are
    // summed.
    const float fb = float(0.7 + 0.28 * roomSize), d = float(damping);
    for (float& x : b.s) {
        const float in = x * 0.25f;
        float out = 0;
        for (Comb& c : combs) {
            const float y = c.buf[c.i];
            // store low-passes the feedback, so higher damping gives a darker tail.
            c.store = y * (1.0f - d) + c.store * d;
            c.buf[c.i] = in + c.store * fb;
            c.i = (c.i + 1) % c.buf.size();
            out += y;
        }
        for (Allpass& a : aps) {
            const float y = a.buf[a.i];
            a.buf[a.i] = out + y * 0.5f;
            a.i = (a.i + 1) % a.buf.size();
            out = y - out;
        }
        // Dry and wet are crossfaded in place; the tail is cut off at the buffer's end.
        x = x * float(1.0 - wet) + out * float(wet);
    }
}

void HighPass(Buffer& b, double hz) {
    // A one-pole RC high-pass that removes DC and rumble below hz.
    const double rc = 1.0 / (2.0 * kPi * hz), dt = 1.0 / kRate, a = rc / (rc + dt);
    double prevIn = 0, prevOut = 0;
    for (float& x : b.s) {
        const double out = a * (prevOut + double(x) - prevIn);
        prevIn = x;
        prevOut = out;
        x = float(out);
    }
}

Levels Measure(const std::vector<float>& s) {
    Levels l;
    if (s.empty()) return l;
    double sum = 0, peak = 0;
    for (float x : s) {
        sum += double(x) * x;
        peak = std::max(peak, double(std::fabs(x)));
    }
    l.rmsDb = DbOf(std::sqrt(sum / double(s.size())));
    l.peakDb = DbOf(peak);
    // The loudest-window measure uses a running sum of squares over kRate/20 samples (50 ms); a
    // buffer shorter than that uses its whole length. An empty buffer returns the default Levels.
    const size_t win = std::min(s.size(), size_t(kRate / 20));
    double acc = 0, best = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        acc += double(s[i]) * s[i];
        // Drops the sample that leaves the window; windows are only counted once they are full.
        if (i >= win) acc -= double(s[i - win]) * s[i - win];
        if (i + 1 >= win) best = std::max(best, acc);
    }
    // max guards against a slightly negative sum left by rounding in the running total.
    l.shortRmsDb = DbOf(std::sqrt(std::max(0.0, best) / double(win)));
    l.first = s.front();
    l.last = s.back();
    return l;
}

void MatchLevel(Buffer& b, double shortRmsDb, double peakCeilDb) {
    const Levels l = Measure(b.s);
    // A silent buffer sits at the -120 floor and is left unscaled.
    if (l.peakDb <= -119) return;
    double gainDb = shortRmsDb - l.shortRmsDb;
    // The gain reaches the loudness target unless that would push the peak over the ceiling. For a
    // short RMS of -25, a peak of -8, a target of -15 and a ceiling of -1, +10 is wanted but only
    // +7 is applied.
    gainDb = std::min(gainDb, peakCeilDb - l.peakDb);
    const float g = float(std::pow(10.0, gainDb / 20.0));
    for (float& x : b.s) x *= g;
}

void Fade(Buffer& b, double inSeconds, double outSeconds) {
    const size_t n = b.size();
    const size_t fi = std::min(n, At(inSeconds)), fo = std::min(n, At(outSeconds));
    // Raised-cosine ramps; the fade-out counts back from the last sample, which is multiplied by
    // 0. Both lengths are clamped to the buffer, and on a short buffer they overlap.
    for (size_t i = 0; i < fi; ++i) b.s[i] *= float(0.5 - 0.5 * std::cos(kPi * double(i) / double(fi)));
    for (size_t i = 0; i < fo; ++i) b.s[n - 1 - i] *= float(0.5 - 0.5 * std::cos(kPi * double(i) / double(fo)));
}

namespace {
// WAV fields are little-endian.
void Put16(std::vector<uint8_t>& o, uint16_t v) {
    o.push_back(uint8_t(v & 0xFF));
    o.push_back(uint8_t(v >> 8));
}
void PutTag(std::vector<uint8_t>& o, const char* tag) {
    for (int i = 0; i < 4; ++i) o.push_back(uint8_t(tag[i]));
}
void Put32(std::vector<uint8_t>& o, uint32_t v) {
    Put16(o, uint16_t(v & 0xFFFF));
    Put16(o, uint16_t(v >> 16));
}
uint32_t Get32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t Get16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
}  // namespace

std::vector<uint8_t> EncodeWav(const std::vector<float>& s) {
    std::vector<uint8_t> o;
    // The data size is two bytes per mono sample, and the RIFF size counts the 36 header bytes
    // after it; the byte rate is kRate*2 and the block align 2.
    const uint32_t data = uint32_t(s.size() * 2);
    PutTag(o, "RIFF");
    Put32(o, 36 + data);
    PutTag(o, "WAVE");
    PutTag(o, "fmt ");
    Put32(o, 16);
    Put16(o, 1);  // PCM
    Put16(o, 1);  // mono
    Put32(o, kRate);
    Put32(o, kRate * 2);
    Put16(o, 2);
    Put16(o, 16);
    PutTag(o, "data");
    Put32(o, data);
    for (float x : s) {
        // Samples are clamped to [-1, 1] before scaling to 16 bits.
        const float c = std::clamp(x, -1.0f, 1.0f);
        Put16(o, uint16_t(int16_t(std::lround(c * 32767.0f))));
    }
    return o;
}

// Walks the chunks after the 12-byte RIFF header. A fmt chunk must come before data, or format
// stays 0 and decoding fails. Only the first channel of each frame is read, scaled by 1/32768.
bool DecodeWav(const std::vector<uint8_t>& bytes, std::vector<float>& out, int& rate, int& channels) {
    const uint8_t* p = bytes.data();
    const size_t n = bytes.size();
    if (n < 12 || std::memcmp(p, "RIFF", 4) != 0 || std::memcmp(p + 8, "WAVE", 4) != 0) return false;
    size_t pos = 12;
    int bits = 0, format = 0;
    channels = 0;
    rate = 0;
    while (pos + 8 <= n) {
        const uint32_t len = Get32(p + pos + 4);
        const size_t body = pos + 8;
        // Comparing against n - body cannot overflow, since body is at most n.
        if (len > n - body) return false;
        if (std::memcmp(p + pos, "fmt ", 4) == 0 && len >= 16) {
            format = Get16(p + body);
            channels = Get16(p + body + 2);
            rate = int(Get32(p + body + 4));
            bits = Get16(p + body + 14);
        } else if (std::memcmp(p + pos, "data", 4) == 0) {
            if (format != 1 || bits != 16 || channels < 1) return false;
            const size_t frame = size_t(channels) * 2, frames = len / frame;
            out.resize(frames);
            for (size_t i = 0; i < frames; ++i) out[i] = float(int16_t(Get16(p + body + i * frame))) / 32768.0f;
            return true;
        }
        // Chunks are padded to an even length.
        pos = body + len + (len & 1);
    }
    return false;
}

}  // namespace sfx
