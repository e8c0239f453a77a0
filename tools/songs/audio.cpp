/*
 * Reads and writes interleaved stereo audio at kRate and measures and shapes it. RenderMidi runs
 * FluidSynth as a child process to get a float WAV, which ReadWav accepts, and the Ogg Vorbis pair
 * wraps libvorbis. The meters and the limiter all work on Stereo buffers. Every reader turns down
 * any rate other than kRate and widens mono to two equal channels, so later code can always index
 * samples as 2*frame+channel.
 */
#include "audio.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vorbis/codec.h>
#include <vorbis/vorbisenc.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "util.h"

namespace songs {

namespace {
// Little-endian field readers. The top byte is widened to uint32_t before the 24-bit shift, so a
// byte of 128 or more cannot overflow a signed int.
uint32_t Le32(const unsigned char* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24); }
uint16_t Le16(const unsigned char* p) { return uint16_t(p[0] | (p[1] << 8)); }
}  // namespace

bool ReadWav(const std::string& path, Stereo& out, std::string& err) {
    std::string data;
    if (!ReadFile(path, data)) {
        err = "cannot read " + path;
        return false;
    }
    const auto* b = reinterpret_cast<const unsigned char*>(data.data());
    size_t n = data.size();
    // The 12-byte RIFF header must be there before the chunk walk, which starts right after it.
    if (n < 12 || std::memcmp(b, "RIFF", 4) != 0 || std::memcmp(b + 8, "WAVE", 4) != 0) {
        err = path + ": not a WAV file";
        return false;
    }
    int format = 0, channels = 0, bits = 0;
    uint32_t rate = 0;
    size_t pos = 12;
    const unsigned char* pcm = nullptr;
    size_t pcmBytes = 0;
    // Walks the chunks until "data". A chunk needs its full 8-byte header inside the file, and
    // unknown chunks such as LIST are skipped by their declared length.
    while (pos + 8 <= n) {
        uint32_t len = Le32(b + pos + 4);
        const unsigned char* body = b + pos + 8;
        size_t avail = n - pos - 8;
        if (std::memcmp(b + pos, "fmt ", 4) == 0 && len >= 16 && avail >= 16) {
            format = Le16(body);
            channels = Le16(body + 2);
            rate = Le32(body + 4);
            bits = Le16(body + 14);
            // In a WAVE_FORMAT_EXTENSIBLE header, the first two bytes of the subformat GUID give
            // the real code: 1 for integer PCM, 3 for IEEE float.
            if (format == 0xFFFE && len >= 26 && avail >= 26) format = Le16(body + 24);
        } else if (std::memcmp(b + pos, "data", 4) == 0) {
            pcm = body;
            // A truncated file still gives the frames that are there, because the declared length
            // is cut to the bytes that remain.
            pcmBytes = std::min<size_t>(len, avail);
            break;
        }
        // RIFF pads chunks of odd length with one byte, so a 7-byte chunk moves pos by 8 + 7 + 1 =
        // 16.
        pos += 8 + size_t(len) + (len & 1);
    }
    // Other bit depths, rates and channel counts are turned down, so the decode loop below only
    // has to handle two layouts.
    if (!pcm || channels < 1 || channels > 2 || rate != kRate ||
        !((format == 1 && bits == 16) || (format == 3 && bits == 32))) {
        err = path + ": expected 44.1 kHz 16-bit or float WAV";
        return false;
    }
    size_t bytesPer = size_t(bits / 8);
    size_t frames = pcmBytes / (bytesPer * size_t(channels));
    out.Resize(frames);
    for (size_t f = 0; f < frames; ++f) {
        for (int c = 0; c < 2; ++c) {
            // Mono is copied into both output channels, so a mono file reads as centred stereo.
            int src = channels == 2 ? c : 0;
            const unsigned char* p = pcm + (f * size_t(channels) + size_t(src)) * bytesPer;
            float v;
            if (format == 3) {
                uint32_t u = Le32(p);
                std::memcpy(&v, &u, 4);
            } else {
                v = float(int16_t(Le16(p))) / 32768.0f;
            }
            // NaN or infinite floats from a bad render become silence, so they cannot poison the
            // later sums, peaks and logs.
            if (!std::isfinite(v)) v = 0;
            out.s[f * 2 + size_t(c)] = v;
        }
    }
    return true;
}

bool WriteWav(const std::string& path, const Stereo& in) {
    std::string d;
    auto put32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) d.push_back(char((v >> (8 * i)) & 0xFF));
    };
    auto put16 = [&](uint16_t v) {
        d.push_back(char(v & 0xFF));
        d.push_back(char(v >> 8));
    };
    // Two bytes per interleaved sample, so 1 s of stereo is 44100 * 2 * 2 = 176400 bytes. The RIFF
    // size adds the 36 header bytes after the size field.
    uint32_t bytes = uint32_t(in.s.size() * 2);
    d += "RIFF";
    put32(36 + bytes);
    d += "WAVEfmt ";
    put32(16);
    put16(1);
    put16(2);
    put32(kRate);
    // Byte rate and block align for 2 channels of 16 bits: 4 bytes per frame.
    put32(kRate * 4);
    put16(4);
    put16(16);
    d += "data";
    put32(bytes);
    // Clamped before scaling by 32767, so full scale maps to +/-32767 and never wraps.
    for (float v : in.s) put16(uint16_t(int16_t(std::lround(std::clamp(v, -1.0f, 1.0f) * 32767.0f))));
    return WriteFile(path, d);
}

bool RenderMidi(const std::string& mid, const std::string& wav, const std::string& soundfont, double gain,
                std::string& err) {
    // Checked first, so a missing font gets its own message instead of a generic fluidsynth
    // failure.
    if (access(soundfont.c_str(), R_OK) != 0) {
        err = "sound font not found: " + soundfont + " (install fluid-soundfont-gm)";
        return false;
    }
    char g[32];
    std::snprintf(g, sizeof g, "%.3f", gain);
    std::vector<std::string> args = {"fluidsynth", "-ni", "-g",  g,    "-r", "44100",   "-O",
                                     "float",      "-T",  "wav", "-F", wav,  soundfont, mid};
    // fork plus execvp runs fluidsynth with the argument list as given, with no shell, so paths
    // with spaces or quotes need no escaping.
    pid_t pid = fork();
    if (pid < 0) {
        err = "fork failed";
        return false;
    }
    if (pid == 0) {
        // The child's stdout and stderr go to /dev/null, which keeps the tool's own output clean.
        // Failure is judged only by the exit status.
        int devnull = open("/dev/null", O_WRONLY);
        if (devnull >= 0) {
            dup2(devnull, 1);
            dup2(devnull, 2);
        }
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        execvp("fluidsynth", argv.data());
        // Reached only if execvp failed. 127 is the status the parent reads as "program not
        // found".
        _exit(127);
    }
    int status = 0;
    // waitpid is retried after a signal interrupts it, so a stray signal is not taken for a failed
    // render.
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            err = "waitpid failed";
            return false;
        }
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        err = WIFEXITED(status) && WEXITSTATUS(status) == 127 ? "fluidsynth not found (install fluidsynth)"
                                                              : "fluidsynth failed on " + mid;
        return false;
    }
    return true;
}

bool WriteOggVorbis(const std::string& path, const Stereo& in, float quality, std::string& err) {
    vorbis_info vi;
    vorbis_info_init(&vi);
    if (vorbis_encode_init_vbr(&vi, 2, kRate, quality) != 0) {
        vorbis_info_clear(&vi);
        err = "vorbis encoder set-up failed";
        return false;
    }
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_comment_add_tag(&vc, "ENCODER", "ri-render");
    vorbis_dsp_state vd;
    vorbis_block vb;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, 0x52494649);  // fixed serial: identical input, identical file
    std::string out;
    ogg_page og;
    ogg_packet op, hc, hcc;
    // The three Vorbis header packets are flushed into their own pages before any audio, as Ogg
    // Vorbis streams need.
    vorbis_analysis_headerout(&vd, &vc, &op, &hc, &hcc);
    ogg_stream_packetin(&os, &op);
    ogg_stream_packetin(&os, &hc);
    ogg_stream_packetin(&os, &hcc);
    while (ogg_stream_flush(&os, &og) != 0) {
        out.append(reinterpret_cast<char*>(og.header), size_t(og.header_len));
        out.append(reinterpret_cast<char*>(og.body), size_t(og.body_len));
    }
    size_t frames = in.Frames();
    const size_t chunk = 4096;
    size_t pos = 0;
    bool eos = false;
    while (!eos) {
        size_t n = std::min(chunk, frames - pos);
        // When all frames have been written, a zero-length write tells the encoder the input has
        // ended. It then drains its last blocks and marks the final page as end-of-stream, which
        // ends the outer loop.
        if (n == 0) {
            vorbis_analysis_wrote(&vd, 0);
        } else {
            float** buf = vorbis_analysis_buffer(&vd, int(n));
            for (size_t i = 0; i < n; ++i) {
                buf[0][i] = in.s[(pos + i) * 2];
                buf[1][i] = in.s[(pos + i) * 2 + 1];
            }
            vorbis_analysis_wrote(&vd, int(n));
            pos += n;
        }
        // Each finished analysis block goes through the bitrate manager, and every packet it
        // releases is paged out at once.
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            while (vorbis_bitrate_flushpacket(&vd, &op)) {
                ogg_stream_packetin(&os, &op);
                // Pages are appended only until the end-of-stream page, so nothing is emitted
                // after it.
                while (!eos && ogg_stream_pageout(&os, &og) != 0) {
                    out.append(reinterpret_cast<char*>(og.header), size_t(og.header_len));
                    out.append(reinterpret_cast<char*>(og.body), size_t(og.body_len));
                    if (ogg_page_eos(&og)) eos = true;
                }
            }
        }
    }
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    if (!WriteFile(path, out)) {
        err = "cannot write " + path;
        return false;
    }
    return true;
}

bool ReadOggVorbis(const std::string& path, Stereo& out, std::string& err) {
    OggVorbis_File vf;
    if (ov_fopen(path.c_str(), &vf) != 0) {
        err = path + ": not an Ogg Vorbis file";
        return false;
    }
    vorbis_info* vi = ov_info(&vf, -1);
    // Only 44.1 kHz with one or two channels is accepted, the same rule ReadWav applies.
    if (!vi || vi->rate != kRate || vi->channels < 1 || vi->channels > 2) {
        ov_clear(&vf);
        err = path + ": expected 44.1 kHz mono or stereo";
        return false;
    }
    int ch = vi->channels;
    out.s.clear();
    int section = 0;
    while (true) {
        float** pcm = nullptr;
        long n = ov_read_float(&vf, &pcm, 4096, &section);
        if (n == 0) break;
        if (n < 0) {
            ov_clear(&vf);
            err = path + ": corrupt stream";
            return false;
        }
        for (long i = 0; i < n; ++i) {
            out.s.push_back(pcm[0][i]);
            // With mono input, channel 0 fills both slots of each frame.
            out.s.push_back(pcm[ch > 1 ? 1 : 0][i]);
        }
    }
    ov_clear(&vf);
    return true;
}

void ActiveRange(const Stereo& a, float threshold, size_t& first, size_t& last) {
    size_t frames = a.Frames();
    // Start from "nothing found". If no frame passes the threshold, both end up 0, which callers
    // use to detect silence.
    first = frames;
    last = 0;
    for (size_t f = 0; f < frames; ++f)
        if (std::fabs(a.s[2 * f]) > threshold || std::fabs(a.s[2 * f + 1]) > threshold) {
            first = f;
            break;
        }
    // Scans back from the end but stops at first, so last is one past the final loud frame and
    // never below first.
    for (size_t f = frames; f > first; --f)
        if (std::fabs(a.s[2 * f - 2]) > threshold || std::fabs(a.s[2 * f - 1]) > threshold) {
            last = f;
            break;
        }
    if (first == frames) first = last = 0;
}

double RmsDb(const Stereo& a, size_t from, size_t to) {
    to = std::min(to, a.Frames());
    // An empty or reversed range, or pure silence, reads -200 dB, not -inf.
    if (to <= from) return -200;
    double sum = 0;
    for (size_t i = from * 2; i < to * 2; ++i) sum += double(a.s[i]) * a.s[i];
    // The mean is over both channels' samples, so the range covers (to - from) * 2 values.
    double rms = std::sqrt(sum / double((to - from) * 2));
    return rms > 0 ? 20 * std::log10(rms) : -200;
}

namespace {

// One second-order section, direct form I.
struct Biquad {
    double b0, b1, b2, a1, a2;
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    // Keeps the two previous inputs and outputs. One instance must see one channel's samples in
    // order.
    double Run(double x) {
        double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }
};

// The two K-weighting stages, made for our rate from their analog shapes.
Biquad PresenceShelf() {
    const double f0 = 1681.974450955533, gainDb = 3.999843853973347, q = 0.7071752369554196;
    // Bilinear transform with the frequency pre-warped to kRate through k = tan(pi * f0 / rate).
    double k = std::tan(M_PI * f0 / kRate);
    double vh = std::pow(10.0, gainDb / 20.0), vb = std::pow(vh, 0.4996667741545416);
    double a0 = 1 + k / q + k * k;
    return {(vh + vb * k / q + k * k) / a0, 2 * (k * k - vh) / a0, (vh - vb * k / q + k * k) / a0, 2 * (k * k - 1) / a0,
            (1 - k / q + k * k) / a0};
}

Biquad LowCut() {
    const double f0 = 38.13547087602444, q = 0.5003270373238773;
    double k = std::tan(M_PI * f0 / kRate);
    double a0 = 1 + k / q + k * k;
    // The numerator 1, -2, 1 puts a double zero at DC, which makes this stage a high-pass.
    return {1, -2, 1, 2 * (k * k - 1) / a0, (1 - k / q + k * k) / a0};
}

}  // namespace

double LoudnessLufs(const Stereo& a) {
    // step is 4410 frames (100 ms) and block is 17640 (400 ms). Anything shorter than one block
    // has no loudness and reads as silence.
    const size_t frames = a.Frames(), step = kRate / 10, block = 4 * step;
    if (frames < block) return -200;
    // Squared K-weighted samples, summed over both channels, per 100 ms step.
    std::vector<double> stepPower(frames / step, 0.0);
    for (int c = 0; c < 2; ++c) {
        Biquad shelf = PresenceShelf(), cut = LowCut();
        // Each channel gets fresh filter state. A trailing partial step is dropped, so 1.05 s
        // gives 10 steps.
        for (size_t f = 0; f < stepPower.size() * step; ++f) {
            double y = cut.Run(shelf.Run(a.s[2 * f + size_t(c)]));
            stepPower[f / step] += y * y;
        }
    }
    auto lufs = [](double power) { return power > 0 ? -0.691 + 10 * std::log10(power) : -200.0; };
    std::vector<double> blocks;  // mean power of each 400 ms block
    // Blocks overlap by 300 ms. The four steps hold both channels' power, so dividing by the
    // block's frame count sums the channels' mean squares, as the loudness measure requires.
    for (size_t i = 0; i + 4 <= stepPower.size(); ++i)
        blocks.push_back((stepPower[i] + stepPower[i + 1] + stepPower[i + 2] + stepPower[i + 3]) / double(block));
    auto gatedMean = [&](double gate) {
        double sum = 0;
        size_t n = 0;
        for (double p : blocks)
            if (lufs(p) > gate) sum += p, ++n;
        return n ? sum / double(n) : 0.0;
    };
    double loud = gatedMean(-70.0);
    if (loud <= 0) return -200;
    // Relative gate: only blocks within 10 LU of the mean of the blocks above -70 LUFS count. If
    // the first pass gives -20 LUFS, blocks at -30 or below are dropped.
    return lufs(gatedMean(lufs(loud) - 10.0));
}

AudioStats Measure(const Stereo& a) {
    AudioStats st;
    st.seconds = double(a.Frames()) / kRate;
    for (float v : a.s) st.peak = std::max(st.peak, double(std::fabs(v)));
    size_t first, last;
    const float silence = 0.00316f;  // -50 dBFS
    ActiveRange(a, silence, first, last);
    st.leadSilence = double(first) / kRate;
    // last is one past the final loud frame, so a sound ending exactly at the buffer end has no
    // tail silence.
    st.tailSilence = double(a.Frames() - last) / kRate;
    // A silent track leaves first = last = 0. The whole track is then lead silence, and the tail
    // counts it too.
    if (last == 0) st.leadSilence = st.seconds;
    st.rmsDb = RmsDb(a, first, last);
    st.lufs = LoudnessLufs(a);
    return st;
}

Balance LeadBalance(const Stereo& lead, const Stereo& back) {
    Balance b;
    size_t first, last;
    ActiveRange(lead, 0.001f, first, last);
    if (last <= first) return b;
    // Windows more than 20 dB below the lead's average over its active range count as rests.
    double ref = RmsDb(lead, first, last) - 20;
    const size_t win = kRate / 10;
    double sumL = 0, sumB = 0;
    size_t used = 0, all = 0;
    size_t frames = std::min(lead.Frames(), back.Frames());
    // Whole 100 ms windows of 4410 frames only, up to the shorter stem. A trailing part window is
    // ignored.
    for (size_t w = 0; w + win <= frames; w += win) {
        ++all;
        if (RmsDb(lead, w, w + win) < ref) continue;
        for (size_t i = 2 * w; i < 2 * (w + win); ++i) {
            sumL += double(lead.s[i]) * lead.s[i];
            sumB += double(back.s[i]) * back.s[i];
        }
        ++used;
    }
    if (used == 0) return b;
    double n = double(used * win * 2);
    b.leadDb = sumL > 0 ? 10 * std::log10(sumL / n) : -200;
    b.backDb = sumB > 0 ? 10 * std::log10(sumB / n) : -200;
    // share is the fraction of windows in which the lead played, for example 30 of 40 windows
    // gives 0.75.
    b.share = double(used) / double(all);
    return b;
}

void GainAndLimit(std::vector<Stereo*> stems, double gain, double ceiling) {
    if (stems.empty()) return;
    size_t frames = 0;
    for (auto* s : stems) frames = std::max(frames, s->Frames());
    // All stems are padded with silence to the longest, so the shared gain curve covers every
    // frame.
    for (auto* s : stems) s->Resize(frames);
    // Wanted gain per frame: what keeps every stem and the sum under the ceiling.
    std::vector<float> want(frames, 1.0f);
    for (size_t f = 0; f < frames; ++f) {
        double peak = 0;
        for (int c = 0; c < 2; ++c) {
            double sum = 0;
            for (auto* s : stems) {
                double v = s->s[2 * f + size_t(c)] * gain;
                sum += v;
                peak = std::max(peak, std::fabs(v));
            }
            peak = std::max(peak, std::fabs(sum));
        }
        // The gain that brings the loudest stem or sum back to the ceiling. A peak of 2.0 against
        // a ceiling of 1.0 wants 0.5.
        if (peak > ceiling) want[f] = float(ceiling / peak);
    }
    // Release forwards (80 ms), attack backwards (5 ms look-ahead): the gain
    // curve is smooth and still at or below the wanted gain everywhere.
    const double rel = 1.0 - std::exp(-1.0 / (0.080 * kRate));
    // Per-frame smoothing coefficients. 80 ms is 3528 frames, so rel is about 0.000283 per frame,
    // and 5 ms is about 220 frames.
    const double att = 1.0 - std::exp(-1.0 / (0.005 * kRate));
    std::vector<float> g(frames);
    double env = 1.0;
    for (size_t f = 0; f < frames; ++f) {
        // Forward pass: the gain recovers slowly toward 1 but snaps down at once to any wanted
        // dip.
        env = env + (1.0 - env) * rel;
        env = std::min(env, double(want[f]));
        g[f] = float(env);
    }
    env = 1.0;
    // Backward pass: walking from the end makes each dip start to fall about 5 ms before the peak,
    // so the gain arrives there already reduced.
    for (size_t f = frames; f-- > 0;) {
        env = env + (1.0 - env) * att;
        env = std::min(env, double(g[f]));
        g[f] = float(env);
    }
    for (auto* s : stems)
        for (size_t f = 0; f < frames; ++f) {
            // One gain curve for every stem keeps their balance. The stems are scaled in place.
            float k = float(gain) * g[f];
            s->s[2 * f] *= k;
            s->s[2 * f + 1] *= k;
        }
}

void FadeIn(Stereo& a, size_t from, size_t frames) {
    for (size_t f = 0; f < from && f < a.Frames(); ++f) a.s[2 * f] = a.s[2 * f + 1] = 0;
    for (size_t i = 0; i < frames && from + i < a.Frames(); ++i) {
        // Linear ramp: with frames = 4 the factors are 0, 0.25, 0.5 and 0.75, and frame from + 4
        // keeps its level. Everything before from is already zeroed.
        float k = float(i) / float(frames);
        a.s[2 * (from + i)] *= k;
        a.s[2 * (from + i) + 1] *= k;
    }
}

void FadeOut(Stereo& a, size_t end, size_t frames) {
    end = std::min(end, a.Frames());
    size_t start = end > frames ? end - frames : 0;
    for (size_t f = start; f < end; ++f) {
        // Linear ramp down: the first faded frame keeps factor 1 and the last gets 1 / (end -
        // start). The loop is empty when end is 0, so there is no division by zero.
        float k = float(end - f) / float(end - start);
        a.s[2 * f] *= k;
        a.s[2 * f + 1] *= k;
    }
    // Everything from end on is silenced, so nothing sounds after the fade.
    for (size_t f = end; f < a.Frames(); ++f) a.s[2 * f] = a.s[2 * f + 1] = 0;
}

}  // namespace songs
