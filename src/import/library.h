// The player's song library: folders of songs in the five-lane format, kept
// wherever the player keeps them and played where they are. A scan walks the
// library folders, reads what each song folder says of itself (song.ini, or
// the chart's own texts) and keeps it in a cache file of the player's data
// folder, so the next start lists thousands of songs without opening them:
// a folder is read again only when its fingerprint (the names, sizes and
// modification times of its files) has changed.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace songimport {

struct LibrarySong {
    std::string folder;  // full path, no trailing '/'
    uint64_t fingerprint = 0;
    std::string title, artist, album, charter, genre;
    int lengthMs = 0;
    int previewMs = 0;
    uint8_t parts = 0;  // a bit per difficulty the chart has (1 easy .. 8 expert)
    int rating = -1;    // song.ini's guitar difficulty (0..6), -1 when not given
    std::string art;    // the folder's album picture, "" when none
    std::string problem;  // why it cannot be played; "" when it can
};

// The library's cache file in the player's data folder.
inline constexpr const char* kLibraryCacheFile = "library.cache";
// The library folders: settings.ini's `library_folders` (paths separated by
// '|'); unset, the `songs` folder of the data folder. The game's own
// imports (the songs folder) are listed there already and not scanned.
inline constexpr const char* kLibraryFoldersKey = "library_folders";

// The fingerprint of a folder's files; 0 when it cannot be read.
uint64_t FolderFingerprint(const std::string& folder);

// Reads one song folder's description (the chart is read for its parts; the
// audio is only measured). False when the folder holds no chart.
bool DescribeSongFolder(const std::string& folder, uint64_t fingerprint, LibrarySong& out);

class LibraryCache {
public:
    // A missing or unreadable file is an empty cache; lines that cannot be
    // read are skipped.
    void Load(const std::string& path);
    bool Save(const std::string& path) const;
    void Parse(const std::string& text);
    std::string Text() const;
    // Folders the scan that wrote the file walked (for the next one's progress bar).
    size_t folders = 0;
    const LibrarySong* Find(const std::string& folder) const;
    void Put(const LibrarySong& song);
    const std::vector<LibrarySong>& Songs() const { return songs_; }
    void Clear() {
        folders = 0;
        songs_.clear();
        index_.clear();
    }

private:
    std::vector<LibrarySong> songs_;
    std::unordered_map<std::string, size_t> index_;
};

struct ScanProgress {
    std::atomic<size_t> foldersSeen{0};  // folders walked so far
    std::atomic<size_t> songsRead{0};    // song folders read (not from the cache)
    std::atomic<bool> stop{false};       // set to end the scan early
};

// Walks the library folders (recursively, hidden folders skipped) and returns
// every song folder found: from the cache when its fingerprint is the same,
// read afresh otherwise. Songs no longer there are dropped.
std::vector<LibrarySong> ScanLibrary(const std::vector<std::string>& roots, const LibraryCache& cache,
                                     ScanProgress* progress = nullptr);

// A scan on a worker thread: the game polls it each frame and takes the
// result when it is done; nothing of the game is touched from the worker.
class LibraryScan {
public:
    ~LibraryScan();
    // Starts walking roots with the cache file at cachePath (read first and
    // written at the end).
    void Start(std::vector<std::string> roots, std::string cachePath);
    bool Running() const { return state_ == 1; }
    // Asks a running scan to give up soon (it then finishes with what it has
    // found and writes no cache).
    void Cancel() { progress_.stop = true; }
    // Finished, its songs not taken yet.
    bool Done() const { return state_ == 2; }
    // Folders walked so far, and the number the last scan walked (0 when not
    // known): a progress bar's two ends.
    size_t Seen() const { return progress_.foldersSeen; }
    size_t Expected() const { return expected_; }
    // The songs of a finished scan (once).
    std::vector<LibrarySong> Take();

private:
    std::thread worker_;
    std::atomic<int> state_{0};  // 0 idle, 1 walking, 2 finished
    ScanProgress progress_;
    std::atomic<size_t> expected_{0};
    std::mutex lock_;
    std::vector<LibrarySong> result_;
};

// The library folders as settings.ini keeps them, and back.
std::vector<std::string> SplitFolders(const std::string& value);
std::string JoinFolders(const std::vector<std::string>& folders);

}  // namespace songimport
