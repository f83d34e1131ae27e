// Joystick state shared by walking and the environment settings: whether a
// joystick is there (and calibrated from the settings) and which of its
// buttons do what.
#ifndef DOMORA2_CORE_JOY_STATE_H
#define DOMORA2_CORE_JOY_STATE_H

#include <cstdint>

struct JoyGlobals {
    // 0 no joystick, 1 a joystick without stored calibration, 2 the stored
    // calibration in use.
    int16_t g_joystickState = 0;
    // Button masks (bit 0 button 1), -1 unassigned: 0 object click, 1 mode
    // change, 2 look up, 3 look down, 4 look left, 5 look right.
    int32_t g_joystickButtons[6] = {-1, -1, -1, -1, -1, -1};
    int32_t g_joystickHatSwitch = 0;
};
extern JoyGlobals g_joy;

#endif
