/*
 * Draws the wire frame of a shape being created in the perspective area, one stage at a time.
 * Phases 0 and 1 drag the base, 2 and 3 the height, 4 and later the ratio of top to base; the even
 * number marks the first call of a stage, and the drag function only sets the low bit. A call
 * erases the frame of the previous one from the pixels in g_crt, works out two opposite corners
 * from the eye ray under the pointer, and has Outline turn them into new pixels. The corners of
 * the base and top stay in g_createCorners, where the next stage picks them up.
 */
#include "core/crt_rubber3d.h"

#include <QString>

#include <algorithm>
#include <cmath>

#include "core/app_state.h"
#include "core/cmd_status.h"
#include "core/crt_rubber.h"
#include "core/sel_seam.h"
#include "core/utl_input.h"
#include "vxeng_api.h"

namespace {

constexpr float g_axisVectors[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
constexpr int kMaxPoints = 32;
constexpr float kHotSpot = 10;  // of the creation pointer

// Number of points of the base outline kept for the wire frame.
int16_t g_baseCount = 0;

// The in-plane axes of move plane 0 X-Y, 1 X-Z, 2 Y-Z.
struct Plane {
    int a, b, k;     // first and second in-plane axis, the axis across
    int16_t number;  // the plane as the orthographic areas number it
};
// Move planes and orthographic areas are numbered differently: move plane 1 is X-Z with Y across
// it, which is area 0. Crt_MakeSquare and Crt_BaseReadOut need the area number.
Plane PlaneOf(int16_t movePlane) {
    switch (movePlane) {
    case 1: return {0, 2, 1, 0};
    case 2: return {1, 2, 0, 1};
    default: return {0, 1, 2, 2};
    }
}

void EyeRay(float px, float py, float* origin, float* dir) {
    float point[3];
    // ToVirtual takes the direction before the origin, the reverse of this function's own order.
    selseam::ToVirtual(3, px - kHotSpot, py - kHotSpot, point, dir, origin);
}

void RayOnPlane(float px, float py, const float* through, int axis, float* out) {
    float origin[3], dir[3];
    EyeRay(px, py, origin, dir);
    Vxi_LinePlaneIntersect(origin, dir, through, axis, out);
}

float Distance(const float* p, const float* q) {
    return std::sqrt((p[0] - q[0]) * (p[0] - q[0]) + (p[1] - q[1]) * (p[1] - q[1]) + (p[2] - q[2]) * (p[2] - q[2]));
}

QString F(float v) { return Utl_FormatNumber(v, g_mai.g_numberFormat); }

void DrawFrame(bool withBase) {
    selseam::XorPolyline(3, g_crt.g_bandPoints, g_crt.g_bandPointCount, kBandColour);
    if (!withBase) return;
    selseam::XorPolyline(3, g_crt.g_baseBandPoints, g_baseCount, kBandColour);
    // Edges join points of equal index, so they need as many points in the base as in the top
    // outline, in the same order.
    if (g_baseCount != g_crt.g_bandPointCount) return;
    for (int i = 0; i < g_baseCount; ++i)
        selseam::XorLine(3, g_crt.g_bandPoints[i][0], g_crt.g_bandPoints[i][1], g_crt.g_baseBandPoints[i][0],
                         g_crt.g_baseBandPoints[i][1], kBandColour);
}

// The outline of the shape between A and B in the plane, as pixels.
void Outline(const Plane& pl, const float* A, const float* B, bool atPress) {
    // Holds the largest count the polygon case can put; the other cases put four points at most.
    float pts[kMaxPoints][3];
    int n = 0;
    auto put = [&](float x, float y, float z) {
        pts[n][0] = x;
        pts[n][1] = y;
        pts[n][2] = z;
        ++n;
    };
    switch (g_crt.g_createConstruction) {
    case 0: {
        float d[3] = {B[0] - A[0], B[1] - A[1], B[2] - A[2]};
        const float len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        // No points are put here, so the count becomes 0 and the next call finds nothing to erase.
        // Leaving also avoids dividing by a zero length.
        if (atPress || len == 0) break;
        for (float& c : d) c /= len;
        const float h = g_crt.g_wallDefaultThickness / 2;
        float nv[3] = {0, 0, 0};
        // Turns the direction a quarter within the plane and scales it to half the thickness. On
        // X-Y, from (0, 0, 0) to (4, 0, 0) with thickness 0.2, the offset is (0, -0.1, 0) and the
        // corners have Y -0.1, 0.1, 0.1 and -0.1.
        if (pl.k == 2) {
            nv[0] = d[1]; nv[1] = -d[0];
        } else if (pl.k == 1) {
            nv[0] = d[2]; nv[2] = -d[0];
        } else {
            nv[1] = d[2]; nv[2] = -d[1];
        }
        for (float& c : nv) c *= h;
        put(A[0] + nv[0], A[1] + nv[1], A[2] + nv[2]);
        put(A[0] - nv[0], A[1] - nv[1], A[2] - nv[2]);
        put(B[0] - nv[0], B[1] - nv[1], B[2] - nv[2]);
        put(B[0] + nv[0], B[1] + nv[1], B[2] + nv[2]);
        break;
    }
    case 1:
        // The corners go round the rectangle in order. A and B share the coordinate across the
        // plane, so either may supply it.
        put(A[0], A[1], A[2]);
        if (pl.k == 2) put(A[0], B[1], A[2]);
        else put(A[0], A[1], B[2]);  // X-Z and Y-Z
        put(B[0], B[1], B[2]);
        if (pl.k == 0) put(A[0], B[1], A[2]);
        else put(B[0], A[1], A[2]);  // X-Y and X-Z
        break;
    default: {
        const int count = std::clamp<int>(g_crt.g_createSegments, 0, kMaxPoints);
        const float m[3] = {(A[0] + B[0]) / 2, (A[1] + B[1]) / 2, (A[2] + B[2]) / 2};
        const float ra = std::fabs(B[pl.a] - A[pl.a]) / 2, rb = std::fabs(B[pl.b] - A[pl.b]) / 2;
        for (int i = 0; i < count; ++i) {
            double t = 2 * M_PI * i / count;
            // The same quarter turn as the side view's polygon in Crt_DragRubberBand.
            if (pl.k == 0) t += M_PI / 2;
            float p[3] = {m[0], m[1], m[2]};
            p[pl.a] += static_cast<float>(std::cos(t)) * ra;
            p[pl.b] += static_cast<float>(std::sin(t)) * rb;
            put(p[0], p[1], p[2]);
        }
        break;
    }
    }
    for (int i = 0; i < n; ++i) {
        int32_t px = 0, py = 0;
        Vxi_GetPosInWindow(3, pts[i], &px, &py);
        g_crt.g_bandPoints[i][0] = px;
        g_crt.g_bandPoints[i][1] = py;
    }
    g_crt.g_bandPointCount = static_cast<int16_t>(n);
    g_crt.g_bandKind = 3;
}

}  // namespace

void Crt_DragRubberBand3D(int16_t area, float downX, float downY, float x, float y, int16_t shift) {
    if (area != 3) return;
    CrtGlobals& c = g_crt;
    const Plane pl = PlaneOf(selseam::PersMovePlane());
    const int k = pl.k;
    float* c0 = c.g_createCorners[0];
    float* c1 = c.g_createCorners[1];
    float* c2 = c.g_createCorners[2];
    float* c3 = c.g_createCorners[3];
    const int16_t phase = c.g_createPhase;
    // At this moment the band still holds the base outline; Outline overwrites the count later in
    // this call, so it is saved first.
    if (phase == 2) g_baseCount = c.g_bandPointCount;

    // Erase what the last call drew. Nothing is on screen after a call
    // that ended early (band kind -1).
    if (phase > 0 && c.g_bandKind == 3 && c.g_bandPointCount > 0) DrawFrame(phase > 2);
    const bool snap = (Vxi_GetGridMode() & 1) != 0;

    float A[3], B[3];
    if (phase <= 1) {
        RayOnPlane(downX, downY, c.g_allocBasePoint, k, c0);
        RayOnPlane(x, y, c.g_allocBasePoint, k, c1);
        if (snap) {
            // Mode 2 leaves axis k alone, so the snapped corners do not move off the base plane.
            selseam::SnapToGrid(2, static_cast<int16_t>(k), c0);
            selseam::SnapToGrid(2, static_cast<int16_t>(k), c1);
        }
        if (shift & 1) Crt_MakeSquare(pl.number, c0, c1);
        std::copy(c0, c0 + 3, A);
        std::copy(c1, c1 + 3, B);
        c.g_createMeasure[1] = 1;
        Cmd_ShowMessage(Crt_BaseReadOut(pl.number, c0, c1));
        const bool flatA = c1[pl.a] == c0[pl.a], flatB = c1[pl.b] == c0[pl.b];
        // A wall may run along one axis because its thickness gives it the second extent; the
        // other constructions need both. The phase is left as it was, and kind -1 tells the next
        // call to skip the erase.
        if ((flatA && flatB) || (c.g_createConstruction != 0 && (flatA || flatB))) {
            c.g_bandPointCount = 0;
            c.g_bandKind = -1;
            return;
        }
    } else if (phase <= 3) {
        float origin[3], dir[3], p[3];
        EyeRay(x, y, origin, dir);
        // The height is read where the eye ray meets the line through corner c1 along axis k; only
        // coordinate k of the result is used.
        if (Vxi_LineLineIntersect(origin, dir, c1, g_axisVectors[k], p) < 0) {
            c.g_bandKind = -1;
            return;
        }
        if (snap) selseam::SnapToGrid(1, static_cast<int16_t>(k), p);
        std::copy(c0, c0 + 3, A);
        std::copy(c1, c1 + 3, B);
        A[k] = B[k] = p[k];
        c.g_createHeightSign = p[k] > c0[k] ? 1.0f : -1.0f;
        std::copy(A, A + 3, c2);
        std::copy(B, B + 3, c3);
        // c0 and c2 differ only along k, so this is the height without its sign: a base at 0 and a
        // pointer at -2.5 give 2.5, with -1 in g_createHeightSign.
        c.g_createMeasure[0] = Distance(c0, c2);
        c.g_createMeasure[1] = 1;
        int32_t unit = 2;
        Vxi_GetUnit(&unit);
        Cmd_ShowMessage(QString::fromUtf8("高さ ") + F(c.g_createMeasure[0]) + Crt_UnitName(unit));
        if (c.g_createMeasure[0] == 0) {
            c.g_bandKind = -1;
            return;
        }
    } else {
        const float m[3] = {(c2[0] + c3[0]) / 2, (c2[1] + c3[1]) / 2, (c2[2] + c3[2]) / 2};
        float p[3];
        RayOnPlane(x, y, m, k, p);
        const float reach = Distance(m, c3);
        float ratio = reach > 0 ? Distance(m, p) / reach : 1.0f;
        // Rounds down to steps of 5 percent: 0.73 * 20 = 14.6 becomes 14, hence 0.70. The limit
        // below keeps the top no larger than the base.
        if (snap) ratio = std::floor(ratio * 20) / 20;
        ratio = std::min(ratio, 1.0f);
        c.g_createMeasure[1] = ratio;
        for (int i = 0; i < 3; ++i) {
            // Shrinks the top evenly about its centre: with m at 0 and c3 at 2 on an axis, a ratio
            // of 0.5 gives -1 and 1. c2 and c3 keep the full size, so later moves do not add up.
            A[i] = m[i] - (c3[i] - m[i]) * ratio;
            B[i] = m[i] + (c3[i] - m[i]) * ratio;
        }
        Cmd_ShowMessage(QString::fromUtf8("上面比率 ") + Utl_FormatNumber(ratio * 100, QStringLiteral("####0.00")) +
                        QStringLiteral("%"));
    }
    Outline(pl, A, B, phase <= 1 && x == downX && y == downY);
    // 0 becomes 1, 2 becomes 3 and 4 becomes 5, so the next call knows that a frame of this stage
    // is on screen.
    c.g_createPhase = static_cast<int16_t>(phase | 1);
    DrawFrame(c.g_createPhase >= 3);
}
