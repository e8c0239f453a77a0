// Shared set-up of the menu tests: the recording renderer, a manual clock,
// scripted input, the real gui.xml, plain pictures and effects bound to the
// resource globals the menus draw, sounds that can be counted, a profile,
// and the menu hooks with the player messages caught instead of shown.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "base/globals.h"
#include "data/resources.h"
#include "data/strings.h"
#include "data/xml.h"
#include "fx/bindings.h"
#include "fx/curves.h"
#include "fx/particles.h"
#include "game/hooks.h"
#include "game/level.h"
#include "gui/layout.h"
#include "gui/widget.h"
#include "menus/mainmenu.h"
#include "menus/menuhooks.h"
#include "menus/prizes.h"
#include "menus/profiles.h"
#include "menus/results.h"
#include "menus/storymenu.h"
#include "platform/sound.h"
#include "platform/stream.h"
#include "support.h"

namespace menutest {

// A sound the silent back end can play; looping or one second long.
class TestSound : public plat::Sound {
public:
    // The name goes into the base class's path_, which is what Path() returns. MenuSoundObserver
    // records Path() and Count compares against it, so a sound is counted by the exact global name
    // given in Sounds().
    explicit TestSound(std::string name, bool loop = false) : loop_(loop) { path_ = std::move(name); }
    // Every test sound reports one second, whatever its name.
    uint32_t DurationMs() const override { return 1000; }
    bool Looping() const override { return loop_; }

private:
    // Set only by the constructor. In Sounds() only SOUND_MENU_BACK_SONG passes true.
    bool loop_;
};

// Every glyph 8 px wide and 12 px high, so text needs no font files.
class FixedFont : public plat::ImageFont {
public:
    // The result is truncated to int. For example, scaleY 1.5 gives 18, and 0.9 gives 10 (10.8
    // rounded down).
    int Height(float scaleY) const override { return int(12 * scaleY); }
    // Control codes below 32, and codes at or above 0x10000, map to -1. Any other code is used as
    // its own glyph index.
    int CharToGlyph(int code) const override { return code >= 32 && code < 0x10000 ? code : -1; }
    // Every index returns the same glyph object, so every character measures the same.
    const plat::Glyph* LoadGlyph(int) const override { return &glyph_; }

private:
    plat::Glyph glyph_{nullptr, 0, 0, 8, 12, 8};
};

// Builds a w by h pixmap filled with one colour value and names the image. The recorder finds draw
// calls by that name, which is how Drawn("IMAGE_...") picks out a picture.
inline plat::ImageRef Picture(const std::string& name, int w, int h, bool mid = false) {
    auto img = plat::Image::FromPixmap(std::make_shared<plat::Pixmap>(w, h, 0xffffffffu));
    img->name = name;
    // Only entries flagged mid in Pictures() get this, such as the points, stars, sun and pupils.
    if (mid) img->MidHandle();
    return img;
}

// An effect that keeps generating until stopped.
inline std::shared_ptr<TEffect> Effect() {
    auto e = std::make_shared<TEffect>();
    // The effect is built with the defaults of TEffect, changing only the generation speed and
    // lifetime.
    e->GenSpeed = 20;
    // Both Lifetime entries get the same 300.
    e->Lifetime[0] = e->Lifetime[1] = 300;
    return e;
}

// levels.xml text for ids first..last (song "song<id>", skin "dusk").
inline std::string LevelsXml(int first, int last, const std::string& extra = "") {
    // For example, LevelsXml(1, 2) yields two level lines, id 1 with song1 and id 2 with song2. If
    // first > last the loop adds nothing, and only extra sits between the tags.
    std::string s = "<levels>\n";
    for (int i = first; i <= last; ++i)
        s += "  <level id=\"" + std::to_string(i) + "\" song=\"song" + std::to_string(i) +
             "\" complexity=\"1\" skin=\"dusk\" speed=\"1.0\"/>\n";
    // extra is inserted verbatim before the closing tag, so callers can append further elements.
    return s + extra + "</levels>\n";
}

inline int LoadLevels(const std::string& xml) {
    // The string's bytes are parsed in place. doc keeps the tree alive until LoadLevelListXml
    // returns, and its result is passed on unchanged.
    sdXMLnodeRef doc = XmlParse(reinterpret_cast<const uint8_t*>(xml.data()), xml.size());
    return TStoryMenu::LoadLevelListXml(doc.get());
}

// Members are constructed before SetUp and destroyed after TearDown, in reverse order of
// declaration. The recorder, input and clock are therefore fresh for each test.
class MenuTest : public ::testing::Test {
protected:
    // Declared first, so it is destroyed last: after TearDown has flushed any background save into
    // it.
    testsupport::InTempDir dir;  // the game folder: User.dat is saved here
    testsupport::ScopedRecorder rec;
    testsupport::ScriptedInput input;
    testsupport::ScopedManualClock clock;
    std::vector<std::string> sounds;    // every sound PlayMenuSound started, by name
    std::vector<std::string> messages;  // what the player was told
    // A copy of StringTable taken in SetUp and restored in TearDown, so entries a test writes do
    // not reach the next test.
    std::vector<std::u16string> savedStrings;

    // Ties a resource global to the name and size its test picture gets, and to whether it gets
    // MidHandle.
    struct Bound {
        plat::ImageRef* global;
        const char* name;
        int w, h;
        bool mid;
    };
    // Called in both SetUp and TearDown. Each call builds the same list, so TearDown clears
    // exactly the globals SetUp filled.
    static std::vector<Bound> Pictures() {
        std::vector<Bound> b = {
            {&IMAGE_STORY_POINT, "IMAGE_STORY_POINT", 24, 24, true},
            {&IMAGE_STORY_LOCKED, "IMAGE_STORY_LOCKED", 24, 24, true},
            {&IMAGE_STORY_STAR, "IMAGE_STORY_STAR", 30, 30, true},
            {&IMAGE_STORY_LEVELSTAR, "IMAGE_STORY_LEVELSTAR", 8, 8, true},
            {&IMAGE_STORY_HIGHLIGHT, "IMAGE_STORY_HIGHLIGHT", 40, 40, true},
            {&IMAGE_STORY_BACK, "IMAGE_STORY_BACK", 400, 300, false},
            {&IMAGE_STORY_ISLANDS, "IMAGE_STORY_ISLANDS", 800, 600, false},
            {&IMAGE_STORY_001, "IMAGE_STORY_001", 40, 60, false},
            {&IMAGE_STORY_002, "IMAGE_STORY_002", 40, 60, false},
            {&IMAGE_STORY_003, "IMAGE_STORY_003", 40, 60, false},
            {&IMAGE_STORY_004, "IMAGE_STORY_004", 40, 60, false},
            {&IMAGE_STORY_005, "IMAGE_STORY_005", 40, 60, false},
            {&IMAGE_STORY_006, "IMAGE_STORY_006", 40, 60, false},
            {&IMAGE_STORY_007, "IMAGE_STORY_007", 40, 60, false},
            {&IMAGE_STORY_008, "IMAGE_STORY_008", 40, 60, false},
            {&IMAGE_STORY_009, "IMAGE_STORY_009", 40, 60, false},
            {&IMAGE_MENU_BUTTON1, "IMAGE_MENU_BUTTON1", 150, 50, false},
            {&IMAGE_MENU_BUTTONBACK, "IMAGE_MENU_BUTTONBACK", 150, 50, false},
            {&IMAGE_MENU_BACK, "IMAGE_MENU_BACK", 800, 600, false},
            {&IMAGE_MENU_BACK_LAYER1, "IMAGE_MENU_BACK_LAYER1", 800, 600, false},
            {&IMAGE_MENU_SUN, "IMAGE_MENU_SUN", 100, 100, true},
            {&IMAGE_MENU_ANIMAL_1, "IMAGE_MENU_ANIMAL_1", 40, 30, false},
            {&IMAGE_MENU_ANIMAL_2, "IMAGE_MENU_ANIMAL_2", 40, 30, false},
            {&IMAGE_MENU_ANIMAL_3, "IMAGE_MENU_ANIMAL_3", 40, 30, false},
            {&IMAGE_MENU_FRAME, "IMAGE_MENU_FRAME", 461, 400, false},
            {&IMAGE_MENU_LOGO, "IMAGE_MENU_LOGO", 301, 150, false},
            {&IMAGE_MENU_EYE_LEFT, "IMAGE_MENU_EYE_LEFT", 50, 20, false},
            {&IMAGE_MENU_EYE_RIGHT, "IMAGE_MENU_EYE_RIGHT", 50, 20, false},
            {&IMAGE_MENU_EYE_ZRACHOK, "IMAGE_MENU_EYE_ZRACHOK", 4, 4, true},
            {&IMAGE_MENU_MODE1, "IMAGE_MENU_MODE1", 240, 72, false},
            {&IMAGE_MENU_OPTIONS, "IMAGE_MENU_OPTIONS", 150, 56, false},
            {&IMAGE_MENU_HELP, "IMAGE_MENU_HELP", 150, 56, false},
            {&IMAGE_MENU_SCORES, "IMAGE_MENU_SCORES", 150, 56, false},
            {&IMAGE_MENU_EXIT, "IMAGE_MENU_EXIT", 150, 56, false},
            {&IMAGE_MENUOFF, "IMAGE_MENUOFF", 72, 72, false},
            {&IMAGE_REPLAYOFF, "IMAGE_REPLAYOFF", 72, 72, false},
            {&IMAGE_NEXTOFF, "IMAGE_NEXTOFF", 72, 72, false},
            {&IMAGE_BUTTON_D, "IMAGE_BUTTON_D", 170, 46, false},
            {&IMAGE_RESULT_STAR, "IMAGE_RESULT_STAR", 40, 40, false},
            {&IMAGE_RESULT_STAR_EMPTHY, "IMAGE_RESULT_STAR_EMPTHY", 40, 40, false},
            {&IMAGE_RESULT_HISCORE, "IMAGE_RESULT_HISCORE", 100, 40, false},
            {&IMAGE_DIALOG, "IMAGE_DIALOG", 90, 60, false},
            {&IMAGE_ORV_LOGO_NA, "IMAGE_ORV_LOGO_NA", 96, 64, false},
            {&IMAGE_ORV_LOGO_A, "IMAGE_ORV_LOGO_A", 96, 64, false},
            {&IMAGE_MENU_MODE1_ON, "IMAGE_MENU_MODE1_ON", 240, 72, false},
            {&IMAGE_MENU_OPTIONS_ON, "IMAGE_MENU_OPTIONS_ON", 150, 56, false},
            {&IMAGE_MENU_HELP_ON, "IMAGE_MENU_HELP_ON", 150, 56, false},
            {&IMAGE_MENU_SCORES_ON, "IMAGE_MENU_SCORES_ON", 150, 56, false},
            {&IMAGE_MENU_EXIT_ON, "IMAGE_MENU_EXIT_ON", 150, 56, false},
            {&IMAGE_MENU_BUTTON1_ON, "IMAGE_MENU_BUTTON1_ON", 150, 50, false},
            {&IMAGE_MENU_BUTTONBACK_ON, "IMAGE_MENU_BUTTONBACK_ON", 150, 50, false},
            {&IMAGE_MENUON, "IMAGE_MENUON", 72, 72, false},
            {&IMAGE_REPLAYON, "IMAGE_REPLAYON", 72, 72, false},
            {&IMAGE_NEXTON, "IMAGE_NEXTON", 72, 72, false},
            {&IMAGE_BUTTON_D_ON, "IMAGE_BUTTON_D_ON", 170, 46, false},
            {&IMAGE_BUTTON_D_ON_CLICK, "IMAGE_BUTTON_D_ON_CLICK", 170, 46, false},
            {&IMAGE_RESULT_LABEL, "IMAGE_RESULT_LABEL", 400, 80, false},
            {&IMAGE_RESULT_GAMEOVER, "IMAGE_RESULT_GAMEOVER", 300, 64, false},
            {&IMAGE_EXIT_LABEL, "IMAGE_EXIT_LABEL", 300, 64, false},
        };
        // Prize icons: 64 x 64 like the real ones, except one wider icon so
        // widths are seen to add up.
        std::vector<std::pair<plat::ImageRef*, const char*>> prizes = {
            {&IMAGE_PRIZES_5STARS, "IMAGE_PRIZES_5STARS"},
            {&IMAGE_PRIZES_10STARS, "IMAGE_PRIZES_10STARS"},
            {&IMAGE_PRIZES_5LINES, "IMAGE_PRIZES_5LINES"},
            {&IMAGE_PRIZES_10LINES, "IMAGE_PRIZES_10LINES"},
            {&IMAGE_PRIZES_5MELODY, "IMAGE_PRIZES_5MELODY"},
            {&IMAGE_PRIZES_10MELODY, "IMAGE_PRIZES_10MELODY"},
            {&IMAGE_PRIZES_15MELODY, "IMAGE_PRIZES_15MELODY"},
            {&IMAGE_PRIZES_10SERIES, "IMAGE_PRIZES_10SERIES"},
            {&IMAGE_PRIZES_20SERIES, "IMAGE_PRIZES_20SERIES"},
            {&IMAGE_PRIZES_40SERIES, "IMAGE_PRIZES_40SERIES"},
            {&IMAGE_PRIZES_100SERIES, "IMAGE_PRIZES_100SERIES"},
            {&IMAGE_PRIZES_x2, "IMAGE_PRIZES_x2"},
            {&IMAGE_PRIZES_x4, "IMAGE_PRIZES_x4"},
            {&IMAGE_PRIZES_ALLNOTES, "IMAGE_PRIZES_ALLNOTES"},
            {&IMAGE_PRIZES_NOTES, "IMAGE_PRIZES_NOTES"},
            {&IMAGE_PRIZES_LINES, "IMAGE_PRIZES_LINES"},
            {&IMAGE_PRIZES_MELODY, "IMAGE_PRIZES_MELODY"},
            {&IMAGE_PRIZES_LONG, "IMAGE_PRIZES_LONG"},
        };
        // Every prize icon is 64 high. Only IMAGE_PRIZES_LONG is wider, at 80.
        for (auto& [g, n] : prizes) b.push_back({g, n, std::string(n) == "IMAGE_PRIZES_LONG" ? 80 : 64, 64, false});
        return b;
    }
    struct BoundSound {
        plat::SoundRef* global;
        const char* name;
        bool loop;
    };
    static std::vector<BoundSound> Sounds() {
        return {
            {&SOUND_MENU_BACK_SONG, "SOUND_MENU_BACK_SONG", true},
            {&SOUND_MENU_DIALOGOPEN, "SOUND_MENU_DIALOGOPEN", false},
            {&SOUND_MENU_MAIN_CLOSE, "SOUND_MENU_MAIN_CLOSE", false},
            {&SOUND_MENU_MAIN_OPEN, "SOUND_MENU_MAIN_OPEN", false},
            {&SOUND_MENU_MAP_OPEN, "SOUND_MENU_MAP_OPEN", false},
            {&SOUND_BONUSEAT, "SOUND_BONUSEAT", false},
            {&SOUND_RESULT_ACHIVEMENT, "SOUND_RESULT_ACHIVEMENT", false},
        };
    }

    void SetUp() override {
        // Chosen before any sound object is made, so the test sounds play on the silent back end.
        plat::InitAudio(plat::AudioBackend::Silent);
        // A fresh manager, so no widget from an earlier test is still registered, updated or
        // drawn.
        WidgetManager = std::make_shared<TWidgetmanager>();
        GameClock.Set(0);
        // Matches the 28 levels MakeMap loads.
        LevelsCount = 28;
        // If gui.xml fails to load, this fatal assertion stops SetUp and gtest skips the test
        // body. TearDown still runs.
        ASSERT_TRUE(LoadGuiXml(std::string(RI_SOURCE_DIR) + "/content/gui/gui.xml"));
        // Bound to the globals and registered as loaded, as the start-up does.
        ResManager = std::make_shared<TResManager>();
        for (const Bound& b : Pictures()) {
            *b.global = Picture(b.name, b.w, b.h, b.mid);
            // Each picture is registered under "test/<name>" in the "Menu" group. data is then set
            // to the very ImageRef the global holds.
            auto res = std::make_shared<TResImage>();
            ResManager->ResAddData(std::string("test/") + b.name, b.name, res, "Menu");
            res->data = *b.global;
        }
        // Sounds are fresh objects per test. Their names become Path() for counting.
        for (const BoundSound& s : Sounds()) *s.global = std::make_shared<TestSound>(s.name, s.loop);
        EFFECT_MAP = Effect();
        EFFECT_water = Effect();
        EFFECT_COUNTER = Effect();
        savedStrings = StringTable;

        // Hooks are reset to defaults and the menu hooks installed before the two overrides. The
        // overrides therefore replace whatever InstallMenuHooks put in those two fields, and
        // failures end up in messages.
        GameHooks = TGameHooks{};
        InstallMenuHooks();
        GameHooks.LevelStartFailed = [this](const std::string& t) { messages.push_back(t); };
        GameHooks.Fatal = [this](const std::string& t) { messages.push_back("fatal: " + t); };
        // Null sound refs are skipped, so a cleared global is neither recorded nor counted.
        MenuSoundObserver = [this](const plat::SoundRef& s) {
            if (s) sounds.push_back(s->Path());
        };

        UserList.clear();
        // Ann is the only profile and the current one. NewPlayerTest clears both to test the case
        // with no profile.
        CurrentUser = std::make_shared<TUser>();
        CurrentUser->name = u"Ann";
        UserList.push_back(CurrentUser);

        // These are static, so they outlive a test. They are cleared both here and in TearDown.
        TPrizesControl::PendingPrizes.clear();
        TPrizesControl::LevelPrizes.clear();
        TPrizesControl::PrizeWidgets.clear();
    }

    void TearDown() override {
        // A save still in the background belongs to this test's folder.
        plat::FlushBackgroundWrites();
        // Replacing the manager drops its widget list before the menu globals below are released.
        WidgetManager = std::make_shared<TWidgetmanager>();
        MainMenu = nullptr;
        StoryMenu = nullptr;
        TStoryMenu::Points.clear();
        TStoryMenu::LevelList.clear();
        Game = nullptr;
        MenuMusic = nullptr;
        MenuTerminate = nullptr;
        // Globals are nulled rather than left holding this test's pictures, so a test that nulls
        // one, such as IMAGE_ORV_LOGO_A, affects only itself.
        for (const Bound& b : Pictures()) *b.global = nullptr;
        ResManager = std::make_shared<TResManager>();
        for (const BoundSound& s : Sounds()) *s.global = nullptr;
        EFFECT_MAP = EFFECT_water = EFFECT_COUNTER = nullptr;
        StringTable = savedStrings;
        GameHooks = TGameHooks{};
        MenuSoundObserver = nullptr;
        CurrentUser = nullptr;
        UserList.clear();
        TPrizesControl::PendingPrizes.clear();
        TPrizesControl::LevelPrizes.clear();
        TPrizesControl::PrizeWidgets.clear();
        // Restores focus in case a test fed a focus loss, such as the menu music test, so the next
        // test does not start in the background.
        plat::GetInput().FeedFocus(true);
    }

    // One frame: input at (x, y), update (GameTime and the clock move by 17 ms), draw.
    void Frame(float x, float y, bool draw = false) {
        // The order is: input, GameClock +17 ms, update, optional draw, EndFrame, then the manual
        // clock +17 ms. Update and draw therefore still see clock.Now() from before the frame.
        input.Move(x, y);
        GameClock.Advance(17);
        WidgetManager->Update(1);
        if (draw) DrawFrame();
        // Called only after the update and the draw have both seen this frame's input.
        plat::GetInput().EndFrame();
        clock.Advance(17);
    }
    // Without coordinates, the mouse sits at (0, 0) for every frame.
    void Frames(int n, float x = 0, float y = 0) {
        for (int i = 0; i < n; ++i) Frame(x, y);
    }
    // Takes two frames at the same point: the press is seen on the first, the release on the
    // second. The clocks advance 34 ms in all.
    void Click(float x, float y) {
        input.Press(1);
        Frame(x, y);
        input.Release(1);
        Frame(x, y);
    }
    void DrawFrame() {
        // Clearing first makes Drawn and DrawnText report this draw only. Frame without draw does
        // not clear, so they keep the last drawn frame's calls.
        rec->Clear();
        WidgetManager->Draw();
    }
    // Counts exact name matches among all sounds recorded since SetUp or since the test last
    // cleared sounds.
    int Count(const std::string& sound) const { return int(std::count(sounds.begin(), sounds.end(), sound)); }
    // Draw calls of a picture since the last DrawFrame.
    std::vector<const plat::DrawCall*> Drawn(const std::string& image) const { return rec.rec->Find(image); }
    bool Registered(const TWidget* w) const { return WidgetManager->Contains(w); }
    // Every character drawn since the last DrawFrame, in order.
    std::u16string DrawnText() const {
        // Text calls are joined with no separator, in draw order. A search can therefore match
        // across consecutive text calls.
        std::u16string s;
        for (const auto& c : rec.rec->calls)
            if (c.kind == plat::DrawCall::TEXT) s += c.text;
        return s;
    }

    // The map, full screen, registered and shown, over a 28-level list.
    TStoryMenuRef MakeMap(int currentLevel) {
        // Needs a CurrentUser. The level is set before the map is built.
        CurrentUser->GameData->CurrentLevel = currentLevel;
        // Replaces the global map, so later lookups of StoryMenu reach this one.
        StoryMenu = std::make_shared<TStoryMenu>();
        // The result of LoadLevels is not checked here.
        LoadLevels(LevelsXml(1, 28));
        StoryMenu->Resize(0, 0, plat::kScreenW, plat::kScreenH);
        // The map is sized to the whole screen before it is registered and shown.
        WidgetManager->AddWidget(StoryMenu);
        StoryMenu->SetHided(0);
        return StoryMenu;
    }
};

}  // namespace menutest
