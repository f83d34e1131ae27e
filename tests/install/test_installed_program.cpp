// The program installed with `cmake --install` into a temporary prefix, as
// a desktop finds it: the layout, the desktop entry, the file types and the
// installed program itself, which must run from its prefix alone.
#include <QtTest>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <csignal>
#include <string>

#include "vxeng_api.h"

namespace {

struct Run {
    int code = -1;
    QString out, err;
};

Run RunTool(const QString& program, const QStringList& arguments,
            const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment(), int timeoutMs = 60000) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, arguments);
    Run r;
    if (!p.waitForStarted() || !p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
        r.err = program + QStringLiteral(" did not run");
        return r;
    }
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The dynamic section's entry of a kind (SONAME, RUNPATH, RPATH), as
// readelf shows it: "[value]".
QStringList DynamicEntries(const QString& file, const QString& kind) {
    const Run r = RunTool(QStringLiteral("readelf"), {QStringLiteral("-d"), QStringLiteral("-W"), file});
    QStringList values;
    for (const QString& line : r.out.split(u'\n')) {
        if (!line.contains(QStringLiteral("(%1)").arg(kind))) continue;
        const qsizetype open = line.indexOf(u'['), close = line.lastIndexOf(u']');
        if (open >= 0 && close > open) values << line.mid(open + 1, close - open - 1);
    }
    return values;
}

// The environment of a program run by the tests: no X display (offscreen),
// no machine settings but those its installation finds, and settings, data,
// temporary and runtime folders of its own in `work` (the runtime folder
// is where the running program's socket shows).
QProcessEnvironment ProgramEnvironment(const QTemporaryDir& work) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"VXENG_MACHINE_SETTINGS", "DISPLAY", "WAYLAND_DISPLAY", "LD_LIBRARY_PATH"})
        env.remove(QLatin1String(name));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("TMPDIR"), work.path());
    env.insert(QStringLiteral("VXENG_USER_SETTINGS"), work.filePath(QStringLiteral("settings")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), work.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), work.filePath(QStringLiteral("data")));
    const QString runtime = work.filePath(QStringLiteral("run"));
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    return env;
}

}  // namespace

class InstalledProgramTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void layout();
    void desktopEntryAndFileTypes();
    void fileManagerOpensASceneOffThePath();
    void desktopEntryOfAPrefixWithABlank();
    void stagedInstallationUpdatesNothing_data();
    void stagedInstallationUpdatesNothing();
    void installedProgramOpensTheSampleHouse();
    void paletteFollowsTheInstallation();

private:
    QProcessEnvironment DesktopEnvironment() const;
    QTemporaryDir tmp_;
    QString prefix_;
};

void InstalledProgramTest::initTestCase() {
    QVERIFY(tmp_.isValid());
    prefix_ = tmp_.filePath(QStringLiteral("prefix"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DESTDIR"));
    const Run r = RunTool(QStringLiteral(VX_CMAKE),
                          {QStringLiteral("--install"), QStringLiteral(VX_BUILD_ROOT), QStringLiteral("--prefix"), prefix_},
                          env);
    QVERIFY2(r.code == 0, qPrintable(r.out + r.err));
}

// Program, library and data where a Linux desktop looks for them; the
// program reaches the library through its own RUNPATH, nothing points back
// into the build.
void InstalledProgramTest::layout() {
    const QString program = prefix_ + QStringLiteral("/bin/domora2");
    QVERIFY(QFileInfo(program).isExecutable());
    QCOMPARE(DynamicEntries(program, QStringLiteral("RUNPATH")) + DynamicEntries(program, QStringLiteral("RPATH")),
             QStringList{QStringLiteral("$ORIGIN/../lib/domora2")});
    QVERIFY(DynamicEntries(program, QStringLiteral("NEEDED")).contains(QStringLiteral("libvxeng.so.2")));

    // The engine is the program's own: in its private folder, not where the
    // system's loader looks for shared libraries.
    const QString library = prefix_ + QStringLiteral("/lib/domora2/libvxeng.so.2");
    QVERIFY(QFileInfo(library).isFile());
    QVERIFY(!QFileInfo::exists(prefix_ + QStringLiteral("/lib/libvxeng.so.2")));
    QCOMPARE(DynamicEntries(library, QStringLiteral("SONAME")), QStringList{QStringLiteral("libvxeng.so.2")});
    QCOMPARE(DynamicEntries(library, QStringLiteral("RUNPATH")) + DynamicEntries(library, QStringLiteral("RPATH")),
             QStringList());
    // No link name: no headers are installed to build against it.
    QVERIFY(!QFileInfo::exists(prefix_ + QStringLiteral("/lib/domora2/libvxeng.so")));
    // The video module beside it, loaded by the engine when a recording
    // starts: only the module needs the video libraries, and the engine
    // links none of the system's libraries it opens itself.
    const QString video = prefix_ + QStringLiteral("/lib/domora2/libvxeng_video.so.2");
    QVERIFY(QFileInfo(video).isFile());
    QVERIFY(!QFileInfo::exists(prefix_ + QStringLiteral("/lib/domora2/libvxeng_video.so")));
    QCOMPARE(DynamicEntries(video, QStringLiteral("SONAME")), QStringList{QStringLiteral("libvxeng_video.so.2")});
    QVERIFY(!DynamicEntries(video, QStringLiteral("NEEDED")).filter(QRegularExpression(QStringLiteral("^libavcodec\\."))).isEmpty());
    const QRegularExpression opened(QStringLiteral("^lib(av|sw|GL|EGL|OpenGL|X11|cups|gd|lhasa|asound)"));
    QCOMPARE(DynamicEntries(library, QStringLiteral("NEEDED")).filter(opened), QStringList());
#if VX_ENGINE_OWN_CXX_RUNTIME
    // The engine carries the parts of the C++ runtime it uses: a program that
    // links it does not load the shared runtime for it.
    QCOMPARE(DynamicEntries(library, QStringLiteral("NEEDED")).filter(QRegularExpression(QStringLiteral("^libstdc"))),
             QStringList());
#endif
    // Installed without debugging symbols, as file(1) sees them, and without
    // the compilers' names (.comment); symbols resolved at start (BIND_NOW)
    // where the build is hardened (not in sanitizer and fuzz builds).
    const QRegularExpression comment(QStringLiteral("\\]\\s+\\.comment\\s"));
    for (const QString& binary : {program, library, video}) {
        const Run kind = RunTool(QStringLiteral("file"), {QStringLiteral("-L"), binary});
        QVERIFY2(kind.out.contains(QStringLiteral(", stripped")), qPrintable(kind.out));
        const Run sections = RunTool(QStringLiteral("readelf"), {QStringLiteral("-S"), QStringLiteral("-W"), binary});
        QVERIFY2(sections.code == 0 && sections.out.contains(QStringLiteral(".dynsym")), qPrintable(sections.err));
        QVERIFY2(!sections.out.contains(comment), qPrintable(binary));
        if (!VX_BIND_NOW) continue;
        const Run dynamic = RunTool(QStringLiteral("readelf"), {QStringLiteral("-d"), QStringLiteral("-W"), binary});
        QStringList flags;
        for (const QString& line : dynamic.out.split(u'\n'))
            if (line.contains(QStringLiteral("(FLAGS"))) flags << line.simplified();
        QVERIFY2(flags.join(u' ').contains(QStringLiteral("NOW")), qPrintable(binary + u' ' + flags.join(u' ')));
    }

    // The installation folder is the source tree's resources/ file for file
    // (the text source of ret_code.dat stays behind).
    const QString source = QStringLiteral(VX_RESOURCE_DIR);
    const QString data = prefix_ + QStringLiteral("/share/domora2/");
    int files = 0;
    for (QDirIterator it(source, QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
        const QString file = it.next();
        const QString relative = QDir(source).relativeFilePath(file);
        if (relative == QStringLiteral("ret_code.utf8.txt")) {
            QVERIFY(!QFileInfo::exists(data + relative));
            continue;
        }
        QVERIFY2(ReadAll(data + relative) == ReadAll(file), qPrintable(relative));
        ++files;
    }
    QVERIFY(files > 0);
    for (const char* needed : {"ret_code.dat", "sample/house/house.vxs", "palette/parts/01doors/tabname.txt",
                               "palette/parts/01doors/片開きドア.qvm", "palette/texture/01floor/畳.bmp",
                               "palette/color/白.qvc", "index.htm"})
        QVERIFY2(QFileInfo(data + QString::fromUtf8(needed)).isFile(), needed);

    // The icon at every size of the theme: a PNG of that size showing the
    // house (its wall in the middle, the corners left transparent).
    for (int side : {16, 22, 24, 32, 48, 64, 128, 256}) {
        const QString file = prefix_ + QStringLiteral("/share/icons/hicolor/%1x%1/apps/domora2.png").arg(side);
        QImage icon(file, "PNG");
        QVERIFY2(!icon.isNull(), qPrintable(file));
        QCOMPARE(icon.size(), QSize(side, side));
        QCOMPARE(qAlpha(icon.pixel(0, 0)), 0);
        QCOMPARE(qAlpha(icon.pixel(side - 1, side - 1)), 0);
        const QRgb wall = icon.pixel(int(side * 0.3), int(side * 0.85));
        QCOMPARE(qAlpha(wall), 255);
        QVERIFY2(qRed(wall) > 0xC0 && qGreen(wall) > 0xC0, qPrintable(file));
    }
    QVERIFY(QFileInfo(prefix_ + QStringLiteral("/share/doc/domora2/copyright")).isFile());

    // The manual page, read by man itself.
    const QString page = prefix_ + QStringLiteral("/share/man/man1/domora2.1.gz");
    QVERIFY(QFileInfo(page).isFile());
    QProcessEnvironment plain = QProcessEnvironment::systemEnvironment();
    plain.insert(QStringLiteral("MANWIDTH"), QStringLiteral("80"));
    const Run man = RunTool(QStringLiteral("man"), {QStringLiteral("-l"), page}, plain);
    QVERIFY2(man.code == 0 && man.out.contains(QStringLiteral("domora2 - design houses")), qPrintable(man.out + man.err));
}

// A desktop session of its own whose data home is the prefix's share/ (as
// ~/.local/share is for an installation into ~/.local), no desktop named
// (xdg-mime then asks the shared MIME database itself).
QProcessEnvironment InstalledProgramTest::DesktopEnvironment() const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID",
                             "MATE_DESKTOP_SESSION_ID", "XDG_SESSION_DESKTOP", "DISPLAY", "WAYLAND_DISPLAY"})
        env.remove(QLatin1String(name));
    env.insert(QStringLiteral("XDG_DATA_HOME"), prefix_ + QStringLiteral("/share"));
    env.insert(QStringLiteral("XDG_DATA_DIRS"), QStringLiteral("/usr/share"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), tmp_.filePath(QStringLiteral("xdg-config")));
    env.insert(QStringLiteral("HOME"), tmp_.filePath(QStringLiteral("home")));
    return env;
}

// The entry validates; the installation alone (nothing run after it) made
// the types it declares known to the MIME database by extension, also for
// a scene that begins with its thumbnail, a BMP picture, and by the header
// of a file the engine writes without a thumbnail; the entry then opens
// scene and parts files, and is offered for no colour file (a start
// refuses those).
void InstalledProgramTest::desktopEntryAndFileTypes() {
    const QString entry = prefix_ + QStringLiteral("/share/applications/domora2.desktop");
    Run r = RunTool(QStringLiteral("desktop-file-validate"), {entry});
    QVERIFY2(r.code == 0 && r.out.isEmpty() && r.err.isEmpty(), qPrintable(r.out + r.err));

    const QProcessEnvironment env = DesktopEnvironment();
    QVERIFY(QDir().mkpath(env.value(QStringLiteral("HOME"))));

    // Files the engine writes itself: a colour file, and a scene without a
    // thumbnail (as auto-saves are) under a name without extension, which
    // the program's start refuses and so no type of ours may claim.
    Vxi_RegSetProductCode(6702);
    QCOMPARE(Vxi_Initialize(), 0);
    const QString colour = tmp_.filePath(QStringLiteral("wall.qvc"));
    const ColorValues values{{0.2f, 0.2f, 0.2f}, {0.8f, 0.7f, 0.6f}, {0, 0, 0}, {0, 0, 0}, 1, 1, 0, 0.1f, 0};
    QCOMPARE(Vxi_SaveColorFile(QFile::encodeName(colour).constData(), 0, &values, "wall"), 0);
    const QString bare = tmp_.filePath(QStringLiteral("recovered-scene"));
    QCOMPARE(Vxi_SaveFile(0, QFile::encodeName(bare).constData(), "", 0, 0), 0);

    const QString data = prefix_ + QStringLiteral("/share/domora2/");
    const QString sample = data + QStringLiteral("sample/house/house.vxs");
    QVERIFY(ReadAll(sample).startsWith("BM"));
    const struct {
        QString file, type;
    } cases[] = {
        {sample, QStringLiteral("application/x-domora2-scene")},
        {data + QString::fromUtf8("palette/parts/05kitchen/椅子.qvm"), QStringLiteral("application/x-domora2-parts")},
        {data + QString::fromUtf8("palette/color/白.qvc"), QStringLiteral("application/x-domora2-color")},
        {colour, QStringLiteral("application/x-domora2-color")},
        {bare, QString()},
    };
    for (const auto& c : cases) {
        r = RunTool(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("filetype"), c.file}, env);
        QVERIFY2(r.code == 0, qPrintable(c.file + r.err));
        if (c.type.isEmpty())
            QVERIFY2(!r.out.contains(QStringLiteral("domora2")), qPrintable(c.file + QStringLiteral(": ") + r.out));
        else
            QCOMPARE(r.out.trimmed(), c.type);
    }
    const struct {
        const char* type;
        const char* application;
    } defaults[] = {
        {"application/x-domora2-scene", "domora2.desktop"},
        {"application/x-domora2-parts", "domora2.desktop"},
        {"application/x-domora2-color", ""},
    };
    for (const auto& d : defaults) {
        r = RunTool(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("default"), QLatin1String(d.type)},
                    env);
        QCOMPARE(r.out.trimmed(), QLatin1String(d.application));
    }
    // The desktop database names the entry for the types it opens (xdg-mime
    // finds it without the database too, other desktops' tools need it).
    const QByteArray cache = ReadAll(prefix_ + QStringLiteral("/share/applications/mimeinfo.cache"));
    for (const char* type : {"application/x-domora2-scene", "application/x-domora2-parts"})
        QVERIFY2(cache.contains(QByteArray("\n") + type + "=domora2.desktop;"), cache.constData());
    QVERIFY2(!cache.contains("application/x-domora2-color"), cache.constData());
    // The entry starts the installed program by its full path with the file.
    const QByteArray text = ReadAll(entry);
    const QString program = prefix_ + QStringLiteral("/bin/domora2");
    QVERIFY2(text.contains("\nExec=" + QFile::encodeName(program) + " %f\n"), text.constData());
    QVERIFY(QFileInfo(program).isExecutable());
}

namespace {

// The processes whose parent is `parent`.
QList<qint64> ChildrenOf(qint64 parent) {
    QList<qint64> children;
    for (const QString& name : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        const qint64 pid = name.toLongLong(&number);
        if (!number) continue;
        // pid (name) state ppid ...: the name may hold blanks and brackets.
        const QByteArray stat = ReadAll(QStringLiteral("/proc/%1/stat").arg(pid));
        const QList<QByteArray> rest = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
        if (rest.size() > 1 && rest[1].toLongLong() == parent) children << pid;
    }
    return children;
}

}  // namespace

// A file manager opens a scene through the desktop entry (xdg-open, as on
// a desktop without a launcher of its own) while the prefix's bin/ is not
// on PATH, as after an installation into ~/.local before the next log-in:
// the installed program starts on the scene.
void InstalledProgramTest::fileManagerOpensASceneOffThePath() {
    QTemporaryDir work;
    QProcessEnvironment env = ProgramEnvironment(work);
    for (const char* name : {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID",
                             "MATE_DESKTOP_SESSION_ID", "XDG_SESSION_DESKTOP", "BROWSER"})
        env.remove(QLatin1String(name));
    env.insert(QStringLiteral("XDG_DATA_DIRS"), prefix_ + QStringLiteral("/share:/usr/share"));
    env.insert(QStringLiteral("HOME"), work.filePath(QStringLiteral("home")));
    QVERIFY(QDir().mkpath(env.value(QStringLiteral("HOME"))));
    // xdg-open hands files to applications only where there is a display
    // to show them on; the program itself draws offscreen here.
    env.insert(QStringLiteral("WAYLAND_DISPLAY"), QStringLiteral("vx-no-display"));
    const QString bin = prefix_ + QStringLiteral("/bin");
    QVERIFY(!env.value(QStringLiteral("PATH")).split(u':').contains(bin));

    const QString sample = prefix_ + QStringLiteral("/share/domora2/sample/house/house.vxs");
    const QString runtime = work.filePath(QStringLiteral("run"));
    QProcess opener;
    opener.setProcessEnvironment(env);
    opener.start(QStringLiteral("xdg-open"), {sample});
    QVERIFY(opener.waitForStarted());
    // Whatever happens below, the program started for the test ends.
    auto endProgram = qScopeGuard([&] {
        for (qint64 pid : ChildrenOf(opener.processId())) ::kill(static_cast<pid_t>(pid), SIGTERM);
        opener.waitForFinished(20000);
    });
    auto listening = [&] {
        for (const QFileInfo& f : QDir(runtime).entryInfoList({QStringLiteral("domora2-*")}, QDir::System | QDir::Files))
            if (!f.fileName().endsWith(QLatin1String(".lock"))) return true;
        return false;
    };
    QTRY_VERIFY_WITH_TIMEOUT(listening() || opener.state() == QProcess::NotRunning, 60000);
    QVERIFY2(opener.state() == QProcess::Running,
             qPrintable(QStringLiteral("xdg-open ended (%1): ").arg(opener.exitCode()) +
                        QString::fromUtf8(opener.readAllStandardError())));
    // The installed program, by its path, runs with the scene.
    const QList<qint64> children = ChildrenOf(opener.processId());
    QCOMPARE(children.size(), 1);
    QCOMPARE(QFileInfo(QStringLiteral("/proc/%1/exe").arg(children[0])).symLinkTarget(),
             QFileInfo(bin + QStringLiteral("/domora2")).canonicalFilePath());
    const QList<QByteArray> arguments = ReadAll(QStringLiteral("/proc/%1/cmdline").arg(children[0])).split('\0');
    QVERIFY2(arguments.size() >= 2 && arguments[1] == QFile::encodeName(sample), arguments.join(' ').constData());

    QCOMPARE(::kill(static_cast<pid_t>(children[0]), SIGTERM), 0);
    QVERIFY(opener.waitForFinished(20000));
    QCOMPARE(opener.exitStatus(), QProcess::NormalExit);
    QCOMPARE(opener.exitCode(), 0);
}

// Installed into a prefix whose path holds a blank and a name in UTF-8, the
// entry names the program in double quotes, as the desktop entry
// specification asks, and validates.
void InstalledProgramTest::desktopEntryOfAPrefixWithABlank() {
    QTemporaryDir work;
    const QString prefix = work.filePath(QString::fromUtf8("my programs/zoë"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DESTDIR"));
    Run r = RunTool(QStringLiteral(VX_CMAKE),
                    {QStringLiteral("--install"), QStringLiteral(VX_BUILD_ROOT), QStringLiteral("--prefix"), prefix}, env);
    QVERIFY2(r.code == 0, qPrintable(r.out + r.err));
    const QString entry = prefix + QStringLiteral("/share/applications/domora2.desktop");
    r = RunTool(QStringLiteral("desktop-file-validate"), {entry});
    QVERIFY2(r.code == 0 && r.out.isEmpty() && r.err.isEmpty(), qPrintable(r.out + r.err));
    const QByteArray text = ReadAll(entry);
    QVERIFY2(text.contains("\nExec=\"" + (prefix + QStringLiteral("/bin/domora2")).toUtf8() + "\" %f\n"),
             text.constData());
    QVERIFY(QFileInfo(prefix + QStringLiteral("/bin/domora2")).isExecutable());
}

// Files staged for a package update no database: neither in the stage,
// from where the package would carry it over the database of the machine
// it is installed on, nor at the prefix named, which belongs to the
// machine that makes the package. Staged by cmake --install with DESTDIR
// (as Debian's tools and CPack's DEB generator stage), and by CPack itself
// (its TGZ generator, which stages without DESTDIR).
void InstalledProgramTest::stagedInstallationUpdatesNothing_data() {
    QTest::addColumn<bool>("cpack");
    QTest::newRow("DESTDIR") << false;
    QTest::newRow("CPack") << true;
}

void InstalledProgramTest::stagedInstallationUpdatesNothing() {
    QFETCH(bool, cpack);
    QTemporaryDir work;
    const QString stage = work.filePath(QStringLiteral("stage"));
    QString prefix = QStringLiteral("/usr");
    Run r;
    if (cpack) {
        const QString tool = QFileInfo(QStringLiteral(VX_CMAKE)).dir().filePath(QStringLiteral("cpack"));
        const QString out = work.filePath(QStringLiteral("cpack"));
        r = RunTool(tool, {QStringLiteral("--config"), QStringLiteral(VX_BUILD_ROOT "/CPackConfig.cmake"),
                           QStringLiteral("-G"), QStringLiteral("TGZ"), QStringLiteral("-B"), out},
                    QProcessEnvironment::systemEnvironment(), 300000);
        QVERIFY2(r.code == 0, qPrintable(r.out + r.err));
        const QStringList packages = QDir(out).entryList({QStringLiteral("*.tar.gz")}, QDir::Files);
        QCOMPARE(packages.size(), 1);
        QVERIFY(QDir().mkpath(stage));
        r = RunTool(QStringLiteral("tar"), {QStringLiteral("-xzf"), out + u'/' + packages[0], QStringLiteral("-C"), stage});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        // The package's own folder holds the tree under /usr.
        const QStringList top = QDir(stage).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        QCOMPARE(top.size(), 1);
        prefix = u'/' + top[0] + prefix;
    } else {
        // The machine's own databases, which the staging must leave alone.
        prefix = work.filePath(QStringLiteral("machine"));
        QVERIFY(QDir().mkpath(prefix + QStringLiteral("/share/mime/packages")));
        QVERIFY(QDir().mkpath(prefix + QStringLiteral("/share/applications")));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DESTDIR"), stage);
        r = RunTool(QStringLiteral(VX_CMAKE),
                    {QStringLiteral("--install"), QStringLiteral(VX_BUILD_ROOT), QStringLiteral("--prefix"), prefix}, env);
        QVERIFY2(r.code == 0, qPrintable(r.out + r.err));
        QCOMPARE(QDir(prefix + QStringLiteral("/share/mime")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("packages")});
        QCOMPARE(QDir(prefix + QStringLiteral("/share/mime/packages")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 QStringList());
        QCOMPARE(QDir(prefix + QStringLiteral("/share/applications")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 QStringList());
    }
    const QString staged = stage + prefix + QStringLiteral("/share");
    QCOMPARE(QDir(staged + QStringLiteral("/mime")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("packages")});
    QCOMPARE(QDir(staged + QStringLiteral("/mime/packages")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("domora2.xml")});
    QCOMPARE(QDir(staged + QStringLiteral("/applications")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("domora2.desktop")});
}

// The installed program, started with the installed sample house and handed
// it once more by a second start, runs with the engine library of its prefix
// and takes its installation folder from the prefix, although the build and
// the source tree it was made from are still on the disk.
void InstalledProgramTest::installedProgramOpensTheSampleHouse() {
    QTemporaryDir work;
    const QString sample = prefix_ + QStringLiteral("/share/domora2/sample/house/house.vxs");
    const QProcessEnvironment env = ProgramEnvironment(work);
    const QString runtime = work.filePath(QStringLiteral("run"));
    QProcess program;
    program.setProcessEnvironment(env);
    program.start(prefix_ + QStringLiteral("/bin/domora2"), {sample});
    QVERIFY(program.waitForStarted());
    // The second start comes once the first one listens: started earlier it
    // would itself become the running program.
    auto listening = [&] {
        for (const QFileInfo& f : QDir(runtime).entryInfoList({QStringLiteral("domora2-*")}, QDir::System | QDir::Files))
            if (!f.fileName().endsWith(QLatin1String(".lock"))) return true;
        return false;
    };
    QTRY_VERIFY_WITH_TIMEOUT(listening(), 60000);

    // A second start hands the file to the running program, which opens it
    // and lists it among the recent files once its start-up is over.
    QProcess second;
    second.setProcessEnvironment(env);
    second.start(prefix_ + QStringLiteral("/bin/domora2"), {sample});
    QVERIFY(second.waitForFinished(30000));
    QCOMPARE(second.exitCode(), 0);
    const QString store = work.filePath(QStringLiteral("settings/settings.txt"));
    QTRY_VERIFY_WITH_TIMEOUT(ReadAll(store).contains("house.vxs"), 30000);
    const QByteArray maps = ReadAll(QStringLiteral("/proc/%1/maps").arg(program.processId()));
    const QString library = QFileInfo(prefix_ + QStringLiteral("/lib/domora2/libvxeng.so.2")).canonicalFilePath();
    QVERIFY2(maps.contains(QFile::encodeName(library)), maps.constData());
    QVERIFY(!maps.contains(VX_BUILD_ROOT "/engine/libvxeng"));
    // Nothing was recorded: the video libraries were never loaded.
    QVERIFY2(!maps.contains("libvxeng_video") && !maps.contains("libavcodec"), maps.constData());

    // The palette's library comes from the installation folder it found:
    // the prefix's, not the source tree's.
    const QByteArray settings = ReadAll(store);
    QVERIFY2(settings.contains(QFile::encodeName(prefix_ + QStringLiteral("/share/domora2/palette/"))),
             settings.constData());
    QVERIFY2(!settings.contains(VX_RESOURCE_DIR), settings.constData());

    QCOMPARE(::kill(static_cast<pid_t>(program.processId()), SIGTERM), 0);
    QVERIFY(program.waitForFinished(20000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
    QVERIFY2(!program.readAllStandardError().contains("ret_code"), "message table not found");
}

namespace {

// The palette's library folders in the user's settings file, "PartsLibDir0"
// and the like with their folders, in the order of the file.
QStringList LibraryRows(const QString& store) {
    static const QRegularExpression row(QStringLiteral("\"((?:Parts|Texture|Color)LibDir\\d)\"=sz:\"([^\"]*)\""));
    QStringList rows;
    for (auto it = row.globalMatch(QString::fromUtf8(ReadAll(store))); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        rows << m.captured(1) + u'=' + m.captured(2);
    }
    rows.sort();
    return rows;
}

}  // namespace

// The palette's library follows the program when it moves: the build run
// from the source tree stores the source tree's library; the installed
// program then names its own installation's, and a copy of that
// installation, run after the installation it was copied from is gone,
// its own again. Each program runs until its settings name its library,
// then ends by a signal, as at a log-out.
void InstalledProgramTest::paletteFollowsTheInstallation() {
    QTemporaryDir work;
    const QProcessEnvironment env = ProgramEnvironment(work);
    const QString store = work.filePath(QStringLiteral("settings/settings.txt"));
    const QString sample = QStringLiteral(VX_RESOURCE_DIR "/sample/house/house.vxs");

    // The rows a program whose installation folder is `data` writes.
    auto rowsOf = [](const QString& data) {
        return QStringList{QStringLiteral("ColorLibDir0=") + data + QStringLiteral("/palette/color"),
                           QStringLiteral("PartsLibDir0=") + data + QStringLiteral("/palette/parts"),
                           QStringLiteral("TextureLibDir0=") + data + QStringLiteral("/palette/texture")};
    };
    auto run = [&](const QString& program, const QString& data) {
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(program, {sample});
        QVERIFY(p.waitForStarted());
        // The parts palette shows at the start: its row is written then.
        const QString parts = rowsOf(data)[1];
        QTRY_VERIFY2_WITH_TIMEOUT(LibraryRows(store).contains(parts), qPrintable(LibraryRows(store).join(u' ')), 60000);
        QCOMPARE(::kill(static_cast<pid_t>(p.processId()), SIGTERM), 0);
        QVERIFY(p.waitForFinished(20000));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 0);
    };

    // The build, run from the source tree, stores its parts library; its
    // colour and texture libraries are in the settings already, as a run
    // that opened those palettes leaves them.
    const QString source = QDir::cleanPath(QStringLiteral(VX_RESOURCE_DIR));
    QVERIFY(QDir().mkpath(work.filePath(QStringLiteral("settings"))));
    {
        QFile f(store);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("[SoftWare\\Orvane\\Domora2\\Directories]\n\"ColorLibDir0\"=sz:\"%1/palette/color\"\n"
                               "\"TextureLibDir0\"=sz:\"%1/palette/texture\"\n")
                    .arg(source)
                    .toUtf8());
    }
    run(QStringLiteral(DOMORA2_BINARY), source);
    if (QTest::currentTestFailed()) return;
    QCOMPARE(LibraryRows(store), rowsOf(source));

    // Installed: a copy of the prefix, then a copy of that copy with the
    // first copy gone.
    QString previous;
    for (const char* name : {"first", "moved"}) {
        const QString copy = work.filePath(QLatin1String(name));
        const Run cp = RunTool(QStringLiteral("cp"), {QStringLiteral("-a"), previous.isEmpty() ? prefix_ : previous, copy});
        QVERIFY2(cp.code == 0, qPrintable(cp.err));
        if (!previous.isEmpty()) QVERIFY(QDir(previous).removeRecursively());
        run(copy + QStringLiteral("/bin/domora2"), copy + QStringLiteral("/share/domora2"));
        if (QTest::currentTestFailed()) return;
        QCOMPARE(LibraryRows(store), rowsOf(copy + QStringLiteral("/share/domora2")));
        previous = copy;
    }
}

QTEST_GUILESS_MAIN(InstalledProgramTest)
#include "test_installed_program.moc"
