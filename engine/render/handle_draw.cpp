/*
 * Draws the selection frame and its handle marks as line lists from the geometry held in
 * g_handleFrame, which has to be up to date before the call. DrawSelectionHandles sets a colour
 * per group and calls DrawHandleMark for the handles that handleControl enables.
 */
#include "render/handle_draw.h"

#include "base/state.h"
#include "geometry/handle_frame.h"
#include "base/gl_draw.h"
#include "render/view_index.h"

namespace vx {

namespace {

// Colours 0x00BBGGRR.
constexpr uint32_t kEdgeColour = 0x002222FFu;      // (255, 34, 34)
constexpr uint32_t kAxisColour = 0x00FF2222u;      // (34, 34, 255)
constexpr uint32_t kRotateColour = 0x00FFFF22u;    // (34, 255, 255)
constexpr uint32_t kResizeColour = 0x0022FFFFu;    // (255, 255, 34)
constexpr uint32_t kCentreColour = 0x00FF22FFu;    // (255, 34, 255)

void DrawSegments(uint32_t colour, const Vec3* points, uint16_t count) {
    GlSetColor(colour);
    // The points are passed on as bare floats, so Vec3 has to stay three packed floats. Two points
    // make a segment: 24 points are the 12 edges.
    GlDrawLines(count, &points[0].x);
}

}  // namespace

void CurrentPerspectiveEye(Vec3& eye, float& fieldOfView) {
    const Vxc_View* view = g_viewIndex.currentView();
    Vxc_View fallback;
    // The default view lives only in this call, so its values are copied out.
    if (!view) view = &fallback;
    eye = view->eye;
    fieldOfView = view->fieldOfView;
}

void DrawHandleMark(const Vec3& point) {
    const Vxc_Offset& t = g_handleFrame.transform;
    float s = HandleMarkSize(point);
    const float position[3] = {point.x, point.y, point.z};
    const float rotation[3] = {t.rotation.x, t.rotation.y, t.rotation.z};
    const float size[3] = {s, s, s};
    // The push and pop keep one mark's transform from adding to the next.
    GlPushMatrix();
    GlApplyTransform(position, rotation, size);
    GlDrawLines(32, &kHandleMarkLines[0][0]);
    GlPopMatrix();
}

void DrawSelectionHandles() {
    const HandleFrame& f = g_handleFrame;
    uint16_t control = EngineState.handleControl;
    GlPushMatrix();
    DrawSegments(kEdgeColour, f.edgeLines, 24);
    DrawSegments(kAxisColour, f.axisLines, 6);
    GlSetColor(kRotateColour);
    for (int axis = 0; axis < 3; ++axis)
        if (RotateHandleEnabled(control, axis))
            for (int k = 0; k < 4; ++k) DrawHandleMark(f.edgeMidpoints[axis * 4 + k]);
    GlSetColor(kResizeColour);
    for (int axis = 0; axis < 3; ++axis)
        if (ResizeHandleEnabled(control, axis))
            for (int k = 0; k < 2; ++k) DrawHandleMark(f.faceCentres[axis * 2 + k]);
    GlSetColor(kCentreColour);
    if (MoveHandleEnabled(control)) DrawHandleMark(f.transform.position);
    GlPopMatrix();
}

}  // namespace vx
