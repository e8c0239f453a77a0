/*
 * Imports a song into the songs folder. A song folder, or a chart given as a file, is read and
 * converted by ReadSongFolder; the audio, a new notes.mid and song.ini are written into a hidden
 * staging folder named with the process id, and that folder is renamed to a free song name only at
 * the end. Every failure path leaves Staging::keep false, so its destructor removes the partial
 * folder. Other MIDI files go to ImportMidiInto, and .zip files to ImportZip. PrepareInPlace runs
 * the same reading and conversion but writes nothing, returning the chart bytes and the stem
 * paths.
 */
#include "import/importer.h"

#include <signal.h>
#include <unistd.h>
#include <vorbis/vorbisfile.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "audio.h"
#include "import/library.h"
#include "import/midiimport.h"
#include "import/stems.h"

namespace fs = std::filesystem;

namespace songimport {

namespace {

// Reads a whole file of at most `cap` bytes; a larger one is refused before
// anything is read.
bool ReadCapped(const fs::path& p, uintmax_t cap, std::string& out, std::string& why) {
    // A missing file or a directory fails at file_size before anything is opened. The size in the
    // message is shifted down to whole MiB, so 20.5 MiB reads as "20 MB".
    std::error_code ec;
    const std::string name = p.filename().string();
    uintmax_t size = fs::file_size(p, ec);
    if (ec) {
        why = "cannot read " + name;
        return false;
    }
    if (size > cap) {
        why = name + " is too large (" + std::to_string(size >> 20) + " MB)";
        return false;
    }
    std::ifstream f(p, std::ios::binary);
    if (!f) {
        why = "cannot read " + name;
        return false;
    }
    out.assign(size_t(size), '\0');
    f.read(out.data(), std::streamsize(size));
    // Trims to what was actually read, in case the file shrank after its size was taken.
    out.resize(size_t(f.gcount()));
    return true;
}

// The stream is checked after close, so a failed open, write or flush all return false.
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
    // dir stays empty until ImportOne sets it, and the destructor skips an empty path.
    fs::path dir;
    bool keep = false;
    ~Staging() {
        if (!keep && !dir.empty()) {
            std::error_code ec;
            fs::remove_all(dir, ec);
        }
    }
};

// The progress callback is optional, and f runs from 0 to 1.
void Report(const ImportOptions& o, float f, const std::string& what) {
    if (o.progress) o.progress(f, what);
}

// An Ogg Vorbis file of one or two channels is copied as it is; anything
// else (other types, more channels, which the game folds as it plays) is
// written again as one.
bool PlaysAsItIs(const Stem& s) {
    std::ifstream f(s.path, std::ios::binary);
    char head[64] = {};
    f.read(head, sizeof head);
    // The first page holds the identification header: its channel count
    // follows the packet type, "vorbis" and the version.
    const int channels = static_cast<unsigned char>(head[28 + 11]);
    return std::string(head, 4) == "OggS" && std::string(head + 28, 7) == "\x01vorbis" && (channels == 1 || channels == 2);
}

// Writes the stems as guitar.ogg and song.ogg into dir, leadInMs later.
bool WriteAudio(const std::vector<Stem>& stems, const fs::path& dir, double musicSeconds, double leadInMs,
                std::string& why) {
    std::vector<Stem> lead, backing;
    // Stems named "guitar" form the lead; every other stem goes to the backing.
    for (const Stem& s : stems) (s.name == "guitar" ? lead : backing).push_back(s);
    // The backing's rate (the first backing stem's) is the song's; a lone
    // guitar keeps its own.
    const int rate = !backing.empty() ? backing.front().rate : !lead.empty() ? lead.front().rate : songs::kRate;
    auto write = [&](const std::vector<Stem>& part, int partRate, const char* out) {
        // A plain copy needs exactly one stem, no lead-in and a playable Ogg; anything else goes
        // through MixStems, which also applies the lead-in.
        if (part.size() == 1 && leadInMs <= 0 && PlaysAsItIs(part[0])) {
            std::error_code ec;
            fs::copy_file(part[0].path, dir / out, ec);
            if (ec) why = "cannot copy " + fs::path(part[0].path).filename().string() + ": " + ec.message();
            return !ec;
        }
        return MixStems(part, (dir / out).string(), partRate, leadInMs, musicSeconds, why);
    };
    // Short-circuits: song.ogg is not written once guitar.ogg fails.
    return write(lead, lead.empty() ? rate : lead.front().rate, "guitar.ogg") && write(backing, rate, "song.ogg");
}

// Checks the stems belong together; musicSeconds gets the song's length.
bool CheckStems(const std::vector<Stem>& stems, double& musicSeconds, std::string& why) {
    if (stems.empty()) {
        why = "the folder has no audio (guitar, song or other stems as .ogg, .opus, .mp3, .flac or .wav)";
        return false;
    }
    double longest = 0, shortest = 1e30;
    std::string longName, shortName;
    for (const Stem& s : stems) {
        const std::string name = fs::path(s.path).filename().string();
        if (s.Seconds() > longest) longest = s.Seconds(), longName = name;
        if (s.Seconds() < shortest) shortest = s.Seconds(), shortName = name;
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
    // The longest stem sets the music length passed on to the conversion.
    musicSeconds = longest;
    return true;
}

}  // namespace

// song.ini is optional and capped at 1 MiB; a chart is capped at 16 MiB. notes.mid is used before
// notes.chart when both exist.
bool ReadSongFolder(const std::string& folder, SongFolder& out, std::string& why) {
    out = SongFolder{};
    FolderFiles files(folder);
    std::string bytes;
    if (std::string ini = files.Find("song.ini"); !ini.empty()) {
        if (!ReadCapped(ini, 1u << 20, bytes, why)) return false;
        out.ini = ParseSongIni(bytes);
    }
    if (std::string mid = files.Find("notes.mid"); !mid.empty()) {
        if (!ReadCapped(mid, 16u << 20, bytes, why)) return false;
        if (!ReadFiveLaneMidi(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), out.chart, why)) {
            // Prefixes "notes.mid: " unless the message already starts with it.
            if (why.rfind("notes.mid", 0) != 0) why = "notes.mid: " + why;
            return false;
        }
    } else if (std::string chart = files.Find("notes.chart"); !chart.empty()) {
        if (!ReadCapped(chart, 16u << 20, bytes, why)) return false;
        if (!ReadFiveLaneText(bytes, out.chart, why)) return false;
        // What the chart says of the song, where song.ini does not.
        static const std::pair<const char*, const char*> kFields[] = {
            {"name", "name"},   {"artist", "artist"}, {"charter", "charter"},
            {"album", "album"}, {"genre", "genre"},   {"year", "year"}};
        // Chart fields fill only values song.ini leaves empty, so song.ini wins.
        for (auto& [from, to] : kFields) {
            auto it = out.chart.info.find(from);
            if (it != out.chart.info.end() && !it->second.empty() && out.ini.Get(to).empty())
                out.ini.values[to] = ToUtf8(it->second);
        }
    } else {
        why = "the folder has no chart (notes.mid or notes.chart)";
        return false;
    }
    if (!FindStems(files, out.stems, why)) return false;
    AddNamedStem(files, "song", out.chart.info.count("musicstream") ? out.chart.info.at("musicstream") : "",
                 out.stems);
    AddNamedStem(files, "guitar", out.chart.info.count("guitarstream") ? out.chart.info.at("guitarstream") : "",
                 out.stems);
    if (!CheckStems(out.stems, out.musicSeconds, why)) return false;
    // A missing or negative threshold becomes -1, a third of a beat; a fractional value is
    // truncated, so 95.7 gives 95.
    const double cutoff = out.ini.Number("sustain_cutoff_threshold", -1);
    // The music length in milliseconds makes the conversion leave out notes at or after the end of
    // the audio.
    if (!ConvertFiveLane(out.chart, out.ini.Number("delay", 0), out.musicSeconds * 1000.0, out.conversion, why,
                         cutoff >= 0 ? int64_t(cutoff) : -1))
        return false;
    return true;
}

// With only Easy and Expert charted, this gives "complexities from Easy (thinned), Expert
// (thinned), Expert", then one line each for lead-in and dropped notes when present.
std::string ConversionNotes(const Conversion& conv) {
    std::string notes = "complexities from";
    for (int c = 0; c < 3; ++c)
        notes += std::string(c ? ", " : " ") + DifficultyName(conv.source[size_t(c)]) +
                 (conv.thinned[size_t(c)] ? " (thinned)" : "");
    if (conv.leadInMs > 0) notes += "\n" + std::to_string(long(std::lround(conv.leadInMs))) + " ms of lead-in added";
    if (conv.droppedEarly) notes += "\n" + std::to_string(conv.droppedEarly) + " notes before the music left out";
    if (conv.droppedLate) notes += "\n" + std::to_string(conv.droppedLate) + " notes after the music left out";
    return notes;
}

namespace {

// r is returned with its reason on any failure. ini receives the folder's values so ImportOne can
// write them.
ImportResult ImportFolder(const fs::path& src, const fs::path& stage, const ImportOptions& o, SongIni& ini,
                          ImportResult r) {
    Report(o, 0.1f, "chart");
    SongFolder song;
    if (!ReadSongFolder(src.string(), song, r.reason)) return r;
    ini = song.ini;
    Report(o, 0.3f, "audio");
    // The audio is shifted by the same lead-in that moved the chart, keeping notes and music
    // aligned.
    if (!WriteAudio(song.stems, stage, song.musicSeconds, song.conversion.leadInMs, r.reason)) return r;
    Report(o, 0.8f, "chart");
    if (!smf::WriteFile((stage / "notes.mid").string(), song.conversion.song)) {
        r.reason = "cannot write notes.mid";
        return r;
    }
    const Conversion& conv = song.conversion;
    r.notes = ConversionNotes(conv);
    // song_length includes the lead-in and is truncated to whole milliseconds.
    const double musicMs = song.musicSeconds * 1000.0 + conv.leadInMs;
    ini.values["song_length"] = std::to_string(long(musicMs));
    // The delay and sustain threshold are already applied in the written chart.
    ini.values.erase("delay");  // resolved into the chart
    ini.values.erase("sustain_cutoff_threshold");
    // A preview start of 30000 with a 1200 ms lead-in becomes 31200; an absent preview stays
    // absent.
    if (conv.leadInMs > 0 && ini.Number("preview_start_time", -1) >= 0)
        ini.values["preview_start_time"] = std::to_string(long(ini.Number("preview_start_time", 0) + conv.leadInMs));
    // Lists the source difficulty behind each of the three complexities, in order.
    ini.values["difficulties"] = std::string(DifficultyName(conv.source[0])) + "," + DifficultyName(conv.source[1]) +
                                 "," + DifficultyName(conv.source[2]);
    r.ok = true;
    return r;
}

// Imports left half-written by a game or tool that was stopped: their
// process is gone.
void RemoveStaleStaging(const fs::path& songs) {
    std::error_code ec;
    for (fs::directory_iterator it(songs, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.rfind(".import-", 0) != 0 && name.rfind(".unzip-", 0) != 0) continue;
        // The pid is parsed after the first '-'; strtol stops at the serial's dash, so
        // ".import-123-4" gives 123.
        const long pid = std::strtol(name.c_str() + name.find('-') + 1, nullptr, 10);
        // Signal 0 only tests whether the process exists. The folder is removed only on ESRCH, so
        // folders of running processes, or ones the check is not permitted for, are kept.
        if (pid > 0 && ::kill(pid_t(pid), 0) != 0 && errno == ESRCH) {
            std::error_code e2;
            fs::remove_all(it->path(), e2);
        }
    }
}

// A folder name for the song that no song of the folder has yet: its title,
// then with the artist, then numbered.
std::string FreeName(const fs::path& songs, const std::string& title, const std::string& artist) {
    // If "Song" is taken and the artist is "X", this tries "Song (X)", then "Song (X) 2" up to
    // 9999. It returns empty when every name is taken.
    std::error_code ec;
    std::string base = SafeFolderName(title);
    if (base.empty()) base = "song";
    if (!fs::exists(songs / base, ec)) return base;
    if (!artist.empty()) {
        std::string withArtist = SafeFolderName(title + " (" + artist + ")");
        if (!withArtist.empty() && !fs::exists(songs / withArtist, ec)) return withArtist;
        base = withArtist.empty() ? base : withArtist;
    }
    for (int n = 2; n < 10000; ++n) {
        std::string numbered = SafeFolderName(base + " " + std::to_string(n));
        if (!fs::exists(songs / numbered, ec)) return numbered;
    }
    return "";
}

}  // namespace

// Returns -1 when the file cannot be opened or its total time is negative; ov_clear runs only
// after a successful open.
double OggSeconds(const std::string& path) {
    OggVorbis_File vf;
    if (ov_fopen(path.c_str(), &vf) != 0) return -1;
    double s = ov_time_total(&vf, -1);
    ov_clear(&vf);
    return s >= 0 ? s : -1;
}

// Control and reserved characters become '_': "AC/DC: Live?" gives "AC_DC_ Live_". Leading dots
// and spaces are stripped, so "." and ".." become empty, and trailing spaces and dots are stripped
// too.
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

namespace {

// A song folder or a MIDI file into the songs folder (no archives).
ImportResult ImportOne(const fs::path& src, const fs::path& songs, const ImportOptions& o) {
    ImportResult r;
    std::error_code ec;
    if (fs::is_directory(src, ec)) {
        // A song folder inside the songs folder is already imported.
        fs::path a = fs::weakly_canonical(src, ec), b = fs::weakly_canonical(songs, ec);
        if (a.parent_path() == b) {
            r.reason = "the folder is already in the songs folder";
            return r;
        }
    }
    Staging stage;
    // The process id plus a per-process counter keeps staging names apart across threads and
    // processes. Any leftover with the same name is removed first.
    static std::atomic<unsigned> serial{0};
    stage.dir = songs / (".import-" + std::to_string(::getpid()) + "-" + std::to_string(++serial));
    fs::remove_all(stage.dir, ec);
    if (!fs::create_directory(stage.dir, ec)) {
        r.reason = "cannot write in the songs folder " + songs.string();
        return r;
    }
    SongIni ini;
    Report(o, 0.0f, "reading");
    fs::path folder = src;
    // Only .mid, .midi and .chart files are accepted. A .chart, or a MIDI file with a guitar part,
    // is imported as its containing folder, so the audio and song.ini beside it are used.
    if (!fs::is_directory(src, ec)) {
        std::string ext = src.extension().string();
        for (char& ch : ext) ch = char(std::tolower(static_cast<unsigned char>(ch)));
        if (ext != ".mid" && ext != ".midi" && ext != ".chart") {
            r.reason = "not a song folder, a MIDI file or a .zip: " + src.string();
            return r;
        }
        // A chart of the five-lane format given as a file is its folder.
        MidiSong song;
        std::string why;
        // A .chart short-circuits, so the MIDI reader runs only for .mid and .midi.
        if (ext == ".chart" || (ReadMidiFile(src.string(), song, why) && FindGuitarPart(song)))
            folder = src.parent_path().empty() ? fs::path(".") : src.parent_path();
    }
    if (fs::is_directory(folder, ec)) {
        r = ImportFolder(folder, stage.dir, o, ini, r);
    } else {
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
    }
    // Returning here drops the staging folder through Staging's destructor.
    if (!r.ok) return r;

    fs::path named = folder;
    // A path with a trailing separator has no filename, so "Songs/My Song/" takes "My Song" from
    // its parent path.
    std::string stem = named.has_filename() ? named.filename().string() : named.parent_path().filename().string();
    // A MIDI file imported directly is named by its file stem.
    if (!fs::is_directory(folder, ec)) stem = src.stem().string();
    if (ini.Get("name").empty()) ini.values["name"] = stem;
    if (!WriteBytes(stage.dir / "song.ini", SongIniText(ini))) {
        r.ok = false;
        r.reason = "cannot write song.ini";
        return r;
    }
    // An explicit name must be free; unlike generated names, it is never numbered.
    if (!o.name.empty()) {
        r.name = o.name;
        if (fs::exists(songs / r.name, ec)) {
            r.ok = false;
            r.reason = "a song named \"" + r.name + "\" is already in the songs folder";
            return r;
        }
    } else {
        r.name = FreeName(songs, ini.Get("name"), ini.Get("artist"));
        // Falls back to the stem only when every title-based name is taken.
        if (r.name.empty()) r.name = FreeName(songs, stem, "");
    }
    fs::path dest = songs / r.name;
    // Setting keep after a successful rename stops the destructor from deleting the finished song.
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

}  // namespace

// Writes nothing: the chart is returned as bytes and the stems by their original paths. The
// lead-in is rounded to milliseconds, and the caller must delay the audio by it.
bool PrepareInPlace(const std::string& folder, TInPlaceSong& out, std::string& why) {
    out = TInPlaceSong{};
    SongFolder song;
    if (!ReadSongFolder(folder, song, why)) return false;
    out.chart = smf::Write(song.conversion.song);
    for (const Stem& s : song.stems) {
        if (s.name == "guitar")
            out.guitar = s.path;
        else
            out.backing.push_back(s.path);
    }
    out.leadInMs = uint32_t(std::lround(song.conversion.leadInMs));
    return true;
}

// Checks run in order: the source exists, the name is valid, the songs folder exists, stale
// staging is cleared, then the source is dispatched.
ImportResult Import(const std::string& source, const std::string& songsFolder, const ImportOptions& o) {
    ImportResult r;
    std::error_code ec;
    fs::path src(source);
    if (!fs::exists(src, ec)) {
        r.reason = "no such file or folder: " + source;
        return r;
    }
    // The name must pass through SafeFolderName unchanged, so "a/b" (which becomes "a_b") is
    // refused.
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
    RemoveStaleStaging(songs);
    std::string ext = src.extension().string();
    for (char& ch : ext) ch = char(std::tolower(static_cast<unsigned char>(ch)));
    // Only a file ending in .zip goes to ImportZip; a folder named "x.zip" is imported as a
    // folder.
    if (ext == ".zip" && !fs::is_directory(src, ec)) return ImportZip(src.string(), songsFolder, o);
    return ImportOne(src, songs, o);
}

}  // namespace songimport
