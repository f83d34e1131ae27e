/*
 * Reads joystick 0 through a non-blocking descriptor, folds its waiting events into one
 * JoyReading, and turns that raw state into stick positions with a process-wide calibration. The
 * device opens on first use and stays open, so axis and button state builds up from call to call
 * until a read error or a new prefix closes it. The inner functions hand back codes; the Vxi_
 * exports pass them through ReturnOk and ReturnError and skip null output pointers. Setting a
 * calibration also computes the edges that NormaliseJoystick works from.
 */
#include "render/joystick.h"

#include <fcntl.h>
#include <linux/joystick.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "base/boundary.h"
#include "vxeng_api.h"
#include "platform/never_destroyed.h"

namespace vx {

JoyCalibration g_joyCalibration;

namespace {

// Empty until set: the folder named by VXENG_JOYSTICK_DIR then holds the
// devices (js0, js1, ...), else the system's. Never destroyed.
std::string& DevicePrefix() {
    static NeverDestroyed<std::string> prefix;
    return *prefix;
}

// The stored prefix wins; without one the environment is read afresh on each call, and an empty
// variable counts as unset.
std::string devicePrefix() {
    if (!DevicePrefix().empty()) return DevicePrefix();
    const char* dir = std::getenv("VXENG_JOYSTICK_DIR");
    if (dir && *dir) return std::string(dir) + "/js";
    return "/dev/input/js";
}

int openDevice(int32_t id) {
    std::string path = devicePrefix() + std::to_string(id);
    // Non-blocking, so that update() can drain the queue and stop instead of waiting for the stick
    // to move.
    return ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
}

// Joystick 0, kept open between calls; its state follows the events it
// delivers. Nothing closes it at exit: the descriptor goes with the process.
class JoyDevice {
public:
    // The half-read event and the state go too: a later open starts from centred axes and no
    // buttons, then follows the new device's events.
    void close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
        pendingBytes_ = 0;
        state_ = JoyReading{};
    }

    bool open() {
        if (fd_ < 0) fd_ = openDevice(0);
        return fd_ >= 0;
    }

    // Takes every event waiting; false (and the device closed) when it
    // cannot be read any more.
    bool update() {
        if (!open()) return false;
        for (;;) {
            // Less than one event is ever left over from the round before, so there is room for at
            // least 63 more and the read never asks for zero bytes.
            ssize_t n = ::read(fd_, buffer_ + pendingBytes_, sizeof buffer_ - pendingBytes_);
            if (n < 0) {
                if (errno == EINTR) continue;
                if (errno == EAGAIN || errno == EWOULDBLOCK) return true;
                close();
                return false;
            }
            if (n == 0) return true;  // a file or pipe with nothing more in it
            pendingBytes_ += static_cast<std::size_t>(n);
            // Whole events are taken and the rest waits for the next read: 20 bytes hold two
            // 8-byte events, and the last 4 bytes move to the front.
            std::size_t used = 0;
            for (; pendingBytes_ - used >= sizeof(js_event); used += sizeof(js_event)) {
                js_event e;
                std::memcpy(&e, buffer_ + used, sizeof e);
                take(e);
            }
            std::memmove(buffer_, buffer_ + used, pendingBytes_ - used);
            pendingBytes_ -= used;
        }
    }

    const JoyReading& state() const { return state_; }
    int fd() const { return fd_; }

private:
    void take(const js_event& e) {
        // On opening, the driver sends the present state as events flagged JS_EVENT_INIT; with the
        // flag masked off they set axes and buttons like later ones.
        unsigned type = e.type & ~JS_EVENT_INIT;
        if (type == JS_EVENT_AXIS && e.number < 3) {
            state_.axis[e.number] = static_cast<uint32_t>(e.value + 32768);
        } else if (type == JS_EVENT_BUTTON && e.number < 32) {
            uint32_t bit = 1u << e.number;
            state_.buttons = e.value ? (state_.buttons | bit) : (state_.buttons & ~bit);
        }
    }

    int fd_ = -1;
    unsigned char buffer_[64 * sizeof(js_event)];
    std::size_t pendingBytes_ = 0;
    JoyReading state_;
};

JoyDevice& Device() {
    static NeverDestroyed<JoyDevice> device;
    return *device;
}

float clampf(float v, float lo, float hi) { return std::min(hi, std::max(lo, v)); }

// i is 0 or 1, as z has no edges. With origin 32768 and threshold 1024 the edges are 31744 and
// 33792, and raw 15872 gives (15872 - 31744) / 31744 = -0.5. A low edge of 0 cannot become a
// divisor, since no raw value lies below it.
float normaliseAxis(const JoyCalibration& cal, int i, uint32_t raw) {
    float v = static_cast<float>(raw);
    float r = 0.0f;
    if (v < cal.lowEdge[i]) {
        // The scale reaches -1 at raw value 0.
        r = (v - cal.lowEdge[i]) / cal.lowEdge[i];
    } else if (v > cal.highEdge[i]) {
        if (cal.upperSpan[i] > 0.0f) r = (v - cal.highEdge[i]) / cal.upperSpan[i];
    }
    return clampf(r, -1.0f, 1.0f);
}

}  // namespace

void SetJoyCalibration(const uint32_t min[3], const uint32_t max[3], const uint32_t origin[3],
                       const uint32_t threshold[3], int32_t throttle) {
    JoyCalibration& c = g_joyCalibration;
    for (int i = 0; i < 3; ++i) {
        c.min[i] = min[i];
        c.max[i] = max[i];
        c.origin[i] = origin[i];
        c.threshold[i] = threshold[i];
    }
    c.throttle = throttle ? 1 : 0;
    for (int i = 0; i < 2; ++i) {
        // Signed 64-bit arithmetic keeps the difference from wrapping: origin 500 with threshold
        // 1024 gives -524, held at 0.
        int64_t low = std::max<int64_t>(0, int64_t{origin[i]} - int64_t{threshold[i]});
        int64_t high = int64_t{origin[i]} + int64_t{threshold[i]};
        c.lowEdge[i] = static_cast<float>(low);
        c.highEdge[i] = static_cast<float>(high);
        c.upperSpan[i] = static_cast<float>(max[i]) - c.highEdge[i];
    }
}

void SetJoystickDevicePrefix(const std::string& prefix) {
    // Closed first, because joystick 0 would otherwise stay on the old path for as long as its
    // descriptor was open.
    Device().close();
    DevicePrefix() = prefix;
}

int32_t CountJoysticks() {
    int32_t n = 0;
    for (; n < kJoyMaxDevices; ++n) {
        if (n == 0) {
            // Joystick 0 is counted through the kept descriptor, which stays open afterwards; the
            // others are opened only to see whether they can be.
            if (!Device().open()) break;
            continue;
        }
        int fd = openDevice(n);
        if (fd < 0) break;
        ::close(fd);
    }
    return n;
}

int32_t ReadJoystick(JoyReading& out) {
    if (!Device().update()) return VXE_NO_JOYSTICK;
    out = Device().state();
    return 0;
}

int32_t QueryJoystickCaps(uint32_t min[3], uint32_t max[3], int32_t& buttons) {
    if (!Device().open()) return VXE_NO_JOYSTICK;
    for (int i = 0; i < 3; ++i) {
        // This is the range of the shifted axis values; the device is not asked for it.
        min[i] = 0;
        max[i] = kJoyAxisMax;
    }
    // A device that does not answer the query (a plain file) has no buttons
    // known.
    unsigned char count = 0;
    buttons = ::ioctl(Device().fd(), JSIOCGBUTTONS, &count) == 0 ? count : 0;
    return 0;
}

void NormaliseJoystick(const JoyCalibration& cal, const JoyReading& raw, float& x, float& y, float& z) {
    x = normaliseAxis(cal, 0, raw.axis[0]);
    y = normaliseAxis(cal, 1, raw.axis[1]);
    // A throttle runs backwards, from 1 at raw 0 down to 0 at the maximum: with min 0 and max
    // 65535, raw 16384 gives 49151 / 65535, about 0.75. The tests before the division keep the
    // unsigned subtraction from wrapping and the divisor from being 0.
    if (cal.throttle != 1) {
        z = 0.5f;
    } else if (raw.axis[2] < cal.min[2]) {
        z = 1.0f;
    } else if (raw.axis[2] > cal.max[2] || cal.max[2] == 0) {
        z = 0.0f;
    } else {
        z = clampf(static_cast<float>(cal.max[2] - raw.axis[2]) / static_cast<float>(cal.max[2]), 0.0f, 1.0f);
    }
}

}  // namespace vx

using namespace vx;

namespace {

// A null array counts as three zeros.
void toUnsigned(const int32_t* in, uint32_t out[3]) {
    for (int i = 0; i < 3; ++i) out[i] = in ? static_cast<uint32_t>(in[i]) : 0;
}

void toSigned(const uint32_t in[3], int32_t* out) {
    if (out)
        for (int i = 0; i < 3; ++i) out[i] = static_cast<int32_t>(in[i]);
}

}  // namespace

// ---- exports -------------------------------------------------------------------

int32_t Vxi_GetJoystickNum(void) { return ReturnOk(CountJoysticks()); }

int32_t Vxi_GetJoystickCaps(int32_t* min, int32_t* max, int16_t* buttonCount) {
    uint32_t lo[3], hi[3];
    int32_t buttons = 0;
    if (QueryJoystickCaps(lo, hi, buttons) != 0) return ReturnError(VXE_NO_JOYSTICK);
    toSigned(lo, min);
    toSigned(hi, max);
    if (buttonCount) *buttonCount = static_cast<int16_t>(buttons);
    return ReturnOk();
}

int32_t Vxi_GetJoystickVal(int32_t* position, int32_t* buttons) {
    JoyReading r;
    if (ReadJoystick(r) != 0) return ReturnError(VXE_NO_JOYSTICK);
    toSigned(r.axis, position);
    if (buttons) *buttons = static_cast<int32_t>(r.buttons);
    return ReturnOk();
}

int32_t Vxi_SetJoyCalibrate(const int32_t* min, const int32_t* max, const int32_t* origin, const int32_t* threshold,
                            int32_t throttle) {
    uint32_t lo[3], hi[3], org[3], thr[3];
    toUnsigned(min, lo);
    toUnsigned(max, hi);
    toUnsigned(origin, org);
    toUnsigned(threshold, thr);
    SetJoyCalibration(lo, hi, org, thr, throttle);
    return ReturnOk();
}

int32_t Vxi_GetJoyCalibrate(int32_t* min, int32_t* max, int32_t* origin, int32_t* threshold, int32_t* throttle) {
    const JoyCalibration& c = g_joyCalibration;
    toSigned(c.min, min);
    toSigned(c.max, max);
    toSigned(c.origin, origin);
    toSigned(c.threshold, threshold);
    if (throttle) *throttle = c.throttle == 1 ? 1 : 0;
    return ReturnOk();
}

int32_t Vxi_ResetJoyCalibrate(void) {
    int32_t lo[3], hi[3], pos[3], buttons = 0;
    int16_t buttonCount = 0;
    // Without an answering joystick the calibration stays as it was; each
    // query has reported -2700 on its own.
    if (Vxi_GetJoystickCaps(lo, hi, &buttonCount) == 0 && Vxi_GetJoystickVal(pos, &buttons) == 0) {
        // The present position becomes the centre, with a dead band of 1024 either side on x and
        // y, while the z threshold is carried over. Throttle 0 makes Vxi_GetJoystickPos give z as
        // 0.5 until a calibration turns the throttle on.
        const JoyCalibration& c = g_joyCalibration;
        int32_t threshold[3] = {1024, 1024, static_cast<int32_t>(c.threshold[2])};
        Vxi_SetJoyCalibrate(lo, hi, pos, threshold, 0);
    }
    return ReturnOk();
}

int32_t Vxi_GetJoystickPos(float* x, float* y, float* z, int32_t* buttons) {
    JoyReading r;
    if (ReadJoystick(r) != 0) return ReturnError(VXE_NO_JOYSTICK);
    float nx, ny, nz;
    NormaliseJoystick(g_joyCalibration, r, nx, ny, nz);
    if (x) *x = nx;
    if (y) *y = ny;
    if (z) *z = nz;
    if (buttons) *buttons = static_cast<int32_t>(r.buttons);
    return ReturnOk();
}
