/*
 * Finds the installed applications, the one that suits a MIME type and the command that opens a
 * file with it, all from text files in the XDG folders. Both folder lists run from highest to
 * lowest precedence, and the lookups lean on that order: the first file found for an id decides.
 * Files are read afresh on each call and nothing is kept between calls. A DesktopApp filled by a
 * lookup carries its Exec line, which ExpandExec splits into words and joins with the file to
 * open.
 */
#include "platform/desktop_apps.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QRegularExpression>
#include <QSet>
#include <QTextStream>

#include <algorithm>

namespace Plt {

namespace {

// An unset or empty variable gives the fallback. Paths are cleaned before they are compared, so
// "/usr/share/" and "/usr/share" count as one folder, at its first place.
QStringList EnvDirs(const char* name, const QString& fallback) {
    QString value = qEnvironmentVariable(name);
    if (value.isEmpty()) value = fallback;
    QStringList dirs;
    for (const QString& d : value.split(u':', Qt::SkipEmptyParts)) {
        QString clean = QDir::cleanPath(d);
        if (!dirs.contains(clean)) dirs << clean;
    }
    return dirs;
}

QString EnvDir(const char* name, const QString& fallback) {
    const QString value = qEnvironmentVariable(name);
    return QDir::cleanPath(value.isEmpty() ? QDir::homePath() + fallback : value);
}

// The general escapes of desktop-entry string values.
QString Unescape(const QString& value) {
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        if (c != u'\\' || i + 1 >= value.size()) {
            out += c;
            continue;
        }
        // Exec values are unescaped a second time in SplitWords: \\$ in the file becomes \$ here
        // and, inside quotes, $ there.
        const QChar n = value[++i];
        if (n == u's') out += u' ';
        else if (n == u'n') out += u'\n';
        else if (n == u't') out += u'\t';
        else if (n == u'r') out += u'\r';
        else if (n == u'\\') out += u'\\';
        else out += QString(c) + n;  // kept for the Exec quoting rules
    }
    return out;
}

// The keys of one group of a desktop-entry style file.
QHash<QString, QString> ReadGroup(const QString& path, const QString& group) {
    QHash<QString, QString> keys;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) return keys;
    QTextStream in(&f);
    bool inside = false;
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.isEmpty() || line.startsWith(u'#')) continue;
        if (line.startsWith(u'[')) {
            inside = line == u'[' + group + u']';
            continue;
        }
        if (!inside) continue;
        const qsizetype eq = line.indexOf(u'=');
        if (eq <= 0) continue;
        const QString key = line.left(eq).trimmed();
        // The first value of a repeated key wins, even when the group itself appears twice. A
        // localised key keeps its brackets, as in Name[ja], for LocalName to look up.
        if (!keys.contains(key)) keys.insert(key, line.mid(eq + 1).trimmed());
    }
    return keys;
}

// Name[ll_CC], Name[ll], then Name.
QString LocalName(const QHash<QString, QString>& keys) {
    const QString locale = QLocale::system().name();
    const QString language = locale.section(u'_', 0, 0);
    for (const QString& key : {QStringLiteral("Name[%1]").arg(locale), QStringLiteral("Name[%1]").arg(language)})
        if (keys.contains(key)) return Unescape(keys.value(key));
    return Unescape(keys.value(QStringLiteral("Name")));
}

// False for an entry that is not an application, is marked Hidden or has no Exec. The last is
// tested after the fields are filled, so app may have changed even then. NoDisplay does not fail
// the entry; it is only reported through shown, which may be null.
bool ReadEntry(const QString& path, const QString& id, DesktopApp& app, bool* shown) {
    const QHash<QString, QString> keys = ReadGroup(path, QStringLiteral("Desktop Entry"));
    if (keys.value(QStringLiteral("Type")) != QLatin1String("Application")) return false;
    if (keys.value(QStringLiteral("Hidden")) == QLatin1String("true")) return false;
    app.id = id;
    app.path = path;
    app.name = LocalName(keys);
    app.exec = Unescape(keys.value(QStringLiteral("Exec")));
    app.icon = Unescape(keys.value(QStringLiteral("Icon")));
    app.mimeTypes = keys.value(QStringLiteral("MimeType")).split(u';', Qt::SkipEmptyParts);
    if (shown) *shown = keys.value(QStringLiteral("NoDisplay")) != QLatin1String("true");
    return !app.exec.isEmpty();
}

// Every application entry (shown or not), each id once.
QList<QPair<DesktopApp, bool>> AllEntries() {
    QList<QPair<DesktopApp, bool>> entries;
    QSet<QString> seen;
    for (const QString& dir : XdgDataDirs()) {
        const QString root = dir + QStringLiteral("/applications");
        QDirIterator it(root, {QStringLiteral("*.desktop")}, QDir::Files, QDirIterator::Subdirectories);
        QStringList files;
        while (it.hasNext()) files << it.next();
        // Sorting settles which of two files with one id is kept: a-b.desktop comes before
        // a/b.desktop, the same preference as in FindDesktopApp.
        files.sort();
        for (const QString& file : files) {
            const QString id = QDir(root).relativeFilePath(file).replace(u'/', u'-');
            if (seen.contains(id)) continue;
            // The id is claimed before the entry is read, so a Hidden or unusable file in a higher
            // folder also masks that id in lower ones.
            seen.insert(id);
            DesktopApp app;
            bool shown = true;
            if (ReadEntry(file, id, app, &shown)) entries.append({app, shown});
        }
    }
    return entries;
}

// The mimeapps.list files in their order of precedence, with the legacy
// defaults.list of the data folders.
QStringList MimeAppsLists() {
    QStringList desktops;
    for (const QString& d : qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(u':', Qt::SkipEmptyParts))
        desktops << d.toLower() + QStringLiteral("-mimeapps.list");
    desktops << QStringLiteral("mimeapps.list");
    QStringList files;
    // With "A:B" as the desktop, each folder gives a-mimeapps.list, b-mimeapps.list, then
    // mimeapps.list. Files that do not exist may stay in the list, since ReadGroup finds no keys
    // in them.
    for (const QString& dir : XdgConfigDirs())
        for (const QString& name : desktops) files << dir + u'/' + name;
    for (const QString& dir : XdgDataDirs()) {
        for (const QString& name : desktops) files << dir + QStringLiteral("/applications/") + name;
        files << dir + QStringLiteral("/applications/defaults.list");
    }
    return files;
}

struct ExecWord {
    QString text;
    // Set when any part of the word stood in quotes; ExpandExec then copies the whole word without
    // looking for field codes.
    bool quoted = false;
};

// Splits at spaces and tabs outside quotes; pieces that touch are joined, so a"b c"d is the one
// word ab cd. False for an unclosed quote, or for a quoted backslash before anything but a double
// quote, backtick, dollar or backslash; words may then be partly filled.
bool SplitWords(const QString& exec, QList<ExecWord>& words) {
    words.clear();
    ExecWord word;
    // any marks that a word has begun even without text, so that an empty pair of quotes yields an
    // empty word instead of vanishing.
    bool inQuote = false, any = false;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar c = exec[i];
        if (inQuote) {
            if (c == u'\\') {
                if (i + 1 >= exec.size()) return false;
                const QChar n = exec[++i];
                if (n != u'"' && n != u'`' && n != u'$' && n != u'\\') return false;
                word.text += n;
            } else if (c == u'"') {
                inQuote = false;
            } else {
                word.text += c;
            }
        } else if (c == u' ' || c == u'\t') {
            if (any) words.append(word);
            word = ExecWord{};
            any = false;
        } else if (c == u'"') {
            inQuote = true;
            word.quoted = any = true;
        } else {
            word.text += c;
            any = true;
        }
    }
    if (inQuote) return false;
    if (any) words.append(word);
    return true;
}

}  // namespace

QStringList XdgDataDirs() {
    QStringList dirs{EnvDir("XDG_DATA_HOME", QStringLiteral("/.local/share"))};
    for (const QString& d : EnvDirs("XDG_DATA_DIRS", QStringLiteral("/usr/local/share:/usr/share")))
        if (!dirs.contains(d)) dirs << d;
    return dirs;
}

QStringList XdgConfigDirs() {
    QStringList dirs{EnvDir("XDG_CONFIG_HOME", QStringLiteral("/.config"))};
    for (const QString& d : EnvDirs("XDG_CONFIG_DIRS", QStringLiteral("/etc/xdg")))
        if (!dirs.contains(d)) dirs << d;
    return dirs;
}

QList<DesktopApp> DesktopApplications() {
    QList<DesktopApp> apps;
    for (const auto& [app, shown] : AllEntries())
        if (shown) apps.append(app);
    std::stable_sort(apps.begin(), apps.end(), [](const DesktopApp& a, const DesktopApp& b) {
        return QString::localeAwareCompare(a.name, b.name) < 0;
    });
    return apps;
}

// Text with a slash is read as a path, and its bare file name becomes the id. An id is sought
// folder by folder, and the first existing file decides: if that one is Hidden or has no Exec, the
// answer is false and lower folders are not tried.
bool FindDesktopApp(const QString& idOrPath, DesktopApp& app) {
    if (idOrPath.contains(u'/')) {
        const QString clean = QDir::cleanPath(idOrPath);
        return QFile::exists(clean) && ReadEntry(clean, QFileInfo(clean).fileName(), app, nullptr);
    }
    for (const QString& dir : XdgDataDirs()) {
        // "a-b.desktop" may stand for applications/a/b.desktop.
        QString relative = idOrPath;
        for (;;) {
            const QString file = dir + QStringLiteral("/applications/") + relative;
            if (QFile::exists(file)) return ReadEntry(file, idOrPath, app, nullptr);
            // Each round turns the leftmost dash into a slash: a-b-c.desktop, then a/b-c.desktop,
            // then a/b/c.desktop. The next folder starts again from the full id.
            const qsizetype dash = relative.indexOf(u'-');
            if (dash < 0) break;
            relative[dash] = u'/';
        }
    }
    return false;
}

QList<QPair<QString, QString>> MimeExtensions() {
    struct Glob {
        int weight;
        int order;
        QString extension, type;
    };
    QList<Glob> globs;
    int order = 0;
    for (const QString& dir : XdgDataDirs()) {
        QFile globs2(dir + QStringLiteral("/mime/globs2"));
        QFile globs1(dir + QStringLiteral("/mime/globs"));
        // Lines of globs2 read weight:type:glob. The globs file has no weights, so its lines count
        // as 50, and it is opened only when globs2 cannot be.
        const bool weighted = globs2.open(QIODevice::ReadOnly | QIODevice::Text);
        QFile& f = weighted ? globs2 : globs1;
        if (!weighted && !f.open(QIODevice::ReadOnly | QIODevice::Text)) continue;
        QTextStream in(&f);
        while (!in.atEnd()) {
            const QString line = in.readLine().trimmed();
            if (line.isEmpty() || line.startsWith(u'#')) continue;
            const QStringList fields = line.split(u':');
            if (fields.size() < (weighted ? 3 : 2)) continue;
            const int weight = weighted ? fields[0].toInt() : 50;
            const QString type = fields[weighted ? 1 : 0], glob = fields[weighted ? 2 : 1];
            // Only plain suffixes pass: *.png gives .png, while *.tar.gz, a suffix with wildcards
            // and a bare "*." are dropped.
            if (!glob.startsWith(QLatin1String("*.")) || glob.size() < 3) continue;
            const QString extension = glob.mid(1).toLower();
            if (extension.mid(1).contains(QRegularExpression(QStringLiteral("[*?\\[\\].]")))) continue;
            globs.append({weight, order++, extension, type});
        }
    }
    // order runs on across the folders, so between equal weights the higher folder wins, then the
    // earlier line.
    std::stable_sort(globs.begin(), globs.end(), [](const Glob& a, const Glob& b) {
        return a.weight != b.weight ? a.weight > b.weight : a.order < b.order;
    });
    QList<QPair<QString, QString>> result;
    QSet<QString> seen;
    for (const Glob& g : globs) {
        if (seen.contains(g.extension)) continue;
        seen.insert(g.extension);
        result.append({g.extension, g.type});
    }
    std::sort(result.begin(), result.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return result;
}

// Returns the first installed default in the lists, failing that the first installed added
// association, then an entry that declares the type itself; empty when none fits. Entries with
// NoDisplay count as installed here.
QString DefaultApplicationFor(const QString& mimeType) {
    if (mimeType.isEmpty()) return QString();
    const QList<QPair<DesktopApp, bool>> entries = AllEntries();
    const auto installed = [&entries](const QString& id) {
        return std::any_of(entries.begin(), entries.end(), [&id](const auto& e) { return e.first.id == id; });
    };
    QSet<QString> removed;
    QStringList added;
    for (const QString& file : MimeAppsLists()) {
        const QStringList defaults =
            ReadGroup(file, QStringLiteral("Default Applications")).value(mimeType).split(u';', Qt::SkipEmptyParts);
        for (const QString& id : defaults)
            if (!removed.contains(id) && installed(id)) return id;
        for (const QString& id : ReadGroup(file, QStringLiteral("Added Associations")).value(mimeType).split(u';', Qt::SkipEmptyParts))
            if (!removed.contains(id) && !added.contains(id)) added << id;
        // Read after the file's own defaults and additions, so a removal blocks only lower files
        // and the final search of the entries, not what this file or a higher one added.
        for (const QString& id :
             ReadGroup(file, QStringLiteral("Removed Associations")).value(mimeType).split(u';', Qt::SkipEmptyParts))
            removed.insert(id);
    }
    // Additions wait until all lists are read, because a default in a lower file still goes before
    // them.
    for (const QString& id : added)
        if (installed(id)) return id;
    for (const auto& e : entries)
        if (e.first.mimeTypes.contains(mimeType) && !removed.contains(e.first.id)) return e.first.id;
    return QString();
}

bool SplitExecLine(const QString& exec, QStringList& words) {
    QList<ExecWord> parts;
    words.clear();
    if (!SplitWords(exec, parts)) return false;
    for (const ExecWord& w : parts) words << w.text;
    return true;
}

// The file is put in after the split, so a space in its path needs no quoting: view --in=%f with
// "/tmp/a b.png" gives the program view and the one argument "--in=/tmp/a b.png". On false,
// program is untouched but arguments has been cleared.
bool ExpandExec(const DesktopApp& app, const QString& file, QString& program, QStringList& arguments) {
    QList<ExecWord> words;
    arguments.clear();
    if (!SplitWords(app.exec, words) || words.isEmpty()) return false;
    // A relative name beginning with a dash is not taken for an option.
    const QString target = file.startsWith(u'-') ? QStringLiteral("./") + file : file;
    bool fileGiven = false;
    QStringList out;
    for (const ExecWord& w : words) {
        if (w.quoted) {
            out << w.text;
            continue;
        }
        if (w.text == QLatin1String("%f") || w.text == QLatin1String("%F") || w.text == QLatin1String("%u") ||
            w.text == QLatin1String("%U")) {
            out << target;
            fileGiven = true;
            continue;
        }
        if (w.text == QLatin1String("%i")) {
            if (!app.icon.isEmpty()) out << QStringLiteral("--icon") << app.icon;
            continue;
        }
        QString text;
        // Tells a word made only of dropped codes such as %d, which must vanish, from one left
        // empty by %c without a name, which stays as an empty argument.
        bool onlyCodes = true;
        for (qsizetype i = 0; i < w.text.size(); ++i) {
            if (w.text[i] != u'%') {
                text += w.text[i];
                onlyCodes = false;
                continue;
            }
            if (++i >= w.text.size()) return false;
            switch (w.text[i].unicode()) {
            case '%': text += u'%'; onlyCodes = false; break;
            case 'f':
            case 'u': text += target; fileGiven = true; onlyCodes = false; break;
            case 'c': text += app.name; onlyCodes = false; break;
            case 'k': text += app.path; onlyCodes = false; break;
            case 'd': case 'D': case 'n': case 'N': case 'v': case 'm': break;
            default: return false;  // %F, %U and %i stand alone; others are unknown
            }
        }
        if (!(onlyCodes && text.isEmpty())) out << text;
    }
    if (out.isEmpty() || out.first().isEmpty()) return false;
    program = out.takeFirst();
    // An Exec line without a file code still gets the file, as its last argument.
    if (!fileGiven) out << target;
    arguments = out;
    return true;
}

}  // namespace Plt
