/*
 * Runs the real game in-process against a recording renderer, the silent sound back end and a
 * manual clock. Setup loads the shared resources once per process. Each Harness resets the game
 * globals (widget manager, hooks, clock) and installs hooks that gather reports into Events,
 * Results and Failures. Play starts a level and steps Frame until a new result arrives or a
 * game-time limit is reached, with one optional pause. The destructor resets those globals again,
 * so harnesses can follow one another.
 */
#include "harness.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>

#include "app/app.h"
#include "base/globals.h"
#include "bot.h"
#include "data/resources.h"
#include "data/xml.h"
#include "fx/bindings.h"
#include "fx/impulse.h"
#include "fx/particles.h"
#include "game/bat.h"
#include "game/display.h"
#include "game/gryph.h"
#include "game/level.h"
#include "game/midi.h"
#include "platform/input.h"
#include "platform/sound.h"

namespace sim {

std::string DefaultDataDir() {
#ifdef RI_SIM_DATA_DIR
    std::string dir = RI_SIM_DATA_DIR;
    // The path is returned only when its res.xml exists; otherwise the result is empty, which
    // Setup rejects.
    if (std::filesystem::exists(std::filesystem::path(dir) / "res.xml")) return dir;
#endif
    return {};
}

std::vector<TLevelInfoRef> ReadLevels(const std::string& path) {
    std::vector<TLevelInfoRef> out;
    sdXMLnodeRef doc = XmlOpen(path);
    // Only the root's direct children are read, and tags are compared in lower case. A file that
    // fails to open gives an empty list.
    for (const sdXMLnode* n = doc ? doc->firstchild : nullptr; n; n = n->NextNode) {
        if (plat::ToLower(n->Tag) != "level") continue;
        auto l = std::make_shared<TLevelInfo>();
        l->id = XmlGetAttributeInt(n, "id", 0);
        l->song = XmlGetAttribute(n, "song", "");
        l->complexity = XmlGetAttributeInt(n, "complexity", 0);
        l->Skin = XmlGetAttribute(n, "skin", "");
        l->speed = XmlGetAttributeFloat(n, "speed", 0);
        if (l->speed == 0) l->speed = 1.0f;
        out.push_back(l);
    }
    return out;
}

// ---------------------------------------------------------------- FrameRate

FrameRate FrameRate::Hz(int hz) {
    FrameRate r;
    // A rate of zero or less falls back to 60, so Next never divides by zero.
    r.hz_ = hz > 0 ? hz : 60;
    r.name_ = std::to_string(r.hz_) + " Hz";
    return r;
}

FrameRate FrameRate::Irregular(uint32_t seed, int minMs, int maxMs) {
    FrameRate r;
    r.irregular_ = true;
    r.rng_.seed(seed);
    r.min_ = minMs;
    r.max_ = maxMs;
    r.name_ = "irregular " + std::to_string(minMs) + ".." + std::to_string(maxMs) + " ms";
    return r;
}

uint32_t FrameRate::Next() {
    if (irregular_) return uint32_t(std::uniform_int_distribution<int>(min_, max_)(rng_));
    // Whole milliseconds that add up to the exact rate.
    const int64_t a = frame_ * 1000 / hz_, b = (frame_ + 1) * 1000 / hz_;
    ++frame_;
    return uint32_t(b - a);
}

// ---------------------------------------------------------------- set-up

bool Harness::Setup(const std::string& dataDir, std::string* error) {
    // The statics make later calls return the first call's outcome without loading again, even
    // when they pass another dataDir.
    static bool done = false;
    static std::string lastError;
    if (done) {
        if (error) *error = lastError;
        return lastError.empty();
    }
    done = true;
    if (dataDir.empty() || !std::filesystem::exists(std::filesystem::path(dataDir) / "res.xml")) {
        lastError = "no content pack in \"" + dataDir + "\" (build the content target)";
        if (error) *error = lastError;
        return false;
    }
    // From here on, relative paths such as res.xml and media/... resolve inside the data folder.
    std::filesystem::current_path(dataDir);
    // Images decode without a display; the recorder stands in for one. Sounds
    // load through the silent back end: the harness never plays anything.
    plat::InitAudio(plat::AudioBackend::Silent);
    plat::SetRenderer(std::make_shared<plat::RecordingRenderer>());
    InstallEffectLoader();
    LoadResourceList("res.xml");
    // The hook is installed after the resource list is registered, so it catches only missing
    // files during the scope loads; each one overwrites lastError.
    FatalResourceHook = [](const std::string& path) { lastError = path + " not found"; };
    ResManager->LoadScope("Init");
    BindInitResources();
    ResManager->LoadScope("Menu");
    BindMenuResources();
    ResManager->LoadScope("Gryph");
    BindGryphResources();
    if (error) *error = lastError;
    return lastError.empty();
}

Harness::Harness(bool useRecorder) : useRecorder_(useRecorder) {
    rec_ = std::make_shared<plat::RecordingRenderer>();
    if (useRecorder_) plat::SetRenderer(rec_);
    // The clock starts at 100000 ms and moves only when Frame advances it.
    clock_ = std::make_shared<plat::ManualClock>(100000);
    plat::SetClock(clock_);
    plat::InitAudio(plat::AudioBackend::Silent);
    plat::GetInput().Reset();
    plat::GetInput().MoveMouse(400, 300);
    // A fixed seed makes menus and level start-up draw the same numbers on every run.
    plat::SeedRnd(1);
    WidgetManager = std::make_shared<TWidgetmanager>();
    FloatPointsList.clear();
    TImpulseEffectController::Reset();
    GameClock.Set(0);
    SoundVolume = 0.5f;
    StartMode = START_MODE_MENU;

    GameHooks = TGameHooks{};
    GameHooks.PrizesSendEvent = [this](const std::string& w) { ++Events[w]; };
    // The harness stands where the menus would: after each update pass it
    // takes what the game reported and keeps the results (a pause asked for
    // opens no menu here).
    WidgetManager->AfterUpdate = [this] {
        if (!Game) return;
        // Each completed level adds one copied stat, so the stat outlives its report.
        for (const TGameReport& r : Game->TakeReports()) {
            if (r.What == TGameReport::PauseAsked) ++PausesAsked;
            if (r.What != TGameReport::LevelCompleted) continue;
            Results.push_back(std::make_shared<TLevelStat>(*r.Stat));
            ++Events[r.FinalLevel ? "#final" : "#complete"];
        }
    };
    GameHooks.LevelStartFailed = [this](const std::string& t) { Failures.push_back(t); };
    GameHooks.Fatal = [this](const std::string& t) { Failures.push_back(t); };
    GameHooks.ResetGameClock = [] { ResetGameClock(); };
    // Linear search over Levels; an unknown id gives null.
    GameHooks.GetLevelById = [this](int id) -> TLevelInfoRef {
        for (auto& l : Levels)
            if (l->id == id) return l;
        return nullptr;
    };

    // The game widget as the program keeps it: the whole screen, in the
    // widget manager, hidden until a level starts.
    Game = std::make_shared<TGame>();
    Game->Resize(0, 0, 800, 600);
    WidgetManager->AddWidget(Game);
    Game->SetHided(1);
    ResetGameClock();
}

Harness::~Harness() {
    // A level still running stops, and nothing of the game layer outlives
    // the harness: the next one starts clean.
    if (Game) Game->StopGame(0);
    // A fresh widget manager drops the old tree, the game widget included.
    WidgetManager = std::make_shared<TWidgetmanager>();
    Game.reset();
    FloatPointsList.clear();
    TImpulseEffectController::Reset();
    GameHooks = TGameHooks{};
    plat::SetClock(nullptr);
    // The renderer is replaced only when this harness installed its own recorder.
    if (useRecorder_) plat::SetRenderer(std::make_shared<plat::RecordingRenderer>());
}

bool Harness::Start(const TLevelInfo& level) {
    Game->LevelInfo = std::make_shared<TLevelInfo>(level);
    // The seed depends on the level, so replaying a level repeats its randomness: id 3 gives 3 *
    // 7919 + 1 = 23758.
    plat::SeedRnd(uint32_t(level.id) * 7919u + 1u);
    return Game->StartLevel(0);
}

void Harness::Frame(uint32_t ms) {
    clock_->Advance(ms);
    if (!KeepDrawCalls) rec_->calls.clear();
    StepFrame();
    DrawCalls += rec_->calls.size();
    Fill += rec_->LastFrameFill();
}

LevelRun Harness::Play(const TLevelInfo& level, Bot* bot, FrameRate rate, uint32_t pauseAtMs, uint32_t pauseMs,
                       uint32_t maxGameMs) {
    LevelRun run;
    const auto t0 = std::chrono::steady_clock::now();
    const std::clock_t c0 = std::clock();
    const uint32_t clock0 = clock_->Millisecs();
    {
        // What the chart offers at this complexity.
        TMidiFile chart;
        // A second, separate load of the chart, used only to count what the level offers at its
        // complexity.
        chart.Diagnostics = nullptr;
        chart.Errors = nullptr;
        chart.Load("media/songs/" + level.song + "/notes.mid", level.complexity);
        for (auto& n : chart.notes)
            if (n->note >= MIDI_LINE_FIRST && n->note <= MIDI_FRET) ++run.chartNotes;
        run.chartStars = chart.StarredCount;
        run.chartFrets = chart.FretsCount;
        const std::string dir = "media/songs/" + level.song + "/";
        run.musicMs =
            std::max(plat::SoundFileDurationMs(dir + "guitar.ogg"), plat::SoundFileDurationMs(dir + "song.ogg"));
    }
    Events.clear();
    // Results keeps growing across Play calls, so completion means growing past this count.
    const size_t resultsBefore = Results.size();
    run.started = Start(level);
    if (!run.started) return run;
    if (bot) bot->Reset();
    bool paused = false;
    uint32_t pauseLeft = 0;
    // The loop stops on a new result or once GameTime reaches maxGameMs.
    while (Results.size() == resultsBefore && GameTime < float(maxGameMs)) {
        const uint32_t ms = rate.Next();
        if (!paused && pauseAtMs > 0 && GameTime >= float(pauseAtMs)) {
            Game->PauseGame();
            paused = true;
            pauseLeft = pauseMs;
            // Clearing pauseAtMs makes the pause happen only once.
            pauseAtMs = 0;
        }
        if (paused) {
            // Paused frames still run and use up the platform clock, but they give the bot no
            // input and are not counted in run.frames.
            Frame(ms);
            // The subtraction stops at zero: 20 ms left and a 17 ms frame leave 3, and the next
            // frame resumes the game.
            pauseLeft = pauseLeft > ms ? pauseLeft - ms : 0;
            if (pauseLeft == 0) {
                Game->ResumeGame();
                paused = false;
            }
            continue;
        }
        if (bot) bot->BeforeFrame(ms);
        Frame(ms);
        ++run.frames;
    }
    run.completed = Results.size() > resultsBefore;
    if (run.completed) run.stat = *Results.back();
    run.points = Game->Session.Points;
    run.finalLevel = Events.count("#final") ? 1 : 0;
    run.gameMs = uint32_t(Game->PauseStartTime);
    // Platform time for the whole run, pauses included, measured from the clock reading taken
    // before the start.
    run.clockMs = clock_->Millisecs() - clock0;
    run.events = Events;
    run.realSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    run.cpuSeconds = double(std::clock() - c0) / CLOCKS_PER_SEC;
    return run;
}

}  // namespace sim
