// The engine clock: the time at which running part actions are evaluated.
// The main program stamps it before each drawing (walk-through ticks, the
// timeline preview); nothing else moves it. The wall clock it is stamped
// from is vx::NowSeconds (geometry/vector.h).
#ifndef VX_SCENE_ENGINE_CLOCK_H
#define VX_SCENE_ENGINE_CLOCK_H

#include "base/vector.h"

namespace vx {

// Seconds; 0 when the library is loaded.
extern double g_engineClock;

}  // namespace vx

#endif
