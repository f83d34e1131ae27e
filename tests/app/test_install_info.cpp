/*
 * Exercises how installation folders and versions are looked up in the settings store, and when a
 * newer machine installation wipes the user's stored folders. Each test seeds the machine root
 * through the sandbox and the user root through setstore keys, then reads through an
 * InstallInfoClass and inspects the store itself. The setstore root selection is shared state: a
 * Key opens under whichever root is current, so the helpers select the user root before touching
 * anything. Tests of the installation record call setProductCode before they look at the outcome.
 */
#include <QtTest>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "core/install_info.h"
#include "core/set_store.h"
#include "support/settings_sandbox.h"
#include "vxeng_api.h"

// Installation folders and versions from the settings store (machine root,
// then user root) and the per-user installation record.
class InstallInfoTest : public QObject {
    Q_OBJECT
private slots:
    // QtTest calls this before each test and each data row, so no row sees a record left by the
    // one before.
    void init() { sandbox_ = std::make_unique<SettingsSandbox>(); }
    void cleanup() { sandbox_.reset(); }
    void foldersMachineThenUser();
    void missingFolderReadOnce();
    void resourceFolderWhereverTheProgramRuns();
    void environmentDefaults();
    void recordCheck_data();
    void recordCheck();
    void recordCheckOnlyOnce();
    void noMachineRecordDeletesNothing();
    void userVersionInitialised();

private:
    static void SetUserDirectory(const QString& name, const QString& value);
    static bool UserDirectoriesKept();
    std::unique_ptr<SettingsSandbox> sandbox_;
};

void InstallInfoTest::SetUserDirectory(const QString& name, const QString& value) {
    setstore::SelectRoot(setstore::kUserRoot);
    setstore::Key key("Directories");
    key.setText(name.toLatin1(), value);
}

// SearchPathNum serves as the marker that the user's folders survived, so a test must store it
// before the check runs. A missing key and a key without that value both count as deleted. The
// user root stays selected afterwards.
bool InstallInfoTest::UserDirectoriesKept() {
    setstore::SelectRoot(setstore::kUserRoot);
    if (!setstore::KeyExists("Directories")) return false;
    setstore::Key key("Directories");
    return key.has("SearchPathNum");
}

// ProgramDir is stored under both roots and the machine's value wins; InstallDir exists only for
// the user and is used as the fallback. Surrounding blanks are trimmed and a closing slash is
// added only where it is lacking, so HelpDir keeps its single one.
void InstallInfoTest::foldersMachineThenUser() {
    sandbox_->WriteMachine({{"Directories", {"\"ProgramDir\"=sz:\"/opt/domora2\"", "\"HelpDir\"=sz:\"/opt/domora2/help/\""}}});
    SetUserDirectory("ProgramDir", "/home/u/elsewhere");
    SetUserDirectory("InstallDir", "  /home/u/domora2  ");
    InstallInfoClass info;
    QCOMPARE(info.ProgramDir(), QStringLiteral("/opt/domora2/"));
    QCOMPARE(info.HelpDir(), QStringLiteral("/opt/domora2/help/"));
    QCOMPARE(info.InstallDir(), QStringLiteral("/home/u/domora2/"));
    // Reading machine data leaves the user root current and creates nothing.
    QCOMPARE(Vxi_RegCheckKey("VersionInfo"), 1);
    SetUserDirectory("Probe", "x");
    setstore::SelectRoot(setstore::kUserRoot);
    setstore::Key key("Directories");
    QCOMPARE(key.text("Probe"), QStringLiteral("x"));
}

void InstallInfoTest::missingFolderReadOnce() {
    // Nothing stored: the program's own resources, where the manual and the
    // sample houses are.
    InstallInfoClass info;
    const QString own = Inst_ResourceDir();
    QVERIFY(QFileInfo::exists(own + QStringLiteral("ret_code.dat")));
    QVERIFY(QFileInfo::exists(own + QStringLiteral("sample/house/house.vxs")));
    QCOMPARE(info.HelpDir(), own);
    QCOMPARE(info.InstallDir(), own);
    // This object has already looked HelpDir up and keeps its answer; only a new object sees the
    // late value.
    SetUserDirectory("HelpDir", "/late");
    QCOMPARE(info.HelpDir(), own);
    QCOMPARE(InstallInfoClass().HelpDir(), QStringLiteral("/late/"));
}

void InstallInfoTest::resourceFolderWhereverTheProgramRuns() {
    QTemporaryDir prefix;
    QVERIFY(QDir(prefix.path()).mkpath(QStringLiteral("bin")));
    const QString bin = prefix.filePath(QStringLiteral("bin"));
    const QString source = QDir::cleanPath(QStringLiteral(VX_RESOURCE_DIR)) + u'/';
    // A folder that is not an installation: the resources of the build.
    QCOMPARE(Inst_ResourceDirFor(bin), source);
    // An installed prefix: its share folder, once it holds the program's data.
    QVERIFY(QDir(prefix.path()).mkpath(QStringLiteral("share/domora2")));
    // The share folder alone is not enough while ret_code.dat is absent from it.
    QCOMPARE(Inst_ResourceDirFor(bin), source);
    // The file stays empty: its presence decides, not its content.
    QFile data(prefix.filePath(QStringLiteral("share/domora2/ret_code.dat")));
    QVERIFY(data.open(QIODevice::WriteOnly));
    data.close();
    QCOMPARE(Inst_ResourceDirFor(bin), prefix.filePath(QStringLiteral("share/domora2/")));
}

void InstallInfoTest::environmentDefaults() {
    InstallInfoClass info;
    QCOMPARE(info.GraphicLibrary(), 2);
    QCOMPARE(info.ForceRGBColor(), 0);
    info.setGraphicLibrary(1);
    info.setForceRGBColor(1);
    QCOMPARE(info.GraphicLibrary(), 1);
    QCOMPARE(info.ForceRGBColor(), 1);
}

void InstallInfoTest::recordCheck_data() {
    QTest::addColumn<QString>("machineDate");
    QTest::addColumn<QString>("machineTime");
    QTest::addColumn<QString>("userDate");  // empty: no record yet
    QTest::addColumn<QString>("userTime");
    // Whether the user's Directories key outlives the check: it goes when there is no user record
    // or the machine's date and time are later.
    QTest::addColumn<bool>("kept");
    QTest::newRow("first start after installing") << "2026/01/10" << "12:00:00" << "" << "" << false;
    QTest::newRow("newer installation") << "2026/02/01" << "08:00:00" << "2026/01/10" << "12:00:00" << false;
    QTest::newRow("same installation") << "2026/01/10" << "12:00:00" << "2026/01/10" << "12:00:00" << true;
    QTest::newRow("later time, same date") << "2026/01/10" << "12:00:01" << "2026/01/10" << "12:00:00" << false;
    // The date outweighs the time: 23:00 on the 9th is still earlier than 12:00 on the 10th.
    QTest::newRow("later time of day, earlier date") << "2026/01/09" << "23:00:00" << "2026/01/10" << "12:00:00"
                                                     << true;
    QTest::newRow("older installation") << "2025/12/31" << "23:59:59" << "2026/01/10" << "12:00:00" << true;
    // Compared as text, "2026/1/10" would sort after "2026/01/10" and look newer, so both forms
    // have to be read as dates and times.
    QTest::newRow("unpadded stored forms") << "2026/1/10" << "9:05:00" << "2026/01/10" << "09:05:00" << true;
}

void InstallInfoTest::recordCheck() {
    QFETCH(QString, machineDate);
    QFETCH(QString, machineTime);
    QFETCH(QString, userDate);
    QFETCH(QString, userTime);
    QFETCH(bool, kept);
    sandbox_->WriteMachine({{"VersionInfo",
                             {"\"CurrentVersion\"=sz:\"2.10\"", "\"InstallDate\"=sz:\"" + machineDate + "\"",
                              "\"InstallTime\"=sz:\"" + machineTime + "\""}}});
    {
        setstore::Key key("Directories");
        // The marker and a nested key are both stored, to show that a deletion takes the whole
        // subtree. No root is selected here, so this relies on the user root being current.
        key.setNumber("SearchPathNum", 0);
        setstore::Key sub("Directories\\Library");
        sub.setText("Parts", QStringLiteral("/lib"));
    }
    if (!userDate.isEmpty()) {
        setstore::Key key("VersionInfo");
        key.setText("InstallDate", userDate);
        key.setText("InstallTime", userTime);
    }
    InstallInfoClass info;
    info.setProductCode(kProductCode);
    QCOMPARE(UserDirectoriesKept(), kept);
    // Looks under the user root that UserDirectoriesKept has just selected.
    QCOMPARE(setstore::KeyExists("Directories\\Library"), kept);
    setstore::Key record("VersionInfo");
    // The version follows the machine's in every row, even where the folders are kept.
    QCOMPARE(record.text("Version"), QStringLiteral("2.10"));
    if (!kept) {
        // The record is written with a zero-padded month and day.
        QCOMPARE(record.text("InstallDate"), QDate::fromString(machineDate, "yyyy/M/d").toString("yyyy/MM/dd"));
        QCOMPARE(record.text("InstallTime"), machineTime);
    }
}

void InstallInfoTest::recordCheckOnlyOnce() {
    sandbox_->WriteMachine({{"VersionInfo", {"\"InstallDate\"=sz:\"2026/03/01\"", "\"InstallTime\"=sz:\"07:30:00\""}}});
    SetUserDirectory("SearchPathNum", "0");
    InstallInfoClass().setProductCode(kProductCode);
    QVERIFY(!UserDirectoriesKept());
    // The first check removed the marker, so it is stored again; the second finds the record
    // already up to date and leaves it.
    SetUserDirectory("SearchPathNum", "0");
    InstallInfoClass().setProductCode(kProductCode);
    QVERIFY(UserDirectoriesKept());
}

void InstallInfoTest::noMachineRecordDeletesNothing() {
    SetUserDirectory("SearchPathNum", "0");
    // The second start meets whatever the first one wrote, which must not pass for an outdated
    // record.
    for (int start = 0; start < 2; ++start) {
        InstallInfoClass info;
        info.setProductCode(kProductCode);
        QVERIFY(UserDirectoriesKept());
        QCOMPARE(info.CurrentVersion(), QString());
    }
    setstore::Key record("VersionInfo");
    // Without a machine version the record gets this fallback, and no install date is made up.
    QCOMPARE(record.text("Version"), QStringLiteral("2.02"));
    QVERIFY(!record.has("InstallDate"));
}

void InstallInfoTest::userVersionInitialised() {
    sandbox_->WriteMachine({{"VersionInfo", {"\"CurrentVersion\"=sz:\"2.10\""}}});
    InstallInfoClass info;
    QCOMPARE(info.UserVersion(), QString());
    Cmd_InitUserVersion(info);
    QCOMPARE(info.UserVersion(), QStringLiteral("2.10"));
    info.setUserVersion(QStringLiteral("1.0"));
    // A version already stored is left alone; only an empty one is filled from the machine's.
    Cmd_InitUserVersion(info);
    setstore::Key record("VersionInfo");
    QCOMPARE(record.text("Version"), QStringLiteral("1.0"));
}

QTEST_MAIN(InstallInfoTest)
#include "test_install_info.moc"
