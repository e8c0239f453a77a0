// The whole program, headless: the start-up steps of RunGame and the real
// TApp::Init, run in a working folder that holds a content pack, with the
// recording renderer, the silent sound back end and a manual clock. No display
// can open (the video driver is pointed at nothing), so the start-up goes on
// in its windowless path, and message boxes fall back to the console. From
// there it is driven like a player drives it: the mouse, the keyboard and the
// frames, nothing else.
//
// The program's globals (resources, widgets, profiles) exist once per
// process, so Boot runs once per process too.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game/level.h"
#include "gui/controls.h"
#include "gui/widget.h"
#include "platform/clock.h"
#include "platform/gfx.h"

namespace sim {

class Bot;

// TApp::Terminate leaves the frame loop by throwing this (its hook).
struct Terminated {
    int code = 0;
};

// Everything the program told the player or reached through the hooks.
struct ProgramLog {
    std::vector<std::string> fatalResources;  // FatalResourceHook paths
    std::vector<std::string> fatal;           // GameHooks.Fatal texts
    std::vector<std::string> levelFailed;     // GameHooks.LevelStartFailed texts
    std::vector<TLevelStat> results;          // every results window opened
    std::vector<int> resultsFinal;
    std::vector<std::string> events;  // prize event words of the current level
    int levelsStarted = 0;
    bool terminated = false;
};

// The resident set of this process in bytes (/proc/self/statm).
uint64_t ResidentBytes();

// Makes `workDir` a working folder for the program: every entry of the
// content pack's top level linked (cheap), except the names in `copy`, which
// are copied whole (so they can be damaged), and the player files User.dat and
// options.dat, which are left out.
bool PrepareWorkDir(const std::string& dataDir, const std::string& workDir, const std::vector<std::string>& copy = {});

class Program {
public:
    // What the hooks do with a fatal fault: record it and return (the caller
    // gives up on what it was doing), or also call this (tests that must stop
    // the run where the real program would end).
    std::function<void(const std::string&)> OnFatal;

    // Runs the start-up in workDir (which becomes the working directory).
    // False when the start-up stopped (a fatal fault, Terminate).
    bool Boot(const std::string& workDir);
    ~Program();

    ProgramLog log;
    std::shared_ptr<plat::RecordingRenderer> rec;
    std::shared_ptr<plat::ManualClock> clock;
    uint64_t frames = 0;

    // One frame of ms milliseconds (clock, then StepFrame: update, draw, input).
    void Frame(uint32_t ms = 16);
    void Frames(int n, uint32_t ms = 16);
    // Frames until `done` holds or maxMs of clock time passed; true when it held.
    bool Until(const std::function<bool()>& done, uint32_t maxMs, uint32_t ms = 16);

    // The mouse to the middle of w, then a press and a release on two frames.
    // False when w is null or not shown.
    bool Click(const TWidget* w);
    // Typed characters, one per frame as the text fields read them.
    void Type(const std::u16string& text);
    void Key(int key);  // one press and release

    // The first registered, shown widget of that type (a window, a dialog).
    template <class T>
    T* Find() const {
        for (const TWidgetRef& w : WidgetManager->WidgetsList)
            if (auto* t = dynamic_cast<T*>(w.get()); t && w->Visible) return t;
        return nullptr;
    }
    // A shown button (or hyperlink) of that id among w's children.
    static TWidget* Button(const TWidget* window, int id);
    static bool Shown(const TWidget* w);

private:
    bool booted_ = false;
};

// Frames until the main menu's buttons have flown in and stand still; false
// when that did not happen within 20 s of clock time.
bool WaitForMainMenu(Program& p);

// One level played from the map or the results window to the results.
struct StoryLevel {
    int id = 0;
    TLevelStat stat;       // what the results window showed
    int profileStars = 0;  // the profile's stars for the level afterwards
    int currentLevel = 0;  // the profile's CurrentLevel afterwards
    uint64_t residentBytes = 0;
    double cpuSeconds = 0;
    uint32_t gameMs = 0;
    int frames = 0;
    std::vector<std::string> prizesExpected;  // earned by this level's events (first time or not)
};

// Plays the level that is starting or running with the bot at `rate` Hz until
// its results window has counted to the end. False when no results came
// (maxGameMs of game time passed, the level did not run).
bool PlayLevelToResults(Program& p, Bot& bot, int hz, StoryLevel& out, uint32_t maxGameMs = 20 * 60 * 1000);

}  // namespace sim
