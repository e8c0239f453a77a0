// ri-levelview: plays a level with the bot in the real OpenGL window and saves
// screenshots, at given game times and/or the first time each scene of
// interest shows up (for looking at the play screen as a player would).
//
//   ri-levelview --level N [--bot perfect|fair|idle] [--until MS] [--data DIR]
//                [--shot MS:FILE.png]... [--auto DIR] [--dense] [--draw-every N] [--full]
//                [--set KEY=VALUE]...
//
// --full opens the display full screen and saves the whole screen at its own
// size (bars and all) instead of the 800x600 picture.
// --auto DIR saves DIR/<scene>.png for each of: plain (early play, cold neck),
// longnote (a long note with its starred tail on the way), held (a long note
// being held), melody (a melody row filling), message (an on-screen message),
// x2, x4, goldrush (a few seconds into a gold rush), hint (a hint showing).
// --set applies a comfort setting as settings.ini holds it (lefty=1,
// colour_aid=1, note_speed=1.5, ...).
// --dense replaces the chart from 1.5 s on with a dense stream of every kind of
// item and starts warm, for a look at the heaviest scene.
// The clock is a manual one stepped 13/14 ms per frame, so a run repeats.
// Software rendering is slow, so only every Nth frame is drawn (default 4;
// play does not depend on drawing) and every frame that is saved.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/app.h"
#include "base/comfort.h"
#include "base/globals.h"
#include "bot.h"
#include "data/language.h"
#include "densechart.h"
#include "game/bat.h"
#include "game/display.h"
#include "game/gryph.h"
#include "game/level.h"
#include "harness.h"
#include "platform/clock.h"
#include "platform/display.h"
#include "platform/input.h"
#include "platform/sound.h"

namespace {

bool g_full = false;  // --full


struct Shot {
    uint32_t atMs;
    std::string file;
    bool done = false;
};

struct AutoScene {
    const char* name;
    std::function<bool()> holds;
    int framesHeld = 0;  // shot once it has held this many frames in a row
    int needFrames = 6;
    bool done = false;
};

TGryph& Neck() { return *Game->Gryph; }

bool AnyNote(const std::function<bool(const TNote&)>& f) {
    for (auto& it : Neck().Items)
        if (auto* n = dynamic_cast<const TNote*>(it.get()); n && f(*n)) return true;
    return false;
}

int VisibleStars(const TNote& n) {
    int k = 0;
    for (auto& s : n.StarsList) k += s->NeedDraw;
    return k;
}

// One frame drawn into the window: the frame loop's step with a screenshot
// taken between drawing and presenting.
void Frame(plat::ManualClock& clock, uint32_t ms, const std::string& shot, bool draw) {
    clock.Advance(ms);
    const int32_t now = int32_t(plat::Millisecs());
    const int32_t elapsed = now - LastFrameTime;
    GameClock.Advance(float(elapsed));
    const float step = float(elapsed) / 17.0f * TimeScale;
    LastFrameTime = now;
    WidgetManager->Update(step);
    if (draw || !shot.empty()) {
        plat::Gfx().Cls();
        WidgetManager->Draw();
    }
    if (!shot.empty()) {
        if (plat::SaveScreenshot(shot, g_full))
            std::printf("saved %s at %.0f ms of play\n", shot.c_str(), double(GameTime));
        else
            std::fprintf(stderr, "could not save %s\n", shot.c_str());
    }
    plat::GetInput().EndFrame();
    plat::ProcessEvents();
    if (draw || !shot.empty()) plat::Gfx().Flip(false);
}

}  // namespace

int main(int argc, char** argv) {
    std::string data = sim::DefaultDataDir();
    int levelId = 1;
    sim::BotMode mode = sim::BotMode::Perfect;
    uint32_t until = 0;
    bool dense = false;
    int drawEvery = 4;
    std::string autoDir;
    std::vector<Shot> shots;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool more = i + 1 < argc;
        if (a == "--level" && more) {
            levelId = std::atoi(argv[++i]);
        } else if (a == "--bot" && more) {
            const std::string b = argv[++i];
            mode = b == "fair" ? sim::BotMode::Fair : b == "idle" ? sim::BotMode::Idle : sim::BotMode::Perfect;
        } else if (a == "--until" && more) {
            until = uint32_t(std::atoi(argv[++i]));
        } else if (a == "--data" && more) {
            data = argv[++i];
        } else if (a == "--shot" && more) {
            const std::string s = argv[++i];
            const size_t colon = s.find(':');
            if (colon == std::string::npos) {
                std::fprintf(stderr, "--shot wants MS:FILE.png\n");
                return 2;
            }
            shots.push_back({uint32_t(std::atoi(s.substr(0, colon).c_str())), s.substr(colon + 1)});
        } else if (a == "--auto" && more) {
            autoDir = argv[++i];
        } else if (a == "--draw-every" && more) {
            drawEvery = std::max(1, std::atoi(argv[++i]));
        } else if (a == "--dense") {
            dense = true;
        } else if (a == "--full") {
            g_full = true;
        } else if (a == "--set" && more) {
            // A comfort setting as settings.ini writes it: --set lefty=1 --set colour_aid=1
            const std::string kv = argv[++i];
            const size_t eq = kv.find('=');
            if (eq == std::string::npos || !comfort::ReadSetting(kv.substr(0, eq), kv.substr(eq + 1), "--set")) {
                std::fprintf(stderr, "--set wants KEY=VALUE of a comfort setting\n");
                return 2;
            }
        } else {
            std::fprintf(stderr,
                         "usage: ri-levelview --level N [--bot perfect|fair|idle] [--until MS] [--data DIR]\n"
                         "                    [--shot MS:FILE.png]... [--auto DIR] [--dense] [--draw-every N] [--full]\n"
                         "                    [--set KEY=VALUE]...\n");
            return 2;
        }
    }
    // Paths given on the command line are relative to where we were started.
    const std::string cwd = std::filesystem::current_path().string();
    auto absolute = [&](const std::string& p) { return p.empty() || p[0] == '/' ? p : cwd + "/" + p; };
    for (auto& s : shots) s.file = absolute(s.file);
    autoDir = absolute(autoDir);
    if (!autoDir.empty()) std::filesystem::create_directories(autoDir);

    plat::InitAudio(plat::AudioBackend::Silent);
    std::string error;
    // The pictures with words come in the language the game would choose here
    // (LANG=ru_RU.UTF-8 ri-levelview ... shows the Russian messages).
    lang::Load(lang::FromEnvironment(), data + "/media");
    if (!sim::Harness::Setup(data, &error)) {
        std::fprintf(stderr, "ri-levelview: %s\n", error.c_str());
        return 1;
    }
    // Pictures load without a display and reach the window on first draw.
    if (!plat::OpenDisplay(g_full)) {
        std::fprintf(stderr, "ri-levelview: no display (run under xvfb-run?)\n");
        return 1;
    }
    plat::Gfx().SetBlend(plat::BLEND_ALPHA);
    plat::Gfx().SetClsColor(20, 24, 52);
    comfort::ApplyLineColours();

    auto levels = sim::ReadLevels();
    TLevelInfoRef level;
    for (auto& l : levels)
        if (l->id == levelId) level = l;
    if (!level) {
        std::fprintf(stderr, "ri-levelview: no level %d in media/levels.xml\n", levelId);
        return 1;
    }

    sim::Harness h(false);
    h.Levels = levels;
    sim::Bot bot(mode, uint32_t(levelId));
    if (!h.Start(*level)) {
        std::fprintf(stderr, "ri-levelview: the level did not start: %s\n",
                     h.Failures.empty() ? "?" : h.Failures.back().c_str());
        return 1;
    }
    if (dense) {
        sim::DenseChart(Neck(), 1500, 600000, 90);
        for (int i = 0; i < 20; ++i) Neck().AddRazogrev(4);
    }
    bot.Reset();

    uint32_t goldSince = 0;
    std::vector<AutoScene> scenes = {
        {"plain", [] { return GameTime > 6000 && Neck().Razogrev < 10 && Neck().Items.size() >= 3; }},
        {"longnote",
         [] {
             return AnyNote(
                 [](const TNote& n) { return n.IsLong() && !n.PickUpStarted && n.time > 45 && VisibleStars(n) >= 3; });
         }},
        {"held", [] { return AnyNote([](const TNote& n) { return n.Held() && n.IsLong() && VisibleStars(n) >= 2; }); }},
        {"melody",
         [] {
             auto& row = *Game->NoteLineWidget;
             return row.NoteLine.size() >= 3 && row.CurrentPosition >= 2;
         }},
        {"message", [] { return Neck().MessagesImage && Neck().MessagesAlpha->value > 0.9f; }},
        {"x2", [] { return Neck().Bat && Neck().Bat->DrawMult == 2 && Neck().Razogrev > 33; }},
        {"x4", [] { return Neck().Bat && Neck().Bat->DrawMult == 4; }},
        {"goldrush", [&goldSince] { return Game->GoldRush() && goldSince && GameTime - float(goldSince) > 4000; }},
        {"hint",
         [] { return Game->HintWindow->ActiveHint != 0 && GameTime - float(Game->HintWindow->ActivateTime) > 300; }},
    };

    auto& clock = h.Clock();
    sim::FrameRate rate = sim::FrameRate::Hz(75);
    ResetGameClock();
    int frameNo = 0;
    while (h.Results.empty()) {
        if (until && GameTime >= float(until)) break;
        bool allDone = !shots.empty() || !autoDir.empty();
        for (auto& s : shots) allDone &= s.done;
        for (auto& s : scenes) allDone &= autoDir.empty() || s.done;
        if (allDone && !until) break;

        const uint32_t ms = rate.Next();
        bot.BeforeFrame(ms);
        std::string shot;
        for (auto& s : shots)
            if (!s.done && GameTime + float(ms) >= float(s.atMs)) {
                shot = s.file;
                s.done = true;
                break;
            }
        if (Game->GoldRush()) {
            if (!goldSince) goldSince = uint32_t(GameTime);
        } else {
            goldSince = 0;
        }
        if (shot.empty() && !autoDir.empty())
            for (auto& s : scenes) {
                if (s.done) continue;
                s.framesHeld = s.holds() ? s.framesHeld + 1 : 0;
                if (s.framesHeld >= s.needFrames) {
                    shot = autoDir + "/" + s.name + ".png";
                    s.done = true;
                    break;
                }
            }
        Frame(clock, ms, shot, ++frameNo % drawEvery == 0);
    }
    for (auto& s : scenes)
        if (!autoDir.empty() && !s.done) std::printf("no %s scene in this run\n", s.name);
    if (!h.Results.empty()) {
        const TLevelStat& st = *h.Results.back();
        std::printf("level %d complete: accuracy %d, score %d, stars %d\n", level->id, st.Accuracy,
                    Game->Session.Points, st.StarsForLevel);
    }
    plat::CloseDisplay();
    return 0;
}
