// The level being played: TGame owns the neck and the displays over it, starts
// a level from its TLevelInfo, switches skins, pauses and resumes, keeps the
// score, and at the end of the song turns the statistics into accuracy and
// stars for the results window.
#pragma once
#include <memory>
#include <string>

#include "game/hooks.h"
#include "gui/widget.h"

class TGryph;
class TBat;
class TNoteLineWidget;
class TPointsWindow;
class THintWindow;

// One level of the story, as media/levels.xml describes it.
struct TLevelInfo {
    int id = 0;
    std::string song;     // folder under media/songs/
    int complexity = 0;   // chart octave and star thresholds
    std::string Skin;     // resource scope of the neck and skies
    float speed = 1.0f;   // item speed factor
    std::string folder;   // the song's folder when it is not under media/songs/ (imported songs)
};

// The folder of a level's song, ending in '/'.
inline std::string LevelSongFolder(const TLevelInfo& l) {
    return l.folder.empty() ? "media/songs/" + l.song + "/" : l.folder;
}

// What one level earned. Point sums include the multipliers.
struct TLevelStat {
    int Notes = 0;          // points from plain and long notes and bonuses
    int Frets = 0;          // points from frets
    int Stars = 0;          // points from starred notes
    int Melodies = 0;       // points from completed melodies
    int Accuracy = 0;       // percent of notes and frets caught
    int NotesAll = 0;       // notes and frets released onto the neck
    int NotesCount = 0;     // notes and frets caught
    int IsHiScore = 0;
    int StarsForLevel = 0;  // 0..3
};

class TGame : public TWidget {
public:
    std::shared_ptr<TGryph> Gryph;
    TLevelInfoRef LevelInfo;
    std::shared_ptr<TNoteLineWidget> NoteLineWidget;
    std::shared_ptr<TPointsWindow> PointsWindow;
    std::shared_ptr<THintWindow> HintWindow;
    int PauseStartTime = 0;  // GameTime when paused
    int Points = 0;          // the level's score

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
    // The music has ended: accuracy, stars, progress, results window.
    int LevelComplete();
    int GoldRush();      // 1 while the warm-up level is at the gold rush
    int GetPointsMult(); // 1, 2 or 4

    int SetHided(int flag) override;
    int Update(float f) override;
    int Draw() override;
};
using TGameRef = std::shared_ptr<TGame>;

// Accuracy (percent, truncated) and stars of a finished level. A level that
// released nothing to catch has accuracy 0 and no stars.
void ComputeLevelResult(TLevelStat& stat, int points, int complexity);

// The level-play widget (set by the start-up sequence) and the same object as
// the constructor records it.
extern TGameRef Game;
extern TGame* CurrentGame;
// The skin whose resources are loaded; empty before the first level.
extern std::string CurrentSkin;
extern TLevelStatRef CurrentLevelStat;
extern TGryph* CurrentGryph;                 // set by the TGryph constructor
extern std::shared_ptr<TBat> CurrentBat;     // the pick of the level being played
extern THintWindow* CurrentHintWindow;       // set by the THintWindow constructor
