/*
 * Runs one level. TGame builds the neck (TGryph) and its side widgets on first use, and StartLevel
 * checks the level's song files, then loads its skin and song. It also handles pause, resume,
 * replay, next-level and exit requests, and on the neck's song-end callback stores the result in
 * the profile through the hooks. Requests meant for the screens above are queued as TGameReport
 * entries, which TakeReports hands out and clears. The widgets keep pointers to this object's
 * Session, and the neck's callbacks capture this, so the destructor clears those callbacks.
 */
#include "game/level.h"

#include <cstdio>

#include "base/comfort.h"
#include "base/globals.h"
#include "base/keymap.h"
#include "data/resources.h"
#include "fx/bindings.h"
#include "game/bat.h"
#include "game/display.h"
#include "game/geometry.h"
#include "game/gryph.h"
#include "game/playlog.h"
#include "game/rules.h"
#include "platform/input.h"
#include "platform/sound.h"
#include "platform/stream.h"

TGameRef Game;

// Accuracy comes from caught notes against all notes; the stars also weigh the points and the
// level's complexity.
void ComputeLevelResult(TLevelStat& stat, int points, int complexity) {
    stat.Accuracy = rules::AccuracyPercent(stat.NotesCount, stat.NotesAll);
    stat.StarsForLevel = rules::LevelStars(stat.NotesCount, stat.NotesAll, points, complexity);
}

TGame::TGame() {
    // What the level scores floats up over the neck.
    Session.ShowAward = [](int points, const TVectorRef& pos, int preset) {
        // Over the line it was won on, where the mirrored neck shows it.
        if (comfort::Lefty && pos)
            TFloatPoints::Create(points, CreateVector(2 * geo::VanishingPoint.x - pos->x, pos->y), preset);
        else
            TFloatPoints::Create(points, pos, preset);
    };
}

TGame::~TGame() {
    // The neck is a shared widget and can outlive this object, so its callbacks, which capture
    // this, are cleared.
    if (Gryph) {
        Gryph->OnSongEnd = nullptr;
        Gryph->OnSoundLost = nullptr;
    }
}

// The neck is made first because the note line and hint windows keep a raw pointer to it. Each
// widget gets its rectangle before it is added to the manager.
int TGame::AddedToManager() {
    Gryph = std::make_shared<TGryph>(Session);
    Gryph->OnSongEnd = [this] { LevelComplete(); };
    Gryph->OnSoundLost = [this] { Report({TGameReport::PauseAsked, nullptr, 0, true}); };
    Gryph->Resize(0, 0, 800, 600);
    WidgetManager->AddWidget(Gryph);
    NoteLineWidget = std::make_shared<TNoteLineWidget>();
    NoteLineWidget->Session = &Session;
    NoteLineWidget->Neck = Gryph.get();
    Gryph->MelodyRow = NoteLineWidget.get();
    NoteLineWidget->Resize(geo::NoteLineRect[0], geo::NoteLineRect[1], geo::NoteLineRect[2], geo::NoteLineRect[3]);
    WidgetManager->AddWidget(NoteLineWidget);
    PointsWindow = std::make_shared<TPointsWindow>();
    PointsWindow->Session = &Session;
    PointsWindow->Resize(geo::PointsWindowRect[0], geo::PointsWindowRect[1], geo::PointsWindowRect[2],
                         geo::PointsWindowRect[3]);
    WidgetManager->AddWidget(PointsWindow);
    HintWindow = std::make_shared<THintWindow>();
    HintWindow->Neck = Gryph.get();
    // The sink captures the hint window's raw pointer, which stays valid only while the window is
    // alive.
    Session.HintSink = [hints = HintWindow.get()](const std::string& word) { hints->SendEvent(word); };
    HintWindow->Resize(geo::HintWindowRect[0], geo::HintWindowRect[1], geo::HintWindowRect[2], geo::HintWindowRect[3]);
    WidgetManager->AddWidget(HintWindow);
    return 0;
}

bool TGame::Load(int reuseSounds) {
    // Returns false when called before AddedToManager or without a level.
    if (!Gryph || !LevelInfo) return false;
    return Gryph->Load(LevelInfo->song, LevelInfo->complexity, reuseSounds, LevelSongFolder(*LevelInfo),
                       LevelInfo->inPlace);
}

bool TGame::StartLevel(int reuseSounds) {
    // The widgets are built on the first start.
    if (!Gryph) AddedToManager();
    if (!LevelInfo) {
        SetHided(1);
        hooks::LevelStartFailed("This level is not in the level list.");
        return false;
    }
    const std::string skin = LevelInfo->Skin;
    if (skin.empty()) {
        // Nothing is hidden here, so when a Fatal test hook returns, the screen stays as it was.
        hooks::Fatal("Skin is not set for the this level: " + std::to_string(LevelInfo->id));
        return false;
    }
    // Refuse a song folder without its chart or tracks before anything changes
    // on screen; files that exist but cannot be read are caught by the load.
    const std::string dir = LevelSongFolder(*LevelInfo);
    std::vector<std::string> files;
    if (const TInPlaceSongRef& s = LevelInfo->inPlace) {
        if (!s->guitar.empty()) files.push_back(s->guitar);
        files.insert(files.end(), s->backing.begin(), s->backing.end());
    } else {
        // A library song lists its full stem paths, while a packaged level needs the three fixed
        // files in its folder.
        for (const char* f : {"notes.mid", "guitar.ogg", "song.ogg"}) files.push_back(dir + f);
    }
    for (const std::string& f : files)
        if (!plat::FileExists(f)) {
            SetHided(1);
            // Only the file name goes into the message. For a bare name find_last_of gives npos,
            // and npos + 1 wraps to 0, so the whole string is kept.
            const std::string name = f.substr(f.find_last_of("/\\") + 1);
            hooks::LevelStartFailed("The song \"" + LevelInfo->song + "\" cannot be played: " + name + " is missing.");
            return false;
        }
    // The skin is loaded only when it differs from the one held. The eye positions are read first,
    // so a failing skin leaves the old scope loaded and LoadedSkin unchanged.
    if (skin != LoadedSkin) {
        std::printf("Unload %s\nLoad %s\n", LoadedSkin.c_str(), skin.c_str());
        if (!Gryph->LoadGlazPos(skin)) return false;
        if (!LoadedSkin.empty()) ResManager->UnLoadScope(LoadedSkin);
        ResManager->ResetLoadingPanel();
        ResManager->LoadingPanelAddScope(skin);
        // The skin fills only the first quarter of the loading bar.
        ResManager->LoadingMax *= 4;
        ResManager->LoadScope(skin);
        BindSkinResources();
        LoadedSkin = skin;
    }
    // Prizes belong to the story: a song played from the song list wins none
    // (a two-note song of one's own would otherwise win "every note caught").
    if (LevelInfo->freePlay)
        Session.PrizeSink = [](const std::string&) {};
    else
        Session.PrizeSink = nullptr;
    // A speed of zero or below falls back to 1. Items made after this take it as their SpeedCoef.
    LevelSpeed = LevelInfo->speed > 0 ? LevelInfo->speed : 1.0f;
    // The play pictures the menus let go of, decoded before the first frame needs them.
    ResManager->DecodePictures("Gryph");
    // The game is shown before loading, so the loading bar continues from the 25 that the skin
    // filled.
    SetHided(0);
    hooks::LoadingScreen(25);
    hooks::CreatePrizes();
    if (HintWindow) HintWindow->Reset();
    if (!Load(reuseSounds)) {
        // The error text is kept before the neck is stopped and the game hidden.
        const std::string why = Gryph->LoadError;
        Gryph->StopGame();
        SetHided(1);
        hooks::LevelStartFailed(why);
        return false;
    }
    if (PointsWindow) PointsWindow->Reset();
    // Points are reset only after a successful load, so a failed start leaves the previous score.
    Session.Points = 0;
    return true;
}

int TGame::SetHided(int flag) {
    // A flag of 1 hides the game and resumes the menu music; any other value pauses the music.
    if (plat::ChannelRef music = hooks::MenuMusic()) {
        if (flag == 1)
            music->Resume();
        else
            music->Pause();
    }
    if (NoteLineWidget) NoteLineWidget->SetHided(flag);
    if (Gryph) Gryph->SetHided(flag);
    if (PointsWindow) PointsWindow->SetHided(flag);
    if (HintWindow) HintWindow->SetHided(flag);
    return TWidget::SetHided(flag);
}

int TGame::PauseGame() {
    // The game time at the pause is kept so that ResumeGame can set the clock back to it.
    PauseStartTime = int(GameTime);
    if (Gryph) Gryph->Pause();
    if (playlog::Enabled()) playlog::Write("pause");
    return 0;
}

int TGame::ResumeGame() {
    // Not without sound: the music would not run and every note would be missed.
    if (plat::GetAudio().DeviceLost()) return 0;
    // The level's clock stands still while paused.
    GameClock.Set(float(PauseStartTime));
    if (Gryph) Gryph->Resume();
    if (playlog::Enabled() && Gryph) {
        char line[120];
        // The logged song time includes the audio offset.
        std::snprintf(line, sizeof line, "resume song_ms=%.1f monotonic_ms=%.1f",
                      Gryph->SongClockMs + double(AudioOffsetMs), playlog::MonotonicMs());
        playlog::Write(line);
    }
    return 0;
}

int TGame::StopGame(int keepShown) {
    if (NoteLineWidget) NoteLineWidget->StopGame();
    if (Gryph) Gryph->StopGame();
    TFloatPoints::RemoveAll();
    hooks::PrizeWidgetsRemoveAll();
    // keepShown lets the next level start without the game flashing off and the menu music
    // resuming.
    if (!keepShown) SetHided(1);
    return 0;
}

int TGame::ReplayGame() {
    StopGame(0);
    // A replay reuses the loaded sounds. If it cannot start, the story map is shown.
    if (!StartLevel(1)) hooks::StoryMenuShow();
    return 0;
}

int TGame::StartNextLevel() {
    StopGame(1);
    // The next id is the current one plus 1, or 0 when there is no level. A null result from
    // GetLevelById makes StartLevel report the level as missing.
    const int next = LevelInfo ? LevelInfo->id + 1 : 0;
    LevelInfo = hooks::GetLevelById(next);
    if (!StartLevel(0)) hooks::StoryMenuShow();
    return 0;
}

int TGame::ExitToMainMenu() {
    StopGame(0);
    hooks::MainMenuShow();
    return 0;
}

int TGame::LevelComplete() {
    // Without a session stat, a blank one is filled so the report still carries a result.
    TLevelStatRef stat = Session.Stat ? Session.Stat : std::make_shared<TLevelStat>();
    const int points = Session.Points;
    const int id = LevelInfo ? LevelInfo->id : 0;
    ComputeLevelResult(*stat, points, LevelInfo ? LevelInfo->complexity : 0);
    hooks::SetLevelStars(id, stat->StarsForLevel);
    // Progress only moves forward, so replaying an earlier level does not lower the current level.
    if (id >= hooks::GetCurrentLevel()) hooks::SetCurrentLevel(id + 1);
    if (hooks::SetHiScore(id, points)) stat->IsHiScore = 1;
    hooks::SaveUserList();
    if (playlog::Enabled()) {
        char line[200];
        std::snprintf(line, sizeof line, "result level=%d accuracy=%d all=%d caught=%d points=%d stars=%d", id,
                      stat->Accuracy, stat->NotesAll, stat->NotesCount, points, stat->StarsForLevel);
        playlog::Write(line);
    }
    // Stops the neck and records the pause time before the report goes up.
    PauseGame();
    // The last field is 1 only when this level's id equals LevelsCount.
    Report({TGameReport::LevelCompleted, stat, id == LevelsCount ? 1 : 0});
    return 0;
}

int TGame::GoldRush() { return Gryph && Gryph->GoldRush() ? 1 : 0; }

int TGame::GetPointsMult() { return Gryph ? Gryph->PointsMult() : 1; }

// The swap hands out the queue and leaves it empty in one step.
std::vector<TGameReport> TGame::TakeReports() {
    std::vector<TGameReport> out;
    out.swap(reports_);
    return out;
}

int TGame::Update(float) {
    auto& in = plat::GetInput();
    // In StartMode 2, Esc held down also asks to exit. This is a KeyDown test, unlike the KeyHit
    // tests below, so it queues a request every frame the key stays down.
    if (StartMode == 2 && in.KeyDown(plat::KEY_ESCAPE)) Report({TGameReport::ExitAsked, nullptr, 0});
    // Esc and the right button always pause; so do the keys bound to the pause.
    bool pauseKey = false;
    // Zero entries in the binding are unbound slots and are skipped.
    for (int key : keymap::Current()[keymap::PAUSE]) pauseKey = pauseKey || (key && in.KeyHit(key) > 0);
    // Losing focus also pauses. A request is queued on every frame in which any of these fires.
    if (in.MouseHit(2) || in.KeyHit(plat::KEY_ESCAPE) || pauseKey || in.FocusLost())
        Report({TGameReport::PauseAsked, nullptr, 0});
    return 0;
}

int TGame::Draw() { return 0; }
