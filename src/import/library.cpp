/*
 * Turns library folders into a list of songs and keeps that list in a cache file.
 * FolderFingerprint hashes a folder's file names, sizes and modification times. DescribeSongFolder
 * reads song.ini, the chart, the stems and the album art into a LibrarySong. ScanLibrary walks the
 * roots depth-first and reuses a cached LibrarySong whenever the folder's path and fingerprint
 * both match. LibraryScan runs that walk on a worker thread: it loads the cache, scans, saves a
 * fresh cache unless the walk was stopped, then moves state_ from 1 to 2 so Take can hand the
 * result over once.
 */
#include "import/library.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "import/fivelane.h"
#include "import/stems.h"
#include "platform/stream.h"

namespace fs = std::filesystem;

namespace songimport {

namespace {

// Parse drops any text whose first line does not begin with this, so changing it makes every
// folder be read again; after a tab the same line carries the walked-folder count.
constexpr const char* kCacheHeader = "riffislands library 1";

// Folds the value's eight bytes into h, lowest byte first, with the 64-bit FNV prime.
uint64_t Mix(uint64_t h, uint64_t v) {
    // FNV-1a over the value's bytes.
    for (int i = 0; i < 8; ++i) {
        h ^= (v >> (8 * i)) & 0xFF;
        h *= 1099511628211ull;
    }
    return h;
}

// The length is mixed after the bytes, so one line of "ab" then "c" hashes differently from "a"
// then "bc".
uint64_t Mix(uint64_t h, const std::string& s) {
    for (unsigned char c : s) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return Mix(h, s.size());
}

// Drops tabs and line breaks so no field can add a column or split a line of the cache text.
std::string Clean(const std::string& s) {
    std::string out;
    for (char c : s)
        if (c != '\t' && c != '\n' && c != '\r') out += c;
    return out;
}

// False only when the file cannot be opened; out ends at the bytes actually read, so it may be
// shorter than the cap.
bool ReadHead(const std::string& path, size_t cap, std::string& out) {
    std::ifstream f(path, std::ios::binary | std::ios::ate);
    if (!f) return false;
    // As much as the file holds, never more than the cap: a scan reads
    // thousands of small files, and a buffer the size of the cap for each
    // (zeroed, mapped and unmapped) was most of its time.
    const std::streamoff size = f.tellg();
    f.seekg(0);
    out.assign(size_t(std::clamp<std::streamoff>(size, 0, std::streamoff(cap))), '\0');
    f.read(out.data(), std::streamsize(out.size()));
    out.resize(size_t(f.gcount()));
    return true;
}

}  // namespace

// Only regular files count (stat follows links); the lines are sorted so the directory's listing
// order cannot change the hash.
uint64_t FolderFingerprint(const std::string& folder) {
    std::vector<std::string> lines;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        struct stat st;
        if (::stat(it->path().c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        lines.push_back(it->path().filename().string() + "\t" + std::to_string(st.st_size) + "\t" +
                        std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec));
    }
    if (ec) return 0;
    std::sort(lines.begin(), lines.end());
    uint64_t h = 1469598103934665603ull;
    for (const std::string& l : lines) h = Mix(h, l);
    // A hash of 0 becomes 1, so 0 still means unreadable, and Parse can reject 0 fingerprints.
    return h ? h : 1;
}

bool DescribeSongFolder(const std::string& folder, uint64_t fingerprint, LibrarySong& out) {
    out = LibrarySong{};
    out.folder = folder;
    out.fingerprint = fingerprint;
    out.title = fs::path(folder).filename().string();
    FolderFiles files(folder);
    const std::string mid = files.Find("notes.mid"), chartPath = files.Find("notes.chart");
    // Without notes.mid or notes.chart the folder is not a song and is left out of the list.
    if (mid.empty() && chartPath.empty()) return false;

    SongIni ini;
    std::string bytes;
    if (std::string p = files.Find("song.ini"); !p.empty() && ReadHead(p, 1u << 20, bytes)) ini = ParseSongIni(bytes);
    // A folder of the game's own (an imported song: its song.ini says which
    // parts its levels came from) is listed with the imported songs.
    if (!mid.empty() && !ini.Get("difficulties").empty() && !files.Find("guitar.ogg").empty() &&
        !files.Find("song.ogg").empty())
        return false;
    FiveLaneChart chart;
    std::string why;
    bool read = false;
    std::error_code ec;
    // When a folder has both charts, notes.mid is the one read.
    const std::string chartFile = !mid.empty() ? mid : chartPath;
    if (fs::file_size(chartFile, ec) > (16u << 20)) {
        why = fs::path(chartFile).filename().string() + " is too large";
    } else if (ReadHead(chartFile, 16u << 20, bytes)) {
        read = !mid.empty() ? ReadFiveLaneMidi(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), chart, why)
                            : ReadFiveLaneText(bytes, chart, why);
    } else {
        why = "cannot read " + fs::path(chartFile).filename().string();
    }
    // The chart's own texts only fill keys song.ini leaves empty.
    for (const char* key : {"name", "artist", "album", "charter", "genre"})
        if (ini.Get(key).empty() && chart.info.count(key)) ini.values[key] = ToUtf8(chart.info[key]);
    out.title = ini.Get("name", out.title);
    out.artist = ini.Get("artist");
    out.album = ini.Get("album");
    // With no charter key, the older frets key is used.
    out.charter = ini.Get("charter", ini.Get("frets"));
    out.genre = ini.Get("genre");
    out.previewMs = int(std::clamp(ini.Number("preview_start_time", 0), 0.0, 1e9));
    const double rating = ini.Number("diff_guitar", -1);
    // A missing value gives the default -1, which fails the test; anything outside 0..99 also
    // becomes -1.
    out.rating = rating >= 0 && rating <= 99 ? int(rating) : -1;
    // One bit per difficulty: a chart with only easy and expert gives 1|8 = 9.
    for (int d = 0; d < 4; ++d)
        if (chart.Has(d)) out.parts |= uint8_t(1 << d);
    // Only the first problem is kept: an unreadable chart, then an empty guitar part, then missing
    // audio; the song is still listed, with the reason.
    if (!read) {
        out.problem = why;
    } else if (!out.parts) {
        out.problem = "the guitar part has no notes";
    }
    std::vector<Stem> stems;
    if (!FindStems(files, stems, why)) {
        if (out.problem.empty()) out.problem = why;
    } else {
        // Also adds any stems the chart names by its musicstream or guitarstream texts.
        AddNamedStem(files, "song", chart.info.count("musicstream") ? chart.info["musicstream"] : "", stems);
        AddNamedStem(files, "guitar", chart.info.count("guitarstream") ? chart.info["guitarstream"] : "", stems);
        if (stems.empty() && out.problem.empty()) out.problem = "the folder has no audio";
    }
    double seconds = 0;
    for (const Stem& s : stems) seconds = std::max(seconds, s.Seconds());
    // song.ini's song_length wins; otherwise the longest stem is used, so a 183.4 s stem gives
    // 183400.
    out.lengthMs = int(std::clamp(ini.Number("song_length", seconds * 1000.0), 0.0, 1e9));
    for (const char* art : {"album.png", "album.jpg", "album.jpeg"})
        if (std::string p = files.Find(art); !p.empty()) {
            out.art = p;
            break;
        }
    return true;
}

// --- cache ---

void LibraryCache::Put(const LibrarySong& song) {
    // A folder already cached is overwritten in its slot, keeping the order; a new one is appended
    // and its index recorded.
    auto it = index_.find(song.folder);
    if (it != index_.end()) {
        songs_[it->second] = song;
        return;
    }
    index_[song.folder] = songs_.size();
    songs_.push_back(song);
}

const LibrarySong* LibraryCache::Find(const std::string& folder) const {
    auto it = index_.find(folder);
    // The pointer points into songs_, so it is only good until a later Put appends.
    return it == index_.end() ? nullptr : &songs_[it->second];
}

std::string LibraryCache::Text() const {
    std::string out = std::string(kCacheHeader) + "\t" + std::to_string(folders) + "\n";
    for (const LibrarySong& s : songs_) {
        char fp[20];
        // Sixteen zero-padded hex digits, followed by twelve more fields, thirteen in all.
        std::snprintf(fp, sizeof fp, "%016llx", static_cast<unsigned long long>(s.fingerprint));
        out += std::string(fp) + "\t" + Clean(s.folder) + "\t" + Clean(s.title) + "\t" + Clean(s.artist) + "\t" +
               Clean(s.album) + "\t" + Clean(s.charter) + "\t" + Clean(s.genre) + "\t" + std::to_string(s.lengthMs) +
               "\t" + std::to_string(s.previewMs) + "\t" + std::to_string(s.parts) + "\t" + std::to_string(s.rating) +
               "\t" + Clean(s.art) + "\t" + Clean(s.problem) + "\n";
    }
    return out;
}

void LibraryCache::Parse(const std::string& text) {
    Clear();
    std::istringstream in(text);
    std::string line;
    // Another version: everything is read again.
    if (!std::getline(in, line) || line.compare(0, std::strlen(kCacheHeader), kCacheHeader) != 0) return;
    if (line.size() > std::strlen(kCacheHeader) + 1)
        folders = size_t(std::strtoul(line.c_str() + std::strlen(kCacheHeader) + 1, nullptr, 10));
    std::vector<std::string> f;
    while (std::getline(in, line)) {
        f.clear();
        size_t a = 0;
        // Empty fields are kept: "a\t\tb" splits into three, so a song with no artist still has
        // thirteen fields.
        for (;;) {
            size_t b = line.find('\t', a);
            f.push_back(line.substr(a, b == std::string::npos ? std::string::npos : b - a));
            if (b == std::string::npos) break;
            a = b + 1;
        }
        // The folder is the key: read as it is written (a carriage return a
        // Windows editor added is no part of it), so two lines never become one
        // only when written again.
        if (f.size() != 13) continue;
        f[1] = Clean(f[1]);
        if (f[1].empty()) continue;
        LibrarySong s;
        char* end = nullptr;
        // The whole field must be hex and nonzero; trailing text or 0 skips the line.
        s.fingerprint = std::strtoull(f[0].c_str(), &end, 16);
        if (*end || !s.fingerprint) continue;
        s.folder = f[1];
        s.title = f[2];
        s.artist = f[3];
        s.album = f[4];
        s.charter = f[5];
        s.genre = f[6];
        // Numbers are clamped to what Text can write: parts to four bits (0..15), rating to
        // -1..99.
        s.lengthMs = int(std::clamp(std::strtol(f[7].c_str(), nullptr, 10), 0L, 1000000000L));
        s.previewMs = int(std::clamp(std::strtol(f[8].c_str(), nullptr, 10), 0L, 1000000000L));
        s.parts = uint8_t(std::clamp(std::strtol(f[9].c_str(), nullptr, 10), 0L, 15L));
        s.rating = int(std::clamp(std::strtol(f[10].c_str(), nullptr, 10), -1L, 99L));
        s.art = f[11];
        s.problem = f[12];
        // Put replaces by folder, so when a folder appears twice, the later line wins.
        Put(s);
    }
}

void LibraryCache::Load(const std::string& path) {
    std::vector<uint8_t> bytes;
    if (!plat::ReadFileBytes(path, bytes)) {
        Clear();
        return;
    }
    Parse(std::string(bytes.begin(), bytes.end()));
}

bool LibraryCache::Save(const std::string& path) const {
    std::string t = Text();
    return plat::WriteFileAtomic(path, t.data(), t.size());
}

// --- scan ---

std::vector<LibrarySong> ScanLibrary(const std::vector<std::string>& roots, const LibraryCache& cache,
                                     ScanProgress* progress) {
    // Roots are pushed in order and popped from the back, so the last root is walked first.
    std::vector<LibrarySong> found;
    std::vector<fs::path> stack;
    for (const std::string& r : roots)
        if (!r.empty()) stack.push_back(fs::path(r));
    std::unordered_map<std::string, bool> seen;
    while (!stack.empty()) {
        if (progress && progress->stop) break;
        fs::path dir = stack.back();
        stack.pop_back();
        std::error_code ec;
        fs::path real = fs::weakly_canonical(dir, ec);
        // Canonical paths stop symbolic-link loops and folders reached by two routes.
        if (ec || !seen.emplace(real.string(), true).second) continue;  // a link back up, or met twice
        if (progress) ++progress->foldersSeen;
        bool hasChart = false;
        std::vector<fs::path> subs;
        for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
            const std::string name = it->path().filename().string();
            // Names starting with '.' are skipped, both folders and files.
            if (name.empty() || name[0] == '.') continue;
            std::error_code e2;
            if (it->is_directory(e2)) {
                subs.push_back(it->path());
            } else if (name.size() >= 9) {
                std::string lower = name;
                for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
                if (lower == "notes.mid" || lower == "notes.chart") hasChart = true;
            }
        }
        // Deeper folders in name order.
        std::sort(subs.rbegin(), subs.rend());
        for (fs::path& s : subs) stack.push_back(std::move(s));
        if (!hasChart) continue;
        const std::string folder = dir.string();
        const uint64_t fp = FolderFingerprint(folder);
        // Only folders found on this walk reach the result, so songs that have gone drop out of
        // the next cache.
        if (const LibrarySong* known = cache.Find(folder); known && known->fingerprint == fp) {
            found.push_back(*known);
            continue;
        }
        LibrarySong song;
        // False for folders without a chart and for the game's own imported songs.
        if (!DescribeSongFolder(folder, fp, song)) continue;
        found.push_back(std::move(song));
        if (progress) ++progress->songsRead;
    }
    return found;
}

// The worker uses this object's members, so it is stopped and joined before they go.
LibraryScan::~LibraryScan() {
    progress_.stop = true;
    if (worker_.joinable()) worker_.join();
}

void LibraryScan::Start(std::vector<std::string> roots, std::string cachePath) {
    if (Running()) return;
    // A finished worker not yet taken is joined here; assigning to a joinable std::thread would
    // terminate the program.
    if (worker_.joinable()) worker_.join();
    progress_.foldersSeen = 0;
    progress_.songsRead = 0;
    progress_.stop = false;
    state_ = 1;
    worker_ = std::thread([this, roots = std::move(roots), cachePath = std::move(cachePath)] {
        LibraryCache cache;
        cache.Load(cachePath);
        // The count the last scan walked, kept as the progress bar's far end.
        expected_ = cache.folders;
        std::vector<LibrarySong> songs = ScanLibrary(roots, cache, &progress_);
        // A stopped walk keeps the old cache file, but its partial songs are still published and
        // state_ still reaches 2.
        if (!progress_.stop) {
            LibraryCache fresh;
            fresh.folders = progress_.foldersSeen;
            for (const LibrarySong& s : songs) fresh.Put(s);
            fresh.Save(cachePath);
        }
        {
            std::lock_guard<std::mutex> g(lock_);
            result_ = std::move(songs);
        }
        // Set only after result_ is stored under the lock, so Done and Take never see a
        // half-written result.
        state_ = 2;
    });
}

std::vector<LibrarySong> LibraryScan::Take() {
    // Returns empty until the scan has finished; afterwards state_ is 0, so a second call is also
    // empty.
    if (state_ != 2) return {};
    if (worker_.joinable()) worker_.join();
    state_ = 0;
    std::lock_guard<std::mutex> g(lock_);
    return std::move(result_);
}

std::vector<std::string> SplitFolders(const std::string& value) {
    std::vector<std::string> out;
    size_t a = 0;
    // Using <= lets an empty last piece be read and ended; pieces are trimmed of spaces, and empty
    // or repeated ones are dropped: "a | b|a||" gives a and b.
    while (a <= value.size()) {
        size_t b = value.find('|', a);
        if (b == std::string::npos) b = value.size();
        std::string f = value.substr(a, b - a);
        while (!f.empty() && f.back() == ' ') f.pop_back();
        while (!f.empty() && f.front() == ' ') f.erase(f.begin());
        if (!f.empty() && std::find(out.begin(), out.end(), f) == out.end()) out.push_back(f);
        a = b + 1;
    }
    return out;
}

std::string JoinFolders(const std::vector<std::string>& folders) {
    std::string out;
    for (const std::string& f : folders) {
        // Empty paths and paths containing '|' are left out, since SplitFolders could not read
        // them back as one folder.
        if (f.empty() || f.find('|') != std::string::npos) continue;
        out += (out.empty() ? "" : "|") + f;
    }
    return out;
}

}  // namespace songimport
