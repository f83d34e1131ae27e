/*
 * Finds the program's folders and versions in the settings store, which has a machine root and a
 * user root, and tells whether a path lies in one of those folders. Texts are read once and cached
 * in the object; the readers leave the user root selected when they have gone to the store.
 * InitUserDirInfo compares the machine's installation record with the user's copy and drops the
 * user's folder settings when the installation is newer.
 */
#include "core/install_info.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QTime>

#include "core/set_store.h"
#include "vxeng_api.h"

using setstore::kMachineRoot;
using setstore::kUserRoot;

InstallInfoClass g_installInfo;

namespace {

const char kDefaultVersion[] = "2.02";

// A stored date as yyyy/mm/dd; a text that reads as no date stays as it is.
QString NormalDate(const QString& text) {
    // The first form that gives a valid date wins: 2003/4/7 becomes 2003/04/07. The fixed width
    // matters because InitUserDirInfo compares these texts character by character.
    for (const char* form : {"yyyy/M/d", "yyyy-M-d", "yyyy.M.d", "yyyyMMdd"}) {
        const QDate d = QDate::fromString(text, QLatin1String(form));
        if (d.isValid()) return d.toString(QStringLiteral("yyyy/MM/dd"));
    }
    return text;
}

// A stored time as hh:mm:ss (24-hour clock).
QString NormalTime(const QString& text) {
    // A time without seconds gets them: 9:05 becomes 09:05:00.
    for (const char* form : {"H:m:s", "H:m"}) {
        const QTime t = QTime::fromString(text, QLatin1String(form));
        if (t.isValid()) return t.toString(QStringLiteral("HH:mm:ss"));
    }
    return text;
}

}  // namespace

// An empty cache means not found yet, so a missing text is looked up again at the next call, while
// a found one is never read twice. A filled cache returns before any root is selected.
QString InstallInfoClass::ReadCachedText(int32_t root, const char* key, const char* name, QString& cache) {
    if (!cache.isEmpty()) return cache;
    setstore::SelectRoot(static_cast<setstore::Root>(root));
    // Opening creates a missing key, so look first.
    if (setstore::KeyExists(key)) {
        setstore::Key k(key);
        cache = setstore::TrimBlanks(k.text(name));
    }
    setstore::SelectRoot(kUserRoot);
    return cache;
}

QString Inst_ResourceDirFor(const QString& exeDir) {
    const QString installed = QDir::cleanPath(exeDir + QStringLiteral("/../share/domora2"));
    // The data file proves that the installed folder is really there. Without it the resource
    // folder set at build time is used, and if that is missing too, the installed path is returned
    // although it may not exist. For a program in /opt/app/bin that path is
    // /opt/app/share/domora2/.
    if (QFileInfo(installed + QStringLiteral("/ret_code.dat")).isFile()) return installed + u'/';
    const QString source = QDir::cleanPath(QStringLiteral(VX_RESOURCE_DIR));
    if (QFileInfo(source).isDir()) return source + u'/';
    return installed + u'/';
}

QString Inst_ResourceDir() {
    // Worked out at the first call and kept, so the application object must exist by then.
    static const QString dir = Inst_ResourceDirFor(QCoreApplication::applicationDirPath());
    return dir;
}

namespace {

// The path with its links resolved as far as it exists; the rest (names not
// made yet) is kept as written.
QString ResolvedPath(const QString& path) {
    // Names are cut off the end until an existing path is left. If /a/link points to /b, then
    // /a/link/new/x stops at /a/link with /new/x as the rest, and the result is /b/new/x.
    QString head = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    QString rest;
    while (!head.isEmpty() && !QFileInfo::exists(head)) {
        const qsizetype slash = head.lastIndexOf(u'/');
        if (slash < 0) return QDir::cleanPath(path);
        rest = head.mid(slash) + rest;
        // A slash at position 0 means the parent is the root, which left(0) would turn into an
        // empty text.
        head = slash == 0 ? QStringLiteral("/") : head.left(slash);
    }
    const QString canonical = QFileInfo(head).canonicalFilePath();
    return QDir::cleanPath((canonical.isEmpty() ? head : canonical) + rest);
}

bool SameOrBelow(const QString& path, const QString& folder) {
    // The added slash keeps /opt/app2 from counting as below /opt/app; the root already ends in
    // one.
    return path == folder || path.startsWith(folder == QLatin1String("/") ? folder : folder + u'/');
}

}  // namespace

bool Inst_IsInstallPath(const QString& path) {
    if (path.trimmed().isEmpty()) return false;
    // Both sides of the comparison are resolved, so a path that reaches a program folder through a
    // link is recognised too.
    const QString resolved = ResolvedPath(path);
    const QString home = ResolvedPath(QDir::homePath());
    for (const QString& folder : {Inst_ResourceDir(), g_installInfo.InstallDir(), g_installInfo.ProgramDir(),
                                  g_installInfo.HelpDir()}) {
        const QString own = ResolvedPath(folder);
        // A folder setting such as "/" or the home folder would make every
        // file the program's.
        if (own.isEmpty() || SameOrBelow(home, own)) continue;
        if (SameOrBelow(resolved, own)) return true;
    }
    return false;
}

QString InstallInfoClass::ReadFolder(const char* name, QString& cache) {
    if (!cache.isEmpty()) return cache;
    // The machine's setting wins: once it fills the cache, the user root is not read. The fallback
    // folder is cached as well, so a setting stored later in the run goes unseen.
    ReadCachedText(kMachineRoot, "Directories", name, cache);
    ReadCachedText(kUserRoot, "Directories", name, cache);
    // Nothing stored: the program's own resources.
    if (cache.isEmpty()) cache = Inst_ResourceDir();
    if (!cache.endsWith(u'/') && !cache.endsWith(u'\\')) cache += u'/';
    return cache;
}

QString InstallInfoClass::InstallDir() { return ReadFolder("InstallDir", installDir_); }
QString InstallInfoClass::ProgramDir() { return ReadFolder("ProgramDir", programDir_); }
QString InstallInfoClass::HelpDir() { return ReadFolder("HelpDir", helpDir_); }

QString InstallInfoClass::CurrentVersion() {
    return ReadCachedText(kMachineRoot, "VersionInfo", "CurrentVersion", currentVersion_);
}

QString InstallInfoClass::UserVersion() { return ReadCachedText(kUserRoot, "VersionInfo", "Version", userVersion_); }

void InstallInfoClass::setUserVersion(const QString& version) {
    userVersion_ = version;
    // Opens under the root selected at the moment, so the user root must be selected before this
    // call.
    setstore::Key key("VersionInfo");
    status_ = key.setText("Version", version);
}

int32_t InstallInfoClass::ReadEnvironment(const char* name, int32_t fallback) {
    setstore::SelectRoot(kUserRoot);
    // Opening creates the key when it is missing, so even a read can add it to the user root.
    setstore::Key key("Environment");
    return key.number(name, fallback);
}

void InstallInfoClass::WriteEnvironment(const char* name, int32_t value) {
    setstore::SelectRoot(kUserRoot);
    setstore::Key key("Environment");
    status_ = key.setNumber(name, value);
}

int32_t InstallInfoClass::GraphicLibrary() { return ReadEnvironment("GraphicLibrary", 2); }
void InstallInfoClass::setGraphicLibrary(int32_t value) { WriteEnvironment("GraphicLibrary", value); }
int32_t InstallInfoClass::ForceRGBColor() { return ReadEnvironment("ForceRGBColor", 0); }
void InstallInfoClass::setForceRGBColor(int32_t value) { WriteEnvironment("ForceRGBColor", value); }

void InstallInfoClass::setProductCode(int32_t code) {
    status_ = Vxi_RegSetProductCode(code);
    InitUserDirInfo();
}

void InstallInfoClass::InitUserDirInfo() {
    // The installer's record, machine root.
    setstore::SelectRoot(kMachineRoot);
    QString installDate, installTime, installedVersion = QString::fromLatin1(kDefaultVersion);
    // Tested before opening, because opening would create an empty record under the machine root.
    if (setstore::KeyExists("VersionInfo")) {
        setstore::Key key("VersionInfo");
        if (key.has("InstallDate")) installDate = NormalDate(setstore::TrimBlanks(key.text("InstallDate")));
        if (key.has("InstallTime")) installTime = NormalTime(setstore::TrimBlanks(key.text("InstallTime")));
        if (key.has("CurrentVersion")) installedVersion = setstore::TrimBlanks(key.text("CurrentVersion"));
    }
    setstore::SelectRoot(kUserRoot);
    setstore::Key user("VersionInfo");

    // Without a machine record there is no installation to compare with: the
    // user's folder settings and record stay as they are.
    if (!installDate.isEmpty() && !installTime.isEmpty()) {
        // A user without a record gets a moment earlier than any real installation, so the first
        // run counts as a new installation.
        const QString recordedDate =
            user.has("InstallDate") ? NormalDate(setstore::TrimBlanks(user.text("InstallDate"))) : QStringLiteral("1000/01/01");
        const QString recordedTime =
            user.has("InstallTime") ? NormalTime(setstore::TrimBlanks(user.text("InstallTime"))) : QStringLiteral("00:00:00");
        // One moment against the other: date and time compared together.
        if (installDate + u' ' + installTime > recordedDate + u' ' + recordedTime) setstore::DeleteKeyTree("Directories");
        // Recording the installation makes both moments equal at the next start, so folder
        // settings made from now on are kept.
        user.setText("InstallDate", installDate);
        user.setText("InstallTime", installTime);
    }
    // Written even without a machine record; the version is then kDefaultVersion.
    status_ = user.setText("Version", installedVersion);
}

void Cmd_InitUserVersion(InstallInfoClass& info) {
    // A version already recorded is left alone. A UserVersion() call that finds nothing leaves the
    // user root selected, which setUserVersion relies on.
    if (info.UserVersion().isEmpty()) info.setUserVersion(info.CurrentVersion());
}
