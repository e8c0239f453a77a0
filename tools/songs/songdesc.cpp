/*
 * Reads song descriptions: lines of "key = value", where '#' starts a comment, are parsed into a
 * SongDesc with range checks, and any failure gives a message naming the line. LoadSongDesc reads
 * the file, takes the song's name from the file name and then calls ParseSongDesc. A key given
 * twice keeps its last value, and a form line replaces the whole form. Fields set before a failing
 * line stay changed in out.
 */
#include <cctype>
#include <fstream>
#include <sstream>

#include "song.h"

namespace songs {

namespace {
std::string Trim(const std::string& s) {
    size_t a = 0, b = s.size();
    while (a < b && std::isspace((unsigned char)s[a])) ++a;
    while (b > a && std::isspace((unsigned char)s[b - 1])) --b;
    return s.substr(a, b - a);
}
std::string Lower(std::string s) {
    for (char& c : s) c = char(std::tolower((unsigned char)c));
    return s;
}
int DefaultBars(const std::string& type) {
    if (type == "intro" || type == "outro" || type == "bridge" || type == "pre") return 4;
    return 8;
}
// The letter maps to its pitch class, then each '#' adds and each 'b' subtracts a semitone,
// wrapped into 0–11: "Cb" gives 11 and "f#" gives 6. Any other character, or a mode missing from
// the list, fails, while no mode at all means major. root and mode are written before the mode
// check, so they change even when it fails.
bool ParseKey(const std::string& v, int& root, std::string& mode) {
    std::istringstream is(v);
    std::string note, m;
    is >> note >> m;
    if (note.empty()) return false;
    static const int base[7] = {9, 11, 0, 2, 4, 5, 7};  // a b c d e f g
    char c = char(std::tolower((unsigned char)note[0]));
    if (c < 'a' || c > 'g') return false;
    int pc = base[c - 'a'];
    for (size_t i = 1; i < note.size(); ++i) {
        if (note[i] == '#')
            ++pc;
        else if (note[i] == 'b')
            --pc;
        else
            return false;
    }
    root = (pc % 12 + 12) % 12;
    mode = m.empty() ? "major" : Lower(m);
    static const char* known[] = {"major", "minor", "dorian", "mixolydian", "phrygian", "harmonic", "blues"};
    for (const char* k : known)
        if (mode == k) return true;
    return false;
}
}  // namespace

bool ParseSongDesc(const std::string& text, SongDesc& out, std::string& err) {
    std::istringstream in(text);
    std::string line;
    int lineNo = 0;
    bool haveStyle = false, haveTempo = false, haveForm = false;
    while (std::getline(in, line)) {
        ++lineNo;
        auto hash = line.find('#');
        if (hash != std::string::npos) line = line.substr(0, hash);
        line = Trim(line);
        if (line.empty()) continue;
        auto eq = line.find('=');
        if (eq == std::string::npos) {
            err = "line " + std::to_string(lineNo) + ": expected key = value";
            return false;
        }
        std::string key = Lower(Trim(line.substr(0, eq)));
        std::string val = Trim(line.substr(eq + 1));
        if (key == "title") {
            out.title = val;
        } else if (key == "style") {
            out.style = Lower(val);
            haveStyle = true;
        } else if (key == "tempo") {
            try {
                // A value stod cannot read becomes 0 and fails the 40–240 check, and NaN fails
                // because both comparisons are false. stod reads a leading number, so "120 bpm" is
                // accepted as 120.
                out.tempo = std::stod(val);
            } catch (...) {
                out.tempo = 0;
            }
            if (!(out.tempo >= 40 && out.tempo <= 240)) {
                err = "line " + std::to_string(lineNo) + ": tempo must be 40 to 240";
                return false;
            }
            haveTempo = true;
        } else if (key == "key") {
            if (!ParseKey(val, out.keyRoot, out.mode)) {
                err = "line " + std::to_string(lineNo) + ": bad key '" + val + "'";
                return false;
            }
        } else if (key == "form") {
            std::istringstream fs(val);
            std::string tok;
            out.form.clear();
            while (fs >> tok) {
                SectionSpec s;
                auto colon = tok.find(':');
                s.type = Lower(tok.substr(0, colon));
                s.bars = DefaultBars(s.type);
                // A token is type or type:bars. "verse:12" gives 12 bars and "chorus" gets its
                // default of 8; "solo:x", "intro:0" and anything above 64 bars fail the check
                // below.
                if (colon != std::string::npos) {
                    try {
                        s.bars = std::stoi(tok.substr(colon + 1));
                    } catch (...) {
                        s.bars = 0;
                    }
                }
                static const char* types[] = {"intro", "verse", "pre", "chorus", "solo", "bridge", "outro", "loop"};
                bool ok = false;
                for (const char* t : types) ok = ok || s.type == t;
                if (!ok || s.bars < 1 || s.bars > 64) {
                    err = "line " + std::to_string(lineNo) + ": bad section '" + tok + "'";
                    return false;
                }
                out.form.push_back(s);
            }
            // An empty form value leaves the form empty and haveForm false, which fails the final
            // check.
            haveForm = !out.form.empty();
        } else if (key == "seed") {
            try {
                out.seed = std::stoull(val);
            } catch (...) {
                err = "line " + std::to_string(lineNo) + ": bad seed";
                return false;
            }
        } else if (key == "variant") {
            try {
                out.variant = std::stoi(val);
            } catch (...) {
                out.variant = -1;
            }
            if (out.variant < 0 || out.variant > 9) {
                err = "line " + std::to_string(lineNo) + ": variant must be 0 to 9";
                return false;
            }
        } else if (key == "loop") {
            // There is no range check here: an unreadable loop value becomes 0 without an error.
            try {
                out.loopBars = std::stoi(val);
            } catch (...) {
                out.loopBars = 0;
            }
        } else {
            err = "line " + std::to_string(lineNo) + ": unknown key '" + key + "'";
            return false;
        }
    }
    if (!haveStyle || !haveTempo || !haveForm) {
        err = "style, tempo and form are required";
        return false;
    }
    if (out.mode.empty()) out.mode = "major";
    return true;
}

// The name is the file name without directories, up to its first dot: "songs/my.song.song" gives
// "my". Parse errors get the path prepended, and an empty title falls back to the name.
bool LoadSongDesc(const std::string& path, SongDesc& out, std::string& err) {
    std::ifstream f(path, std::ios::binary);
    if (!f) {
        err = "cannot read " + path;
        return false;
    }
    std::stringstream ss;
    ss << f.rdbuf();
    auto slash = path.find_last_of("/\\");
    std::string base = path.substr(slash == std::string::npos ? 0 : slash + 1);
    auto dot = base.find('.');
    out.name = base.substr(0, dot);
    if (!ParseSongDesc(ss.str(), out, err)) {
        err = path + ": " + err;
        return false;
    }
    if (out.title.empty()) out.title = out.name;
    return true;
}

}  // namespace songs
