#include "import/importer.h"

#include <unistd.h>
#include <vorbis/vorbisfile.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "audio.h"
#include "import/midiimport.h"

namespace fs = std::filesystem;

namespace songimport {

namespace {

bool ReadBytes(const fs::path& p, std::string& out) {
    std::ifstream f(p, std::ios::binary);
    if (!f) return false;
    out.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    return !f.bad();
}

bool WriteBytes(const fs::path& p, const std::string& data) {
    std::ofstream f(p, std::ios::binary | std::ios::trunc);
    f.write(data.data(), std::streamsize(data.size()));
    f.close();
    return bool(f);
}

std::string Fixed1(double v) {
    char b[32];
    std::snprintf(b, sizeof b, "%.1f", v);
    return b;
}

// The hidden folder an import is written into; removed unless renamed away.
struct Staging {
    fs::path dir;
    bool keep = false;
    ~Staging() {
        if (!keep && !dir.empty()) {
            std::error_code ec;
            fs::remove_all(dir, ec);
        }
    }
};

void Report(const ImportOptions& o, float f, const std::string& what) {
    if (o.progress) o.progress(f, what);
}

const char* const kBackingStems[] = {"song.ogg",    "rhythm.ogg",  "drums.ogg", "drums_1.ogg", "drums_2.ogg",
                                     "drums_3.ogg", "drums_4.ogg", "keys.ogg",  "vocals.ogg"};

// Writes the stems of a song folder as guitar.ogg and song.ogg into dir.
bool WriteAudio(const fs::path& src, const fs::path& dir, double& musicMs, std::string& why) {
    struct Stem {
        std::string name;
        double seconds;
    };
    std::vector<Stem> stems;
    // Adds a stem that is there: 1; not there: 0; not readable: -1 (why says so).
    auto addStem = [&](const char* name) {
        if (!fs::exists(src / name)) return 0;
        double s = OggSeconds((src / name).string());
        if (s < 0) {
            why = std::string(name) + " is not a readable Ogg Vorbis file";
            return -1;
        }
        stems.push_back({name, s});
        return 1;
    };
    const int guitarStem = addStem("guitar.ogg");
    if (guitarStem < 0) return false;
    const bool guitar = guitarStem > 0;
    std::vector<std::string> backing;
    for (const char* name : kBackingStems) {
        const int got = addStem(name);
        if (got < 0) return false;
        if (got > 0) backing.push_back(name);
    }
    if (stems.empty()) {
        why = "the folder has no audio (guitar.ogg, song.ogg or other .ogg stems)";
        return false;
    }
    double longest = 0, shortest = 1e30;
    std::string longName, shortName;
    for (const Stem& s : stems) {
        if (s.seconds > longest) longest = s.seconds, longName = s.name;
        if (s.seconds < shortest) shortest = s.seconds, shortName = s.name;
    }
    // Stems are cut from one mix; a second apart means they are not one song.
    if (longest - shortest > 1.0) {
        why = "the audio stems differ in length: " + longName + " is " + Fixed1(longest) + " s, " + shortName + " is " +
              Fixed1(shortest) + " s";
        return false;
    }
    if (longest < 1.0) {
        why = "the music is shorter than a second";
        return false;
    }
    musicMs = longest * 1000.0;

    std::string err;
    auto silence = [&](const fs::path& out) {
        songs::Stereo s;
        s.Resize(size_t(longest * songs::kRate));
        return songs::WriteOggVorbis(out.string(), s, 0.0f, err);
    };
    std::error_code ec;
    if (guitar) {
        fs::copy_file(src / "guitar.ogg", dir / "guitar.ogg", ec);
        if (ec) {
            why = "cannot copy guitar.ogg: " + ec.message();
            return false;
        }
    } else if (!silence(dir / "guitar.ogg")) {
        why = "cannot write guitar.ogg: " + err;
        return false;
    }
    if (backing.empty()) {
        if (!silence(dir / "song.ogg")) {
            why = "cannot write song.ogg: " + err;
            return false;
        }
    } else if (backing.size() == 1) {
        fs::copy_file(src / backing[0], dir / "song.ogg", ec);
        if (ec) {
            why = "cannot copy " + backing[0] + ": " + ec.message();
            return false;
        }
    } else {
        // Several backing stems: one mix, levelled by a limiter that never
        // lets the sum clip.
        songs::Stereo mix;
        for (const std::string& name : backing) {
            songs::Stereo s;
            if (!songs::ReadOggVorbis((src / name).string(), s, err)) {
                why = "cannot mix " + name + ": " + err;
                return false;
            }
            if (s.Frames() > mix.Frames()) mix.Resize(s.Frames());
            for (size_t i = 0; i < s.s.size(); ++i) mix.s[i] += s.s[i];
        }
        songs::GainAndLimit({&mix}, 1.0, 0.98);
        if (!songs::WriteOggVorbis((dir / "song.ogg").string(), mix, 0.5f, err)) {
            why = "cannot write song.ogg: " + err;
            return false;
        }
    }
    return true;
}

ImportResult ImportFolder(const fs::path& src, const fs::path& stage, const ImportOptions& o, SongIni& ini,
                          ImportResult r) {
    std::string bytes;
    if (fs::exists(src / "song.ini")) {
        if (!ReadBytes(src / "song.ini", bytes)) {
            r.reason = "cannot read song.ini";
            return r;
        }
        ini = ParseSongIni(bytes);
    }
    FiveLaneChart chart;
    std::string why;
    Report(o, 0.1f, "chart");
    if (fs::exists(src / "notes.mid")) {
        if (!ReadBytes(src / "notes.mid", bytes)) {
            r.reason = "cannot read notes.mid";
            return r;
        }
        if (!ReadFiveLaneMidi(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), chart, why)) {
            r.reason = why.rfind("notes.mid", 0) == 0 ? why : "notes.mid: " + why;
            return r;
        }
    } else if (fs::exists(src / "notes.chart")) {
        if (!ReadBytes(src / "notes.chart", bytes)) {
            r.reason = "cannot read notes.chart";
            return r;
        }
        if (!ReadFiveLaneText(bytes, chart, why)) {
            r.reason = why;
            return r;
        }
    } else {
        r.reason = "the folder has no chart (notes.mid or notes.chart)";
        return r;
    }
    Report(o, 0.3f, "audio");
    double musicMs = 0;
    if (!WriteAudio(src, stage, musicMs, why)) {
        r.reason = why;
        return r;
    }
    Report(o, 0.8f, "chart");
    Conversion conv;
    if (!ConvertFiveLane(chart, ini.Number("delay", 0), musicMs, conv, why)) {
        r.reason = why;
        return r;
    }
    if (!smf::WriteFile((stage / "notes.mid").string(), conv.song)) {
        r.reason = "cannot write notes.mid";
        return r;
    }
    r.notes = std::string("complexities from ") + DifficultyName(conv.source[0]) + ", " +
              DifficultyName(conv.source[1]) + ", " + DifficultyName(conv.source[2]);
    if (conv.droppedEarly) r.notes += "\n" + std::to_string(conv.droppedEarly) + " notes before the music left out";
    if (conv.droppedLate) r.notes += "\n" + std::to_string(conv.droppedLate) + " notes after the music left out";
    ini.values["song_length"] = std::to_string(long(musicMs));
    ini.values.erase("delay");  // resolved into the chart
    ini.values["difficulties"] = std::string(DifficultyName(conv.source[0])) + "," + DifficultyName(conv.source[1]) +
                                 "," + DifficultyName(conv.source[2]);
    r.ok = true;
    return r;
}

}  // namespace

double OggSeconds(const std::string& path) {
    OggVorbis_File vf;
    if (ov_fopen(path.c_str(), &vf) != 0) return -1;
    double s = ov_time_total(&vf, -1);
    ov_clear(&vf);
    return s >= 0 ? s : -1;
}

std::string SafeFolderName(const std::string& wanted) {
    std::string out;
    for (char c : wanted) {
        unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x20 || c == '/' || c == '\\' || c == ':' || c == '*' || c == '?' || c == '"' || c == '<' || c == '>' ||
            c == '|')
            out += '_';
        else
            out += c;
    }
    while (!out.empty() && (out.front() == '.' || out.front() == ' ')) out.erase(out.begin());
    while (!out.empty() && (out.back() == ' ' || out.back() == '.')) out.pop_back();
    if (out.size() > 80) {
        // Never cut a UTF-8 sequence in half.
        size_t cut = 80;
        while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80) --cut;
        out.resize(cut);
    }
    return out;
}

ImportResult Import(const std::string& source, const std::string& songsFolder, const ImportOptions& o) {
    ImportResult r;
    std::error_code ec;
    fs::path src(source);
    if (!fs::exists(src, ec)) {
        r.reason = "no such file or folder: " + source;
        return r;
    }
    if (!o.name.empty() && (o.name != SafeFolderName(o.name) || o.name == "." || o.name == "..")) {
        r.reason = "the name \"" + o.name + "\" is not a plain folder name inside the songs folder";
        return r;
    }
    fs::path songs(songsFolder);
    fs::create_directories(songs, ec);
    if (!fs::is_directory(songs, ec)) {
        r.reason = "cannot make the songs folder " + songsFolder;
        return r;
    }
    if (fs::is_directory(src, ec)) {
        // A song folder inside the songs folder is already imported.
        fs::path a = fs::weakly_canonical(src, ec), b = fs::weakly_canonical(songs, ec);
        if (a.parent_path() == b) {
            r.reason = "the folder is already in the songs folder";
            return r;
        }
    }
    Staging stage;
    stage.dir =
        songs / (".import-" + std::to_string(::getpid()) + "-" + std::to_string(reinterpret_cast<uintptr_t>(&r)));
    fs::remove_all(stage.dir, ec);
    if (!fs::create_directory(stage.dir, ec)) {
        r.reason = "cannot write in the songs folder " + songsFolder;
        return r;
    }
    SongIni ini;
    Report(o, 0.0f, "reading");
    if (fs::is_directory(src, ec)) {
        r = ImportFolder(src, stage.dir, o, ini, r);
    } else {
        std::string ext = src.extension().string();
        for (char& ch : ext) ch = char(std::tolower(static_cast<unsigned char>(ch)));
        if (ext == ".mid" || ext == ".midi") {
            double musicMs = 0;
            std::string why;
            if (ImportMidiInto(src.string(), stage.dir.string(), o.lead, o.soundFont, o.progress, musicMs, r.notes,
                               why)) {
                r.ok = true;
                ini.values["song_length"] = std::to_string(long(musicMs));
                ini.values["genre"] = "MIDI";
            } else {
                r.reason = why;
            }
        } else {
            r.reason = "not a song folder or a MIDI file: " + source;
        }
    }
    if (!r.ok) return r;

    std::string stem = src.has_filename() ? src.filename().string() : src.parent_path().filename().string();
    if (src.has_extension() && !fs::is_directory(src, ec)) stem = src.stem().string();
    if (ini.Get("name").empty()) ini.values["name"] = stem;
    r.name = !o.name.empty() ? o.name : SafeFolderName(ini.Get("name"));
    if (r.name.empty()) r.name = SafeFolderName(stem);
    if (r.name.empty()) r.name = "song";
    if (!WriteBytes(stage.dir / "song.ini", SongIniText(ini))) {
        r.ok = false;
        r.reason = "cannot write song.ini";
        return r;
    }
    fs::path dest = songs / r.name;
    if (fs::exists(dest, ec)) {
        r.ok = false;
        r.reason = "a song named \"" + r.name + "\" is already in the songs folder (choose another with --name)";
        return r;
    }
    fs::rename(stage.dir, dest, ec);
    if (ec) {
        r.ok = false;
        r.reason = "cannot move the song into place: " + ec.message();
        return r;
    }
    stage.keep = true;
    r.folder = dest.string();
    Report(o, 1.0f, "done");
    return r;
}

}  // namespace songimport
