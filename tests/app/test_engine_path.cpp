#include <QtTest>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>

#include "core/set_store.h"
#include "platform/engine_path.h"
#include "platform/vx_binding.h"
#include "support/file_bytes.h"
#include "vxeng_api.h"

namespace {

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

bool IsLink(const QString& path) {
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISLNK(st.st_mode);
}

}  // namespace

// Names of this system's files and folders for the engine, which takes
// CP932 only: as they are where they fit, else through an alias.
class EnginePathTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;

private slots:
    void initTestCase() { QCOMPARE(Vxi_Initialize(), 0); }
    void cleanupTestCase() {
        vxb::RemoveAliases();
        Vxi_Terminate();
    }

    void unfitCharacter_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("character");
        QTest::newRow("ascii") << QStringLiteral("/home/u/a.vxs") << QString();
        QTest::newRow("Japanese") << U("/home/u/家具/椅子.vxs") << QString();
        QTest::newRow("Cyrillic fits") << U("/home/андрей/дом.vxs") << QString();
        QTest::newRow("accent") << U("/home/zoë/café.vxs") << U("ë");
        QTest::newRow("emoji whole") << U("/tmp/a😀b/c") << U("😀");
        QTest::newRow("backslash") << QStringLiteral("/tmp/a\\b.vxs") << QStringLiteral("\\");
        // CP932 gives this dash back as another character.
        QTest::newRow("wave dash") << U("/tmp/a〜b") << U("〜");
    }
    void unfitCharacter() {
        QFETCH(QString, text);
        QTEST(vxb::UnfitCharacter(text), "character");
    }

    // The temporary folder of the program's own files is one the engine
    // takes as it is, whatever the system's is called.
    void tempFolderFitsWhateverTmpdirIs() {
        const QByteArray saved = qgetenv("TMPDIR");
        const QString odd = dir_.filePath(U("tëmp"));
        QVERIFY(QDir().mkpath(odd));
        qputenv("TMPDIR", QFile::encodeName(odd));
        const QString folder = vxb::EngineTempFolder();
        if (saved.isEmpty())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", saved);
        QVERIFY(!folder.isEmpty());
        QVERIFY2(vxb::UnfitCharacter(folder).isEmpty(), qPrintable(folder));
        QVERIFY(QFileInfo(folder).isDir());
    }

    // A file below a folder the engine cannot take, and one whose own name
    // it cannot take: the engine reads them through their aliases, files
    // beside one another keep their folder, and the engine's names lead
    // back to the real paths.
    void aliasesLeadToTheFiles_data() {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("name");
        QTest::newRow("folder") << U("zoë/docs") << QStringLiteral("plan.qvc");
        QTest::newRow("emoji folder") << U("家😀") << U("椅子.qvc");
        QTest::newRow("file name") << QStringLiteral("plain") << U("café.qvc");
        QTest::newRow("both") << U("zoë") << U("😀.qvc");
        QTest::newRow("backslash") << QStringLiteral("a\\b") << QStringLiteral("c.qvc");
    }
    void aliasesLeadToTheFiles() {
        QFETCH(QString, folder);
        QFETCH(QString, name);
        const QString base = dir_.filePath(folder);
        QVERIFY(QDir().mkpath(base));
        const QString path = base + u'/' + name;
        // A colour written by the engine through the alias, read back by it.
        ColorValues values{};
        values.diffuse[0] = 0.25f;
        values.opacity = 0.5f;
        const vxb::EnginePath written(path);
        QVERIFY(written.ok());
        QVERIFY(written.aliased());
        QVERIFY(!QByteArray(written.c_str()).isEmpty());
        QCOMPARE(Vxi_SaveColorFile(written.c_str(), 0, &values, "red"), 0);
        QVERIFY(QFileInfo(path).isFile());
        QVERIFY(!IsLink(path));
        ColorValues back{};
        vxb::EngineString stored;
        const vxb::EnginePath read(path);
        QCOMPARE(QByteArray(read.c_str()), QByteArray(written.c_str()));  // one alias per place
        QCOMPARE(Vxi_LoadColorFile(read.c_str(), 0, &back, stored.out()), 0);
        QCOMPARE(back.diffuse[0], 0.25f);
        QCOMPARE(stored.text(), QStringLiteral("red"));

        // The name of the engine leads back, in a message too, with this
        // system's separators.
        QCOMPARE(vxb::PathFromEngine(written.bytes()), QDir::cleanPath(path));
        // The engine may join the rest of a name with backslashes.
        QString windowsForm = vxb::FromCp932(written.bytes());
        const qsizetype rest = windowsForm.indexOf(u'/', windowsForm.indexOf(QStringLiteral("domora2-names-")));
        windowsForm = windowsForm.left(rest) + windowsForm.mid(rest).replace(u'/', u'\\');
        QCOMPARE(vxb::RealPathsIn(U("ファイルを開けません\n") + windowsForm),
                 U("ファイルを開けません\n") + QDir::cleanPath(path));
        QVERIFY(vxb::IsAliasName(vxb::FromCp932(written.bytes())));

        // A file beside it goes through the same alias when only the
        // folder needs one.
        if (vxb::UnfitCharacter(name).isEmpty()) {
            const vxb::EnginePath sibling(base + QStringLiteral("/other.qvc"));
            const QByteArray prefix = written.bytes().left(written.bytes().lastIndexOf('/') + 1);
            QCOMPARE(sibling.bytes(), prefix + "other.qvc");
            const vxb::EnginePath folderName(base + u'/');
            QCOMPARE(folderName.bytes(), prefix);
        }
    }

    // What the engine can take goes as it is, so that names it keeps stay
    // the user's own.
    void fittingPathsGoAsTheyAre() {
        for (const QString& path : {QStringLiteral("/home/u/a.vxs"), U("/home/андрей/дом.vxs"), QString(),
                                    QStringLiteral("relative/b.vxs")}) {
            const vxb::EnginePath name(path);
            QVERIFY(name.ok());
            QVERIFY(!name.aliased());
            QCOMPARE(name.bytes(), *vxb::ToCp932(path));
            QCOMPARE(vxb::PathFromEngine(name.bytes()), path);
        }
        // Text that only looks like an alias stays as it was.
        QCOMPARE(vxb::RealPathsIn(QStringLiteral("/tmp/x")), QStringLiteral("/tmp/x"));
    }

    // The end of the run takes the aliases, never what they lead to.
    void removingAliasesKeepsTheFiles() {
        const QString base = dir_.filePath(U("kept ë"));
        QVERIFY(QDir().mkpath(base + QStringLiteral("/inner")));
        QFile f(base + QStringLiteral("/inner/file.txt"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("content");
        f.close();
        const vxb::EnginePath name(base + QStringLiteral("/inner/file.txt"));
        QVERIFY(name.aliased());
        const QString alias = QString::fromLatin1(name.bytes());
        const QString aliasFolder = alias.left(alias.indexOf(QStringLiteral("/inner")));
        QVERIFY(IsLink(aliasFolder));
        QCOMPARE(ReadAll(alias), QByteArray("content"));
        vxb::RemoveAliases();
        QVERIFY(!QFileInfo::exists(aliasFolder) && !IsLink(aliasFolder));
        QVERIFY(!QFileInfo::exists(QFileInfo(aliasFolder).absolutePath()));
        QCOMPARE(ReadAll(base + QStringLiteral("/inner/file.txt")), QByteArray("content"));
        // Names are made again afterwards.
        QVERIFY(vxb::EnginePath(base + u'/').ok());
    }

    // Paths in the settings: as they are where the engine takes them, else
    // as a file URL, and back.
    void storedPaths_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("plain");
        QTest::newRow("plain") << QStringLiteral("/home/u/a b.vxs") << true;
        QTest::newRow("Japanese") << U("/home/u/家.vxs") << true;
        QTest::newRow("accent") << U("/home/zoë/café.vxs") << false;
        QTest::newRow("emoji and percent") << U("/tmp/😀 50%/#a?.vxs") << false;
    }
    void storedPaths() {
        QFETCH(QString, path);
        QFETCH(bool, plain);
        const QByteArray stored = setstore::StoredPath(path);
        QVERIFY(!stored.isEmpty());
        QCOMPARE(stored.startsWith("file://"), !plain);
        if (plain) QCOMPARE(stored, *vxb::ToCp932(path));
        QCOMPARE(setstore::PathOfStored(stored), path);
    }
};

QTEST_MAIN(EnginePathTest)
#include "test_engine_path.moc"
