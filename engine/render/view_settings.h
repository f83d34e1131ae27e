// The computations behind the view, unit, clipping and mode settings: the
// window extents and depth ranges of the orthographic windows, the switch of
// the current parts with the view each parts keeps, base-size rounding, unit
// conversion of the walk heights, and the conversion between pixels of a
// drawing window and scene coordinates.
//
// Windows: 0 front (X-Z, looking along +Y), 1 side (Y-Z, looking along -X),
// 2 top (X-Y, looking along -Z), 3 perspective. Pixel positions are device
// pixels of the window's drawing surface, origin at its top left corner,
// x to the right and y downwards; the sizes are those the last
// SetClippingVolume stored (EngineState.pixelWidth / pixelHeight).
//
// These routines return 0 or a negative code and report nothing; the
// exports (vxeng_api.h) report.
#ifndef VX_RENDER_VIEW_SETTINGS_H
#define VX_RENDER_VIEW_SETTINGS_H

#include <cstdint>

#include "base/vector.h"

class Vxc_View;

namespace vx {

// ---- clipping distances ----------------------------------------------------
// The near and far distances of the perspective camera (use-fixed switch,
// view; null the current view), installed by the clipping-distance code.
// Until one is installed the fixed distances stand in.
using ClipDistanceFn = float (*)(int32_t useFixed, const Vxc_View* view);
extern ClipDistanceFn g_calcNearClip;
extern ClipDistanceFn g_calcFarClip;
float NearClipDistance(int32_t useFixed);  // of the current view
float FarClipDistance(int32_t useFixed);

// ---- units -------------------------------------------------------------------
// A length in a unit (0 mm, 1 cm, 2 m, 3 inch, 4 shaku) in metres and back,
// through UnitCentimetres. A unit outside the table counts as millimetres.
float LengthToMetres(float value, int32_t unit);
float MetresToLength(float metres, int32_t unit);

// ---- window sizes and the current parts -----------------------------------------
// sizes: w0, h0, w1, h1, w2, h2, w3, h3 in device pixels. Stores them,
// derives the virtual extents of windows 0..2 and their depth half-extents
// from the scene radius; currentWindow becomes 2. Before the engine state is
// initialised: 0, nothing stored. -1804 when a width is below 1, else -1805
// when a height is below 1; nothing stored then.
int32_t SetClippingVolume(const int32_t sizes[8]);
// The scene radius that bounds the depth ranges: 1.1 x the distance from the
// orthographic centre to the current view's eye and target and to every
// light that is on, and the diagonal of the current parts' box.
float SceneRadius();
// Makes parts p current. The parts left keeps a copy of the current view,
// the orthographic centre and scale; when p keeps such a copy, they are
// restored from it. 1 when p was current already or its view was restored,
// 0 when p had none, -2 for an index that is no parts.
int32_t SetCurrentParts(int32_t parts);
// A base size as Vxi_SetBaseSize stores it: with baseSizeMode the nearest
// multiple of 5 grid intervals (halves up), else the value.
float RoundBaseSize(float value);

// ---- pixels and scene coordinates ----------------------------------------------
// The scene point under a pixel: on the near plane of an orthographic
// window, on the far plane of the perspective camera. -1801 for a window
// outside 0..3, -1804 / -1805 for a window without a width / height.
int32_t WindowToScene(int32_t window, float px, float py, Vec3& out);
// The pixel of a scene point, truncated toward zero (kept within the int32
// range). -1801, -1804, -1805 as above; -1813 when the point lies on or
// behind the perspective camera's eye plane (outputs unchanged).
int32_t SceneToWindow(int32_t window, const Vec3& point, int32_t& x, int32_t& y);
// The screen axes of the perspective camera (its unpanned direction and
// roll): right S and up U as S.x, U.x, S.y, U.y, S.z, U.z.
void PerspectiveScreenAxes(float out[6]);

// Installs the selection-handle and own-view hooks of the parts nodes.
void LinkViewSettingsSeams();

}  // namespace vx

#endif
