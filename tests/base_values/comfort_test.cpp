// The comfort settings and the key bindings in settings.ini, and the colour
// aid's palette under simulated colour blindness.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <fstream>
#include <iterator>

#include "base/comfort.h"
#include "base/globals.h"
#include "base/keymap.h"
#include "base/settings.h"
#include "platform/input.h"
#include "support.h"

namespace {

// Each test runs in its own temporary folder, so settings.ini is read and written there. SetUp
// resets the comfort values, the key bindings and the globals that settings::Load touches, and
// TearDown runs it again so a test's changes do not reach the next test.
struct ComfortFixture : ::testing::Test {
    testsupport::InTempDir dir;
    void SetUp() override {
        comfort::ResetToDefaults();
        keymap::ResetToDefaults();
        AudioOffsetMs = 0;
        MouseSensitivity = 1.2f;
        settings::Language.clear();
    }
    void TearDown() override { SetUp(); }
    // Returns settings.ini exactly as Save left it, or an empty string when there is no file.
    static std::string File() {
        std::ifstream in("settings.ini");
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
};

}  // namespace

TEST_F(ComfortFixture, EverySettingSurvivesASaveBesideTheLinesItDoesNotKnow) {
    // window_x has to come through the saves unchanged. audio_offset_ms shows that a value kept
    // outside comfort loads from the same file.
    dir.Write("settings.ini", "frame_cap=144\nwindow_x=10\naudio_offset_ms=5\n");
    ASSERT_TRUE(settings::Load());
    comfort::MusicVolume = 0.25f;
    comfort::GuitarVolume = 0.5f;
    comfort::EffectsVolume = 0;
    comfort::NoteSpeed = 1.5f;
    comfort::VisualOffsetMs = -35;
    comfort::Lefty = comfort::ColourAid = comfort::ReducedFlashing = comfort::StickLines = true;
    MouseSensitivity = settings::kMinSensitivity;  // the slider's end, written as 0.30, reads back
    int conflict = 0;
    // Bind reports through conflict which action already holds the key. Q is free here, so the
    // bind must succeed.
    ASSERT_TRUE(keymap::Bind(keymap::PAUSE, keymap::KEYBOARD, 'Q', conflict));
    ASSERT_TRUE(keymap::Bind(keymap::CLICK, keymap::GAMEPAD, plat::KEY_PAD_X, conflict));
    // An unbound slot reads back as 0 after the reload.
    keymap::Unbind(keymap::CLICK2, keymap::GUITAR);
    ASSERT_TRUE(settings::Save());
    ASSERT_TRUE(settings::Save());  // written twice: no line is doubled
    const std::string saved = File();
    EXPECT_NE(saved.find("frame_cap=144\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("window_x=10\n"), std::string::npos) << saved;
    // find and rfind agree only when lefty appears at most once. The reload below shows that it is
    // there.
    EXPECT_EQ(saved.find("lefty"), saved.rfind("lefty")) << saved;

    // Everything goes back to defaults before the reload, so each value checked below can only
    // have come from the file.
    comfort::ResetToDefaults();
    keymap::ResetToDefaults();
    ASSERT_TRUE(settings::Load());
    EXPECT_FLOAT_EQ(comfort::MusicVolume, 0.25f);
    EXPECT_FLOAT_EQ(comfort::GuitarVolume, 0.5f);
    EXPECT_FLOAT_EQ(comfort::EffectsVolume, 0);
    EXPECT_FLOAT_EQ(comfort::NoteSpeed, 1.5f);
    EXPECT_FLOAT_EQ(comfort::VisualOffsetMs, -35);
    EXPECT_TRUE(comfort::Lefty && comfort::ColourAid && comfort::ReducedFlashing && comfort::StickLines);
    EXPECT_FLOAT_EQ(AudioOffsetMs, 5);
    EXPECT_FLOAT_EQ(MouseSensitivity, settings::kMinSensitivity);
    EXPECT_EQ(keymap::Current()[keymap::PAUSE][keymap::KEYBOARD], 'Q');
    EXPECT_EQ(keymap::Current()[keymap::CLICK][keymap::GAMEPAD], plat::KEY_PAD_X);
    EXPECT_EQ(keymap::Current()[keymap::CLICK2][keymap::GUITAR], 0);
    EXPECT_EQ(keymap::Current()[keymap::LINE1][keymap::KEYBOARD], 'X');  // defaults are not written, and stay
}

// Each line is out of range, unreadable or an unknown key. The booleans show that yes, 2 and an
// empty value are not taken as true.
TEST_F(ComfortFixture, ValuesOutOfRangeOrUnreadableLeaveTheDefaults) {
    dir.Write("settings.ini",
              "music_volume=1.5\nguitar_volume=-0.1\neffects_volume=nan\nnote_speed=0.5\nnote_speed2=1\n"
              "visual_offset_ms=900\nlefty=yes\ncolour_aid=2\nreduced_flashing=\nbind_key_line1=Esc\n"
              "bind_pad_click=X\nbind_key_pause=NoSuchKey\nbind_guitar_line1=Pad A\n");
    ASSERT_TRUE(settings::Load());
    // The defaults: volumes and note speed 1, visual offset 0, every flag false.
    EXPECT_FLOAT_EQ(comfort::MusicVolume, 1);
    EXPECT_FLOAT_EQ(comfort::GuitarVolume, 1);
    EXPECT_FLOAT_EQ(comfort::EffectsVolume, 1);
    EXPECT_FLOAT_EQ(comfort::NoteSpeed, 1);
    EXPECT_FLOAT_EQ(comfort::VisualOffsetMs, 0);
    EXPECT_FALSE(comfort::Lefty || comfort::ColourAid || comfort::ReducedFlashing);
    // Esc, a keyboard key on the pad, an unknown name, a pad button on the guitar.
    EXPECT_EQ(keymap::Current(), keymap::Defaults());
}

// A player who swapped two keys: each line names the other's default key.
TEST_F(ComfortFixture, SwappedKeysReadBackWhicheverLineComesFirst) {
    // In both orders each line names a key that the other line still holds by default when it is
    // read. Load must still end with the swap, so it does not refuse a key only because a default
    // holds it at that moment.
    for (const char* text : {"bind_key_line1=C\nbind_key_line2=X\n", "bind_key_line2=X\nbind_key_line1=C\n"}) {
        keymap::ResetToDefaults();
        dir.Write("settings.ini", text);
        ASSERT_TRUE(settings::Load());
        EXPECT_EQ(keymap::Current()[keymap::LINE1][keymap::KEYBOARD], 'C') << text;
        EXPECT_EQ(keymap::Current()[keymap::LINE2][keymap::KEYBOARD], 'X') << text;
    }
    // The same key twice in one file: the first line keeps it.
    dir.Write("settings.ini", "bind_key_line3=Q\nbind_key_line4=Q\n");
    ASSERT_TRUE(settings::Load());
    EXPECT_EQ(keymap::Current()[keymap::LINE3][keymap::KEYBOARD], 'Q');
    // Q was refused for the fourth line because the third took it first, so the fourth keeps its
    // default N.
    EXPECT_EQ(keymap::Current()[keymap::LINE4][keymap::KEYBOARD], 'N');
}

TEST(Keymap, BindingRefusesConflictsEscAndOtherDevicesKeys) {
    keymap::ResetToDefaults();
    struct Case {
        keymap::Action action;
        keymap::Device device;
        int key;
        bool ok;
        int conflict;
    };
    // The cases run in order on one keymap, so their order matters. For example, C fails for LINE1
    // with conflict LINE2 because C is LINE2's keyboard default. -1 means a refusal that names no
    // action.
    const Case cases[] = {
        {keymap::LINE1, keymap::KEYBOARD, 'C', false, keymap::LINE2},
        {keymap::PAUSE, keymap::KEYBOARD, plat::KEY_SPACE, false, keymap::CLICK},
        {keymap::PAUSE, keymap::KEYBOARD, plat::KEY_ESCAPE, false, -1},
        {keymap::CLICK, keymap::KEYBOARD, plat::KEY_PAD_A, false, -1},
        {keymap::CLICK, keymap::GUITAR, plat::KEY_PAD_A, false, -1},
        {keymap::CLICK, keymap::GAMEPAD, plat::KEY_STRUM_UP, false, -1},
        {keymap::CLICK, keymap::GAMEPAD, plat::KEY_PAD_START, false, keymap::PAUSE},
        {keymap::PAUSE, keymap::KEYBOARD, 'Z', true, -1},
        {keymap::CLICK, keymap::KEYBOARD, 'P', true, -1},  // the pause moved to Z first
        {keymap::LINE3, keymap::GAMEPAD, plat::KEY_PAD_Y, true, -1},
    };
    for (const Case& c : cases) {
        // Starting at 99 shows that Bind writes conflict every time, on success too.
        int conflict = 99;
        EXPECT_EQ(keymap::Bind(c.action, c.device, c.key, conflict), c.ok) << keymap::KeyName(c.key);
        EXPECT_EQ(conflict, c.conflict) << keymap::KeyName(c.key);
    }
    // The same key on another device is no conflict: each device has its own.
    EXPECT_EQ(keymap::ActionOf('Z'), keymap::PAUSE);
    // LineOf counts lines from zero: KEY_PAD_Y was just bound to LINE3 and gives 2.
    EXPECT_EQ(keymap::LineOf(plat::KEY_PAD_Y), 2);
    EXPECT_EQ(keymap::LineOf(plat::KEY_FRET4), 3);
    // Restores the defaults, since this test has no fixture to do it.
    keymap::ResetToDefaults();
}

TEST(Keymap, EveryKeyNameReadsBackAsItsKey) {
    // Every key that has a name must read back as that key; keys with no name are skipped.
    for (int key = 1; key < plat::KEY_COUNT; ++key) {
        const std::string name = keymap::KeyName(key);
        if (name.empty()) continue;
        EXPECT_EQ(keymap::KeyFromName(name), key) << name;
    }
    // Names are read with the spaces around them trimmed and without regard to case. An empty name
    // gives 0.
    EXPECT_EQ(keymap::KeyFromName(" pad a "), plat::KEY_PAD_A);
    EXPECT_EQ(keymap::KeyFromName("q"), 'Q');
    EXPECT_EQ(keymap::KeyFromName(""), 0);
}

// ---------------------------------------------------------------- the colour aid's palette

namespace {

using Rgb = std::array<double, 3>;

// The sRGB transfer curve: a straight segment up to 0.04045, a 2.4 power above it.
double Linear(double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }

// Machado, Oliveira and Fernandes (2009), severity 1: applied to linear RGB.
const double kProtan[3][3] = {
    {0.152286, 1.052583, -0.204868}, {0.114503, 0.786281, 0.099216}, {-0.003882, -0.048116, 1.051998}};
const double kDeutan[3][3] = {
    {0.367322, 0.860646, -0.227968}, {0.280085, 0.672501, 0.047413}, {-0.011820, 0.042940, 0.968881}};
const double kTritan[3][3] = {
    {1.255528, -0.076749, -0.178779}, {-0.078411, 0.930809, 0.147602}, {0.004733, 0.691367, 0.303900}};
const double kNormal[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};

// The 0–255 channels go to linear light, through the 3×3 matrix row by row, and are clamped to [0,
// 1], since negative entries in the matrices can push a result outside that range.
Rgb Simulate(const int rgb[3], const double m[3][3]) {
    const Rgb lin = {Linear(rgb[0] / 255.0), Linear(rgb[1] / 255.0), Linear(rgb[2] / 255.0)};
    Rgb out{};
    for (int i = 0; i < 3; ++i)
        out[size_t(i)] = std::clamp(m[i][0] * lin[0] + m[i][1] * lin[1] + m[i][2] * lin[2], 0.0, 1.0);
    return out;
}

// Linear sRGB to CIE L*a*b* (D65).
Rgb Lab(const Rgb& l) {
    // Linear RGB to XYZ. The divisions below scale by the D65 white, and f takes the cube root
    // above 216/24389 and follows a straight line below it.
    const double X = 0.4124564 * l[0] + 0.3575761 * l[1] + 0.1804375 * l[2];
    const double Y = 0.2126729 * l[0] + 0.7151522 * l[1] + 0.0721750 * l[2];
    const double Z = 0.0193339 * l[0] + 0.1191920 * l[1] + 0.9503041 * l[2];
    auto f = [](double t) { return t > 216.0 / 24389 ? std::cbrt(t) : (24389.0 / 27 * t + 16) / 116; };
    const double fx = f(X / 0.95047), fy = f(Y / 1.0), fz = f(Z / 1.08883);
    return {116 * fy - 16, 500 * (fx - fy), 200 * (fy - fz)};
}

double Deg(double r) { return r * 180 / M_PI; }
double Rad(double d) { return d * M_PI / 180; }

// CIEDE2000 (Sharma, Wu and Dalal 2005).
double DeltaE2000(const Rgb& p, const Rgb& q) {
    const double L1 = p[0], a1 = p[1], b1 = p[2], L2 = q[0], a2 = q[1], b2 = q[2];
    const double Cb = (std::hypot(a1, b1) + std::hypot(a2, b2)) / 2;
    // G boosts a* for colours of low mean chroma. For example, with Cb = 25 the ratio is 0.5, so G
    // = 0.5 × (1 − √0.5) ≈ 0.146.
    const double G = 0.5 * (1 - std::sqrt(std::pow(Cb, 7) / (std::pow(Cb, 7) + std::pow(25.0, 7))));
    const double a1p = (1 + G) * a1, a2p = (1 + G) * a2;
    const double C1p = std::hypot(a1p, b1), C2p = std::hypot(a2p, b2);
    auto hue = [](double b, double a) {
        // A neutral colour has no hue, so it gets 0.
        if (a == 0 && b == 0) return 0.0;
        const double h = Deg(std::atan2(b, a));
        return h < 0 ? h + 360 : h;
    };
    const double h1p = hue(b1, a1p), h2p = hue(b2, a2p);
    const double dLp = L2 - L1, dCp = C2p - C1p;
    double dhp = 0;
    // The hue difference counts only when both chromas are nonzero, and it is wrapped into [−180,
    // 180]. For example, 10 − 350 = −340 becomes 20.
    if (C1p * C2p != 0) {
        dhp = h2p - h1p;
        if (dhp > 180) dhp -= 360;
        if (dhp < -180) dhp += 360;
    }
    const double dHp = 2 * std::sqrt(C1p * C2p) * std::sin(Rad(dhp / 2));
    const double Lbp = (L1 + L2) / 2, Cbp = (C1p + C2p) / 2;
    double hbp = h1p + h2p;
    // The mean hue goes round the short way. For 350 and 10 the gap is 340 > 180 and the sum 360
    // is not below 360, so (360 − 360) / 2 = 0. When either chroma is zero the plain sum stays.
    if (C1p * C2p != 0) {
        if (std::fabs(h1p - h2p) <= 180)
            hbp = (h1p + h2p) / 2;
        else
            hbp = h1p + h2p < 360 ? (h1p + h2p + 360) / 2 : (h1p + h2p - 360) / 2;
    }
    const double T = 1 - 0.17 * std::cos(Rad(hbp - 30)) + 0.24 * std::cos(Rad(2 * hbp)) +
                     0.32 * std::cos(Rad(3 * hbp + 6)) - 0.20 * std::cos(Rad(4 * hbp - 63));
    const double dth = 30 * std::exp(-std::pow((hbp - 275) / 25, 2));
    const double Rc = 2 * std::sqrt(std::pow(Cbp, 7) / (std::pow(Cbp, 7) + std::pow(25.0, 7)));
    const double Sl = 1 + 0.015 * std::pow(Lbp - 50, 2) / std::sqrt(20 + std::pow(Lbp - 50, 2));
    const double Sc = 1 + 0.045 * Cbp, Sh = 1 + 0.015 * Cbp * T;
    // The rotation term couples the chroma and hue differences. dth peaks at 30° for a mean hue of
    // 275 and fades away from it.
    const double Rt = -std::sin(Rad(2 * dth)) * Rc;
    return std::sqrt(std::pow(dLp / Sl, 2) + std::pow(dCp / Sc, 2) + std::pow(dHp / Sh, 2) +
                     Rt * (dCp / Sc) * (dHp / Sh));
}

}  // namespace

TEST(ColourAid, TheDifferenceFormulaMatchesThePublishedPairs) {
    // Pairs from the CIEDE2000 test data (Sharma et al.): L*a*b* in, difference out.
    struct Pair {
        Rgb p, q;
        double de;
    };
    const Pair pairs[] = {
        {{50, 2.6772, -79.7751}, {50, 0, -82.7485}, 2.0425},
        {{50, 2.5, 0}, {50, 0, -2.5}, 4.3065},
        {{50, 2.5, 0}, {73, 25, -18}, 27.1492},
        {{60.2574, -34.0099, 36.2677}, {60.4626, -34.1751, 39.4387}, 1.2644},
        {{22.7233, 20.0904, -46.694}, {23.0331, 14.973, -42.5619}, 2.0373},
    };
    // Each published pair must match to within 1e-4.
    for (const Pair& p : pairs) EXPECT_NEAR(DeltaE2000(p.p, p.q), p.de, 1e-4);
}

// For each of the four kinds of sight, all ten pairs of the five line colours must stay at least
// 20 apart in CIEDE2000: 40 checks in all.
TEST(ColourAid, TheFiveLinesStayApartUnderEveryKindOfColourBlindness) {
    struct Sight {
        const char* name;
        // A pointer to rows of three doubles, so any of the 3×3 tables can go in the list.
        const double (*m)[3];
    };
    const Sight sights[] = {
        {"normal", kNormal}, {"protanopia", kProtan}, {"deuteranopia", kDeutan}, {"tritanopia", kTritan}};
    for (const Sight& s : sights)
        for (int i = 0; i < 5; ++i)
            for (int j = i + 1; j < 5; ++j) {
                const double de = DeltaE2000(Lab(Simulate(comfort::kAidColorsRGB[i], s.m)),
                                             Lab(Simulate(comfort::kAidColorsRGB[j], s.m)));
                EXPECT_GE(de, 20.0) << s.name << ": lines " << i + 1 << " and " << j + 1;
            }
}

TEST(ColourAid, TheLinesTakeThePaletteAndGiveItBack) {
    // The line's own colour is saved first, so that turning the aid off can be shown to bring back
    // exactly these values.
    const int own[3] = {LineColors[0]->r, LineColors[0]->g, LineColors[0]->b};
    comfort::ColourAid = true;
    comfort::ApplyLineColours();
    EXPECT_EQ(LineColors[3]->r, comfort::kAidColorsRGB[3][0]);
    EXPECT_EQ(LineColors[3]->b, comfort::kAidColorsRGB[3][2]);
    // Ends with the aid off, which leaves the global palette as other tests expect it.
    comfort::ColourAid = false;
    comfort::ApplyLineColours();
    EXPECT_EQ(LineColors[0]->r, own[0]);
    EXPECT_EQ(LineColors[0]->g, own[1]);
    EXPECT_EQ(LineColors[0]->b, own[2]);
}
