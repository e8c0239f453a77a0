/*
 * Drives the whole application headlessly, menus included. PrepareWorkDir mirrors the data folder
 * as links, with real copies of the chosen paths and no profile files. Boot runs start-up in that
 * folder on a recorder and manual clock, and wraps the game hooks to log results, prize words and
 * fatal errors. Frame, Until, Click, Type and Key feed input and step frames. PlayLevelToResults
 * plays the running level with a bot until a result is logged, then lets the results screen count
 * to its end.
 */
#include "program.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>

#include "app/app.h"
#include "base/globals.h"
#include "bot.h"
#include "data/resources.h"
#include "data/strings.h"
#include "game/hooks.h"
#include "game/level.h"
#include "gui/layout.h"
#include "harness.h"
#include "menus/mainmenu.h"
#include "menus/prizes.h"
#include "menus/profiles.h"
#include "menus/results.h"
#include "platform/display.h"
#include "platform/input.h"
#include "platform/sound.h"
#include "platform/text.h"

namespace fs = std::filesystem;

namespace sim {

uint64_t ResidentBytes() {
    std::ifstream f("/proc/self/statm");
    uint64_t size = 0, resident = 0;
    // The second field of /proc/self/statm is resident pages, scaled here to bytes; an unreadable
    // file gives 0.
    if (!(f >> size >> resident)) return 0;
    return resident * uint64_t(sysconf(_SC_PAGESIZE));
}

bool PrepareWorkDir(const std::string& dataDir, const std::string& workDir, const std::vector<std::string>& copy) {
    std::error_code ec;
    fs::create_directories(workDir, ec);
    if (ec) return false;
    // Copied files may sit below linked folders: those folders are rebuilt as
    // real folders of links, down to the copied file.
    std::vector<fs::path> copies;
    for (const auto& c : copy) copies.push_back(fs::path(c).lexically_normal());
    // True when rel is a strict prefix of some copied path: "media" for "media/levels.xml" is
    // true, while "media/levels.xml" itself is false and handled by isCopy.
    auto isAncestorOfCopy = [&](const fs::path& rel) {
        for (const auto& c : copies) {
            auto r = c.begin();
            bool prefix = true;
            for (auto it = rel.begin(); it != rel.end(); ++it, ++r)
                if (r == c.end() || *r != *it) {
                    prefix = false;
                    break;
                }
            if (prefix && r != c.end()) return true;
        }
        return false;
    };
    auto isCopy = [&](const fs::path& rel) { return std::find(copies.begin(), copies.end(), rel) != copies.end(); };

    // Walks dataDir/rel recursively, building the same entries under workDir.
    std::function<bool(const fs::path&)> fill = [&](const fs::path& rel) -> bool {
        for (const auto& e : fs::directory_iterator(fs::path(dataDir) / rel)) {
            const fs::path r = rel / e.path().filename();
            const std::string name = e.path().filename().string();
            // Top-level profile and options files, with their dotted variants, are left out, so a
            // run starts with no saved user.
            if (rel.empty() && (name == "User.dat" || name == "options.dat" || name.rfind("User.dat.", 0) == 0 ||
                                name.rfind("options.dat.", 0) == 0))
                continue;
            const fs::path to = fs::path(workDir) / r;
            std::error_code err;
            // Copied entries become real files or folders, so the program can write to them
            // without touching the data folder.
            if (isCopy(r)) {
                if (e.is_directory())
                    fs::copy(e.path(), to, fs::copy_options::recursive, err);
                else
                    fs::copy_file(e.path(), to, err);
            } else if (e.is_directory() && isAncestorOfCopy(r)) {
                // Folders above a copied path become real folders filled recursively, so their
                // other entries stay links.
                fs::create_directories(to, err);
                if (!err && !fill(r)) return false;
            } else {
                // Everything else is an absolute link to the data folder's entry.
                fs::create_symlink(fs::absolute(e.path()), to, err);
            }
            // Any failure ends the whole walk with false.
            if (err) return false;
        }
        return true;
    };
    return fill(fs::path());
}

// ---------------------------------------------------------------- Program

bool Program::Boot(const std::string& workDir) {
    // A Program boots only once; a second call returns false at once.
    if (booted_) return false;
    booted_ = true;
    // No display opens: the start-up takes its windowless path, and a message
    // box (SDL's own X11 one, which ignores the driver) finds no display and
    // goes to the console instead of waiting for a click nobody makes.
    setenv("SDL_VIDEODRIVER", "ri-none", 1);
    StartWithoutDisplay = true;
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    // Relative paths such as gui.xml and media/... resolve from here on.
    fs::current_path(workDir);

    rec = std::make_shared<plat::RecordingRenderer>();
    plat::SetRenderer(rec);
    clock = std::make_shared<plat::ManualClock>(100000);
    plat::SetClock(clock);
    plat::GetInput().Reset();
    plat::GetInput().MoveMouse(400, 300);

    TerminateHook = [this](int code) {
        log.terminated = true;
        // The exception unwinds the start-up code out of a termination; Boot catches it, but
        // during later frames it reaches the caller.
        throw Terminated{code};
    };
    FatalResourceHook = [this](const std::string& path) {
        log.fatalResources.push_back(path + " not found");
        if (OnFatal) OnFatal(path + " not found");
    };
    GameHooks.Fatal = [this](const std::string& text) {
        log.fatal.push_back(text);
        if (OnFatal) OnFatal(text);
    };
    GameHooks.LevelStartFailed = [this](const std::string& text) { log.levelFailed.push_back(text); };

    try {
        // RunGame up to the frame loop; the sound is the silent back end and
        // the random numbers are seeded the same way every run.
        LoadGuiXml("gui.xml");
        plat::SeedRnd(1);
        LoadStringTable("media/StringE.dat");
        plat::SetWindowTitle(plat::Utf16To8(GetString(110)));
        plat::InitAudio(plat::AudioBackend::Silent);
        TApp::Init();
        // A display could not be opened: the recorder must still be the renderer.
        plat::SetRenderer(rec);

        // Watch what reaches the menus, then let them act on it.
        auto menusAct = WidgetManager->AfterUpdate;
        WidgetManager->AfterUpdate = [this, menusAct] {
            if (Game)
                for (const TGameReport& r : Game->PendingReports()) {
                    if (r.What != TGameReport::LevelCompleted) continue;
                    // A report without a stat logs a default one, which keeps results and
                    // resultsFinal the same length.
                    log.results.push_back(r.Stat ? *r.Stat : TLevelStat{});
                    log.resultsFinal.push_back(r.FinalLevel);
                }
            if (menusAct) menusAct();
        };
        auto sendEvent = GameHooks.PrizesSendEvent;
        GameHooks.PrizesSendEvent = [this, sendEvent](const std::string& word) {
            log.events.push_back(plat::ToLower(word));
            if (sendEvent) sendEvent(word);
        };
        auto createPrizes = GameHooks.CreatePrizes;
        GameHooks.CreatePrizes = [this, createPrizes] {
            // Clearing the words at each level start leaves log.events holding only the current
            // level's words.
            log.events.clear();
            ++log.levelsStarted;
            if (createPrizes) createPrizes();
        };

        // TApp::Run in menu mode, then the frame loop's first step.
        StartMode = START_MODE_MENU;
        if (MainMenu) MainMenu->Show();
        ResetGameClock();
    } catch (const Terminated&) {
        return false;
    }
    // True only when start-up reported no missing resource and no fatal error.
    return log.fatalResources.empty() && log.fatal.empty();
}

Program::~Program() {
    // Both hooks capture this, so they are cleared before the Program goes away.
    TerminateHook = nullptr;
    FatalResourceHook = nullptr;
}

void Program::Frame(uint32_t ms) {
    clock->Advance(ms);
    rec->calls.clear();
    StepFrame();
    ++frames;
}

void Program::Frames(int n, uint32_t ms) {
    for (int i = 0; i < n; ++i) Frame(ms);
}

bool Program::Until(const std::function<bool()>& done, uint32_t maxMs, uint32_t ms) {
    // done is checked before each frame and once more after the last one, so an already-true
    // condition costs no frame.
    for (uint32_t spent = 0; spent <= maxMs; spent += ms) {
        if (done()) return true;
        Frame(ms);
    }
    return done();
}

bool WaitForMainMenu(Program& p) {
    // The buttons wait off screen while the frame rises, then fly in and ring
    // around their places: ready once they are on screen and still.
    float lastX = -10000, lastY = -10000;
    int still = 0;
    return p.Until(
        [&] {
            if (!MainMenu || !MainMenu->Visible || !MainMenu->Button_MODE1) return false;
            const float x = MainMenu->Button_MODE1->_x, y = MainMenu->IMAGE_FRAME_Y;
            // The count grows only while the button's x and the frame's y are unchanged and x is
            // on screen; any movement sets it back to zero.
            still = x == lastX && y == lastY && x >= 0 ? still + 1 : 0;
            lastX = x;
            lastY = y;
            return still >= 20;
        },
        20000);
}

bool Program::Shown(const TWidget* w) { return w && w->Visible && WidgetManager->Contains(w); }

TWidget* Program::Button(const TWidget* window, int id) {
    if (!window) return nullptr;
    for (const TWidgetRef& w : window->Widgets) {
        // Returns the first shown button or hyperlink with that ID; hidden matches are passed
        // over.
        if (auto* b = dynamic_cast<TButtonWidget*>(w.get()); b && b->ID == id && Shown(b)) return b;
        if (auto* l = dynamic_cast<THyperLink*>(w.get()); l && l->ID == id && Shown(l)) return l;
    }
    return nullptr;
}

bool Program::Click(const TWidget* w) {
    if (!Shown(w)) return false;
    auto& in = plat::GetInput();
    // The click aims at the widget's centre.
    const float x = w->_x + float(w->_width) / 2, y = w->_y + float(w->_height) / 2;
    // Move, press and release each get their own frame, and the mouse position is fed again before
    // each one.
    in.FeedMouseMove(x, y);
    Frame();
    in.FeedMouseMove(x, y);
    in.FeedMouseButton(1, true);
    Frame();
    in.FeedMouseMove(x, y);
    in.FeedMouseButton(1, false);
    Frame();
    return true;
}

void Program::Type(const std::u16string& text) {
    // One character is fed per frame.
    for (char16_t c : text) {
        plat::GetInput().FeedChar(c);
        Frame();
    }
}

void Program::Key(int key) {
    // Press and release fall on separate frames, so the key is seen held for one frame.
    plat::GetInput().FeedKey(key, true);
    Frame();
    plat::GetInput().FeedKey(key, false);
    Frame();
}

// ---------------------------------------------------------------- a level

namespace {

// The prizes a level's words earn, by the same rules the game applies
// (each kind once per level), whether or not the profile owned them already.
std::vector<std::string> PrizesOf(const std::vector<std::string>& words) {
    std::vector<TPrizeRef> pending = MakeAllPrizes();
    std::vector<std::string> won;
    for (const std::string& w : words)
        for (size_t i = 0; i < pending.size();) {
            // Each prize leaves the pending list once earned, so it counts once per level. i does
            // not advance after an erase, so one word can earn several prizes.
            if (pending[i]->Event(w)) {
                won.push_back(plat::TypeNameOf(*pending[i]));
                pending.erase(pending.begin() + long(i));
            } else {
                ++i;
            }
        }
    return won;
}

}  // namespace

bool PlayLevelToResults(Program& p, Bot& bot, int hz, StoryLevel& out, uint32_t maxGameMs) {
    const std::clock_t c0 = std::clock();
    const uint64_t f0 = p.frames;
    const size_t before = p.log.results.size();
    // The id of the level being played, or 0 when no level is set.
    out.id = Game && Game->LevelInfo ? Game->LevelInfo->id : 0;
    bot.Reset();
    FrameRate rate = FrameRate::Hz(hz);
    for (uint32_t spent = 0; p.log.results.size() == before && spent < maxGameMs;) {
        const uint32_t ms = rate.Next();
        // The bot feeds input only while the game widget is visible; frames behind menus still
        // count toward maxGameMs.
        if (Game && Game->Visible) bot.BeforeFrame(ms);
        p.Frame(ms);
        spent += ms;
    }
    // Reset again afterwards, so the next level begins from a fresh bot state.
    bot.Reset();
    out.frames = int(p.frames - f0);
    // On timeout the frame count is still filled in, but the result fields are not.
    if (p.log.results.size() == before) return false;
    out.gameMs = Game ? uint32_t(Game->PauseStartTime) : 0;
    out.stat = p.log.results.back();
    // The expected prizes come from the words logged since this level's CreatePrizes.
    out.prizesExpected = PrizesOf(p.log.events);
    // The counting runs on to its last step: labels, prizes, stars.
    p.Until(
        [] {
            for (const TWidgetRef& x : WidgetManager->WidgetsList)
                if (auto* lc = dynamic_cast<TLevelComplete*>(x.get())) return lc->LabelsShowingState >= 7;
            return false;
        },
        30000);
    out.cpuSeconds = double(std::clock() - c0) / CLOCKS_PER_SEC;
    out.residentBytes = ResidentBytes();
    // Profile stars and the current level are read only after the counting has finished.
    if (CurrentUser && CurrentUser->GameData) {
        out.profileStars = CurrentUser->GameData->GetLevelStars(out.id);
        out.currentLevel = CurrentUser->GameData->CurrentLevel;
    }
    return true;
}

}  // namespace sim
