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
#include "platform/stream.h"

namespace fs = std::filesystem;

namespace songimport {

namespace {

std::string Fold(const std::string& s) {
    std::string out = s;
    for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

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
    e.lengthMs = int(std::clamp(values.Number("song_length", 0), 0.0, 1e9));
    e.previewMs = int(std::clamp(values.Number("preview_start_time", 0), 0.0, 1e9));
}

}  // namespace

void SongList::Load(const std::vector<StorySong>& story, int openLevel, const std::string& storyFolder,
                    const std::string& songsFolder) {
    all_.clear();
    std::set<std::string> seen;
    for (const StorySong& s : story) {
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
    for (fs::directory_iterator it(songsFolder, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (name.empty() || name[0] == '.') continue;
        std::error_code e2;
        if (it->is_directory(e2)) dirs.push_back(it->path());
    }
    for (const fs::path& d : dirs) {
        SongEntry e;
        std::string name = d.filename().string();
        e.key = "own/" + name;
        e.folder = d.string() + "/";
        e.title = name;
        std::string ini;
        if (ReadSmall(d / "song.ini", ini)) {
            e.artist.clear();
            ReadIni(ParseSongIni(ini), e);
        }
        all_.push_back(std::move(e));
    }
    order_.resize(all_.size());
    for (size_t i = 0; i < order_.size(); ++i) order_[i] = i;
    Sort(sort_);
}

const SongEntry& SongList::Details(size_t i) {
    SongEntry& e = all_[order_[i]];
    if (e.checked) return e;
    e.checked = true;
    for (const char* f : {"notes.mid", "guitar.ogg", "song.ogg"})
        if (!plat::FileExists(e.folder + f)) {
            e.problem = std::string(f) + " is missing";
            return e;
        }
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
    auto field = [&](const SongEntry& e) { return Fold(by == SongSort::Artist ? e.artist : e.title); };
    std::stable_sort(order_.begin(), order_.end(), [&](size_t a, size_t b) {
        const SongEntry &x = all_[a], &y = all_[b];
        if (by == SongSort::Length && x.lengthMs != y.lengthMs) return x.lengthMs < y.lengthMs;
        std::string fx = field(x), fy = field(y);
        if (fx != fy) return fx < fy;
        return Fold(x.title) < Fold(y.title);
    });
}

size_t SongList::Find(const std::string& prefix, size_t from) const {
    const std::string p = Fold(prefix);
    const size_t n = order_.size();
    for (size_t k = 0; k < n; ++k) {
        size_t i = (from + k) % n;
        const SongEntry& e = all_[order_[i]];
        if (Fold(sort_ == SongSort::Artist ? e.artist : e.title).compare(0, p.size(), p) == 0) return i;
    }
    return n;
}

// --- scores ---

bool SongScores::Load(const std::string& path) {
    best_.clear();
    std::vector<uint8_t> bytes;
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
        if (f.size() != 5 || f[0].empty() || f[1].empty()) continue;
        char* end = nullptr;
        long c = std::strtol(f[2].c_str(), &end, 10);
        long score = std::strtol(f[3].c_str(), nullptr, 10), stars = std::strtol(f[4].c_str(), nullptr, 10);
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
    auto it = best_.find(Clean(profile) + "\t" + Clean(song) + "\t" + std::to_string(complexity));
    return it == best_.end() ? Best{} : it->second;
}

bool SongScores::Record(const std::string& profile, const std::string& song, int complexity, int score, int stars) {
    Best& b = best_[Clean(profile) + "\t" + Clean(song) + "\t" + std::to_string(complexity)];
    bool better = score > b.score || stars > b.stars;
    b.score = std::max(b.score, score);
    b.stars = std::max(b.stars, stars);
    return better;
}

}  // namespace songimport
