// A gamepad and a guitar drive a window through SDL's virtual joysticks: the
// help turns its pages and closes as it does for the keys.
#include "fixture.h"
#include "menus/help.h"
#include "platform/controller.h"
#include "virtual_pads.h"

namespace menutest {
namespace {

using testsupport::VirtualPad;

class ControllerMenuTest : public MenuTest {
protected:
    VirtualPad pad, guitar;
    void SetUp() override {
        MenuTest::SetUp();
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0) << SDL_GetError();
        pad = VirtualPad::Attach(SDL_JOYSTICK_TYPE_GAMECONTROLLER, "Menu Pad");
        guitar = VirtualPad::Attach(SDL_JOYSTICK_TYPE_GUITAR, "Menu Guitar");
        ASSERT_GE(pad.index, 0) << SDL_GetError();
        ASSERT_GE(guitar.index, 0) << SDL_GetError();
        dir.Write("gamecontrollerdb.txt", pad.Mapping("Menu Pad") + guitar.Mapping("Menu Guitar"));
        ASSERT_TRUE(plat::InitControllers("gamecontrollerdb.txt"));
        plat::PumpControllers();
    }
    void TearDown() override {
        plat::QuitControllers();
        pad.Detach();
        guitar.Detach();
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
        MenuTest::TearDown();
    }
    // A button pressed for a frame and let go the next.
    void Press(const VirtualPad& d, int button) {
        d.Set(button, true);
        plat::PumpControllers();
        Frame();
        d.Set(button, false);
        plat::PumpControllers();
        Frame();
    }
};

TEST_F(ControllerMenuTest, AGamepadTurnsTheHelpsPagesAndClosesIt) {
    auto h = ShowHelp();
    Frame();
    Press(pad, VirtualPad::RIGHT);
    Press(pad, VirtualPad::RIGHT);
    Press(pad, VirtualPad::LEFT);
    EXPECT_EQ(h->CurrentScreen, 2);
    Press(pad, VirtualPad::A);  // "ok", where the focus starts
    EXPECT_FALSE(Open(h));
}

TEST_F(ControllerMenuTest, AGuitarWalksWithItsStrumBarAndGoesBackWithItsRedFret) {
    auto h = ShowHelp();
    Frame();
    Press(guitar, VirtualPad::DOWN);  // the strum bar: the focus shows
    EXPECT_TRUE(WidgetManager->FocusShown());
    EXPECT_EQ(WidgetManager->Focus(), h->BUTTON_OK.get());
    Press(guitar, VirtualPad::B);  // the red fret
    EXPECT_FALSE(Open(h));
}

}  // namespace
}  // namespace menutest
