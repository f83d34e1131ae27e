// Walking: the steps of the walk-through that move the current view (row 0,
// column 0 of the view rows) while the user drags in the perspective
// window, holds a walk button or moves the joystick. Walking kinds 0 and -1
// and the vertical kind -2 keep the walker out of the geometry (collision)
// and at eye height above the floor (gravity) with rays cast through the
// pick walkers (scene/select.h); the other kinds fly, orbit, look, zoom and
// bank without tests.
//
// Time-scaled kinds take the time between two timed calls (the walk slice)
// from a monotonic clock, and never more than kMaxWalkSlice: a pause, a
// stalled frame or a clock that jumps cannot turn one step into a leap.
#ifndef VX_RENDER_WALK_H
#define VX_RENDER_WALK_H

#include <cstdint>

namespace vx {

// A walk kind outside -3..7.
inline constexpr int32_t VXE_WALK_KIND = -1702;

// Longest time slice one walk step is scaled by, in seconds.
inline constexpr double kMaxWalkSlice = 0.5;

// Seconds of a monotonic clock; tests put a clock of their own here.
using WalkClockFn = double (*)();
extern WalkClockFn g_walkClock;
double MonotonicSeconds();

// The walk slice of the last timed call of Vxi_WalkAlong.
double WalkSlice();

}  // namespace vx

#endif
