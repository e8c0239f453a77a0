// The menu windows against the recording renderer: a small gui.xml with the
// game's window and control names, plain pictures, a fixed-width font, a
// listener that logs its callbacks, and frames of the widget manager driven by
// scripted input. Each test runs in a fresh folder (for options.dat, User.dat).
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "base/globals.h"
#include "data/resources.h"
#include "data/strings.h"
#include "data/xml.h"
#include "fx/bindings.h"
#include "fx/particles.h"
#include "game/hooks.h"
#include "game/level.h"
#include "gui/layout.h"
#include "menus/options.h"
#include "menus/profiles.h"
#include "platform/gfx.h"
#include "platform/input.h"
#include "platform/sound.h"
#include "platform/stream.h"
#include "res_support.h"
#include "support.h"

namespace menutest {

using testsupport::AddPicture;
using testsupport::FixedFont;
using testsupport::Picture;

// Logs "depress:<id>" and "input:<id>:<text as UTF-8>".
class Listener : public TWidget {
public:
    // One entry per callback, in call order.
    std::vector<std::string> log;
    // Called after the entry is logged, so a test can react to a button, for example by closing a
    // window.
    std::function<void(int)> onDePress;
    int DePress(int id) override {
        log.push_back("depress:" + std::to_string(id));
        if (onDePress) onDePress(id);
        return 0;
    }
    // Characters from 128 up become '?', so the log compares as plain ASCII.
    int InputFinished(int id, const std::u16string& text) override {
        std::string s;
        for (char16_t c : text) s.push_back(c < 128 ? char(c) : '?');
        log.push_back("input:" + std::to_string(id) + ":" + s);
        return 0;
    }
};

// Records the last volume set and always reports playing at 0 ms. Pause, resume and stop do
// nothing.
class FakeChannel : public plat::Channel {
public:
    float volume = 1;
    void SetVolume(float v) override { volume = v; }
    float Volume() const override { return volume; }
    void Pause() override {}
    void Resume() override {}
    void Stop() override {}
    bool Playing() override { return true; }
    bool Paused() const override { return false; }
    uint32_t PositionMs() override { return 0; }
};

// SetUp parses this layout. The positions and picture sizes decide where ClickOn lands. The
// message box buttons have no pos, so their place comes from the window code.
inline const char* kLayout = R"(<?xml version="1.0"?>
<gui>
  <window id="window_options" size="420 360"/>
  <label window_id="window_options" id="sound_label" text="141" pos="70 104"/>
  <scrollbarh window_id="window_options" id="sound" image_empty="IMAGE_E" image_full="IMAGE_F"
              image_marker="IMAGE_M" height="28" pos="70 134"/>
  <checkbox window_id="window_options" id="full_screen" image_checked="IMAGE_CB_ON"
            image_unchecked="IMAGE_CB_OFF" pos="70 200"/>
  <button window_id="window_options" id="ok" image="IMAGE_B" pos="60 284"/>
  <button window_id="window_options" id="cancel" image="IMAGE_B" pos="250 284"/>
  <button window_id="window_options" id="language" image="IMAGE_B" pos="250 230"/>
  <button window_id="window_options" id="frame_cap" image="IMAGE_B" pos="250 120"/>
  <scrollbarh window_id="window_options" id="music" image_empty="IMAGE_E" image_full="IMAGE_F"
              image_marker="IMAGE_M" height="28" pos="70 20"/>
  <scrollbarh window_id="window_options" id="note_speed" image_empty="IMAGE_E" image_full="IMAGE_F"
              image_marker="IMAGE_M" height="28" pos="70 50"/>
  <scrollbarh window_id="window_options" id="sensitivity" image_empty="IMAGE_E" image_full="IMAGE_F"
              image_marker="IMAGE_M" height="28" pos="70 80"/>
  <checkbox window_id="window_options" id="lefty" image_checked="IMAGE_CB_ON"
            image_unchecked="IMAGE_CB_OFF" pos="300 20"/>
  <checkbox window_id="window_options" id="colour_aid" image_checked="IMAGE_CB_ON"
            image_unchecked="IMAGE_CB_OFF" pos="300 60"/>
  <button window_id="window_options" id="controls" image="IMAGE_B" pos="250 170"/>

  <window id="window_controls" size="760 580"/>
  <checkbox window_id="window_controls" id="stick_lines" image_checked="IMAGE_CB_ON"
            image_unchecked="IMAGE_CB_OFF" pos="40 462"/>
  <button window_id="window_controls" id="defaults" image="IMAGE_B" pos="40 514"/>
  <button window_id="window_controls" id="ok" image="IMAGE_B" pos="340 514"/>
  <button window_id="window_controls" id="cancel" image="IMAGE_B" pos="560 514"/>

  <window id="window_help" size="600 500"/>
  <button window_id="window_help" id="left" image="IMAGE_ARROW" pos="10 236"/>
  <button window_id="window_help" id="right" image="IMAGE_ARROW" pos="542 236"/>
  <button window_id="window_help" id="ok" image="IMAGE_B" pos="250 428"/>

  <window id="window_ingamemenu" size="320 380"/>
  <button window_id="window_ingamemenu" id="resume" image="IMAGE_B" pos="110 96"/>
  <button window_id="window_ingamemenu" id="help" image="IMAGE_B" pos="110 160"/>
  <button window_id="window_ingamemenu" id="exit_to_menu" image="IMAGE_B" pos="110 224"/>
  <button window_id="window_ingamemenu" id="quitgame" image="IMAGE_B" pos="110 288"/>

  <window id="window_users" size="402 420"/>
  <image window_id="window_users" id="title" image="IMAGE_PIC" pos="201 14" x_centered="1"/>
  <button window_id="window_users" id="new" image="IMAGE_B" pos="60 266"/>
  <button window_id="window_users" id="delete" image="IMAGE_B" pos="242 266"/>
  <button window_id="window_users" id="ok" image="IMAGE_B" pos="60 336"/>
  <button window_id="window_users" id="cancel" image="IMAGE_B" pos="242 336"/>

  <window id="window_inputbox" size="480 260"/>
  <button window_id="window_inputbox" id="ok" image="IMAGE_B" pos="190 184"/>

  <window id="messagebox" size="460 320"/>
  <button window_id="messagebox" id="button_1" image="IMAGE_B"/>
  <button window_id="messagebox" id="button_2" image="IMAGE_B"/>

  <window id="window_exit" size="460 320"/>
  <image window_id="window_exit" id="exit_label" image="IMAGE_PIC" pos="230 18" x_centered="1"/>
</gui>
)";

// Each test gets a new widget manager, resource manager, pictures and layout, a recording
// renderer, scripted input and a manual clock. TearDown puts back the globals it changed.
class MenuTest : public ::testing::Test {
protected:
    testsupport::ScopedRecorder rec;
    testsupport::ScriptedInput input;
    testsupport::ScopedManualClock clock;
    testsupport::InTempDir dir;
    // Every glyph is 20×20, space included, so text widths are plain multiples of 20.
    std::shared_ptr<FixedFont> font = std::make_shared<FixedFont>(20, 20);  // the space as wide as a letter
    std::vector<std::u16string> savedStrings;
    // Read when the fixture is built, before SetUp changes anything, and put back in TearDown.
    float savedVolume = SoundVolume;
    int savedFull = FullScreen;
    float savedTime = GameTime;
    std::vector<int> switches;  // display switches asked for by the options window
    // The SwitchDisplay lambda captures nothing, so it reaches this test's `switches` only through
    // this static pointer, which TearDown clears.
    inline static std::vector<int>* switchLog = nullptr;

    void SetUp() override {
        WidgetManager = std::make_shared<TWidgetmanager>();
        ResManager = std::make_shared<TResManager>();
        AddPicture("IMAGE_B", 100, 40);
        AddPicture("IMAGE_ARROW", 40, 40);
        AddPicture("IMAGE_E", 200, 10);
        AddPicture("IMAGE_F", 200, 10);
        AddPicture("IMAGE_M", 20, 24);
        AddPicture("IMAGE_CB_ON", 30, 30);
        AddPicture("IMAGE_CB_OFF", 30, 30);
        AddPicture("IMAGE_PIC", 60, 20);
        IMAGE_DIALOG = Picture("DLG", 90, 60);
        FONT_MENU = FONT_MAIN = FONT_USERLIST = font;
        EFFECT_BUTTON = std::make_shared<TEffect>();
        IMAGE_HELP_01 = Picture("HELP_01", 400, 300);
        IMAGE_HELP_02 = Picture("HELP_02", 380, 300);
        IMAGE_HELP_03 = Picture("HELP_03", 400, 300);
        IMAGE_HELP_04 = Picture("HELP_04", 400, 300);
        IMAGE_HELP_05 = Picture("HELP_05", 400, 300);
        IMAGE_HELP_06 = Picture("HELP_06", 420, 300);
        IMAGE_HELP_07 = Picture("HELP_07", 400, 300);
        plat::Gfx().SetImageFont(font);

        // Saves the table, then leaves entries 0 to 300 empty so any string the windows ask for in
        // that range exists.
        savedStrings = StringTable;
        StringTable.assign(301, u"");
        StringTable[60] = u"Yes";
        StringTable[61] = u"No";
        StringTable[62] = u"Leave the islands?";
        StringTable[69] = u"Delete this player?";
        // A parse failure stops SetUp here, before any window can read a null layout.
        GuiXml = XmlParse(reinterpret_cast<const uint8_t*>(kLayout), std::strlen(kLayout));
        ASSERT_NE(GuiXml, nullptr);

        UserList.clear();
        CurrentUser = nullptr;
        GameHooks = TGameHooks{};
        switchLog = &switches;
        // Logs each requested display mode and reports success with 1, without touching a real
        // display.
        TOptions::SwitchDisplay = [](int full) {
            switchLog->push_back(full);
            return 1;
        };
    }

    void TearDown() override {
        // New managers drop the widgets and resources this test made, so the next test starts
        // empty.
        WidgetManager = std::make_shared<TWidgetmanager>();
        ResManager = std::make_shared<TResManager>();
        GuiXml = nullptr;
        StringTable = savedStrings;
        IMAGE_DIALOG = nullptr;
        FONT_MENU = FONT_MAIN = FONT_USERLIST = nullptr;
        EFFECT_BUTTON = nullptr;
        IMAGE_HELP_01 = IMAGE_HELP_02 = IMAGE_HELP_03 = IMAGE_HELP_04 = IMAGE_HELP_05 = IMAGE_HELP_06 = IMAGE_HELP_07 =
            nullptr;
        UserList.clear();
        CurrentUser = nullptr;
        GameHooks = TGameHooks{};
        Game = nullptr;
        TOptions::SwitchDisplay = nullptr;
        switchLog = nullptr;
        SoundVolume = savedVolume;
        FullScreen = savedFull;
        // GameTime is restored through GameClock.
        GameClock.Set(savedTime);
    }

    // One frame with the pointer at (x, y).
    void Frame(float x = 0, float y = 0) {
        input.Move(x, y);
        WidgetManager->Update(1);
        plat::GetInput().EndFrame();
        clock.Advance(17);
    }
    // Press and release come in separate frames, so widgets see each edge.
    void Click(float x, float y) {
        input.Press(1);
        Frame(x, y);
        input.Release(1);
        Frame(x, y);
    }
    // Clicks the widget's centre: with _x 60, _y 284 and a 100×40 picture, the click lands at
    // (110, 304).
    void ClickOn(const TWidgetRef& w) {
        ASSERT_NE(w, nullptr);
        Click(w->_x + float(w->_width) / 2, w->_y + float(w->_height) / 2);
    }
    void Key(int key) {
        input.KeyDown(key);
        Frame();
        input.KeyUp(key);
        Frame();
    }
    // Null-safe; true only while the manager still holds the widget, so it turns false once a
    // window closes.
    bool Open(const TWidgetRef& w) const { return w && WidgetManager->Contains(w.get()); }
    template <class T>
    std::shared_ptr<T> Top() const {
        // Null when the top modal widget is not a T.
        return std::dynamic_pointer_cast<T>(WidgetManager->TopModalWidget);
    }
    static std::vector<uint8_t> ReadFile(const std::string& path) {
        std::vector<uint8_t> out;
        plat::ReadFileBytes(path, out);
        return out;
    }
};

}  // namespace menutest
