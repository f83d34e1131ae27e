/*
 * Hands an outline to the engine in the form its shape type needs, and measures how far a point
 * lies from a segment. The distance is built in steps: Shp_FootOnLine drops the perpendicular onto
 * the endless line, Shp_ChkPLin places that foot relative to the ends, and Shp_DistPLin chooses
 * between the perpendicular and the nearer end.
 */
#include "shapes/shp_section.h"

#include <algorithm>
#include <cmath>

#include "vxeng_api.h"

ShpSectionState g_shp;

bool ShpSection::isClosed() const { return points.size() >= 2 && points.front() == points.back(); }

bool ShpSection::allCoincide() const {
    // Comparing neighbours is enough, as exact equality carries along the chain. An outline with
    // no point or one point gives true.
    for (qsizetype i = 1; i < points.size(); ++i)
        if (!(points[i] == points[i - 1])) return false;
    return true;
}

int32_t Shp_ApplySectionToShape(int16_t shapeType, int32_t model, int32_t shape, const ShpSection& section,
                                const ShpOwnerParams& params) {
    // The engine copies elements 0 to count - 1 of arrays the caller owns.
    QVector<float> xy;
    xy.reserve(section.points.size() * 2);
    for (const ShpPoint& p : section.points) xy << p.x << p.y;
    QVector<int32_t> flags = section.flags;
    // The first member is the element size in bytes: 8 for an x, y pair, 4 for a flag, 12 for a
    // route point.
    VxArray pts{8, section.count(), xy.data()};
    VxArray fl{4, static_cast<int32_t>(flags.size()), flags.data()};
    switch (shapeType) {
    case 6: {
        const float start = params.startAngle;
        const float end = params.endAngle;
        return Vxi_SetRevolveParameter(model, shape, params.divisions, &start, &end, params.smoothing,
                                       params.sectionSwitch, section.count(), &pts, &fl);
    }
    case 7:
        return Vxi_SetPullParameter(model, shape, params.sectionSwitch, section.count(), &pts, &fl);
    case 8: {
        QVector<float> route = params.routePoints;
        QVector<int32_t> routeFlags = params.routeFlags;
        // Only points with a full triple and a flag count: 10 floats and 4 flags give 3.
        const int32_t routeCount = static_cast<int32_t>(std::min(route.size() / 3, routeFlags.size()));
        VxArray rp{12, routeCount, route.data()};
        VxArray rf{4, routeCount, routeFlags.data()};
        return Vxi_SetSweepParameter(model, shape, params.sectionSwitch, routeCount, &rp, &rf, section.count(), &pts,
                                     &fl);
    }
    default:
        return 0;
    }
}

void Shp_FootOnLine(float px, float py, float sx, float sy, float ex, float ey, float& fx, float& fy, float& dist) {
    float a, b, c;
    // The line is a*x + b*y + c = 0. Equal ends also take this branch, so m is 1 and not 0. For S
    // (0, 0), E (4, 2) and P (1, 3), a is -2, b is 4 and m is 20, which gives the foot (2, 1) and
    // the distance 2.24.
    if (ex == sx) {
        a = 1.0f;
        b = 0.0f;
        c = -sx;
    } else {
        a = -(ey - sy);
        b = ex - sx;
        c = sx * ey - ex * sy;
    }
    const float m = a * a + b * b;
    fx = (b * b * px - a * b * py - a * c) / m;
    fy = (a * a * py - a * b * px - b * c) / m;
    dist = std::fabs(a * px + b * py + c) / std::sqrt(m);
}

void Shp_ChkPLin(float cx, float cy, float sx, float sy, float ex, float ey, int16_t& result) {
    const float dx1 = sx - cx, dx2 = ex - cx, dy1 = sy - cy, dy2 = ey - cy;
    auto sign = [](float v) -> int16_t { return v > 0.0f ? 1 : (v < 0.0f ? -1 : 0); };
    if (dx1 != dx2 && dy1 != dy2) {
        const float px = dx1 * dx2, py = dy1 * dy2;
        if (px < 0.0f && py < 0.0f) result = -1;
        else if (px != 0.0f && py != 0.0f) result = 1;
        else result = 0;
    } else if (dx1 != dx2) {
        // On a segment parallel to an axis only the coordinate that varies can tell; the other
        // product is a square and never negative.
        result = sign(dx1 * dx2);
    } else {
        result = sign(dy1 * dy2);
    }
}

void Shp_DistPLin(float px, float py, float sx, float sy, float ex, float ey, float& dist) {
    const float dS = std::sqrt((px - sx) * (px - sx) + (py - sy) * (py - sy));
    const float dE = std::sqrt((px - ex) * (px - ex) + (py - ey) * (py - ey));
    float fx, fy, dL;
    Shp_FootOnLine(px, py, sx, sy, ex, ey, fx, fy, dL);
    int16_t where = 0;
    Shp_ChkPLin(fx, fy, sx, sy, ex, ey, where);
    dist = where == -1 ? dL : std::min(dE, dS);
}
