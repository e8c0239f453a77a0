/*
 * Builds the song browser's list and keeps the player's best scores. SongList::Load gathers story
 * songs, loose song folders and scanned library songs into all_, folds their sort and search keys,
 * and resets sorted_ to an index permutation that Sort orders. Apply then filters sorted_ into
 * order_, the list that Details and Find index into. Sort and SetFilter both end in Apply, so
 * order_ follows the latest sort and filter. SongScores keeps one best score and one best star
 * count per profile, song and complexity, read from and written back to a tab-separated text file.
 */
#include "import/songlist.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>

#include "import/fivelane.h"
#include "import/importer.h"
#include "import/library.h"
#include "platform/stream.h"

namespace fs = std::filesystem;

namespace songimport {

namespace {

// ASCII lowercasing, used for every sort, search and prefix key.
std::string Fold(const std::string& s) {
    std::string out = s;
    for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Reads at most the first 8192 bytes; anything after that is not read.
bool ReadSmall(const fs::path& p, std::string& out) {
    std::ifstream f(p, std::ios::binary);
    if (!f) return false;
    char buf[8192];
    f.read(buf, sizeof buf);
    out.assign(buf, size_t(f.gcount()));
    return true;
}

// Names may hold anything but the separators of the file.
std::string Clean(const std::string& s) {
    std::string out;
    for (char c : s)
        if (c != '\t' && c != '\n' && c != '\r') out += c;
    return out;
}

}  // namespace

// Underscores and dashes become spaces and start a capitalised word, e.g. "river_run-2" becomes
// "River Run 2".
std::string TitleFromFolder(const std::string& folder) {
    std::string t;
    bool up = true;
    for (char c : folder) {
        if (c == '_' || c == '-') {
            t += ' ';
            up = true;
        } else {
            t += up ? char(std::toupper(static_cast<unsigned char>(c))) : c;
            up = false;
        }
    }
    return t;
}

namespace {

// What song.ini tells of a song; what it leaves out keeps its value.
void ReadIni(const SongIni& values, SongEntry& e) {
    e.title = values.Get("name", e.title);
    e.artist = values.Get("artist", e.artist);
    e.style = values.Get("genre", e.style);
    // Clamped to the range 0 to 1e9 before the int conversion, so negative or huge values stay in
    // range.
    e.lengthMs = int(std::clamp(values.Number("song_length", 0), 0.0, 1e9));
    e.previewMs = int(std::clamp(values.Number("preview_start_time", 0), 0.0, 1e9));
}

}  // namespace

void SongList::Load(const std::vector<StorySong>& story, int openLevel, const std::string& storyFolder,
                    const std::string& songsFolder, const std::vector<LibrarySong>* library) {
    all_.clear();
    std::set<std::string> seen;
    for (const StorySong& s : story) {
        // Story songs above the unlocked level are hidden, and a song listed twice appears once.
        if (s.level > openLevel || !seen.insert(s.song).second) continue;
        SongEntry e;
        e.key = "story/" + s.song;
        e.folder = storyFolder + "/" + s.song + "/";
        e.story = true;
        e.storyLevel = s.level;
        e.title = TitleFromFolder(s.song);
        e.artist = "Riff Islands";
        // The content build describes each story song in a song.ini; a pack
        // without one shows the folder's name.
        std::string ini;
        if (ReadSmall(fs::path(e.folder) / "song.ini", ini)) ReadIni(ParseSongIni(ini), e);
        all_.push_back(std::move(e));
    }
    std::error_code ec;
    std::vector<fs::path> dirs;
    // Any error ends the scan without a message, so a missing songs folder gives no own songs.
    for (fs::directory_iterator it(songsFolder, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        // Entries whose names start with a dot are skipped.
        if (name.empty() || name[0] == '.') continue;
        std::error_code e2;
        if (it->is_directory(e2)) dirs.push_back(it->path());
    }
    std::set<std::string> inLibrary;
    if (library)
        for (const LibrarySong& l : *library) inLibrary.insert(fs::path(l.folder).lexically_normal().string());
    for (const fs::path& d : dirs) {
        if (inLibrary.count(d.lexically_normal().string())) continue;
        SongEntry e;
        std::string name = d.filename().string();
        e.key = "own/" + name;
        e.folder = d.string() + "/";
        e.title = name;
        std::string ini;
        // Without a song.ini, the folder name stays the title.
        if (ReadSmall(d / "song.ini", ini)) {
            e.artist.clear();
            ReadIni(ParseSongIni(ini), e);
        }
        all_.push_back(std::move(e));
    }
    if (library) {
        all_.reserve(all_.size() + library->size());
        for (const LibrarySong& l : *library) {
            SongEntry e;
            e.key = "lib/" + l.folder;
            e.folder = l.folder + "/";
            e.library = true;
            e.title = l.title;
            e.artist = l.artist;
            e.album = l.album;
            e.charter = l.charter;
            e.style = l.genre;
            e.lengthMs = l.lengthMs;
            e.previewMs = l.previewMs;
            e.parts = l.parts;
            e.rating = l.rating;
            e.art = l.art;
            e.problem = l.problem;
            e.checked = true;  // the scan has looked at it
            all_.push_back(std::move(e));
        }
    }
    for (SongEntry& e : all_) {
        e.titleKey = Fold(e.title);
        e.artistKey = Fold(e.artist);
        // The fields are joined by newlines, and search words are split on whitespace, so no word
        // can match across two fields.
        e.searchKey = e.titleKey + "\n" + e.artistKey + "\n" + Fold(e.album);
    }
    // sorted_ restarts as 0..n-1, and Sort orders it and then filters again.
    sorted_.resize(all_.size());
    for (size_t i = 0; i < sorted_.size(); ++i) sorted_[i] = i;
    Sort(sort_);
}

void SongList::SetFilter(const SongFilter& filter, std::function<bool(const SongEntry&)> played) {
    filter_ = filter;
    played_ = std::move(played);
    Apply();
}

void SongList::Apply() {
    std::vector<std::string> words;
    {
        // Words are folded and split on whitespace, and every word must occur somewhere in the
        // entry's search key.
        std::istringstream in(Fold(filter_.text));
        for (std::string w; in >> w;) words.push_back(w);
    }
    order_.clear();
    order_.reserve(sorted_.size());
    for (size_t i : sorted_) {
        const SongEntry& e = all_[i];
        bool ok = true;
        for (const std::string& w : words)
            if (e.searchKey.find(w) == std::string::npos) {
                ok = false;
                break;
            }
        if (!ok) continue;
        // The folder filter must be a prefix of the entry's folder string.
        if (!filter_.folder.empty() && e.folder.compare(0, filter_.folder.size(), filter_.folder) != 0) continue;
        // A zero bound is disabled. An entry of unknown length (0) fails any minimum.
        if (filter_.minLengthMs > 0 && e.lengthMs < filter_.minLengthMs) continue;
        if (filter_.maxLengthMs > 0 && e.lengthMs > filter_.maxLengthMs) continue;
        // The part filter tests bit filter_.part of the library's parts mask, so entries from
        // outside the library never pass it.
        if (filter_.part >= 0 && !(e.library && (e.parts >> filter_.part) & 1)) continue;
        // A played filter of -1 shows every entry, 1 keeps played songs, and other values keep
        // unplayed ones. Without a played function, this filter is skipped.
        if (filter_.played >= 0 && played_ && played_(e) != (filter_.played == 1)) continue;
        order_.push_back(i);
    }
}

const SongEntry& SongList::Details(size_t i) {
    // i is a position in the filtered order_, not in all_. Each entry is checked once, on its
    // first request; library entries arrive already checked from the scan.
    SongEntry& e = all_[order_[i]];
    if (e.checked) return e;
    e.checked = true;
    // The first missing file becomes the problem and ends the check.
    for (const char* f : {"notes.mid", "guitar.ogg", "song.ogg"})
        if (!plat::FileExists(e.folder + f)) {
            e.problem = std::string(f) + " is missing";
            return e;
        }
    // Story songs with a length from song.ini skip opening song.ogg. Other entries take their
    // length from song.ogg when none is set.
    if (!e.story || e.lengthMs <= 0) {
        double s = OggSeconds(e.folder + "song.ogg");
        if (s < 0) {
            e.problem = "song.ogg cannot be read";
            return e;
        }
        if (e.lengthMs <= 0) e.lengthMs = int(s * 1000);
    }
    return e;
}

void SongList::Sort(SongSort by) {
    sort_ = by;
    // Keys are folded once at Load: a large library sorts without a copy per comparison.
    std::stable_sort(sorted_.begin(), sorted_.end(), [&](size_t a, size_t b) {
        const SongEntry &x = all_[a], &y = all_[b];
        // Length sorts by length and then by title; Artist sorts by artist and then by title; any
        // other sort uses the title alone.
        if (by == SongSort::Length && x.lengthMs != y.lengthMs) return x.lengthMs < y.lengthMs;
        const std::string& fx = by == SongSort::Artist ? x.artistKey : x.titleKey;
        const std::string& fy = by == SongSort::Artist ? y.artistKey : y.titleKey;
        if (fx != fy) return fx < fy;
        return x.titleKey < y.titleKey;
    });
    Apply();
}

size_t SongList::Find(const std::string& prefix, size_t from) const {
    const std::string p = Fold(prefix);
    const size_t n = order_.size();
    for (size_t k = 0; k < n; ++k) {
        // The search wraps around from 'from'; e.g. from 5 in 8 entries it checks 5, 6, 7, 0 to 4.
        // It returns n when nothing matches, and an empty prefix matches the first entry checked.
        size_t i = (from + k) % n;
        const SongEntry& e = all_[order_[i]];
        if ((sort_ == SongSort::Artist ? e.artistKey : e.titleKey).compare(0, p.size(), p) == 0) return i;
    }
    return n;
}

// --- scores ---

bool SongScores::Load(const std::string& path) {
    best_.clear();
    std::vector<uint8_t> bytes;
    // A missing file counts as an empty, successful load; a file that exists but cannot be read
    // returns false.
    if (!plat::ReadFileBytes(path, bytes)) return !plat::FileExists(path);
    Parse(std::string(bytes.begin(), bytes.end()));
    return true;
}

void SongScores::Parse(const std::string& text) {
    best_.clear();
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::string> f;
        std::string part;
        std::istringstream ls(line);
        while (std::getline(ls, part, '\t')) f.push_back(part);
        // Each line holds profile, song, complexity, score and stars, separated by tabs. A line
        // with another field count, or with an empty profile or song, is skipped.
        if (f.size() != 5 || f[0].empty() || f[1].empty()) continue;
        char* end = nullptr;
        long c = std::strtol(f[2].c_str(), &end, 10);
        long score = std::strtol(f[3].c_str(), nullptr, 10), stars = std::strtol(f[4].c_str(), nullptr, 10);
        // Complexity must be a whole number from 1 to 3. Score and stars are read leniently, but
        // they must be in range.
        if (*end || c < 1 || c > 3 || score < 0 || score > 1000000000 || stars < 0 || stars > 3) continue;
        Record(f[0], f[1], int(c), int(score), int(stars));
    }
}

std::string SongScores::Text() const {
    std::string out;
    for (const auto& [key, b] : best_)
        out += key + "\t" + std::to_string(b.score) + "\t" + std::to_string(b.stars) + "\n";
    return out;
}

bool SongScores::Save(const std::string& path) const {
    std::string t = Text();
    return plat::WriteFileAtomic(path, t.data(), t.size());
}

SongScores::Best SongScores::Get(const std::string& profile, const std::string& song, int complexity) const {
    // Clean strips tabs and line breaks, so the key matches the one Record stored; without a
    // record, a default Best is returned.
    auto it = best_.find(Clean(profile) + "\t" + Clean(song) + "\t" + std::to_string(complexity));
    return it == best_.end() ? Best{} : it->second;
}

bool SongScores::Record(const std::string& profile, const std::string& song, int complexity, int score, int stars) {
    Best& b = best_[Clean(profile) + "\t" + Clean(song) + "\t" + std::to_string(complexity)];
    // Score and stars are kept as separate maxima, so the stored pair can come from different
    // runs; the result tells whether either one improved.
    bool better = score > b.score || stars > b.stars;
    b.score = std::max(b.score, score);
    b.stars = std::max(b.stars, stars);
    return better;
}

}  // namespace songimport
