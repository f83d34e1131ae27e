#include "base/text_format.h"

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace vx {

namespace {

// The text of the whole format through the C library.
void AppendByPrintf(std::string& out, const char* format, va_list args) {
    char small[512];
    va_list copy;
    va_copy(copy, args);
    const int n = std::vsnprintf(small, sizeof small, format, copy);
    va_end(copy);
    if (n < 0) return;
    if (static_cast<std::size_t>(n) < sizeof small) {
        out.append(small, static_cast<std::size_t>(n));
        return;
    }
    const std::size_t at = out.size();
    out.resize(at + static_cast<std::size_t>(n) + 1);
    std::vsnprintf(out.data() + at, static_cast<std::size_t>(n) + 1, format, args);
    out.resize(at + static_cast<std::size_t>(n));
}

template <class T>
void AppendInteger(std::string& out, T v) {
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr);
}

// %g, %e or %f of v with the given precision; false when the text would
// not fit the buffer (a huge number in %f).
bool AppendFloating(std::string& out, double v, char conversion, int precision) {
    const std::chars_format style = conversion == 'f'   ? std::chars_format::fixed
                                    : conversion == 'e' ? std::chars_format::scientific
                                                        : std::chars_format::general;
    char buf[128];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, style, precision);
    if (r.ec != std::errc()) return false;
    out.append(buf, r.ptr);
    return true;
}

}  // namespace

void AppendFormatV(std::string& out, const char* format, va_list args) {
    const std::size_t start = out.size();
    va_list ap;
    va_copy(ap, args);
    for (const char* p = format; *p;) {
        const char* percent = std::strchr(p, '%');
        if (!percent) {
            out.append(p);
            break;
        }
        out.append(p, percent);
        p = percent + 1;
        if (*p == '%') {
            out += '%';
            ++p;
            continue;
        }
        int precision = -1;
        if (*p == '.') {
            ++p;
            precision = 0;
            while (*p >= '0' && *p <= '9' && precision < 1000) precision = precision * 10 + (*p++ - '0');
        }
        int longs = 0, shorts = 0;
        bool size = false;
        for (;; ++p) {
            if (*p == 'l') ++longs;
            else if (*p == 'z') size = true;
            else if (*p == 'h') ++shorts;
            else break;
        }
        const char c = *p++;
        const bool integer = c == 'd' || c == 'i' || c == 'u';
        const bool floating = c == 'g' || c == 'e' || c == 'f';
        const bool modified = longs || size || shorts;
        // Any other conversion, a precision on anything but a floating
        // value, a length modifier where it does not belong, a precision
        // beyond what the buffer holds: printf's own text.
        const bool plain = integer ? precision < 0 && shorts <= 1 && longs <= 2
                           : floating ? !modified && precision <= 60
                           : (c == 's' || c == 'c') && precision < 0 && !modified;
        if (!plain || (floating && !AppendFloating(out, va_arg(ap, double), c, precision < 0 ? 6 : precision))) {
            va_end(ap);
            out.resize(start);
            AppendByPrintf(out, format, args);
            return;
        }
        if (floating) {
            // Written above.
        } else if (c == 's') {
            const char* text = va_arg(ap, const char*);
            out.append(text ? text : "(null)");
        } else if (c == 'c') {
            out += static_cast<char>(va_arg(ap, int));
        } else if (c == 'u') {
            if (size) AppendInteger(out, va_arg(ap, std::size_t));
            else if (longs >= 2) AppendInteger(out, va_arg(ap, unsigned long long));
            else if (longs == 1) AppendInteger(out, va_arg(ap, unsigned long));
            else if (shorts) AppendInteger(out, static_cast<unsigned short>(va_arg(ap, unsigned)));
            else AppendInteger(out, va_arg(ap, unsigned));
        } else {
            if (size) AppendInteger(out, static_cast<std::ptrdiff_t>(va_arg(ap, std::ptrdiff_t)));
            else if (longs >= 2) AppendInteger(out, va_arg(ap, long long));
            else if (longs == 1) AppendInteger(out, va_arg(ap, long));
            else if (shorts) AppendInteger(out, static_cast<short>(va_arg(ap, int)));
            else AppendInteger(out, va_arg(ap, int));
        }
    }
    va_end(ap);
}

void AppendFormat(std::string& out, const char* format, ...) {
    va_list a;
    va_start(a, format);
    AppendFormatV(out, format, a);
    va_end(a);
}

}  // namespace vx
