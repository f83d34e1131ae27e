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
// the auto-save folder, and not one that a live entry still names.
bool IsOwnCopy(const QString& path, const QStringList& live) {
    static const QRegularExpression kName(QStringLiteral("^~qvtmp[0-9]+$"));
    const QFileInfo info(path);
    if (path.isEmpty() || !kName.match(info.fileName()).hasMatch() || !info.isFile()) return false;
    const QString folder = QDir(Utl_AutoSaveDir()).canonicalPath();
    if (folder.isEmpty() || QDir(info.absolutePath()).canonicalPath() != folder) return false;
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

QString Utl_AutoSaveFileName(const QDateTime& moment) {
    const qint64 day = QDate(1899, 12, 30).daysTo(moment.date());
    const int seconds = QTime(0, 0).secsTo(moment.time());
    return QStringLiteral("~qvtmp") + QString::number(day) + QString::number(seconds);
}

QString Utl_AutoSaveCaption(const QString& date, const QString& time) {
    return QStringLiteral("自動保存（") + date + u' ' + time + QStringLiteral("）");
}

namespace {

// Writes a copy of the scene into the auto-save folder as the newest
// generation of the list ("Files" "AutoSaveFile0"...); its path, or empty
// when it could not be written (nothing changed then): `tried` names the
// file (empty when there is no folder for the copies) and `why` says why.
// With `lacking`, the copy is written without the files it cannot carry,
// which `lacking` names. Without `onScreen` no window is touched (the File
// menu's entries and the status bar stay as they are).
QString SaveCopy(const QString& kind, QString& tried, QString& why, QString* lacking = nullptr,
                 bool onScreen = true) {
    AutoSaveState& st = AutoSave();
    // One moment, cut to whole seconds, for the name and the texts alike.
    QDateTime now = Plt::TheClock().now();
    now.setTime(QTime(now.time().hour(), now.time().minute(), now.time().second()));
    const QString dateText = now.date().toString(QStringLiteral("yyyy/MM/dd"));
    const QString timeText = now.time().toString(QStringLiteral("HH:mm:ss"));

    tried.clear();
    why.clear();
    const QString folder = Utl_AutoSaveDir();
    if (folder.isEmpty()) return QString();
    const QString path = folder + Utl_AutoSaveFileName(now);
    tried = path;
    errno = 0;
    if (!QDir().mkpath(folder)) {
        // Something else than a folder in its place: there is no folder.
        const int error = QFileInfo(folder).exists() || errno == EEXIST ? ENOTDIR : errno;
        why = Utl_WriteFailureCause(QDir::cleanPath(folder), false, error);
        return QString();
    }
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QString comment = kind + QStringLiteral("  (") + dateText + u' ' + timeText + u')';
    if (st.hooks.saveScene(path, comment, why, lacking) != 0) {
        if (why.isEmpty()) why = Utl_WriteFailureCause(QDir::cleanPath(folder), false, 0);
        return QString();
    }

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
        QAction* from = menus.AutoSaveFile[i];
        QAction* to = menus.AutoSaveFile[i + 1];
        if (onScreen && from && to) {
            const QString caption = from->text();
            Set_ShowFileMenuItem(to, from->isVisible(), &caption);
        }
    }
    if (onScreen) {
        Set_ShowFileMenuItem(menus.AutoSaveFile[0], false);
        if (menus.separatorAFile && !(menus.AutoSaveFile[2] && menus.AutoSaveFile[2]->isVisible()))
            menus.separatorAFile->setVisible(false);
    }
    key.setText("AutoSaveDate0", dateText);
    key.setText("AutoSaveTime0", timeText);
    key.setPath("AutoSaveFile0", path);
    if (onScreen) {
        // A copy without some files says so.
        QString lacks = lacking ? *lacking : QString();
        lacks.replace(u'\n', u' ');
        Plt::ShowStatusMessage(QStringLiteral("自動保存しました[") + dateText + u' ' + timeText + u']' +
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

bool Utl_AutoSaveWithoutDisplay(QString& tried, QString& why, QString* lacking) {
    tried.clear();
    why.clear();
    QString missing;
    const bool saved = ModifiedForCopy() && SaveAutoCopy(tried, why, false, missing);
    if (lacking) *lacking = missing;
    return saved;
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
