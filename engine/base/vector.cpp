#include "base/vector.h"

#include <ctime>

namespace vx {

double NowSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec / 1000000) * 0.001;
}

// Control point beside `from`, pointing along the mean of the two unit
// directions in and out of it, at distance len.
static Vec3 controlPoint(const Vec3& from, const Vec3& dirIn, const Vec3& dirOut, float len) {
    Vec3 mean = Vec3Normalized(Vec3Normalized(dirIn) + Vec3Normalized(dirOut));
    return from + mean * len;
}

Vec3 CurveInterpolate(const Vec3& p0, const Vec3& p1, const Vec3& p2, const Vec3& p3, float t) {
    if (p1 == p2) return p1;
    float len = static_cast<float>(Vec3Length(p2 - p1) * 0.3333333333333333);
    Vec3 c1 = p0 == p1 ? p1 : controlPoint(p1, p1 - p0, p2 - p1, len);
    Vec3 c2 = p3 == p2 ? p2 : controlPoint(p2, p2 - p1, p3 - p2, -len);
    Vec3 a = Vec3Lerp(p1, c1, t);
    Vec3 b = Vec3Lerp(c1, c2, t);
    Vec3 c = Vec3Lerp(c2, p2, t);
    return Vec3Lerp(Vec3Lerp(a, b, t), Vec3Lerp(b, c, t), t);
}

}  // namespace vx
