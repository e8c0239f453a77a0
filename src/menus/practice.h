// The practice screen ("window_practice") and the loop it starts: a strip of
// the song's sections to choose a start and an end from (a click, or a drag
// across several), the speed, the speed-up ramp and a line for each pass.
// "Play" loops the chosen part on the neck, each pass a bar early with a
// count-in, until the player pauses; + and - (or the wheel) change the speed
// of the next pass. Practice wins no prizes, no progress and no high scores:
// it keeps only the best speed at which each section was cleared.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/practice.h"
#include "gui/dialog.h"

// A song opened for practice.
struct TPracticeSong {
    std::string key;     // "story/<song>" or "own/<folder>", as the song list names it
    std::string song;    // its folder's name
    std::string folder;  // ending in '/'
    bool story = false;
    std::string title;
    int complexity = 2;  // 1..3
    int lengthMs = 0;    // of the longer track
    practice::Meter meter;
    std::vector<practice::Section> sections;
};

// Finds a song by its folder's name, among the game's songs and then the
// player's imported ones. False when there is no such folder.
bool FindPracticeSong(const std::string& name, TPracticeSong& song);
// Reads the song's chart (at song.complexity) and its tracks' lengths, and
// cuts it into sections. False, with why (one line), when it cannot be played.
bool LoadPracticeSong(TPracticeSong& song, std::string& why);

class TPracticeMenu : public TDialog {
public:
    static constexpr int Button_BACK_ID = 1;
    static constexpr int Button_PLAY_ID = 2;
    // The strip of sections, in window units.
    static constexpr float kStripX = 30, kStripY = 120, kStripW = 720, kStripH = 56;

    TPracticeMenu();
    int AddedToManager() override;
    int RemovedFromManager() override;
    int Update(float f) override;
    int Draw() override;
    int DePress(int id) override;
    int MouseDown(int button) override;

    // The section under a point of the strip (window units), or -1.
    int SectionAtX(float x, float y) const;

private:
    int dragFrom_ = -1;  // the section a drag across the strip started on
    struct Knob {
        float x, y, w, h;
        int action;
    };
    std::vector<Knob> Knobs() const;
    void Act(int action);
};
using TPracticeMenuRef = std::shared_ptr<TPracticeMenu>;

// Opens the practice screen on a song, with sections first..last chosen.
TPracticeMenuRef ShowPractice(const TPracticeSong& song, size_t first, size_t last);
// The practice screen for a song of the song list or the map (its whole form
// chosen until the player picks a part); false (with a line on stderr) when
// the song cannot be practised. The screen's "back" calls back (unset: the
// main menu).
bool ShowPracticeForSong(const std::string& key, const std::string& song, const std::string& folder, bool story,
                         int complexity, std::function<void()> back = nullptr);
// From the pause menu: the level being played stops, and practice opens on
// the section it was in.
bool PractiseCurrentPart();
// Whether the neck is looping a practice part.
bool PracticeRunning();
// Ends the loop (the level widget is stopped by the caller).
void EndPractice();
// Back from the loop to the practice screen.
void ReturnToPractice();
// `riffislands --practice SONG [--speed PERCENT] [--from S] [--to S]`: S is
// seconds of the song or a section's name ("chorus", "chorus 2").
struct TPracticeRequest {
    bool wanted = false;
    std::string song;
    std::string speed, from, to;  // as given ("" when not)
};
// Reads the practice options from the command line; false, with why, when
// they are malformed (an option without its value). Other arguments are
// left alone.
bool ParsePracticeArgs(int argc, const char* const* argv, TPracticeRequest& out, std::string& why);
// What the request asks for: the song, the stretch of it (fromMs..toMs) and
// the speed. False, with a message for the player, when the song is not
// there or cannot be played, or the range is empty or outside the song. A
// speed out of range is taken to the nearest there is.
struct TPracticePlan {
    TPracticeSong song;
    int fromMs = 0, toMs = 0;
    int speed = 100;
};
bool ResolvePracticeRequest(const TPracticeRequest& r, TPracticePlan& plan, std::string& why);
// Starts looping a plan at once (the command line).
bool StartPracticePlan(const TPracticePlan& plan);

// What the screen and the loop keep between passes, for tests.
struct TPracticeState {
    TPracticeSong song;
    size_t first = 0, last = 0;
    int fromMs = -1, toMs = -1;  // a stretch in seconds (the command line) instead of first..last
    int speed = 100;    // of the pass being played (or the next one)
    int pending = 0;    // a speed asked for during a pass (0: none)
    int passes = 0;
    std::vector<practice::PassResult> results;  // newest last
    std::vector<std::u16string> lines;          // one per pass, newest last
};
const TPracticeState& PracticeState();
