/*
 * Reads a five-lane guitar part, meaning notes per difficulty, star phrases, tempo changes and
 * section markers, from either a MIDI file or a text chart into one FiveLaneChart, and reads
 * song.ini keys. Both chart readers reset the output and collect notes unsorted. They then sort by
 * tick and fold same-tick notes into chords through SortAndMerge, so each difficulty has at most
 * one entry per tick. Text from any source goes through ToUtf8, which tries UTF-16 by byte order
 * mark, then strict UTF-8, then the single-byte code page. SongIni treats an empty value as
 * missing and keeps the first of duplicate keys.
 */
#include "import/fivelane.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <sstream>

#include "game/midi.h"

namespace songimport {

// Indices outside kEasy..kExpert, negatives included, give "?".
const char* DifficultyName(int d) {
    static const char* names[] = {"Easy", "Medium", "Hard", "Expert"};
    return d >= 0 && d < 4 ? names[d] : "?";
}

namespace {

// The stable sort keeps same-tick notes in file order. Merging ORs the lane bits: lanes 0b00001
// and 0b00100 at tick 480 become one note 0b00101 with the longer sustain. An open note merged
// with a lane note gives a mask that is no single lane, which LaneOf reports as -1, a chord.
void SortAndMerge(std::vector<LaneNote>& v) {
    std::stable_sort(v.begin(), v.end(), [](const LaneNote& a, const LaneNote& b) { return a.tick < b.tick; });
    // Notes at one tick are one chord; its sustain is the longest.
    std::vector<LaneNote> out;
    for (const LaneNote& n : v) {
        if (!out.empty() && out.back().tick == n.tick) {
            out.back().lanes |= n.lanes;
            out.back().length = std::max(out.back().length, n.length);
        } else {
            out.push_back(n);
        }
    }
    v = std::move(out);
}

// Only the start tick orders phrases; overlapping phrases stay as they are.
void SortPhrases(std::vector<Phrase>& v) {
    std::stable_sort(v.begin(), v.end(), [](const Phrase& a, const Phrase& b) { return a.tick < b.tick; });
}

// The cast to unsigned char hands bytes above 0x7F to tolower as the non-negative values it
// requires.
std::string Lower(std::string s) {
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// An all-space string gives an empty result, because a meets b.
std::string Trim(const std::string& s) {
    size_t a = 0, b = s.size();
    while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
    while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
    return s.substr(a, b - a);
}

// Appends one code point as UTF-8 and drops C0 control characters other than tab, newline and
// carriage return. DEL, surrogate halves and values past U+10FFFF become U+FFFD. For example,
// U+00E9 takes the two-byte branch and gives 0xC3 0xA9.
void PutUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x20 && cp != '\t' && cp != '\n' && cp != '\r') return;
    if (cp == 0x7F || (cp >= 0xD800 && cp < 0xE000) || cp > 0x10FFFF) cp = 0xFFFD;
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

// Decodes valid UTF-8; false at the first invalid sequence.
bool DecodeUtf8(const std::string& s, std::string& out) {
    out.clear();
    size_t i = 0;
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        // The continuation count comes from the lead byte: 110xxxxx gives 1, 1110xxxx gives 2,
        // 11110xxx gives 3. A stray continuation byte or a byte of 0xF8 and above gives -1.
        int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        // The check i + extra >= size means the sequence's last byte would lie past the end, so a
        // truncated tail fails the whole decode.
        if (extra < 0 || i + size_t(extra) >= s.size()) return false;
        uint32_t cp = extra == 0 ? c : extra == 1 ? (c & 0x1F) : extra == 2 ? (c & 0x0F) : (c & 0x07);
        for (int k = 1; k <= extra; ++k) {
            unsigned char cc = static_cast<unsigned char>(s[i + size_t(k)]);
            if ((cc >> 6) != 2) return false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        static const uint32_t minimum[] = {0, 0x80, 0x800, 0x10000};
        // A value below the smallest for its length is overlong, for example 0xC0 0x80 decoding to
        // 0. Decoded surrogates are not rejected here; PutUtf8 turns them into U+FFFD.
        if (cp < minimum[extra]) return false;  // overlong
        // Re-encoding through PutUtf8 also drops control characters from otherwise valid input, so
        // the output can be shorter than the input.
        PutUtf8(out, cp);
        i += size_t(extra) + 1;
    }
    return true;
}

}  // namespace

std::string ToUtf8(const std::string& bytes) {
    std::string out;
    auto u16 = [&](bool little) {
        // Starts at 2 to skip the byte order mark; an odd trailing byte is ignored. A high
        // surrogate followed by a low one is combined: D83D DE00 gives 0x10000 + (0x3D << 10) +
        // 0x200 = 0x1F600, and i skips the extra unit.
        for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
            uint32_t a = static_cast<unsigned char>(bytes[i]), b = static_cast<unsigned char>(bytes[i + 1]);
            uint32_t u = little ? (a | (b << 8)) : ((a << 8) | b);
            if (u >= 0xD800 && u < 0xDC00 && i + 3 < bytes.size()) {
                uint32_t c = static_cast<unsigned char>(bytes[i + 2]), d = static_cast<unsigned char>(bytes[i + 3]);
                uint32_t lo = little ? (c | (d << 8)) : ((c << 8) | d);
                if (lo >= 0xDC00 && lo < 0xE000) {
                    PutUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00));
                    i += 2;
                    continue;
                }
            }
            // An unpaired surrogate reaches PutUtf8, which writes U+FFFD for it.
            PutUtf8(out, u);
        }
        return out;
    };
    if (bytes.size() >= 2 && bytes[0] == '\xFF' && bytes[1] == '\xFE') return u16(true);
    if (bytes.size() >= 2 && bytes[0] == '\xFE' && bytes[1] == '\xFF') return u16(false);
    // The UTF-8 byte order mark is stripped when present; input under three bytes never matches it
    // and is taken whole.
    std::string body = bytes.compare(0, 3, "\xEF\xBB\xBF") == 0 ? bytes.substr(3) : bytes;
    if (DecodeUtf8(body, out)) return out;
    // Not UTF-8: the Windows code page most song files made on Windows are
    // in (Latin-1 with typographic quotes, dashes and the euro in 0x80-0x9F).
    static const uint16_t k1252[32] = {0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                       0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD,
                                       0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                       0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};
    // A failed DecodeUtf8 can leave partial output behind, so it is cleared before decoding again
    // byte by byte.
    out.clear();
    for (char c : body) {
        unsigned char u = static_cast<unsigned char>(c);
        // Only 0x80-0x9F go through the table; every other byte is taken as the same code point,
        // so 0xE9 becomes U+00E9.
        PutUtf8(out, u >= 0x80 && u < 0xA0 ? k1252[u - 0x80] : u);
    }
    return out;
}

// --- notes.mid ---

const MidiTrack* FindGuitarPart(const MidiSong& song) {
    // Older files name the part by its first game's track name.
    for (const char* name : {"PART GUITAR", "T1 GEMS"})
        for (const MidiTrack& t : song.tracks)
            if (Trim(t.name) == name) return &t;
    // The outer loop runs over names, so a PART GUITAR track anywhere wins over an earlier T1
    // GEMS. Names are compared after trimming.
    return nullptr;
}

// The switch ranges are built first, so the note pass can test each lane-0 note against them.
bool ReadFiveLaneMidi(const uint8_t* data, size_t size, FiveLaneChart& out, std::string& why) {
    out = FiveLaneChart{};
    MidiSong song;
    if (!ReadMidi(data, size, song, why)) return false;
    const MidiTrack* part = FindGuitarPart(song);
    if (!part) {
        why = "notes.mid has no guitar part (no track named PART GUITAR)";
        return false;
    }
    out.resolution = song.ppqn;
    out.tempos = song.tempos;
    // Open notes are marked two ways: a note one below a difficulty's first
    // lane, or a system-exclusive switch that turns that difficulty's first
    // lane open while it is on.
    std::array<std::vector<std::pair<int64_t, int64_t>>, 4> openRanges;
    // A value of -1 means that difficulty's open switch is currently off.
    std::array<int64_t, 4> openFrom;
    openFrom.fill(-1);
    for (const MidiSysex& x : part->sysex) {
        const std::string& b = x.bytes;
        // 'P' 'S' 0 <kind> <difficulty or 0xFF> <code 1: open> <on/off>
        if (b.size() < 7 || b[0] != 'P' || b[1] != 'S' || b[2] != 0 || b[5] != 1) continue;
        const int diff = static_cast<unsigned char>(b[4]);
        for (int d = 0; d < 4; ++d) {
            // Difficulty 0xFF applies the switch to all four difficulties.
            if (diff != 0xFF && diff != d) continue;
            // A repeated "on" keeps the first start, and an "off" while already off does nothing.
            if (b[6] && openFrom[size_t(d)] < 0) openFrom[size_t(d)] = x.tick;
            if (!b[6] && openFrom[size_t(d)] >= 0) {
                openRanges[size_t(d)].push_back({openFrom[size_t(d)], x.tick});
                openFrom[size_t(d)] = -1;
            }
        }
    }
    // A switch never turned off lasts to INT64_MAX, covering the rest of the track.
    for (int d = 0; d < 4; ++d)
        if (openFrom[size_t(d)] >= 0) openRanges[size_t(d)].push_back({openFrom[size_t(d)], INT64_MAX});
    // Ranges are half-open, so a note at the off tick is not open.
    auto inOpen = [&](int d, int64_t tick) {
        for (auto& [a, b] : openRanges[size_t(d)])
            if (tick >= a && tick < b) return true;
        return false;
    };
    for (const MidiNote& n : TrackNotes(*part)) {
        // One star phrase on pitch 116 is copied to every difficulty.
        if (n.pitch == 116) {
            for (auto& s : out.stars) s.push_back(Phrase{n.tick, n.length});
            continue;
        }
        for (int d = 0; d < 4; ++d) {
            // For Hard the base is 84: pitch 86 gives lane 2, pitch 83 gives lane -1 (open), and
            // pitch 84 gives open only inside a switch range. Pitches outside -1..4 of a base are
            // ignored for that difficulty.
            int lane = n.pitch - (60 + 12 * d);
            if (lane == -1 || (lane == 0 && inOpen(d, n.tick)))
                out.notes[size_t(d)].push_back(LaneNote{n.tick, n.length, kOpenLane});
            else if (lane >= 0 && lane <= 4)
                out.notes[size_t(d)].push_back(LaneNote{n.tick, n.length, uint8_t(1 << lane)});
        }
    }
    // Texts from every track are checked; an empty name from MidiSectionName means the text is not
    // a section.
    for (const MidiTrack& t : song.tracks)
        for (const auto& [tick, text] : t.texts)
            if (std::string name = MidiSectionName(ToUtf8(text)); !name.empty()) out.sections.emplace_back(tick, name);
    // The stable sort keeps same-tick sections in track order.
    std::stable_sort(out.sections.begin(), out.sections.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& v : out.notes) SortAndMerge(v);
    for (auto& v : out.stars) SortPhrases(v);
    return true;
}

// --- notes.chart ---

bool ReadFiveLaneText(const std::string& raw, FiveLaneChart& out, std::string& why) {
    // Resets the output; a size over 32 MiB is refused before any decoding.
    out = FiveLaneChart{};
    if (raw.size() > (32u << 20)) {
        why = "notes.chart is too large";
        return false;
    }
    std::string text = ToUtf8(raw);
    std::istringstream in(text);
    std::string line, section;
    // inBlock is true between a section's braces. Key lines outside braces are ignored, and a
    // chart without a [Song] block fails at the end.
    bool inBlock = false, sawSong = false;
    int lineNo = 0;
    static const std::pair<const char*, int> kSections[] = {
        {"[EasySingle]", kEasy}, {"[MediumSingle]", kMedium}, {"[HardSingle]", kHard}, {"[ExpertSingle]", kExpert}};
    std::vector<std::pair<int64_t, uint32_t>> tempos;
    while (std::getline(in, line)) {
        ++lineNo;
        line = Trim(line);
        if (line.empty()) continue;
        // A header line names the section and closes any open block; the "{" that follows opens
        // it.
        if (line[0] == '[') {
            section = line;
            inBlock = false;
            continue;
        }
        if (line == "{") {
            inBlock = true;
            continue;
        }
        if (line == "}") {
            inBlock = false;
            section.clear();
            continue;
        }
        if (!inBlock) continue;
        size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        std::string key = Trim(line.substr(0, eq)), value = Trim(line.substr(eq + 1));
        // [Song] values are stored under lower-cased keys with quotes removed and cut to 256
        // bytes. Resolution and Offset are also parsed from the unquoted value.
        if (section == "[Song]") {
            sawSong = true;
            // Texts are written in quotes.
            std::string text = value;
            if (text.size() >= 2 && text.front() == '"' && text.back() == '"') text = text.substr(1, text.size() - 2);
            if (text.size() > 256) text.resize(256);
            out.info[Lower(key)] = text;
            if (key == "Resolution") {
                // strtol reads the leading digits, so "192" gives 192. Anything outside 1..100000
                // fails the whole read with the line number.
                long r = std::strtol(value.c_str(), nullptr, 10);
                if (r <= 0 || r > 100000) {
                    why = "notes.chart line " + std::to_string(lineNo) + ": bad Resolution " + value;
                    return false;
                }
                out.resolution = int(r);
            } else if (key == "Offset") {
                // Offset is given in seconds: 0.25 gives 250 ms. A value beyond one hour either
                // way, or NaN (every comparison with it is false), resets to 0.
                out.offsetMs = std::strtod(value.c_str(), nullptr) * 1000.0;
                if (!(out.offsetMs > -3.6e6 && out.offsetMs < 3.6e6)) out.offsetMs = 0;
            }
            continue;
        }
        char* end = nullptr;
        long long tick = std::strtoll(key.c_str(), &end, 10);
        // The key must start with a number from 0 to 2^40; lines with any other key are skipped
        // silently.
        if (end == key.c_str() || tick < 0 || tick > (int64_t(1) << 40)) continue;
        std::istringstream v(value);
        std::string kind;
        v >> kind;
        if (section == "[Events]") {
            // tick = E "section Verse 1" (the quotes are optional)
            if (kind == "E") {
                std::string text;
                std::getline(v, text);
                text = Trim(text);
                if (text.size() >= 2 && text.front() == '"' && text.back() == '"') text = text.substr(1, text.size() - 2);
                // At most 10000 sections are kept.
                if (std::string name = MidiSectionName(text); !name.empty() && out.sections.size() < 10000)
                    out.sections.emplace_back(tick, name);
            }
            continue;
        }
        if (section == "[SyncTrack]") {
            // B gives thousandths of a BPM, turned into microseconds per quarter and rounded:
            // 120000 gives 60e9 / 120000 = 500000. Tempos outside 1..10000 BPM fail the read;
            // other kinds such as TS are ignored.
            if (kind == "B") {
                long long milliBpm = 0;
                v >> milliBpm;
                if (milliBpm < 1000 || milliBpm > 10000000) {
                    why = "notes.chart line " + std::to_string(lineNo) + ": bad tempo " + value;
                    return false;
                }
                tempos.push_back({tick, uint32_t(60000000000.0 / double(milliBpm) + 0.5)});
            }
            continue;
        }
        // Only the four single-guitar sections match; blocks of other parts add nothing.
        for (auto& [name, d] : kSections) {
            if (section != name) continue;
            long long a = -1, b = 0;
            v >> a >> b;
            // A missing sustain stays 0; values are clamped to 0..2^40.
            b = std::clamp<long long>(b, 0, (1ll << 40));
            if (kind == "N" && a >= 0 && a <= 4) {
                out.notes[size_t(d)].push_back(LaneNote{tick, b, uint8_t(1 << a)});
            } else if (kind == "N" && a == 7) {
                out.notes[size_t(d)].push_back(LaneNote{tick, b, kOpenLane});
            } else if (kind == "S" && a == 2) {
                out.stars[size_t(d)].push_back(Phrase{tick, b});
            }
            // Other note kinds (forced, tap) carry no lane of their own.
        }
    }
    if (!sawSong) {
        why = "notes.chart has no [Song] section";
        return false;
    }
    // Pairs sort by tick, then by tempo value at equal ticks.
    std::stable_sort(tempos.begin(), tempos.end());
    for (auto& [tick, us] : tempos) out.tempos.push_back(TempoPoint{tick, us});
    std::stable_sort(out.sections.begin(), out.sections.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    // Guarantees a tempo at tick 0, using 500000 µs (120 BPM) when the chart has none there.
    if (out.tempos.empty() || out.tempos.front().tick > 0) out.tempos.insert(out.tempos.begin(), TempoPoint{0, 500000});
    for (auto& v : out.notes) SortAndMerge(v);
    for (auto& v : out.stars) SortPhrases(v);
    return true;
}

// --- song.ini ---

std::string SongIni::Get(const std::string& key, const std::string& fallback) const {
    // An empty value counts as missing and gives the fallback.
    auto it = values.find(key);
    return it == values.end() || it->second.empty() ? fallback : it->second;
}

// Text with no leading number, NaN, or a magnitude of 1e12 or more gives the fallback; "12abc"
// gives 12.
double SongIni::Number(const std::string& key, double fallback) const {
    std::string s = Get(key);
    if (s.empty()) return fallback;
    char* end = nullptr;
    double v = std::strtod(s.c_str(), &end);
    if (end == s.c_str() || !(v > -1e12 && v < 1e12)) return fallback;
    return v;
}

// Only the first MiB is decoded. Turning CR into LF makes CRLF produce empty lines, which the loop
// skips.
SongIni ParseSongIni(const std::string& bytes) {
    SongIni ini;
    std::string text = ToUtf8(bytes.substr(0, std::min<size_t>(bytes.size(), 1u << 20)));
    for (char& c : text)
        if (c == '\r') c = '\n';  // old Mac line ends too
    std::istringstream in(text);
    std::string line;
    bool inSong = false;
    while (std::getline(in, line)) {
        line = Trim(line);
        if (line.empty() || line[0] == ';' || line[0] == '#') continue;
        if (line[0] == '[') {
            // Headers are compared case-insensitively, and only keys inside [song] are kept.
            inSong = Lower(line) == "[song]";
            continue;
        }
        if (!inSong) continue;
        size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        std::string key = Lower(Trim(line.substr(0, eq)));
        std::string value = Trim(line.substr(eq + 1));
        if (value.size() > 256) {
            // Cut long values at a character boundary.
            size_t cut = 256;
            while (cut > 0 && (static_cast<unsigned char>(value[cut]) & 0xC0) == 0x80) --cut;
            value.resize(cut);
        }
        // The first occurrence of a key wins, and empty keys are dropped.
        if (!key.empty() && !ini.values.count(key)) ini.values[key] = value;
    }
    return ini;
}

// Keys are written in the map's sorted order. Line breaks are removed from values so each entry
// stays on one line when ParseSongIni reads it back.
std::string SongIniText(const SongIni& ini) {
    std::string out = "[song]\n";
    for (auto& [k, v] : ini.values) {
        std::string clean;
        for (char c : v)
            if (c != '\n' && c != '\r') clean += c;
        out += k + " = " + clean + "\n";
    }
    return out;
}

}  // namespace songimport
