// Song folders in the five-lane format, made by code: one small song with a
// tempo change, a delay, a star phrase, chords and sustains, written as
// notes.mid or notes.chart with Ogg stems of a given length.
#pragma once
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "audio.h"
#include "game/midiwrite.h"

namespace songfix {

struct Note {
    double beat;
    int lanes;       // bit per lane
    double sustain;  // beats
    int difficulty;  // 0 easy .. 3 expert
};

// 120 bpm for 8 beats, then 150 bpm; the notes come 250 ms late (delay).
constexpr double kChangeBeat = 8, kDelayMs = 250;
inline double TrueMs(double beat) {
    double ms = beat < kChangeBeat ? beat * 500.0 : kChangeBeat * 500.0 + (beat - kChangeBeat) * 400.0;
    return ms + kDelayMs;
}
// Star phrase of the song: beats 5 to 6.
constexpr double kStarFrom = 5, kStarTo = 6;

inline std::vector<Note> Notes() {
    return {
        {1, 1 << 0, 0, 3},
        {2, 1 << 1, 1, 3},
        {3.5, 1 << 0 | 1 << 2, 0, 3},
        {5, 1 << 3, 0, 3},
        {5.5, 1 << 4, 0, 3},
        {7.75, 1 << 2, 0, 3},
        {9, 1 << 1, 2, 3},
        {12 + 1.0 / 3, 1 << 0, 0, 3},
        {13, 1 << 4, 0.25, 3},  // a short sustain: a plain note
        {1, 1 << 0, 0, 0},
        {9, 1 << 2, 0, 0},  // easy
        {1, 1 << 1, 0, 1},
        {9, 1 << 3, 0, 1},  // medium (no hard part)
    };
}

inline void WriteText(const std::filesystem::path& p, const std::string& s) {
    std::ofstream f(p, std::ios::binary);
    f << s;
}

// notes.mid with the guitar part named `partName`, a bass part and an events track to ignore.
inline void WriteMid(const std::filesystem::path& p, const std::string& partName = "PART GUITAR") {
    const int ppq = 480;
    smf::Song s;
    s.ppqn = ppq;
    s.tempos = {{0, 500000}, {int64_t(kChangeBeat * ppq), 400000}};
    smf::Track& guitar = s.AddTrack(partName);
    for (const Note& n : Notes())
        for (int l = 0; l < 5; ++l)
            if (n.lanes & (1 << l)) {
                int64_t t = std::lround(n.beat * ppq), len = n.sustain > 0 ? std::lround(n.sustain * ppq) : 60;
                guitar.Note(t, len, 60 + 12 * n.difficulty + l, 100);
            }
    guitar.Note(int64_t(kStarFrom * ppq), int64_t((kStarTo - kStarFrom) * ppq), 116, 100);
    smf::Track& bass = s.AddTrack("PART BASS");
    bass.Note(ppq * 4, 120, 96, 100);
    s.AddTrack("EVENTS").Text(0, "[section intro]").Text(10 * ppq, "[section verse_1]").Text(12 * ppq, "[prc_chorus]");
    std::vector<uint8_t> b = smf::Write(s);
    WriteText(p, std::string(b.begin(), b.end()));
}

inline std::string ChartText() {
    const int res = 192;
    std::string t = "[Song]\n{\n  Name = \"Fixture\"\n  Resolution = 192\n  Offset = 0\n}\n";
    t += "[SyncTrack]\n{\n  0 = TS 4\n  0 = B 120000\n  " + std::to_string(int(kChangeBeat * res)) + " = B 150000\n}\n";
    t += "[Events]\n{\n  0 = E \"section intro\"\n  " + std::to_string(10 * res) + " = E \"section verse_1\"\n  " +
         std::to_string(12 * res) + " = E \"lighting (chase)\"\n}\n";
    const char* names[] = {"EasySingle", "MediumSingle", "HardSingle", "ExpertSingle"};
    for (int d = 0; d < 4; ++d) {
        std::string body;
        for (const Note& n : Notes()) {
            if (n.difficulty != d) continue;
            for (int l = 0; l < 5; ++l)
                if (n.lanes & (1 << l))
                    body += "  " + std::to_string(std::lround(n.beat * res)) + " = N " + std::to_string(l) + " " +
                            std::to_string(std::lround(n.sustain * res)) + "\n";
        }
        if (d == 3)
            body += "  " + std::to_string(int(kStarFrom * res)) + " = S 2 " +
                    std::to_string(int((kStarTo - kStarFrom) * res)) + "\n";
        if (!body.empty()) t += std::string("[") + names[d] + "]\n{\n" + body + "}\n";
    }
    return t;
}

inline void WriteOgg(const std::filesystem::path& p, double seconds, double hz) {
    songs::Stereo s;
    s.Resize(size_t(seconds * songs::kRate));
    for (size_t i = 0; i < s.Frames(); ++i)
        s.s[2 * i] = s.s[2 * i + 1] = float(0.2 * std::sin(2 * M_PI * hz * double(i) / songs::kRate));
    std::string err;
    songs::WriteOggVorbis(p.string(), s, 0.0f, err);
}

inline std::string SongIni() {
    return "[song]\nname = Fixture Song\nartist = The Testers\ngenre = Rock\ndelay = 250\npreview_start_time = 2000\n";
}

// A complete folder: chart ("mid" or "chart"), song.ini, guitar.ogg and song.ogg of `seconds`.
inline void WriteFolder(const std::filesystem::path& dir, const std::string& format, double seconds = 8) {
    std::filesystem::create_directories(dir);
    if (format == "mid")
        WriteMid(dir / "notes.mid");
    else
        WriteText(dir / "notes.chart", ChartText());
    WriteText(dir / "song.ini", SongIni());
    WriteOgg(dir / "guitar.ogg", seconds, 440);
    WriteOgg(dir / "song.ogg", seconds, 110);
}

}  // namespace songfix
