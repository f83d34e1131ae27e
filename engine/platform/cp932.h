// CP932 (Shift-JIS) text helpers. Engine text is CP932 bytes; these convert
// to and from UTF-8 and cut or step through text without ever splitting a
// double-byte character.
#ifndef VX_PLATFORM_CP932_H
#define VX_PLATFORM_CP932_H

#include <cstddef>
#include <string>
#include <string_view>

namespace vx {

// True for a byte that starts a double-byte character.
inline bool Cp932IsLead(unsigned char c) {
    return (c >= 0x81 && c <= 0x9f) || (c >= 0xe0 && c <= 0xfc);
}

// Length of the longest prefix of `text` that fits in `maxBytes` bytes and
// does not end inside a double-byte character.
std::size_t Cp932FitLength(std::string_view text, std::size_t maxBytes);

// Copies at most size - 1 bytes (never half a character) and terminates.
void Cp932CopyBounded(char* dest, const char* src, std::size_t size);

// Position of the last byte `ch` (an ASCII byte such as '\\' or '.') that is
// a character of its own, not the trail byte of a double-byte character;
// npos when there is none.
std::size_t Cp932FindLast(std::string_view text, char ch);
std::size_t Cp932FindFirst(std::string_view text, char ch);

// Conversions; false when the text cannot be represented (the output then
// holds what was converted up to the fault).
bool Utf8ToCp932(std::string_view utf8, std::string& out);
bool Cp932ToUtf8(std::string_view cp932, std::string& out);

// Convenience for literals known to convert: returns the converted text.
std::string Sjis(std::string_view utf8);

}  // namespace vx

#endif
