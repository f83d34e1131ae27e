// The wire marks that show the current light in the drawing areas, and the
// mouse drag that moves, turns or widens a light by its mark.
#include <cmath>

#include "geometry/intersect.h"
#include "base/gl_context.h"
#include "base/gl_draw.h"
#include "render/light_index.h"
#include "base/state.h"
#include "render/view_index.h"
#include "base/boundary.h"
#include "geometry/offset.h"
#include "vxeng_api.h"

namespace vx {

LightDragMemory g_lightDrag;

float LightMarkSize() {
    if (EngineState.currentWindow == kPerspectiveArea) {
        if (const Vxc_View* v = g_viewIndex.currentView())
            return std::tan(v->fieldOfView / 2.0f) * Vec3Length(v->eye) * 0.5f;
    }
    return EngineState.orthoScale;
}

namespace {

constexpr uint32_t kMarkOnColour = 0x0000FFFFu;   // yellow
constexpr uint32_t kMarkOffColour = 0x00FF0000u;  // blue
constexpr int kRoundPoints = 13;                  // 0, 30, ..., 360 degrees

// Point at latitude b and longitude l (degrees) of a ball of radius r.
Vec3 BallPoint(float r, double b, double l) {
    b *= kDegToRad;
    l *= kDegToRad;
    return {static_cast<float>(r * std::cos(b) * std::cos(l)), static_cast<float>(r * std::cos(b) * std::sin(l)),
            static_cast<float>(r * std::sin(b))};
}

void DrawStrip(const Vec3* points, int count) {
    GlDrawLineStrip(static_cast<uint16_t>(count), &points[0].x);
}

// The circle of latitude b as a strip of 13 points.
void DrawParallel(float r, double b) {
    Vec3 strip[kRoundPoints];
    for (int i = 0; i < kRoundPoints; ++i) strip[i] = BallPoint(r, b, 30.0 * i);
    DrawStrip(strip, kRoundPoints);
}

// Ball of radius 0.05: 13 parallels from the north pole down, then 13
// meridians from longitude 360 back to 0, each from north to south.
void DrawWireBall() {
    constexpr float r = 0.05f;
    for (int i = 0; i < 13; ++i) DrawParallel(r, 90.0 - 15.0 * i);
    for (int j = 0; j < 13; ++j) {
        Vec3 strip[13];
        for (int i = 0; i < 13; ++i) strip[i] = BallPoint(r, 90.0 - 15.0 * i, 360.0 - 30.0 * j);
        DrawStrip(strip, 13);
    }
}

void ApplyMarkOffset(const Vec3& position, const Vec3& rotation, float s) {
    Vxc_Offset o;
    o.position = position;
    o.rotation = rotation;
    o.setSize(s, s, s);
    o.applyGL();
}

// Half ball towards latitude k (90 or -90) behind the light and the cut-off
// cone on the other side, along the light's direction, drawn in its mark
// frame. The cone's side follows k, so that a horizontal light (elevation
// 0, k -90) shows it pointing forwards too.
void DrawSpotMark(float k, float cutOff) {
    for (int j = 0; j <= 9; ++j) DrawParallel(0.1f, k * j / 9.0);
    const double c = cutOff * kDegToRad;
    const float h = static_cast<float>((k > 0.0f ? -1.5 : 1.5) * std::cos(c));
    const float r = static_cast<float>(std::sin(c));
    Vec3 rim[kRoundPoints];
    for (int i = 0; i < kRoundPoints; ++i) {
        const double l = 30.0 * i * kDegToRad;
        rim[i] = {static_cast<float>(r * std::cos(l)), static_cast<float>(r * std::sin(l)), h};
        const Vec3 line[2] = {{0.0f, 0.0f, 0.0f}, rim[i]};
        DrawStrip(line, 2);
    }
    DrawStrip(rim, kRoundPoints);
}

}  // namespace
}  // namespace vx

using namespace vx;

void Vxc_Light::drawMark() const {
    if (!GlMakeCurrentWindowCurrent()) return;
    const float s = LightMarkSize();
    GlSetColor(on == 1 ? kMarkOnColour : kMarkOffColour);
    GlPushMatrix();
    if (kind == kLightParallel) {
        ApplyMarkOffset(direction * -s, {}, s);
        DrawWireBall();
        GlPushMatrix();
        ApplyMarkOffset(direction * s, {}, s);
        const Vec3 line[2] = {-direction, direction};
        DrawStrip(line, 2);
        GlPopMatrix();
    } else if (kind == kLightPoint) {
        ApplyMarkOffset(location, {}, s);
        DrawWireBall();
    } else {
        float e = 0.0f, a = 0.0f;
        LightAnglesOf(direction, e, a);
        const float k = e > 0.0f ? 90.0f : -90.0f;
        ApplyMarkOffset(location, {0.0f, k - e, a}, s);
        DrawSpotMark(k, cutOff);
    }
    GlPopMatrix();
}

void Vxc_LightIndex::drawCurrentMark() const {
    if (const Vxc_Light* l = light(currentLight)) l->drawMark();
}

namespace {

// The two coordinates (0 x, 1 y, 2 z) of an area's plane; the perspective
// area compares x and z to tell a new drag.
struct AreaPlane {
    int a, b;
};
constexpr AreaPlane kAreaPlanes[4] = {{0, 2}, {1, 2}, {0, 1}, {0, 2}};

float& At(Vec3& v, int i) { return i == 0 ? v.x : i == 1 ? v.y : v.z; }
float At(const Vec3& v, int i) { return i == 0 ? v.x : i == 1 ? v.y : v.z; }

// v with only the coordinates a drag in the area changes: the plane's two
// in areas 0..2, all three in the perspective area.
Vec3 InPlane(const Vec3& v, int32_t area) {
    if (area == kPerspectiveArea) return v;
    Vec3 out{0.0f, 0.0f, 0.0f};
    At(out, kAreaPlanes[area].a) = At(v, kAreaPlanes[area].a);
    At(out, kAreaPlanes[area].b) = At(v, kAreaPlanes[area].b);
    return out;
}

Vec3 Divided(const Vec3& v, float d) { return {v.x / d, v.y / d, v.z / d}; }

// Both plane coordinates of p within tol of q.
bool NearInPlane(const Vec3& p, const Vec3& q, const AreaPlane& plane, float tol) {
    return std::fabs(At(p, plane.a) - At(q, plane.a)) < tol && std::fabs(At(p, plane.b) - At(q, plane.b)) < tol;
}

// The pick ray from the eye hits the cube of half side tol around p.
bool RayNear(const Vec3& eye, const Vec3& ray, const Vec3& p, float tol) {
    const Vec3 half{tol, tol, tol};
    float distance = 0.0f;
    return RayHitBox(eye, ray, p - half, p + half, distance) != 0;
}

// One step of a spot light drag: a new drag first decides from what the
// press hit whether it moves the location, turns the direction or changes
// the cut-off.
void DragSpot(Vxc_Light& light, int32_t area, const Vec3& p1, const Vec3& p0) {
    const AreaPlane& plane = kAreaPlanes[area];
    const float unit = EngineState.orthoScale;
    const Vec3 handle = light.location + light.direction * (1.2f * unit);
    const bool newDrag =
        At(p0, plane.a) != At(g_lightDrag.last, plane.a) || At(p0, plane.b) != At(g_lightDrag.last, plane.b);
    if (newDrag) {
        const float tol = 0.2f * unit;
        bool atLocation, atHandle;
        if (area == kPerspectiveArea) {
            const Vxc_View* current = g_viewIndex.currentView();
            const Vec3 eye = current ? current->eye : Vec3{0.0f, 0.0f, 0.0f};
            const Vec3 ray = Vec3Normalized(p1 - eye);
            atLocation = RayNear(eye, ray, light.location, tol);
            atHandle = RayNear(eye, ray, handle, tol);
        } else {
            atLocation = NearInPlane(light.location, p0, plane, tol);
            atHandle = NearInPlane(handle, p0, plane, tol);
        }
        g_lightDrag.state = atLocation ? 0 : atHandle ? 2 : 1;
    }
    const Vec3 step = InPlane(p1 - p0, area);
    if (g_lightDrag.state == 0) {
        light.location = light.location + step;
    } else if (g_lightDrag.state == 1) {
        light.direction = Vec3Normalized(light.direction + Divided(step, unit));
    } else {
        light.cutOff += (At(p1, plane.a) - At(p0, plane.a)) / unit * 10.0f;
    }
}

}  // namespace

extern "C" {

VXEXPORT int32_t Vxi_DrawCurrentLight(void) {
    g_lightIndex.drawCurrentMark();
    return ReturnOk(0);
}

VXEXPORT int32_t Vxi_MoveLight(int32_t window, int32_t index, const float* p1, const float* p0) {
    if (window < 0 || window > 3) return ReturnError(VXE_WINDOW_NUMBER);
    Vxc_Light* light = g_lightIndex.light(index);
    if (!light) return ReturnError(VXE_BAD_INDEX);
    if (!p1 || !p0) return ReturnError(VXE_BAD_POSITION);
    if (!AllFinite(Floats(p1), Floats(p0))) return ReturnError(VXE_NOT_FINITE);
    const Vec3 current{p1[0], p1[1], p1[2]};
    const Vec3 previous{p0[0], p0[1], p0[2]};
    const Vec3 step = InPlane(current - previous, window);
    if (light->kind == kLightParallel) {
        // The mark stands behind the light's direction, so it follows the
        // mouse when the direction turns the other way.
        light->direction = Vec3Normalized(light->direction - Divided(step, EngineState.orthoScale));
    } else if (light->kind == kLightPoint) {
        if (window == kPerspectiveArea) {
            light->location = light->location + step;
        } else {
            // The plan areas put the light under the mouse.
            const AreaPlane& plane = kAreaPlanes[window];
            At(light->location, plane.a) = At(current, plane.a);
            At(light->location, plane.b) = At(current, plane.b);
        }
    } else {
        DragSpot(*light, window, current, previous);
    }
    g_lightDrag.last = current;
    return ReturnOk(0);
}

}  // extern "C"
