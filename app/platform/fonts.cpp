#include "platform/fonts.h"

#include <QFontDatabase>
#include <QStringList>

namespace Plt {

QFont FixedPitchFont() {
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // Fixed-pitch families with the Japanese glyphs of the font packages
    // the program installs (fonts-ipafont-gothic, fonts-noto-cjk), then
    // others of their kind.
    static const char* const kFamilies[] = {"IPAGothic",          "Noto Sans Mono CJK JP", "Noto Sans Mono CJK SC",
                                            "Source Han Mono",    "VL Gothic",             "TakaoGothic",
                                            "Sazanami Gothic"};
    const QStringList installed = QFontDatabase::families();
    for (const char* family : kFamilies) {
        const QString name = QString::fromLatin1(family);
        if (!installed.contains(name, Qt::CaseInsensitive)) continue;
        font.setFamily(name);
        font.setStyleHint(QFont::TypeWriter);
        break;
    }
    return font;
}

}  // namespace Plt
