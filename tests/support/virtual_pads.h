// Game controllers for tests: SDL's virtual joysticks, a gamepad or a guitar,
// with the mapping line a player would put in gamecontrollerdb.txt for them.
// The buttons and axes are numbered as the mapping below says.
#pragma once
#include <SDL2/SDL.h>

#include <string>

namespace testsupport {

struct VirtualPad {
    // Device buttons and axes, as Mapping() names them.
    enum Button {
        A = 3,
        B = 1,
        X = 2,
        Y = 0,
        BACK = 4,
        START = 6,
        LB = 9,
        RB = 10,
        UP = 11,
        DOWN = 12,
        LEFT = 13,
        RIGHT = 14,
        kButtons = 15
    };
    enum Axis { LX = 0, LY = 1, LT = 4, RT = 5, kAxes = 6 };

    int index = -1;
    SDL_Joystick* joy = nullptr;
    std::string guid;

    // Plugs one in (the joystick subsystem must be running); index < 0 when SDL refused.
    static VirtualPad Attach(SDL_JoystickType type, const char* name) {
        SDL_VirtualJoystickDesc desc;
        SDL_zero(desc);
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = Uint16(type);
        desc.naxes = kAxes;
        desc.nbuttons = kButtons;
        desc.vendor_id = 0x1209;
        desc.product_id = type == SDL_JOYSTICK_TYPE_GUITAR ? 0x0002 : 0x0001;
        desc.name = name;
        VirtualPad v;
        v.index = SDL_JoystickAttachVirtualEx(&desc);
        if (v.index < 0) return v;
        char buf[64];
        SDL_JoystickGetGUIDString(SDL_JoystickGetDeviceGUID(v.index), buf, sizeof buf);
        v.guid = buf;
        v.joy = SDL_JoystickOpen(v.index);
        return v;
    }
    // Unplugs it.
    void Detach() {
        if (joy) SDL_JoystickClose(joy);
        joy = nullptr;
        for (int i = SDL_NumJoysticks() - 1; i >= 0; --i) {
            if (!SDL_JoystickIsVirtual(i)) continue;
            char buf[64];
            SDL_JoystickGetGUIDString(SDL_JoystickGetDeviceGUID(i), buf, sizeof buf);
            if (guid == buf) SDL_JoystickDetachVirtual(i);
        }
        index = -1;
    }
    void Set(int button, bool down) const { SDL_JoystickSetVirtualButton(joy, button, down ? 1 : 0); }
    void SetAxis(int axis, int value) const { SDL_JoystickSetVirtualAxis(joy, axis, Sint16(value)); }
    // Its line for gamecontrollerdb.txt, under `name`.
    std::string Mapping(const char* name) const {
        return guid + "," + name +
               ",a:b3,b:b1,x:b2,y:b0,back:b4,start:b6,leftshoulder:b9,rightshoulder:b10,dpup:b11,dpdown:b12,"
               "dpleft:b13,dpright:b14,leftx:a0,lefty:a1,lefttrigger:a4,righttrigger:a5,platform:Linux,\n";
    }
};

}  // namespace testsupport
