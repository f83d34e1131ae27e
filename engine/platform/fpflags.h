// The processor's floating-point exception flags.
#ifndef VX_PLATFORM_FPFLAGS_H
#define VX_PLATFORM_FPFLAGS_H

namespace vx {

// Clears every pending floating-point exception flag (inexact, underflow,
// overflow, division by zero, invalid), as the view, walk and geometry
// exports do before they return.
void ClearFpFlags();

}  // namespace vx

#endif
