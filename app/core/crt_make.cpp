/*
 * Turns the base corners of a creation drag into a finished, selected engine shape. Both release
 * functions only pick the base plane and call MakeShape, which takes the corners from
 * g_crt.g_createCorners, so the drag must have filled these beforehand. Crt_ComputeOffsets
 * supplies the size factors and the angle; the shape is then placed once to be measured and a
 * second time at its final location. A drag without enough extent ends without a shape.
 */
#include "core/crt_make.h"

#include <QString>

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/app_state.h"
#include "core/cmd_edit_state.h"
#include "core/cmd_status.h"
#include "core/crt_create.h"
#include "core/sel_seam.h"
#include "core/sel_selection.h"
#include "core/utl_helpers.h"
#include "platform/vx_binding.h"
#include "vxeng_api.h"

void Crt_ComputeOffsets(float& a1, float& b1, float& a2, float& b2, float ea, float eb, float eh, float& sa,
                        float& sb, float& sh, float& angle) {
    // This comes from g_createArea, while MakeShape gets its own perspective flag; the two must
    // agree, or the height rule and the placement follow different views.
    const bool pers = g_crt.g_createArea == 3;
    float height = 0;
    bool haveHeight = true;
    if (g_crt.g_createShapeType == 9) {
        // A wall runs from corner to corner, so its corners keep their order, which carries the
        // direction. From (0, 0) to (3, 4) with ea = 1 the factor is 5 and the angle about 53.13
        // degrees. The extents are divisors here and below and must not be zero.
        sa = std::sqrt((a2 - a1) * (a2 - a1) + (b2 - b1) * (b2 - b1)) / ea;
        sb = g_crt.g_wallDefaultThickness / eb;
        angle = static_cast<float>(Utl_Atan2Deg(b2 - b1, a2 - a1));
        height = pers && g_crt.g_useDefaultOnPers[0] == 0 ? g_crt.g_createMeasure[0] : g_crt.g_wallDefaultHeight;
    } else {
        angle = 0;
        // Sorting makes both extents positive whichever way the drag went. The swap reaches the
        // caller through the references.
        if (a1 > a2) std::swap(a1, a2);
        if (b1 > b2) std::swap(b1, b2);
        sa = (a2 - a1) / ea;
        sb = (b2 - b1) / eb;
        const float da = a2 - a1, db = b2 - b1;
        if (g_crt.g_createShapeType == 99) {
            height = pers && g_crt.g_useDefaultOnPers[1] == 0 ? g_crt.g_createMeasure[0] : g_crt.g_floorDefaultHeight;
        } else if (pers) {
            height = g_crt.g_createMeasure[0];
        } else {
            // For a base of 200 by 100, mode 2 gives a height of 200, mode 3 gives 100 and mode 4
            // gives 150.
            switch (g_crt.g_defaultHeightMode) {
            case 0: height = g_crt.g_defaultHeight; break;
            case 1: height = g_crt.g_wallDefaultHeight; break;
            case 2: height = std::max(da, db); break;
            case 3: height = std::min(da, db); break;
            case 4: height = (da + db) / 2; break;
            default: haveHeight = false; break;  // an edited setting: the default height
            }
            if (!haveHeight) height = g_crt.g_defaultHeight;
        }
    }
    sh = height / eh;
}

namespace {

// In-plane axes (a, b) and the third axis of a base plane (0 X-Z, 1 Y-Z,
// 2 X-Y).
struct PlaneAxes {
    int a, b, third;
};
// In plane 1 the first axis is Z and the second Y; the rotations in MakeShape rely on that order.
// Any plane other than 0 and 1 is treated as X-Y.
PlaneAxes Axes(int plane) {
    switch (plane) {
    case 0: return {0, 2, 1};
    case 1: return {2, 1, 0};
    default: return {0, 1, 2};
    }
}

// Makes the shape from the dragged corners in the base plane.
void MakeShape(int plane, bool perspective) {
    Sel_Deselect();
    float* c0 = g_crt.g_createCorners[0];
    float* c1 = g_crt.g_createCorners[1];
    const PlaneAxes ax = Axes(plane);
    const float e1 = std::fabs(c1[ax.a] - c0[ax.a]), e2 = std::fabs(c1[ax.b] - c0[ax.b]);
    // Construction 0, the line, needs extent along one axis only: a wall from (0, 0) to (5, 0) is
    // made, while a box dragged that way is cancelled. This check also keeps zero size factors in
    // the plane from reaching the engine.
    if ((g_crt.g_createConstruction != 0 && (e1 == 0 || e2 == 0)) || (e1 == 0 && e2 == 0)) {
        Cmd_SetEditState(4);
        Cmd_ShowMessage(QString::fromUtf8("形状作成を中止しました"));
        selseam::RedrawAll();
        g_crt.g_createPhase = 0;
        return;
    }
    const int32_t model = Crt_LevelModel();
    if (model < 0) return;
    const bool slab = g_crt.g_createShapeType == 99;
    const int32_t shape = Vxi_CreateShape(model, slab ? 2 : g_crt.g_createShapeType);
    if (shape < 0) return;
    if (slab) {
        const vxb::EngineText name(QString::fromUtf8("床／天井"));
        Vxi_SetShapeName(model, shape, name.c_str());
    }
    g_sel.g_currentModel = model;
    g_sel.g_currentShape = shape;
    g_sel.g_currentShapeType = g_crt.g_createShapeType;

    float p0[3], r0[3], s0[3], bmin[3], bmax[3];
    Vxi_GetShapeOffset(model, shape, p0, r0, s0);
    Vxi_GetShapeBoundary(model, shape, 0, bmin);
    Vxi_GetShapeBoundary(model, shape, 1, bmax);
    const float e[3] = {bmax[0] - bmin[0], bmax[1] - bmin[1], bmax[2] - bmin[2]};

    float a1 = c0[ax.a], b1 = c0[ax.b], a2 = c1[ax.a], b2 = c1[ax.b];
    float sa = 1, sb = 1, sh = 1, angle = 0;
    Crt_ComputeOffsets(a1, b1, a2, b2, e[0], e[1], e[2], sa, sb, sh, angle);
    c0[ax.a] = a1; c0[ax.b] = b1; c1[ax.a] = a2; c1[ax.b] = b2;

    // Which side of the base plane the shape stands on.
    bool onMin;
    if (perspective) {
        onMin = g_crt.g_createPhase < 2 || g_crt.g_createHeightSign > 0;
    } else {
        const int dirIndex = ax.third;  // 0 X, 1 Y, 2 Z
        onMin = g_crt.g_allocBaseDir[dirIndex] >= 1;
    }
    float r[3] = {0, 0, 0};
    // The rotation is built from nothing, not added to r0: it tips the shape onto the base plane,
    // on the side given by onMin, and turns it by the wall angle. An angle of 30 gives r[2] = 30
    // in X-Y, r[1] = -30 in X-Z and r[1] = -60 in Y-Z.
    switch (plane) {
    case 2:
        r[0] = onMin ? 0 : 180;
        r[2] = angle;
        break;
    case 0:
        if (perspective) r[0] = onMin ? -90.f : 90.f;
        else r[0] = g_crt.g_allocBaseDir[1] < 1 ? 90.f : -90.f;
        r[1] = -angle;
        break;
    default:
        if (perspective) r[0] = onMin ? 90.f : -90.f;
        else r[0] = g_crt.g_allocBaseDir[0] < 1 ? -90.f : 90.f;
        r[1] = angle - 90;
        r[2] = 90;
        break;
    }
    float s[3] = {s0[0] * sa, s0[1] * sb, s0[2] * sh};
    // A first placement at the old location, made only so that the boundary can be measured with
    // the new rotation and size.
    Vxi_SetShapeOffset(model, shape, p0, r, s);
    Vxi_GetShapeBoundary(model, shape, 0, bmin);
    Vxi_GetShapeBoundary(model, shape, 1, bmax);
    float loc[3];
    // Shifts the measured centre onto the centre of the corners. With p0 = 0, corners at 100 and
    // 300 and a measured box from -50 to 150, the location is 200 - 50 = 150, and the box then
    // spans 100 to 300.
    for (int i : {ax.a, ax.b}) loc[i] = p0[i] + (c0[i] + c1[i]) / 2 - (bmin[i] + bmax[i]) / 2;
    const int t = ax.third;
    const float base = g_crt.g_allocBasePoint[t];
    // Puts the face nearest the base plane on it: the box minimum when onMin is set, otherwise the
    // maximum. With p0 and base 0 and a minimum of -50, the location is 50.
    loc[t] = p0[t] + base - (onMin ? bmin[t] : bmax[t]);
    Vxi_SetShapeOffset(model, shape, loc, r, s);

    if (perspective && (g_crt.g_createShapeType == 3 || g_crt.g_createShapeType == 4)) {
        // The dragged top ratio; the other parameters are kept.
        const float ratio = g_crt.g_createMeasure[1];
        float old = 0;
        if (g_crt.g_createShapeType == 3) {
            int32_t divisions = 0, section = 0;
            float start = 0, end = 0;
            // The set call takes every parameter at once, so it is made only after a successful
            // read; otherwise the zeros above would replace the shape's divisions and angles.
            if (Vxi_GetCylinderParameter(model, shape, &old, &divisions, &start, &end, &section) >= 0)
                Vxi_SetCylinderParameter(model, shape, &ratio, divisions, &start, &end, section);
        } else {
            int32_t sides = 0, cap = 0;
            if (Vxi_GetPoleParameter(model, shape, &old, &sides, &cap) >= 0)
                Vxi_SetPoleParameter(model, shape, &ratio, sides, cap);
        }
    }
    Vxi_SelectShape(model, shape);
    Sel_ApplyShapeHandles(model, shape);
    g_crt.g_shapeJustCreated = 1;
    g_sel.g_dragOperation = -1;
    g_mai.g_docModified = 1;
    selseam::RedrawAll();
}

}  // namespace

void Crt_FinishDragCreate(int16_t area, float, float, float, float, int16_t) {
    MakeShape(area, false);
}

void Crt_FinishDragCreate3D(int16_t, float, float, float, float, int16_t) {
    // Maps move plane 0 to base plane 2 (X-Y), 1 to 0 (X-Z) and 2 to 1 (Y-Z). Adding 2 rather than
    // subtracting 1 keeps the remainder from going negative for plane 0.
    MakeShape((selseam::PersMovePlane() + 2) % 3, true);
}
