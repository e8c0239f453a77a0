#include "scenes.h"

#include <cstdio>
#include <ctime>

#include "app/app.h"
#include "base/globals.h"
#include "data/strings.h"
#include "densechart.h"
#include "fx/particles.h"
#include "game/gryph.h"
#include "game/level.h"
#include "gui/layout.h"
#include "gui/widget.h"
#include "menus/mainmenu.h"
#include "menus/menuhooks.h"
#include "menus/prizes.h"
#include "menus/profiles.h"
#include "menus/results.h"
#include "menus/storymenu.h"
#include "platform/display.h"
#include "platform/input.h"
#include "platform/sound.h"

namespace bench {

namespace {

// Replaces the rest of the chart with a dense one: an event every 60 ms with
// a light flash now and then, under one long on-screen message.
void DenseChart(TGryph& g, int fromMs, int toMs) {
    sim::DenseChart(g, fromMs, toMs, 60, 40);
    auto msg = sim::ChartEvent(90, fromMs, 2);
    msg->Length = toMs - fromMs;
    g.MIDI->Messages.push_back(msg);
}

}  // namespace

const char* SceneName(SceneKind k) {
    switch (k) {
        case SceneKind::Heaviest: return "heaviest";
        case SceneKind::Plain: return "plain";
        case SceneKind::MainMenu: return "main_menu";
        case SceneKind::StoryMap: return "story_map";
        case SceneKind::Results: return "results";
    }
    return "?";
}

bool Ready() {
    static bool ok = [] {
        std::string error;
        if (!sim::Harness::Setup(sim::DefaultDataDir(), &error)) {
            std::fprintf(stderr, "bench: %s\n", error.c_str());
            return false;
        }
        // What the menus need besides the scopes.
        if (!LoadGuiXml("gui.xml")) {
            std::fprintf(stderr, "bench: gui.xml not read\n");
            return false;
        }
        LoadStringTable("media/StringE.dat");
        return true;
    }();
    return ok;
}

Scene::Scene(SceneKind kind, bool useRecorder) : kind_(kind), useRecorder_(useRecorder) {}

Scene::~Scene() {
    h_.reset();
    MainMenu.reset();
}

void Scene::Start() {
    h_.reset();
    h_ = std::make_unique<sim::Harness>(useRecorder_);
    h_->Levels = sim::ReadLevels();
    rate_ = sim::FrameRate::Hz(75);
    if (kind_ == SceneKind::MainMenu || kind_ == SceneKind::StoryMap) {
        bot_.reset();
        // A player with a few levels behind them; the profile stays in memory.
        UserList.clear();
        auto u = TUserOptions::CreateUser(u"Marina");
        CurrentUser = u;
        u->GameData->CurrentLevel = 6;
        for (int id = 1; id < 6; ++id) u->GameData->SetLevelStars(id, 1 + id % 3);
        CreateMenus();
        MainMenu->Show();
        plat::GetInput().MoveMouse(400, 80);             // over the sky: no button hovered
        for (int i = 0; i < 200; ++i) Frame(Prepare());  // the show animation
        if (kind_ == SceneKind::StoryMap) {
            MainMenu->SetHided(1);
            StoryMenu->SetHided(0);
            plat::GetInput().MoveMouse(700, 500);            // over the sea, no point hovered
            for (int i = 0; i < 300; ++i) Frame(Prepare());  // splashes under way
        }
        return;
    }
    if (kind_ == SceneKind::Results) {
        bot_ = std::make_unique<sim::Bot>(sim::BotMode::Fair, 3);
        h_->Start(*h_->Levels.front());
        bot_->Reset();
        for (int i = 0; i < 25 * 75; ++i) Frame(Prepare());
        bot_.reset();
        // The end of the level as the game reaches it, the window opened the
        // way the menus open it; two prizes to lay out.
        std::vector<TPrizeRef> all = MakeAllPrizes();
        TPrizesControl::LevelPrizes.assign(all.begin(), all.begin() + std::min<size_t>(2, all.size()));
        Game->LevelComplete();
        h_->Results.clear();
        WidgetManager->AfterUpdate = nullptr;
        for (const TGameReport& r : Game->TakeReports())
            if (r.What == TGameReport::LevelCompleted) ShowLevelComplete(r.Stat, r.FinalLevel);
        plat::GetInput().MoveMouse(400, 330);               // inside the window, on no button
        for (int i = 0; i < 7 * 75; ++i) Frame(Prepare());  // counted up, bursts gone
        return;
    }
    const bool heavy = kind_ == SceneKind::Heaviest;
    bot_ = std::make_unique<sim::Bot>(heavy ? sim::BotMode::Perfect : sim::BotMode::Fair, 3);
    h_->Start(*h_->Levels.front());
    bot_->Reset();
    if (heavy) {
        TGryph& g = *Game->Gryph;
        DenseChart(g, 1500, 600000);
        for (int i = 0; i < 20; ++i) g.AddRazogrev(4);
        g.Razogrev = 80;
        // Into the stream, so the neck is full from the first measured frame.
        for (int i = 0; i < 450; ++i) Frame(Prepare());
    }
}

uint32_t Scene::Prepare() {
    if (!h_ || !h_->Results.empty()) Start();  // the music ended: start again
    const uint32_t ms = rate_.Next();
    if (bot_) bot_->BeforeFrame(ms);
    return ms;
}

void Scene::Frame(uint32_t ms) {
    if (frameFn_)
        frameFn_(ms);
    else
        h_->Frame(ms);
}

int Scene::LiveParticles() const {
    if (kind_ != SceneKind::Heaviest && kind_ != SceneKind::Plain) {
        // The results window's bursts.
        int n = 0;
        if (kind_ == SceneKind::Results && WidgetManager)
            for (const TWidgetRef& w : WidgetManager->WidgetsList)
                if (dynamic_cast<TLevelCompleteEffects*>(w.get()))
                    for (auto& e : w->Emitters) n += e->TreeParticles();
        return n;
    }
    if (!Game || !Game->Gryph) return 0;
    int n = 0;
    for (auto* list : {&Game->Gryph->Emitters, &Game->Gryph->EmittersBack})
        for (auto& e : *list) n += e->TreeParticles();
    return n;
}

double ThreadMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1000.0 + double(ts.tv_nsec) / 1e6;
}

void WindowFrame(plat::ManualClock& clock, uint32_t ms) {
    auto& g = plat::Gfx();
    g.Cls();
    clock.Advance(ms);
    const int32_t now = int32_t(plat::Millisecs());
    GameClock.Advance(float(now - LastFrameTime));
    const float step = float(now - LastFrameTime) / 17.0f * TimeScale;
    LastFrameTime = now;
    WidgetManager->Update(step);
    WidgetManager->Draw();
    plat::GetInput().EndFrame();
    plat::ProcessEvents();
    plat::GetAudio().Update();
    g.Flip(false);
}

}  // namespace bench
