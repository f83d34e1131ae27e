// Writes the program's icon as PNG files of the hicolor theme:
//   make_program_icons <folder> <side>...
// gives <folder>/<side>x<side>/apps/domora2.png for every side.
#include <QDir>
#include <QGuiApplication>
#include <QImage>

#include <cstdio>

#include "mainwindow/openning_form.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: make_program_icons <folder> <side>...\n");
        return 2;
    }
    // Pictures only: no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QString folder = QString::fromLocal8Bit(argv[1]);
    for (int i = 2; i < argc; ++i) {
        bool ok = false;
        const int side = QString::fromLatin1(argv[i]).toInt(&ok);
        if (!ok || side < 16 || side > 1024) {
            std::fprintf(stderr, "make_program_icons: bad size %s\n", argv[i]);
            return 2;
        }
        const QString dir = QStringLiteral("%1/%2x%2/apps").arg(folder).arg(side);
        const QString file = dir + QStringLiteral("/domora2.png");
        if (!QDir().mkpath(dir) || !Opn_ProgramPicture(side).save(file, "PNG")) {
            std::fprintf(stderr, "make_program_icons: cannot write %s\n", qPrintable(file));
            return 1;
        }
    }
    return 0;
}
