// The level being played: TGame owns the neck and the displays over it and the
// play session they share, starts a level from its TLevelInfo, switches skins,
// pauses and resumes, and at the end of the song turns the statistics into
// accuracy and stars. What happened in a frame (the level completed, a pause
// or an exit asked for) is reported once the widget manager's update pass is
// over, and the menus act on it then.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "game/hooks.h"
#include "game/inplace.h"
#include "game/session.h"
#include "gui/widget.h"

class TGryph;
class TBat;
class TNoteLineWidget;
class TPointsWindow;
class THintWindow;

// One level of the story, as media/levels.xml describes it.
struct TLevelInfo {
    int id = 0;
    std::string song;       // folder under media/songs/
    int complexity = 0;     // chart octave and star thresholds
    std::string Skin;       // resource scope of the neck and skies
    float speed = 1.0f;     // item speed factor
    std::string folder;     // the song's folder when it is not under media/songs/ (imported songs)
    bool freePlay = false;  // played from the song list: no story progress, no prizes
    TInPlaceSongRef inPlace;  // a library song played where it is (then folder is where it is)
};

// The folder of a level's song, ending in '/'.
inline std::string LevelSongFolder(const TLevelInfo& l) {
    return l.folder.empty() ? "media/songs/" + l.song + "/" : l.folder;
}

// What the game tells the menus after a frame.
struct TGameReport {
    enum Kind { LevelCompleted, PauseAsked, ExitAsked };
    Kind What = LevelCompleted;
    TLevelStatRef Stat;      // LevelCompleted: what the level earned
    int FinalLevel = 0;      // LevelCompleted: 1 after the last level of the story
    bool SoundLost = false;  // PauseAsked: because the sound device went away
};

class TGame : public TWidget {
public:
    TPlaySession Session;  // the level's statistics, score, hints and prizes
    std::shared_ptr<TGryph> Gryph;
    TLevelInfoRef LevelInfo;
    std::shared_ptr<TNoteLineWidget> NoteLineWidget;
    std::shared_ptr<TPointsWindow> PointsWindow;
    std::shared_ptr<THintWindow> HintWindow;
    int PauseStartTime = 0;  // GameTime when paused
    // The skin whose resources are loaded; empty before the first level.
    std::string LoadedSkin;

    TGame();
    ~TGame() override;

    // Creates the neck and the three displays and registers them.
    int AddedToManager() override;

    // Starts LevelInfo: skin, loading screen, prizes, hints, chart and music.
    // False when the level cannot be played (no level, its song folder lacks
    // the chart or a track, or it has no skin): the game is hidden again and
    // the player has been told; the caller keeps its own screen.
    bool StartLevel(int reuseSounds);
    // Loads LevelInfo's song into the neck; false when its files are missing.
    bool Load(int reuseSounds);
    int PauseGame();
    int ResumeGame();
    int StopGame(int keepShown);
    int ReplayGame();
    int StartNextLevel();
    int ExitToMainMenu();
    // The music has ended: accuracy, stars and progress are settled and
    // saved, the level pauses and the results are reported.
    int LevelComplete();
    int GoldRush();       // 1 while the warm-up level is at the gold rush
    int GetPointsMult();  // 1, 2 or 4, as the neck says

    // What happened since the last call, oldest first (the reports are
    // handed over once). The menus take them after each update pass of the
    // manager and open the results window or the pause menu, or end the program.
    std::vector<TGameReport> TakeReports();
    // The reports not taken yet, for a watcher that lets the menus take them.
    const std::vector<TGameReport>& PendingReports() const { return reports_; }
    void Report(const TGameReport& r) { reports_.push_back(r); }

    int SetHided(int flag) override;
    int Update(float f) override;
    int Draw() override;

private:
    std::vector<TGameReport> reports_;
};
using TGameRef = std::shared_ptr<TGame>;

// Accuracy (percent, truncated) and stars of a finished level. A level that
// released nothing to catch has accuracy 0 and no stars.
void ComputeLevelResult(TLevelStat& stat, int points, int complexity);

// The level-play widget (set by the start-up sequence).
extern TGameRef Game;
