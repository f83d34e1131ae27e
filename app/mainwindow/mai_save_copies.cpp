#include "mainwindow/mai_save_copies.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QStringList>

#include <cerrno>
#include <cstdio>

#include <sys/stat.h>
#include <unistd.h>

#include "core/utl_failed_copies.h"
#include "core/utl_write_target.h"
#include "platform/engine_path.h"
#include "platform/message_box.h"
#include "platform/vx_binding.h"
#include "vxeng_api.h"

namespace {

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

// The longest name the engine resolves when it reads a scene back (bytes):
// a picture or sound whose copy is named longer would not be found.
constexpr qsizetype kLongestName = 255;

// One line of a used-file list: its number (the image's for pictures) and
// the file's name as the engine gave it.
struct Listed {
    int32_t number = 0;
    QByteArray name;
};

// The entries of a used-file list ("%d" the count, then "%6d  name" per
// file), the names kept as the engine's bytes.
std::vector<Listed> ReadList(const QString& listFile) {
    QFile f(listFile);
    std::vector<Listed> out;
    if (!f.open(QIODevice::ReadOnly)) return out;
    QList<QByteArray> lines = f.readAll().split('\n');
    for (QByteArray& line : lines)
        if (line.endsWith('\r')) line.chop(1);
    bool ok = false;
    const int count = lines.isEmpty() ? 0 : lines.first().trimmed().toInt(&ok);
    for (int i = 1; ok && i <= count && i < lines.size(); ++i) {
        const QByteArray& line = lines[i];
        qsizetype at = 0;
        while (at < line.size() && line[at] == ' ') ++at;
        const qsizetype blank = line.indexOf(' ', at);
        if (blank < 0) continue;
        Listed entry;
        entry.number = line.mid(at, blank - at).toInt();
        entry.name = line.mid(blank + 2);
        if (!entry.name.isEmpty()) out.push_back(entry);
    }
    return out;
}

QString LastComponent(const QString& path) {
    return path.mid(qMax(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\')) + 1);
}

// A name as the copies of one folder compare it: without the case of its
// ASCII letters.
QString Compared(const QString& name) {
    QString out = name;
    for (QChar& c : out)
        if (c >= u'A' && c <= u'Z') c = QChar(c.unicode() + 32);
    return out;
}

// What tells a file from another: its device and inode; empty when the
// path leads to nothing.
QString Identity(const QString& path) {
    struct stat st {};
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &st) != 0) return QString();
    return QString::number(st.st_dev) + u':' + QString::number(st.st_ino);
}

QString Shown(const QString& path) { return QDir::toNativeSeparators(QDir::cleanPath(path)); }

}  // namespace

struct MaiSaveCopies::Folder {
    QString path;                  // with a closing '/'
    QByteArray engine;             // the engine's name of it
    QSet<QString> taken;           // names of its copies, compared
    QHash<QString, size_t> bySource;  // a file's identity -> its copy
    QStringList made;              // folders made for it, the outermost first
};

struct MaiSaveCopies::Copy {
    Folder* folder = nullptr;
    QString source;         // the file
    QString target;         // its copy
    QByteArray engineName;  // the copy's name for the engine
    bool self = false;      // the file is its own copy: nothing is written
    // The engine's name of a file gone from the disk, whose copy is written
    // from the files that carry it (its owners); empty for a file on it.
    QByteArray owned;
    bool dropped = false;   // no copy is made: the scene keeps its name
    std::unique_ptr<UtlFileBeside> staged;  // the copy, until it takes its name
    // The old file of the copy's name while the copy has that name.
    std::unique_ptr<UtlFileBeside> old;
    QByteArray real;         // where the copy's name leads (the old file)
    bool movedAway = false;  // the old file was moved to old's name, not linked
    bool committed = false;
    QByteArray placed;       // the copy that took a name no file had
};

struct MaiSaveCopies::Reference {
    int kind = 0;
    int32_t image = -1;
    QByteArray listed;  // the name the scene had
    size_t copy = 0;
    bool pointed = false;
};

MaiSaveCopies::MaiSaveCopies(QWidget* parent, int32_t parts, const QString& file)
    : parent_(parent), parts_(parts), file_(file) {}

MaiSaveCopies::~MaiSaveCopies() {
    if (!kept_) putBack();
    // The copies that took no name and the old files go before the folders
    // that were made for them.
    copies_.clear();
    if (kept_) return;
    for (auto f = folders_.rbegin(); f != folders_.rend(); ++f)
        for (auto d = (*f)->made.crbegin(); d != (*f)->made.crend(); ++d) QDir().rmdir(*d);
}

MaiSaveCopies::Result MaiSaveCopies::plan(int kind, const QString& listFile, const QString& into,
                                          const QByteArray& engineFolder) {
    Folder* folder = nullptr;
    const QString key = QDir::cleanPath(into);
    for (const auto& f : folders_)
        if (QDir::cleanPath(f->path) == key) folder = f.get();
    if (!folder) {
        folders_.push_back(std::make_unique<Folder>());
        folder = folders_.back().get();
        folder->path = into;
        folder->engine = engineFolder;
    }

    struct Entry {
        Listed listed;
        QString source, identity, name;
        bool owned = false;
    };
    std::vector<Entry> entries;
    for (const Listed& l : ReadList(listFile)) {
        Entry e{l, vxb::PathFromEngine(l.name), QString(), QString()};
        e.identity = Identity(e.source);
        // The copy is named after the name the engine knows the file by.
        e.name = vxb::FittingText(LastComponent(vxb::FromCp932(l.name)));
        // Gone from the disk: copied from the files that carry it, by
        // exactly its name (write() asks about one they do not have).
        if (e.identity.isEmpty()) {
            e.identity = QStringLiteral("owned:") + QString::fromLatin1(l.name.toHex());
            e.owned = true;
        }
        entries.push_back(e);
    }

    auto add = [&](const Entry& e, const QString& name, bool self) {
        auto copy = std::make_unique<Copy>();
        copy->folder = folder;
        copy->source = e.source;
        copy->target = folder->path + name;
        copy->engineName = folder->engine + vxb::ToCp932(name).value_or(QByteArray("_"));
        copy->self = self;
        if (e.owned) copy->owned = e.listed.name;
        folder->taken.insert(Compared(name));
        folder->bySource.insert(e.identity, copies_.size());
        copies_.push_back(std::move(copy));
    };
    // Files that lie in the folder already keep their names there.
    for (const Entry& e : entries)
        if (!folder->bySource.contains(e.identity) && !folder->taken.contains(Compared(e.name)) &&
            Identity(folder->path + e.name) == e.identity)
            add(e, e.name, true);
    for (const Entry& e : entries) {
        if (!folder->bySource.contains(e.identity)) {
            QString name = e.name;
            const qsizetype dot = name.lastIndexOf(u'.');
            const QString stem = dot < 0 ? name : name.left(dot), extension = dot < 0 ? QString() : name.mid(dot);
            for (int n = 2; folder->taken.contains(Compared(name)); ++n)
                name = stem + u'_' + QString::number(n) + extension;
            add(e, name, false);
        }
        references_.push_back({kind, e.listed.number, e.listed.name, folder->bySource.value(e.identity), false});
    }

    for (const auto& copy : copies_) {
        if (copy->engineName.size() <= kLongestName) continue;
        Plt::ShowMessage(parent_, U("確認"),
                         U("「") + Shown(copy->source) + U("」のコピー「") + Shown(copy->target) +
                             U("」は、名前が長すぎるため保存できません。") + u'\n' +
                             U("コピーの名前は、フォルダを含めて") + QString::number(kLongestName) +
                             U("バイトまでです。"),
                         Plt::MsgIcon::Warning);
        return Result::Again;
    }
    return Result::Done;
}

MaiSaveCopies::Result MaiSaveCopies::write() {
    for (const auto& f : folders_) {
        // The folders that are made here go again when the save fails.
        for (QString d = QDir::cleanPath(f->path); !d.isEmpty() && !QFileInfo::exists(d);
             d = QFileInfo(d).absolutePath()) {
            f->made.prepend(d);
            if (d == QFileInfo(d).absolutePath()) break;
        }
        errno = 0;
        if (!QDir().mkpath(f->path)) {
            Utl_WriteFailed(parent_, file_, f->path, false, errno);
            return Result::Failed;
        }
        Utl_SweepLeftTemporaries(f->path);
    }
    // The files gone from the disk that the files carrying them do not
    // have: each named, with why.
    QString lacking;
    for (const auto& copy : copies_) {
        if (copy->self) continue;
        QByteArray owned;
        int error = 0;
        if (!copy->owned.isEmpty()) {
            int32_t code = 0;
            const UtlOwned had = Utl_OwnedBytes(copy->owned, owned, &code);
            if (had != UtlOwned::Had) {
                // One the scene never had goes without a word, as a
                // carrying save goes without it.
                copy->dropped = true;
                if (had == UtlOwned::Lacking) lacking += Utl_UnreadFileLines(copy->source, ENOENT, code);
                continue;
            }
        } else {
            // Never opened when it cannot be read: a FIFO would wait for ever.
            error = Utl_ReadError(copy->source);
        }
        // A folder of the copy's name is never put aside.
        if (error == 0 && QFileInfo(copy->target).isDir()) error = EISDIR;
        QFile in(copy->source);
        if (error == 0 && copy->owned.isEmpty() && !in.open(QIODevice::ReadOnly)) error = EIO;
        if (error == 0) {
            copy->staged = std::make_unique<UtlFileBeside>(copy->target);
            if (copy->owned.isEmpty()) copy->staged->writeFrom(in);
            else copy->staged->write(owned);
            error = copy->staged->error();
            // A source that fails part way is named, not the target's disk.
            if (error != 0 && copy->staged->sourceFailed()) {
                Utl_SourceReadFailed(parent_, file_, copy->source, error);
                return Result::Failed;
            }
        }
        if (error != 0) {
            Utl_WriteFailed(parent_, file_, copy->folder->path, false, error);
            return Result::Failed;
        }
    }
    // As a save that carries its files asks: the question first, a long
    // list is read below it. Their names stay in the scene and the file.
    if (!lacking.isEmpty() &&
        Plt::ShowMessage(parent_, U("確認"),
                         U("「") + QDir::toNativeSeparators(file_) +
                             U("」と一緒にコピーする次のファイルを読み込めません。これらをコピーせずに保存しますか？\n"
                               "ファイル名はそのまま残るので、ファイルが元の場所に戻れば、また使えます。\n") +
                             lacking,
                         Plt::MsgIcon::Warning, Plt::MsgButtons::YesNo, Plt::MsgAnswer::No) != Plt::MsgAnswer::Yes)
        return Result::Failed;
    return Result::Done;
}

void MaiSaveCopies::repoint() {
    for (Reference& r : references_) {
        if (copies_[r.copy]->dropped) continue;
        const QByteArray& name = copies_[r.copy]->engineName;
        if (r.kind == 0)
            Vxi_ChangeTextureFile(parts_, r.image, name.constData());
        else
            Vxi_ChangeSoundFile(parts_, r.listed.constData(), name.constData());
        r.pointed = true;
    }
}

void MaiSaveCopies::restoreReferences() {
    for (auto r = references_.rbegin(); r != references_.rend(); ++r) {
        if (!r->pointed) continue;
        if (r->kind == 0)
            Vxi_ChangeTextureFile(parts_, r->image, r->listed.constData());
        else
            Vxi_ChangeSoundFile(parts_, copies_[r->copy]->engineName.constData(), r->listed.constData());
        r->pointed = false;
    }
}

bool MaiSaveCopies::commit(int& error, QString& folder) {
    error = 0;
    for (const auto& copy : copies_) {
        if (copy->self || copy->dropped) continue;
        folder = copy->folder->path;
        const QFileInfo there(copy->target);
        if (there.exists()) {
            // The old file is kept under a name beside it, as the files of
            // writes at work are: linked where the disk can, else moved.
            copy->real = QFile::encodeName(there.canonicalFilePath());
            copy->old = std::make_unique<UtlFileBeside>(QFile::decodeName(copy->real));
            const QByteArray aside = QFile::encodeName(copy->old->path());
            errno = 0;
            if (aside.isEmpty() || ::unlink(aside.constData()) != 0 ||
                (::link(copy->real.constData(), aside.constData()) != 0 &&
                 !(copy->movedAway = std::rename(copy->real.constData(), aside.constData()) == 0))) {
                error = copy->old->error() != 0 ? copy->old->error() : (errno != 0 ? errno : EIO);
                putBack();
                return false;
            }
            copy->old->hold();
        }
        if (!copy->staged->commit(error)) {
            if (copy->movedAway) std::rename(QFile::encodeName(copy->old->path()).constData(), copy->real.constData());
            copy->movedAway = false;
            putBack();
            return false;
        }
        copy->committed = true;
        if (!copy->old) copy->placed = QFile::encodeName(QFileInfo(copy->target).canonicalFilePath());
    }
    return true;
}

void MaiSaveCopies::putBack() {
    for (auto c = copies_.rbegin(); c != copies_.rend(); ++c) {
        Copy& copy = **c;
        if (!copy.committed) continue;
        if (copy.old)
            std::rename(QFile::encodeName(copy.old->path()).constData(), copy.real.constData());
        else if (!copy.placed.isEmpty())
            ::unlink(copy.placed.constData());
        copy.committed = false;
    }
    restoreReferences();
}

void MaiSaveCopies::keep() { kept_ = true; }
