#include "render/frame.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "base/vector.h"
#include "platform/fpflags.h"
#include "render/avi.h"
#include "base/draw_list_cache.h"
#include "base/gl_draw.h"
#include "base/gl_layer.h"
#include "render/light_index.h"
#include "base/state.h"
#include "render/view.h"
#include "render/view_index.h"
#include "render/view_settings.h"
#include "base/boundary.h"
#include "scene/parts.h"
#include "scene/parts_index.h"

namespace vx {

void (*g_textureOffHook)() = nullptr;
void (*g_drawBackImageHook)() = nullptr;
void (*g_backImageZoomHook)(float) = nullptr;
void (*g_drawSensorMarksHook)(int32_t) = nullptr;
void (*g_refreshSensorMarksHook)(int32_t) = nullptr;
void (*g_drawLightMarkHook)() = nullptr;

namespace {

constexpr int32_t kPerspective = kPerspectiveArea;
constexpr uint32_t kCameraMarkColour = 0x00FFFF00u;
constexpr uint32_t kScriptGridColour = 0x0000FF00u;
// Distance of the orthographic eye in front of the near side of the depth
// range: the near plane of the projection.
constexpr float kOrthoEyeGap = 5.0f;

const Vxc_View* CurrentView() { return g_viewIndex.currentView(); }

// Height over width of the perspective window; 1 while it has no size.
double PerspectiveAspect() {
    const EngineStateBlock& st = EngineState;
    const int32_t pw = st.pixelWidth[kPerspective], ph = st.pixelHeight[kPerspective];
    return pw > 0 && ph > 0 ? double(ph) / pw : 1.0;
}

// Segments in `colour`, the current colour, as one draw call per 65534
// points (the count is 16-bit).
void DrawSegments(const std::vector<float>& points, uint32_t colour) {
    constexpr std::size_t kMaxPoints = 65534;
    const std::size_t total = points.size() / 3;
    for (std::size_t first = 0; first < total; first += kMaxPoints) {
        const std::size_t n = std::min(kMaxPoints, total - first);
        GlDrawLinesInColour(static_cast<uint16_t>(n), points.data() + first * 3, colour);
    }
}

// The plane of an area's grid: the two axes it spans (0 x, 1 y, 2 z) and
// the remaining axis, held at 0.
struct GridPlane {
    int u, v;
    void put(std::vector<float>& out, double a, double b) const {
        float p[3] = {0.0f, 0.0f, 0.0f};
        p[u] = static_cast<float>(a);
        p[v] = static_cast<float>(b);
        out.insert(out.end(), p, p + 3);
    }
};

GridPlane PlaneOf(int32_t area) {
    switch (area) {
    case 0:
        return {0, 2};
    case 1:
        return {1, 2};
    default:
        return {0, 1};
    }
}

float Coord(const Vec3& p, int axis) { return axis == 0 ? p.x : axis == 1 ? p.y : p.z; }

// Lines across the band lo..hi of the first axis at every multiple of the
// interval from the one at or toward zero of lo, each spanning the second
// axis from a0 to a1.
void GridLines(const GridPlane& plane, double lo, double hi, double a0, double a1, double interval,
               std::vector<float>& out) {
    const double start = std::trunc(lo / interval) * interval;
    for (int64_t i = 0;; ++i) {
        const double x = start + double(i) * interval;
        if (!(x < hi)) break;
        plane.put(out, x, a0);
        plane.put(out, x, a1);
    }
}

// The current view's offset for the camera marks: its eye, its turn
// (roll, elevation, yaw in degrees) and the given size.
void ApplyCameraOffset(const Vxc_View& view, const float size[3]) {
    float pitch = 0, yaw = 0;
    Vec3 target;
    ViewAnglesOf(view.eye, view.direction, view.distance, pitch, yaw, target);
    const float position[3] = {view.eye.x, view.eye.y, view.eye.z};
    const float rotation[3] = {static_cast<float>(view.roll * kRadToDeg), -pitch, yaw};
    GlApplyTransform(position, rotation, size);
}

void Strip(std::initializer_list<float> points) {
    std::vector<float> p(points);
    GlDrawLineStrip(static_cast<uint16_t>(p.size() / 3), p.data());
}

void DrawSetClearColor(int32_t area) {
    const EngineStateBlock& st = EngineState;
    if (area == kPerspective) {
        GlSetClearColor(st.perspBackColour);
        GlSetFogColor(st.perspBackColour);
    } else {
        GlSetClearColor(st.orthoBackColour);
    }
}

// The light units are lit for area 3 only.
void DrawApplyLights(int32_t area) { g_lightIndex.applyUnits(area == kPerspective ? 1 : 0); }

bool PositiveFinite(float v) { return std::isfinite(v) && v > 0.0f; }

}  // namespace

void DrawSetProjection(int32_t area) {
    const EngineStateBlock& st = EngineState;
    if (area == kPerspective) {
        static const Vxc_View fallback;
        const Vxc_View* view = CurrentView();
        if (!view) view = &fallback;
        Vec3 e, d, u;
        view->cameraVectors(e, d, u);
        GlSetCamera(e, d, u);
        const float nearDistance = NearClipDistance(1);
        const float farDistance = FarClipDistance(1);
        const double x = nearDistance * std::tan(double(view->fieldOfView) / 2.0);
        const double y = x * PerspectiveAspect();
        GlSetProjection(float(x), float(-x), float(y), float(-y), nearDistance, farDistance);
        return;
    }
    const EngineStateBlock::Point3& c = st.orthoCentre;
    const float k = 0.5f * st.orthoScale;
    const float w = st.virtualWidth[area], h = st.virtualHeight[area];
    const float dn = st.orthoDepthNear[area], df = st.orthoDepthFar[area];
    Vec3 e, d, u;
    float ch = 0, cv = 0, farDistance = 0;
    switch (area) {
    case 0:
        e = {0, c.y - dn - kOrthoEyeGap, 0}, d = {0, 1, 0}, u = {0, 0, 1};
        ch = c.x, cv = c.z, farDistance = df + dn - c.y + kOrthoEyeGap;
        break;
    case 1:
        e = {c.x + dn + kOrthoEyeGap, 0, 0}, d = {-1, 0, 0}, u = {0, 0, 1};
        ch = c.y, cv = c.z, farDistance = df + dn + c.x + kOrthoEyeGap;
        break;
    default:
        e = {0, 0, c.z + dn + kOrthoEyeGap}, d = {0, 0, -1}, u = {0, 1, 0};
        ch = c.x, cv = c.y, farDistance = df + dn + c.z + kOrthoEyeGap;
        break;
    }
    GlSetCamera(e, d, u);
    GlSetProjection(k * w - ch, -k * w - ch, k * h - cv, -k * h - cv, kOrthoEyeGap, farDistance);
}

void DrawGrid(int32_t area) {
    const EngineStateBlock& st = EngineState;
    const double interval = st.gridInterval;
    Vec3 m{0, 0, 0};
    double hx = 0, hy = 0;
    if (area == kPerspective) {
        Vec3 lo{0, 0, 0}, hi{0, 0, 0};
        if (Vxc_Parts* parts = PartsAt(st.currentParts)) {
            lo = parts->getBoundVector(2, 0);
            hi = parts->getBoundVector(3, 0);
        }
        m = (lo + hi) * 0.5f;
        const bool empty = lo.x == 0 && lo.y == 0 && lo.z == 0 && hi.x == 0 && hi.y == 0 && hi.z == 0;
        hx = hy = 4.0 * interval;
        if (!empty) {
            hx = std::max(hx, 2.0 * (double(hi.x) - lo.x));
            hy = std::max(hy, 2.0 * (double(hi.y) - lo.y));
        }
    } else {
        m = {st.orthoCentre.x, st.orthoCentre.y, st.orthoCentre.z};
        hx = double(st.virtualWidth[area]) * st.orthoScale / 2.0;
        hy = double(st.virtualHeight[area]) * st.orthoScale / 2.0;
    }
    const GridPlane plane = PlaneOf(area);
    const double cu = Coord(m, plane.u), cv = Coord(m, plane.v);
    const double u0 = cu - hx, u1 = cu + hx, v0 = cv - hy, v1 = cv + hy;

    if (st.gridMode & 2) {
        // Lines only while they stay apart on screen: fewer than the
        // window's pixel width. The counts are kept in full (no 16-bit
        // wrap that would let a huge count through).
        const double pixels = st.pixelWidth[area];
        if (std::isfinite(interval) && interval > 0.0) {
            const double nx = 2.0 * std::trunc(2.0 * hx / interval + 3.0);
            const double ny = 2.0 * std::trunc(2.0 * hy / interval + 3.0);
            if (nx < pixels && ny < pixels) {
                GlSetColor(st.gridColour);
                std::vector<float> points;
                GridLines(plane, u0, u1, v0, v1, interval, points);
                DrawSegments(points, st.gridColour);
                points.clear();
                GridLines(GridPlane{plane.v, plane.u}, v0, v1, u0, u1, interval, points);
                DrawSegments(points, st.gridColour);
            }
        }
        GlSetColor(st.axisColour);
        std::vector<float> axis;
        if (u0 < 0.0 && 0.0 < u1) {
            plane.put(axis, 0.0, v0);
            plane.put(axis, 0.0, v1);
            DrawSegments(axis, st.axisColour);
        }
        if (v0 < 0.0 && 0.0 < v1) {
            axis.clear();
            plane.put(axis, u0, 0.0);
            plane.put(axis, u1, 0.0);
            DrawSegments(axis, st.axisColour);
        }
    }

    if ((st.gridMode & 8) && (area == 2 || area == kPerspective)) {
        GlSetColor(kScriptGridColour);
        std::vector<float> points;
        for (int32_t i = 0; i < g_scriptGridX.count(); ++i) {
            const double x = ScriptGridX(i);
            if (u0 < x && x < u1) {
                plane.put(points, x, v0);
                plane.put(points, x, v1);
            }
        }
        for (int32_t i = 0; i < g_scriptGridY.count(); ++i) {
            const double y = ScriptGridY(i);
            if (v0 < y && y < v1) {
                plane.put(points, u0, y);
                plane.put(points, u1, y);
            }
        }
        DrawSegments(points, kScriptGridColour);
    }
}

void DrawViewFrustumMark() {
    const Vxc_View* view = CurrentView();
    if (!view) return;
    GlPushMatrix();
    GlSetColor(kCameraMarkColour);
    const float across = static_cast<float>(view->distance * std::tan(double(view->fieldOfView) / 2.0));
    const float size[3] = {view->distance, across, static_cast<float>(across * PerspectiveAspect())};
    ApplyCameraOffset(*view, size);
    Strip({-1, 1, 1, -1, -1, 1, -1, -1, -1, -1, 1, -1, -1, 1, 1});
    const float rays[] = {0, 0, 0, -1, 1, 1,  0, 0, 0, -1, -1, 1, 0, 0, 0, -1, -1, -1,
                          0, 0, 0, -1, 1, -1, 0, 0, 0, -1, 0,  0};
    GlDrawLines(10, rays);
    GlPopMatrix();
}

void DrawCameraIcon() {
    const Vxc_View* view = CurrentView();
    if (!view) return;
    GlPushMatrix();
    GlSetColor(kCameraMarkColour);
    const float s = 1.5f * EngineState.orthoScale;
    const float size[3] = {s, s, s};
    ApplyCameraOffset(*view, size);
    // Body: two rectangles, lens: two octagons (y, z), joined at their corners.
    static const float rect[4][2] = {{0.05f, 0.035f}, {-0.05f, 0.035f}, {-0.05f, -0.035f}, {0.05f, -0.035f}};
    static const float oct[8][2] = {{0, 0.03f},  {0.021f, 0.021f},   {0.03f, 0},   {0.021f, -0.021f},
                                    {0, -0.03f}, {-0.021f, -0.021f}, {-0.03f, 0}, {-0.021f, 0.021f}};
    auto ring = [](const float (*pts)[2], int n, float x) {
        std::vector<float> p;
        for (int i = 0; i <= n; ++i) p.insert(p.end(), {x, pts[i % n][0], pts[i % n][1]});
        GlDrawLineStrip(static_cast<uint16_t>(n + 1), p.data());
    };
    ring(rect, 4, 0.025f);
    ring(rect, 4, 0.075f);
    ring(oct, 8, 0.0f);
    ring(oct, 8, 0.025f);
    std::vector<float> lines = {0.05f, 0, -0.035f, 0.025f, 0,      -0.1f, 0.05f, 0,       -0.035f,
                                0.07f, 0.035f, -0.1f, 0.05f, 0, -0.035f, 0.07f, -0.035f, -0.1f};
    for (const auto& c : rect) lines.insert(lines.end(), {0.025f, c[0], c[1], 0.075f, c[0], c[1]});
    for (const auto& c : oct) lines.insert(lines.end(), {0.0f, c[0], c[1], 0.025f, c[0], c[1]});
    GlDrawLines(static_cast<uint16_t>(lines.size() / 3), lines.data());
    GlPopMatrix();
}

int32_t DrawFrame(int32_t area, FrameEnd end) {
    EngineStateBlock& st = EngineState;
    if (st.initialised == 0) return 0;
    if (area == 4) area = 2;
    if (area < 0 || area >= kDrawAreaCount) return VXE_WINDOW_NUMBER;
    // An area without a context is refused: its frame must never land in
    // whichever context happens to be current. The recording back end
    // needs none.
    const bool recording = gl::ActiveRecorder() != nullptr;
    if (!recording) {
        if (int32_t code = GlBeginFrame(area)) return code;
    }
    st.currentWindow = area;
    if (area == kPerspective && !recording) DeleteDroppedDrawLists();
    // Until Vxi_SetClippingVolume has given the area a size, the size of
    // its picture or window stands in.
    int32_t width = st.pixelWidth[area], height = st.pixelHeight[area];
    if (width < 1 || height < 1) {
        width = GlAreaWidth(area);
        height = GlAreaHeight(area);
    }
    if (width < 1 || height < 1) {
        // Nothing to draw into: the area shows its background colour only.
        DrawSetClearColor(area);
        GlClear(area);
        if (!recording) GlEndFrame(area, end);
        ClearFpFlags();
        return 0;
    }
    const int32_t parts = st.currentParts;

    DrawSetProjection(area);
    DrawSetClearColor(area);
    float viewportWidth = static_cast<float>(width), viewportHeight = static_cast<float>(height);
    if (area == kPerspective && st.backImageOn == 1) {
        if (PositiveFinite(st.zoomX)) viewportWidth = width / st.zoomX;
        if (PositiveFinite(st.zoomY)) viewportHeight = height / st.zoomY;
    }
    // The viewport starts at the area's own corner: every row of the frame
    // lies inside the area.
    GlSetViewportAndView(viewportWidth, 0.0f, viewportHeight, 0.0f);
    DrawApplyLights(area);
    if (g_textureOffHook) g_textureOffHook();
    GlSetLighting(0);

    GlClear(area);
    DrawGrid(area);
    if (area != kPerspective && st.cameraMode != 0) {
        DrawViewFrustumMark();
        DrawCameraIcon();
    }
    if (st.backImageOn != 0 && area == kPerspective && g_drawBackImageHook) g_drawBackImageHook();
    Vxc_Parts* p = PartsAt(parts);
    if (st.handleSwitch == 1 && (st.selectedParts != -1 || st.selectedShape != -1) && p) p->drawHandles();
    if (st.sensorDefineMode == 1 && g_drawSensorMarksHook) g_drawSensorMarksHook(parts);
    if (g_drawLightMarkHook) g_drawLightMarkHook();
    // Fog lives in area 3's context, whichever area is drawn.
    GlSetFog(st.fogMode, st.fogDensity, NearClipDistance(1), FarClipDistance(1));

    // The marks above may have made another area current (materials, fog):
    // the subtree is drawn into this one.
    st.currentWindow = area;
    if (!recording) GlMakeAreaCurrent(area, true);
    if (area == kPerspective && st.shadingMode != 0) GlSetLighting(1);
    int32_t result = 0;
    if (p) {
        if (area == kPerspective && !recording) {
            PerspectiveFrameScope current;
            result = p->draw(0);
        } else {
            result = p->draw(0);
        }
    }

    st.currentWindow = area;
    if (!recording) GlEndFrame(area, end);
    ClearFpFlags();
    return result;
}

int32_t ReadAreaPixels(int32_t area, int32_t& width, int32_t& height, std::vector<uint8_t>& rgb) {
    if (GlGetAreaKind(area) == GlAreaKind::Unbound) return VXE_WINDOW_NUMBER;
    const int32_t w = GlAreaWidth(area), h = GlAreaHeight(area);
    const std::size_t count = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
    std::vector<uint8_t> rgba;
    try {
        rgba.resize(count * 4);
        rgb.resize(count * 3);
    } catch (const std::bad_alloc&) {
        return VXE_NOMEM;
    }
    if (int32_t code = GlReadPixels(area, 0, 0, w, h, rgba.data())) return code;
    for (std::size_t i = 0; i < count; ++i) std::copy_n(rgba.data() + i * 4, 3, rgb.data() + i * 3);
    width = w;
    height = h;
    return 0;
}

}  // namespace vx
