// The displays over the neck: the melody row (and its bonus), floating points,
// the score counter and the hints.
#pragma once
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "base/values.h"
#include "fx/particles.h"
#include "game/midi.h"
#include "game/rules.h"
#include "gui/widget.h"

class TNoteLineCircle {
public:
    int fail_ = 0;
    int note = 0;  // line 0..4
    plat::ImageRef image;

    int SetNote(int line);
    int Fail() {
        fail_ = 1;
        return 0;
    }
    int IsFailed() const { return fail_; }
    int Draw(float x, float y);
};

class TNeckHost;
class TPlaySession;

class TNoteLineWidget : public TWidget {
public:
    TPlaySession* Session = nullptr;  // where a melody's bonus is scored
    const TNeckHost* Neck = nullptr;  // whose multiplier applies to it
    std::vector<std::shared_ptr<TNoteLineCircle>> NoteLine;
    int CurrentPosition = 0;
    int LastPickTime = 0;
    int completed = 0;
    int FailCheckDone = 0;

    // Counts one played item: caught (failed 0) or missed (failed 1).
    int PickNote(const TMidiNoteRef& note, int failed);
    int StartNoteLine(const TMidiNoteRef& note);
    int AddCircle(int note);
    int StopGame();
    int Update(float f) override;
    int Draw() override;
    // The bonus of a completed melody of n notes, before the multiplier.
    static int MelodyBonus(int n) { return rules::MelodyBonus(n); }
};

class TFloatPoints;
using TFloatPointsRef = std::shared_ptr<TFloatPoints>;

class TFloatPoints : public TWidget {
public:
    std::u16string text;
    TVectorRef pos;
    TColor color;
    int StartTime = 0;
    float height = 0, width = 0;
    int LifeTime = 800;
    int preset = 0;
    float scale = 1.0f;

    // Shows an award at pos (the caller's vector, which is moved). It only
    // shows: the play session scores it.
    static TFloatPointsRef Create(int points, const TVectorRef& pos, int preset);
    int remove();
    static void RemoveAll();
    int Update(float f) override;
    int Draw() override;
};
extern std::vector<TFloatPointsRef> FloatPointsList;

class TPointsWindow : public TWidget {
public:
    const TPlaySession* Session = nullptr;  // whose score it counts up to
    float Points = 0;                       // the number shown
    int CounterChanged = 0;

    // Back to 0 for a new level, with no count-up or burst left from the last one.
    void Reset();
    int Update(float f) override;
    int Draw() override;
};

class THintWindow : public TWidget {
public:
    const TNeckHost* Neck = nullptr;  // its warm-up decides when hints are worth showing
    int ShowTime = 7000;
    int ActiveHint = 0;  // 1 melodies, 2 frets, 3 stars; 0 none
    int ActivateTime = 0;
    std::array<int, 4> HintsActivated{};
    int StarsFailed = 0, FretsFailed = 0, MelodiesFailed = 0;

    THintWindow();
    int SendEvent(const std::string& name);
    int Reset();
    int ActivateHint(int n);
    int Update(float f) override;
    int Draw() override;
};
