// A level-play bench without the application: a recording renderer, a manual
// clock, the silent sound back end, a temporary game folder with small song
// folders, a TGame in a fresh widget manager and hooks that record what the
// game asks of the menus.
#pragma once
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/bat.h"
#include "game/display.h"
#include "game/gryph.h"
#include "game/hooks.h"
#include "game/level.h"
#include "game/midiwrite.h"
#include "support.h"

namespace gametest {

// A 1000 Hz, 8-bit mono silent WAV of the given length (the silent back end
// sniffs the content, so it may be saved as .ogg).
using testsupport::SilentWav;

// A chart of one track at 120 bpm, ppqn 480, built from millisecond times.
struct Chart {
    smf::Song song;
    smf::Track* track;
    Chart();
    // A note of `note` (84..92) at ms, lasting lengthMs (0: no Note Off).
    Chart& At(int ms, int note, int velocity, int lengthMs = 0);
    std::vector<uint8_t> Bytes() const { return smf::Write(song); }
};

struct GameFixture {
    testsupport::ScopedRecorder rec;
    testsupport::ScopedManualClock clock;
    testsupport::ScriptedInput input;
    testsupport::InTempDir dir;  // the game folder

    std::vector<std::string> prizeEvents;
    std::vector<std::string> failures;  // LevelStartFailed texts
    std::vector<std::string> fatals;
    std::vector<TLevelStatRef> results;
    std::vector<int> finalFlags;
    // What the pause menu would do when the game asks for a pause.
    std::function<void()> onPause;
    int storyShown = 0;

    GameFixture();
    ~GameFixture();

    // media/songs/<name>/ with the chart and two tracks of the given lengths
    // (a length of 0 leaves that track out).
    void WriteSong(const std::string& name, const Chart& chart, uint32_t guitarMs, uint32_t songMs);
    void WriteSkins(const std::string& xml);
    TLevelInfoRef Level(int id, const std::string& song, float speed = 1.0f, int complexity = 0,
                        const std::string& skin = "test");
    // Starts a level on the game.
    bool Start(const TLevelInfoRef& level, int reuse = 0);
    // One frame of ms milliseconds: the clock, GameTime, update and draw.
    void Step(uint32_t ms);
    // Frames of ms until the level completes (or maxMs pass); returns the time used.
    uint32_t RunToEnd(uint32_t frameMs, uint32_t maxMs);
    int Count(const std::string& word) const;

    TGryph& Neck() { return *Game->Gryph; }
    TBat& Pick() { return *Neck().Bat; }
    TLevelStat& Stat() { return *Game->Session.Stat; }
};

}  // namespace gametest
