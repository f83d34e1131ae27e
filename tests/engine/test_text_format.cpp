// The text writers' printf-style formatting gives exactly the C library's
// text in the "C" locale, for the conversions it makes itself and for those
// it hands on.
#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "base/text_format.h"

namespace {

// Runs one set of arguments through two formatters and compares the texts. Printf is the reference
// and goes through std::vsnprintf, while Format hands its va_list to vx::AppendFormatV on a string
// that already holds "<". EXPECT_AS_PRINTF joins them, putting the same "<" before the reference,
// so a formatter that overwrote its target instead of appending would fail too. The last test
// calls vx::AppendFormat directly, twice on one string.
std::string Printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Printf(const char* format, ...) {
    va_list a;
    va_start(a, format);
    // vsnprintf cuts the text at 4095 characters. The longest one compared is 3005 long, so a new
    // case must stay below this size or the reference itself is short.
    char buf[4096];
    std::vsnprintf(buf, sizeof buf, format, a);
    va_end(a);
    return buf;
}

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
    va_list a;
    va_start(a, format);
    std::string out = "<";  // appended to what is there
    vx::AppendFormatV(out, format, a);
    va_end(a);
    return out;
}

// Both formatters on the same arguments.
#define EXPECT_AS_PRINTF(...) EXPECT_EQ(Format(__VA_ARGS__), "<" + Printf(__VA_ARGS__))

TEST(TextFormat, FloatingConversionsMatchPrintfDigitForDigit) {
    // Several values sit where %g changes form: 1e-4 prints as 0.0001 but 1e-5 as 1e-05, and
    // 999999.5 is a tie at six digits that rounds up to 1e+06.
    const double special[] = {0.0,
                              -0.0,
                              1.0,
                              -1.0,
                              0.5,
                              1e-5,
                              1e-4,
                              0.0001234567,
                              123456.0,
                              1234567.0,
                              999999.5,
                              9999995.0,
                              0.95,
                              0.125,
                              2.5,
                              3.5,
                              1e21,
                              1e-300,
                              DBL_MAX,
                              DBL_MIN,
                              DBL_TRUE_MIN,
                              double(FLT_MAX),
                              double(FLT_MIN),
                              double(0.1f),
                              double(1.0f / 3.0f),
                              std::numeric_limits<double>::infinity(),
                              -std::numeric_limits<double>::infinity(),
                              std::nan(""),
                              -std::nan("")};
    for (double v : special) {
        SCOPED_TRACE(v);
        EXPECT_AS_PRINTF("%g", v);
        EXPECT_AS_PRINTF("%.4g", v);
        EXPECT_AS_PRINTF("%.2g", v);
        // C treats a %g precision of 0 as 1, so 2.5 gives 2 and 3.5 gives 4, both ties going to
        // the even digit.
        EXPECT_AS_PRINTF("%.0g", v);
        EXPECT_AS_PRINTF("%.17g", v);
        EXPECT_AS_PRINTF("%e", v);
        EXPECT_AS_PRINTF("%.3e", v);
        EXPECT_AS_PRINTF("%f", v);
        EXPECT_AS_PRINTF("%.2f", v);
    }
    // Values whose decimal digits end in an exact half, which printf rounds
    // to even: short binary fractions.
    for (int k = -3000; k <= 3000; k += 7)
        for (int j = 0; j <= 12; ++j) {
            // k / 2^j is exact in a double. For example k = 10, j = 2 gives 2.5, which %.1g must
            // print as 2.
            const double v = std::ldexp(double(k), -j);
            SCOPED_TRACE(v);
            EXPECT_AS_PRINTF("%.1g %.2g %.3g %.4g %g", v, v, v, v, v);
        }
    // Floats as the writers pass them, of every magnitude the scenes hold.
    std::mt19937 rng(12345);
    std::uniform_real_distribution<float> mantissa(-1.0f, 1.0f);
    std::uniform_int_distribution<int> exponent(-12, 12);
    for (int i = 0; i < 20000; ++i) {
        // The product is made in float and then widened, so the double carries float precision, as
        // a passed float would.
        const double v = double(mantissa(rng) * std::pow(10.0f, float(exponent(rng))));
        SCOPED_TRACE(v);
        EXPECT_AS_PRINTF("%g %.4g %.2g", v, v, v);
        EXPECT_AS_PRINTF("%f %e", v, v);
    }
}

TEST(TextFormat, IntegersTextsAndLiteralText) {
    EXPECT_AS_PRINTF("DEF MODEL_%d Transform { children [\n", 42);
    // INT_MIN has no positive counterpart in int, so a formatter that simply negates it would
    // overflow.
    EXPECT_AS_PRINTF("%d %i %d", INT_MIN, INT_MAX, 0);
    EXPECT_AS_PRINTF("%u %u", 0u, UINT_MAX);
    EXPECT_AS_PRINTF("%ld %lld %lu %llu", LONG_MIN, LLONG_MAX, ULONG_MAX, 12ULL);
    EXPECT_AS_PRINTF("%zu %zd", std::size_t{1} << 40, std::ptrdiff_t{-5});
    // The h length narrows the promoted int: 70000 - 65536 = 4464 for both conversions.
    EXPECT_AS_PRINTF("%hd %hu", 70000, 70000);
    EXPECT_AS_PRINTF("ROUTE %s.%s TO %s.%s\n", "A", "b", "C_1", "set_d");
    EXPECT_AS_PRINTF("[%s]", "");
    EXPECT_AS_PRINTF("%c%c!", 'o', 'k');
    EXPECT_AS_PRINTF("100%% of %d%%", 7);
    EXPECT_AS_PRINTF("no conversion at all");
    EXPECT_AS_PRINTF("%s", "ends with a conversion");
}

// Conversions it does not make itself give printf's text all the same,
// wherever in the format they stand.
TEST(TextFormat, WhatItDoesNotFormatGoesToPrintfWhole) {
    EXPECT_AS_PRINTF("%5d|%-5d|%05d|%+d|% d", 1, 2, 3, 4, 5);
    // The padded conversion stands between two plain ones. Each argument must still be read once
    // and in order, giving "1.5 then    2.250 then 3".
    EXPECT_AS_PRINTF("%g then %8.3f then %d", 1.5, 2.25, 3);
    // The star takes an argument of its own: 3 is the precision, and 3.14159 prints as 3.14.
    EXPECT_AS_PRINTF("%d then %.*g", 1, 3, 3.14159);
    EXPECT_AS_PRINTF("%x %X %o %#x", 255u, 255u, 8u, 16u);
    EXPECT_AS_PRINTF("%10s|%-10s|%.3s", "right", "left", "truncated");
    EXPECT_AS_PRINTF("%a", 1.0);
    EXPECT_AS_PRINTF("%Lg", 1.5L);
    // Narrowed to a signed char, 300 becomes 300 - 256 = 44.
    EXPECT_AS_PRINTF("%hhd", 300);
    EXPECT_AS_PRINTF("%.3d", 7);
    EXPECT_AS_PRINTF("%.100g", 0.1);
    // Needs 301 digits before the point and six after it, 308 characters for one number.
    EXPECT_AS_PRINTF("%f", 1e300);
    std::string longText(3000, 'x');
    EXPECT_AS_PRINTF("%5s%s", "a", longText.c_str());
}

TEST(TextFormat, AppendsToWhatIsThere) {
    std::string out = "head ";
    vx::AppendFormat(out, "%g", 0.5);
    // The width pads 3 to five characters, which with the literal space makes the five spaces
    // expected below.
    vx::AppendFormat(out, " %5d", 3);  // through printf
    EXPECT_EQ(out, "head 0.5     3");
}

}  // namespace
