// A level played with a gamepad and with a guitar controller, through SDL's
// virtual joysticks and the game's real controller path, against the same
// play with the mouse; and a controller unplugged and plugged in again in
// the middle of the level.
#include <gtest/gtest.h>

#include <unistd.h>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

#include "base/comfort.h"
#include "base/globals.h"
#include "base/keymap.h"
#include "game/geometry.h"
#include "game/gryph.h"
#include "game/midi.h"
#include "harness.h"
#include "level_suite.h"
#include "platform/controller.h"
#include "platform/input.h"
#include "virtual_pads.h"

using namespace sim;

namespace {

using testsupport::VirtualPad;
using Virtual = VirtualPad;
enum { B_A = VirtualPad::A, B_B = VirtualPad::B, B_X = VirtualPad::X, B_Y = VirtualPad::Y, B_LB = VirtualPad::LB };
enum { B_DOWN = VirtualPad::DOWN, B_LEFT = VirtualPad::LEFT, B_RIGHT = VirtualPad::RIGHT };

// What a hand does, by song time: a move of the mouse, a button of the mouse,
// or a button of a virtual device.
struct Action {
    double at;
    enum Kind { Motion, Mouse, Button } kind;
    bool down = false;
    int button = 0;
    float dx = 0;
};

enum class Hand { Mouse, Pad, Guitar };

// The plan of a hand that plays by the clock as a person would by ear: on
// each note's line 90 ms before it, a click for starred notes and frets
// (pressed 60 ms before, let go 35 ms before). The mouse moves there; the
// pad steps there with its d-pad; the guitar holds the note's fret.
std::vector<Action> Plan(const TLevelInfo& level, Hand hand, bool lefty = false) {
    TMidiFile chart;
    chart.Diagnostics = nullptr;
    chart.Errors = nullptr;
    chart.Load("media/songs/" + level.song + "/notes.mid", level.complexity);
    std::vector<TMidiNoteRef> ev;
    for (auto& n : chart.notes)
        if (n->note >= MIDI_LINE_FIRST && n->note <= MIDI_FRET) ev.push_back(n);
    std::sort(ev.begin(), ev.end(), [](auto& a, auto& b) { return a->StartTime < b->StartTime; });
    std::vector<Action> plan;
    int line = 1;  // where the pick starts
    float mx = geo::PickKeyX[1];
    double lastPress = -1e9;
    int fret = -1;
    for (auto& n : ev) {
        const double t = n->StartTime;
        if (n->note != MIDI_FRET) {
            const int to = n->note - MIDI_LINE_FIRST;
            switch (hand) {
                case Hand::Mouse:
                    // On the mirrored neck the hand moves the other way for the same line.
                    if (geo::PickKeyX[to] != mx)
                        plan.push_back({t - 90, Action::Motion, false, 0,
                                        (lefty ? -1.0f : 1.0f) * (geo::PickKeyX[to] - mx) / MouseSensitivity});
                    mx = geo::PickKeyX[to];
                    break;
                case Hand::Pad:
                    for (int i = 0; line != to; ++i) {
                        const int b = to > line ? B_RIGHT : B_LEFT;
                        plan.push_back({t - 90 + 6 * i, Action::Button, true, b});
                        plan.push_back({t - 87 + 6 * i, Action::Button, false, b});
                        line += to > line ? 1 : -1;
                    }
                    break;
                case Hand::Guitar: {
                    static const int kFrets[5] = {B_A, B_B, B_Y, B_X, B_LB};
                    if (to != fret) {
                        plan.push_back({t - 90, Action::Button, true, kFrets[to]});
                        if (fret >= 0) plan.push_back({t - 89, Action::Button, false, kFrets[fret]});
                        fret = to;
                    }
                    break;
                }
            }
        }
        if ((n->note == MIDI_FRET || n->Starred) && t - lastPress > 80) {
            const int click = hand == Hand::Pad ? int(B_A) : int(B_DOWN);  // the pad's A, the guitar's strum
            for (bool down : {true, false}) {
                const double at = t - (down ? 60 : 35);
                if (hand == Hand::Mouse)
                    plan.push_back({at, Action::Mouse, down, 1});
                else
                    plan.push_back({at, Action::Button, down, click});
            }
            lastPress = t;
        }
    }
    std::stable_sort(plan.begin(), plan.end(), [](auto& a, auto& b) { return a.at < b.at; });
    return plan;
}

struct Verdicts {
    TLevelStat stat;
    int points = 0;
    std::map<std::string, int> events;
    bool completed = false;
    int pauses = 0;
};

class ControllerPlay : public LevelSuite {
protected:
    void SetUp() override {
        LevelSuite::SetUp();
        if (IsSkipped()) return;
        if (levels_.empty()) GTEST_SKIP() << "media/levels.xml lists no level";
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0) << SDL_GetError();
        pad = VirtualPad::Attach(SDL_JOYSTICK_TYPE_GAMECONTROLLER, "Sim Pad");
        guitar = VirtualPad::Attach(SDL_JOYSTICK_TYPE_GUITAR, "Sim Guitar");
        ASSERT_GE(pad.index, 0) << SDL_GetError();
        ASSERT_GE(guitar.index, 0) << SDL_GetError();
        // The player's mappings file (outside the data folder, which is the pack's).
        mappings = std::filesystem::temp_directory_path() / ("ri-sim-pads-" + std::to_string(::getpid()) + ".txt");
        std::ofstream(mappings) << pad.Mapping("Sim Pad") << guitar.Mapping("Sim Guitar");
        ASSERT_TRUE(plat::InitControllers(mappings.string()));
        plat::PumpControllers();
        ASSERT_EQ(plat::ControllersOpen(), 2);
        keymap::ResetToDefaults();
        comfort::ResetToDefaults();
    }
    void TearDown() override {
        if (!ready_ || levels_.empty()) return;
        plat::QuitControllers();
        pad.Detach();
        guitar.Detach();
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
        std::filesystem::remove(mappings);
        plat::GetInput().Reset();
    }

    // Plays the level by the plan at 60 frames a second. A controller's
    // buttons are set at the instant of the action (the clock stands there)
    // and go through SDL's queue; `between` runs once at song time `atMs`.
    Verdicts Play(const TLevelInfo& level, Hand hand, double atMs = -1, const std::function<void()>& between = {},
                  bool lefty = false) {
        Harness h;
        h.Levels = levels_;
        Verdicts v;
        if (!h.Start(level)) return v;
        const std::vector<Action> plan = Plan(level, hand, lefty);
        const Virtual& dev = hand == Hand::Guitar ? guitar : pad;
        size_t next = 0;
        bool betweenDone = !between;
        const uint32_t t0 = h.Clock().Millisecs();
        FrameRate rate = FrameRate::Hz(60);
        auto& in = plat::GetInput();
        for (int i = 0; h.Results.empty() && i < 1000000; ++i) {
            const uint32_t ms = rate.Next();
            const uint32_t start = h.Clock().Millisecs(), end = start + ms;
            for (; next < plan.size(); ++next) {
                const Action& a = plan[next];
                const uint32_t when = t0 + uint32_t(std::lround(std::max(0.0, a.at)));
                if (when >= end) break;
                if (a.kind == Action::Motion) {
                    in.FeedMouseMotion(a.dx, 0, when);
                } else if (a.kind == Action::Mouse) {
                    in.FeedMouseButton(a.button, a.down, when);
                } else {
                    const uint32_t now = h.Clock().Millisecs();
                    if (when > now) h.Clock().Advance(when - now);
                    dev.Set(a.button, a.down);
                    plat::PumpControllers();
                }
            }
            if (!betweenDone && double(end - t0) > atMs) {
                between();
                betweenDone = true;
            }
            h.Frame(end - h.Clock().Millisecs());
        }
        v.completed = !h.Results.empty();
        if (v.completed) v.stat = *h.Results.back();
        v.points = Game->Session.Points;
        v.events = h.Events;
        v.pauses = h.PausesAsked;
        for (const char* perFrame : {"notesended", "x2", "x4"}) v.events.erase(perFrame);
        return v;
    }
    static void ExpectSame(const Verdicts& r, const Verdicts& ref) {
        ASSERT_TRUE(r.completed);
        EXPECT_EQ(r.stat.NotesAll, ref.stat.NotesAll);
        EXPECT_EQ(r.stat.NotesCount, ref.stat.NotesCount);
        EXPECT_EQ(r.stat.Notes, ref.stat.Notes);
        EXPECT_EQ(r.stat.Stars, ref.stat.Stars);
        EXPECT_EQ(r.stat.Frets, ref.stat.Frets);
        EXPECT_EQ(r.stat.Melodies, ref.stat.Melodies);
        EXPECT_EQ(r.points, ref.points);
        EXPECT_EQ(r.events, ref.events);
        EXPECT_EQ(r.pauses, 0);
    }

    Virtual pad, guitar;
    std::filesystem::path mappings;
};

}  // namespace

TEST_F(ControllerPlay, AGamepadAndAGuitarPlayALevelToTheMousesVerdicts) {
    const TLevelInfo& level = Level(3);
    const Verdicts mouse = Play(level, Hand::Mouse);
    ASSERT_TRUE(mouse.completed);
    EXPECT_GE(mouse.stat.Accuracy, 99);
    EXPECT_GT(mouse.events.count("starclick") ? mouse.events.at("starclick") : 0, 0);
    {
        SCOPED_TRACE("gamepad");
        ExpectSame(Play(level, Hand::Pad), mouse);
    }
    {
        SCOPED_TRACE("guitar");
        ExpectSame(Play(level, Hand::Guitar), mouse);
    }
}

TEST_F(ControllerPlay, UnpluggingAndPluggingTheGamepadMidLevelPausesNothingAndLosesNothing) {
    const TLevelInfo& level = Level(3);
    const Verdicts mouse = Play(level, Hand::Mouse);
    // Half way through the song, between two of the hand's actions.
    const std::vector<Action> plan = Plan(level, Hand::Pad);
    double at = plan[plan.size() / 2].at + 1;
    for (size_t i = plan.size() / 2; i + 1 < plan.size(); ++i)
        if (plan[i + 1].at - plan[i].at > 200 && !plan[i].down) {
            at = plan[i].at + 50;
            break;
        }
    int opened = -1;
    const Verdicts r = Play(level, Hand::Pad, at, [&] {
        pad.Detach();
        plat::PumpControllers();
        EXPECT_EQ(plat::ControllersOpen(), 1);
        pad = VirtualPad::Attach(SDL_JOYSTICK_TYPE_GAMECONTROLLER, "Sim Pad");
        plat::PumpControllers();
        opened = plat::ControllersOpen();
    });
    EXPECT_EQ(opened, 2);
    SCOPED_TRACE("gamepad plugged in again");
    ExpectSame(r, mouse);
}

// Note speed, the visual offset, the mirrored neck, the colour aid and fewer
// flashes change what is drawn, never what is judged.
TEST_F(ControllerPlay, TheComfortSettingsLeaveTheVerdictsAsTheyWere) {
    const TLevelInfo& level = Level(3);
    const Verdicts plain = Play(level, Hand::Mouse);
    comfort::NoteSpeed = 2;
    comfort::VisualOffsetMs = 120;
    comfort::Lefty = true;
    comfort::ColourAid = true;
    comfort::ReducedFlashing = true;
    comfort::ApplyLineColours();
    const Verdicts eased = Play(level, Hand::Mouse, -1, {}, true);
    comfort::ResetToDefaults();
    comfort::ApplyLineColours();
    ExpectSame(eased, plain);
    comfort::NoteSpeed = 0.75f;
    comfort::VisualOffsetMs = -200;
    const Verdicts quick = Play(level, Hand::Pad);
    comfort::ResetToDefaults();
    ExpectSame(quick, plain);
}

TEST_F(ControllerPlay, TheNeckIsDrawnAsTheComfortSettingsSay) {
    const TLevelInfo& level = Level(3);
    // The first chart item some way down the neck, as drawn: its scale against
    // the scale its progress gives, whether the neck is mirrored, and how many
    // shapes and strings of the colour aid were drawn.
    struct Seen {
        float drawnScale = 0, ownScale = 0;
        bool mirrored = false;
        int aid = 0;
    };
    auto look = [&] {
        Harness h;
        h.Levels = levels_;
        h.KeepDrawCalls = true;
        Seen s;
        if (!h.Start(level)) return s;
        TGryph& g = *Game->Gryph;
        const TItem* item = nullptr;
        for (int i = 0; i < 3000 && !item; ++i) {
            h.Recorder().Clear();
            h.Frame(16);
            for (auto& it : g.Items)
                if (it->OnSongClock && it->Image && it->time > 50 && it->time < 60) item = it.get();
        }
        if (!item) return s;
        s.ownScale = item->scale;
        for (const auto& c : h.Recorder().calls) {
            if (c.imagePtr == item->Image.get() && s.drawnScale == 0) {
                s.drawnScale = c.state.scaleX;
                s.mirrored = c.state.mirror;
            }
            if (c.kind == plat::DrawCall::TRIANGLE || c.kind == plat::DrawCall::RECT)
                for (const auto& rgb : comfort::kAidColorsRGB)
                    if (c.state.r == rgb[0] && c.state.g == rgb[1] && c.state.b == rgb[2]) ++s.aid;
        }
        return s;
    };
    const Seen plain = look();
    ASSERT_GT(plain.drawnScale, 0) << "the item was not drawn";
    EXPECT_FLOAT_EQ(plain.drawnScale, plain.ownScale);
    EXPECT_FALSE(plain.mirrored);
    EXPECT_EQ(plain.aid, 0);
    comfort::Lefty = true;
    comfort::ColourAid = true;
    comfort::NoteSpeed = 2;
    const Seen eased = look();
    comfort::ResetToDefaults();
    ASSERT_GT(eased.drawnScale, 0) << "the item was not drawn";
    EXPECT_TRUE(eased.mirrored);
    EXPECT_GE(eased.aid, 10);  // the five strings (two triangles each) at least
    // Twice as long down the neck: an item as long before the catch line has
    // half as much of the neck left to travel, so it is drawn nearer, bigger.
    EXPECT_GT(eased.drawnScale, eased.ownScale * 1.1f);
}
