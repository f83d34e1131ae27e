// Joystick calibration and normalisation, read from fake devices: files and
// pipes that deliver the driver's event records.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/joystick.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <string>
#include <vector>

#include "render/joystick.h"
#include "base/boundary.h"
#include "support/temp_dir.h"
#include "vxeng_api.h"

namespace {

// Lays the records out as raw bytes, 8 per js_event, just as a read from the device would deliver
// them.
std::string events(const std::vector<js_event>& list) {
    return std::string(reinterpret_cast<const char*>(list.data()), list.size() * sizeof(js_event));
}

// The init flag marks the events with which the driver reports the starting state of a device. The
// reader has to take them like ordinary ones.
js_event axis(uint8_t n, int16_t v, bool init = false) {
    return js_event{0, v, static_cast<uint8_t>(JS_EVENT_AXIS | (init ? JS_EVENT_INIT : 0)), n};
}
js_event button(uint8_t n, bool down) { return js_event{0, static_cast<int16_t>(down), JS_EVENT_BUTTON, n}; }

// Gives x and y the same calibration, while z gets its own range and a threshold of 0.
void calibrate(uint32_t min, uint32_t max, uint32_t origin, uint32_t threshold, int32_t throttle,
               uint32_t minZ = 0, uint32_t maxZ = 65535) {
    const uint32_t lo[3] = {min, min, minZ}, hi[3] = {max, max, maxZ}, org[3] = {origin, origin, origin},
                   thr[3] = {threshold, threshold, 0};
    vx::SetJoyCalibration(lo, hi, org, thr, throttle);
}

vx::JoyReading raw(uint32_t x, uint32_t y, uint32_t z) {
    vx::JoyReading r;
    r.axis[0] = x;
    r.axis[1] = y;
    r.axis[2] = z;
    return r;
}

class Joystick : public ::testing::Test {
protected:
    // A device path is this prefix with the joystick number behind it, so joystick 0 is the file
    // js0 in the test's own folder.
    void SetUp() override { vx::SetJoystickDevicePrefix(dir / "js"); }
    void TearDown() override {
        vx::SetJoystickDevicePrefix("/dev/input/js");
        // The calibration is global and would otherwise carry over into the next test.
        vx::g_joyCalibration = vx::JoyCalibration{};
    }
    TempDir dir;
};

TEST_F(Joystick, NormalisedPositionsFollowTheCalibration) {
    // The dead band is origin ± threshold, here 31744 to 33792, with both edges inside. Raw 49664
    // gives 15872 / 31743, about 0.5. With a maximum of 40000, raw 65535 would give 31743 / 6208,
    // about 5.1, and is clamped to 1. Origin 500 less threshold 1024 would wrap to a huge number
    // in unsigned arithmetic, so the lower edge must not be computed that way.
    struct Case {
        const char* what;
        uint32_t min, max, origin, threshold;
        uint32_t x;
        float expected;
    } cases[] = {
        {"low edge is in the dead band", 0, 65535, 32768, 1024, 31744, 0.0f},
        {"high edge is in the dead band", 0, 65535, 32768, 1024, 33792, 0.0f},
        {"raw 0 is -1", 0, 65535, 32768, 1024, 0, -1.0f},
        {"maximum is 1", 0, 65535, 32768, 1024, 65535, 1.0f},
        {"below the band", 0, 65535, 32768, 1024, 16000, (16000.0f - 31744.0f) / 31744.0f},
        {"above the band", 0, 65535, 32768, 1024, 49664, (49664.0f - 33792.0f) / (65535.0f - 33792.0f)},
        {"past the maximum is clamped", 0, 40000, 32768, 1024, 65535, 1.0f},
        {"not calibrated: no division by zero", 0, 0, 0, 0, 40000, 0.0f},
        {"threshold above origin does not wrap", 0, 65535, 500, 1024, 0, 0.0f},
        {"threshold above origin, above the band", 0, 65535, 500, 1024, 1524 + 32000, 32000.0f / (65535.0f - 1524.0f)},
        {"band reaching the maximum", 0, 65535, 65000, 1024, 65535, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        calibrate(c.min, c.max, c.origin, c.threshold, 0);
        float x, y, z;
        // x and y get the same raw value and must agree. With the throttle off z is 0.5 whatever
        // its raw value, here 12345.
        vx::NormaliseJoystick(vx::g_joyCalibration, raw(c.x, c.x, 12345), x, y, z);
        EXPECT_FLOAT_EQ(c.expected, x);
        EXPECT_FLOAT_EQ(c.expected, y);
        EXPECT_FLOAT_EQ(0.5f, z);  // throttle off
    }
}

TEST_F(Joystick, ThrottleAxis) {
    // The throttle runs backwards, with 1 at or below the minimum and 0 at the maximum. Raw 15000
    // gives (60000 - 15000) / 60000 = 0.75. A maximum of 0 must give 0 and not a division by zero.
    struct Case {
        uint32_t minZ, maxZ, z;
        float expected;
    } cases[] = {
        {1000, 60000, 500, 1.0f},  {1000, 60000, 61000, 0.0f}, {1000, 60000, 15000, 45000.0f / 60000.0f},
        {1000, 60000, 60000, 0.0f}, {0, 0, 0, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.z);
        calibrate(0, 65535, 32768, 1024, 1, c.minZ, c.maxZ);
        float x, y, z;
        vx::NormaliseJoystick(vx::g_joyCalibration, raw(32768, 32768, c.z), x, y, z);
        EXPECT_FLOAT_EQ(c.expected, z);
    }
}

TEST_F(Joystick, CalibrationIsStoredAndHandedBack) {
    // Every value differs from the others, so a swapped axis or array would show.
    const int32_t lo[3] = {1, 2, 3}, hi[3] = {60000, 61000, 62000}, org[3] = {30000, 31000, 32000},
                  thr[3] = {100, 200, 300};
    ASSERT_EQ(0, Vxi_SetJoyCalibrate(lo, hi, org, thr, 5));
    int32_t a[3], b[3], c[3], d[3], throttle = 0;
    ASSERT_EQ(0, Vxi_GetJoyCalibrate(a, b, c, d, &throttle));
    EXPECT_EQ(std::vector<int32_t>(lo, lo + 3), std::vector<int32_t>(a, a + 3));
    EXPECT_EQ(std::vector<int32_t>(hi, hi + 3), std::vector<int32_t>(b, b + 3));
    EXPECT_EQ(std::vector<int32_t>(org, org + 3), std::vector<int32_t>(c, c + 3));
    EXPECT_EQ(std::vector<int32_t>(thr, thr + 3), std::vector<int32_t>(d, d + 3));
    // Any nonzero throttle comes back as 1, here from 5.
    EXPECT_EQ(1, throttle);
    // The edges are worked out when the calibration is set: 30000 - 100 = 29900 and 31000 + 200 =
    // 31200.
    EXPECT_FLOAT_EQ(29900.0f, vx::g_joyCalibration.lowEdge[0]);
    EXPECT_FLOAT_EQ(31200.0f, vx::g_joyCalibration.highEdge[1]);
    EXPECT_FLOAT_EQ(61000.0f - 31200.0f, vx::g_joyCalibration.upperSpan[1]);
}

TEST_F(Joystick, ReadsAFakeDeviceAndCalibratesFromIt) {
    // For each axis the last event counts. Button 3 is pressed and released again, which leaves
    // bit 1 for button 1, and axis 5 is not among the three that are reported.
    dir.write("js0", events({axis(0, 0, true), axis(1, 0, true), axis(2, 0, true), button(0, false), axis(0, -1000),
                             axis(1, 2000), axis(2, 32767), button(1, true), button(3, true), button(3, false),
                             axis(5, 123)}));
    dir.write("js2", "");  // joystick 1 is missing: counting stops there
    EXPECT_EQ(1, Vxi_GetJoystickNum());

    int32_t pos[3], buttons = 0;
    ASSERT_EQ(0, Vxi_GetJoystickVal(pos, &buttons));
    // The driver's signed values are shifted by 32768, so -1000 becomes 31768 and 32767 becomes
    // 65535.
    EXPECT_EQ(32768 - 1000, pos[0]);
    EXPECT_EQ(32768 + 2000, pos[1]);
    EXPECT_EQ(65535, pos[2]);
    EXPECT_EQ(0x2, buttons);

    int32_t lo[3], hi[3];
    int16_t count = -1;
    ASSERT_EQ(0, Vxi_GetJoystickCaps(lo, hi, &count));
    EXPECT_EQ(0, lo[0]);
    EXPECT_EQ(65535, hi[2]);
    EXPECT_EQ(0, count);  // a plain file does not tell its buttons

    const int32_t keepZ[3] = {0, 0, 0}, thr[3] = {9, 9, 777};
    // Zeros and odd thresholds go in first, so that the values found after the reset must have
    // been set by it. The stick's present position becomes the new origin.
    Vxi_SetJoyCalibrate(keepZ, keepZ, keepZ, thr, 1);
    ASSERT_EQ(0, Vxi_ResetJoyCalibrate());
    int32_t a[3], b[3], org[3], t[3], throttle = -1;
    Vxi_GetJoyCalibrate(a, b, org, t, &throttle);
    EXPECT_EQ(31768, org[0]);
    EXPECT_EQ(34768, org[1]);
    EXPECT_EQ(65535, b[0]);
    EXPECT_EQ(1024, t[0]);
    EXPECT_EQ(1024, t[1]);
    EXPECT_EQ(777, t[2]);  // the reset leaves z's threshold
    EXPECT_EQ(0, throttle);

    float x = 9, y = 9, z = 9;
    ASSERT_EQ(0, Vxi_GetJoystickPos(&x, &y, &z, &buttons));
    EXPECT_EQ(0.0f, x);  // at rest on the new origin
    EXPECT_EQ(0.0f, y);
    EXPECT_EQ(0.5f, z);
    EXPECT_EQ(0x2, buttons);
}

TEST_F(Joystick, EventsArrivingInPiecesThroughAPipe) {
    std::string path = dir / "js0";
    ASSERT_EQ(0, ::mkfifo(path.c_str(), 0600));
    calibrate(0, 65535, 32768, 1024, 0);
    float x = 9, y = 9, z = 9;
    int32_t buttons = -1;
    // This call must come before the writer opens the pipe: opening a pipe for writing with
    // O_NONBLOCK fails while no reader has it open. The reader also has to keep it open between
    // calls.
    ASSERT_EQ(0, Vxi_GetJoystickPos(&x, &y, &z, &buttons));  // nothing written yet: at rest
    EXPECT_EQ(0.0f, x);
    int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
    ASSERT_GE(fd, 0);
    std::string bytes = events({axis(0, 32767), axis(1, -32768)});
    // A record has 8 bytes, so 11 are the x event and 3 bytes of the y event. The reader must hold
    // these 3 back until the other 5 arrive, or the records that follow would be read out of step.
    ASSERT_EQ(11, ::write(fd, bytes.data(), 11));  // one record and a part of the next
    ASSERT_EQ(0, Vxi_GetJoystickPos(&x, &y, &z, &buttons));
    EXPECT_FLOAT_EQ(1.0f, x);
    EXPECT_EQ(0.0f, y);
    ASSERT_EQ(5, ::write(fd, bytes.data() + 11, 5));
    ASSERT_EQ(0, Vxi_GetJoystickPos(&x, &y, &z, &buttons));
    // Raw -32768 becomes 0 after the shift, which is the calibrated minimum and gives -1.
    EXPECT_FLOAT_EQ(-1.0f, y);
    ::close(fd);
}

// Without a prefix set, the folder of VXENG_JOYSTICK_DIR holds the devices.
TEST_F(Joystick, TheEnvironmentNamesTheDeviceFolder) {
    // This folder is not the fixture's, which stays empty, so a count of 1 shows that the variable
    // was used.
    TempDir other;
    other.write("js0", events({axis(0, -1000)}));
    vx::SetJoystickDevicePrefix("");
    ASSERT_EQ(0, ::setenv("VXENG_JOYSTICK_DIR", std::string(other.path()).c_str(), 1));
    EXPECT_EQ(1, Vxi_GetJoystickNum());
    int32_t pos[3], buttons = 0;
    EXPECT_EQ(0, Vxi_GetJoystickVal(pos, &buttons));
    EXPECT_EQ(32768 - 1000, pos[0]);
    ::unsetenv("VXENG_JOYSTICK_DIR");
}

TEST_F(Joystick, NoJoystickIsACleanError) {
    EXPECT_EQ(0, Vxi_GetJoystickNum());
    float x = 9, y = 9, z = 9;
    // The outputs start at values that no call here would produce, so a write to them in spite of
    // the error would show.
    int32_t pos[3] = {7, 7, 7}, buttons = 7, lo[3], hi[3];
    int16_t count = 7;
    EXPECT_EQ(-2700, Vxi_GetJoystickPos(&x, &y, &z, &buttons));
    EXPECT_EQ(-2700, vx::g_lastErrorCode);
    EXPECT_EQ(-2700, Vxi_GetJoystickVal(pos, &buttons));
    EXPECT_EQ(-2700, Vxi_GetJoystickCaps(lo, hi, &count));
    EXPECT_EQ(9.0f, x);  // outputs untouched
    EXPECT_EQ(7, pos[0]);
    EXPECT_EQ(7, buttons);
    EXPECT_EQ(7, count);
    // The reset keeps the calibration it cannot replace.
    calibrate(0, 65535, 32768, 1024, 0);
    // Without a device the reset still returns 0, and the -2700 of the earlier calls is not left
    // in g_lastErrorCode.
    EXPECT_EQ(0, Vxi_ResetJoyCalibrate());
    EXPECT_EQ(0, vx::g_lastErrorCode);
    EXPECT_EQ(32768u, vx::g_joyCalibration.origin[0]);
}

}  // namespace
