// The songs a player can pick in free play: the story's songs whose first
// level is open, and every folder of the songs folder. Opening the list reads
// only each imported song's song.ini; whether a song can really be played
// (chart, music) is found out when it is shown (Details).
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace songimport {

struct LibrarySong;

struct SongEntry {
    std::string key;     // unique and stable: "story/<song>" or "own/<folder>"
    std::string folder;  // the song's folder, ending in '/'
    bool story = false;
    int storyLevel = 0;  // first level of the story with this song
    std::string title, artist, style;
    std::string album, charter;  // library songs
    int lengthMs = 0;
    int previewMs = 0;  // where the preview starts in song.ogg
    bool library = false;  // a five-lane folder of the player's library, played in place
    uint8_t parts = 0;     // library songs: a bit per difficulty their chart has (1 easy .. 8 expert)
    int rating = -1;       // the song's own difficulty rating, -1 when not given
    std::string art;       // album picture, "" when none
    // Lower-cased title and artist, and title, artist and album for search.
    std::string titleKey, artistKey, searchKey;
    // Filled by SongList::Details.
    bool checked = false;
    std::string problem;  // why the song cannot be played; empty when it can
};

enum class SongSort { Title, Artist, Length };

// What the list shows of all it holds. Empty fields let everything through.
struct SongFilter {
    std::string text;    // every word found in the title, artist or album (any case)
    std::string folder;  // only songs whose folder starts with this
    int minLengthMs = 0, maxLengthMs = 0;  // 0: no bound
    int part = -1;                         // library songs with that difficulty (0 easy .. 3 expert)
    int played = -1;                       // 1 played, 0 not yet (needs a predicate), -1 either
};

class SongList {
public:
    struct StorySong {
        std::string song;  // folder under media/songs/
        int level = 0;     // its first level
    };

    // Replaces the list: story songs of levels up to openLevel, then every
    // folder of songsFolder (hidden folders, where imports are made, skipped).
    // Then the songs of the library (a folder listed there is not listed again
    // as an imported one).
    void Load(const std::vector<StorySong>& story, int openLevel, const std::string& storyFolder,
              const std::string& songsFolder, const std::vector<LibrarySong>* library = nullptr);
    // Songs shown (the filter's); Total() counts all.
    size_t Size() const { return order_.size(); }
    size_t Total() const { return all_.size(); }
    // Shows only the songs the filter lets through, in the current order.
    // played tells whether a song has been played (for SongFilter::played).
    void SetFilter(const SongFilter& filter, std::function<bool(const SongEntry&)> played = nullptr);
    const SongFilter& Filter() const { return filter_; }
    // The i-th song in the current order.
    const SongEntry& At(size_t i) const { return all_[order_[i]]; }
    // The same, after checking its files once.
    const SongEntry& Details(size_t i);
    void Sort(SongSort by);
    SongSort SortedBy() const { return sort_; }
    // The first song at or after `from` (wrapping) whose sort field starts
    // with prefix, ignoring case; Size() when none does.
    size_t Find(const std::string& prefix, size_t from = 0) const;

private:
    void Apply();

    std::vector<SongEntry> all_;
    std::vector<size_t> sorted_;  // all, in the sort order
    std::vector<size_t> order_;   // the ones the filter lets through
    SongSort sort_ = SongSort::Title;
    SongFilter filter_;
    std::function<bool(const SongEntry&)> played_;
};

// The story's folder names as titles: "palm_harbour" -> "Palm Harbour".
std::string TitleFromFolder(const std::string& folder);

// Best results of free play, per profile, song and complexity, kept in a
// file of their own next to the profiles (one line per result: profile name,
// song key, complexity, score, stars, separated by tabs).
class SongScores {
public:
    struct Best {
        int score = 0;
        int stars = 0;
    };
    // Reads the file; lines that cannot be read are skipped. A missing file is empty.
    bool Load(const std::string& path);
    // Writes it atomically.
    bool Save(const std::string& path) const;
    Best Get(const std::string& profile, const std::string& song, int complexity) const;
    // Keeps the better score and the more stars; true when either improved.
    bool Record(const std::string& profile, const std::string& song, int complexity, int score, int stars);
    std::string Text() const;
    void Parse(const std::string& text);

private:
    std::map<std::string, Best> best_;  // "profile\tsong\tcomplexity"
};

inline constexpr const char* kSongScoresFile = "SongScores.dat";
inline constexpr const char* kSongsFolder = "songs";

}  // namespace songimport
