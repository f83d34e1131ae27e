// What the light and colour tables need of the drawing windows: the
// perspective window's GL context, where light units and material lists
// live. The window layer installs a routine that makes that context current;
// without one (tests on the recording back end) the GL calls go to whatever
// is current.
#ifndef VX_RENDER_LIGHT_COLOR_GL_H
#define VX_RENDER_LIGHT_COLOR_GL_H

#include <cstdint>

#include "base/boundary.h"

namespace vx {

// Makes the perspective window's context current; false when it has none.
using PerspectiveContextFn = bool (*)();
void SetPerspectiveContextHook(PerspectiveContextFn fn);

// The drawing window of lights and materials.
inline constexpr int32_t kPerspectiveWindow = 3;

// Light units reach GL only while the perspective window is the current
// drawing window and its context can be made current.
bool LightUnitsReachable();
// Material lists: makes the perspective window current (also as the current
// drawing window); false when it has no context.
bool MaterialContextCurrent();

// The name enumeration of the light and colour exports: the first slot from
// `from` up for which lookup(slot) gives an object becomes the cursor, its
// name is handed out and the slot returned; -1 (reported) when there is
// none, with cursor and name untouched.
template <class Lookup>
int32_t EnumerateNamedSlots(int32_t from, int32_t capacity, int32_t& cursor, char** name, Lookup lookup) {
    for (int32_t s = from < 0 ? 0 : from; s < capacity; ++s) {
        if (const auto* object = lookup(s)) {
            cursor = s;
            StrToCallerBstr(name, object->name);
            return ReturnOk(s);
        }
    }
    return ReturnError(VXE_NONE);
}

}  // namespace vx

#endif
