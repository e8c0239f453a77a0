// What the level being played keeps: its statistics, its score, and where
// its hint and prize events and the awards to show go. TGame owns the one
// session and connects it to the displays; the neck, its pick and items, the
// melody row and the score counter are handed it by reference and keep
// nothing of a level anywhere else. The session knows no widget: the score
// reaches it, and the displays read it.
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "base/values.h"

// What one level earned. Point sums include the multipliers.
struct TLevelStat {
    int Notes = 0;       // points from plain and long notes and bonuses
    int Frets = 0;       // points from frets
    int Stars = 0;       // points from starred notes
    int Melodies = 0;    // points from completed melodies
    int Accuracy = 0;    // percent of notes and frets caught
    int NotesAll = 0;    // notes and frets released onto the neck
    int NotesCount = 0;  // notes and frets caught
    int IsHiScore = 0;
    int StarsForLevel = 0;  // 0..3
};
using TLevelStatRef = std::shared_ptr<TLevelStat>;

class TPlaySession {
public:
    // A new object for every level, so statistics already handed to the
    // results window stay as they were.
    TLevelStatRef Stat = std::make_shared<TLevelStat>();
    int Points = 0;  // the level's score
    // Where the hint events of play go ("starfail", "fretpick", ...): the
    // hint window. Unset (a neck without the game around it): nowhere.
    std::function<void(const std::string& word)> HintSink;
    // Shows an award that has just been scored, floating up from pos (which
    // it may move). Unset: the award scores without being shown.
    std::function<void(int points, const TVectorRef& pos, int preset)> ShowAward;
    // Where the prize events of play go ("notepick", "x2", ...). Unset: to
    // the prizes, through the game's hooks.
    std::function<void(const std::string& word)> PrizeSink;

    // Fresh statistics for a level whose chart has just loaded.
    void NewStat() { Stat = std::make_shared<TLevelStat>(); }
    // Scores an award and shows it floating up from pos (which is moved);
    // preset 1 is the small kind of a plain note.
    void Award(int points, const TVectorRef& pos, int preset);
    void Hint(const std::string& word);
    void Prize(const std::string& word);
};
