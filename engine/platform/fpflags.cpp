/*
 * Clears the flags of the calling thread only, through the standard library.
 */
#include "platform/fpflags.h"

#include <cfenv>

namespace vx {

void ClearFpFlags() { std::feclearexcept(FE_ALL_EXCEPT); }

}  // namespace vx
