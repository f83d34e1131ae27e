// Range checks of the numeric text boxes of every dialog, and the number
// formatting they write back with.
#ifndef DOMORA2_CORE_UTL_INPUT_H
#define DOMORA2_CORE_UTL_INPUT_H

#include <QString>
#include <cstdint>
#include <optional>

class QLineEdit;

// Checks a whole-number box: a number inside [lowest, highest] is kept; one
// outside is clamped to the nearer bound; a text that is not a number puts
// `previous` back. A message box tells the user of every correction. The
// box is rewritten as a plain decimal number; the value is returned.
int32_t Utl_CheckIntText(QLineEdit* box, int32_t previous, int32_t lowest, int32_t highest);

// Checks a real-number box in the same way; more than ten characters before
// the decimal point count as not a number. The box shows the value through
// `format` (e.g. "####0.00"); the value is returned unformatted. The value
// is compared as the single-precision number it is kept as, so a bound
// worked out in double precision and handed in rounded is taken exactly;
// the messages write the bounds so that they read back as the bounds.
float Utl_CheckRealText(QLineEdit* box, float previous, float lowest, float highest, const QString& format);

// The value of a numeric text: blanks at either end, an optional sign,
// digits with at most one decimal point and an optional exponent (E or D,
// optional sign, digits). nullopt for anything else, the empty text too.
std::optional<double> Utl_ParseNumber(const QString& text);

// A number through a format of the forms toolkit made of '#', '0' and one
// '.': as many decimals as the format has places after the point (the
// '#' places only when not zero), at least as many integer digits as the
// '0' places in front of it, rounded half away from zero on the decimal
// value. A float is taken at its seven significant digits.
QString Utl_FormatNumber(double value, const QString& format);
QString Utl_FormatNumber(float value, const QString& format);

// The general form of a single-precision number: at most seven significant
// digits, no trailing zeros, the exponent form (1E+10) from ten million up.
QString Utl_GeneralSingle(float value);

#endif
