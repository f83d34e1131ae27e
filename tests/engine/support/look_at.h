// Points the current view's camera from `eye` at `target` (drawing tests).
#ifndef VX_TEST_LOOK_AT_H
#define VX_TEST_LOOK_AT_H

#include "base/vector.h"
#include "render/view.h"
#include "render/view_index.h"

// False when there is no current view.
inline bool LookAt(vx::Vec3 eye, vx::Vec3 target) {
    Vxc_View* v = vx::g_viewIndex.currentView();
    if (!v) return false;
    v->eye = eye;
    vx::Vec3 d = target - eye;
    v->setDirection(d.x, d.y, d.z);
    v->distance = vx::Vec3Length(d);
    return true;
}

#endif
