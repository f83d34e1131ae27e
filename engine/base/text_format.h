// printf-style formatting for the engine's text writers, without the
// C library's cost per call: the conversions the writers use are made with
// std::to_chars, which gives for %g, %e and %f exactly the text printf
// gives in the "C" locale.
//
// Formatted here: %d %i (with the l, ll, z and h length modifiers), %u,
// %s, %c, %g %e %f (any precision given with '.'), and %%. A format with
// anything else (flags, a width, '*', another conversion) is handed to
// vsnprintf whole, so the text is always printf's.
#ifndef VX_BASE_TEXT_FORMAT_H
#define VX_BASE_TEXT_FORMAT_H

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <string>

namespace vx {

// Room FormatGeneral needs at most.
inline constexpr std::size_t kGeneralBytes = 32;

// Writes printf's "%.<precision>g" of v (precision 0 to 17) at out, which
// has kGeneralBytes of room; returns the end of the text (no terminator).
char* FormatGeneral(char* out, double v, int precision);

// As FormatGeneral(out, v, precision) when that text reads back as the
// float v; else the shortest text that does (in the same style). Values
// a few digits keep are written as printf writes them, the others whole.
char* FormatFloatExact(char* out, float v, int precision);

// Writes the decimal text of v at out, which has 12 bytes of room; returns
// the end of the text (no terminator).
char* FormatInteger(char* out, int32_t v);

// Appends the formatted text to `out`.
void AppendFormatV(std::string& out, const char* format, va_list args);
void AppendFormat(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));

}  // namespace vx

#endif
