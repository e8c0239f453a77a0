/*
 * Holds practice mode's bookkeeping. It derives a beat length from a chart and cuts the song into
 * sections, from its markers or into four-bar pieces. It turns a run of sections into a pass with
 * a lead-in bar and count-in clicks, and finds sections by time or name. NextSpeed ramps the
 * practice speed after each pass, and BestSpeeds keeps the highest speed per profile, song and
 * section in a tab-separated text file.
 */
#include "game/practice.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <sstream>

#include "platform/stream.h"

namespace practice {

namespace {

std::string Lower(std::string s) {
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Tabs and line ends would cut a line of the file in the wrong place.
std::string OneField(const std::string& s) {
    std::string out = s;
    for (char& c : out)
        if (c == '\t' || c == '\n' || c == '\r') c = ' ';
    return out;
}

}  // namespace

Meter MeterOf(const TMidiFile& chart) {
    Meter m;
    if (chart.PPQN > 0) {
        // This is the time of tick PPQN, one quarter note in; 150..3000 ms per quarter is 400..20
        // bpm, and outside that beatMs keeps its default.
        const double q = chart.TicksToMsExact(int64_t(chart.PPQN));
        // A tempo no one plays to (under 20 or over 400 bpm) is read as 120.
        if (q >= 150 && q <= 3000) m.beatMs = q;
    }
    m.beatsPerBar = std::clamp(chart.BeatsPerBar, 1, 16);
    return m;
}

std::vector<Section> MakeSections(const std::vector<TMidiSection>& markers, int songMs, const Meter& meter) {
    std::vector<Section> out;
    if (songMs <= 0) return out;
    const double bar = std::max(1.0, meter.BarMs());
    std::vector<TMidiSection> m;
    for (const TMidiSection& s : markers)
        if (s.StartTime >= 0 && s.StartTime < songMs) m.push_back(s);
    std::stable_sort(m.begin(), m.end(), [](const TMidiSection& a, const TMidiSection& b) {
        return a.StartTime < b.StartTime;
    });
    for (size_t i = 0; i < m.size(); ++i) {
        // Of several markers at one time the last names the section.
        if (i + 1 < m.size() && m[i + 1].StartTime == m[i].StartTime) continue;
        Section s;
        s.name = m[i].name;
        s.startMs = m[i].StartTime;
        out.push_back(s);
    }
    if (out.empty()) {
        // The small epsilon keeps an exact multiple from gaining a bar: 40000 ms of 2000 ms bars
        // gives 20 bars, cut at bars 0, 4, 8, 12 and 16.
        const int bars = int(std::ceil(double(songMs) / bar - 1e-9));
        for (int b = 0; b < bars; b += 4) {
            // The last piece takes what is left when that is short.
            if (b > 0 && bars - b < 2) break;
            Section s;
            s.startMs = int(std::lround(b * bar));
            s.firstBar = b + 1;
            out.push_back(s);
        }
    } else if (out.front().startMs > 0) {
        // Markers that begin more than a bar in get an unnamed section from 0 before them; a first
        // marker within the first bar is moved back to 0 instead.
        if (double(out.front().startMs) > bar) {
            Section s;
            s.startMs = 0;
            s.firstBar = 1;
            out.insert(out.begin(), s);
        } else {
            out.front().startMs = 0;
        }
    }
    // Every branch above leaves the first start at 0, so the sections tile 0..songMs.
    for (size_t i = 0; i < out.size(); ++i) out[i].endMs = i + 1 < out.size() ? out[i + 1].startMs : songMs;
    return out;
}

size_t SectionAt(const std::vector<Section>& sections, double ms) {
    // The scan relies on ascending starts and returns the last section starting at or before ms,
    // or 0 when ms is earlier than all of them.
    size_t at = 0;
    for (size_t i = 0; i < sections.size(); ++i)
        if (double(sections[i].startMs) <= ms) at = i;
    return at;
}

Pass MakePass(const std::vector<Section>& sections, size_t first, size_t last, const Meter& meter) {
    if (sections.empty()) return Pass{};
    last = std::min(last, sections.size() - 1);
    first = std::min(first, last);
    return MakePassMs(sections[first].startMs, sections[last].endMs, meter);
}

Pass MakePassMs(int fromMs, int toMs, const Meter& meter) {
    Pass p;
    p.fromMs = std::max(0, fromMs);
    p.toMs = std::max(p.fromMs, toMs);
    p.leadInMs = std::max(0, int(std::lround(double(p.fromMs) - meter.BarMs())));
    // The count-in clicks on the beats of that bar, counted back from the
    // section's start, so they fall on the song's own beat.
    for (int k = meter.beatsPerBar; k >= 1; --k) {
        const double t = double(p.fromMs) - k * meter.beatMs;
        // For example, fromMs 1000 with 500 ms beats in 4/4 gives a lead-in of 0. Beats at -1000
        // and -500 fall before it, so the count-in is 0 and 500. The half-ms slack admits a beat
        // that lands on a rounded lead-in.
        if (t >= double(p.leadInMs) - 0.5) p.countIn.push_back(std::max(t, 0.0));
    }
    return p;
}

bool SectionsForSeconds(const std::vector<Section>& sections, double fromS, double toS, size_t& first, size_t& last) {
    if (sections.empty() || !std::isfinite(fromS) || !std::isfinite(toS)) return false;
    const double from = fromS * 1000.0, to = toS * 1000.0;
    const double end = double(sections.back().endMs);
    if (from < 0 || to <= from || from >= end || to > end + 1000.0) return false;
    first = SectionAt(sections, from);
    // Taking the section one ms before the end keeps a range that ends exactly on a section's
    // start from including that section; ends up to a second past the song are allowed and
    // clamped.
    last = SectionAt(sections, std::min(to, end) - 1.0);
    return true;
}

std::vector<std::string> NumberedNames(const std::vector<Section>& sections) {
    std::map<std::string, int> count, seen;
    for (const Section& s : sections)
        if (!s.name.empty()) ++count[Lower(s.name)];
    std::vector<std::string> out;
    for (const Section& s : sections) {
        std::string n = s.name;
        // Repeated names, counted regardless of case, get running numbers in order: Chorus,
        // chorus, Verse become Chorus 1, chorus 2, Verse.
        if (!n.empty() && count[Lower(n)] > 1) n += " " + std::to_string(++seen[Lower(n)]);
        out.push_back(n);
    }
    return out;
}

bool SectionByName(const std::vector<Section>& sections, const std::string& name, size_t& index) {
    const std::string want = Lower(name);
    if (want.empty()) return false;
    const std::vector<std::string> names = NumberedNames(sections);
    for (size_t i = 0; i < sections.size(); ++i)
        if (Lower(names[i]) == want || Lower(sections[i].name) == want) {
            index = i;
            return true;
        }
    return false;
}

bool Clean(const PassResult& r, int cleanAt) { return r.notes > 0 && r.accuracy >= cleanAt; }

int NextSpeed(int speed, const PassResult& r, const Ramp& ramp) {
    if (!ramp.on) return speed;
    const int lo = std::min(ramp.lo, ramp.hi), hi = std::max(ramp.lo, ramp.hi);
    const int step = 5;
    // A pass with nothing to judge says nothing about the player.
    if (r.notes == 0) return speed;
    // For example, speed 100 goes to 105 after a clean pass and to 95 otherwise, then is held
    // within the ramp's bounds, which may be given in either order.
    const int next = Clean(r, ramp.cleanAt) ? speed + step : speed - step;
    return std::clamp(next, lo, hi);
}

std::string SectionKey(const std::vector<Section>& sections, size_t i) {
    if (i >= sections.size()) return {};
    return std::to_string(i) + ":" + OneField(sections[i].name);
}

// --- best speeds ---

bool BestSpeeds::Load(const std::string& path) {
    best_.clear();
    std::vector<uint8_t> bytes;
    // A missing file counts as an empty table and succeeds; one that exists but cannot be read
    // fails.
    if (!plat::ReadFileBytes(path, bytes)) return !plat::FileExists(path);
    Parse(std::string(bytes.begin(), bytes.end()));
    return true;
}

void BestSpeeds::Parse(const std::string& text) {
    best_.clear();
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::vector<std::string> f;
        std::string part;
        std::istringstream ls(line);
        while (std::getline(ls, part, '\t')) f.push_back(part);
        // A game without a profile keeps its speeds under the empty name.
        if (f.size() != 4 || f[1].empty() || f[2].empty()) continue;
        char* end = nullptr;
        const long speed = std::strtol(f[3].c_str(), &end, 10);
        // The speed must be a whole number in 1..1000 with nothing after it; Record keeps the
        // highest of duplicate lines.
        if (end == f[3].c_str() || *end || speed < 1 || speed > 1000) continue;
        Record(f[0], f[1], f[2], int(speed));
    }
}

std::string BestSpeeds::Text() const {
    std::string out;
    for (const auto& [key, speed] : best_) out += key + "\t" + std::to_string(speed) + "\n";
    return out;
}

bool BestSpeeds::Save(const std::string& path) const {
    const std::string t = Text();
    return plat::WriteFileAtomic(path, t.data(), t.size());
}

int BestSpeeds::Get(const std::string& profile, const std::string& song, const std::string& section) const {
    auto it = best_.find(OneField(profile) + "\t" + OneField(song) + "\t" + OneField(section));
    return it == best_.end() ? 0 : it->second;
}

bool BestSpeeds::Record(const std::string& profile, const std::string& song, const std::string& section, int speed) {
    // A missing key is created at 0, so the first positive speed counts as better; an equal speed
    // returns false.
    int& b = best_[OneField(profile) + "\t" + OneField(song) + "\t" + OneField(section)];
    const bool better = speed > b;
    b = std::max(b, speed);
    return better;
}

}  // namespace practice
