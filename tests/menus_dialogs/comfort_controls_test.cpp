// The options' comfort settings (applied at once, put back by cancel, kept in
// settings.ini by OK) and the controls page (binding by a key press,
// conflicts refused with a message, Esc while waiting, OK and cancel).
#include <filesystem>
#include <fstream>
#include <iterator>

#include "base/comfort.h"
#include "base/keymap.h"
#include "base/settings.h"
#include "data/strings.h"
#include "fixture.h"
#include "menus/controlspage.h"
#include "platform/text.h"

namespace menutest {
namespace {

// Adds a fake menu-music channel and the strings the controls page prints, at 874 and 881 to 883.
// The comfort, key and mouse settings are reset both before and after each test because they are
// globals that outlive one test.
class ComfortTest : public MenuTest {
protected:
    std::shared_ptr<FakeChannel> music = std::make_shared<FakeChannel>();
    void SetUp() override {
        MenuTest::SetUp();
        GameHooks.MenuMusic = [this] { return plat::ChannelRef(music); };
        // Runs after MenuTest::SetUp has cut the table to 301 entries, so it must grow it again
        // before writing the higher indices.
        StringTable.resize(900);
        StringTable[874] = u"Line %s";
        StringTable[881] = u"%s is already used for: %s.";
        StringTable[882] = u"That cannot be bound there.";
        StringTable[883] = u"Click a box, then press the key or button to use.";
        // A known sound volume makes the menu music's volume a visible product: 0.8 × music 0.5 =
        // 0.4.
        SoundVolume = 0.8f;
        comfort::ResetToDefaults();
        // Reapplies the line colours after the reset, so LineColors holds the default palette and
        // not the aid palette another test left behind.
        comfort::ApplyLineColours();
        keymap::ResetToDefaults();
        // A baseline that cancel must restore, since sensitivity lives outside
        // comfort::ResetToDefaults.
        MouseSensitivity = 1.2f;
    }
    void TearDown() override {
        comfort::ResetToDefaults();
        comfort::ApplyLineColours();
        keymap::ResetToDefaults();
        MouseSensitivity = 1.2f;
        MenuTest::TearDown();
    }
    // Reads the whole settings file as text; a missing file gives an empty string.
    static std::string SettingsFile() {
        std::ifstream in(settings::kFile);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
};

TEST_F(ComfortTest, TheSlidersScalesSnapAndReadBack) {
    struct Case {
        float (*of)(float);
        float (*back)(float);
        float slider, value;
    };
    // Note speed runs linearly from 0.75 to 2. At 0.61 that is 0.75 + 0.61 × 1.25 = 1.5125,
    // expected as 1.5. The visual offset spans -200 to 200 ms: 0.5126 gives 5.04, expected as 5.
    const Case cases[] = {
        {TOptions::NoteSpeedOf, TOptions::SliderOfNoteSpeed, 0, 0.75f},
        {TOptions::NoteSpeedOf, TOptions::SliderOfNoteSpeed, 0.2f, 1.0f},
        {TOptions::NoteSpeedOf, TOptions::SliderOfNoteSpeed, 0.61f, 1.5f},  // snapped to the twentieth
        {TOptions::NoteSpeedOf, TOptions::SliderOfNoteSpeed, 1, 2.0f},
        {TOptions::SensitivityOf, TOptions::SliderOfSensitivity, 0, 0.3f},
        {TOptions::SensitivityOf, TOptions::SliderOfSensitivity, 1, 4.0f},
        {TOptions::VisualOffsetOf, TOptions::SliderOfVisualOffset, 0, -200},
        {TOptions::VisualOffsetOf, TOptions::SliderOfVisualOffset, 0.5f, 0},
        {TOptions::VisualOffsetOf, TOptions::SliderOfVisualOffset, 0.5126f, 5},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(c.of(c.slider), c.value, 1e-4) << c.slider;
        EXPECT_NEAR(c.of(c.back(c.value)), c.value, 1e-4) << c.value;  // the slider opens where the value is
    }
}

TEST_F(ComfortTest, ChangesApplyAtOnceCancelPutsThemBackAndOkKeepsThem) {
    // Makes the same edits twice, first leaving by cancel and then by OK, so both endings start
    // from the defaults.
    for (bool ok : {false, true}) {
        SCOPED_TRACE(ok ? "ok" : "cancel");
        auto w = ShowOptions();
        Frame();
        ASSERT_NE(w->Scroll_Music, nullptr);
        ASSERT_NE(w->CB_ColourAid, nullptr);
        w->ScrollBarChanged(TOptions::Scroll_MUSIC_ID, 0.5f);
        EXPECT_FLOAT_EQ(comfort::MusicVolume, 0.5f);
        EXPECT_FLOAT_EQ(music->volume, 0.4f);  // the menu music follows: 0.8 x 0.5
        w->ScrollBarChanged(TOptions::Scroll_NOTESPEED_ID, 1);
        EXPECT_FLOAT_EQ(comfort::NoteSpeed, 2);
        w->ScrollBarChanged(TOptions::Scroll_SENSITIVITY_ID, 0);
        EXPECT_FLOAT_EQ(MouseSensitivity, 0.3f);
        ClickOn(w->CB_Lefty);
        EXPECT_TRUE(comfort::Lefty);
        ClickOn(w->CB_ColourAid);
        EXPECT_TRUE(comfort::ColourAid);
        // Turning on the colour aid changes LineColors at once, before OK.
        EXPECT_EQ(LineColors[0]->r, comfort::kAidColorsRGB[0][0]);  // the palette is on at once
        ClickOn(ok ? w->BUTTON_OK : w->BUTTON_CANCEL);
        EXPECT_FALSE(Open(w));
        // Only OK writes settings.ini; cancel leaves no file.
        EXPECT_EQ(std::filesystem::exists(settings::kFile), ok);
        if (!ok) {
            EXPECT_FLOAT_EQ(comfort::MusicVolume, 1);
            EXPECT_FLOAT_EQ(music->volume, 0.8f);
            EXPECT_FLOAT_EQ(comfort::NoteSpeed, 1);
            EXPECT_FLOAT_EQ(MouseSensitivity, 1.2f);
            EXPECT_FALSE(comfort::Lefty || comfort::ColourAid);
            EXPECT_NE(LineColors[0]->r, comfort::kAidColorsRGB[0][0]);
            continue;
        }
        // What OK wrote reads back.
        comfort::ResetToDefaults();
        // Sensitivity is not covered by comfort::ResetToDefaults, so it is reset by hand to prove
        // that Load restores it.
        MouseSensitivity = 1.2f;
        ASSERT_TRUE(settings::Load());
        EXPECT_FLOAT_EQ(comfort::MusicVolume, 0.5f);
        EXPECT_FLOAT_EQ(comfort::NoteSpeed, 2);
        EXPECT_FLOAT_EQ(MouseSensitivity, 0.3f);
        EXPECT_TRUE(comfort::Lefty && comfort::ColourAid);
    }
}

// Opening and confirming without an edit must leave no settings file.
TEST_F(ComfortTest, OkWithoutAChangeWritesNoSettings) {
    auto w = ShowOptions();
    Frame();
    ClickOn(w->BUTTON_OK);
    EXPECT_FALSE(std::filesystem::exists(settings::kFile));
}

// Opens the controls page before each test. Its Cells form an action-major grid: the cell of
// action a and device d sits at a × DEVICE_COUNT + d.
class ControlsTest : public ComfortTest {
protected:
    TControlsWindowRef page;
    void SetUp() override {
        ComfortTest::SetUp();
        page = ShowControls();
        Frame();
        ASSERT_TRUE(Open(page));
        // One cell per action and device pair.
        ASSERT_EQ(page->Cells.size(), size_t(int(keymap::ACTION_COUNT) * int(keymap::DEVICE_COUNT)));
    }
    TButtonWidgetRef Cell(keymap::Action a, keymap::Device d) {
        return page->Cells[size_t(int(a) * int(keymap::DEVICE_COUNT) + int(d))].button;
    }
    // A key pressed and let go while the page waits.
    void Press(int key) {
        input.KeyDown(key);
        Frame();
        input.KeyUp(key);
        Frame();
    }
};

// A binding shows as its key's name, and an empty one shows as an em dash.
TEST_F(ControlsTest, ACellTakesTheNextKeyAndShowsIt) {
    EXPECT_EQ(Cell(keymap::PAUSE, keymap::KEYBOARD)->Label, u"P");
    EXPECT_EQ(Cell(keymap::CLICK, keymap::GAMEPAD)->Label, u"Pad A");
    EXPECT_EQ(Cell(keymap::LINE_LEFT, keymap::GUITAR)->Label, u"\u2014");  // nothing bound
    ClickOn(Cell(keymap::PAUSE, keymap::KEYBOARD));
    // While waiting, Waiting holds that cell's index; it returns to -1 once a key is taken.
    EXPECT_EQ(page->Waiting, int(keymap::PAUSE) * int(keymap::DEVICE_COUNT) + int(keymap::KEYBOARD));
    // While it waits the focus does not move: the arrows are keys to bind too.
    Press(plat::KEY_DOWN);
    EXPECT_EQ(keymap::Current()[keymap::PAUSE][keymap::KEYBOARD], plat::KEY_DOWN);
    EXPECT_EQ(Cell(keymap::PAUSE, keymap::KEYBOARD)->Label, u"Down");
    EXPECT_EQ(page->Waiting, -1);
    // A gamepad's button in the gamepad's column.
    ClickOn(Cell(keymap::LINE3, keymap::GAMEPAD));
    Press(plat::KEY_PAD_Y);
    // LINE3's new button maps to line index 2, so lines count from 0.
    EXPECT_EQ(keymap::LineOf(plat::KEY_PAD_Y), 2);
}

// 'C' already belongs to LINE2, so PAUSE keeps 'P', and the status names both the other action and
// the key.
TEST_F(ControlsTest, AKeyAnotherActionHasIsRefusedAndThePageSaysWhichAction) {
    ClickOn(Cell(keymap::PAUSE, keymap::KEYBOARD));
    Press('C');  // line 2's
    EXPECT_EQ(keymap::Current()[keymap::PAUSE][keymap::KEYBOARD], 'P');
    EXPECT_NE(page->Status.find(TControlsWindow::ActionName(keymap::LINE2)), std::u16string::npos)
        << plat::Utf16To8(page->Status);
    EXPECT_NE(page->Status.find(u"C"), std::u16string::npos);
    // A key of another device, and Esc, are not taken either.
    ClickOn(Cell(keymap::CLICK, keymap::GUITAR));
    // Space is a keyboard key in the guitar column: string 882 is shown and the guitar keeps its
    // strum-down binding.
    Press(plat::KEY_SPACE);
    EXPECT_EQ(page->Status, GetString(882));
    EXPECT_EQ(keymap::Current()[keymap::CLICK][keymap::GUITAR], plat::KEY_STRUM_DOWN);
    ClickOn(Cell(keymap::CLICK, keymap::KEYBOARD));
    Press(plat::KEY_ESCAPE);  // stops waiting, and does not close the page
    EXPECT_EQ(page->Waiting, -1);
    EXPECT_TRUE(Open(page));
    EXPECT_EQ(keymap::Current()[keymap::CLICK][keymap::KEYBOARD], plat::KEY_SPACE);
}

TEST_F(ControlsTest, OkKeepsTheBindingsAndCancelOrEscPutsThemBack) {
    ClickOn(Cell(keymap::PAUSE, keymap::KEYBOARD));
    Press('Q');
    // Key does the same as Press, but here no cell is waiting, so Esc cancels the page. The 'Q'
    // binding is undone and no file is written.
    Key(plat::KEY_ESCAPE);  // not waiting: Esc is cancel
    EXPECT_FALSE(Open(page));
    EXPECT_EQ(keymap::Current(), keymap::Defaults());
    EXPECT_FALSE(std::filesystem::exists(settings::kFile));

    page = ShowControls();
    Frame();
    ClickOn(Cell(keymap::PAUSE, keymap::KEYBOARD));
    Press('Q');
    ClickOn(page->Cells.front().button);  // line 1 on the keyboard
    Press('Z');
    ClickOn(page->BUTTON_OK);
    EXPECT_FALSE(Open(page));
    keymap::ResetToDefaults();
    ASSERT_TRUE(settings::Load());
    EXPECT_EQ(keymap::Current()[keymap::PAUSE][keymap::KEYBOARD], 'Q');
    EXPECT_EQ(keymap::Current()[keymap::LINE1][keymap::KEYBOARD], 'Z');
    // The saved form of a binding is "bind_key_pause=Q".
    EXPECT_NE(SettingsFile().find("bind_key_pause=Q"), std::string::npos) << SettingsFile();
}

}  // namespace
}  // namespace menutest
