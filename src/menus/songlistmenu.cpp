/*
 * The song list window: it lists the story's songs, imported songs and the songs found in the
 * library folders, narrows them by typed search and the "Show" choice, sorts them by a clicked
 * column, previews the selected song's audio and starts a free-play level or practice for it. Two
 * kinds of work run on detached threads: the library scan held in TheLibrary, and one Job at a
 * time that imports a song or converts a library song's chart. Update polls both each frame and
 * takes their results. Play removes the window while the level runs, and ShowSongList brings it
 * back to the same song through LastSort and LastKey. RecordFreePlayResult stores the level's
 * result under PlayingKey and PlayingComplexity, which StartFreePlay sets.
 */
#include "menus/songlistmenu.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <utility>

#include "base/comfort.h"
#include "base/globals.h"
#include "base/settings.h"
#include "data/strings.h"
#include "fx/bindings.h"
#include "game/level.h"
#include "gui/layout.h"
#include "import/importer.h"
#include "import/library.h"
#include "import/stems.h"
#include "menus/menusound.h"
#include "menus/practice.h"
#include "menus/profiles.h"
#include "menus/storymenu.h"
#include "platform/clock.h"
#include "platform/input.h"
#include "platform/pixmap.h"
#include "platform/stream.h"
#include "platform/text.h"

namespace {

// The one list window. It is held weakly, so ShowSongList reuses it while something still owns it
// and otherwise makes a new one.
std::weak_ptr<TSongListMenu> Window;
// The song being played from the list, for its result.
std::string PlayingKey;
// The complexity is 1, 2 or 3, taken from the easy, medium and hard buttons.
int PlayingComplexity = 0;
// What the list showed when a song started, to come back to it.
songimport::SongSort LastSort = songimport::SongSort::Title;
// Refresh and ApplySearch fall back to this key when the list has no rows, so a remade window
// selects the song that was played.
std::string LastKey;
// Where "back" leads.
std::function<void()> Back;

// The library: scanned in the background whenever the list is made and on
// "Rescan"; what the last scan found.
struct Library {
    // It is started by Rescan, and Update reads it through Done and Take.
    songimport::LibraryScan scan;
    // These songs are filled from the cache file when empty, and replaced by each scan's result.
    std::vector<songimport::LibrarySong> songs;
    bool restart = false;  // the folders changed while a scan ran: its result is stale
};
// The library is a function-local static, so a scan keeps running and its result survives while
// the window is destroyed and made again.
Library& TheLibrary() {
    static Library lib;
    return lib;
}

// Falls back to the default songs folder, so the "Show" choices always hold at least one folder.
std::vector<std::string> LibraryFolders() {
    std::vector<std::string> folders = songimport::SplitFolders(settings::LibraryFolders);
    if (folders.empty()) folders.push_back(songimport::kSongsFolder);
    return folders;
}

// The list's columns: title, artist, style, length, best results (x from the window's left).
constexpr float kColumns[] = {30, 270, 420, 515, 600};
// The columns a click on their name sorts by, in SongSort's order.
constexpr int kSortColumn[] = {0, 1, 3};

// What "Show" offers before the library's folders.
enum ShownKind { kShowAll, kShowNotPlayed, kShowPlayed, kShowShort, kShowLong, kShowExpert, kShowFolders };
// Three minutes is 180000 ms. "Short" takes up to 179999 ms and "Long" from 180000 ms, so a song
// with a length falls in exactly one of them.
constexpr int kShortMs = 3 * 60 * 1000;

// The side of the album picture drawn under the list.
constexpr int kArtSide = 48;

// A song folder's album picture made small: read only when it is a PNG of
// sensible size (players' folders hold pictures of every size), and shrunk
// by averaging so a big picture keeps no texture bigger than it is drawn.
plat::ImageRef AlbumThumb(const std::string& path) {
    std::vector<uint8_t> bytes;
    std::error_code ec;
    // On failure, file_size with an error code returns the largest value, so the 8 MiB test
    // rejects it too. A failed read also gives null.
    if (std::filesystem::file_size(path, ec) > (8u << 20) || ec || !plat::ReadFileBytes(path, bytes)) return nullptr;
    // The PNG's own width and height, before a pixel is decoded.
    if (bytes.size() < 24) return nullptr;
    // Reads a big-endian 32-bit word. In a PNG, bytes 16..19 and 20..23 hold the IHDR width and
    // height.
    auto be32 = [&](size_t at) {
        return uint32_t(bytes[at]) << 24 | uint32_t(bytes[at + 1]) << 16 | uint32_t(bytes[at + 2]) << 8 | bytes[at + 3];
    };
    // A zero or more-than-4096 side is rejected before any pixel is decoded.
    if (be32(16) == 0 || be32(20) == 0 || be32(16) > 4096 || be32(20) > 4096) return nullptr;
    plat::PixmapRef pm = plat::DecodePng(bytes.data(), bytes.size());
    if (!pm) return nullptr;
    auto out = std::make_shared<plat::Pixmap>(kArtSide, kArtSide);
    for (int y = 0; y < kArtSide; ++y)
        for (int x = 0; x < kArtSide; ++x) {
            // Each output pixel averages its box of source pixels. For width 300: x=0 takes 0..5,
            // x=1 takes 6..11, and x=47 takes 293..299. For width 20, the max makes each box one
            // pixel wide, so a small picture is enlarged by repeating pixels.
            const int x0 = x * pm->width / kArtSide, x1 = std::max(x0 + 1, (x + 1) * pm->width / kArtSide);
            const int y0 = y * pm->height / kArtSide, y1 = std::max(y0 + 1, (y + 1) * pm->height / kArtSide);
            uint64_t sum[4] = {0, 0, 0, 0};
            for (int sy = y0; sy < y1; ++sy)
                for (int sx = x0; sx < x1; ++sx) {
                    const uint32_t p = pm->At(sx, sy);
                    sum[0] += uint64_t(plat::PixA(p));
                    sum[1] += uint64_t(plat::PixR(p));
                    sum[2] += uint64_t(plat::PixG(p));
                    sum[3] += uint64_t(plat::PixB(p));
                }
            // The box is at least 1×1 because of the max above, so n is never zero.
            const uint64_t n = uint64_t(x1 - x0) * uint64_t(y1 - y0);
            out->At(x, y) = plat::Argb(int(sum[0] / n), int(sum[1] / n), int(sum[2] / n), int(sum[3] / n));
        }
    return plat::Image::FromPixmap(out);
}

// Gives the empty name when no user is current, and scores are looked up under that name.
std::string ProfileName() { return CurrentUser ? plat::Utf16To8(CurrentUser->name) : std::string(); }

// For example, 185000 ms gives "3:05".
std::string Clock(int ms) {
    char b[16];
    std::snprintf(b, sizeof b, "%d:%02d", ms / 60000, ms / 1000 % 60);
    return b;
}

// Only the first "%s" is replaced. A string without one is returned unchanged and value is
// dropped.
std::string Fill(int id, const std::string& value) {
    std::string s = plat::Utf16To8(GetString(id));
    size_t at = s.find("%s");
    if (at != std::string::npos) s.replace(at, 2, value);
    return s;
}

// The skin and speed the story gives this complexity (its first level of it).
void StoryLook(int complexity, std::string& skin, float& speed) {
    skin.clear();
    speed = 1.0f;
    for (const auto& l : TStoryMenu::LevelList)
        if (l->complexity == complexity) {
            skin = l->Skin;
            speed = l->speed;
            return;
        }
    if (!TStoryMenu::LevelList.empty()) skin = TStoryMenu::LevelList.front()->Skin;
}

// Library songs converted lately, by folder (a retry, or the same song at
// another level, starts at once); a changed folder is converted again.
struct ConvertedSong {
    std::string folder;
    // This is FolderFingerprint at conversion time. A different value means the folder changed.
    uint64_t fingerprint = 0;
    TInPlaceSongRef song;
};
// Entries are kept oldest first, at most kConvertedKept of them.
std::vector<ConvertedSong>& Converted() {
    static std::vector<ConvertedSong> kept;
    return kept;
}
constexpr size_t kConvertedKept = 8;

// Both the folder and the fingerprint must match, so a changed folder finds nothing and its chart
// is converted again.
TInPlaceSongRef FindConverted(const std::string& folder, uint64_t fingerprint) {
    for (const ConvertedSong& c : Converted())
        if (c.folder == folder && c.fingerprint == fingerprint) return c.song;
    return nullptr;
}

// Any entry of this folder is removed first, so each folder has at most one. When the list is
// still full, the oldest entry at the front goes. For example, an eighth kept song plus a new
// folder drops the first entry.
void KeepConverted(const std::string& folder, uint64_t fingerprint, TInPlaceSongRef song) {
    auto& kept = Converted();
    kept.erase(std::remove_if(kept.begin(), kept.end(), [&](const ConvertedSong& c) { return c.folder == folder; }),
               kept.end());
    if (kept.size() >= kConvertedKept) kept.erase(kept.begin());
    kept.push_back({folder, fingerprint, std::move(song)});
}

// Fills a level for the game and starts it. Returns false without Game or when StartLevel fails.
bool StartFreePlay(const songimport::SongEntry& e, int complexity, TInPlaceSongRef inPlace) {
    if (!Game) return false;
    auto info = std::make_shared<TLevelInfo>();
    // Id 0 is no level of the story: its progress, stars and scores stay as they are.
    info->id = 0;
    // A story key loses its first six characters to give the level's song. Other songs are named
    // by their title and played from their folder.
    info->song = e.story ? e.key.substr(6) : e.title;
    if (!e.story) info->folder = e.folder;
    info->inPlace = std::move(inPlace);
    info->complexity = complexity;
    info->freePlay = true;
    StoryLook(complexity, info->Skin, info->speed);
    // These are set before StartLevel, so FreePlayRunning holds during the level and
    // RecordFreePlayResult knows the song.
    PlayingKey = e.key;
    PlayingComplexity = complexity;
    Game->LevelInfo = info;
    return Game->StartLevel(0);
}

}  // namespace

// True only during a free-play level started from this list: the level id is 0 and a key is set.
bool FreePlayRunning() { return Game && Game->LevelInfo && Game->LevelInfo->id == 0 && !PlayingKey.empty(); }

// Clearing the key keeps a later result from being recorded as this song.
void ReturnToSongList() {
    if (Game) Game->StopGame(0);
    PlayingKey.clear();
    ShowSongList();
}

TSongListMenu::TSongListMenu() { id = "window_songlist"; }

// Stops the preview so its sound does not outlive the window.
TSongListMenu::~TSongListMenu() { StopPreview(); }

// The difficulty buttons get consecutive ids, so DePress derives the complexity from them. Rescan
// comes before Refresh, so library songs loaded from the cache are listed at once.
int TSongListMenu::AddedToManager() {
    BuildStatics(this, "");
    BuildButton(this, "back", Button_BACK_ID, 1);
    BuildButton(this, "easy", Button_EASY_ID, 1);
    BuildButton(this, "medium", Button_EASY_ID + 1, 1);
    BuildButton(this, "hard", Button_EASY_ID + 2, 1);
    BuildButton(this, "import", Button_IMPORT_ID, 1);
    BuildButton(this, "rescan", Button_RESCAN_ID, 1);
    BuildButton(this, "folders", Button_FOLDERS_ID, 1);
    // Kept so ApplySearch can relabel this button with what is shown.
    ShownButton = BuildButton(this, "filter", Button_FILTER_ID, 1);
    // Each time the list is made (from the main menu, after a song): the
    // cache makes a walk over unchanged folders quick, and it runs behind.
    Rescan();
    BuildButton(this, "practice", Button_PRACTICE_ID, 1);
    Refresh();
    return TDialog::AddedToManager();
}

void TSongListMenu::Refresh() {
    std::vector<songimport::SongList::StorySong> story;
    for (const auto& l : TStoryMenu::LevelList) story.push_back({l->song, l->id});
    // Uses LastKey when the list has no rows: a new window, or one reset after an import.
    std::string keep = List.Size() ? List.At(Selected).key : LastKey;
    // Only an empty list takes the sort from before playing. A living list keeps its own sort.
    if (!List.Size()) List.Sort(LastSort);
    List.Load(story, StoryCurrentLevel(), "media/songs", songimport::kSongsFolder, &TheLibrary().songs);
    // Reloaded so a result just recorded shows in the best column.
    Scores.Load(songimport::kSongScoresFile);
    ApplySearch();
    // The row whose key matches is selected, or row 0 when none does. No preview starts here;
    // Update's next Select starts it, since no preview plays.
    Selected = 0;
    for (size_t i = 0; i < List.Size(); ++i)
        if (List.At(i).key == keep) Selected = i;
    // When the selection lies beyond the first page, half a page shows above it. For example, with
    // ten rows and row 25 selected, First is 20.
    First = Selected >= size_t(kRows) ? Selected - size_t(kRows) / 2 : 0;
}

void TSongListMenu::Rescan() {
    Library& lib = TheLibrary();
    // A second scan is never started while one runs.
    if (lib.scan.Running()) return;
    if (lib.songs.empty()) {
        // What the last scan found is listed at once; the walk checks it behind.
        songimport::LibraryCache cache;
        cache.Load(songimport::kLibraryCacheFile);
        const std::vector<std::string> roots = LibraryFolders();
        for (const songimport::LibrarySong& song : cache.Songs())
            for (const std::string& root : roots)
                if (song.folder.compare(0, root.size(), root) == 0) {
                    lib.songs.push_back(song);
                    break;
                }
    }
    // The scan's result arrives in Update through Done and Take.
    lib.scan.Start(LibraryFolders(), songimport::kLibraryCacheFile);
}

void TSongListMenu::SetLibraryFolders(const std::string& typed) {
    std::vector<std::string> folders = songimport::SplitFolders(typed);
    // "~/Songs" as a shell would read it.
    if (const char* home = std::getenv("HOME"))
        for (std::string& f : folders)
            if (f == "~" || f.rfind("~/", 0) == 0) f = home + f.substr(1);
    settings::LibraryFolders = songimport::JoinFolders(folders);
    // A failed save is only logged. The new folders still apply for this run.
    if (!settings::Save()) std::fprintf(stderr, "Cannot save %s\n", settings::kFile);
    Library& lib = TheLibrary();
    // A running scan walks the old folders, so it is cancelled and marked. Update then discards
    // its result and starts a new scan.
    if (lib.scan.Running()) {
        lib.scan.Cancel();
        lib.restart = true;
    } else {
        Rescan();
    }
}

void TSongListMenu::ApplySearch() {
    // Selected is checked against the size, because an earlier filter may have left it past the
    // end.
    std::string keep = List.Size() && Selected < List.Size() ? List.At(Selected).key : LastKey;
    songimport::SongFilter f;
    f.text = Search;
    const std::vector<std::string> folders = LibraryFolders();
    // Past the last folder, "Show" wraps to all songs. With two folders, Shown runs 0..7 and 8
    // becomes 0, so NextShown cycles through every choice.
    if (Shown >= kShowFolders + int(folders.size())) Shown = kShowAll;
    switch (Shown) {
        case kShowNotPlayed: f.played = 0; break;
        case kShowPlayed: f.played = 1; break;
        case kShowShort: f.maxLengthMs = kShortMs - 1; break;
        case kShowLong: f.minLengthMs = kShortMs; break;
        case kShowExpert: f.part = 3; break;
        case kShowAll: break;
        default: {
            // A library folder, as its songs' folders start (the scan keeps them as given).
            f.folder = folders[size_t(Shown - kShowFolders)];
            while (f.folder.size() > 1 && f.folder.back() == '/') f.folder.pop_back();
            f.folder += '/';
        }
    }
    const std::string profile = ProfileName();
    // A song counts as played when this profile has a score or a star at any of the three
    // complexities.
    List.SetFilter(f, [this, profile](const songimport::SongEntry& e) {
        for (int c = 1; c <= 3; ++c) {
            const songimport::SongScores::Best b = Scores.Get(profile, e.key, c);
            if (b.score > 0 || b.stars > 0) return true;
        }
        return false;
    });
    // The selection is kept by key, as in Refresh.
    Selected = 0;
    for (size_t i = 0; i < List.Size(); ++i)
        if (List.At(i).key == keep) Selected = i;
    First = Selected >= size_t(kRows) ? Selected - size_t(kRows) / 2 : 0;
    // The button says what is shown.
    if (TButtonWidgetRef b = ShownButton.lock()) {
        if (Shown < kShowFolders) {
            // The text ids follow ShownKind's order.
            b->TextId = 966 + Shown;
            b->Label = GetString(b->TextId);
        } else {
            // The folder's own name, as much as the button holds.
            std::string name = std::filesystem::path(f.folder.substr(0, f.folder.size() - 1)).filename().string();
            std::u16string label = plat::Utf8To16(name.empty() ? f.folder : name);
            // Within the face's carved ends (24 pixels each side).
            auto& g = plat::Gfx();
            TGraphicsStateGuard keep;
            if (b->Font) g.SetImageFont(b->Font);
            // The room is the button image's width, or 170 without an image, less both carved
            // ends.
            const float room = float(b->ButtonImage ? b->ButtonImage->Width() : 170) - 48;
            if (g.TextWidth(label) > room) {
                while (label.size() > 1 && g.TextWidth(label + u"...") > room) label.pop_back();
                label += u"...";
            }
            b->TextId = 0;
            b->Label = label;
        }
    }
}

void TSongListMenu::NextShown() {
    ++Shown;
    ApplySearch();
    // The selection may have changed, and Update's Select restarts the preview on the next frame.
    StopPreview();
}

void TSongListMenu::StopPreview() {
    if (Preview) Preview->Stop();
    Preview = nullptr;
    PreviewSound = nullptr;
}

// Selects a row, scrolls the view to it, loads its picture and starts its preview.
void TSongListMenu::Select(size_t row) {
    if (row >= List.Size()) return;
    // The same row with a preview playing does nothing. The same row without a preview runs again:
    // a song with a problem, or a track that failed to load.
    bool changed = row != Selected || !Preview;
    if (!changed) return;
    // A song chosen again (one that plays no preview is, every frame) leaves
    // the view where the wheel put it.
    if (row != Selected) {
        // A row above the view becomes its top row. A row below it becomes its bottom row.
        if (row < First) First = row;
        if (row >= First + size_t(kRows)) First = row + 1 - size_t(kRows);
    }
    Selected = row;
    StopPreview();
    const songimport::SongEntry& e = List.Details(Selected);
    // The thumbnail is rebuilt only when the picture path changes, since AlbumThumb reads and
    // decodes the file.
    if (e.art != ArtPath) {
        ArtPath = e.art;
        Art = ArtPath.empty() ? nullptr : AlbumThumb(ArtPath);
    }
    // A song with a problem shows its picture but plays no preview.
    if (!e.problem.empty()) return;
    // A library song's preview is its backing's first stem, in whatever format.
    const std::string track = e.library ? songimport::PreviewStem(e.folder) : e.folder + "song.ogg";
    // An empty stem path loads no sound, so nothing plays.
    if (!track.empty()) PreviewSound = plat::GetAudio().LoadSound(plat::NormalisePath(track), false);
    if (PreviewSound) {
        // The menu music pauses while a preview plays. SetHided and "back" resume it.
        if (MenuMusic) MenuMusic->Pause();
        // From song.ini's preview point; one past the music's end (a wrong
        // song.ini) plays it from the start.
        uint32_t from = uint32_t(e.previewMs);
        if (from >= PreviewSound->DurationMs()) from = 0;
        Preview = plat::GetAudio().PlaySound(PreviewSound, nullptr, false, from);
        if (Preview) Preview->SetVolume(comfort::MusicLevel());
    }
}

// Hiding stops the preview and resumes the menu music. Showing again leaves the preview to
// Update's next Select.
int TSongListMenu::SetHided(int flag) {
    if (flag) {
        StopPreview();
        if (MenuMusic) MenuMusic->Resume();
    }
    return TDialog::SetHided(flag);
}

void TSongListMenu::StartImport(const std::string& source) {
    // Only one job runs at a time, and an empty source is ignored.
    if (Job || source.empty()) return;
    auto job = std::make_shared<TSongImportJob>();
    Job = job;
    Status.clear();
    // Rendering a MIDI file takes seconds: the window keeps drawing meanwhile.
    std::thread([job, source] {
        songimport::ImportOptions o;
        o.progress = [job](float f, const std::string& what) {
            job->progress = f;
            std::lock_guard<std::mutex> g(job->lock);
            job->stage = what;
        };
        songimport::ImportResult r = songimport::Import(source, songimport::kSongsFolder, o);
        {
            std::lock_guard<std::mutex> g(job->lock);
            job->ok = r.ok;
            // On success, the message holds the imported song's name, which Update turns into
            // LastKey.
            job->message = r.ok ? r.name : r.reason;
        }
        job->done = true;
    }).detach();
}

void TSongListMenu::Play(const songimport::SongEntry& e, int complexity, TInPlaceSongRef inPlace) {
    StopPreview();
    if (e.library && !inPlace) {
        // Its chart is converted in the background (its stems are only
        // looked at: they play as they are).
        std::string folder = e.folder.substr(0, e.folder.size() - 1);
        const uint64_t fingerprint = songimport::FolderFingerprint(folder);
        // A kept conversion goes back through Play with inPlace set, so it takes the playing path.
        if (TInPlaceSongRef kept = FindConverted(folder, fingerprint)) return Play(e, complexity, kept);
        auto job = std::make_shared<TSongImportJob>();
        // The job remembers what to play, so Update starts that song when the conversion is done.
        job->playKey = e.key;
        job->playComplexity = complexity;
        job->playFingerprint = fingerprint;
        Job = job;
        Status.clear();
        std::thread([job, folder] {
            job->progress = 0.1f;
            {
                std::lock_guard<std::mutex> g(job->lock);
                job->stage = "chart";
            }
            auto song = std::make_shared<TInPlaceSong>();
            std::string why;
            const bool ok = songimport::PrepareInPlace(folder, *song, why);
            job->progress = 1.0f;
            {
                std::lock_guard<std::mutex> g(job->lock);
                job->ok = ok;
                if (ok) job->inPlace = song;
                // The message carries the folder on success, which Update uses to keep the
                // conversion, or the reason on failure.
                job->message = ok ? folder : why;
            }
            job->done = true;
        }).detach();
        return;
    }
    // The window leaves while the song plays (a modal window would hold the
    // level still) and is made again afterwards.
    LastSort = List.SortedBy();
    LastKey = e.key;
    // A strong reference keeps this window alive after the manager lets go, while Play still runs.
    TWidgetRef keep = shared_from_this();
    WidgetManager->RemoveWidget(keep);
    if (!StartFreePlay(e, complexity, std::move(inPlace))) {
        PlayingKey.clear();
        ShowSongList();
    }
}

int TSongListMenu::Update(float f) {
    if (!Visible) return TDialog::Update(f);
    auto& in = plat::GetInput();
    if (Library& lib = TheLibrary(); lib.scan.Done()) {
        std::vector<songimport::LibrarySong> found = lib.scan.Take();
        // The finished scan walked the old folders, so its result is dropped and the new folders
        // are walked.
        if (lib.restart) {
            // That walked the folders as they were: the new ones are walked now.
            lib.restart = false;
            Rescan();
        } else if (!found.empty() || !lib.songs.empty()) {
            lib.songs = std::move(found);
            Refresh();
        }
    }
    // A finished chart conversion: the job is moved out, so Job is null and a new one can start.
    if (Job && Job->done && !Job->playKey.empty()) {
        std::shared_ptr<TSongImportJob> job = std::move(Job);
        std::lock_guard<std::mutex> g(job->lock);
        if (!job->ok) {
            Status = Fill(715, job->message);
        } else {
            KeepConverted(job->message, job->playFingerprint, job->inPlace);
            // The song is found by key in the current list. If it has been filtered away, nothing
            // plays, though its conversion is kept for the next press.
            for (size_t i = 0; i < List.Size(); ++i)
                if (List.At(i).key == job->playKey) {
                    // Copied, because Play may rebuild List through ShowSongList, which would
                    // leave a reference dangling.
                    songimport::SongEntry e = List.At(i);
                    Play(e, job->playComplexity, job->inPlace);
                    return 0;
                }
        }
    }
    // Any other finished job is an import. Emptying the list makes Refresh select LastKey, the new
    // song, sorted by LastSort.
    if (Job && Job->done) {
        std::shared_ptr<TSongImportJob> job = std::move(Job);
        {
            std::lock_guard<std::mutex> g(job->lock);
            Status = Fill(job->ok ? 719 : 720, job->message);
            if (job->ok) LastKey = "own/" + job->message;
        }
        List = songimport::SongList();
        Refresh();
    }
    // While typing folders, each dropped path is appended with a "|" separator. Otherwise each one
    // starts an import, and StartImport ignores any that arrive while one runs.
    for (std::string dropped = in.TakeDrop(); !dropped.empty(); dropped = in.TakeDrop()) {
        if (TypingFolders)
            Path += (Path.empty() ? "" : "|") + dropped;
        else
            StartImport(dropped);
    }
    // Keys typed into the path are taken here, so the search never sees them.
    if (TypingPath) {
        for (char16_t c = in.GetChar(); c; c = in.GetChar())
            if (c >= 32) Path += plat::Utf16To8(std::u16string(1, c));
        if (in.KeyHit(plat::KEY_BACKSPACE) && !Path.empty()) {
            Path.pop_back();
            while (!Path.empty() && (static_cast<unsigned char>(Path.back()) & 0xC0) == 0x80) Path.pop_back();
        }
        // Enter ends typing, and either saves the folders or starts the import.
        if (in.EnterHit()) {
            TypingPath = false;
            if (TypingFolders)
                SetLibraryFolders(Path);
            else
                StartImport(Path);
        }
        // Esc ends typing without using the path.
        if (in.KeyHit(plat::KEY_ESCAPE)) TypingPath = false;
        // Returns early so list keys and clicks do nothing while a path is typed.
        return TDialog::Update(f);
    }
    // Typing narrows the list.
    {
        std::string was = Search;
        for (char16_t c = in.GetChar(); c; c = in.GetChar())
            if (c >= 32) Search += plat::Utf16To8(std::u16string(1, c));
        if (in.KeyHit(plat::KEY_BACKSPACE) && !Search.empty()) {
            Search.pop_back();
            while (!Search.empty() && (static_cast<unsigned char>(Search.back()) & 0xC0) == 0x80) Search.pop_back();
        }
        if (in.KeyHit(plat::KEY_ESCAPE)) Search.clear();
        // Only a change refilters the list and stops the preview.
        if (Search != was) {
            ApplySearch();
            StopPreview();
        }
    }
    // A click on a column's name sorts by it.
    if (in.MouseHit(1)) {
        const float mx = in.MouseX() - float(_x), my = in.MouseY() - float(_y);
        // The column names sit in the band 32..4 pixels above the rows. Each sortable column's
        // span is sent as its sort button, in SongSort order.
        if (my >= kRowsTop - 32 && my < kRowsTop - 4)
            for (int by = 0; by < 3; ++by) {
                const int c = kSortColumn[by];
                if (mx >= kColumns[c] && mx < kColumns[c + 1]) DePress(Button_SORT_TITLE_ID + by);
            }
    }
    const size_t n = List.Size();
    if (n) {
        size_t to = Selected;
        // When keys are hit together, the later test wins. Each target stays within 0..n-1.
        if (in.KeyHit(plat::KEY_DOWN)) to = std::min(n - 1, Selected + 1);
        if (in.KeyHit(plat::KEY_UP)) to = Selected > 0 ? Selected - 1 : 0;
        if (in.KeyHit(plat::KEY_HOME)) to = 0;
        if (in.KeyHit(plat::KEY_END)) to = n - 1;

        if (in.MouseHit(1)) {
            float mx = in.MouseX() - float(_x), my = in.MouseY() - float(_y);
            if (mx >= 20 && mx < float(_width - 20) && my >= kRowsTop && my < kRowsTop + kRows * kRowHeight) {
                // The row is taken from the click's height below the rows' top, counted from
                // First.
                size_t row = First + size_t((my - kRowsTop) / kRowHeight);
                if (row < n) to = row;
            }
        }
        // Also runs for an unchanged row while no preview plays.
        if (to != Selected || !Preview) Select(to);
        // The wheel moves the view three rows a notch and leaves the choice as it is.
        if (int steps = in.WheelSteps(); steps != 0 && n > size_t(kRows)) {
            const long top = long(n) - kRows;
            First = size_t(std::clamp(long(First) - 3L * steps, 0L, top));
        }
        // Enter plays the selected song at easy, unless the song has a problem.
        if (in.EnterHit() && List.Details(Selected).problem.empty()) DePress(Button_EASY_ID);
    }
    return TDialog::Update(f);
}

// Handles only up and down, and not while a path is typed or the list is empty. Returns 1 when it
// moved the selection.
int TSongListMenu::NavCommand(int cmd) {
    const size_t n = List.Size();
    if (TypingPath || n == 0 || (cmd != NAV_UP && cmd != NAV_DOWN)) return 0;
    Select(cmd == NAV_DOWN ? std::min(n - 1, Selected + 1) : (Selected > 0 ? Selected - 1 : 0));
    return 1;
}

int TSongListMenu::Draw() {
    TDialog::Draw();
    auto& g = plat::Gfx();
    TGraphicsStateGuard keep;
    g.SetBlend(plat::BLEND_ALPHA);
    if (FONT_MAIN) g.SetImageFont(FONT_MAIN);
    const float* cols = kColumns;
    g.SetColor(250, 232, 190);
    g.SetAlpha(1);
    // Column names use text ids 709..713, in kColumns' order.
    for (int c = 0; c < 5; ++c) g.DrawText(GetString(709 + c), cols[c], float(kRowsTop - 28));
    {
        // A mark after the name of the column the list is sorted by.
        const int c = kSortColumn[int(List.SortedBy())];
        const float x = cols[c] + g.TextWidth(GetString(709 + c)) + 6, y = float(kRowsTop - 28) + 8;
        g.DrawTriangle(x, y, x + 10, y, x + 5, y + 7);
    }
    if (List.Size() == 0) g.DrawText(GetString(714), cols[0], float(kRowsTop + 8));
    const std::string profile = ProfileName();
    for (int r = 0; r < kRows; ++r) {
        size_t i = First + size_t(r);
        if (i >= List.Size()) break;
        const songimport::SongEntry& e = List.Details(i);
        const float y = float(kRowsTop + r * kRowHeight);
        if (i == Selected) {
            g.SetColor(120, 70, 30);
            g.SetAlpha(0.55f);
            g.DrawRect(20, y - 2, float(_width - 40), float(kRowHeight - 2));
        }
        // A row with a problem is dimmed and shows its title and its problem in place of the other
        // columns.
        const bool bad = !e.problem.empty();
        g.SetColor(bad ? 150 : 255, bad ? 140 : 250, bad ? 130 : 235);
        g.SetAlpha(bad ? 0.6f : 1.0f);
        // Characters are dropped from the end until the text fits, with no ellipsis.
        auto cut = [&](const std::string& s, float w) {
            std::u16string t = plat::Utf8To16(s);
            while (!t.empty() && g.TextWidth(t) > w) t.pop_back();
            return t;
        };
        g.DrawText(cut(e.title, cols[1] - cols[0] - 10), cols[0], y);
        if (bad) {
            g.DrawText(cut(Fill(715, e.problem), float(_width) - cols[1] - 30), cols[1], y);
            continue;
        }
        g.DrawText(cut(e.artist, cols[2] - cols[1] - 10), cols[1], y);
        g.DrawText(cut(plat::Utf16To8(StyleName(e.style)), cols[3] - cols[2] - 10), cols[2], y);
        g.DrawText(e.lengthMs > 0 ? Clock(e.lengthMs) : std::string("-"), cols[3], y);
        std::string best;
        // Shows one entry per complexity: the score followed by one '*' per star, or "-" when
        // there is none. For example: "1200**  -  -".
        for (int c = 1; c <= 3; ++c) {
            songimport::SongScores::Best b = Scores.Get(profile, e.key, c);
            if (c > 1) best += "  ";
            best += b.score > 0 ? std::to_string(b.score) + std::string(size_t(b.stars), '*') : "-";
        }
        g.DrawText(cut(best, float(_width) - cols[4] - 20), cols[4], y);
    }
    DrawDetails();
    // The import line above the buttons; the library's scan draws its bar there.
    std::string line = Status;
    const Library& lib = TheLibrary();
    if (lib.scan.Running()) {
        const float x = 30, y = float(kStatusTop + 2), w = float(_width - 60), h = 18;
        const size_t seen = lib.scan.Seen(), expected = std::max<size_t>(lib.scan.Expected(), 1);
        // Without an expected count, the bar fills over every 100 items seen and starts over.
        const float done = lib.scan.Expected() ? std::min(1.0f, float(seen) / float(expected))
                                               : float(seen % 100) / 100.0f;  // unknown: it runs round
        g.SetColor(60, 40, 20);
        g.SetAlpha(0.8f);
        g.DrawRect(x, y, w, h);
        g.SetColor(230, 170, 60);
        g.DrawRect(x + 2, y + 2, (w - 4) * done, h - 4);
        line = Fill(961, std::to_string(seen));
    } else if (!Search.empty() && !Job && !TypingPath) {
        line = Fill(962, Search) + "   " + std::to_string(List.Size()) + " / " + std::to_string(List.Total());
    }
    if (Job) {
        std::lock_guard<std::mutex> g(Job->lock);
        line = Fill(718, std::to_string(int(Job->progress * 100)) + " % " + Job->stage);
    } else if (TypingPath) {
        line = plat::Utf16To8(GetString(TypingFolders ? 965 : 717)) + " " + Path +
               ((plat::Millisecs() / 500) % 2 ? "_" : "");
    }
    if (!line.empty()) {
        g.SetColor(250, 232, 190);
        g.SetAlpha(1);
        std::u16string t = plat::Utf8To16(line);
        // A long path shows its end (one text draws at most 60 characters).
        if (t.size() > 60) t = u"..." + t.substr(t.size() - 57);
        while (t.size() > 1 && g.TextWidth(t) > float(_width - 60)) t.erase(0, 1);
        g.DrawText(t, 30, float(kStatusTop));
    }
    return 0;
}

// Shows only for library songs: the picture, then the charter and rating line, then the parts
// line.
void TSongListMenu::DrawDetails() {
    if (Selected >= List.Size()) return;
    const songimport::SongEntry& e = List.At(Selected);
    if (!e.library) return;
    auto& g = plat::Gfx();
    float x = 30;
    const float y = float(kDetailsTop);
    // The picture is drawn only when it belongs to this song. Refresh can change Selected without
    // calling Select.
    if (Art && e.art == ArtPath) {
        g.SetColor(255, 255, 255);
        g.SetAlpha(1);
        g.DrawImageRect(Art.get(), x, y, float(kArtSide), float(kArtSide));
        x += float(kArtSide) + 12;
    }
    std::string first;
    if (!e.charter.empty()) first = Fill(963, e.charter);
    if (e.rating >= 0) first += (first.empty() ? "" : "   ") + Fill(972, std::to_string(e.rating));
    std::string parts;
    // Bits 0..3 of parts name the parts: text ids 702..704 for the first three and 971 for the
    // fourth.
    for (int d = 0; d < 4; ++d)
        if (e.parts & (1 << d)) parts += (parts.empty() ? "" : ", ") + plat::Utf16To8(GetString(d < 3 ? 702 + d : 971));
    g.SetColor(250, 232, 190);
    g.SetAlpha(0.9f);
    const float room = float(_width) - 30 - x;
    auto cut = [&](const std::string& s) {
        std::u16string t = plat::Utf8To16(s);
        while (!t.empty() && g.TextWidth(t) > room) t.pop_back();
        return t;
    };
    if (!first.empty()) g.DrawText(cut(first), x, y);
    if (!parts.empty()) g.DrawText(cut(Fill(973, parts)), x, first.empty() ? y : y + 22);
}

int TSongListMenu::DePress(int pressed) {
    switch (pressed) {
        case Button_BACK_ID:
            // The window removes itself only while something still owns it. The music resumes and
            // "back" runs either way.
            if (auto self = weak_from_this().lock()) {
                StopPreview();
                WidgetManager->RemoveWidget(self);
            }
            if (MenuMusic) MenuMusic->Resume();
            if (Back) Back();
            break;
        case Button_EASY_ID:
        case Button_EASY_ID + 1:
        // The button gives the complexity 1..3.
        case Button_EASY_ID + 2: {
            if (Selected >= List.Size()) break;
            songimport::SongEntry e = List.Details(Selected);
            // Nothing is played while a job runs.
            if (!e.problem.empty() || Job) break;
            Play(e, pressed - Button_EASY_ID + 1);
            break;
        }
        case Button_SORT_TITLE_ID:
        case Button_SORT_ARTIST_ID:
        case Button_SORT_LENGTH_ID: {
            // After sorting, the same song stays selected and the view is centred on it as in
            // Refresh.
            std::string keep = List.Size() ? List.At(Selected).key : std::string();
            List.Sort(songimport::SongSort(pressed - Button_SORT_TITLE_ID));
            for (size_t i = 0; i < List.Size(); ++i)
                if (List.At(i).key == keep) Selected = i;
            First = Selected >= size_t(kRows) ? Selected - size_t(kRows) / 2 : 0;
            break;
        }
        case Button_RESCAN_ID: Rescan(); break;
        case Button_PRACTICE_ID: {
            if (Selected >= List.Size()) break;
            songimport::SongEntry e = List.Details(Selected);
            if (!e.problem.empty()) break;
            if (e.library) {
                // Practice loops and slows the game's own song files.
                Status = plat::Utf16To8(GetString(974));
                break;
            }
            StopPreview();
            LastSort = List.SortedBy();
            LastKey = e.key;
            // The complexity defaults to 2. A story song takes the complexity of its level.
            int complexity = 2;
            for (const auto& l : TStoryMenu::LevelList)
                if (e.story && l->id == e.storyLevel) complexity = l->complexity;
            TWidgetRef keep = shared_from_this();
            WidgetManager->RemoveWidget(keep);
            // The key loses six characters for a story song and four for others. When practice
            // cannot open, the list is shown again.
            if (!ShowPracticeForSong(e.key, e.key.substr(e.story ? 6 : 4), e.folder, e.story, complexity,
                                     [] { ShowSongList(); }))
                ShowSongList();
            break;
        }
        case Button_IMPORT_ID:
            if (!Job) {
                TypingPath = true;
                TypingFolders = false;
                Path.clear();
                Status.clear();
            }
            break;
        case Button_FILTER_ID: NextShown(); break;
        // Editing starts from the current folders text.
        case Button_FOLDERS_ID:
            TypingPath = true;
            TypingFolders = true;
            Path = settings::LibraryFolders;
            Status.clear();
            break;
        default: break;
    }
    return 0;
}

void SetSongListBack(std::function<void()> back) { Back = std::move(back); }

// An existing window is unhidden and refreshed. Otherwise a new one is made and set up.
TSongListMenuRef ShowSongList() {
    if (auto w = Window.lock()) {
        w->SetHided(0);
        w->Refresh();
        return w;
    }
    auto w = std::make_shared<TSongListMenu>();
    SetupWindow(w);
    Window = w;
    return w;
}

// Does nothing outside a free-play level from this list. The score file is loaded, this result is
// recorded under the profile, song and complexity, and the result is marked a high score when
// Record reports one. A failed save is only logged.
void RecordFreePlayResult(const TLevelStatRef& stat) {
    if (!FreePlayRunning() || !stat || !Game) return;
    songimport::SongScores scores;
    scores.Load(songimport::kSongScoresFile);
    if (scores.Record(ProfileName(), PlayingKey, PlayingComplexity, Game->Session.Points, stat->StarsForLevel))
        stat->IsHiScore = 1;
    if (!scores.Save(songimport::kSongScoresFile))
        std::fprintf(stderr, "Cannot save %s\n", songimport::kSongScoresFile);
}
