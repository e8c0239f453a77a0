// ri-sfxgen: synthesises the game's sound effects.
//
//   ri-sfxgen --out DIR [NAME...]   writes DIR/NAME.wav for the named sounds (all without names)
//   ri-sfxgen --list                prints the sound names
//   ri-sfxgen --stats FILE.wav...   prints length, RMS, loudest 50 ms and peak of WAV files
//
// The palette is the islands': marimba and kalimba for the menus, bells and
// plucked strings on the neck, surf noise for sweeps. Every sound is matched to
// a loudness class (menu, frequent in-game, reward), peaks stay below -1 dBFS,
// and the ends are faded over a few milliseconds so nothing clicks. The long-note
// loop is the exception: it is built from whole cycles of its loop length, so it
// joins itself without a seam and needs no fade.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/stream.h"
#include "synth.h"

using namespace sfx;

namespace {

// Loudness classes, as the loudest 50 ms window in dBFS.
constexpr double kMenuLevel = -15.0;
constexpr double kFrequentLevel = -19.0;  // sounds heard many times a level
constexpr double kRewardLevel = -14.0;
constexpr double kPeakCeil = -1.0;

struct Recipe {
    const char* name;
    double seconds;
    double level;
    bool loop;
    std::function<void(Buffer&)> make;
};

// A menu window opens: two wooden taps, a fourth apart.
void DialogOpen(Buffer& b) {
    AddStruck(b, 0.000, NoteHz(79), 0.8, Marimba());
    AddStruck(b, 0.055, NoteHz(84), 0.7, Marimba());
    AddNoiseSweep(b, 0.0, 0.05, 3000, 5000, 3, 0.15, 0.1, 11);
    Reverb(b, 0.4, 0.4, 0.18);
}

// The menu frame rises and lands: surf sweeping up, a stone thud, a bright arpeggio.
void MainOpen(Buffer& b) {
    AddNoiseSweep(b, 0.0, 0.55, 250, 2600, 2.5, 0.9, 0.75, 21);
    AddThump(b, 0.42, 140, 55, 0.9, 0.08);
    const int notes[] = {72, 76, 79, 84};
    for (int i = 0; i < 4; ++i) AddStruck(b, 0.45 + 0.075 * i, NoteHz(notes[i]), 0.55, Marimba());
    AddStruck(b, 0.45 + 0.3, NoteHz(88), 0.25, Bell());
    Reverb(b, 0.6, 0.35, 0.22);
}

// The menu slides away: surf sweeping down under a falling arpeggio.
void MainClose(Buffer& b) {
    AddNoiseSweep(b, 0.0, 0.5, 2600, 260, 2.5, 0.8, 0.3, 31);
    const int notes[] = {84, 79, 76, 72};
    for (int i = 0; i < 4; ++i) AddStruck(b, 0.02 + 0.07 * i, NoteHz(notes[i]), 0.5, Marimba());
    Reverb(b, 0.6, 0.35, 0.2);
}

// The story map opens: a wave rolls in under a kalimba run up the pentatonic scale.
void MapOpen(Buffer& b) {
    AddNoiseSweep(b, 0.0, 1.1, 320, 900, 1.2, 0.7, 0.45, 41);
    AddNoiseSweep(b, 0.35, 0.9, 2200, 700, 1.5, 0.35, 0.25, 42);
    const int notes[] = {67, 69, 72, 74, 76, 79};
    for (int i = 0; i < 6; ++i) AddStruck(b, 0.12 + 0.08 * i, NoteHz(notes[i]), 0.45, Kalimba());
    Reverb(b, 0.7, 0.3, 0.25);
}

// A missed note: a muted, slightly sour low string and a dull knock. Heard
// often, so short and soft-edged.
void GryphFail(Buffer& b) {
    AddPluck(b, 0.0, 0.3, NoteHz(40), 0.8, 0.985, 0.35, 51);
    AddPluck(b, 0.004, 0.3, NoteHz(41), 0.6, 0.985, 0.35, 52);
    AddThump(b, 0.0, 120, 70, 0.5, 0.04);
    Reverb(b, 0.3, 0.5, 0.1);
}

// The gold rush begins: a rising shimmer, a bell chord and scattered sparkles.
void GryphGoldRush(Buffer& b) {
    AddGlide(b, 0.0, 0.6, 400, 1600, 0.35, 0.8);
    AddFM(b, 0.0, 0.6, 800, 1.5, 3.0, 0.3, 0.15, 0.4, 0.2);
    const int chord[] = {84, 88, 91};
    for (int n : chord) AddStruck(b, 0.5, NoteHz(n), 0.35, Bell());
    Rng rng(61);
    const int sparkle[] = {96, 98, 100, 103, 105};
    for (int i = 0; i < 8; ++i) {
        const double t = 0.55 + 0.09 * i + 0.03 * rng.Uniform();
        AddStruck(b, t, NoteHz(sparkle[rng.Next() % 5]), 0.12, Bell());
    }
    Reverb(b, 0.75, 0.3, 0.25);
}

// A star or fret caught: a bright zing with a bell on top.
void GryphClick(Buffer& b) {
    AddGlide(b, 0.0, 0.09, 900, 2600, 0.35, 0.15);
    AddFM(b, 0.0, 0.4, NoteHz(84), 2.0, 3.5, 0.05, 0.45, 0.12);
    AddStruck(b, 0.02, NoteHz(91), 0.25, Bell());
    Reverb(b, 0.4, 0.4, 0.15);
}

// The timing page's click track: a dry woodblock-like tick on every beat at
// 100 bpm from 0.6 s, four higher ones to count in and twelve to click along
// with. Its attack is at the beat (the page measures against these times).
void TimingClicks(Buffer& b) {
    for (int k = 0; k < 16; ++k) {
        const double t = 0.6 + 0.6 * k;
        AddStruck(b, t, NoteHz(k < 4 ? 96 : 89), 0.12, Marimba());
    }
}

// A melody completed: a quick bell arpeggio to the octave.
void GryphMelody(Buffer& b) {
    const int notes[] = {84, 88, 91, 96};
    for (int i = 0; i < 4; ++i) AddStruck(b, 0.07 * i, NoteHz(notes[i]), 0.45, Bell());
    AddStruck(b, 0.0, NoteHz(72), 0.35, Marimba());
    Reverb(b, 0.6, 0.3, 0.22);
}

// A long note held to its end: a soft swell and a chime.
void GryphLong(Buffer& b) {
    AddNoiseSweep(b, 0.0, 0.45, 600, 2400, 2.0, 0.4, 0.6, 71);
    AddGlide(b, 0.0, 0.45, NoteHz(72), NoteHz(79), 0.3, 0.6);
    AddStruck(b, 0.22, NoteHz(88), 0.4, Bell());
    Reverb(b, 0.6, 0.35, 0.2);
}

// Held while a long note is caught (looped): a warm chord with a gentle
// tremolo. Every frequency is a whole number of hertz and the loop lasts one
// second, so each partial ends exactly where it began.
void GryphLongNote(Buffer& b) {
    const double dur = b.seconds();
    AddSteady(b, 0.0, dur, 262, 0.30, 6, 0.25);
    AddSteady(b, 0.0, dur, 392, 0.22, 6, 0.25);
    AddSteady(b, 0.0, dur, 523, 0.18, 5, 0.4);
    AddSteady(b, 0.0, dur, 659, 0.10, 4, 0.5);
    AddSteady(b, 0.0, dur, 1047, 0.05, 3, 0.6);
}

// A bonus eaten (and a results counter finishing): a two-step coin bling.
void BonusEat(Buffer& b) {
    AddFM(b, 0.0, 0.1, NoteHz(83), 1.0, 1.2, 0.05, 0.45, 0.05);
    AddFM(b, 0.07, 0.3, NoteHz(88), 1.0, 1.2, 0.08, 0.5, 0.09);
    AddStruck(b, 0.07, NoteHz(100), 0.12, Bell());
    Reverb(b, 0.4, 0.4, 0.12);
}

// A prize won: a fanfare arpeggio landing on a held bell chord.
void ResultAchievement(Buffer& b) {
    const int run[] = {79, 84, 88};
    for (int i = 0; i < 3; ++i) {
        AddStruck(b, 0.09 * i, NoteHz(run[i]), 0.45, Marimba());
        AddStruck(b, 0.09 * i, NoteHz(run[i] + 12), 0.12, Bell());
    }
    const int chord[] = {84, 88, 91, 96};
    for (int n : chord) AddStruck(b, 0.3, NoteHz(n), 0.3, Bell());
    AddGlide(b, 0.28, 0.5, 1800, 3600, 0.06, 0.3);
    Reverb(b, 0.75, 0.3, 0.25);
}

const std::vector<Recipe>& Recipes() {
    static const std::vector<Recipe> r = {
        {"menu_dialog_open", 0.45, kMenuLevel, false, DialogOpen},
        {"menu_main_open", 1.4, kMenuLevel, false, MainOpen},
        {"menu_main_close", 1.0, kMenuLevel, false, MainClose},
        {"menu_map_open", 1.6, kMenuLevel, false, MapOpen},
        {"gryph_fail", 0.32, kFrequentLevel, false, GryphFail},
        {"gryph_goldrush", 1.7, kRewardLevel, false, GryphGoldRush},
        {"gryph_click", 0.5, kFrequentLevel, false, GryphClick},
        {"gryph_melody", 1.0, kRewardLevel, false, GryphMelody},
        {"gryph_long", 0.8, kFrequentLevel, false, GryphLong},
        {"gryph_longnote", 1.0, -22.0, true, GryphLongNote},
        {"bonus_eat", 0.45, kFrequentLevel, false, BonusEat},
        {"result_achievement", 1.4, kRewardLevel, false, ResultAchievement},
        {"timing_clicks", 10.4, kMenuLevel, false, TimingClicks},
    };
    return r;
}

std::vector<float> Render(const Recipe& r) {
    Buffer b(r.seconds);
    r.make(b);
    if (!r.loop) {
        HighPass(b, 25);
        MatchLevel(b, r.level, kPeakCeil);
        // A few ms in, a longer tail out: reverb tails are cut softly.
        Fade(b, 0.003, 0.06);
    } else {
        MatchLevel(b, r.level, kPeakCeil);
    }
    return b.s;
}

void PrintHeader() { std::printf("%-22s %8s %9s %10s %9s\n", "sound", "length", "RMS dB", "50ms dB", "peak dB"); }

void PrintRow(const std::string& name, const std::vector<float>& s, int rate) {
    const Levels l = Measure(s);
    std::printf("%-22s %6.0fms %9.1f %10.1f %9.1f\n", name.c_str(), 1000.0 * double(s.size()) / rate, l.rmsDb,
                l.shortRmsDb, l.peakDb);
}

int Usage() {
    std::fprintf(stderr,
                 "usage: ri-sfxgen --out DIR [NAME...]\n"
                 "       ri-sfxgen --list\n"
                 "       ri-sfxgen --stats FILE.wav...\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return Usage();
    if (std::strcmp(argv[1], "--list") == 0) {
        for (const Recipe& r : Recipes()) std::printf("%s\n", r.name);
        return 0;
    }
    if (std::strcmp(argv[1], "--stats") == 0) {
        PrintHeader();
        int bad = 0;
        for (int i = 2; i < argc; ++i) {
            std::vector<uint8_t> bytes;
            std::vector<float> s;
            int rate = 0, channels = 0;
            if (!plat::ReadFileBytes(argv[i], bytes) || !DecodeWav(bytes, s, rate, channels) || rate <= 0) {
                std::fprintf(stderr, "ri-sfxgen: %s is not a 16-bit PCM WAV file\n", argv[i]);
                ++bad;
                continue;
            }
            PrintRow(argv[i], s, rate);
        }
        return bad ? 1 : 0;
    }
    if (std::strcmp(argv[1], "--out") != 0 || argc < 3) return Usage();
    const std::string dir = argv[2];
    std::vector<const Recipe*> todo;
    for (int i = 3; i < argc; ++i) {
        const Recipe* found = nullptr;
        for (const Recipe& r : Recipes())
            if (r.name == std::string(argv[i])) found = &r;
        if (!found) {
            std::fprintf(stderr, "ri-sfxgen: no sound named %s (see --list)\n", argv[i]);
            return 1;
        }
        todo.push_back(found);
    }
    if (todo.empty())
        for (const Recipe& r : Recipes()) todo.push_back(&r);

    PrintHeader();
    for (const Recipe* r : todo) {
        const std::vector<float> s = Render(*r);
        const std::string path = dir + "/" + r->name + ".wav";
        if (!plat::WriteFileAtomic(path, EncodeWav(s))) {
            std::fprintf(stderr, "ri-sfxgen: cannot write %s\n", path.c_str());
            return 1;
        }
        PrintRow(r->name, s, kRate);
    }
    return 0;
}
