#include "base/text_format.h"

#include <bit>
#include <charconv>
#include <cmath>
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

constexpr double kPowers10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// %g with 1 to 9 significant digits of a value between 1e-12 and 1e15 in
// magnitude (or zero), the digits found in double arithmetic: the value
// scaled to `digits` places before the point is off by less than 1e-6
// (one rounding of a product or quotient below 1e9), so its rounding to an
// integer is certain unless it lies that near to a half; then, and outside
// the range, false, and to_chars decides.
bool GeneralFast(double v, int digits, char* buf, char*& end) {
    char* p = buf;
    if (v == 0.0) {
        if (std::signbit(v)) *p++ = '-';
        *p++ = '0';
        end = p;
        return true;
    }
    const double a = std::fabs(v);
    if (!(a >= 1e-12 && a < 1e15)) return false;
    const uint32_t low = static_cast<uint32_t>(kPowers10[digits - 1]), high = low * 10;
    // A whole number of at most `digits` digits is written as it is.
    if (a < static_cast<double>(high) && a == std::floor(a)) {
        if (v < 0) *p++ = '-';
        end = std::to_chars(p, p + 10, static_cast<uint32_t>(a)).ptr;
        return true;
    }
    // The decimal exponent from the binary one (log10(2) < 0.30103), at
    // most one too small; the loop puts it right. a is a normal number.
    const int binary = static_cast<int>((std::bit_cast<uint64_t>(a) >> 52) & 0x7FF) - 1022;
    int exponent = ((binary - 1) * 78913) >> 18;
    double m = 0.0;
    for (int tries = 0;; ++tries) {
        const int k = digits - 1 - exponent;
        if (k > 22 || k < -22 || tries > 3) return false;
        m = k >= 0 ? a * kPowers10[k] : a / kPowers10[-k];
        if (m < static_cast<double>(low)) --exponent;
        else if (m >= static_cast<double>(high)) ++exponent;
        else break;
    }
    const double whole = std::floor(m), part = m - whole;
    if (std::fabs(part - 0.5) < 1e-6) return false;
    uint32_t d = static_cast<uint32_t>(whole) + (part > 0.5 ? 1 : 0);
    if (d == high) {
        d = low;
        ++exponent;
    }
    // d has `digits` digits; the trailing zeros go, the rest is written two
    // at a time from the right.
    int kept = digits;
    while (kept > 1 && d % 10 == 0) {
        d /= 10;
        --kept;
    }
    static constexpr char kPairs[] =
        "0001020304050607080910111213141516171819202122232425262728293031323334353637383940414243444546474849"
        "5051525354555657585960616263646566676869707172737475767778798081828384858687888990919293949596979899";
    char text[10];
    int at = kept;
    for (; at >= 2; at -= 2, d /= 100) std::memcpy(text + at - 2, kPairs + 2 * (d % 100), 2);
    if (at == 1) text[0] = static_cast<char>('0' + d);
    if (v < 0) *p++ = '-';
    if (exponent < digits && exponent >= -4) {
        if (exponent >= 0) {
            for (int i = 0; i <= exponent; ++i) *p++ = i < kept ? text[i] : '0';
            if (kept > exponent + 1) {
                *p++ = '.';
                for (int i = exponent + 1; i < kept; ++i) *p++ = text[i];
            }
        } else {
            *p++ = '0';
            *p++ = '.';
            for (int i = -1; i > exponent; --i) *p++ = '0';
            for (int i = 0; i < kept; ++i) *p++ = text[i];
        }
    } else {
        *p++ = text[0];
        if (kept > 1) {
            *p++ = '.';
            for (int i = 1; i < kept; ++i) *p++ = text[i];
        }
        *p++ = 'e';
        *p++ = exponent < 0 ? '-' : '+';
        const int e = exponent < 0 ? -exponent : exponent;
        if (e >= 100) *p++ = static_cast<char>('0' + e / 100);
        *p++ = static_cast<char>('0' + e / 10 % 10);
        *p++ = static_cast<char>('0' + e % 10);
    }
    end = p;
    return true;
}

// The text made so far, gathered in a block on the stack and appended to
// the string in pieces.
class Sink {
public:
    explicit Sink(std::string& out) : m_out(out) {}
    ~Sink() { flush(); }
    // Room for n bytes (n at most kRoom) at the end; advance() keeps them.
    char* room(std::size_t n) {
        if (m_used + n > kRoom) flush();
        return m_buf + m_used;
    }
    void advance(char* end) { m_used = static_cast<std::size_t>(end - m_buf); }
    void put(char c) { *room(1) = c, ++m_used; }
    void put(const char* text, std::size_t n) {
        if (n > kRoom) {
            flush();
            m_out.append(text, n);
            return;
        }
        std::memcpy(room(n), text, n);
        m_used += n;
    }
    // Forgets what is not appended yet.
    void drop() { m_used = 0; }
    void flush() {
        if (m_used) m_out.append(m_buf, m_used);
        m_used = 0;
    }

private:
    static constexpr std::size_t kRoom = 256;
    std::string& m_out;
    char m_buf[kRoom];
    std::size_t m_used = 0;
};

template <class T>
void PutInteger(Sink& out, T v) {
    char* at = out.room(24);
    out.advance(std::to_chars(at, at + 24, v).ptr);
}

// %g, %e or %f of v with the given precision; false when the text would
// not fit (a huge number in %f).
bool PutFloating(Sink& out, double v, char conversion, int precision) {
    if (conversion == 'g' && precision <= 17) {
        char* at = out.room(kGeneralBytes);
        out.advance(FormatGeneral(at, v, precision));
        return true;
    }
    const std::chars_format style = conversion == 'f'   ? std::chars_format::fixed
                                    : conversion == 'e' ? std::chars_format::scientific
                                                        : std::chars_format::general;
    char* at = out.room(128);
    const auto r = std::to_chars(at, at + 128, v, style, precision);
    if (r.ec != std::errc()) return false;
    out.advance(r.ptr);
    return true;
}

}  // namespace

char* FormatGeneral(char* out, double v, int precision) {
    if (precision < 1) precision = 1;
    if (precision > 17) precision = 17;
    char* end = nullptr;
    if (precision <= 9 && GeneralFast(v, precision, out, end)) return end;
    return std::to_chars(out, out + kGeneralBytes, v, std::chars_format::general, precision).ptr;
}

char* FormatFloatExact(char* out, float v, int precision) {
    char* end = FormatGeneral(out, double(v), precision);
    float back = 0.0f;
    const auto read = std::from_chars(out, end, back);
    if (read.ec == std::errc() && read.ptr == end && (back == v || std::isnan(v))) return end;
    return std::to_chars(out, out + kGeneralBytes, v, std::chars_format::general).ptr;
}

char* FormatInteger(char* out, int32_t v) { return std::to_chars(out, out + 12, v).ptr; }

void AppendFormatV(std::string& out, const char* format, va_list args) {
    const std::size_t start = out.size();
    va_list ap;
    va_copy(ap, args);
    Sink sink(out);
    for (const char* p = format; *p;) {
        const char* text = p;
        p = strchrnul(p, '%');
        if (p != text) sink.put(text, static_cast<std::size_t>(p - text));
        if (!*p) break;
        ++p;
        if (*p == '%') {
            sink.put('%');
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
        if (!plain || (floating && !PutFloating(sink, va_arg(ap, double), c, precision < 0 ? 6 : precision))) {
            va_end(ap);
            sink.drop();
            out.resize(start);
            AppendByPrintf(out, format, args);
            return;
        }
        if (floating) {
            // Written above.
        } else if (c == 's') {
            const char* s = va_arg(ap, const char*);
            if (!s) s = "(null)";
            sink.put(s, std::strlen(s));
        } else if (c == 'c') {
            sink.put(static_cast<char>(va_arg(ap, int)));
        } else if (c == 'u') {
            if (size) PutInteger(sink, va_arg(ap, std::size_t));
            else if (longs >= 2) PutInteger(sink, va_arg(ap, unsigned long long));
            else if (longs == 1) PutInteger(sink, va_arg(ap, unsigned long));
            else if (shorts) PutInteger(sink, static_cast<unsigned short>(va_arg(ap, unsigned)));
            else PutInteger(sink, va_arg(ap, unsigned));
        } else {
            if (size) PutInteger(sink, static_cast<std::ptrdiff_t>(va_arg(ap, std::ptrdiff_t)));
            else if (longs >= 2) PutInteger(sink, va_arg(ap, long long));
            else if (longs == 1) PutInteger(sink, va_arg(ap, long));
            else if (shorts) PutInteger(sink, static_cast<short>(va_arg(ap, int)));
            else PutInteger(sink, va_arg(ap, int));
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
