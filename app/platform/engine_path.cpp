#include "platform/engine_path.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStringList>

#include <cerrno>
#include <cstdlib>
#include <memory>

#include <dirent.h>
#include <unistd.h>

#include "platform/run_folder.h"
#include "platform/vx_binding.h"
#include "vxeng_api.h"

namespace vxb {

namespace {

// True when the engine takes `text` as it is: CP932 holds it (and gives
// back the same characters) and no backslash is in it.
bool Fits(const QString& text) {
    if (text.contains(u'\\')) return false;
    const auto bytes = ToCp932(text);
    return bytes && FromCp932(*bytes) == text;
}

// The private folder of the aliases and the aliases made in it: the name
// of each (a number, with the extension of a file) for the path it leads to.
struct AliasFolder {
    std::unique_ptr<Plt::RunFolder> folder;
    QString root;  // without a closing '/'
    QHash<QString, QString> byPath;
    QHash<QString, QString> byName;
    int next = 1;

    ~AliasFolder() { remove(); }

    bool make() {
        if (!root.isEmpty()) return true;
        const QString base = EngineTempFolder();
        if (base.isEmpty()) return false;
        auto made = std::make_unique<Plt::RunFolder>(base, QString::fromLatin1(kAliasFolderPrefix));
        if (!made->isValid()) return false;
        folder = std::move(made);
        root = folder->path();
        return true;
    }

    // The links go, then the folder: nothing a link leads to is ever
    // followed.
    void remove() {
        if (root.isEmpty()) return;
        for (auto it = byName.cbegin(); it != byName.cend(); ++it)
            ::unlink(QFile::encodeName(root + u'/' + it.key()).constData());
        folder.reset();
        root.clear();
        byPath.clear();
        byName.clear();
    }

    // A folder removed from under the run (a cleaner of the temporary
    // folder) is made again under its name with every link in it: the
    // engine keeps the names it was given. When that cannot be, the aliases
    // start anew.
    void restore() {
        if (root.isEmpty() || folder->present()) return;
        if (folder->makeAgain()) {
            // A link that cannot be made again leaves its name unresolved,
            // as a path that went away would.
            for (auto it = byName.cbegin(); it != byName.cend(); ++it) {
                const std::optional<QByteArray> target = LocalName(it.value());
                if (target && ::symlink(target->constData(), QFile::encodeName(root + u'/' + it.key()).constData()) != 0)
                    continue;
            }
            return;
        }
        folder->abandon();
        folder.reset();
        root.clear();
        byPath.clear();
        byName.clear();
    }

    // The alias of `path` (absolute, clean), made when there is none yet.
    QString aliasOf(const QString& path) {
        restore();
        if (auto it = byPath.constFind(path); it != byPath.constEnd()) return root + u'/' + it.value();
        // The link leads to the bytes that name the path.
        const std::optional<QByteArray> target = LocalName(path);
        if (!target || !make()) return QString();
        // A file keeps its extension (readers and writers go by it) when
        // the engine can take it.
        const QString last = path.section(u'/', -1);
        const qsizetype dot = last.lastIndexOf(u'.');
        QString extension = dot > 0 ? last.mid(dot) : QString();
        if (extension.size() > 8 || !Fits(extension)) extension.clear();
        for (int tries = 0; tries < 1000; ++tries) {
            const QString name = QString::number(next++) + extension;
            const QByteArray link = QFile::encodeName(root + u'/' + name);
            if (::symlink(target->constData(), link.constData()) == 0) {
                byPath.insert(path, name);
                byName.insert(name, path);
                return root + u'/' + name;
            }
            if (errno != EEXIST) return QString();
        }
        return QString();
    }
};

AliasFolder& Aliases() {
    static AliasFolder folder;
    return folder;
}

bool IsSeparator(QChar c) { return c == u'/' || c == u'\\'; }

}  // namespace

QString FittingText(const QString& text) {
    if (Fits(text)) return text;
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const qsizetype n = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QString one = text.mid(i, n);
        i += n - 1;
        if (Fits(one)) {
            out += one;
            continue;
        }
        QString kept;
        for (QChar c : one.normalized(QString::NormalizationForm_KD))
            if (!c.isMark() && !c.isSurrogate() && Fits(QString(c))) kept += c;
        out += kept.isEmpty() ? QStringLiteral("_") : kept;
    }
    return out;
}

std::optional<QByteArray> LocalName(const QString& path, int* matches) {
    constexpr QChar kReplacement(0xFFFD);
    if (matches) *matches = 1;
    if (!path.contains(kReplacement)) return QFile::encodeName(path);
    const QStringList parts = QDir::cleanPath(QFileInfo(path).absoluteFilePath()).split(u'/');
    QByteArray bytes;
    for (qsizetype i = 1; i < parts.size(); ++i) {
        QByteArray part = QFile::encodeName(parts[i]);
        if (parts[i].contains(kReplacement)) {
            int found = 0;
            if (DIR* folder = ::opendir(bytes.isEmpty() ? "/" : bytes.constData())) {
                while (const dirent* entry = ::readdir(folder)) {
                    const QByteArray name(entry->d_name);
                    if (QFile::decodeName(name) != parts[i]) continue;
                    part = name;
                    ++found;
                }
                ::closedir(folder);
            }
            if (matches) *matches = found;
            if (found != 1) return std::nullopt;
        }
        bytes += '/' + part;
    }
    if (bytes.isEmpty()) bytes = "/";
    if (path.endsWith(u'/') && !bytes.endsWith('/')) bytes += '/';
    return bytes;
}

QString UnfitCharacter(const QString& text) {
    if (Fits(text)) return QString();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const qsizetype n = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QString one = text.mid(i, n);
        if (!Fits(one)) return one;
        i += n - 1;
    }
    return QString();
}

QString EngineTempFolder(int* error) {
    // The engine's rule, which its own temporary files follow.
    EngineString folder;
    int32_t why = 0;
    const bool found = Vxi_GetTemporaryFolder(folder.out(), &why) == 0;
    if (error) *error = found ? 0 : why;
    return found ? FromCp932(folder.bytes()) : QString();
}

EnginePath::EnginePath(const QString& path) {
    if (Fits(path)) {
        bytes_ = *ToCp932(path);
        ok_ = true;
        return;
    }
    // The alias leads to the path up to its last component the engine
    // cannot take; what follows it goes over as it is.
    const bool closingSeparator = path.endsWith(u'/');
    const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    const QStringList parts = absolute.split(u'/');
    qsizetype last = parts.size() - 1;
    while (last > 0 && Fits(parts[last])) --last;
    const QString aliased = parts.mid(0, last + 1).join(u'/');
    QString name = Aliases().aliasOf(aliased);
    if (name.isEmpty()) return;
    for (qsizetype i = last + 1; i < parts.size(); ++i) name += u'/' + parts[i];
    if (closingSeparator) name += u'/';
    const auto bytes = ToCp932(name);
    if (!bytes) return;
    bytes_ = *bytes;
    ok_ = aliased_ = true;
}

QString PathFromEngine(const QByteArray& name) { return RealPathsIn(FromCp932(name)); }

QString RealPathsIn(const QString& text) {
    const AliasFolder& a = Aliases();
    if (a.root.isEmpty() || !text.contains(a.root)) return text;
    // A name in a text runs to the end of its line or to a closing quote.
    const auto ends = [](QChar c) { return c == u'\n' || c == u'\r' || c == u'"' || c == u'\u300D'; };
    QString out;
    qsizetype from = 0;
    for (qsizetype at = text.indexOf(a.root); at >= 0; at = text.indexOf(a.root, from)) {
        out += text.mid(from, at - from);
        const qsizetype start = at + a.root.size() + 1;
        qsizetype stop = start;
        while (stop < text.size() && !IsSeparator(text[stop]) && !ends(text[stop])) ++stop;
        const auto it = start <= text.size() && IsSeparator(text[start - 1])
                            ? a.byName.constFind(text.mid(start, stop - start))
                            : a.byName.constEnd();
        if (it == a.byName.constEnd()) {
            out += a.root;
            from = at + a.root.size();
            continue;
        }
        out += it.value();
        // The rest of the name follows with this system's separators.
        for (from = stop; from < text.size() && !ends(text[from]); ++from)
            out += text[from] == u'\\' ? QChar(u'/') : text[from];
    }
    out += text.mid(from);
    return out;
}

bool IsAliasName(const QString& path) {
    const AliasFolder& a = Aliases();
    return !a.root.isEmpty() && path.startsWith(a.root) && path.size() > a.root.size() &&
           IsSeparator(path[a.root.size()]);
}

void RestoreAliases() { Aliases().restore(); }

void RemoveAliases() { Aliases().remove(); }

}  // namespace vxb
