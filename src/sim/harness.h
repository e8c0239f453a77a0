// The simulation harness: the real game library on the recording renderer,
// the silent sound back end and a manual clock, started straight into a level
// of media/levels.xml and stepped frame by frame at a chosen rate. A 3-minute
// level runs in a fraction of a second; the results are read from the level
// statistics and from fake menu hooks.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "game/level.h"
#include "platform/clock.h"
#include "platform/gfx.h"

namespace sim {

class Bot;

// The data folder the build makes (RI_DATA_DIR), or empty when it has no res.xml.
std::string DefaultDataDir();

// The levels of a levels.xml (every <level> child of the root; speed 0 or
// missing reads as 1).
std::vector<TLevelInfoRef> ReadLevels(const std::string& path = "media/levels.xml");

// Frame lengths in milliseconds: a steady rate (33/34 ms for 30 Hz, 16/17 for
// 60, 13/14 for 75) or an irregular, seeded one.
class FrameRate {
public:
    static FrameRate Hz(int hz);
    static FrameRate Irregular(uint32_t seed, int minMs = 5, int maxMs = 60);
    uint32_t Next();
    std::string Name() const { return name_; }

private:
    int hz_ = 60;
    int64_t frame_ = 0;
    bool irregular_ = false;
    int min_ = 5, max_ = 60;
    std::mt19937 rng_;
    std::string name_;
};

struct LevelRun {
    bool started = false;
    bool completed = false;
    TLevelStat stat;  // as the results window receives it
    int points = 0;   // the level's score
    int finalLevel = 0;
    uint32_t gameMs = 0;   // game time (minus pauses) when the level completed
    uint32_t clockMs = 0;  // platform clock used, pauses included
    int frames = 0;
    uint32_t musicMs = 0;  // the longer track's length
    int chartNotes = 0;    // notes and frets of the chart at this complexity
    int chartStars = 0;    // starred notes
    int chartFrets = 0;
    std::map<std::string, int> events;  // prize event words, counted
    double realSeconds = 0;
    double cpuSeconds = 0;  // of this process (the machine may be busy with others)
};

class Harness {
public:
    // Once per process: the data folder becomes the working directory, res.xml
    // is registered, the scopes Init, Menu and Gryph are loaded and bound.
    // False (with the reason) when the folder has no content pack.
    static bool Setup(const std::string& dataDir, std::string* error = nullptr);

    // A fresh widget tree with the level-play widget, a manual clock, the
    // silent sound back end and recording hooks; and a recording renderer
    // unless useRecorder is false (a tool drawing into a real window).
    explicit Harness(bool useRecorder = true);
    ~Harness();
    Harness(const Harness&) = delete;
    Harness& operator=(const Harness&) = delete;

    bool Start(const TLevelInfo& level);
    // One frame ms milliseconds after the previous one (StepFrame).
    void Frame(uint32_t ms);
    // Plays a level to its end (or until maxGameMs of game time), the bot (may
    // be null) feeding the input before every frame. pauseAtMs > 0 pauses the
    // level once at that game time for pauseMs of frames.
    LevelRun Play(const TLevelInfo& level, Bot* bot, FrameRate rate, uint32_t pauseAtMs = 0, uint32_t pauseMs = 0,
                  uint32_t maxGameMs = 20 * 60 * 1000);

    // The recorder (only when the harness installed one).
    plat::RecordingRenderer& Recorder() { return *rec_; }
    plat::ManualClock& Clock() { return *clock_; }
    bool KeepDrawCalls = false;  // keep the last frame's calls (otherwise cleared every frame)

    std::map<std::string, int> Events;
    std::vector<TLevelStatRef> Results;
    int PausesAsked = 0;  // times the level asked for its pause menu
    std::vector<std::string> Failures;
    std::vector<TLevelInfoRef> Levels;  // for "next level"
    uint64_t DrawCalls = 0;             // recorded calls over all frames
    double Fill = 0;                    // screens filled over all frames

private:
    std::shared_ptr<plat::RecordingRenderer> rec_;
    bool useRecorder_ = true;
    std::shared_ptr<plat::ManualClock> clock_;
};

}  // namespace sim
