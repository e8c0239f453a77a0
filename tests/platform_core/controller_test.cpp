// Game controllers through SDL's virtual joysticks, in process: the mappings
// file in the data folder, a gamepad's buttons, triggers and stick as keys,
// a guitar's frets and strum bar, and unplugging one that holds buttons.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <string>

#include "platform/controller.h"
#include "platform/input.h"
#include "support.h"

namespace {

// The button and axis numbers the test mapping gives the virtual devices.
enum { B_A = 3, B_B = 1, B_X = 2, B_Y = 0, B_BACK = 4, B_START = 6, B_LB = 9, B_RB = 10 };
enum { B_UP = 11, B_DOWN = 12, B_LEFT = 13, B_RIGHT = 14, kButtons = 15 };
enum { A_LX = 0, A_LY = 1, A_LT = 4, A_RT = 5, kAxes = 6 };

struct Device {
    int index = -1;
    SDL_Joystick* joy = nullptr;
    std::string guid;
};

Device Attach(SDL_JoystickType type, const char* name) {
    SDL_VirtualJoystickDesc desc;
    SDL_zero(desc);
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = Uint16(type);
    desc.naxes = kAxes;
    desc.nbuttons = kButtons;
    desc.vendor_id = 0x1209;
    desc.product_id = type == SDL_JOYSTICK_TYPE_GUITAR ? 0x0002 : 0x0001;
    desc.name = name;
    Device d;
    d.index = SDL_JoystickAttachVirtualEx(&desc);
    if (d.index < 0) return d;
    char buf[64];
    SDL_JoystickGetGUIDString(SDL_JoystickGetDeviceGUID(d.index), buf, sizeof buf);
    d.guid = buf;
    d.joy = SDL_JoystickOpen(d.index);
    return d;
}

std::string Mapping(const Device& d, const char* name) {
    return d.guid + "," + name +
           ",a:b3,b:b1,x:b2,y:b0,back:b4,start:b6,leftshoulder:b9,rightshoulder:b10,dpup:b11,dpdown:b12,"
           "dpleft:b13,dpright:b14,leftx:a0,lefty:a1,lefttrigger:a4,righttrigger:a5,platform:Linux,\n";
}

class ControllerTest : public ::testing::Test {
protected:
    testsupport::InTempDir dir;
    testsupport::ScriptedInput input;
    Device pad, guitar;

    void SetUp() override {
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0) << SDL_GetError();
        pad = Attach(SDL_JOYSTICK_TYPE_GAMECONTROLLER, "Virtual Pad");
        guitar = Attach(SDL_JOYSTICK_TYPE_GUITAR, "Virtual Strummer");
        ASSERT_GE(pad.index, 0) << SDL_GetError();
        ASSERT_GE(guitar.index, 0) << SDL_GetError();
        // The mappings come from the player's file, as a controller SDL does not know would.
        dir.Write("gamecontrollerdb.txt", "# my controllers\n" + Mapping(pad, "Test Pad") +
                                              Mapping(guitar, "Test Guitar") + "not a mapping line\n");
        ASSERT_TRUE(plat::InitControllers("gamecontrollerdb.txt"));
        Pump();
    }
    void TearDown() override {
        plat::QuitControllers();
        for (Device* d : {&pad, &guitar})
            if (d->joy) SDL_JoystickClose(d->joy);
        for (int i = SDL_NumJoysticks() - 1; i >= 0; --i)
            if (SDL_JoystickIsVirtual(i)) SDL_JoystickDetachVirtual(i);
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    }
    void Pump() { plat::PumpControllers(); }
    void Button(const Device& d, int b, bool down) {
        SDL_JoystickSetVirtualButton(d.joy, b, down ? 1 : 0);
        Pump();
    }
    void Axis(const Device& d, int a, int v) {
        SDL_JoystickSetVirtualAxis(d.joy, a, Sint16(v));
        Pump();
    }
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
    const Case cases[] = {{B_A, plat::KEY_PAD_A},         {B_B, plat::KEY_PAD_B},       {B_START, plat::KEY_PAD_START},
                          {B_LEFT, plat::KEY_PAD_LEFT},   {B_RB, plat::KEY_PAD_RB},     {B_Y, plat::KEY_PAD_Y},
                          {B_BACK, plat::KEY_PAD_BACK},   {B_DOWN, plat::KEY_PAD_DOWN}, {B_RIGHT, plat::KEY_PAD_RIGHT}};
    for (const Case& c : cases) {
        Button(pad, c.button, true);
        EXPECT_TRUE(Down(c.key)) << c.key;
        EXPECT_EQ(plat::GetInput().KeyHit(c.key), 1) << c.key;
        Button(pad, c.button, false);
        EXPECT_FALSE(Down(c.key)) << c.key;
        plat::GetInput().EndFrame();
    }
    // A trigger presses past half way and lets go only under a quarter (the
    // device's axis runs from -32768, let go, to 32767, pulled all the way).
    Axis(pad, A_RT, -1000);
    EXPECT_FALSE(Down(plat::KEY_PAD_RT));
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
    Axis(pad, A_LY, -32768);
    EXPECT_TRUE(Down(plat::KEY_STICK_UP));
}

TEST_F(ControllerTest, AGuitarsFretsAndStrumBarArriveAsTheirOwnKeys) {
    struct Case {
        int button;
        int key;
    };
    const Case cases[] = {{B_A, plat::KEY_FRET1},    {B_B, plat::KEY_FRET2},          {B_Y, plat::KEY_FRET3},
                          {B_X, plat::KEY_FRET4},    {B_LB, plat::KEY_FRET5},         {B_UP, plat::KEY_STRUM_UP},
                          {B_DOWN, plat::KEY_STRUM_DOWN}, {B_START, plat::KEY_GUITAR_START}};
    for (const Case& c : cases) {
        Button(guitar, c.button, true);
        EXPECT_TRUE(Down(c.key)) << c.key;
        EXPECT_FALSE(Down(plat::KEY_PAD_A)) << "a guitar is not a gamepad";
        Button(guitar, c.button, false);
    }
}

TEST_F(ControllerTest, UnpluggingOneLetsGoOfWhatItHeldAndPluggingItAgainFindsIt) {
    Button(pad, B_A, true);
    Axis(pad, A_LT, 32767);
    ASSERT_TRUE(Down(plat::KEY_PAD_A));
    SDL_JoystickClose(pad.joy);
    pad.joy = nullptr;
    ASSERT_EQ(SDL_JoystickDetachVirtual(pad.index), 0) << SDL_GetError();
    Pump();
    EXPECT_FALSE(Down(plat::KEY_PAD_A));
    EXPECT_FALSE(Down(plat::KEY_PAD_LT));
    EXPECT_EQ(plat::ControllersOpen(), 1);
    // Back again (the same device, so the same mapping).
    pad = Attach(SDL_JOYSTICK_TYPE_GAMECONTROLLER, "Virtual Pad");
    ASSERT_GE(pad.index, 0);
    Pump();
    EXPECT_EQ(plat::ControllersOpen(), 2);
    Button(pad, B_A, true);
    EXPECT_TRUE(Down(plat::KEY_PAD_A));
}
