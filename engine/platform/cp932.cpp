/*
 * Cuts, searches and converts CP932 text. The cutting and searching functions walk from the first
 * byte, because a trail byte can equal an ASCII character and only the bytes before it tell the
 * two apart. Both conversions go through one iconv helper that opens and closes its own descriptor
 * on each call.
 */
#include "platform/cp932.h"

#include <iconv.h>

#include <cerrno>
#include <cstring>

namespace vx {

std::size_t Cp932FitLength(std::string_view text, std::size_t maxBytes) {
    // A text that fits whole is kept whole (a lone lead byte at its end
    // included): the walk below would end at its size.
    if (text.size() <= maxBytes) return text.size();
    std::size_t i = 0;
    while (i < text.size()) {
        // With "a" and one double-byte character, a limit of 2 stops the walk at 1.
        std::size_t step = (Cp932IsLead(static_cast<unsigned char>(text[i])) && i + 1 < text.size()) ? 2 : 1;
        if (i + step > maxBytes) break;
        i += step;
    }
    return i;
}

void Cp932CopyBounded(char* dest, const char* src, std::size_t size) {
    if (!dest || size == 0) return;
    if (!src) {
        dest[0] = 0;
        return;
    }
    std::string_view s(src);
    // One byte is held back for the terminator, so a size of 1 gives an empty string.
    std::size_t n = Cp932FitLength(s, size - 1);
    std::memcpy(dest, src, n);
    dest[n] = 0;
}

// Runs forward and remembers the latest match: in the bytes 0x83 0x5C the second equals '\\' but
// is skipped with its lead byte.
std::size_t Cp932FindLast(std::string_view text, char ch) {
    std::size_t found = std::string_view::npos;
    for (std::size_t i = 0; i < text.size();) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (Cp932IsLead(c) && i + 1 < text.size()) {
            i += 2;
            continue;
        }
        if (text[i] == ch) found = i;
        ++i;
    }
    return found;
}

std::size_t Cp932FindFirst(std::string_view text, char ch) {
    for (std::size_t i = 0; i < text.size();) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (Cp932IsLead(c) && i + 1 < text.size()) {
            i += 2;
            continue;
        }
        if (text[i] == ch) return i;
        ++i;
    }
    return std::string_view::npos;
}

static bool convert(const char* to, const char* from, std::string_view in, std::string& out) {
    // Cleared before the input is read, so `in` must not be a view of `out`.
    out.clear();
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    std::string buf(in.size() * 4 + 16, '\0');
    char* inp = const_cast<char*>(in.data());
    std::size_t inLeft = in.size();
    char* outp = buf.data();
    std::size_t outLeft = buf.size();
    bool ok = true;
    while (inLeft > 0) {
        std::size_t r = iconv(cd, &inp, &inLeft, &outp, &outLeft);
        if (r == static_cast<std::size_t>(-1)) {
            // iconv has already moved inp and inLeft past what it converted, so the loop resumes
            // there; outp is recomputed because resize can move the buffer.
            if (errno == E2BIG) {
                std::size_t used = buf.size() - outLeft;
                buf.resize(buf.size() * 2);
                outp = buf.data() + used;
                outLeft = buf.size() - used;
                continue;
            }
            ok = false;
            break;
        }
    }
    iconv_close(cd);
    // Drops the unused tail, on failure too, which leaves the part converted before the fault.
    buf.resize(buf.size() - outLeft);
    out = std::move(buf);
    return ok;
}

bool Utf8ToCp932(std::string_view utf8, std::string& out) { return convert("CP932", "UTF-8", utf8, out); }

bool Cp932ToUtf8(std::string_view cp932, std::string& out) { return convert("UTF-8", "CP932", cp932, out); }

std::string Sjis(std::string_view utf8) {
    std::string out;
    Utf8ToCp932(utf8, out);
    return out;
}

}  // namespace vx
