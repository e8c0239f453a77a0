// ri-render: renders a song's two tracks (or the menu loop) with FluidSynth
// and writes levelled, limited Ogg Vorbis files.
//
//   ri-render song <lead.mid> <backing.mid> <guitar.ogg> <song.ogg>
//   ri-render loop <full.mid> <loop.txt> <out.ogg>
//
// Song tracks keep sample 0 at MIDI time 0, so the chart stays in step; the
// composer leaves one silent beat at the start. Both tracks are cut to the
// same length after the last sound has rung out, then get a short silence.
// The lead is set a little above the backing while it plays, whatever the
// synthesizer made of the style's instruments, so no style's guitar shouts
// over its band or drowns in it.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "audio.h"
#include "util.h"

namespace {

const char* kSoundFont = "/usr/share/sounds/sf2/FluidR3_GM.sf2";
constexpr double kSongLufs = -14.0;         // the mix of both tracks, as loud as a listener hears it
constexpr double kLeadOverBackingDb = 1.5;  // while the lead plays
constexpr double kMenuRmsDb = -20.0;        // the menu loop sits lower: it is background
constexpr double kCeiling = 0.84;           // -1.5 dBFS, room for the encoder's overshoot
constexpr float kQuality = 0.4f;

std::string SoundFont() {
    const char* env = std::getenv("RI_SOUNDFONT");
    return env && *env ? env : kSoundFont;
}

std::string Dir(const std::string& path) {
    auto s = path.find_last_of('/');
    return s == std::string::npos ? "." : path.substr(0, s);
}

int Fail(const std::string& msg) {
    std::fprintf(stderr, "ri-render: %s\n", msg.c_str());
    return 1;
}

int RenderSong(const std::string& leadMid, const std::string& backMid, const std::string& guitarOgg,
               const std::string& songOgg) {
    std::string err;
    std::string leadWav = Dir(guitarOgg) + "/.lead.render.wav";
    std::string backWav = Dir(songOgg) + "/.backing.render.wav";
    if (!songs::RenderMidi(leadMid, leadWav, SoundFont(), 0.4, err)) return Fail(err);
    if (!songs::RenderMidi(backMid, backWav, SoundFont(), 0.4, err)) return Fail(err);
    songs::Stereo lead, back;
    bool ok = songs::ReadWav(leadWav, lead, err) && songs::ReadWav(backWav, back, err);
    std::remove(leadWav.c_str());
    std::remove(backWav.c_str());
    if (!ok) return Fail(err);
    size_t frames = std::max(lead.Frames(), back.Frames());
    lead.Resize(frames);
    back.Resize(frames);
    songs::Balance raw = songs::LeadBalance(lead, back);
    if (raw.leadDb <= -200) return Fail("the lead is silent: " + leadMid);
    songs::Stereo mix;
    mix.Resize(frames);
    for (size_t i = 0; i < mix.s.size(); ++i) mix.s[i] = lead.s[i] + back.s[i];
    size_t first, last;
    songs::ActiveRange(mix, 0.001f, first, last);
    if (last <= first) return Fail("the render is silent: " + backMid);
    // Cut after the ring-out, fade the last quarter second, then half a second
    // of silence.
    size_t cut = std::min(frames, last + songs::kRate / 20);
    size_t total = cut + songs::kRate / 2;
    for (auto* s : {&lead, &back}) {
        songs::FadeOut(*s, cut, songs::kRate / 4);
        s->Resize(total);
        songs::FadeIn(*s, 0, 64);
    }
    // Trim the lead, level the mix by its loudness, limit. The limiter bites
    // hardest where the lead is loudest and takes a little off the loudness,
    // so the trim and the level are corrected until the limited tracks keep
    // the balance and the loudness.
    const songs::Stereo leadIn = lead, backIn = back;
    double trimDb = std::clamp(kLeadOverBackingDb - raw.Diff(), -12.0, 12.0), levelFixDb = 0;
    songs::Balance got;
    for (int pass = 0; pass < 6; ++pass) {
        lead = leadIn;
        back = backIn;
        float trim = float(std::pow(10.0, trimDb / 20.0));
        for (float& v : lead.s) v *= trim;
        mix.Resize(total);
        for (size_t i = 0; i < mix.s.size(); ++i) mix.s[i] = lead.s[i] + back.s[i];
        double gain = std::pow(10.0, (kSongLufs + levelFixDb - songs::LoudnessLufs(mix)) / 20.0);
        songs::GainAndLimit({&lead, &back}, gain, kCeiling);
        got = songs::LeadBalance(lead, back);
        for (size_t i = 0; i < mix.s.size(); ++i) mix.s[i] = lead.s[i] + back.s[i];
        double miss = kLeadOverBackingDb - got.Diff(), levelMiss = kSongLufs - songs::LoudnessLufs(mix);
        if (std::fabs(miss) < 0.15 && std::fabs(levelMiss) < 0.1) break;
        trimDb = std::clamp(trimDb + miss, -12.0, 12.0);
        levelFixDb = std::clamp(levelFixDb + levelMiss, 0.0, 6.0);
    }
    if (!songs::WriteOggVorbis(guitarOgg, lead, kQuality, err)) return Fail(err);
    if (!songs::WriteOggVorbis(songOgg, back, kQuality, err)) return Fail(err);
    // Nothing is built from the music, so fresh time stamps cost nothing and
    // keep an unchanged render from being redone on every build.
    songs::Touch(guitarOgg);
    songs::Touch(songOgg);
    for (size_t i = 0; i < mix.s.size(); ++i) mix.s[i] = lead.s[i] + back.s[i];
    auto st = songs::Measure(mix);
    std::printf(
        "%s: %.1f s, mix %.1f LUFS (%.1f dBFS), peak %.2f, lead %+.1f dB over the backing (trimmed by %+.1f dB)\n",
        songOgg.c_str(), st.seconds, st.lufs, st.rmsDb, st.peak, got.Diff(), trimDb);
    return 0;
}

int RenderLoop(const std::string& mid, const std::string& loopTxt, const std::string& outOgg) {
    std::string err, text;
    if (!songs::ReadFile(loopTxt, text)) return Fail("cannot read " + loopTxt);
    std::istringstream is(text);
    double startSec = 0, lenSec = 0;
    if (!(is >> startSec >> lenSec) || startSec < 0 || lenSec <= 1) return Fail(loopTxt + ": bad loop times");
    std::string wav = Dir(outOgg) + "/.menu.render.wav";
    if (!songs::RenderMidi(mid, wav, SoundFont(), 0.4, err)) return Fail(err);
    songs::Stereo all;
    bool ok = songs::ReadWav(wav, all, err);
    std::remove(wav.c_str());
    if (!ok) return Fail(err);
    size_t s = size_t(std::lround(startSec * songs::kRate));
    size_t len = size_t(std::lround(lenSec * songs::kRate));
    if (s < len || s + len > all.Frames()) return Fail("the render is shorter than three loops");
    songs::Stereo out;
    out.Resize(len);
    // The loop is the middle copy. Its last moments fade into what came just
    // before its start, so the end joins the beginning without a step.
    const size_t xf = 4096;
    for (size_t k = 0; k < len; ++k)
        for (int c = 0; c < 2; ++c) {
            float v = all.s[2 * (s + k) + size_t(c)];
            if (k >= len - xf) {
                float w = float(k - (len - xf)) / float(xf);
                v = (1 - w) * v + w * all.s[2 * (s + k - len) + size_t(c)];
            }
            out.s[2 * k + size_t(c)] = v;
        }
    double gain = std::pow(10.0, (kMenuRmsDb - songs::RmsDb(out, 0, len)) / 20.0);
    songs::GainAndLimit({&out}, gain, kCeiling);
    if (!songs::WriteOggVorbis(outOgg, out, kQuality, err)) return Fail(err);
    songs::Touch(outOgg);
    auto st = songs::Measure(out);
    std::printf("%s: loop of %.3f s, %.1f dBFS, peak %.2f\n", outOgg.c_str(), st.seconds, st.rmsDb, st.peak);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "song" && argc == 6) return RenderSong(argv[2], argv[3], argv[4], argv[5]);
    if (mode == "loop" && argc == 5) return RenderLoop(argv[2], argv[3], argv[4]);
    std::fprintf(stderr,
                 "usage: ri-render song <lead.mid> <backing.mid> <guitar.ogg> <song.ogg>\n"
                 "       ri-render loop <full.mid> <loop.txt> <out.ogg>\n");
    return 2;
}
