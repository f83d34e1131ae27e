// The first joystick of the system through the Linux joystick interface
// (/dev/input/js0), its calibration and the normalised stick position.
//
// Raw axis values follow the range of the exports: the driver's -32768..32767
// moved up by 32768 to 0..65535, centre 32768. Axes 0, 1 and 2 are x, y and
// z; button n is bit n of the button word (buttons 0 to 31).
#ifndef VX_RENDER_JOYSTICK_H
#define VX_RENDER_JOYSTICK_H

#include <cstdint>
#include <string>

namespace vx {

enum : int32_t { VXE_NO_JOYSTICK = -2700 };

constexpr int32_t kJoyMaxDevices = 16;
constexpr uint32_t kJoyAxisMax = 65535;

// One engine-wide record, all zero until a calibration is set.
struct JoyCalibration {
    uint32_t min[3] = {0, 0, 0};
    uint32_t max[3] = {0, 0, 0};
    uint32_t origin[3] = {0, 0, 0};
    uint32_t threshold[3] = {0, 0, 0};  // z: kept and handed back, used nowhere
    int32_t throttle = 0;               // 1: z is a throttle
    // Derived from the above for x and y by SetJoyCalibration.
    float lowEdge[2] = {0, 0};    // origin - threshold, never below 0
    float highEdge[2] = {0, 0};   // origin + threshold
    float upperSpan[2] = {0, 0};  // max - high edge
};

extern JoyCalibration g_joyCalibration;

struct JoyReading {
    uint32_t axis[3] = {32768, 32768, 32768};
    uint32_t buttons = 0;
};

// Stores a calibration and computes its derived values.
void SetJoyCalibration(const uint32_t min[3], const uint32_t max[3], const uint32_t origin[3],
                       const uint32_t threshold[3], int32_t throttle);

// Device path of joystick i: prefix + i; without a prefix set,
// $VXENG_JOYSTICK_DIR/js + i when that variable names a folder, else
// "/dev/input/js" + i. Changing it closes the open device.
void SetJoystickDevicePrefix(const std::string& prefix);

// Joysticks that can be opened, counted from 0 up to the first that cannot.
int32_t CountJoysticks();
// The state of joystick 0 after taking every event it has delivered: 0, or
// -2700 (not reported) when it cannot be opened or read.
int32_t ReadJoystick(JoyReading& out);
// Ranges and button count of joystick 0: 0 or -2700 (not reported).
int32_t QueryJoystickCaps(uint32_t min[3], uint32_t max[3], int32_t& buttons);

// The stick position in -1..1 for x and y (0 inside the dead band, which
// includes its edges) and 0..1 for a throttle z (0.5 when z is no
// throttle). An axis whose calibration leaves no span on a side reads 0
// there; results are clamped.
void NormaliseJoystick(const JoyCalibration& cal, const JoyReading& raw, float& x, float& y, float& z);

}  // namespace vx

#endif
