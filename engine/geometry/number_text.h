// Numbers in the engine's text outputs (ray-trace and DirectX files): floats
// in printf's %g form with 6 significant digits or, for the DirectX files,
// in its %.6f form, and integers in decimal, independent of the locale.
#ifndef VX_GEOMETRY_NUMBER_TEXT_H
#define VX_GEOMETRY_NUMBER_TEXT_H

#include <charconv>
#include <cstdint>
#include <string>

namespace vx {

inline void AppendNumber(std::string& s, double v) {
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 6);
    s.append(buf, r.ptr);
}

// Fixed-point with six decimals. The buffer holds the longest double
// (309 integer digits, the point, six decimals and a sign).
inline void AppendFixed(std::string& s, double v) {
    char buf[330];
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 6);
    s.append(buf, r.ptr);
}

inline void AppendInt(std::string& s, int64_t v) { s += std::to_string(v); }

}  // namespace vx

#endif
