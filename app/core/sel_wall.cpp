/*
 * Fits wall openings to the selected parts item and can put the old ones back. Both searches go
 * through the shapes of the shown level's model, take the object's position relative to each
 * wall's centre, and test height, band and length. Sel_OpenWallHole turns the item's rotation to
 * the wall, works out the opening as fractions of the wall and writes it, normally after caching
 * the old parameters; Sel_RestoreWallParameters writes the cached ones back. The record count
 * lives in g_sel and the records in g_wallCache, so the two must be brought in line before the
 * records are used.
 */
#include "core/sel_wall.h"

#include <algorithm>
#include <cmath>

#include "core/app_state.h"
#include "vxeng_api.h"

SelWallCache g_wallCache;

namespace {

constexpr int32_t kWallKind = 9;
constexpr double kPi = 3.14159265358979323846;

double Rad(double degrees) { return degrees * kPi / 180.0; }

struct Offsets {
    float location[3], rotation[3], size[3];
};

bool ReadShapeOffsets(int32_t model, int32_t shape, Offsets* o) {
    return Vxi_GetShapeOffset(model, shape, o->location, o->rotation, o->size) == 0;
}

// The band test around a wall's centre line (T / 1.8 either side) and the
// object's distance from the wall's centre: along the wall for a wall at
// +-90 degrees unless `radial`, else in the plane.
bool InWallBand(float theta, const float* v, float thickness, bool radial, double* distance) {
    // One turn at most is added or taken off to reach -180 to 180, so 270 becomes -90 and is
    // handled as a wall along Y.
    double t = theta;
    if (t > 180) t -= 360;
    else if (t <= -180) t += 360;
    // Slightly more than half the thickness: a wall 180 thick gets a band of 100 either side
    // instead of 90.
    const double half = thickness / 1.8;
    const double planar = std::sqrt(double(v[0]) * v[0] + double(v[1]) * v[1]);
    if (t != 90 && t != -90) {
        const double g = Rad(t);
        // The centre line is y = x * tan(t), and w is the half band measured along Y: a half of
        // 100 becomes 200 for a wall at 60 degrees.
        const double centre = v[0] * std::tan(g);
        const double w = half / std::cos(g);
        *distance = planar;
        if (std::fabs(t) < 90) return v[1] <= centre + w && v[1] >= centre - w;
        // Beyond 90 degrees the cosine, and with it w, is negative, so the two bounds change
        // places.
        return v[1] >= centre + w && v[1] <= centre - w;
    }
    *distance = radial ? planar : std::fabs(v[1]);
    // A wall along Y has no usable tangent; its band is tested on X alone.
    return -half <= v[0] && v[0] <= half;
}

bool WithinHeight(float top, float bottom, float z) {
    // A hundredth of the height is allowed at both ends: a wall from 0 to 240 accepts z from -2.4
    // to 242.4.
    const float slack = (top - bottom) / 100;
    return z >= bottom - slack && z <= top + slack;
}

// The object's position relative to a wall: X and Y from its centre, Z as is.
void RelativeTo(const Offsets& wall, const float* p, float* v) {
    v[0] = p[0] - wall.location[0];
    v[1] = p[1] - wall.location[1];
    v[2] = p[2];
}

// The location is the wall's middle in height too: z 120 with a height of 240 spans 0 to 240.
float Top(const Offsets& w) { return w.location[2] + w.size[2] / 2; }
float Bottom(const Offsets& w) { return w.location[2] - w.size[2] / 2; }

double Wrap360(double a) {
    while (a < 0) a += 360;
    while (a >= 360) a -= 360;
    return a;
}

// The records in force.
std::vector<SelWallRecord>& Records() {
    // The count in g_sel decides: Sel_ClearWallCache only zeroes it, and this resize then drops
    // the stale records. A negative count is taken as 0.
    auto& r = g_wallCache.records;
    r.resize(static_cast<std::size_t>(std::max<int16_t>(g_sel.g_wallCacheCount, 0)));
    return r;
}

void EmptyCache() {
    g_sel.g_wallCacheCount = 0;
    g_sel.g_wallCacheSaved = 0;
    g_wallCache.records.clear();
}

}  // namespace

bool Sel_ReadWallParameter(int32_t model, int32_t shape, SelWallParameter* p) {
    return Vxi_GetWallParameter(model, shape, &p->type, &p->width, &p->height, &p->left, &p->sill, &p->section,
                                &p->offsetSwitch) == 0;
}

bool Sel_IsInsideWall(float theta, float top, float bottom, const float* v, const float* wallSize) {
    if (!WithinHeight(top, bottom, v[2])) return false;
    double distance = 0;
    const bool band = InWallBand(theta, v, wallSize[1], false, &distance);
    // Lets the object's centre pass the wall's end by about one percent: a wall 400 long accepts
    // distances below about 202.
    return band && wallSize[0] / 2 > 0.99 * distance;
}

void Sel_CacheWallParameter(int32_t model, int32_t shape) {
    auto& records = Records();
    // The first record of a wall wins. A second call must not replace it, or the parameters of an
    // opening already cut would be kept as the old ones.
    for (const SelWallRecord& r : records)
        if (r.model == model && r.shape == shape) return;
    SelWallRecord record;
    record.model = model;
    record.shape = shape;
    if (!Sel_ReadWallParameter(model, shape, &record.param)) return;
    records.push_back(record);
    // Must follow the append, or the next Records() call would cut the new record off again.
    g_sel.g_wallCacheCount = static_cast<int16_t>(records.size());
}

void Sel_CacheCrossedWalls() {
    EmptyCache();
    const int32_t model = Vxi_GetPartsModelIndex(g_sel.g_levelParts);
    if (model < 0) return;
    for (int32_t s = Vxi_GetShapeNum(model) - 1; s >= 0; --s) {
        Offsets wall;
        if (Vxi_GetShapeType(model, s) != kWallKind || !ReadShapeOffsets(model, s, &wall)) continue;
        float v[3];
        RelativeTo(wall, g_sel.g_objLocation, v);
        if (!WithinHeight(Top(wall), Bottom(wall), v[2])) continue;
        double distance = 0;
        // Stricter than Sel_IsInsideWall: no margin at the ends, and the straight distance even
        // for walls at 90 degrees.
        if (InWallBand(wall.rotation[2], v, wall.size[1], true, &distance) && distance < wall.size[0] / 2)
            Sel_CacheWallParameter(model, s);
    }
}

bool Sel_OpenWallHole(const float* location, float* rotation, const float* size) {
    const int32_t model = Vxi_GetPartsModelIndex(g_sel.g_levelParts);
    const int32_t parts = g_sel.g_currentParts;
    if (model < 0 || parts < 0) return false;
    const bool dragging = Vxi_GetDragMode() != 0;
    bool switched = false;
    for (int32_t s = Vxi_GetShapeNum(model) - 1; s >= 0; --s) {
        Offsets wall;
        if (Vxi_GetShapeType(model, s) != kWallKind || !ReadShapeOffsets(model, s, &wall)) continue;
        float v[3];
        RelativeTo(wall, location, v);
        if (!Sel_IsInsideWall(wall.rotation[2], Top(wall), Bottom(wall), v, wall.size)) continue;
        SelWallParameter p;
        if (!Sel_ReadWallParameter(model, s, &p)) continue;

        // The object's extents and the centre of its world bounds.
        float lo[3] = {}, hi[3] = {}, wlo[3] = {}, whi[3] = {};
        Vxi_GetPartsBoundary(parts, 2, lo);
        Vxi_GetPartsBoundary(parts, 3, hi);
        Vxi_GetPartsBoundary(parts, 0, wlo);
        Vxi_GetPartsBoundary(parts, 1, whi);
        // The size acts as a scale factor on the extents: -50 to 50 with a size of 1.2 gives 120.
        const double ex = (hi[0] - lo[0]) * size[0];
        const double ey = (hi[1] - lo[1]) * size[1];
        const double ez = (hi[2] - lo[2]) * size[2];
        double m[3];
        for (int i = 0; i < 3; ++i) m[i] = (double(wlo[i]) + whi[i]) / 2;
        const double length = wall.size[0], height = wall.size[2];
        // Fractions of the wall: an item 80 wide and 200 high in a wall 400 long and 250 high
        // gives w = 0.2 and h = 0.8.
        double w = std::max(ex, ey) / length;
        double h = ez / height;

        // The wider side runs along the wall and keeps facing its side.
        const double theta = Wrap360(wall.rotation[2]);
        const double heading = ey >= ex ? theta + 90 : theta;
        const double rz = Wrap360(rotation[2]);
        // Of the two directions along the wall the one nearer to the present rotation is taken:
        // with heading 0, a rotation of 170 becomes 180 and one of 10 becomes 0. The heading can
        // pass 360, but a difference above 270 again means less than a quarter turn.
        const double u = std::fabs(rz - heading);
        double turned = (u >= 90 && u <= 270) ? heading + 180 : heading;

        double l;
        int16_t plane;
        // Picks the axis closer to the wall's direction, so that the sine or cosine divided by is
        // at least about 0.7 in size.
        if ((theta >= 45 && theta < 135) || (theta >= 225 && theta < 315)) {
            l = (1 - w) / 2 - (wall.location[1] - m[1]) / std::sin(Rad(theta)) / length;
            plane = 2;
        } else {
            // An item at the wall's middle gives (1 - w) / 2. With w = 0.2, an item 100 to the
            // right in a wall 400 long at 0 degrees gives 0.4 + 0.25 = 0.65.
            l = (1 - w) / 2 - (wall.location[0] - m[0]) / std::cos(Rad(theta)) / length;
            plane = 1;
        }
        if (dragging && g_sel.g_persMovePlane != plane) {
            g_sel.g_persMovePlane = plane;
            switched = true;
        }
        while (turned > 180) turned -= 360;
        // Written into the caller's array at once, so a further wall that matches in this loop
        // starts from the turned value.
        rotation[2] = static_cast<float>(turned);

        // The opening stays within the wall.
        if (l < 0) {
            // The part beyond the wall's start is cut off: l = -0.05 and w = 0.2 become 0 and
            // 0.15.
            w += l;
            l = 0;
        }
        if (l + w > 1) w = 1 - l;
        if (w < 0) w = 1;
        // The same reckoning in height: with h = 0.8 in a wall 250 high, an item centred 25 below
        // the wall's middle gives 0.1 - 0.1 = 0, an opening from the floor.
        double d = (1 - h) / 2 - (wall.location[2] - m[2]) / height;
        if (d < 0) {
            h += d;
            d = 0;
        }
        if (d + h > 1) h = 1 - d;

        // Has to come before the parameters are overwritten. While parts dialog 1 is open nothing
        // is added here, so a restore covers only walls cached elsewhere.
        if (g_sel.g_openPartsDialog != 1) Sel_CacheWallParameter(model, s);
        // An item that does not reach into the wall's height (one that sits
        // on its top) opens nothing, and the wall keeps its opening.
        if (h <= 0 || (w == 1 && h == 1)) continue;
        const float fw = static_cast<float>(w), fh = static_cast<float>(h), fl = static_cast<float>(l),
                    fd = static_cast<float>(d);
        Vxi_SetWallParameter(model, s, 2, &fw, &fh, &fl, &fd, p.section, p.offsetSwitch);
        Vxi_SetShapeOffset(model, s, wall.location, wall.rotation, wall.size);
    }
    return switched;
}

void Sel_RestoreWallParameters() {
    for (const SelWallRecord& r : Records()) {
        Offsets wall;
        // A wall whose offsets can no longer be read is passed over and the others are still
        // restored.
        if (!ReadShapeOffsets(r.model, r.shape, &wall)) continue;
        const SelWallParameter& p = r.param;
        Vxi_SetWallParameter(r.model, r.shape, p.type, &p.width, &p.height, &p.left, &p.sill, p.section,
                             p.offsetSwitch);
        Vxi_SetShapeOffset(r.model, r.shape, wall.location, wall.rotation, wall.size);
    }
    // Has to come before EmptyCache, which clears this mark.
    if (g_sel.g_wallCacheSaved != 0)
        std::copy(&g_wallCache.savedOffsets[0][0], &g_wallCache.savedOffsets[0][0] + 9, &g_sel.g_pressUndo[0][0]);
    EmptyCache();
}

void Sel_KeepPressUndoForWalls() {
    // Later calls must not overwrite the offsets: by then g_pressUndo may hold a re-based position
    // instead of the one from before the drag met a wall.
    if (g_sel.g_wallCacheSaved != 0) return;
    std::copy(&g_sel.g_pressUndo[0][0], &g_sel.g_pressUndo[0][0] + 9, &g_wallCache.savedOffsets[0][0]);
    g_sel.g_wallCacheSaved = -1;
}
