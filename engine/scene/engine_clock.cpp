#include "scene/engine_clock.h"

namespace vx {

double g_engineClock = 0.0;

}  // namespace vx
