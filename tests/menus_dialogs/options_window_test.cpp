// The options window: live volume with its floor, full screen applied on OK
// only, OK/cancel by button and by key, options.dat written or not.
#include <filesystem>

#include "base/settings.h"
#include "data/language.h"
#include "data/strings.h"
#include "fixture.h"
#include "fx/curves.h"

namespace menutest {
namespace {

class OptionsWindowTest : public MenuTest {
protected:
    std::shared_ptr<FakeChannel> music = std::make_shared<FakeChannel>();
    void SetUp() override {
        MenuTest::SetUp();
        GameHooks.MenuMusic = [this] { return plat::ChannelRef(music); };
        SoundVolume = 0.6f;
        FullScreen = 1;
    }
};

TEST_F(OptionsWindowTest, OpensWithTheCurrentSettings) {
    auto w = ShowOptions();
    ASSERT_TRUE(Open(w));
    ASSERT_NE(w->Scroll_Sound, nullptr);
    ASSERT_NE(w->CB_FullScreen, nullptr);
    EXPECT_FLOAT_EQ(w->Scroll_Sound->Value, 0.6f);
    EXPECT_EQ(w->CB_FullScreen->Checked, 1);
    EXPECT_EQ(w->CB_FullScreen->_width, 300);  // the caption area is clickable too
    EXPECT_FLOAT_EQ(SavedSoundVolume, 0.6f);
    EXPECT_EQ(SavedFullScreen, 1);
    EXPECT_EQ(w->CB_FullScreen->_x, w->_x + 70);
}

TEST_F(OptionsWindowTest, SliderSetsTheVolumeLiveWithAFloor) {
    auto w = ShowOptions();
    const struct {
        float slider, volume;
    } cases[] = {{0.8f, 0.8f}, {0.03f, 0.03f}, {0.0299f, 0.0f}, {0.0f, 0.0f}, {1.0f, 1.0f}};
    for (const auto& c : cases) {
        w->ScrollBarChanged(TOptions::Scroll_SOUND_ID, c.slider);
        EXPECT_EQ(SoundVolume, c.volume) << c.slider;
        EXPECT_EQ(music->volume, c.volume) << c.slider;
    }
    w->ScrollBarChanged(99, 0.5f);  // not ours
    EXPECT_EQ(SoundVolume, 1.0f);
}

TEST_F(OptionsWindowTest, DraggingTheSliderReachesTheVolume) {
    auto w = ShowOptions();
    auto s = w->Scroll_Sound;
    const float y = s->_y + float(s->_height) / 2;
    // Press on the marker, drag to the far left: silence.
    input.Press(1);
    Frame(s->_x + s->Offset_x / 2 + 0.6f * 200, y);
    Frame(s->_x + s->Offset_x / 2 + 0.001f * 200, y);
    input.Release(1);
    Frame(s->_x + s->Offset_x / 2 + 0.001f * 200, y);
    EXPECT_EQ(SoundVolume, 0.0f);
    EXPECT_EQ(music->volume, 0.0f);
}

TEST_F(OptionsWindowTest, ClosingByButtonOrKey) {
    enum How { OK_BUTTON, ENTER, CANCEL_BUTTON, ESC };
    struct Case {
        const char* what;
        How how;
        bool untick;     // change full screen before closing
        bool written;    // options.dat written
        int switchedTo;  // display switch asked for, -1 none
        float volume;    // SoundVolume after closing
        int full;        // FullScreen after closing
    };
    const Case cases[] = {
        {"ok, full screen unticked", OK_BUTTON, true, true, 0, 0.2f, 0},
        {"enter, full screen unticked", ENTER, true, true, 0, 0.2f, 0},
        {"ok without a change of mode", OK_BUTTON, false, true, -1, 0.2f, 1},
        {"enter without a change of mode", ENTER, false, true, -1, 0.2f, 1},
        {"cancel after unticking", CANCEL_BUTTON, true, false, -1, 0.6f, 1},
        {"esc after unticking", ESC, true, false, -1, 0.6f, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(kOptionsFile);
        switches.clear();
        SoundVolume = 0.6f;
        FullScreen = 1;
        music->volume = 0.6f;

        auto w = ShowOptions();
        Frame();
        w->ScrollBarChanged(TOptions::Scroll_SOUND_ID, 0.2f);
        if (c.untick) ClickOn(w->CB_FullScreen);
        EXPECT_EQ(FullScreen, c.untick ? 0 : 1);
        EXPECT_TRUE(switches.empty());  // nothing switches before OK
        switch (c.how) {
            case OK_BUTTON: ClickOn(w->BUTTON_OK); break;
            case ENTER: Key(plat::KEY_RETURN); break;
            case CANCEL_BUTTON: ClickOn(w->BUTTON_CANCEL); break;
            case ESC: Key(plat::KEY_ESCAPE); break;
        }
        EXPECT_FALSE(Open(w));
        EXPECT_FALSE(Open(w->BUTTON_OK));  // children leave with it
        EXPECT_EQ(std::filesystem::exists(kOptionsFile), c.written);
        EXPECT_EQ(switches, c.switchedTo < 0 ? std::vector<int>{} : std::vector<int>{c.switchedTo});
        EXPECT_FLOAT_EQ(SoundVolume, c.volume);
        EXPECT_FLOAT_EQ(music->volume, c.volume);
        EXPECT_EQ(FullScreen, c.full);
        if (c.written) {
            SoundVolume = 0;
            FullScreen = 5;
            TOptions::LoadOptions();
            EXPECT_FLOAT_EQ(SoundVolume, c.volume);
            EXPECT_EQ(FullScreen, c.full);
        }
    }
}

// The language button steps through the languages in their own names; OK
// applies the choice (new words everywhere, kept in settings.ini), cancel
// forgets it.
TEST_F(OptionsWindowTest, TheLanguageIsChosenAppliedAndKeptOnlyByOk) {
    auto table = [](const std::vector<std::u16string>& lines) {
        std::string out = "\xFF\xFE";
        for (const std::u16string& l : lines) {
            for (char16_t c : l) out += char(c & 0xFF), out += char(c >> 8);
            out += std::string("\r\0\n\0", 4);
        }
        return out;
    };
    dir.Write("media/StringE.dat", table({u"  0 English", u"120 OK", u"121 Cancel"}));
    dir.Write("media/String_de.dat", table({u"  0 Deutsch", u"121 Abbrechen"}));
    lang::Load("en");
    int heard = 0;
    const int listener = lang::Listen([&] { ++heard; });

    auto w = ShowOptions();
    ASSERT_NE(w->BUTTON_LANGUAGE, nullptr);
    EXPECT_EQ(w->BUTTON_LANGUAGE->Label, u"English");
    ClickOn(w->BUTTON_LANGUAGE);
    EXPECT_EQ(w->BUTTON_LANGUAGE->Label, u"Deutsch");
    ClickOn(w->BUTTON_CANCEL);
    EXPECT_EQ(lang::Current(), "en");
    EXPECT_FALSE(std::filesystem::exists(settings::kFile));
    EXPECT_EQ(heard, 0);

    // Round the whole list and one step further: back at German.
    w = ShowOptions();
    for (size_t i = 0; i <= lang::All().size(); ++i) ClickOn(w->BUTTON_LANGUAGE);
    EXPECT_EQ(w->BUTTON_LANGUAGE->Label, u"Deutsch");
    ClickOn(w->BUTTON_OK);
    EXPECT_FALSE(Open(w));
    EXPECT_EQ(lang::Current(), "de");
    EXPECT_EQ(heard, 1);
    EXPECT_EQ(GetString(121), u"Abbrechen");
    EXPECT_EQ(GetString(120), u"OK");  // not translated: the English text
    settings::Language.clear();
    ASSERT_TRUE(settings::Load());
    EXPECT_EQ(settings::Language, "de");

    // Opened again, it shows the language in use; OK without a change tells nobody.
    w = ShowOptions();
    EXPECT_EQ(w->BUTTON_LANGUAGE->Label, u"Deutsch");
    ClickOn(w->BUTTON_OK);
    EXPECT_EQ(heard, 1);

    lang::Unlisten(listener);
    lang::Load("en");
    settings::Language.clear();
}

// The frame rate button walks its caps and comes round to the display's own
// rate; only OK applies and keeps the choice. A cap written by hand in
// settings.ini shows as it is and goes on to the next larger one.
TEST_F(OptionsWindowTest, TheFrameRateButtonOffersCapsAndOkKeepsTheChoice) {
    FrameCap = 0;
    auto w = ShowOptions();
    ASSERT_NE(w->BUTTON_FRAMECAP, nullptr);
    EXPECT_EQ(w->BUTTON_FRAMECAP->Label, GetString(889));
    const char16_t* walk[] = {u"30", u"60", u"75", u"120", u"144", u"240"};
    for (const char16_t* label : walk) {
        ClickOn(w->BUTTON_FRAMECAP);
        EXPECT_EQ(w->BUTTON_FRAMECAP->Label, label);
    }
    ClickOn(w->BUTTON_FRAMECAP);
    EXPECT_EQ(w->ChosenFrameCap, 0);
    ClickOn(w->BUTTON_FRAMECAP);
    ClickOn(w->BUTTON_CANCEL);
    EXPECT_EQ(FrameCap, 0);
    EXPECT_FALSE(std::filesystem::exists(settings::kFile));

    w = ShowOptions();
    ClickOn(w->BUTTON_FRAMECAP);
    ClickOn(w->BUTTON_FRAMECAP);
    ClickOn(w->BUTTON_OK);
    EXPECT_EQ(FrameCap, 60);
    FrameCap = 0;
    ASSERT_TRUE(settings::Load());
    EXPECT_EQ(FrameCap, 60);

    FrameCap = 100;  // from settings.ini, not one of the button's
    w = ShowOptions();
    EXPECT_EQ(w->BUTTON_FRAMECAP->Label, u"100");
    ClickOn(w->BUTTON_FRAMECAP);
    EXPECT_EQ(w->BUTTON_FRAMECAP->Label, u"120");
    ClickOn(w->BUTTON_CANCEL);
    EXPECT_EQ(FrameCap, 100);
    FrameCap = 0;
}

TEST_F(OptionsWindowTest, OpeningAndClosingEmptyTheSharedVisuals) {
    TImpulse::CreateImpulse(8, 0.6f, 0.15f);
    auto w = ShowOptions();
    EXPECT_TRUE(VisualsList.empty());
    TImpulse::CreateImpulse(8, 0.6f, 0.15f);
    w->CANCEL();
    EXPECT_TRUE(VisualsList.empty());
}

TEST_F(OptionsWindowTest, KeysPressedBeforeOpeningAreNotTaken) {
    input.KeyDown(plat::KEY_ESCAPE);  // the key that closed something else
    auto w = ShowOptions();
    Frame();
    EXPECT_TRUE(Open(w));
}

}  // namespace
}  // namespace menutest
