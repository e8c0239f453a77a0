// settings.ini (audio offset, mouse sensitivity) and the latency calibration.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <random>

#include "base/globals.h"
#include "base/settings.h"
#include "support.h"

namespace {

struct SettingsFixture : ::testing::Test {
    testsupport::InTempDir dir;
    void SetUp() override {
        AudioOffsetMs = 0;
        MouseSensitivity = 1.2f;
        FrameCap = 0;
        settings::Language.clear();
        settings::Window = {};
    }
    void TearDown() override { SetUp(); }
};

}  // namespace

TEST_F(SettingsFixture, ValuesSurviveASaveAndUnknownKeysAreKept) {
    dir.Write("settings.ini", "language=de\n# a comment\naudio_offset_ms=12\n");
    ASSERT_TRUE(settings::Load());
    EXPECT_FLOAT_EQ(AudioOffsetMs, 12);
    AudioOffsetMs = -37;
    MouseSensitivity = 2;
    ASSERT_TRUE(settings::Save());
    AudioOffsetMs = 0;
    MouseSensitivity = 1.2f;
    ASSERT_TRUE(settings::Load());
    EXPECT_FLOAT_EQ(AudioOffsetMs, -37);
    EXPECT_FLOAT_EQ(MouseSensitivity, 2);
    std::ifstream in("settings.ini");
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(all.find("language=de"), std::string::npos) << all;
}

TEST_F(SettingsFixture, BadValuesAreIgnoredAndAMissingFileKeepsTheDefaults) {
    ASSERT_TRUE(settings::Load());  // no file
    EXPECT_FLOAT_EQ(AudioOffsetMs, 0);
    const char* cases[] = {"audio_offset_ms=9000\nmouse_sensitivity=0\n", "audio_offset_ms=nan\nmouse_sensitivity=x\n",
                           "audio_offset_ms=\n=3\nmouse_sensitivity=1e99\n", "\xff\xfe\x00garbage"};
    for (const char* c : cases) {
        dir.Write("settings.ini", c);
        ASSERT_TRUE(settings::Load()) << c;
        EXPECT_FLOAT_EQ(AudioOffsetMs, 0) << c;
        EXPECT_FLOAT_EQ(MouseSensitivity, 1.2f) << c;
    }
}

TEST_F(SettingsFixture, TheLanguageChoiceIsKeptAndNonsenseIgnored) {
    dir.Write("settings.ini", "language = pt-BR \n");
    ASSERT_TRUE(settings::Load());
    EXPECT_EQ(settings::Language, "pt-BR");
    settings::Language = "ru";
    ASSERT_TRUE(settings::Save());
    settings::Language.clear();
    ASSERT_TRUE(settings::Load());
    EXPECT_EQ(settings::Language, "ru");
    // Back to "as the environment says": the key goes away, it is not left stale.
    settings::Language.clear();
    ASSERT_TRUE(settings::Save());
    ASSERT_TRUE(settings::Load());
    EXPECT_EQ(settings::Language, "");
    for (const char* bad : {"language=../../etc\n", "language=de;rm\n", "language=aaaaaaaaaaaaaaaaaaaaaaaaaa\n"}) {
        settings::Language = "fr";
        dir.Write("settings.ini", bad);
        ASSERT_TRUE(settings::Load()) << bad;
        EXPECT_EQ(settings::Language, "fr") << bad;
    }
}

// The window's place and size come back as they were left; what a hand or a
// damaged file puts there is ignored key by key (a window placed by garbage
// could open off every screen or with no size at all).
TEST_F(SettingsFixture, TheWindowIsKeptAndNonsenseIgnored) {
    settings::Window = plat::WindowPlacement{-40, 25, 1280, 960, true};
    ASSERT_TRUE(settings::Save());
    settings::Window = {};
    ASSERT_TRUE(settings::Load());
    EXPECT_EQ(settings::Window.x, -40);
    EXPECT_EQ(settings::Window.y, 25);
    EXPECT_EQ(settings::Window.w, 1280);
    EXPECT_EQ(settings::Window.h, 960);
    EXPECT_TRUE(settings::Window.maximised);

    const struct {
        const char* text;
        int x, y, w, h;
    } cases[] = {
        {"window_position=10,20\nwindow_size=640x480\n", 10, 20, 640, 480},
        {"window_position=10;20\nwindow_size=640*480\n", 0, 0, 0, 0},
        {"window_position=1.5,2\nwindow_size=0x480\n", 0, 0, 0, 0},
        {"window_position=,\nwindow_size=x\n", 0, 0, 0, 0},
        {"window_position=99999999999,1\nwindow_size=640x-480\n", 0, 0, 0, 0},
        {"window_size=1e9x1e9\nwindow_position=nan,nan\n", 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        settings::Window = {};
        dir.Write("settings.ini", c.text);
        ASSERT_TRUE(settings::Load()) << c.text;
        EXPECT_EQ(settings::Window.x, c.x) << c.text;
        EXPECT_EQ(settings::Window.y, c.y) << c.text;
        EXPECT_EQ(settings::Window.w, c.w) << c.text;
        EXPECT_EQ(settings::Window.h, c.h) << c.text;
    }
    // A window never moved nor resized writes nothing: the next start centres it.
    settings::Window = {};
    dir.Write("settings.ini", "window_size=640x480\n");
    ASSERT_TRUE(settings::Save());
    std::ifstream in("settings.ini");
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(all.find("window_"), std::string::npos) << all;
}

TEST(Calibration, APlayerClicking40msLateMeasures40) {
    // Twelve beats at 100 bpm; the player is 40 ms late with a human spread
    // of +-5 ms, fumbles one click, adds a stray one between two beats and
    // one far too late.
    std::vector<double> beats;
    for (int i = 0; i < 12; ++i) beats.push_back(1000 + 600.0 * i);
    for (uint32_t seed = 1; seed <= 20; ++seed) {
        std::mt19937 rng(seed);
        std::uniform_real_distribution<double> jitter(-5, 5);
        std::vector<double> clicks;
        for (int i = 0; i < 12; ++i)
            if (i != 5) clicks.push_back(beats[size_t(i)] + 40 + jitter(rng));
        clicks.push_back(beats[7] + 300);  // halfway between two beats: stray
        clicks.push_back(beats[9] + 180);  // matched, but far off
        double offset = 0;
        ASSERT_TRUE(settings::MeasureOffsetMs(beats, clicks, offset));
        EXPECT_NEAR(offset, 40, 5) << "seed " << seed;
    }

    struct Case {
        double late;
        bool measured;
    } table[] = {{0, true}, {-60, true}, {150, true}, {250, true}, {300, true}, {400, true}};
    for (const Case& c : table) {
        std::vector<double> k;
        for (double b : beats) k.push_back(b + c.late);
        double o = 0;
        EXPECT_EQ(settings::MeasureOffsetMs(beats, k, o), c.measured) << c.late;
        if (c.measured) {
            EXPECT_NEAR(o, c.late, 0.5) << c.late;
        }
    }
    double o = 0;
    EXPECT_FALSE(settings::MeasureOffsetMs(beats, {beats[0] + 30, beats[1] + 30}, o)) << "two clicks are too few";
    EXPECT_FALSE(settings::MeasureOffsetMs({}, {1000, 1600}, o));
}

TEST(Calibration, DelaysUpToTheSlidersEndMeasureWithoutBias) {
    // Simulated players at every delay the slider offers, their clicks spread
    // like a person's (20 ms standard deviation), now and then a fumbled or a
    // missing click: over many players the measure is centred on the truth,
    // never fails, and one player's measure stays near it.
    std::vector<double> beats;
    for (int i = 0; i < 12; ++i) beats.push_back(3000 + 600.0 * i);
    for (double truth : {0.0, 100.0, 195.0, 250.0, 300.0}) {
        SCOPED_TRACE(truth);
        std::mt19937 rng(uint32_t(truth) + 7);
        std::normal_distribution<double> hand(truth, 20);
        std::uniform_int_distribution<int> slip(0, 11);
        double sum = 0;
        int far = 0;
        constexpr int kPlayers = 400;
        for (int p = 0; p < kPlayers; ++p) {
            std::vector<double> clicks;
            const int missed = slip(rng), fumbled = slip(rng);
            for (int i = 0; i < 12; ++i) {
                if (i == missed) continue;
                clicks.push_back(beats[size_t(i)] + hand(rng) + (i == fumbled ? 120 : 0));
            }
            double offset = 0;
            ASSERT_TRUE(settings::MeasureOffsetMs(beats, clicks, offset)) << "player " << p;
            sum += offset;
            far += std::fabs(offset - truth) > 20 ? 1 : 0;
        }
        EXPECT_NEAR(sum / kPlayers, truth, 5);
        // Eleven clicks with this spread give a standard error of about 7 ms.
        EXPECT_LT(far, kPlayers / 50) << "measures more than 20 ms off";
    }
}

TEST_F(SettingsFixture, TheFrameCapIsKeptAndNonsenseIgnored) {
    struct Case {
        const char* line;
        int cap;
    } cases[] = {{"frame_cap=144\n", 144}, {"frame_cap=0\n", 0},   {"frame_cap=30\n", 30}, {"frame_cap=10\n", 0},
                 {"frame_cap=60.5\n", 0},  {"frame_cap=-60\n", 0}, {"frame_cap=x\n", 0},   {"frame_cap=99999\n", 0}};
    for (const Case& c : cases) {
        FrameCap = 0;
        dir.Write("settings.ini", c.line);
        ASSERT_TRUE(settings::Load()) << c.line;
        EXPECT_EQ(FrameCap, c.cap) << c.line;
    }
    FrameCap = 240;
    ASSERT_TRUE(settings::Save());
    FrameCap = 0;
    ASSERT_TRUE(settings::Load());
    EXPECT_EQ(FrameCap, 240);
}
