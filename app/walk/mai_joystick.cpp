// Joystick walking: the stored calibration at start-up, and each tick's
// reading of the stick and its buttons in walk-through.
#include <cmath>

#include "core/joy_state.h"
#include "core/set_store.h"
#include "core/mai_input_hooks.h"
#include "vxeng_api.h"
#include "walk/mai_walk.h"

namespace {

float Sign(float v) { return v > 0 ? 1.0f : v < 0 ? -1.0f : 0.0f; }

}  // namespace

// The state ends as 0 without a stick, 1 with the built-in defaults and 2 with a stored
// calibration. It is set to 1 first and raised only on a stored "Yes", so a missing key, a missing
// value or another text all lead to the default block at the end.
void Mai_LoadJoystickCalibration() {
    if (Vxi_GetJoystickNum() < 1) {
        g_joy.g_joystickState = 0;
        return;
    }
    g_joy.g_joystickState = 1;
    if (setstore::KeyExists("Joystick")) {
        setstore::Key key("Joystick");
        if (key.has("Calibrate") && setstore::TrimBlanks(key.text("Calibrate")) == QLatin1String("Yes")) {
            g_joy.g_joystickState = 2;
            int32_t low[3], high[3], origin[3], threshold[3];
            const char* axes[] = {"X", "Y", "Z"};
            // Joins names such as "MinX"; a number that is not stored reads as 0.
            auto read = [&key](const QByteArray& stem, const char* axis) { return key.number(stem + axis, 0); };
            for (int i = 0; i < 3; ++i) low[i] = read("Min", axes[i]);
            for (int i = 0; i < 3; ++i) high[i] = read("Max", axes[i]);
            for (int i = 0; i < 3; ++i) origin[i] = read("Orgine", axes[i]);
            for (int i = 0; i < 3; ++i) threshold[i] = read("Threshold", axes[i]);
            const int32_t throttle = key.number("Throttle", 0);
            g_joy.g_joystickHatSwitch = key.number("HatSwitch", 0);
            const char* buttons[] = {"Button1", "Button2", "ButtonUp", "ButtonDown", "ButtonLeft", "ButtonRight"};
            // A button without a stored number keeps its present assignment.
            for (int i = 0; i < 6; ++i) g_joy.g_joystickButtons[i] = key.number(buttons[i], g_joy.g_joystickButtons[i]);
            Vxi_SetJoyCalibrate(low, high, origin, threshold, throttle);
        }
    }
    if (g_joy.g_joystickState == 1) {
        Vxi_ResetJoyCalibrate();
        g_joy.g_joystickHatSwitch = 0;
        const int32_t defaults[6] = {1, 2, 15, 7, 3, 11};
        for (int i = 0; i < 6; ++i) g_joy.g_joystickButtons[i] = defaults[i];
    }
}

bool Mai_DealWithJoystick() {
    float x = 0, y = 0, z = 0;
    int32_t b = 0;
    Vxi_GetJoystickPos(&x, &y, &z, &b);
    // The stick has been read by now, even when walking with it is off.
    if (g_wlk.joyWalkEnabled != 1) return false;
    float eye[3], dir[3], fov = 0, roll = 0, distance = 0;
    Vxi_GetView(0, 0, eye, dir, &fov, &roll, &distance, nullptr);
    // Squaring gives fine control near the centre, and Sign restores the side. A deflection of 0.5
    // gives 225; one of 0.2 gives 36, which stays under the limit of 50 below and does not move
    // the view.
    float turn = -Sign(x) * (30 * x) * (30 * x);
    const float advance = Sign(y) * (30 * y) * (30 * y);
    bool look = false;
    // A reference, so the steps below change the stored panning itself.
    float& pitch = g_maiClicks.panning[0];
    const float yaw = g_maiClicks.panning[1];
    const int32_t* a = g_joy.g_joystickButtons;
    // The reading must equal a stored number exactly. The 200 added here passes the limit of 50
    // when the stick is centred.
    if (b == a[5]) {
        turn -= 200;
    } else if (b == a[4]) {
        turn += 200;
    } else if (b == a[2]) {
        if (pitch > -85) pitch -= 5;
        Vxi_SetPanning(pitch, yaw);
        look = true;
    } else if (b == a[3]) {
        if (pitch < 85) pitch += 5;
        Vxi_SetPanning(pitch, yaw);
        look = true;
    }
    // Looking up or down counts as movement even with the stick at rest.
    if (look || std::fabs(turn) > 50 || std::fabs(advance) > 50) {
        g_wlk.joyMoving = -1;
        if (Vxi_WalkAlong(0, eye, dir, fov, roll, distance, turn, advance) == 1)
            Vxi_PlaySound("Hit.wav", 0);
        Vxi_SetDragMode(1);
        return true;
    }
    // Drag mode is switched off once, on the first idle call after a movement.
    if (g_wlk.joyMoving != 0) {
        Vxi_SetDragMode(0);
        g_wlk.joyMoving = 0;
    }
    return false;
}
