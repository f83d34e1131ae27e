#include <QtTest>

#include <memory>

#include "core/app_state.h"
#include "core/file_dialogs.h"
#include "core/install_info.h"
#include "core/set_store.h"
#include "mainwindow/main_window.h"
#include "materials/pal_palette.h"
#include "platform/message_box.h"
#include "platform/modal_forms.h"
#include "support/settings_sandbox.h"

namespace {

QString U(const char* s) { return QString::fromUtf8(s); }

const char* const kStems[3] = {"PartsLibDir", "TextureLibDir", "ColorLibDir"};
const char* const kKinds[3] = {"parts", "texture", "color"};

void MakeFile(const QString& path, const QByteArray& bytes = "x") {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// The library rows of the user's settings, "PartsLibDir0=..." in slot order.
QStringList Rows() {
    setstore::Key dirs("Directories");
    QStringList rows;
    for (const char* stem : kStems)
        for (int n = 0; n < 10; ++n) {
            const QByteArray name = setstore::IndexedName(stem, n);
            if (!dirs.has(name)) break;
            rows << QString::fromLatin1(name) + u'=' + dirs.path(name);
        }
    return rows;
}

void SetRows(const QStringList& rows) {
    setstore::Key dirs("Directories");
    for (const QString& row : rows) {
        const qsizetype eq = row.indexOf(u'=');
        dirs.setPath(row.left(eq).toLatin1(), row.mid(eq + 1));
    }
}

}  // namespace

// The palette's library folders after the program has moved: rows of the
// settings that name an installation folder's library (another copy of the
// program's, still there or gone) follow the installation folder this run
// has, at every start of the real main window; rows of the user's own
// folders stay, and those that are gone are named in one box, once.
class PaletteInstallationTest : public QObject {
    Q_OBJECT
    // A first start runs New with the start panel: no modal form may wait.
    Plt::ScriptedModalForms modalForms_;
    QTemporaryDir places_;
    QString current_;  // this run's installation folder, with '/'
    QString other_;    // a second installation folder, a copy
    std::unique_ptr<SettingsSandbox> box_;

    // One start of the main window, ended again; the palette boxes it
    // showed.
    QStringList Start() {
        ResetAppState();
        Plt::ScriptedMessageBoxes boxes;
        {
            MainWindow w;
            FileDialogs() = {};
            w.load({});
            if (!QTest::qWaitForWindowExposed(&w)) return {QStringLiteral("(not shown)")};
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QStringList palette;
        for (const Plt::MessageRequest& r : boxes.asked())
            if (r.title == U("パレット")) palette << r.text;
        return palette;
    }

private slots:
    void initTestCase() {
        current_ = Inst_ResourceDir();
        QVERIFY(QFileInfo(current_ + QStringLiteral("ret_code.dat")).isFile());
        // The other installation: its message table and a library with a
        // tab of its own.
        other_ = places_.filePath(QStringLiteral("other/share/domora2"));
        QDir().mkpath(other_);
        QVERIFY(QFile::copy(current_ + QStringLiteral("ret_code.dat"), other_ + QStringLiteral("/ret_code.dat")));
        for (const char* kind : kKinds)
            MakeFile(other_ + QStringLiteral("/palette/%1/99other/tabname.txt").arg(QLatin1String(kind)), "other\r\n");
    }
    void init() { box_ = std::make_unique<SettingsSandbox>(); }
    void cleanup() { box_.reset(); }

    void rowsFollowTheInstallationFolder_data() {
        QTest::addColumn<QStringList>("stored");
        QTest::addColumn<QStringList>("followed");
        const QString gone = QStringLiteral("/nonexistent/checkout/resources");
        const QString goneDeb = QStringLiteral("/nonexistent/usr/share/domora2");
        QStringList otherRows, goneRows, currentRows;
        for (int k = 0; k < 3; ++k) {
            const QString head = QLatin1String(kStems[k]) + QStringLiteral("0=");
            const QString tail = QStringLiteral("/palette/") + QLatin1String(kKinds[k]);
            otherRows << head + other_ + tail;
            goneRows << head + (k == 1 ? goneDeb : gone) + tail;
            currentRows << head + current_ + tail.mid(1);
        }
        QTest::newRow("another installation, still there") << otherRows << currentRows;
        QTest::newRow("installations since removed") << goneRows << currentRows;
        QTest::newRow("a folder in another installation's library")
            << QStringList{QStringLiteral("PartsLibDir0=") + current_ + QStringLiteral("palette/parts"),
                           QStringLiteral("PartsLibDir1=") + other_ + QStringLiteral("/palette/parts/01doors")}
            << QStringList{QStringLiteral("PartsLibDir0=") + current_ + QStringLiteral("palette/parts"),
                           QStringLiteral("PartsLibDir1=") + current_ + QStringLiteral("palette/parts/01doors")};
        // A folder of the user's own, though named like an installation's
        // (no message table in it), stays.
        const QString mine = places_.filePath(QStringLiteral("mine/resources/palette/parts"));
        QDir().mkpath(mine);
        QTest::newRow("a user's folder named like a library")
            << QStringList{QStringLiteral("PartsLibDir0=") + mine} << QStringList{QStringLiteral("PartsLibDir0=") + mine};
    }
    void rowsFollowTheInstallationFolder() {
        QFETCH(QStringList, stored);
        QFETCH(QStringList, followed);
        SetRows(stored);
        for (int start = 0; start < 2; ++start) {
            QCOMPARE(Start(), QStringList());
            const QStringList rows = Rows();
            for (const QString& row : followed) QVERIFY2(rows.contains(row), qPrintable(rows.join(u'\n')));
            for (const QString& row : stored)
                QVERIFY2(followed.contains(row) || !rows.contains(row), qPrintable(row));
        }
        // The parts palette shows this installation's library, not the
        // other's.
        QVERIFY(!g_pal.tabCaptions.contains(QStringLiteral("other")));
    }

    // Library folders that are gone: one box names them all, at the first
    // start that finds them gone; later starts say nothing while they stay
    // gone; once a folder has been back, its going is told again.
    void goneFoldersAreToldOnce() {
        const QString mine = places_.filePath(QStringLiteral("mine-parts"));
        const QString textures = places_.filePath(QStringLiteral("mine-textures"));
        SetRows({QStringLiteral("PartsLibDir0=") + current_ + QStringLiteral("palette/parts"),
                 QStringLiteral("PartsLibDir1=") + mine, QStringLiteral("TextureLibDir0=") + textures});
        QStringList told = Start();
        QCOMPARE(told.size(), 1);
        QVERIFY2(told[0].contains(mine) && told[0].contains(textures), qPrintable(told[0]));
        QVERIFY(!told[0].contains(current_));
        QCOMPARE(Start(), QStringList());
        QVERIFY(QDir().mkpath(mine));
        told = Start();
        QCOMPARE(told, QStringList());
        QVERIFY(QDir(mine).removeRecursively());
        told = Start();
        QCOMPARE(told.size(), 1);
        QVERIFY2(told[0].contains(mine) && !told[0].contains(textures), qPrintable(told[0]));
        QCOMPARE(Start(), QStringList());
    }
};

QTEST_MAIN(PaletteInstallationTest)
#include "test_palette_installation.moc"
