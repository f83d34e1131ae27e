// Numbers in the engine's text outputs (ray-trace and DirectX files): floats
// in printf's %g form with 6 significant digits and integers in decimal,
// independent of the locale.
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

inline void AppendInt(std::string& s, int64_t v) { s += std::to_string(v); }

}  // namespace vx

#endif
