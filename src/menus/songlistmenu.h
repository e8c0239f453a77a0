// Free play ("window_songlist"): every song the player has opened in the
// story, every imported song and every song of the player's library (found
// by a scan in the background, with a progress bar), with its best results
// per difficulty. A song is chosen with the mouse or the arrow keys; typing
// narrows the list to the songs whose title, artist or album hold every word
// typed (Escape clears it). Selecting one plays its
// music as a preview, and a difficulty button plays it on the neck like a
// story level. Results go to SongScores.dat, never to the story's progress.
#pragma once
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "game/inplace.h"
#include "gui/controls.h"
#include "gui/dialog.h"
#include "import/songlist.h"
#include "platform/gfx.h"
#include "platform/sound.h"

struct TLevelStat;
using TLevelStatRef = std::shared_ptr<TLevelStat>;

// An import running on a worker thread; the window polls it each frame.
struct TSongImportJob {
    std::atomic<float> progress{0};
    std::atomic<bool> done{false};
    std::mutex lock;
    std::string stage;  // what it does now
    bool ok = false;
    std::string message;  // the song's name, or why it failed
    // A library song made ready to play: its key, the complexity chosen and
    // its chart and stems.
    std::string playKey;
    int playComplexity = 0;
    uint64_t playFingerprint = 0;  // of the folder when it was read
    TInPlaceSongRef inPlace;
};

class TSongListMenu : public TDialog {
public:
    static constexpr int Button_BACK_ID = 1;
    static constexpr int Button_EASY_ID = 2;  // and medium 3, hard 4
    static constexpr int Button_SORT_TITLE_ID = 5;
    static constexpr int Button_SORT_ARTIST_ID = 6;
    static constexpr int Button_SORT_LENGTH_ID = 7;
    static constexpr int Button_IMPORT_ID = 8;
    static constexpr int Button_RESCAN_ID = 9;
    static constexpr int Button_FOLDERS_ID = 10;
    static constexpr int Button_FILTER_ID = 11;
    static constexpr int Button_PRACTICE_ID = 12;
    static constexpr int kRows = 10;
    static constexpr int kRowsTop = 160;
    static constexpr int kRowHeight = 27;
    // Under the rows: what the chosen library song's folder says of it (album
    // picture, charter, difficulty, the chart's levels), then the line of the
    // import, the search and the scan.
    static constexpr int kDetailsTop = kRowsTop + kRows * kRowHeight + 4;
    static constexpr int kStatusTop = 488;

    songimport::SongList List;
    songimport::SongScores Scores;
    size_t First = 0;  // the row shown at the top
    size_t Selected = 0;
    std::string Search;  // typed: the list shows the songs whose title, artist or album hold every word
    // Which songs "Show" lets through: all, not played, played, under three
    // minutes, three or more, charts with an Expert part, then one library
    // folder each.
    int Shown = 0;
    std::weak_ptr<TButtonWidget> ShownButton;
    // The album picture of the song chosen (a library song's, when its folder has one).
    std::string ArtPath;
    plat::ImageRef Art;
    plat::SoundRef PreviewSound;
    plat::ChannelRef Preview;
    // Import: a path typed (or dropped) after pressing "Import", then Enter.
    // "Folders": the library folders the same way ('|' between them; a
    // folder dropped is added), saved to settings.ini and scanned.
    bool TypingPath = false;
    bool TypingFolders = false;
    std::string Path;
    std::shared_ptr<TSongImportJob> Job;
    std::string Status;  // the last import's outcome

    TSongListMenu();
    ~TSongListMenu() override;
    int AddedToManager() override;
    int Update(float f) override;
    // Letters (and Space) jump to songs; up and down choose the row.
    bool TakesTyping() const override { return true; }
    int NavCommand(int cmd) override;
    int Draw() override;
    int DePress(int id) override;
    int SetHided(int flag) override;

    // Reads the songs folder and the scores again.
    void Refresh();
    // Walks the library folders again in the background (the list stays usable).
    void Rescan();
    // Keeps these as the library folders and scans them (a scan of the old
    // ones is given up).
    void SetLibraryFolders(const std::string& typed);
    // Shows the songs the search and "Show" let through.
    void ApplySearch();
    // The next of what "Show" offers.
    void NextShown();
    void Select(size_t row);
    // What the chosen library song's folder says of it, under the rows.
    void DrawDetails();
    void StopPreview();
    // Starts importing a song folder or a MIDI file into the songs folder.
    void StartImport(const std::string& source);
    // Plays a song (a library song's chart is converted first, in the
    // background, unless it was a moment ago).
    void Play(const songimport::SongEntry& e, int complexity, TInPlaceSongRef inPlace = nullptr);
};
using TSongListMenuRef = std::shared_ptr<TSongListMenu>;

// Opens the song list (from the main menu), or shows it again after a song.
TSongListMenuRef ShowSongList();
// Where the list's "back" leads (the main menu sets it to itself when it is
// registered). Unset: the list just closes.
void SetSongListBack(std::function<void()> back);
// Whether the level being played was started from the song list.
bool FreePlayRunning();
// A free-play song has ended: its result goes to SongScores.dat (a new best
// marks the stat a high score) before the results window opens. Nothing for
// a story level.
void RecordFreePlayResult(const TLevelStatRef& stat);
// The results window's way back after a free-play song.
void ReturnToSongList();
