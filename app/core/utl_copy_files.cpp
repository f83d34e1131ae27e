#include "core/utl_copy_files.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QStringList>

#include <cerrno>
#include <optional>

#include "core/utl_write_target.h"
#include "platform/vx_binding.h"
#include "platform/message_box.h"

bool Utl_CopyFileWhole(const QString& source, const QString& target, bool* sourceFailed) {
    if (sourceFailed) *sourceFailed = false;
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        if (sourceFailed) *sourceFailed = true;
        errno = EIO;
        return false;
    }
    const int error = Utl_WriteFileFrom(in, target, sourceFailed);
    errno = error;
    return error == 0;
}

namespace {

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

// The lines of a list file the engine wrote (CP932 text), without their
// line ends; nothing when it cannot be read.
std::optional<QStringList> ReadList(const QString& listFile) {
    QFile f(listFile);
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    QStringList lines;
    for (const QByteArray& raw : f.readAll().split('\n')) {
        QByteArray line = raw;
        if (line.endsWith('\r')) line.chop(1);
        lines.append(vxb::FromCp932(line));
    }
    return lines;
}

// The entry count of the first line; nothing when it is not a number.
std::optional<int> Count(const QStringList& lines) {
    if (lines.isEmpty()) return std::nullopt;
    bool ok = false;
    const int n = lines.first().trimmed().toInt(&ok);
    if (!ok || n < 0) return std::nullopt;
    return n;
}

QString BaseName(const QString& path) {
    const qsizetype at = qMax(path.lastIndexOf(u'\\'), path.lastIndexOf(u'/'));
    return path.mid(at + 1);
}

QString InFolder(const QString& folder, const QString& name) {
    QString f = folder;
    if (!f.endsWith(u'/') && !f.endsWith(u'\\')) f += u'/';
    return f + name;
}

// The target folder, made when the first file goes into it: a folder that
// receives nothing is not made.
bool MadeFolder(const QString& folder) { return QFileInfo(folder).isDir() || QDir().mkpath(folder); }

// Copies over the target; false when the copy failed (`sourceFailed` set
// when it was the source that could not be read).
bool CopyOver(const QString& source, const QString& target, bool& sourceFailed) {
    sourceFailed = false;
    if (QFileInfo(source).absoluteFilePath() == QFileInfo(target).absoluteFilePath()) return true;
    return Utl_CopyFileWhole(source, target, &sourceFailed);
}

// Reads the quoted field that begins at line[i] (its opening '"'): a '"'
// written twice within it stands for one, a '"' followed by two
// hexadecimal digits for the character of that code (a line break); `i` is
// left behind the closing quote. False when the field is not closed.
bool ReadQuoted(const QString& line, qsizetype& i, QString& field) {
    auto hex = [&line](qsizetype at) {
        if (at >= line.size()) return false;
        const char16_t c = line[at].unicode();
        return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f');
    };
    field.clear();
    for (++i; i < line.size(); ++i) {
        const QChar c = line[i];
        if (c != u'"') {
            field += c;
        } else if (i + 1 < line.size() && line[i + 1] == u'"') {
            field += c;
            ++i;
        } else if (hex(i + 1) && hex(i + 2)) {
            field += QChar(char16_t(line.mid(i + 1, 2).toUShort(nullptr, 16)));
            i += 2;
        } else {
            ++i;
            return true;
        }
    }
    return false;
}

// The fields of a line of quoted fields separated by blanks.
QStringList QuotedFields(const QString& line) {
    QStringList fields;
    qsizetype i = 0;
    while (i < line.size()) {
        while (i < line.size() && line[i] == u' ') ++i;
        if (i >= line.size()) break;
        if (line[i] == u'"') {
            QString field;
            const bool closed = ReadQuoted(line, i, field);
            fields.append(field);
            if (!closed) break;
        } else {
            qsizetype end = line.indexOf(u',', i);
            if (end < 0) end = line.size();
            fields.append(line.mid(i, end - i).trimmed());
            i = end;
        }
        while (i < line.size() && (line[i] == u' ' || line[i] == u',')) ++i;
    }
    return fields;
}

void ReportMissing(const QString& missing) {
    if (missing.isEmpty()) return;
    Plt::ShowMessage(nullptr, U("ファイルのコピー"), U("以下のファイルが見付かりません。\n") + missing,
                     Plt::MsgIcon::Critical);
}

QString MissingLine(const QString& name) { return U("    「") + name + U("」\n"); }

bool SaveAs(QImage image, const QString& target, const char* format) {
    if (image.isNull()) {
        errno = EIO;
        return false;
    }
    if (qstrcmp(format, "JPEG") == 0) image = image.convertToFormat(QImage::Format_RGB32);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (!writer.write(image)) {
        errno = EIO;
        return false;
    }
    const int error = Utl_WriteFileWhole(target, bytes);
    errno = error;
    return error == 0;
}

}  // namespace

bool Utl_ConvertToJpeg(const QString& source, const QString& target) { return SaveAs(QImage(source), target, "JPEG"); }

bool Utl_ConvertToPng(const QString& source, const QString& target, int32_t) {
    return SaveAs(QImage(source), target, "PNG");
}

bool Utl_ConvertToJpeg(const QByteArray& picture, const QString& target) {
    return SaveAs(QImage::fromData(picture), target, "JPEG");
}

bool Utl_ConvertToPng(const QByteArray& picture, const QString& target) {
    return SaveAs(QImage::fromData(picture), target, "PNG");
}

bool Utl_CopyOwnedFile(const QString& file, const QString& target, int32_t mode, UtlFailedCopies& failed) {
    QByteArray bytes;
    if (QFileInfo::exists(file) || QFileInfo(file).isSymLink() || Utl_OwnedBytes(file, bytes) != UtlOwned::Had)
        return false;
    const QString folder = QFileInfo(target).absolutePath();
    errno = 0;
    const bool ok = MadeFolder(folder) && (mode == 0   ? Utl_ConvertToJpeg(bytes, target)
                                           : mode == 3 ? Utl_ConvertToPng(bytes, target)
                                                       : Utl_WriteFileWhole(target, bytes) == 0);
    if (!ok) {
        const int reason = errno != 0 ? errno : EIO;
        failed.append({file, UtlFailedCopy::Unwritten, Utl_CopyWriteError(reason, file, target), folder});
    }
    return true;
}

namespace {

// One entry of a used-file list: the file and the name of its copy; or a
// file that was found nowhere (`missing`, no copy).
struct ListedFile {
    QString path;
    QString copy;
    bool missing = false;
};

// The entry of a line: "%6d  path" (the number, two blanks, the path, which
// may hold blanks and commas of its own), copied under the path's own name;
// "\"path\" \"copy\"", quoted as ReadQuoted reads them; or "\"name\"", a
// file the engine found nowhere. Nothing when the line is none of these, or
// names a copy that is no plain file name.
std::optional<ListedFile> ListedEntry(const QString& line) {
    if (!line.startsWith(u'"')) {
        const QString entry = line.trimmed();
        const qsizetype blank = entry.indexOf(u' ');
        const QString path = blank < 0 ? QString() : entry.mid(blank + 2);
        return ListedFile{path, BaseName(path)};
    }
    QStringList fields;
    for (qsizetype i = 0; i < line.size();) {
        if (line[i] == u' ') {
            ++i;
            continue;
        }
        QString field;
        if (line[i] != u'"' || !ReadQuoted(line, i, field)) return std::nullopt;
        fields << field;
    }
    if (fields.size() == 1) return ListedFile{fields[0], QString(), true};
    if (fields.size() != 2) return std::nullopt;
    const QString& copy = fields[1];
    if (copy.isEmpty() || copy == QLatin1String(".") || copy == QLatin1String("..") || copy.contains(u'/') ||
        copy.contains(u'\\'))
        return std::nullopt;
    return ListedFile{fields[0], copy};
}

}  // namespace

QStringList Utl_ListedFiles(const QString& listFile) {
    const std::optional<QStringList> lines = ReadList(listFile);
    const std::optional<int> count = lines ? Count(*lines) : std::nullopt;
    QStringList out;
    for (int i = 1; count && i <= *count && i < lines->size(); ++i) {
        const std::optional<ListedFile> entry = ListedEntry(lines->at(i));
        out << (entry ? entry->path : QString());
    }
    return out;
}

int32_t Utl_CopyFiles(const QString& folder, const QString& listFile, UtlFailedCopies* failed, UtlFailedCopy* stopped) {
    const std::optional<QStringList> lines = ReadList(listFile);
    const std::optional<int> count = lines ? Count(*lines) : std::nullopt;
    if (!count) return -1;
    QString missing;
    bool copied = true;
    for (int i = 1; i <= *count; ++i) {
        if (i >= lines->size()) return -1;
        const std::optional<ListedFile> entry = ListedEntry(lines->at(i));
        if (!entry) return -1;
        const QString name = BaseName(entry->path);
        // Gone from the disk: from the files that carry it, by exactly its
        // name.
        if (UtlFailedCopies lost; failed && !entry->missing && !entry->path.isEmpty() &&
                                  Utl_CopyOwnedFile(entry->path, InFolder(folder, entry->copy), -1, lost)) {
            copied = copied && lost.isEmpty();
            failed->append(lost);
            continue;
        }
        // A file the engine found nowhere is named, never looked for here:
        // a file of its name elsewhere is not the one it was given.
        if (entry->path.isEmpty() || entry->missing || !QFileInfo::exists(entry->path)) {
            if (failed && !entry->path.isEmpty())
                failed->append({entry->path, entry->missing ? UtlFailedCopy::Unfound : UtlFailedCopy::Unreadable, ENOENT, {}});
            else missing += MissingLine(name.isEmpty() ? lines->at(i).trimmed() : name);
            continue;
        }
        // Never opened when it cannot be read: a FIFO would wait for ever.
        if (const int error = Utl_ReadError(entry->path); error != 0) {
            if (!failed) {
                if (stopped) *stopped = {entry->path, UtlFailedCopy::Unreadable, error, {}};
                errno = error;
                return -1;
            }
            failed->append({entry->path, UtlFailedCopy::Unreadable, error, {}});
            copied = false;
            continue;
        }
        const QString target = InFolder(folder, entry->copy);
        errno = 0;
        bool unread = false;
        if (!MadeFolder(folder) || !CopyOver(entry->path, target, unread)) {
            const int reason = errno != 0 ? errno : EIO;
            const UtlFailedCopy copy =
                unread ? UtlFailedCopy{entry->path, UtlFailedCopy::Unreadable, reason, {}}
                       : UtlFailedCopy{entry->path, UtlFailedCopy::Unwritten,
                                       Utl_CopyWriteError(reason, entry->path, target), folder};
            if (!failed) {
                if (stopped) *stopped = copy;
                errno = reason;
                return -1;
            }
            failed->append(copy);
            copied = false;
        }
    }
    ReportMissing(missing);
    return copied ? 1 : -1;
}

QString Utl_ConvertedImageName(const QString& name, int32_t mode) {
    static const char* const kExtensions[4] = {".jpg", ".bmp", ".gif", ".png"};
    const QString last = BaseName(name);
    const qsizetype dot = last.lastIndexOf(u'.');
    return (dot < 0 ? last : last.left(dot)) + QLatin1String(mode >= 0 && mode < 4 ? kExtensions[mode] : "");
}

QString Utl_QuotableName(QString name) {
    for (QChar& c : name)
        if (c == u'"' || c.unicode() < 0x20 || c.unicode() == 0x7F) c = u'_';
    return name;
}

int32_t Utl_CopyImageFiles(const QString& folder, const QString& listFile, int32_t mode, UtlFailedCopies* failed) {
    static const char* const kExtensions[4] = {".jpg", ".bmp", ".gif", ".png"};
    const std::optional<QStringList> lines = ReadList(listFile);
    const std::optional<int> count = lines ? Count(*lines) : std::nullopt;
    if (!count || mode < 0 || mode > 3) return -1;
    // A line that cannot be read or a copy that fails is passed over: the
    // others are still copied.
    QString missing;
    bool anyFailed = false;
    int error = 0;
    for (int i = 1; i <= *count; ++i) {
        if (i >= lines->size()) {
            anyFailed = true;
            break;
        }
        const QStringList fields = QuotedFields(lines->at(i));
        if (fields.size() < 3) {
            anyFailed = true;
            continue;
        }
        const QString& source = fields[0];
        const int32_t sizeCode = fields[1].toInt();
        const QString& newName = fields[2];
        const QString target = InFolder(folder, Utl_ConvertedImageName(newName != source ? newName : source, mode));
        int kind = -1;
        const QString lower = source.toLower();
        for (int k = 0; k < 4 && kind < 0; ++k)
            if (lower.contains(QLatin1String(kExtensions[k]))) kind = k;
        // Gone from the disk: from the files that carry it, by exactly its
        // name, converted as a file on the disk would be.
        if (UtlFailedCopies lost;
            failed && Utl_CopyOwnedFile(source, target, kind != mode && (mode == 0 || mode == 3) ? mode : -1, lost)) {
            anyFailed = anyFailed || !lost.isEmpty();
            failed->append(lost);
            continue;
        }
        if (!QFileInfo::exists(source)) {
            if (failed) failed->append({source, UtlFailedCopy::Unreadable, ENOENT, {}});
            else missing += MissingLine(source);
            continue;
        }
        // Never opened when it cannot be read: a FIFO would wait for ever.
        if (const int unreadable = Utl_ReadError(source); unreadable != 0) {
            if (failed) failed->append({source, UtlFailedCopy::Unreadable, unreadable, {}});
            anyFailed = true;
            continue;
        }
        errno = 0;
        bool unread = false;
        const bool ok = MadeFolder(folder) && (kind == mode   ? CopyOver(source, target, unread)
                                               : mode == 3   ? Utl_ConvertToPng(source, target, sizeCode)
                                               : mode == 0   ? Utl_ConvertToJpeg(source, target)
                                                             : CopyOver(source, target, unread));
        if (!ok) {
            const int reason = errno != 0 ? errno : EIO;
            anyFailed = true;
            if (error == 0) error = reason;
            if (failed && unread) failed->append({source, UtlFailedCopy::Unreadable, reason, {}});
            else if (failed)
                failed->append({source, UtlFailedCopy::Unwritten, Utl_CopyWriteError(reason, source, target), folder});
        }
    }
    ReportMissing(missing);
    errno = error;
    return anyFailed ? -1 : 1;
}
