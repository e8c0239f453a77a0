#include "menus/songlistmenu.h"

#include <algorithm>
#include <cstdio>
#include <thread>
#include <utility>

#include "base/globals.h"
#include "base/settings.h"
#include "data/strings.h"
#include "fx/bindings.h"
#include "game/level.h"
#include "gui/layout.h"
#include "import/importer.h"
#include "import/library.h"
#include "menus/menusound.h"
#include "menus/profiles.h"
#include "menus/storymenu.h"
#include "platform/clock.h"
#include "platform/input.h"
#include "platform/text.h"

namespace {

std::weak_ptr<TSongListMenu> Window;
// The song being played from the list, for its result.
std::string PlayingKey;
int PlayingComplexity = 0;
// What the list showed when a song started, to come back to it.
songimport::SongSort LastSort = songimport::SongSort::Title;
std::string LastKey;
// Where "back" leads.
std::function<void()> Back;

// The library: scanned in the background whenever the list is made and on
// "Rescan"; what the last scan found.
struct Library {
    songimport::LibraryScan scan;
    std::vector<songimport::LibrarySong> songs;
};
Library& TheLibrary() {
    static Library lib;
    return lib;
}

std::vector<std::string> LibraryFolders() {
    std::vector<std::string> folders = songimport::SplitFolders(settings::LibraryFolders);
    if (folders.empty()) folders.push_back(songimport::kSongsFolder);
    return folders;
}

std::string ProfileName() { return CurrentUser ? plat::Utf16To8(CurrentUser->name) : std::string(); }

std::string Clock(int ms) {
    char b[16];
    std::snprintf(b, sizeof b, "%d:%02d", ms / 60000, ms / 1000 % 60);
    return b;
}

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

bool StartFreePlay(const songimport::SongEntry& e, int complexity) {
    if (!Game) return false;
    auto info = std::make_shared<TLevelInfo>();
    // Id 0 is no level of the story: its progress, stars and scores stay as they are.
    info->id = 0;
    info->song = e.story ? e.key.substr(6) : e.title;
    if (!e.story) info->folder = e.folder;
    info->complexity = complexity;
    info->freePlay = true;
    StoryLook(complexity, info->Skin, info->speed);
    PlayingKey = e.key;
    PlayingComplexity = complexity;
    Game->LevelInfo = info;
    return Game->StartLevel(0);
}

}  // namespace

bool FreePlayRunning() { return Game && Game->LevelInfo && Game->LevelInfo->id == 0 && !PlayingKey.empty(); }

void ReturnToSongList() {
    if (Game) Game->StopGame(0);
    PlayingKey.clear();
    ShowSongList();
}

TSongListMenu::TSongListMenu() { id = "window_songlist"; }

TSongListMenu::~TSongListMenu() { StopPreview(); }

int TSongListMenu::AddedToManager() {
    BuildStatics(this, "");
    BuildButton(this, "back", Button_BACK_ID, 1);
    BuildButton(this, "easy", Button_EASY_ID, 1);
    BuildButton(this, "medium", Button_EASY_ID + 1, 1);
    BuildButton(this, "hard", Button_EASY_ID + 2, 1);
    BuildButton(this, "sort_title", Button_SORT_TITLE_ID, 1);
    BuildButton(this, "sort_artist", Button_SORT_ARTIST_ID, 1);
    BuildButton(this, "sort_length", Button_SORT_LENGTH_ID, 1);
    BuildButton(this, "import", Button_IMPORT_ID, 1);
    BuildButton(this, "rescan", Button_RESCAN_ID, 1);
    // Each time the list is made (from the main menu, after a song): the
    // cache makes a walk over unchanged folders quick, and it runs behind.
    Rescan();
    Refresh();
    return TDialog::AddedToManager();
}

void TSongListMenu::Refresh() {
    std::vector<songimport::SongList::StorySong> story;
    for (const auto& l : TStoryMenu::LevelList) story.push_back({l->song, l->id});
    std::string keep = List.Size() ? List.At(Selected).key : LastKey;
    if (!List.Size()) List.Sort(LastSort);
    List.Load(story, StoryCurrentLevel(), "media/songs", songimport::kSongsFolder, &TheLibrary().songs);
    Scores.Load(songimport::kSongScoresFile);
    ApplySearch();
    Selected = 0;
    for (size_t i = 0; i < List.Size(); ++i)
        if (List.At(i).key == keep) Selected = i;
    First = Selected >= size_t(kRows) ? Selected - size_t(kRows) / 2 : 0;
}

void TSongListMenu::Rescan() {
    Library& lib = TheLibrary();
    if (lib.scan.Running()) return;
    lib.scan.Start(LibraryFolders(), songimport::kLibraryCacheFile);
}

void TSongListMenu::ApplySearch() {
    std::string keep = List.Size() && Selected < List.Size() ? List.At(Selected).key : LastKey;
    songimport::SongFilter f = List.Filter();
    f.text = Search;
    List.SetFilter(f);
    Selected = 0;
    for (size_t i = 0; i < List.Size(); ++i)
        if (List.At(i).key == keep) Selected = i;
    First = Selected >= size_t(kRows) ? Selected - size_t(kRows) / 2 : 0;
}

void TSongListMenu::StopPreview() {
    if (Preview) Preview->Stop();
    Preview = nullptr;
    PreviewSound = nullptr;
}

void TSongListMenu::Select(size_t row) {
    if (row >= List.Size()) return;
    bool changed = row != Selected || !Preview;
    if (!changed) return;
    // A song chosen again (one that plays no preview is, every frame) leaves
    // the view where the wheel put it.
    if (row != Selected) {
        if (row < First) First = row;
        if (row >= First + size_t(kRows)) First = row + 1 - size_t(kRows);
    }
    Selected = row;
    StopPreview();
    const songimport::SongEntry& e = List.Details(Selected);
    if (!e.problem.empty()) return;
    PreviewSound = plat::GetAudio().LoadSound(plat::NormalisePath(e.folder + "song.ogg"), false);
    if (PreviewSound) {
        if (MenuMusic) MenuMusic->Pause();
        // From song.ini's preview point; one past the music's end (a wrong
        // song.ini) plays it from the start.
        uint32_t from = uint32_t(e.previewMs);
        if (from >= PreviewSound->DurationMs()) from = 0;
        Preview = plat::GetAudio().PlaySound(PreviewSound, nullptr, false, from);
        if (Preview) Preview->SetVolume(SoundVolume);
    }
}

int TSongListMenu::SetHided(int flag) {
    if (flag) {
        StopPreview();
        if (MenuMusic) MenuMusic->Resume();
    }
    return TDialog::SetHided(flag);
}

void TSongListMenu::StartImport(const std::string& source) {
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
            job->message = r.ok ? r.name : r.reason;
        }
        job->done = true;
    }).detach();
}

void TSongListMenu::Play(const songimport::SongEntry& e, int complexity) {
    StopPreview();
    if (e.library && e.folder.rfind(songimport::kPlayCacheFolder, 0) != 0) {
        // Its chart is converted and its stems made the game's two tracks
        // first (once: kept under the folder's fingerprint).
        auto job = std::make_shared<TSongImportJob>();
        job->playKey = e.key;
        job->playComplexity = complexity;
        Job = job;
        Status.clear();
        std::string folder = e.folder.substr(0, e.folder.size() - 1);
        std::thread([job, folder] {
            std::string play, why;
            bool ok = songimport::PrepareToPlay(folder, songimport::kPlayCacheFolder, play, why,
                                                [job](float f, const std::string& what) {
                                                    job->progress = f;
                                                    std::lock_guard<std::mutex> g(job->lock);
                                                    job->stage = what;
                                                });
            {
                std::lock_guard<std::mutex> g(job->lock);
                job->ok = ok;
                job->playFolder = play;
                job->message = ok ? play : why;
            }
            job->done = true;
        }).detach();
        return;
    }
    // The window leaves while the song plays (a modal window would hold the
    // level still) and is made again afterwards.
    LastSort = List.SortedBy();
    LastKey = e.key;
    TWidgetRef keep = shared_from_this();
    WidgetManager->RemoveWidget(keep);
    if (!StartFreePlay(e, complexity)) {
        PlayingKey.clear();
        ShowSongList();
    }
}

int TSongListMenu::Update(float f) {
    if (!Visible) return TDialog::Update(f);
    auto& in = plat::GetInput();
    if (Library& lib = TheLibrary(); lib.scan.Done()) {
        std::vector<songimport::LibrarySong> found = lib.scan.Take();
        if (!found.empty() || !lib.songs.empty()) {
            lib.songs = std::move(found);
            Refresh();
        }
    }
    if (Job && Job->done && !Job->playKey.empty()) {
        std::shared_ptr<TSongImportJob> job = std::move(Job);
        std::lock_guard<std::mutex> g(job->lock);
        if (!job->ok) {
            Status = Fill(715, job->message);
        } else {
            for (size_t i = 0; i < List.Size(); ++i)
                if (List.At(i).key == job->playKey) {
                    songimport::SongEntry e = List.At(i);
                    e.folder = job->playFolder + "/";
                    Play(e, job->playComplexity);
                    return 0;
                }
        }
    }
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
    for (std::string dropped = in.TakeDrop(); !dropped.empty(); dropped = in.TakeDrop()) StartImport(dropped);
    if (TypingPath) {
        for (char16_t c = in.GetChar(); c; c = in.GetChar())
            if (c >= 32) Path += plat::Utf16To8(std::u16string(1, c));
        if (in.KeyHit(plat::KEY_BACKSPACE) && !Path.empty()) {
            Path.pop_back();
            while (!Path.empty() && (static_cast<unsigned char>(Path.back()) & 0xC0) == 0x80) Path.pop_back();
        }
        if (in.EnterHit()) {
            TypingPath = false;
            StartImport(Path);
        }
        if (in.KeyHit(plat::KEY_ESCAPE)) TypingPath = false;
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
        if (Search != was) {
            ApplySearch();
            StopPreview();
        }
    }
    const size_t n = List.Size();
    if (n) {
        size_t to = Selected;
        if (in.KeyHit(plat::KEY_DOWN)) to = std::min(n - 1, Selected + 1);
        if (in.KeyHit(plat::KEY_UP)) to = Selected > 0 ? Selected - 1 : 0;
        if (in.KeyHit(plat::KEY_HOME)) to = 0;
        if (in.KeyHit(plat::KEY_END)) to = n - 1;

        if (in.MouseHit(1)) {
            float mx = in.MouseX() - float(_x), my = in.MouseY() - float(_y);
            if (mx >= 20 && mx < float(_width - 20) && my >= kRowsTop && my < kRowsTop + kRows * kRowHeight) {
                size_t row = First + size_t((my - kRowsTop) / kRowHeight);
                if (row < n) to = row;
            }
        }
        if (to != Selected || !Preview) Select(to);
        // The wheel moves the view three rows a notch and leaves the choice as it is.
        if (int steps = in.WheelSteps(); steps != 0 && n > size_t(kRows)) {
            const long top = long(n) - kRows;
            First = size_t(std::clamp(long(First) - 3L * steps, 0L, top));
        }
        if (in.EnterHit() && List.Details(Selected).problem.empty()) DePress(Button_EASY_ID);
    }
    return TDialog::Update(f);
}

int TSongListMenu::Draw() {
    TDialog::Draw();
    auto& g = plat::Gfx();
    TGraphicsStateGuard keep;
    g.SetBlend(plat::BLEND_ALPHA);
    if (FONT_MAIN) g.SetImageFont(FONT_MAIN);
    const float cols[] = {30, 270, 420, 515, 600};
    g.SetColor(250, 232, 190);
    g.SetAlpha(1);
    for (int c = 0; c < 5; ++c) g.DrawText(GetString(709 + c), cols[c], float(kRowsTop - 28));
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
        const bool bad = !e.problem.empty();
        g.SetColor(bad ? 150 : 255, bad ? 140 : 250, bad ? 130 : 235);
        g.SetAlpha(bad ? 0.6f : 1.0f);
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
        for (int c = 1; c <= 3; ++c) {
            songimport::SongScores::Best b = Scores.Get(profile, e.key, c);
            if (c > 1) best += "  ";
            best += b.score > 0 ? std::to_string(b.score) + std::string(size_t(b.stars), '*') : "-";
        }
        g.DrawText(cut(best, float(_width) - cols[4] - 20), cols[4], y);
    }
    // The import line above the buttons; the library's scan draws its bar there.
    std::string line = Status;
    const Library& lib = TheLibrary();
    if (lib.scan.Running()) {
        const float x = 30, y = float(kRowsTop + kRows * kRowHeight + 4), w = float(_width - 60), h = 18;
        const size_t seen = lib.scan.Seen(), expected = std::max<size_t>(lib.scan.Expected(), 1);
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
    } else if (line.empty() && !Job && !TypingPath && Selected < List.Size() && !List.At(Selected).charter.empty()) {
        line = Fill(963, List.At(Selected).charter);
    }
    if (Job) {
        std::lock_guard<std::mutex> g(Job->lock);
        line = Fill(718, std::to_string(int(Job->progress * 100)) + " % " + Job->stage);
    } else if (TypingPath) {
        line = plat::Utf16To8(GetString(717)) + " " + Path + ((plat::Millisecs() / 500) % 2 ? "_" : "");
    }
    if (!line.empty()) {
        g.SetColor(250, 232, 190);
        g.SetAlpha(1);
        std::u16string t = plat::Utf8To16(line);
        // A long path shows its end (one text draws at most 60 characters).
        if (t.size() > 60) t = u"..." + t.substr(t.size() - 57);
        while (t.size() > 1 && g.TextWidth(t) > float(_width - 60)) t.erase(0, 1);
        g.DrawText(t, 30, float(kRowsTop + kRows * kRowHeight + 2));
    }
    return 0;
}

int TSongListMenu::DePress(int pressed) {
    switch (pressed) {
        case Button_BACK_ID:
            if (auto self = weak_from_this().lock()) {
                StopPreview();
                WidgetManager->RemoveWidget(self);
            }
            if (MenuMusic) MenuMusic->Resume();
            if (Back) Back();
            break;
        case Button_EASY_ID:
        case Button_EASY_ID + 1:
        case Button_EASY_ID + 2: {
            if (Selected >= List.Size()) break;
            songimport::SongEntry e = List.Details(Selected);
            if (!e.problem.empty() || Job) break;
            Play(e, pressed - Button_EASY_ID + 1);
            break;
        }
        case Button_SORT_TITLE_ID:
        case Button_SORT_ARTIST_ID:
        case Button_SORT_LENGTH_ID: {
            std::string keep = List.Size() ? List.At(Selected).key : std::string();
            List.Sort(songimport::SongSort(pressed - Button_SORT_TITLE_ID));
            for (size_t i = 0; i < List.Size(); ++i)
                if (List.At(i).key == keep) Selected = i;
            First = Selected >= size_t(kRows) ? Selected - size_t(kRows) / 2 : 0;
            break;
        }
        case Button_RESCAN_ID: Rescan(); break;
        case Button_IMPORT_ID:
            if (!Job) {
                TypingPath = true;
                Path.clear();
                Status.clear();
            }
            break;
        default: break;
    }
    return 0;
}

void SetSongListBack(std::function<void()> back) { Back = std::move(back); }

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

void RecordFreePlayResult(const TLevelStatRef& stat) {
    if (!FreePlayRunning() || !stat || !Game) return;
    songimport::SongScores scores;
    scores.Load(songimport::kSongScoresFile);
    if (scores.Record(ProfileName(), PlayingKey, PlayingComplexity, Game->Session.Points, stat->StarsForLevel))
        stat->IsHiScore = 1;
    if (!scores.Save(songimport::kSongScoresFile))
        std::fprintf(stderr, "Cannot save %s\n", songimport::kSongScoresFile);
}
