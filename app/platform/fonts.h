// Fonts the program chooses itself.
#ifndef DOMORA2_PLATFORM_FONTS_H
#define DOMORA2_PLATFORM_FONTS_H

#include <QFont>

namespace Plt {

// A fixed-pitch font that holds the Japanese glyphs too, for lists whose
// rows are laid out in columns of characters: every half-width character
// takes one cell and every full-width one two, whatever script a row
// holds. (A Latin fixed-pitch font does not do: the toolkit sets a row
// that holds Japanese text, digits and blanks included, in a fallback font
// of other widths.) The system's fixed-pitch font when no such font is
// installed.
QFont FixedPitchFont();

}  // namespace Plt

#endif
