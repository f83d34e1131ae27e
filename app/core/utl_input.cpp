#include "core/utl_input.h"

#include <QLineEdit>

#include <cfenv>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <system_error>

#include "platform/message_box.h"

namespace {

const QString kRangeTitle = QStringLiteral("入力値範囲オーバー");

void ShowOutOfRange(const QString& lowest, const QString& highest) {
    Plt::ShowMessage(nullptr, kRangeTitle,
                     QStringLiteral("入力値は ") + lowest + QStringLiteral("～") + highest +
                         QStringLiteral(" の範囲で指定してください"),
                     Plt::MsgIcon::Warning);
}

void ShowNotANumber(const QString& lowest, const QString& highest) {
    Plt::ShowMessage(nullptr, kRangeTitle,
                     QStringLiteral(" ") + lowest + QStringLiteral("～") + highest +
                         QStringLiteral(" の範囲で数値を入力してください"),
                     Plt::MsgIcon::Warning);
}

// Rounds a decimal digit string (no sign, no point) whose value is
// digits x 10^(exp10 - digits.size() + 1) to `decimals` places, half away
// from zero, and lays it out with at least `minInt` integer digits.
QString LayOutDecimal(std::string digits, int exp10, int decimals, int optionalDecimals, int minInt) {
    // Position of the decimal point counted in digits from the left.
    int point = exp10 + 1;
    if (point < 0) {
        digits.insert(0, static_cast<size_t>(-point), '0');
        point = 0;
    }
    if (static_cast<int>(digits.size()) < point) digits.append(static_cast<size_t>(point) - digits.size(), '0');
    const int keep = point + decimals + optionalDecimals;
    if (static_cast<int>(digits.size()) > keep) {
        const bool up = digits[static_cast<size_t>(keep)] >= '5';
        digits.resize(static_cast<size_t>(keep));
        if (up) {
            int i = keep - 1;
            for (; i >= 0; --i) {
                if (digits[static_cast<size_t>(i)] == '9') {
                    digits[static_cast<size_t>(i)] = '0';
                } else {
                    ++digits[static_cast<size_t>(i)];
                    break;
                }
            }
            if (i < 0) {
                digits.insert(0, 1, '1');
                ++point;
            }
        }
    } else {
        digits.append(static_cast<size_t>(keep) - digits.size(), '0');
    }
    std::string intPart = digits.substr(0, static_cast<size_t>(point));
    std::string frac = digits.substr(static_cast<size_t>(point));
    while (intPart.size() > 1 && intPart[0] == '0') intPart.erase(0, 1);
    if (intPart == "0" && minInt == 0) intPart.clear();
    if (static_cast<int>(intPart.size()) < minInt) intPart.insert(0, static_cast<size_t>(minInt) - intPart.size(), '0');
    // Optional ('#') places drop their trailing zeros.
    while (static_cast<int>(frac.size()) > decimals && frac.back() == '0') frac.pop_back();
    std::string out = intPart;
    if (!frac.empty()) out += "." + frac;
    return QString::fromStdString(out);
}

QString FormatWithDigits(double value, const QString& format, int significant) {
    if (!std::isfinite(value)) return QString::number(value);
    int minInt = 0, decimals = 0, optionalDecimals = 0;
    bool afterPoint = false;
    for (QChar c : format) {
        if (c == u'.') {
            afterPoint = true;
        } else if (c == u'0') {
            if (afterPoint) ++decimals; else ++minInt;
        } else if (c == u'#') {
            if (afterPoint) ++optionalDecimals;
        }
    }
    // Decimal digits of the value at the given precision: "d.ddddde+XX".
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf - 1, std::fabs(value), std::chars_format::scientific,
                                 significant - 1);
    *r.ptr = '\0';
    const std::string s(buf);
    const size_t e = s.find('e');
    std::string digits = s.substr(0, 1) + s.substr(2, e - 2);
    const int exp10 = std::atoi(s.c_str() + e + 1);
    QString out = LayOutDecimal(digits, exp10, decimals, optionalDecimals, minInt);
    if (out.isEmpty()) out = QStringLiteral("0");
    bool zero = true;
    for (QChar c : out)
        if (c != u'0' && c != u'.') zero = false;
    if (value < 0 && !zero) out.prepend(u'-');
    return out;
}

// A bound of a real-number box as its messages write it: the general form
// with seven significant digits, or with as many more as it takes to read
// back as the very bound, so that typing what the message says is taken
// (100 / 0.0254 inch is 3937.0078, which 3937.008 would overshoot).
QString BoundText(float bound) {
    QString text;
    for (int digits = 7; digits <= 9; ++digits) {
        char buf[32];
        const auto r =
            std::to_chars(buf, buf + sizeof buf, static_cast<double>(bound), std::chars_format::general, digits);
        text = QString::fromLatin1(buf, r.ptr - buf).toUpper();
        double back = 0;
        std::from_chars(buf, r.ptr, back);
        if (static_cast<float>(back) == bound) break;
    }
    return text;
}

}  // namespace

std::optional<double> Utl_ParseNumber(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty()) return std::nullopt;
    std::string s;
    qsizetype i = 0;
    const qsizetype n = t.size();
    if (t[i] == u'+' || t[i] == u'-') s += static_cast<char>(t[i++].unicode());
    int digits = 0;
    bool point = false;
    for (; i < n; ++i) {
        const QChar c = t[i];
        if (c >= u'0' && c <= u'9') {
            s += static_cast<char>(c.unicode());
            ++digits;
        } else if (c == u'.' && !point) {
            s += '.';
            point = true;
        } else {
            break;
        }
    }
    if (digits == 0) return std::nullopt;
    if (i < n) {
        const QChar c = t[i].toUpper();
        if (c != u'E' && c != u'D') return std::nullopt;
        s += 'e';
        ++i;
        if (i < n && (t[i] == u'+' || t[i] == u'-')) s += static_cast<char>(t[i++].unicode());
        int expDigits = 0;
        for (; i < n && t[i] >= u'0' && t[i] <= u'9'; ++i, ++expDigits) s += static_cast<char>(t[i].unicode());
        if (expDigits == 0 || i < n) return std::nullopt;
    }
    // Read with the point as the decimal separator whatever the process's
    // locale says (strtod would stop at the point under a decimal comma).
    double value = 0;
    const char* first = s.data() + (s[0] == '+' ? 1 : 0);
    if (std::from_chars(first, s.data() + s.size(), value).ec == std::errc::result_out_of_range) {
        // Beyond the range of a double: infinite, or zero below it, as
        // strtod gives.
        value = s.find("e-") != std::string::npos ? 0.0 : HUGE_VAL;
        if (s[0] == '-') value = -value;
    }
    return value;
}

QString Utl_FormatNumber(double value, const QString& format) { return FormatWithDigits(value, format, 15); }

QString Utl_FormatNumber(float value, const QString& format) { return FormatWithDigits(value, format, 7); }

QString Utl_GeneralSingle(float value) {
    // printf's %.7G with a point whatever the process's locale.
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, static_cast<double>(value), std::chars_format::general, 7);
    return QString::fromLatin1(buf, r.ptr - buf).toUpper();
}

int32_t Utl_CheckIntText(QLineEdit* box, int32_t previous, int32_t lowest, int32_t highest) {
    int32_t result = previous;
    if (const auto value = Utl_ParseNumber(box->text())) {
        // At or above 1e9 counts as too large; below the 32-bit range as
        // too small. In between, the nearest integer, halves to even.
        double v;
        if (*value >= 1e9) {
            v = static_cast<double>(highest) + 1.0;
        } else {
            const int mode = std::fegetround();
            std::fesetround(FE_TONEAREST);
            v = std::nearbyint(*value);
            std::fesetround(mode);
        }
        if (v < lowest || v > highest) {
            ShowOutOfRange(QString::number(lowest), QString::number(highest));
            result = v < lowest ? lowest : highest;
        } else {
            result = static_cast<int32_t>(v);
        }
    } else {
        ShowNotANumber(QString::number(lowest), QString::number(highest));
    }
    box->setText(QString::number(result));
    return result;
}

float Utl_CheckRealText(QLineEdit* box, float previous, float lowest, float highest, const QString& format) {
    const QString text = box->text();
    const qsizetype pointAt = text.indexOf(u'.');
    const qsizetype beforePoint = pointAt < 0 ? text.size() : pointAt;
    float result = previous;
    const auto value = beforePoint <= 10 ? Utl_ParseNumber(text) : std::nullopt;
    if (value) {
        // Beyond the single-precision range the value becomes infinite and
        // so lands on a bound.
        const double d = *value;
        const float v = std::fabs(d) > FLT_MAX ? (d > 0 ? HUGE_VALF : -HUGE_VALF) : static_cast<float>(d);
        if (v < lowest || v > highest) {
            ShowOutOfRange(BoundText(lowest), BoundText(highest));
            result = v < lowest ? lowest : highest;
        } else {
            result = v;
        }
    } else {
        ShowNotANumber(BoundText(lowest), BoundText(highest));
    }
    box->setText(Utl_FormatNumber(result, format));
    return result;
}
