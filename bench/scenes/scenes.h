// The scenes the frame benchmarks measure, each started the same way in every
// program so their figures compare:
//
//   heaviest:  the gold rush held (warm-up 80), a dense stream of notes on all
//              five lines with long starred tails, clicked stars, frets and
//              bonuses, caught by the perfect bot, so bursts go off on every
//              line and the impulses run up the neck;
//   plain:     the first level as a fair player plays it;
//   main_menu: the main menu of a player part way through the story, after
//              its show animation, the pointer resting on the landscape;
//   story_map: that player's map of the islands, splashes in the sea, the
//              pointer resting on the sea;
//   results:   the results window over the first level, ended 25 s in as a
//              fair player played it, with two prizes won, after it has
//              counted everything up; the pointer rests inside the window
//              on no button.
//
// A scene runs on the harness's manual clock at 75 Hz, so runs repeat.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "bot.h"
#include "harness.h"
#include "platform/clock.h"

namespace bench {

enum class SceneKind { Heaviest, Plain, MainMenu, StoryMap, Results };
const char* SceneName(SceneKind k);

// Once per process: the content pack as the game loads it before its menus
// (res.xml, the scopes Init, Menu and Gryph, gui.xml, the string table).
// False, with the reason on stderr, when the build has no content pack.
bool Ready();

class Scene {
public:
    // useRecorder false draws into whatever renderer is current (a window).
    explicit Scene(SceneKind kind, bool useRecorder = true);
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    SceneKind Kind() const { return kind_; }
    // (Re)starts the scene and runs it until its first frame of interest.
    void Start();
    // Length of the coming frame with the bot's input for it fed; starts the
    // scene again first when its level has ended.
    uint32_t Prepare();
    // The frame loop's step (StepFrame: update, draw, present) ms later, or
    // the frame function when one is set (also used while a scene starts).
    void Frame(uint32_t ms);
    void SetFrameFunction(std::function<void(uint32_t)> f) { frameFn_ = std::move(f); }
    sim::Harness& Harness() { return *h_; }
    int LiveParticles() const;

private:
    SceneKind kind_;
    bool useRecorder_;
    std::unique_ptr<sim::Harness> h_;
    std::unique_ptr<sim::Bot> bot_;
    sim::FrameRate rate_ = sim::FrameRate::Hz(75);
    std::function<void(uint32_t)> frameFn_;
};

// Milliseconds of CPU time used by the calling thread.
double ThreadMs();

// The frame loop's frame, without the wait for the 75 Hz timer and with a
// present that does not wait for the retrace; `clock` is advanced by `ms`.
void WindowFrame(plat::ManualClock& clock, uint32_t ms);

}  // namespace bench
