/*
 * Builds the level-play bench. The constructor resets the globals a level reads: clocks, volume,
 * speed, float points, impulse effects and hooks. It routes the game's hooks and the widget
 * manager's after-update callback into the fixture's record vectors and writes two skins. Songs
 * are written into the temporary folder before Start hands a level to the global Game. Step then
 * drives one frame: both clocks, the manager's update and draw, and the end of the input frame.
 * RunToEnd repeats Step until the after-update callback appends a new result.
 */
#include "fixture.h"

#include <algorithm>
#include <fstream>

#include "base/globals.h"
#include "fx/impulse.h"
#include "game_support.h"
#include "platform/sound.h"

namespace gametest {

Chart::Chart() {
    // A ppqn of 480 with one tempo of 500000 µs per quarter note at tick 0 gives 120 bpm, which
    // TicksForMs is given only the ppqn to work with.
    song.ppqn = 480;
    song.tempos.push_back({0, 500000});
    track = &song.AddTrack("chart");
}

Chart& Chart::At(int ms, int note, int velocity, int lengthMs) {
    const int64_t t0 = smf::TicksForMs(ms, song.ppqn);
    if (lengthMs > 0)
        track->Note(t0, smf::TicksForMs(ms + lengthMs, song.ppqn) - t0, note, velocity);
    else
        track->NoteOn(t0, note, velocity);
    return *this;
}

GameFixture::GameFixture() {
    plat::InitAudio(plat::AudioBackend::Silent);
    WidgetManager = std::make_shared<TWidgetmanager>();
    GameClock.Set(0);
    input.Move(400, 300);  // the pick reads motion from the middle of the screen
    SoundVolume = 0.8f;
    LevelSpeed = 1.0f;
    FloatPointsList.clear();
    TImpulseEffectController::Reset();
    // The hooks are reset before the lambdas are assigned, because GameHooks is global and still
    // holds lambdas capturing an earlier fixture's this.
    GameHooks = TGameHooks{};
    GameHooks.PrizesSendEvent = [this](const std::string& w) { prizeEvents.push_back(w); };
    GameHooks.LevelStartFailed = [this](const std::string& t) { failures.push_back(t); };
    GameHooks.Fatal = [this](const std::string& t) { fatals.push_back(t); };
    // Stands where the menus would: takes the game's reports after each update pass.
    WidgetManager->AfterUpdate = [this] {
        if (!Game) return;
        // Only LevelCompleted and PauseAsked are acted on. A pause report while onPause is empty
        // is dropped.
        for (const TGameReport& r : Game->TakeReports()) {
            if (r.What == TGameReport::LevelCompleted) {
                results.push_back(r.Stat);
                finalFlags.push_back(r.FinalLevel);
            } else if (r.What == TGameReport::PauseAsked && onPause) {
                onPause();
            }
        }
    };
    GameHooks.StoryMenuShow = [this] { ++storyShown; };
    PickScale = TCurveValue::Create(1, 1, 2);
    BadgeScale = TCurveValue::Create(1, 1, 10);
    WriteSkins(R"(<skins><skin id="test" glaz1_1="100 100" glaz1_2=" 120  100 " glaz2_1="600 100" glaz2_2="620 100"/>)"
               R"(<skin id="other" glaz1_1="1 2" glaz1_2="3 4" glaz2_1="5 6" glaz2_2="7 8"/></skins>)");
    testsupport::AddHiddenGame();
}

GameFixture::~GameFixture() {
    testsupport::DropGame();
    plat::ShutdownAudio();
}

void GameFixture::WriteSong(const std::string& name, const Chart& chart, uint32_t guitarMs, uint32_t songMs) {
    const std::string d = "media/songs/" + name + "/";
    const auto bytes = chart.Bytes();
    dir.Write(d + "notes.mid", std::string(bytes.begin(), bytes.end()));
    // A length of 0 writes no file for that track, which the refusal tests rely on.
    if (guitarMs) dir.Write(d + "guitar.ogg", SilentWav(guitarMs));
    if (songMs) dir.Write(d + "song.ogg", SilentWav(songMs));
}

void GameFixture::WriteSkins(const std::string& xml) { dir.Write("media/skins.xml", xml); }

TLevelInfoRef GameFixture::Level(int id, const std::string& song, float speed, int complexity,
                                 const std::string& skin) {
    auto l = std::make_shared<TLevelInfo>();
    l->id = id;
    l->song = song;
    l->speed = speed;
    l->complexity = complexity;
    l->Skin = skin;
    return l;
}

bool GameFixture::Start(const TLevelInfoRef& level, int reuse) {
    Game->LevelInfo = level;
    return Game->StartLevel(reuse);
}

void GameFixture::Step(uint32_t ms) {
    clock.Advance(ms);
    GameClock.Advance(float(ms));
    // Updates are scaled so that a 17 ms frame counts as one update unit.
    WidgetManager->Update(float(ms) / 17.0f);
    // The recorder is cleared just before drawing, so calls holds only this frame's draws.
    rec->calls.clear();
    WidgetManager->Draw();
    rec->Flip(true);
    plat::GetInput().EndFrame();
}

uint32_t GameFixture::RunToEnd(uint32_t frameMs, uint32_t maxMs) {
    uint32_t t = 0;
    const size_t before = results.size();
    // The loop stops on the first new result or once maxMs is reached. The time returned is a
    // multiple of frameMs and can pass maxMs by less than one frame.
    while (t < maxMs && results.size() == before) {
        Step(frameMs);
        t += frameMs;
    }
    return t;
}

int GameFixture::Count(const std::string& word) const {
    return int(std::count(prizeEvents.begin(), prizeEvents.end(), word));
}

}  // namespace gametest
