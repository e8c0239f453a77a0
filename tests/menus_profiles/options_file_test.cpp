// options.dat: five bytes, created with the defaults when missing, and a
// damaged file replaced by the defaults but kept aside.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <vector>

#include "base/globals.h"
#include "menus/options.h"
#include "platform/stream.h"
#include "support.h"

namespace {

namespace fs = std::filesystem;

// Tests how options.dat is loaded and saved, using a five-byte image built by OptionsBytes: the
// volume as a four-byte float in native byte order, then the full-screen flag. Each test runs in
// its own temporary directory and works on the global SoundVolume and FullScreen, which the
// fixture saves before the test and restores after it. The cases cover a missing file, a save read
// back, a save that fails, damaged contents moved to options.dat.bad, and the ends of the volume
// range.
std::vector<uint8_t> OptionsBytes(float volume, uint8_t full) {
    std::vector<uint8_t> b(4);
    std::memcpy(b.data(), &volume, 4);  // the machines we build for are little-endian
    b.push_back(full);
    return b;
}

std::vector<uint8_t> ReadFile(const std::string& path) {
    std::vector<uint8_t> out;
    plat::ReadFileBytes(path, out);
    return out;
}

class OptionsFileTest : public ::testing::Test {
protected:
    testsupport::InTempDir dir;
    // These initialisers run when the fixture is constructed, before SetUp overwrites the globals,
    // so TearDown puts back the values from before the test.
    float oldVolume = SoundVolume;
    int oldFull = FullScreen;

    void SetUp() override {
        // These marker values match neither the defaults nor anything a load accepts, since flag 2
        // already counts as damaged, so a test can tell whether a load changed them.
        SoundVolume = 0.123f;
        FullScreen = 7;
    }
    void TearDown() override {
        SoundVolume = oldVolume;
        FullScreen = oldFull;
    }
};

TEST_F(OptionsFileTest, MissingFileIsCreatedWithTheDefaults) {
    EXPECT_EQ(TOptions::LoadOptions(), 1);
    EXPECT_EQ(SoundVolume, 0.5f);
    EXPECT_EQ(FullScreen, 1);
    // 0.5f is 0x3F000000, which is stored low byte first as 00 00 00 3F, followed by the flag byte
    // 01.
    EXPECT_EQ(ReadFile(kOptionsFile), (std::vector<uint8_t>{0x00, 0x00, 0x00, 0x3f, 0x01}));
    EXPECT_FALSE(fs::exists("options.dat.bad"));
}

TEST_F(OptionsFileTest, SavedSettingsReadBack) {
    SoundVolume = 0.25f;
    FullScreen = 0;
    ASSERT_EQ(TOptions::SaveOptions(), 1);
    EXPECT_EQ(ReadFile(kOptionsFile), OptionsBytes(0.25f, 0));
    SoundVolume = 0.9f;
    FullScreen = 1;
    EXPECT_EQ(TOptions::LoadOptions(), 1);
    EXPECT_EQ(SoundVolume, 0.25f);
    EXPECT_EQ(FullScreen, 0);
}

TEST_F(OptionsFileTest, ASaveThatFailsTellsThePlayerAndKeepsTheOldFile) {
    SoundVolume = 0.25f;
    FullScreen = 0;
    ASSERT_EQ(TOptions::SaveOptions(), 1);
    // A folder where the temporary file would go makes the write fail.
    fs::create_directory("options.dat.tmp");
    SoundVolume = 0.75f;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();  // the message box, under RI_MESSAGE_BOX=stderr
    // Stdout is captured only to keep it out of the test output; the message box is checked on
    // stderr.
    EXPECT_EQ(TOptions::SaveOptions(), 0);
    testing::internal::GetCapturedStdout();
    const std::string box = testing::internal::GetCapturedStderr();
    EXPECT_NE(box.find("options could not be saved"), std::string::npos) << "no message box: [" << box << "]";
    // The failed write leaves the previous save's bytes in place.
    EXPECT_EQ(ReadFile(kOptionsFile), OptionsBytes(0.25f, 0));
}

TEST_F(OptionsFileTest, DamagedFileFallsBackToDefaultsAndIsKept) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    auto cut = [](std::vector<uint8_t> b, size_t n) {
        b.resize(n);
        return b;
    };
    // A valid image with one extra byte, so the load must reject it on its length alone.
    auto longer = OptionsBytes(0.7f, 0);
    longer.push_back(0);
    const Case cases[] = {
        {"empty", {}},
        {"four bytes", cut(OptionsBytes(0.7f, 0), 4)},
        {"six bytes", longer},
        {"volume not a number", OptionsBytes(std::numeric_limits<float>::quiet_NaN(), 0)},
        {"volume infinite", OptionsBytes(std::numeric_limits<float>::infinity(), 0)},
        {"volume above 1", OptionsBytes(1.5f, 0)},
        {"volume below 0", OptionsBytes(-0.1f, 0)},
        {"flag 2", OptionsBytes(0.7f, 2)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Clearing the copy first makes sure the check below sees this case's bytes and not the
        // previous case's.
        fs::remove("options.dat.bad");
        ASSERT_TRUE(plat::WriteFileAtomic(kOptionsFile, c.bytes));
        testing::internal::CaptureStdout();
        EXPECT_EQ(TOptions::LoadOptions(), 0);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_NE(out.find("options.dat is damaged"), std::string::npos) << out;
        EXPECT_EQ(SoundVolume, 0.5f);
        EXPECT_EQ(FullScreen, 1);
        EXPECT_EQ(ReadFile("options.dat.bad"), c.bytes);
        // Each damaged load rewrites the file with the defaults, volume 0.5 and flag 1.
        EXPECT_EQ(ReadFile(kOptionsFile), OptionsBytes(0.5f, 1));
    }
}

TEST_F(OptionsFileTest, EdgesOfTheRangeAreValid) {
    // 0 and 1 are accepted as in range, and 0.03 is a small value inside it.
    for (float v : {0.0f, 0.03f, 1.0f}) {
        ASSERT_TRUE(plat::WriteFileAtomic(kOptionsFile, OptionsBytes(v, 1)));
        EXPECT_EQ(TOptions::LoadOptions(), 1);
        EXPECT_EQ(SoundVolume, v);
    }
    EXPECT_FALSE(fs::exists("options.dat.bad"));
}

}  // namespace
