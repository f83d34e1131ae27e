// The desktop's applications and file associations, read from the XDG
// files: the installed applications' desktop entries, the shared MIME
// database's file-name globs and the mimeapps.list files. Opening a file
// with an application turns its Exec line into a program and an argument
// list by the desktop-entry rules; no shell is involved.
#ifndef DOMORA2_PLATFORM_DESKTOP_APPS_H
#define DOMORA2_PLATFORM_DESKTOP_APPS_H

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace Plt {

struct DesktopApp {
    QString id;     // desktop-file id ("org.example.Viewer.desktop")
    QString path;   // the entry's file
    QString name;   // Name, in the user's language when the entry has it
    QString exec;   // Exec, general escapes resolved
    QString icon;
    QStringList mimeTypes;
};

// The folders of the XDG base directories: data home first, then the data
// dirs; config home first, then the config dirs.
QStringList XdgDataDirs();
QStringList XdgConfigDirs();

// Installed applications shown to the user (Type=Application, neither
// NoDisplay nor Hidden), each id once (the first folder wins), by name.
QList<DesktopApp> DesktopApplications();
// The application of a desktop-file id or of an entry's path; false when
// there is none.
bool FindDesktopApp(const QString& idOrPath, DesktopApp& app);

// File-name extensions of the shared MIME database (globs "*.ext"), with
// their MIME type, lower case, in the database's order of weight; each
// extension once.
QList<QPair<QString, QString>> MimeExtensions();
// The desktop-file id of the application that opens a MIME type: the
// default of the mimeapps.list files, else their added associations, else
// an installed application that lists the type; empty for none.
QString DefaultApplicationFor(const QString& mimeType);

// Splits an Exec line into its arguments by the desktop-entry quoting
// rules; false for unbalanced quotes or a dangling escape.
bool SplitExecLine(const QString& exec, QStringList& words);
// The program and arguments that open `file` with `app`: %f %F %u %U give
// the file, %i the icon, %c the name, %k the entry, %% a percent sign, the
// deprecated codes nothing; without a file code the file goes last. False
// for a malformed line or an unknown field code.
bool ExpandExec(const DesktopApp& app, const QString& file, QString& program, QStringList& arguments);

}  // namespace Plt

#endif
