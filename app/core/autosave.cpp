#include "core/autosave.h"

#include <QAction>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QStandardPaths>

#include <utility>

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

#include "core/mai_shell.h"
#include "core/set_settings.h"
#include "core/set_store.h"
#include "core/utl_write_target.h"
#include "platform/message_box.h"
#include "platform/clock.h"
#include "platform/status_sink.h"

using setstore::IndexedName;
using setstore::TrimBlanks;

namespace {

constexpr int kGenerations = 3;

void BusyCursor() {
    if (qGuiApp) QGuiApplication::setOverrideCursor(Qt::WaitCursor);
}

void NormalCursor() {
    if (qGuiApp) QGuiApplication::restoreOverrideCursor();
}

bool SameFile(const QString& a, const QString& b) {
    return !a.isEmpty() && !b.isEmpty() && QFileInfo(a).absoluteFilePath() == QFileInfo(b).absoluteFilePath();
}

// Only a copy this program made is ever deleted: a file named like one, in
// the auto-save or the recovery folder, and not one that a live entry still
// names.
bool IsOwnCopy(const QString& path, const QStringList& live) {
    static const QRegularExpression kName(QStringLiteral("^~qvtmp[0-9]+(-[0-9]+)?$"));
    const QFileInfo info(path);
    if (path.isEmpty() || !kName.match(info.fileName()).hasMatch() || !info.isFile()) return false;
    const QString in = QDir(info.absolutePath()).canonicalPath();
    const bool ours = in == QDir(Utl_AutoSaveDir()).canonicalPath() || in == QDir(Utl_RecoveryDir()).canonicalPath();
    if (in.isEmpty() || !ours) return false;
    for (const QString& other : live)
        if (SameFile(path, other)) return false;
    return true;
}

}  // namespace

AutoSaveState& AutoSave() {
    static AutoSaveState state;
    return state;
}

void Utl_SetAutoSaveHooks(AutoSaveHooks hooks) { AutoSave().hooks = std::move(hooks); }

QString Utl_AutoSaveDir() {
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return base.isEmpty() ? QString() : base + QStringLiteral("/domora2/autosave/");
}

QString Utl_RecoveryDir() {
    QString base = qEnvironmentVariable("XDG_STATE_HOME");
    if (!QDir::isAbsolutePath(base)) base = QDir::homePath() + QStringLiteral("/.local/state");
    return QDir::cleanPath(base) + QStringLiteral("/domora2/recovery/");
}

QString Utl_AutoSaveFileName(const QDateTime& moment) {
    const qint64 day = QDate(1899, 12, 30).daysTo(moment.date());
    const int seconds = QTime(0, 0).secsTo(moment.time());
    return QStringLiteral("~qvtmp") + QString::number(day) + QString::number(seconds);
}

QString Utl_AutoSaveCaption(const QString& date, const QString& time) {
    return QStringLiteral("自動保存（") + date + u' ' + time + QStringLiteral("）");
}

namespace {

// A name in `folder` that no other copy has, for a copy made at `moment`:
// the copy's file name of that second or, where a copy of the same second
// is there (another program's, or an earlier one of this), that name with
// "-2", "-3", ... The empty file made under it holds the name for this copy
// until the copy is written over it. Empty when no file can be made there:
// `error` says why.
QString ClaimCopyName(const QString& folder, const QDateTime& moment, int& error) {
    const QString base = folder + Utl_AutoSaveFileName(moment);
    for (int n = 1; n <= 9999; ++n) {
        const QString path = n == 1 ? base : base + u'-' + QString::number(n);
        const int fd =
            ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd >= 0) {
            ::close(fd);
            return path;
        }
        if (errno != EEXIST) {
            error = errno;
            return QString();
        }
    }
    error = EEXIST;
    return QString();
}

// One moment, cut to whole seconds, for a copy's name and texts alike.
struct CopyMoment {
    QDateTime now;
    QString dateText, timeText;
    CopyMoment() : now(Plt::TheClock().now()) {
        now.setTime(QTime(now.time().hour(), now.time().minute(), now.time().second()));
        dateText = now.date().toString(QStringLiteral("yyyy/MM/dd"));
        timeText = now.time().toString(QStringLiteral("HH:mm:ss"));
    }
};

// Writes a copy of the scene into `folder` under a name of its own, with a
// comment of `kind` and the moment; its path, or empty when it could not be
// written (nothing is left of it then): `tried` names the file (empty when
// there is no folder) and `why` says why. With `lacking`, the copy is
// written without the files it cannot carry, which `lacking` names.
QString WriteCopy(const QString& folder, const CopyMoment& at, const QString& kind, QString& tried, QString& why,
                  QString* lacking) {
    tried.clear();
    why.clear();
    if (folder.isEmpty()) return QString();
    tried = folder + Utl_AutoSaveFileName(at.now);
    errno = 0;
    if (!QDir().mkpath(folder)) {
        // Something else than a folder in its place: there is no folder.
        const int error = QFileInfo(folder).exists() || errno == EEXIST ? ENOTDIR : errno;
        why = Utl_WriteFailureCause(QDir::cleanPath(folder), false, error);
        return QString();
    }
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    int error = 0;
    const QString path = ClaimCopyName(folder, at.now, error);
    if (path.isEmpty()) {
        why = Utl_WriteFailureCause(QDir::cleanPath(folder), false, error);
        return QString();
    }
    tried = path;
    const QString comment = kind + QStringLiteral("  (") + at.dateText + u' ' + at.timeText + u')';
    if (AutoSave().hooks.saveScene(path, comment, why, lacking) != 0) {
        QFile::remove(path);
        if (why.isEmpty()) why = Utl_WriteFailureCause(QDir::cleanPath(folder), false, 0);
        return QString();
    }
    return path;
}

// Caption and visibility of the File menu's copy item `from` onto item
// `to`.
void MoveMenuItem(QAction* from, QAction* to) {
    if (!from || !to) return;
    const QString caption = from->text();
    Set_ShowFileMenuItem(to, from->isVisible(), &caption);
}

// Puts the copy `path` at the head of the list ("Files" "AutoSaveFile0"...),
// the oldest copy going. With `onScreen` the File menu's entries move down
// with the list (its own entry stays hidden); without, no window is
// touched.
void ListCopy(const QString& path, const CopyMoment& at, bool onScreen) {
    setstore::Key key("Files");
    const SetFileMenuItems& menus = Set_State().menus;
    QStringList live{path};
    for (int i = 0; i < kGenerations - 1; ++i) live << key.path(IndexedName("AutoSaveFile", i));
    for (int i = kGenerations - 1; i >= 0; --i) {
        if (!key.has(IndexedName("AutoSaveDate", i))) continue;
        if (i == kGenerations - 1) {
            const QString oldest = key.path(IndexedName("AutoSaveFile", i));
            if (IsOwnCopy(oldest, live)) QFile::remove(oldest);
            continue;
        }
        for (const char* stem : {"AutoSaveDate", "AutoSaveTime", "AutoSaveFile"})
            key.setBytes(IndexedName(stem, i + 1), TrimBlanks(key.bytes(IndexedName(stem, i))));
        if (onScreen) MoveMenuItem(menus.AutoSaveFile[i], menus.AutoSaveFile[i + 1]);
    }
    if (onScreen) {
        Set_ShowFileMenuItem(menus.AutoSaveFile[0], false);
        if (menus.separatorAFile && !(menus.AutoSaveFile[2] && menus.AutoSaveFile[2]->isVisible()))
            menus.separatorAFile->setVisible(false);
    }
    key.setText("AutoSaveDate0", at.dateText);
    key.setText("AutoSaveTime0", at.timeText);
    key.setPath("AutoSaveFile0", path);
}

// Takes the copy `path` out of the list and off the disk (only a copy this
// program made goes); the later entries move up. With `onScreen` the File
// menu's entries move with them.
void DropListedCopy(const QString& path, bool onScreen) {
    setstore::Key key("Files");
    const SetFileMenuItems& menus = Set_State().menus;
    int at = -1;
    for (int i = 0; i < kGenerations && at < 0; ++i)
        if (key.has(IndexedName("AutoSaveDate", i)) && SameFile(key.path(IndexedName("AutoSaveFile", i)), path))
            at = i;
    if (IsOwnCopy(path, {})) QFile::remove(path);
    if (at < 0) return;
    int last = at;
    for (int i = at + 1; i < kGenerations && key.has(IndexedName("AutoSaveDate", i)); ++i) {
        for (const char* stem : {"AutoSaveDate", "AutoSaveTime", "AutoSaveFile"})
            key.setBytes(IndexedName(stem, i - 1), key.bytes(IndexedName(stem, i)));
        if (onScreen) MoveMenuItem(menus.AutoSaveFile[i], menus.AutoSaveFile[i - 1]);
        last = i;
    }
    for (const char* stem : {"AutoSaveDate", "AutoSaveTime", "AutoSaveFile"}) key.remove(IndexedName(stem, last));
    if (!onScreen) return;
    Set_ShowFileMenuItem(menus.AutoSaveFile[last], false);
    bool anyShown = false;
    for (QAction* item : menus.AutoSaveFile) anyShown = anyShown || (item && item->isVisible());
    if (menus.separatorAFile && !anyShown) menus.separatorAFile->setVisible(false);
}

// Writes a copy of the scene into the auto-save folder as the newest
// generation of the list; its path, or empty when it could not be written
// (nothing changed then): `tried` names the file (empty when there is no
// folder for the copies) and `why` says why. With `lacking`, the copy is
// written without the files it cannot carry, which `lacking` names. Without
// `onScreen` no window is touched (the File menu's entries and the status
// bar stay as they are).
QString SaveCopy(const QString& kind, QString& tried, QString& why, QString* lacking = nullptr,
                 bool onScreen = true) {
    const CopyMoment at;
    const QString path = WriteCopy(Utl_AutoSaveDir(), at, kind, tried, why, lacking);
    if (path.isEmpty()) return path;
    ListCopy(path, at, onScreen);
    if (onScreen) {
        // A copy without some files says so.
        QString lacks = lacking ? *lacking : QString();
        lacks.replace(u'\n', u' ');
        Plt::ShowStatusMessage(QStringLiteral("自動保存しました[") + at.dateText + u' ' + at.timeText + u']' +
                               (lacks.isEmpty() ? QString() : QStringLiteral("（埋め込めなかったファイルがあります）") + lacks));
    }
    return path;
}

}  // namespace

namespace {

// The document has changes an auto-saved copy can take.
bool ModifiedForCopy() {
    const AutoSaveState& st = AutoSave();
    return st.hooks.docModified && st.hooks.docModified() && st.hooks.saveScene;
}

// The auto-saved copy of the document, as the newest of the list, written
// without the files it cannot carry, which `lacking` names (empty when it
// carries all); true when it was written (the count starts anew).
bool SaveAutoCopy(QString& tried, QString& why, bool onScreen, QString& lacking) {
    AutoSaveState& st = AutoSave();
    if (SaveCopy(QStringLiteral("自動保存ファイル"), tried, why, &lacking, onScreen).isEmpty()) return false;
    st.g_autoSaveMinutes = 0;
    st.g_autoSaveDue = 0;
    st.toldFailure.clear();
    return true;
}

}  // namespace

void Utl_AutoSave() {
    AutoSaveState& st = AutoSave();
    if (!ModifiedForCopy() || st.g_autoSaveDue == 0) return;

    Plt::ShowStatusMessage(QStringLiteral("自動保存中．．．しばらくお待ちください。"));
    BusyCursor();
    QString tried, why, lacking;
    const bool saved = SaveAutoCopy(tried, why, true, lacking);
    NormalCursor();
    if (saved) {
        // A copy without some files: told once while they are the same,
        // then in the status bar only.
        if (lacking.isEmpty() || lacking == st.toldLacking) {
            if (lacking.isEmpty()) st.toldLacking.clear();
            return;
        }
        st.toldLacking = lacking;
        Plt::ShowMessage(Mai_Window(), QStringLiteral("自動保存"),
                         QStringLiteral("自動保存ファイル「") + QDir::toNativeSeparators(tried) +
                             QStringLiteral("」を保存しました。\n") + lacking + u'\n' +
                             QStringLiteral("これらのファイルは埋め込まずに保存しました。それらが戻るまで、"
                                            "自動保存ファイルに含まれないことはステータスバーでお知らせします。"),
                         Plt::MsgIcon::Warning);
        return;
    }
    // The save stays due and is tried again at the next call. The user is
    // stopped once for a cause; while it lasts, the status bar tells.
    QString line = why;
    line.replace(u'\n', u' ');
    Plt::ShowStatusMessage(QStringLiteral("自動保存できませんでした。") + line);
    if (why == st.toldFailure) return;
    st.toldFailure = why;
    const QString head = tried.isEmpty() ? QStringLiteral("自動保存できませんでした。")
                                         : QStringLiteral("自動保存ファイル「") + QDir::toNativeSeparators(tried) +
                                               QStringLiteral("」を保存できませんでした。");
    Plt::ShowMessage(Mai_Window(), QStringLiteral("自動保存"),
                     head + u'\n' + why + u'\n' +
                         QStringLiteral("原因が解消されるまで、自動保存の失敗はステータスバーでお知らせします。"),
                     Plt::MsgIcon::Warning);
}

UtlKeptCopy Utl_KeepCopy(const QString& kind, bool onScreen) {
    UtlKeptCopy kept;
    if (!AutoSave().hooks.saveScene) return kept;
    const CopyMoment at;
    for (const QString& folder : {Utl_AutoSaveDir(), Utl_RecoveryDir()}) {
        QString tried, why;
        kept.path = WriteCopy(folder, at, kind, tried, why, &kept.lacking);
        if (!kept.path.isEmpty()) {
            ListCopy(kept.path, at, onScreen);
            return kept;
        }
        kept.lacking.clear();
        if (!tried.isEmpty() || !why.isEmpty())
            kept.failures << (tried.isEmpty() ? QString() : QStringLiteral("「") + QDir::toNativeSeparators(tried) +
                                                               QStringLiteral("」："))
                                 + QString(why).replace(u'\n', u' ');
    }
    return kept;
}

bool Utl_SaveCheckpointCopy() {
    AutoSaveState& st = AutoSave();
    if (!ModifiedForCopy()) return true;
    const UtlKeptCopy kept = Utl_KeepCopy(QStringLiteral("復旧用ファイル"), true);
    if (kept.path.isEmpty()) return false;
    // One such copy at a time: the one before has nothing this one lacks.
    for (const QString& earlier : std::exchange(st.checkpointCopies, {kept.path})) DropListedCopy(earlier, true);
    return true;
}

void Utl_DropCheckpointCopies() {
    for (const QString& copy : std::exchange(AutoSave().checkpointCopies, {})) DropListedCopy(copy, false);
}

QString Utl_SaveRecoveryCopy(QString* why, QString* lacking) {
    AutoSaveState& st = AutoSave();
    if (!st.hooks.saveScene) return QString();
    // The copy is the last chance for the work: it goes with what can be
    // carried.
    QString tried, cause, missing;
    const QString path = SaveCopy(QStringLiteral("復旧用ファイル"), tried, cause, &missing);
    if (why) *why = cause;
    if (lacking) *lacking = path.isEmpty() ? QString() : missing;
    return path;
}

void Utl_AutoSaveTimerTick() {
    AutoSaveState& st = AutoSave();
    ++st.g_autoSaveMinutes;
    if (st.g_autoSaveInterval > 0 && st.g_autoSaveMinutes >= st.g_autoSaveInterval) {
        st.g_autoSaveDue = 1;
        if (st.g_autoSaveExecTiming == 0) Utl_AutoSave();
    }
}
