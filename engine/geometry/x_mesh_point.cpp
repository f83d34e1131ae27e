/*
 * Writes each coordinate of a corner as text, then reads that text back as a number, so the
 * flatness test sees what the text says. A coordinate that doesn't fit in millionths clears
 * m_whole for its corner. Flat uses exact integers when all three corners are whole and long
 * double otherwise.
 */
#include "geometry/x_mesh_point.h"

#include <charconv>
#include <cmath>

#include "geometry/number_text.h"

namespace vx {

namespace {

__extension__ typedef __int128 Wide;

// Two values at these bounds differ by at most 2^63, so each product in Flat stays within 2^126.
constexpr int64_t kLargestMillionths = int64_t{1} << 62;

// The digits of a "%.6f" text without its point as an integer; false when
// they are not a number that fits.
bool Millionths(const char* from, const char* to, int64_t& out) {
    char digits[32];
    std::size_t n = 0;
    for (const char* p = from; p != to; ++p) {
        if (*p == '.') continue;
        if (n == sizeof digits) return false;
        digits[n++] = *p;
    }
    auto r = std::from_chars(digits, digits + n, out);
    // "-1.500000" arrives as "-1500000" and gives -1500000; "nan" and "inf" fail here.
    return r.ec == std::errc() && r.ptr == digits + n && out <= kLargestMillionths && out >= -kLargestMillionths;
}

}  // namespace

XMeshPoint::XMeshPoint(const Vec3& p) {
    const float coords[3] = {p.x, p.y, p.z};
    m_whole = true;
    for (int k = 0; k < 3; ++k) {
        if (k) m_text += ';';
        const std::size_t start = m_text.size();
        AppendFixed(m_text, coords[k]);
        const char* from = m_text.data() + start;
        const char* to = m_text.data() + m_text.size();
        if (Millionths(from, to, m_millionths[k]))
            m_value[k] = static_cast<long double>(m_millionths[k]) / 1e6L;
        else
            m_whole = false, m_value[k] = coords[k];  // a whole number (or not a number) as written
    }
}

bool XMeshPoint::Flat(const XMeshPoint& a, const XMeshPoint& b, const XMeshPoint& c) {
    if (a.m_whole && b.m_whole && c.m_whole) {
        Wide u[3], v[3];
        for (int k = 0; k < 3; ++k) {
            // Widened before subtracting, as the difference can reach 2^63, one past the largest
            // int64_t.
            u[k] = Wide(b.m_millionths[k]) - a.m_millionths[k];
            v[k] = Wide(c.m_millionths[k]) - a.m_millionths[k];
        }
        return u[1] * v[2] == u[2] * v[1] && u[2] * v[0] == u[0] * v[2] && u[0] * v[1] == u[1] * v[0];
    }
    long double u[3], v[3];
    for (int k = 0; k < 3; ++k) {
        // Checked first because a NaN compares unequal to everything and would make the triangle
        // look solid.
        if (!std::isfinite(a.m_value[k]) || !std::isfinite(b.m_value[k]) || !std::isfinite(c.m_value[k]))
            return true;
        u[k] = b.m_value[k] - a.m_value[k];
        v[k] = c.m_value[k] - a.m_value[k];
    }
    return u[1] * v[2] == u[2] * v[1] && u[2] * v[0] == u[0] * v[2] && u[0] * v[1] == u[1] * v[0];
}

}  // namespace vx
