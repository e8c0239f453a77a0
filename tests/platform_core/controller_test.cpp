// Game controllers through SDL's virtual joysticks, in process: the mappings
// file in the data folder, a gamepad's buttons, triggers and stick as keys,
// a guitar's frets and strum bar, and unplugging one that holds buttons.
#include <gtest/gtest.h>

#include <string>

#include "platform/controller.h"
#include "platform/input.h"
#include "support.h"
#include "virtual_pads.h"

namespace {

using testsupport::VirtualPad;
enum { B_A = VirtualPad::A, B_B = VirtualPad::B, B_X = VirtualPad::X, B_Y = VirtualPad::Y };
enum { B_BACK = VirtualPad::BACK, B_START = VirtualPad::START, B_LB = VirtualPad::LB, B_RB = VirtualPad::RB };
enum { B_UP = VirtualPad::UP, B_DOWN = VirtualPad::DOWN, B_LEFT = VirtualPad::LEFT, B_RIGHT = VirtualPad::RIGHT };
enum { A_LX = VirtualPad::LX, A_LY = VirtualPad::LY, A_LT = VirtualPad::LT, A_RT = VirtualPad::RT };

class ControllerTest : public ::testing::Test {
protected:
    testsupport::InTempDir dir;
    testsupport::ScriptedInput input;
    VirtualPad pad, guitar;

    void SetUp() override {
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0) << SDL_GetError();
        pad = VirtualPad::Attach(SDL_JOYSTICK_TYPE_GAMECONTROLLER, "Virtual Pad");
        guitar = VirtualPad::Attach(SDL_JOYSTICK_TYPE_GUITAR, "Virtual Strummer");
        ASSERT_GE(pad.index, 0) << SDL_GetError();
        ASSERT_GE(guitar.index, 0) << SDL_GetError();
        // The mappings come from the player's file, as a controller SDL does not know would.
        dir.Write("gamecontrollerdb.txt", "# my controllers\n" + pad.Mapping("Test Pad") +
                                              guitar.Mapping("Test Guitar") + "not a mapping line\n");
        // The file holds a comment line and a malformed line around the two mappings, and the
        // assertion requires loading to succeed in spite of them.
        ASSERT_TRUE(plat::InitControllers("gamecontrollerdb.txt"));
        Pump();
    }
    void TearDown() override {
        plat::QuitControllers();
        pad.Detach();
        guitar.Detach();
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    }
    void Pump() { plat::PumpControllers(); }
    // Button and Axis pump straight after each change, because every check that follows reads key
    // state right after the call.
    void Button(const VirtualPad& d, int b, bool down) {
        d.Set(b, down);
        Pump();
    }
    void Axis(const VirtualPad& d, int a, int v) {
        d.SetAxis(a, v);
        Pump();
    }
    // Down reads the one shared input object, so key state carries over from step to step within a
    // test.
    static bool Down(int key) { return plat::GetInput().KeyDown(key); }
};

}  // namespace

TEST_F(ControllerTest, BothAreOpenedWithThePlayersMappingsAndTheGuitarIsKnownAsOne) {
    EXPECT_EQ(plat::ControllersOpen(), 2);
    EXPECT_EQ(plat::GuitarsOpen(), 1);
    EXPECT_EQ(plat::ControllerName(), "Test Pad");
}

TEST_F(ControllerTest, AGamepadsButtonsTriggersAndStickArriveAsKeysWithTheirPresses) {
    struct Case {
        int button;
        int key;
    };
    const Case cases[] = {{B_A, plat::KEY_PAD_A},       {B_B, plat::KEY_PAD_B},       {B_START, plat::KEY_PAD_START},
                          {B_LEFT, plat::KEY_PAD_LEFT}, {B_RB, plat::KEY_PAD_RB},     {B_Y, plat::KEY_PAD_Y},
                          {B_BACK, plat::KEY_PAD_BACK}, {B_DOWN, plat::KEY_PAD_DOWN}, {B_RIGHT, plat::KEY_PAD_RIGHT}};
    // Each button is pressed and then released, and both states are checked for the key it should
    // map to.
    for (const Case& c : cases) {
        Button(pad, c.button, true);
        EXPECT_TRUE(Down(c.key)) << c.key;
        EXPECT_EQ(plat::GetInput().KeyHit(c.key), 1) << c.key;
        Button(pad, c.button, false);
        EXPECT_FALSE(Down(c.key)) << c.key;
        // Ending the frame clears the hit count, so each case's KeyHit of 1 counts only its own
        // press and not the ones before it.
        plat::GetInput().EndFrame();
    }
    // A trigger presses past half way and lets go only under a quarter (the
    // device's axis runs from -32768, let go, to 32767, pulled all the way).
    Axis(pad, A_RT, -1000);
    EXPECT_FALSE(Down(plat::KEY_PAD_RT));
    // Traced against the thresholds above: -1000 is just under half way and does not press, while
    // 32767 does. Then -15000 stays held because it is still above a quarter, which is about
    // -16384. Finally, -32768 lets go.
    Axis(pad, A_RT, 32767);
    EXPECT_TRUE(Down(plat::KEY_PAD_RT));
    Axis(pad, A_RT, -15000);
    EXPECT_TRUE(Down(plat::KEY_PAD_RT));
    Axis(pad, A_RT, -32768);
    EXPECT_FALSE(Down(plat::KEY_PAD_RT));
    // The stick pushed to a side, and the line it points at.
    Axis(pad, A_LX, -30000);
    EXPECT_TRUE(Down(plat::KEY_STICK_LEFT));
    EXPECT_TRUE(Down(plat::KEY_STICK_LINE1));
    Axis(pad, A_LX, 0);
    EXPECT_FALSE(Down(plat::KEY_STICK_LEFT));
    EXPECT_TRUE(Down(plat::KEY_STICK_LINE3));
    EXPECT_FALSE(Down(plat::KEY_STICK_LINE1));
    Axis(pad, A_LX, 32767);
    EXPECT_TRUE(Down(plat::KEY_STICK_LINE5));
    // On the vertical axis the negative end reads as up.
    Axis(pad, A_LY, -32768);
    EXPECT_TRUE(Down(plat::KEY_STICK_UP));
}

TEST_F(ControllerTest, AGuitarsFretsAndStrumBarArriveAsTheirOwnKeys) {
    struct Case {
        int button;
        int key;
    };
    const Case cases[] = {{B_A, plat::KEY_FRET1},         {B_B, plat::KEY_FRET2},           {B_Y, plat::KEY_FRET3},
                          {B_X, plat::KEY_FRET4},         {B_LB, plat::KEY_FRET5},          {B_UP, plat::KEY_STRUM_UP},
                          {B_DOWN, plat::KEY_STRUM_DOWN}, {B_START, plat::KEY_GUITAR_START}};
    for (const Case& c : cases) {
        Button(guitar, c.button, true);
        EXPECT_TRUE(Down(c.key)) << c.key;
        // Even the guitar's B_A, the gamepad's A button, must not show up as KEY_PAD_A.
        EXPECT_FALSE(Down(plat::KEY_PAD_A)) << "a guitar is not a gamepad";
        Button(guitar, c.button, false);
    }
}

TEST_F(ControllerTest, UnpluggingOneLetsGoOfWhatItHeldAndPluggingItAgainFindsIt) {
    // A trigger is held as well as a button, so the release on unplugging is checked for both
    // axis-driven and button-driven keys.
    Button(pad, B_A, true);
    Axis(pad, A_LT, 32767);
    ASSERT_TRUE(Down(plat::KEY_PAD_A));
    pad.Detach();
    // The pump after Detach is what releases the held keys. The open count drops to 1 because the
    // guitar is still attached.
    Pump();
    EXPECT_FALSE(Down(plat::KEY_PAD_A));
    EXPECT_FALSE(Down(plat::KEY_PAD_LT));
    EXPECT_EQ(plat::ControllersOpen(), 1);
    // Back again (the same device, so the same mapping).
    pad = VirtualPad::Attach(SDL_JOYSTICK_TYPE_GAMECONTROLLER, "Virtual Pad");
    ASSERT_GE(pad.index, 0);
    Pump();
    EXPECT_EQ(plat::ControllersOpen(), 2);
    // After re-attaching, a fresh press must register again, proving the re-found device is mapped
    // and read like the first one.
    Button(pad, B_A, true);
    EXPECT_TRUE(Down(plat::KEY_PAD_A));
}
