#include <cmath>
#include <QtTest>

#include <QLocalServer>
#include <QLocalSocket>
#include <QAction>
#include <QDialog>
#include <QLabel>
#include <QProcess>
#include <QProgressBar>
#include <QRandomGenerator>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>

#include <csignal>
#include <set>
#include <vector>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "core/file_dialogs.h"
#include "core/app_state.h"
#include "core/cmd_edit_state.h"
#include "core/control_set.h"
#include "core/set_store.h"
#include "core/utl_fatal.h"
#include "dialogs/wiz_open_form.h"
#include "platform/vx_binding.h"
#include "mainwindow/mai_start.h"
#include "mainwindow/draw_area.h"
#include "mainwindow/main_window.h"
#include "mainwindow/openning_form.h"
#include "platform/modal_forms.h"
#include "platform/clock.h"
#include "platform/message_box.h"
#include "platform/process_runner.h"
#include "platform/single_instance.h"
#include "platform/sound.h"
#include "platform/termination_signals.h"
#include "support/file_bytes.h"
#include "support/installation.h"
#include "support/settings_sandbox.h"
#include "vxeng_api.h"
#include "../common/owner_permissions.h"

using Plt::MsgAnswer;

namespace {

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

// The value lines of one key of the user's settings file, in stored order.
QStringList Stored(const SettingsSandbox& box, const QString& key) {
    QFile file(box.path() + QStringLiteral("/user/settings.txt"));
    if (!file.open(QIODevice::ReadOnly)) return {};
    QStringList lines, out;
    const QString header = QStringLiteral("[SoftWare\\Orvane\\Domora2\\") + key + u']';
    bool in = false;
    for (const QString& line : QString::fromUtf8(file.readAll()).split(u'\n')) {
        if (line.startsWith(u'[')) in = line == header;
        else if (in && !line.isEmpty()) out.append(line);
    }
    return out;
}

QString Dword(const char* name, int value) {
    return QStringLiteral("\"%1\"=dword:%2").arg(QLatin1String(name)).arg(value, 8, 16, QLatin1Char('0'));
}
QString Sz(const char* name, const char* text) {
    return QStringLiteral("\"%1\"=sz:\"%2\"").arg(QLatin1String(name), QLatin1String(text));
}

void SetStored(const char* key, const char* name, int value) {
    const int32_t k = Vxi_RegOpenKey(key);
    Vxi_RegSetValueLong(k, name, value);
    Vxi_RegCloseKey(k);
}
void SetStoredText(const char* key, const char* name, const char* text) {
    const int32_t k = Vxi_RegOpenKey(key);
    Vxi_RegSetValueString(k, name, text);
    Vxi_RegCloseKey(k);
}
int StoredLong(const char* key, const char* name) {
    const int32_t k = Vxi_RegOpenKey(key);
    int32_t v = -12345;
    Vxi_RegGetValueLong(k, name, &v);
    Vxi_RegCloseKey(k);
    return v;
}

// A file that begins with a bitmap picture (2 x 1, 24 bits) and has the
// given name.
QString WriteBitmapHeaded(const QString& path) {
    QImage image(2, 1, QImage::Format_RGB888);
    image.fill(Qt::red);
    image.save(path, "BMP");
    QFile f(path);
    if (f.open(QIODevice::Append)) f.write("scene data");
    return path;
}

// Fake engine reader installed by a test.
QString g_loadedFile;
int32_t g_loadOffset = -1;
int32_t FakeLoadFile(int32_t parts, const char* file, char** comment, int32_t offset, int32_t* flags) {
    g_loadedFile = QString::fromLocal8Bit(file);
    g_loadOffset = offset;
    *comment = nullptr;
    *flags = 5;
    if (parts != -1) return -2;
    // A box far from the origin, 1000 wide, about x 5000 and y 3000.
    const int32_t child = Vxi_CreateChildParts(0);
    const int32_t model = Vxi_CreateModel();
    Vxi_AddModel(child, model);
    const int32_t shape = Vxi_CreateShape(model, 2);
    const float at[3] = {5000, 3000, 0}, turn[3] = {0, 0, 0}, size[3] = {1000, 1000, 1000};
    Vxi_SetShapeOffset(model, shape, at, turn, size);
    return 0;
}

// Counts the settings files renamed into place in a folder (each a write of
// the store) while it lives.
class StoreWrites {
public:
    explicit StoreWrites(const QString& folder) : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        QDir().mkpath(folder);
        // Both ends of each rename, so that the queue never holds two equal
        // events in a row (which it would fold into one).
        if (fd_ >= 0) inotify_add_watch(fd_, folder.toLocal8Bit().constData(), IN_MOVED_FROM | IN_MOVED_TO);
    }
    ~StoreWrites() {
        if (fd_ >= 0) ::close(fd_);
    }
    // Renames onto settings.txt since the start; -1 without a watch.
    int count() {
        if (fd_ < 0) return -1;
        alignas(inotify_event) char buffer[8192];
        for (ssize_t n; (n = ::read(fd_, buffer, sizeof buffer)) > 0;) {
            for (char* p = buffer; p < buffer + n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(p);
                if ((e->mask & IN_MOVED_TO) && e->len > 0 && QByteArray(e->name) == "settings.txt") ++renames_;
                p += sizeof(inotify_event) + e->len;
            }
        }
        return renames_;
    }

private:
    int fd_;
    int renames_ = 0;
};

// The quit command answered with Yes.
bool Quit(MainWindow& w) {
    Plt::ScriptedMessageBoxes yes({MsgAnswer::Yes});
    return w.quitProgram();
}

}  // namespace

// Start-up, shut-down and hand-over of the main window with a private
// settings store; the screen of the offscreen platform is 800 x 600.
class MainStart : public QObject {
    Q_OBJECT
    // A first start runs New with the start panel: no modal form may wait.
    Plt::ScriptedModalForms modalForms_;
    SettingsSandbox box_;
    QTemporaryDir install_;

    std::unique_ptr<MainWindow> Start(const QStringList& arguments = {}) {
        auto w = std::make_unique<MainWindow>();
        FileDialogs() = {};  // no real dialog may wait for input here
        w->load(arguments);
        return w;
    }

private slots:
    void initTestCase() {
        WriteClosingSounds(install_.path());
        WriteInstallation(box_, install_.path());
        // The engine's boxes go the way the program sends them.
        Vxi_SetMessageHandler(Utl_ShowEngineMessage, nullptr);
    }
    void init() {
        QFile::remove(box_.path() + QStringLiteral("/user/settings.txt"));
        ResetAppState();
        g_maiHooks = {};
        vxb::ClearEngineProcOverrides();
    }

    void firstStartWritesTheDefaults() {
        Plt::ScriptedMessageBoxes boxes;
        OpenningForm splash;
        splash.show();
        QVERIFY(OpenningForm::current());
        auto w = std::make_unique<MainWindow>();
        w->load({}, &splash);
        QVERIFY(boxes.asked().isEmpty());
        // The splash followed the start to its end and was closed.
        QCOMPARE(splash.findChild<QProgressBar*>(QStringLiteral("ProgressBar"))->value(), 100);
        QCOMPARE(splash.findChild<QLabel*>(QStringLiteral("LoadingInfo"))->text(), U("ロードが終わりました．．．"));
        QVERIFY(!splash.isVisible());
        const QStringList environment = {
            Dword("SplitMode", 5),         Dword("PartsDispMode", 2),      Dword("FixPersSize", 0),
            Dword("ForceModulation", 1),   Dword("Unit", 0),
            // Creation defaults and the allocation base.
            Dword("AllocateType", 1),      Sz("BasePlaneZ", "0.0"),        Sz("BasePlaneY", "0.0"),
            Sz("BasePlaneX", "0.0"),       Sz("0BaseDir", "1"),            Sz("1BaseDir", "-1"),
            Sz("2BaseDir", "1"),           Dword("ModelCreateMethod", 1),  Dword("ModelDefaultHeightSW", 4),
            Sz("ModelDefaultHeight", "1.0"), Sz("WallDefaultHeight", "2.7"), Sz("WallDefaultThickness", "0.1"),
            Dword("0UseDefaultOnPerse", 1), Dword("1UseDefaultOnPerse", 1), Sz("FloorDefaultHeight", "0.1"),
            Dword("Shading", 3),
            Dword("GridMode", 11),         Dword("GravityMode", 0),        Dword("BaseSizeMode", 1),
            Sz("GridInterval", "1000"),    Sz("UnitDegree", "15"),         Dword("Polling", 1),
            Dword("WalkThroughMode", 1),   Sz("Tall", "1500"),             Sz("Threshold", "450"),
            Dword("WalkClickMode", 1),     Dword("RunOption", 0),          Dword("PalettePosition", 1),
            Dword("AutoSaveInterval", 10), Dword("AutoSaveExecTiming", 0), Dword("SystemAbend", 1),
            Dword("MainWindowTop", 0),     Dword("MainWindowLeft", 0),     Dword("MainWindowWidth", 800),
            Dword("MainWindowHeight", 600), Dword("WindowState", 0),       Sz("OSType", "NT"),
            Dword("WalkThroughPanel", 1),
            // The wizard start and plug-in switches (no wizards or plug-ins registered).
            Dword("WizardMenuShow", 1),    Dword("PluginMenuShow", 0),     Dword("VRMLTextureFormat", 0),
            // The start panel, shown by the first start, keeps its page.
            Dword("WizardTabIndex", 3)};
        QCOMPARE(Stored(box_, "Environment"), environment);
        const QStringList palette = {
            Dword("DefaultPaletteType", 1),    Dword("DefaultPalettePos1", 1),    Dword("DefaultPalettePos2", 1),
            Dword("DefaultPalettePos3", 1),    Dword("DefaultPaletteColCfg0", 2), Dword("DefaultPaletteTexCfg0", 2),
            Dword("DefaultPaletteTexCfg1", 0), Dword("DefaultPaletteTexCfg2", 3), Dword("DefaultPaletteMdlCfg0", 0),
            Dword("DefaultDXFFace", 1),        Dword("DefaultDXFPoly", 1),        Dword("DefaultDXFMesh", 1),
            Dword("DefaultDXFUnit", 1),
            // The texture settings of the palette, read when it starts.
            Dword("method", 0), Dword("rotate", 0), Dword("reverse", 0), Sz("HDiv", "1"), Sz("VDiv", "1"),
            Dword("modulation", 0), Dword("UseDefalut", 0)};
        QCOMPARE(Stored(box_, "Palette"), palette);

        // The stored 800 x 600 is the client area; the frame comes on top,
        // and the whole window stays on the screen.
        const QSize frame = w->frameGeometry().size() - w->size();
        QCOMPARE(w->pos(), QPoint(0, 0));
        QCOMPARE(w->frameGeometry().size(), (QSize(800, 600) + frame).boundedTo(w->screen()->availableSize()));
        QVERIFY(w->isVisible());
        QCOMPARE(g_mai.g_splitMode, int16_t(5));
        QVERIFY(Ui()[Ctl("SplitAMenu", 0)].checked());
        QVERIFY(!Ui()[Ctl("SplitAMenu", 1)].checked());
        // The top view and the perspective, side by side; the README and the
        // manual tell a new user so.
        QVERIFY(w->drawArea(2)->isVisible() && w->drawArea(3)->isVisible());
        QVERIFY(!w->drawArea(0)->isVisible() && !w->drawArea(1)->isVisible());
        QVERIFY(w->drawArea(2)->x() < w->drawArea(3)->x());
        QCOMPARE(w->drawArea(2)->y(), w->drawArea(3)->y());
        for (const auto& [file, says] :
             {std::pair{QStringLiteral("/../README.md"),
                        QStringLiteral("The first start shows two of them side by side, the top view and the "
                                       "perspective view")},
              std::pair{QStringLiteral("/index.htm"), U("初めて起動したときは上から見た図とパース図の２面表示です")}}) {
            QFile doc(QStringLiteral(VX_RESOURCE_DIR) + file);
            QVERIFY(doc.open(QIODevice::ReadOnly));
            const QString text = QString::fromUtf8(doc.readAll());
            QVERIFY2(text.contains(says), qPrintable(file));
            QVERIFY2(!text.contains(QStringLiteral("main window shows four drawing areas")), qPrintable(file));
        }
        QVERIFY(Ui()[Ctl("PartsDispModeSelect", 2)].checked());
        QCOMPARE(Vxi_GetGridMode(), 11);
        QCOMPARE(Ui()[QStringLiteral("QuitMenu")].caption(), U("ドモラ２の終了(&X)"));
        // The wizard start is on from the first start: the New command ran.
        QCOMPARE(Ui()[QStringLiteral("Message")].caption(), U("新規ファイルを作成します"));

        // The work folder is private to this run.
        const QString work = g_mai.g_workDir;
        QVERIFY(work.endsWith(u'/'));
        QCOMPARE(QFileInfo(work).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteOther),
                 QFileDevice::Permissions());
        QVERIFY(Quit(*w));
        QVERIFY(!QFileInfo::exists(work));
    }

    void startAndQuitEachWriteTheStoreOnce() {
        Plt::ScriptedMessageBoxes boxes;
        StoreWrites writes(box_.path() + QStringLiteral("/user"));
        std::unique_ptr<MainWindow> w = Start();
        // A first start writes some seventy values: in one write before its
        // start panel waits for the user (the abnormal-end mark among them),
        // and one for what follows the panel.
        QCOMPARE(writes.count(), 2);
        QVERIFY(Stored(box_, "Environment").contains(Dword("SystemAbend", 1)));
        QVERIFY(Stored(box_, "Palette").contains(Dword("DefaultDXFUnit", 1)));
        QVERIFY(Quit(*w));
        QCOMPARE(writes.count(), 3);
        QVERIFY(Stored(box_, "Environment").contains(Dword("SystemAbend", 0)));
    }

    // The first start's panel runs the house wizard, which writes its house
    // cut short: one box says so, and the window comes up as after a start
    // whose panel was cancelled (an empty, untitled, unchanged scene, the
    // same menus usable).
    void startPanelWizardWithADamagedScriptStartsAsACancelledPanel() {
        QVERIFY(QDir(install_.path()).mkpath(QStringLiteral("WIZARD/QVHOUSE")));
        const auto uninstall =
            qScopeGuard([this] { QDir(install_.filePath(QStringLiteral("WIZARD"))).removeRecursively(); });
        QFile program(install_.filePath(QStringLiteral("WIZARD/QVHOUSE/QVHOUSE.EXE")));
        QVERIFY(program.open(QIODevice::WriteOnly));
        program.write("#!/bin/sh\n");
        program.close();
        QVERIFY(program.setPermissions(program.permissions() | QFileDevice::ExeOwner));
        auto seen = [](MainWindow& w) {
            QStringList s = {w.windowTitle(),
                             QStringLiteral("modified %1, state %2, tool bar sync %3")
                                 .arg(g_mai.g_docModified)
                                 .arg(g_cmd.g_editState)
                                 .arg(g_cmd.g_syncToolbar),
                             QStringLiteral("parts %1, root model %2")
                                 .arg(Vxi_GetChildPartsNum(0))
                                 .arg(Vxi_GetPartsModelIndex(0))};
            for (QAction* a : w.findChildren<QAction*>())
                if (!a->objectName().isEmpty() && a->isEnabled()) s << a->objectName();
            return s;
        };
        QStringList cancelled;
        {
            Plt::ScriptedMessageBoxes boxes;
            modalForms_.push([](QDialog& d) { d.findChild<QPushButton*>(QStringLiteral("MakeCancelCmd"))->click(); });
            std::unique_ptr<MainWindow> w = Start();
            QVERIFY2(boxes.asked().isEmpty(), qPrintable(boxes.asked().value(0).text));
            cancelled = seen(*w);
            QVERIFY(Quit(*w));
        }
        Plt::FakeProcessRunner wizard;
        wizard.onRun = [](const Plt::ProcessRequest& r) {
            QFile script(r.arguments.value(0));
            if (script.open(QIODevice::WriteOnly)) script.write("2\nPART 5 house 1 2 3 0 0 0 1 1 1 1\nCUBE 3 box 0 0");
        };
        Plt::ScriptedMessageBoxes boxes;
        modalForms_.push([](QDialog& d) {
            QCOMPARE(static_cast<Wiz_OpenForm&>(d).makeItem(), 0);
            d.findChild<QPushButton*>(QStringLiteral("MakeOkCmd"))->click();
        });
        std::unique_ptr<MainWindow> w = Start();
        QCOMPARE(wizard.requests().size(), 1);
        QCOMPARE(QFileInfo(wizard.requests()[0].program).canonicalFilePath(), QFileInfo(program).canonicalFilePath());
        QCOMPARE(boxes.asked().size(), 1);
        QVERIFY2(boxes.asked()[0].text.contains(QStringLiteral("~QVWIZ.QVS")), qPrintable(boxes.asked()[0].text));
        QVERIFY(w->isVisible());
        QCOMPARE(seen(*w), cancelled);
        QVERIFY(Quit(*w));
    }

    void defaultPlacementBySreen_data() {
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<QRect>("placement");
        QTest::newRow("large") << QSize(1920, 1080) << QRect(0, 0, 800, 600);
        QTest::newRow("exact") << QSize(800, 600) << QRect(0, 0, 800, 600);
        QTest::newRow("narrow") << QSize(799, 1080) << QRect(0, 0, 640, 600);
        QTest::newRow("low") << QSize(1024, 599) << QRect(0, 0, 800, 480);
    }
    void defaultPlacementBySreen() {
        QFETCH(QSize, screen);
        QFETCH(QRect, placement);
        QCOMPARE(Mai_DefaultPlacement(screen), placement);
    }

    // Stored values that are out of range or in text form.
    void storedSettingsAreHandedToTheEngine_data() {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<int>("splitMode");
        QTest::addColumn<QString>("numberFormat");
        QTest::addColumn<float>("gridInterval");
        QTest::addColumn<int>("gravity");
        QTest::newRow("split 9") << "SplitMode=9" << 5 << "####0.0" << 1000.0f << 0;
        QTest::newRow("split -1") << "SplitMode=-1" << 5 << "####0.0" << 1000.0f << 0;
        QTest::newRow("one area") << "SplitMode=2" << 2 << "####0.0" << 1000.0f << 0;
        QTest::newRow("unit m") << "Unit=2" << 5 << "####0.0000" << 1000.0f << 0;
        QTest::newRow("unit 7 refused") << "Unit=7" << 5 << "####0.0" << 1000.0f << 0;
        QTest::newRow("grid text with unit") << "GridInterval=2500mm" << 5 << "####0.0" << 2500.0f << 0;
        QTest::newRow("grid text without number") << "GridInterval=abc" << 5 << "####0.0" << 0.0f << 0;
        QTest::newRow("gravity 3") << "GravityMode=3" << 5 << "####0.0" << 1000.0f << -1;
    }
    void storedSettingsAreHandedToTheEngine() {
        QFETCH(QString, setup);
        const QStringList nv = setup.split(u'=');
        const QByteArray name = nv[0].toLatin1();
        bool number = false;
        const int value = nv[1].toInt(&number);
        if (number) SetStored("Environment", name.constData(), value);
        else SetStoredText("Environment", name.constData(), nv[1].toLatin1().constData());
        Plt::ScriptedMessageBoxes boxes;
        auto w = Start();
        QTEST(int(g_mai.g_splitMode), "splitMode");
        QTEST(g_mai.g_numberFormat, "numberFormat");
        float interval = -1;
        Vxi_GetGridInterval(&interval);
        QFETCH(float, gridInterval);
        if (gridInterval > 0) QCOMPARE(interval, gridInterval);
        QTEST(int(g_mai.g_gravityMode), "gravity");
        QVERIFY(Quit(*w));
    }

    // A stored place whose title bar lies off every screen (a screen since
    // taken away) opens the window on the screen; one partly off the
    // screen with its title bar on it stays where it was left.
    void placementOffEveryScreenComesBack_data() {
        QTest::addColumn<QPoint>("stored");
        QTest::addColumn<bool>("moves");
        const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
        QTest::newRow("far right") << QPoint(room.right() + 2000, room.top() + 10) << true;
        QTest::newRow("far left and up") << QPoint(room.left() - 5000, room.top() - 3000) << true;
        QTest::newRow("below") << QPoint(room.left() + 10, room.bottom() + 5) << true;
        QTest::newRow("partly off, title bar on") << QPoint(room.right() - 200, room.top() + 40) << false;
    }
    void placementOffEveryScreenComesBack() {
        QFETCH(QPoint, stored);
        QFETCH(bool, moves);
        SetStored("Environment", "MainWindowTop", stored.y());
        SetStored("Environment", "MainWindowLeft", stored.x());
        SetStored("Environment", "MainWindowWidth", 500);
        SetStored("Environment", "MainWindowHeight", 400);
        Plt::ScriptedMessageBoxes boxes;
        auto w = Start();
        const QRect room = w->screen()->availableGeometry();
        if (moves) {
            // The title bar, where the window is taken hold of, is on the screen.
            QVERIFY2(room.contains(QRect(w->pos(), QSize(64, 16))),
                     qPrintable(QStringLiteral("at %1,%2").arg(w->x()).arg(w->y())));
        } else {
            QCOMPARE(w->pos(), stored);
        }
        QVERIFY(Quit(*w));
    }

    void placementIsWrittenAtShutDownAndRestored() {
        SetStored("Environment", "MainWindowTop", 20);
        SetStored("Environment", "MainWindowLeft", 30);
        SetStored("Environment", "MainWindowWidth", 5000);  // wider than the screen
        SetStored("Environment", "MainWindowHeight", 500);
        Plt::ScriptedMessageBoxes boxes;
        {
            auto w = Start();
            // Cut to the screen's width, frame and all, the window spans it.
            const QRect room = w->screen()->availableGeometry();
            QCOMPARE(w->pos(), QPoint(room.left(), 20));
            QCOMPARE(w->frameGeometry().width(), room.width());
            QCOMPARE(w->height(), 500);
            w->move(50, 60);
            w->resize(500, 520);
            QVERIFY(Quit(*w));
            QVERIFY(w->ended());
            QVERIFY(!w->isVisible());
        }
        QCOMPARE(StoredLong("Environment", "MainWindowTop"), 60);
        QCOMPARE(StoredLong("Environment", "MainWindowLeft"), 50);
        QCOMPARE(StoredLong("Environment", "MainWindowWidth"), 500);
        QCOMPARE(StoredLong("Environment", "MainWindowHeight"), 520);
        QCOMPARE(StoredLong("Environment", "SystemAbend"), 0);
        auto again = Start();
        QCOMPARE(again->pos(), QPoint(50, 60));
        QCOMPARE(again->size(), QSize(500, 520));
        // A normal end leaves no recovery note for the next start.
        QVERIFY(boxes.asked().isEmpty());
        QVERIFY(Quit(*again));
    }

    void abnormalEndIsReportedOnce() {
        Plt::ScriptedMessageBoxes boxes;
        {
            auto crashed = Start();  // never shut down: SystemAbend stays 1
        }
        auto w = Start();
        QCOMPARE(boxes.asked().size(), 1);
        QCOMPARE(boxes.asked()[0].title, U("データの復旧"));
        QVERIFY(Quit(*w));
        auto next = Start();
        QCOMPARE(boxes.asked().size(), 1);
        QVERIFY(Quit(*next));
    }

    // A settings file that cannot be read, in part or at all: the start
    // reads what it can, keeps the old file beside the new one and says so
    // in one box, which calls a file this user may not read no damaged one;
    // the next start says nothing.
    void damagedSettingsAreKeptAndNamedOnce_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("readable");  // by its owner
        QTest::addColumn<bool>("partly");    // a line of it could be read
        QByteArray noise(4096, '\0');
        QRandomGenerator(20240).fillRange(reinterpret_cast<quint32*>(noise.data()), noise.size() / 4);
        const QByteArray grid("[SoftWare\\Orvane\\Domora2\\Environment]\n\"GridMode\"=dword:00000005\n");
        QTest::newRow("random bytes") << noise << true << false;
        QTest::newRow("text of another kind") << QByteArray("<settings>\n  <grid>5</grid>\n</settings>\n") << true
                                              << false;
        QTest::newRow("damaged lines") << grid + "\"Unit\"=dword:zz\n\x01\x02 cut he" << true << true;
        QTest::newRow("no permission to read") << grid << false << false;
    }
    void damagedSettingsAreKeptAndNamedOnce() {
        QFETCH(QByteArray, content);
        QFETCH(bool, readable);
        QFETCH(bool, partly);
        const QString file = box_.path() + QStringLiteral("/user/settings.txt");
        const QString kept = file + QStringLiteral(".bad");
        {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            QCOMPARE(f.write(content), content.size());
        }
        if (!readable) QVERIFY(QFile::setPermissions(file, QFileDevice::WriteOwner));
        const auto cleanUp = qScopeGuard([&] {
            QFile::setPermissions(kept, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
            QFile::remove(kept);
        });
        Plt::ScriptedMessageBoxes boxes;
        std::unique_ptr<MainWindow> w;
        {
            ScopedOwnerPermissions asOwner;
            w = Start();
        }
        QCOMPARE(boxes.asked().size(), 1);
        const Plt::MessageRequest box = boxes.asked()[0];
        QCOMPARE(box.title, U("ドモラ２"));
        QCOMPARE(int(box.icon), int(Plt::MsgIcon::Warning));
        QCOMPARE(box.text, U("設定ファイル「") + file +
                               (!readable ? U("」を読み込む権限がないため、\n設定")
                                : partly  ? U("」の一部が壊れていて読み込めなかったため、\nその部分の設定")
                                          : U("」が壊れていて読み込めなかったため、\n設定")) +
                               U("を初期状態に戻しました。\n") +
                               (readable ? U("壊れていたファイルは「") : U("元のファイルは「")) + kept +
                               U("」として残してあります。"));
        QVERIFY(QFile::setPermissions(kept, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        QFile old(kept);
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), content);
        // The settings file is whole again, with what could be read of the
        // old one.
        QVERIFY(Stored(box_, "Environment").contains(Dword("SystemAbend", 1)));
        QCOMPARE(StoredLong("Environment", "GridMode"), partly ? 5 : 11);
        QVERIFY(Quit(*w));
        auto next = Start();
        QCOMPARE(boxes.asked().size(), 1);
        QVERIFY(Quit(*next));
    }

    // Each later damage of the settings file keeps that file under a name of
    // its own: the files kept before stay as they were, and the box names
    // the file kept this time.
    void laterDamageKeepsItsFileBesideTheEarlierOnes() {
        const QString file = box_.path() + QStringLiteral("/user/settings.txt");
        const QByteArray grid("[SoftWare\\Orvane\\Domora2\\Environment]\n\"GridMode\"=dword:00000005\n");
        struct Damage {
            QByteArray content;
            bool readable;  // by its owner
            const char* keptAs;
        };
        const Damage damages[] = {
            {grid, false, ".bad"},
            {grid + "\"Unit\"=dword:zz\n", true, ".bad.2"},
            {QByteArray("<settings>\n  <grid>5</grid>\n</settings>\n"), true, ".bad.3"},
        };
        const auto cleanUp = qScopeGuard([&] {
            for (const Damage& d : damages) {
                const QString kept = file + QLatin1String(d.keptAs);
                QFile::setPermissions(kept, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
                QFile::remove(kept);
            }
        });
        Plt::ScriptedMessageBoxes boxes;
        for (std::size_t i = 0; i < std::size(damages); ++i) {
            const Damage& d = damages[i];
            QVERIFY(WriteFile(file, d.content));
            if (!d.readable) QVERIFY(QFile::setPermissions(file, QFileDevice::WriteOwner));
            const qsizetype before = boxes.asked().size();
            std::unique_ptr<MainWindow> w;
            {
                ScopedOwnerPermissions asOwner;
                w = Start();
            }
            QCOMPARE(boxes.asked().size(), before + 1);
            const QString told = boxes.asked().last().text;
            const QString kept = file + QLatin1String(d.keptAs);
            QVERIFY2(told.endsWith(U("「") + kept + U("」として残してあります。")), qPrintable(told));
            // Every file kept so far holds what it held.
            for (std::size_t k = 0; k <= i; ++k) {
                const QString earlier = file + QLatin1String(damages[k].keptAs);
                QVERIFY(QFile::setPermissions(earlier, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
                QCOMPARE(ReadAll(earlier), damages[k].content);
            }
            QVERIFY(Quit(*w));
        }
    }

    // The quit questions and what each answer leaves.
    void quitAsksAndSaves_data() {
        QTest::addColumn<bool>("modified");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("saveHook");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("ends");
        QTest::newRow("unchanged, no") << false << int(MsgAnswer::No) << false << "確認" << false;
        QTest::newRow("unchanged, yes") << false << int(MsgAnswer::Yes) << false << "確認" << true;
        QTest::newRow("modified, cancel") << true << int(MsgAnswer::Cancel) << true << "保存確認" << false;
        QTest::newRow("modified, no") << true << int(MsgAnswer::No) << true << "保存確認" << true;
        QTest::newRow("modified, yes, saved") << true << int(MsgAnswer::Yes) << true << "保存確認" << true;
        QTest::newRow("modified, yes, no save road") << true << int(MsgAnswer::Yes) << false << "保存確認" << false;
    }
    void quitAsksAndSaves() {
        QFETCH(bool, modified);
        QFETCH(int, answer);
        QFETCH(bool, saveHook);
        QFETCH(bool, ends);
        SetStored("Environment", "SplitMode", 1);  // one orthographic area
        Plt::ScriptedMessageBoxes boxes({static_cast<MsgAnswer>(answer)});
        Plt::RecordedSounds sounds;
        auto w = Start();
        QVERIFY(Vxi_CreateChildParts(0) > 0);  // the scene is not empty
        g_mai.g_docModified = modified ? 1 : 0;
        int saves = 0;
        if (saveHook) g_maiHooks.writeQvFile = [&](int16_t index) {
            ++saves;
            return index == 1 ? int16_t(0) : int16_t(-1);
        };
        QSignalSpy ended(w.get(), &MainWindow::programEnded);
        QCOMPARE(w->quitProgram(), ends);
        QCOMPARE(boxes.asked().size(), 1);
        QTEST(boxes.asked()[0].title, "title");
        QCOMPARE(ended.count(), ends ? 1 : 0);
        QCOMPARE(sounds.played().size(), ends ? 1 : 0);
        QCOMPARE(StoredLong("Environment", "SystemAbend"), ends ? 0 : 1);
        QCOMPARE(QFileInfo::exists(g_mai.g_workDir), !ends);
        if (answer == int(MsgAnswer::Yes) && modified) {
            QCOMPARE(saves, saveHook ? 1 : 0);
            QCOMPARE(int(g_mai.g_splitMode), 4);  // the save needs the perspective area
        }
        if (ends) QCOMPARE(StoredLong("Environment", "SplitMode"), int(g_mai.g_splitMode));
        if (!ends) {
            g_mai.g_docModified = 0;
            QVERIFY(Quit(*w));
        }
    }

    void closingSoundByDayNumber_data() {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QString>("sound");
        // 2024-01-01 is day 45292 (even), 2024-01-02 day 45293.
        QTest::newRow("even") << QDate(2024, 1, 1) << "close1.wav";
        QTest::newRow("odd") << QDate(2024, 1, 2) << "close2.wav";
    }
    void closingSoundByDayNumber() {
        QFETCH(QDate, date);
        QFETCH(QString, sound);
        QCOMPARE(Mai_DayNumber(QDate(2024, 1, 1)), int64_t(45292));
        Plt::ManualClock clock(QDateTime(date, QTime(12, 0)));
        Plt::ScriptedMessageBoxes boxes;
        Plt::RecordedSounds sounds;
        auto w = Start();
        QVERIFY(Quit(*w));
        QCOMPARE(sounds.played().size(), 1);
        QCOMPARE(QFileInfo(sounds.played()[0].file).fileName(), sound);
        QVERIFY(sounds.played()[0].wait);
    }

    void workFolderGoesWithItsSubFolders() {
        Plt::ScriptedMessageBoxes boxes;
        auto w = Start();
        const QString work = g_mai.g_workDir;
        QVERIFY(QDir(work).mkpath(QStringLiteral("a/b")));
        QFile(work + QStringLiteral("a/b/x.tmp")).open(QIODevice::WriteOnly);
        QFile(work + QStringLiteral("top.tmp")).open(QIODevice::WriteOnly);
        QVERIFY(Quit(*w));
        QVERIFY(!QFileInfo::exists(work));
    }

    void closeButtonRunsTheQuitCommand() {
        Plt::ScriptedMessageBoxes boxes({MsgAnswer::No});
        auto w = Start();
        QCloseEvent byUser;
        byUser.setAccepted(true);
        QCoreApplication::sendEvent(w.get(), &byUser);  // not spontaneous: let it happen
        QVERIFY(byUser.isAccepted());
        QVERIFY(boxes.asked().isEmpty());
        Ui()[QStringLiteral("FileMenu")].setEnabled(false);
        QCloseEvent disabled;
        QCoreApplication::sendEvent(w.get(), &disabled);
        QVERIFY(!disabled.isAccepted());
        Ui()[QStringLiteral("FileMenu")].setEnabled(true);
        QVERIFY(w->quitProgram() == false);  // the scripted No
        QVERIFY(Quit(*w));
    }

    // The command line: switches, refused files and the engine's reader.
    void commandLine_data() {
        QTest::addColumn<QString>("switchText");
        QTest::addColumn<QString>("file");     // "" none, else a name in a temporary folder
        QTest::addColumn<bool>("bitmapHead");
        QTest::addColumn<bool>("reader");     // the engine has a scene reader
        QTest::addColumn<int>("runMode");
        QTest::addColumn<bool>("openDialog");
        QTest::addColumn<QString>("message");  // title of the box shown, "" none
        QTest::addColumn<bool>("loaded");
        QTest::addColumn<bool>("walk");
        QTest::addColumn<bool>("walkOnly");  // no palette, no gravity menu
        QTest::newRow("/w alone") << "/w" << "" << false << false << 0 << true << "" << false << false << false;
        QTest::newRow("/v alone") << "/V" << "" << false << false << 1 << true << "" << false << false << true;
        QTest::newRow("txt refused") << "" << "plan.txt" << true << true << 0 << false << "起動ファイル" << false
                                     << false << false;
        // A start file that fails leaves the start-up going on as without
        // one: with "/w" the Open command comes up.
        QTest::newRow("no bitmap head") << "/w" << "plan.vxs" << false << true << 0 << true << "起動ファイル"
                                        << false << false << false;
        // The engine's box, under the program's name, says what failed.
        QTest::newRow("reader fails") << "" << "broken.vxs" << true << false << 0 << false << "ドモラ２" << false
                                      << false << false;
        // A file that is not there is named as such, in one box.
        QTest::newRow("missing file") << "" << "missing/plan.vxs" << false << false << 0 << false << "確認" << false
                                      << false << false;
        QTest::newRow("scene loaded") << "" << "PLAN.VXS" << true << true << 0 << false << "" << true << false
                                      << false;
        QTest::newRow("walk start") << "/W" << "plan.qvm" << true << true << 2 << false << "" << true << true
                                    << false;
        QTest::newRow("walk only") << "/v" << "plan.vxs" << true << true << 1 << false << "" << true << true
                                   << true;
        // "/v" and "/V" inside a path are no switch, nor is a folder "v"
        // below one whose name ends with a blank.
        QTest::newRow("path with /v in it") << "" << "villa/Vera/v/plan.vxs" << true << true << 0 << false << ""
                                            << true << false << false;
        QTest::newRow("folder ending with a blank") << "" << "sp /v /house.vxs" << true << true << 0 << false
                                                    << "" << true << false << false;
        QTest::newRow("/w before such a folder") << "/w" << "sp /w /house.vxs" << true << true << 2 << false
                                                 << "" << true << true << false;
    }
    void commandLine() {
        QFETCH(QString, switchText);
        QFETCH(QString, file);
        QFETCH(bool, bitmapHead);
        QFETCH(bool, reader);
        QFETCH(bool, openDialog);
        QFETCH(QString, message);
        QFETCH(bool, loaded);
        QFETCH(bool, walk);
        QFETCH(bool, walkOnly);
        QTemporaryDir dir;
        QString path;
        if (!file.isEmpty()) {
            path = dir.filePath(file);
            if (!file.startsWith(QLatin1String("missing/"))) {
                QDir().mkpath(QFileInfo(path).absolutePath());
                if (bitmapHead) {
                    WriteBitmapHeaded(path);
                } else {
                    QFile f(path);
                    QVERIFY(f.open(QIODevice::WriteOnly));
                    f.write("no picture at its head");
                }
            }
        }
        if (reader) vxb::SetEngineProcOverride("Vxi_LoadFile", reinterpret_cast<void*>(&FakeLoadFile));
        g_loadedFile.clear();
        int opens = 0;
        bool enabledWhileOpen = true;
        int walks = 0;
        Plt::ScriptedMessageBoxes boxes;
        // The arguments as the system hands them over.
        QStringList arguments;
        if (!switchText.isEmpty()) arguments << switchText;
        if (!path.isEmpty()) arguments << path;
        // The stand-in replaces the window's own Open command.
        auto w = std::make_unique<MainWindow>();
        g_maiHooks.startWalkThrough = [&] { ++walks; };
        Ui().commands().setHandler(QStringLiteral("OpenMenu"), [&](int) {
            ++opens;
            enabledWhileOpen = MainWindow::instance()->isEnabled();
        });
        int tabs = 0;
        Ui().commands().setHandler(QStringLiteral("TabStrip1"), [&](int) { ++tabs; });
        w->load(arguments);
        Ui().commands().setHandler(QStringLiteral("OpenMenu"), nullptr);
        Ui().commands().setHandler(QStringLiteral("TabStrip1"), nullptr);

        // The whole start-up ran, whatever became of the file.
        QCOMPARE(tabs, 1);
        QCOMPARE(Ui()[QStringLiteral("QuitMenu")].caption(), U("ドモラ２の終了(&X)"));
        QCOMPARE(w->windowTitle(), Cmd_WindowCaption(g_mai.g_docPath, g_mai.g_docModified, g_mai.g_runMode));
        QCOMPARE(Ui()[QStringLiteral("GravityMenu")].visible(), !walkOnly);
        QCOMPARE(g_palSettings.palettePosition == 0, walkOnly);

        QTEST(int(g_mai.g_runMode), "runMode");
        QCOMPARE(opens, openDialog ? 1 : 0);
        if (openDialog) QVERIFY(!enabledWhileOpen);
        QVERIFY(w->isEnabled());
        QCOMPARE(boxes.asked().size(), message.isEmpty() ? 0 : 1);
        if (!message.isEmpty()) {
            QCOMPARE(boxes.asked()[0].title, message);
            QVERIFY(boxes.asked()[0].text.contains(path));
        }
        if (message == U("起動ファイル") && !Mai_HasSceneExtension(file))
            QCOMPARE(boxes.asked()[0].text, U("不正なファイル名が渡されました ") + path);
        if (message == U("起動ファイル") && Mai_HasSceneExtension(file))  // text
            QCOMPARE(boxes.asked()[0].text, U("「") + path + U("」は、シーンまたはパーツのファイルではありません。"));
        if (message == U("確認")) QCOMPARE(boxes.asked()[0].text, U("ファイル [") + path + U("] は存在しません"));
        if (message == U("ドモラ２")) QCOMPARE(int(boxes.asked()[0].icon), int(Plt::MsgIcon::Warning));
        QCOMPARE(g_mai.g_docPath, loaded ? path : QString());
        if (loaded) {
            QCOMPARE(g_loadedFile, path);
            QCOMPARE(g_loadOffset, int32_t(QFileInfo(path).size() - 10));  // the scene follows the bitmap
            QCOMPARE(g_mai.g_docSaveFlags, 5);
            // The plan views are fitted to the opened scene.
            float centre[3] = {0, 0, 0};
            Vxi_GetTheCenter(centre);
            QVERIFY2(std::abs(centre[0] - 5000) < 600 && std::abs(centre[1] - 3000) < 600,
                     qPrintable(QStringLiteral("%1 %2").arg(centre[0]).arg(centre[1])));
            vxb::EngineString first;  // the work folder and the file's folder are gone again
            Vxi_GetSearchPath(0, 0, first.out());
            QVERIFY(first.text() != g_mai.g_workDir);
        } else if (bitmapHead && Mai_HasSceneExtension(file)) {
            QCOMPARE(Ui()[QStringLiteral("Message")].caption(), U("読み込みに失敗しました"));
        }
        QCOMPARE(walks, walk ? 1 : 0);
        // Walk-through only without a file: the document menus go.
        if (int(g_mai.g_runMode) == 1 && file.isEmpty()) QVERIFY(!Ui()[QStringLiteral("EditMenu")].visible());
        QVERIFY(Quit(*w));
    }

    // SIGTERM, SIGINT and SIGHUP reach the event loop.
    // A start with a file draws the areas once its scene is in: no frame
    // of the empty scene goes before it, and the shown areas get one.
    void startFileIsTheFirstFrame() {
        static std::vector<std::pair<int32_t, int32_t>> frames;  // area, parts of the scene
        frames.clear();
        const vxb::DrawFunction previous = vxb::SetDrawFunction([](int32_t area) {
            frames.emplace_back(area, Vxi_GetChildPartsNum(0));
            return Vxi_Draw(area);
        });
        const QString sample = qEnvironmentVariable("VX_RESOURCE_DIR") + QStringLiteral("/sample/house/house.vxs");
        auto w = Start({sample});
        vxb::SetDrawFunction(previous);
        QCOMPARE(g_mai.g_docPath, sample);
        QVERIFY(!frames.empty());
        std::set<int32_t> drawn;
        for (const auto& [area, parts] : frames) {
            QVERIFY2(parts > 0, qPrintable(QStringLiteral("empty frame of area %1").arg(area)));
            drawn.insert(area);
        }
        for (int area = 0; area < 4; ++area) QCOMPARE(drawn.count(area) == 1, w->drawArea(area)->isVisible());
    }

    void terminationSignalsReachTheLoop() {
        for (int number : {SIGTERM, SIGINT, SIGHUP}) {
            Plt::TerminationSignals watcher;
            QVERIFY(watcher.installed());
            QSignalSpy arrived(&watcher, &Plt::TerminationSignals::arrived);
            QCOMPARE(::kill(::getpid(), number), 0);
            QTRY_COMPARE(arrived.count(), 1);
            QCOMPARE(arrived[0][0].toInt(), number);
        }
    }

    // The end on a signal runs the shut-down without asking: the work folder
    // goes, and unsaved changes go into an auto-saved copy that the next
    // start reports.
    void signalEndsThroughTheShutDown_data() {
        QTest::addColumn<bool>("unsaved");
        QTest::newRow("nothing unsaved") << false;
        QTest::newRow("unsaved changes") << true;
    }
    void signalEndsThroughTheShutDown() {
        QFETCH(bool, unsaved);
        Plt::ScriptedMessageBoxes boxes;  // no box may be shown
        auto w = Start();
        const QString work = g_mai.g_workDir;
        QVERIFY(QFileInfo(work).isDir());
        QVERIFY(!work.isEmpty());
        if (unsaved) {
            const int32_t model = Vxi_CreateModel();
            Vxi_CreateShape(model, 2);
            Vxi_AddModel(Vxi_CreateChildParts(0), model);
            g_mai.g_docModified = 1;
        }
        QSignalSpy ended(w.get(), &MainWindow::programEnded);
        w->endBySignal(SIGTERM);
        QCOMPARE(ended.count(), 1);
        QVERIFY(w->ended());
        QVERIFY(boxes.asked().isEmpty());
        QVERIFY(!QFileInfo::exists(work));
        QCOMPARE(StoredLong("Environment", "SystemAbend"), unsaved ? 1 : 0);
        const int32_t key = Vxi_RegOpenKey("Files");
        vxb::EngineString copy;
        Vxi_RegGetValueString(key, "AutoSaveFile0", copy.out());
        Vxi_RegCloseKey(key);
        QCOMPARE(!copy.text().isEmpty() && QFileInfo(copy.text()).isFile(), unsaved);
        if (unsaved) QFile::remove(copy.text());
        w->endBySignal(SIGTERM);  // only once
        QCOMPARE(ended.count(), 1);
    }

    // The program itself on SIGTERM: a normal end with its work folder gone,
    // from the start panel of a first start (before the main loop runs) and
    // from the main loop with a scene open.
    void programEndsOnTerminationSignal_data() {
        QTest::addColumn<bool>("withScene");
        QTest::newRow("start panel") << false;
        QTest::newRow("main loop") << true;
    }
    void programEndsOnTerminationSignal() {
        QFETCH(bool, withScene);
        QTemporaryDir tmp, home;
        QStringList arguments;
        if (withScene) {
            // The bundled sample house.
            const QString sample = qEnvironmentVariable("VX_RESOURCE_DIR") + QStringLiteral("/sample/house/house.vxs");
            QVERIFY(QFileInfo(sample).isFile());
            arguments << sample;
        }
        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("TMPDIR"), tmp.path());
        // A store of its own: it runs as a first instance.
        env.insert(QStringLiteral("VXENG_USER_SETTINGS"), home.filePath(QStringLiteral("settings")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
        env.remove(QStringLiteral("VXENG_MACHINE_SETTINGS"));  // the build's installation
        program.setProcessEnvironment(env);
        program.start(QStringLiteral(DOMORA2_BINARY), arguments);
        QVERIFY(program.waitForStarted());
        auto workFolders = [&] {
            return QDir(tmp.path()).entryList({QStringLiteral("domora2-*")}, QDir::Dirs | QDir::NoDotAndDotDot);
        };
        QTRY_COMPARE_WITH_TIMEOUT(workFolders().size(), 1, 20000);
        if (withScene) {
            // Its start-up is over once it opens a file handed over (which
            // it lists among the recent files): then it is in its main loop.
            QProcess second;
            second.setProcessEnvironment(env);
            second.start(QStringLiteral(DOMORA2_BINARY), arguments);
            QVERIFY(second.waitForFinished(20000));
            QCOMPARE(second.exitCode(), 0);
            const QString store = home.filePath(QStringLiteral("settings/settings.txt"));
            auto listed = [&] {
                QFile f(store);
                return f.open(QIODevice::ReadOnly) && f.readAll().contains("house.vxs");
            };
            QTRY_VERIFY_WITH_TIMEOUT(listed(), 30000);
        }
        QCOMPARE(::kill(static_cast<pid_t>(program.processId()), SIGTERM), 0);
        QVERIFY(program.waitForFinished(20000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
        QCOMPARE(workFolders(), QStringList());
    }

    void colorDepthDialogue_data() {
        QTest::addColumn<QList<MsgAnswer>>("answers");
        QTest::addColumn<bool>("goesOn");
        QTest::addColumn<int>("boxes");
        QTest::newRow("no, yes") << QList<MsgAnswer>{MsgAnswer::No, MsgAnswer::Yes} << true << 2;
        QTest::newRow("yes") << QList<MsgAnswer>{MsgAnswer::Yes} << false << 2;
        QTest::newRow("no, no") << QList<MsgAnswer>{MsgAnswer::No, MsgAnswer::No} << false << 3;
    }
    void colorDepthDialogue() {
        QFETCH(QList<MsgAnswer>, answers);
        Plt::ScriptedMessageBoxes boxes(answers);
        QTEST(Opn_ColorDepthDialogue(), "goesOn");
        QTEST(int(boxes.asked().size()), "boxes");
        QCOMPARE(boxes.asked()[0].defaultAnswer, MsgAnswer::Yes);
    }

    void fewColoursSwitchTheGridOff() {
        g_mai.g_colorDepth = 8;
        Plt::ScriptedMessageBoxes boxes;
        auto w = Start();
        QCOMPARE(boxes.asked().size(), 1);
        QCOMPARE(boxes.asked()[0].text, U("表示色が２５６色以下なので、グリッド表示をＯＦＦに設定します"));
        QCOMPARE(Vxi_GetGridMode(), 11 & 13);
        QVERIFY(!Ui()[QStringLiteral("GridModeMenu")].checked());
        QVERIFY(Quit(*w));
    }

    // The recent files and the auto-saved copies the settings hold are in
    // the File menu at the start after an abnormal end, and stay there
    // through Save As and the refreshes of the menus; the recent files
    // also after a restart.
    void recentAndAutoSavedFilesStayInTheFileMenu() {
        QTemporaryDir dir;
        QStringList recent, copies;
        for (const char* name : {"a.vxs", "b.vxs", "c.vxs"}) recent << dir.filePath(QString::fromLatin1(name));
        for (const char* name : {"~qvtmp4636864800", "~qvtmp4636864900"}) copies << dir.filePath(QString::fromLatin1(name));
        for (const QString& file : recent + copies) QFile(file).open(QIODevice::WriteOnly);
        {
            // A run that never shut down: the next start reports its end.
            Plt::ScriptedMessageBoxes none;
            auto crashed = Start();
        }
        {
            setstore::Key files("Files");
            for (int i = 0; i < 3; ++i) files.setText("OpenFile" + QByteArray::number(i), recent[i]);
            for (int i = 0; i < 2; ++i) {
                files.setText("AutoSaveFile" + QByteArray::number(i), copies[i]);
                files.setText("AutoSaveDate" + QByteArray::number(i), QStringLiteral("2026/12/1%1").arg(i));
                files.setText("AutoSaveTime" + QByteArray::number(i), QStringLiteral("18:00:00"));
            }
        }
        auto shown = [](MainWindow& w, const char* name, int count, int of) {
            for (int i = 0; i < of; ++i) {
                auto* item = w.findChild<QAction*>(QStringLiteral("%1_%2").arg(QString::fromLatin1(name)).arg(i));
                if (!item) return QStringLiteral("%1_%2 missing").arg(QString::fromLatin1(name)).arg(i);
                if (item->isVisible() != (i < count))
                    return QStringLiteral("%1_%2 %3").arg(QString::fromLatin1(name)).arg(i).arg(item->isVisible());
            }
            return QString();
        };
        const QString saved = dir.filePath(QStringLiteral("d.vxs"));
        {
            Plt::ScriptedMessageBoxes recovery;
            auto w = Start();
            QCOMPARE(recovery.asked().size(), 1);
            QCOMPARE(shown(*w, "OpenFileName", 3, 8), QString());
            QCOMPARE(shown(*w, "AutoSaveFile", 2, 3), QString());
            Vxi_AddModel(Vxi_CreateChildParts(0), Vxi_CreateModel());
            FileDialogs().qvFileInput = [&](QvFileRequest& r) {
                r.file = saved;
                return int16_t(1);
            };
            {
                Plt::ScriptedMessageBoxes boxes;
                QVERIFY(Ui().commands().run(QStringLiteral("WriteMenu"), 1));
                QVERIFY(boxes.asked().isEmpty());
            }
            QVERIFY(QFileInfo(saved).isFile());
            QCOMPARE(shown(*w, "OpenFileName", 4, 8), QString());
            QVERIFY(w->findChild<QAction*>(QStringLiteral("OpenFileName_0"))->text().endsWith(QStringLiteral("d.vxs")));
            Cmd_SetEditState(1);
            Cmd_SetEditState(0);
            QCOMPARE(shown(*w, "OpenFileName", 4, 8), QString());
            QCOMPARE(shown(*w, "AutoSaveFile", 2, 3), QString());
            QVERIFY(Quit(*w));
        }
        // After a normal end only the recent files are offered.
        auto w = Start();
        QCOMPARE(shown(*w, "OpenFileName", 4, 8), QString());
        QCOMPARE(shown(*w, "AutoSaveFile", 0, 3), QString());
        QVERIFY(Quit(*w));
    }

    // A later start hands its file to the running window.
    void handOverOpensOrRefuses() {
        Plt::ScriptedMessageBoxes boxes;
        auto w = Start();
        QStringList opened;
        g_maiHooks.openFileByPath = [&](const QString& path, int16_t kind) {
            QCOMPARE(kind, kOpenHandedOverFile);
            opened.append(path);
        };
        w->showMinimized();
        w->receiveHandOver(QStringLiteral("/data/a.vxs"));
        QVERIFY(!w->isMinimized());
        w->receiveHandOver(QString());  // a missing file: only to the front
        g_cmd.g_editState = 15;
        w->receiveHandOver(QStringLiteral("/data/b.vxs"));
        g_cmd.g_editState = 0;
        QCOMPARE(opened, QStringList{QStringLiteral("/data/a.vxs")});
        QCOMPARE(boxes.asked().size(), 1);
        QCOMPARE(boxes.asked()[0].text, U("ウォークスルー中はファイル操作はできません"));
        QVERIFY(Quit(*w));
    }

    // A file handed over while a dialog of the program is open, or while a
    // scene is being read, waits and is opened once that is over, in turn.
    void handOverWaitsUntilTheProgramIsFree() {
        Plt::ScriptedMessageBoxes boxes;
        auto w = Start();
        QStringList opened;
        g_maiHooks.openFileByPath = [&](const QString& path, int16_t) { opened.append(path); };
        {
            QDialog dialog(w.get());
            dialog.setModal(true);
            dialog.show();
            QTRY_VERIFY(QApplication::activeModalWidget() == &dialog);
            w->receiveHandOver(QStringLiteral("/data/a.vxs"));
            w->receiveHandOver(QStringLiteral("/data/b.vxs"));
            QTest::qWait(300);
            QCOMPARE(opened, QStringList());
            QCOMPARE(w->pendingHandOvers().size(), 2);
            dialog.close();
        }
        QTRY_COMPARE(opened, (QStringList{QStringLiteral("/data/a.vxs"), QStringLiteral("/data/b.vxs")}));
        {
            vxb::SceneLoadScope loading;
            w->receiveHandOver(QStringLiteral("/data/c.vxs"));
            QTest::qWait(300);
            QCOMPARE(opened.size(), 2);
        }
        QTRY_COMPARE(opened.size(), 3);
        QCOMPARE(opened.last(), QStringLiteral("/data/c.vxs"));
        QVERIFY(w->pendingHandOvers().isEmpty());
        QVERIFY(boxes.asked().isEmpty());
        QVERIFY(Quit(*w));
    }

    void secondProcessHandsItsFileOver() {
        Plt::ScriptedMessageBoxes boxes;
        Plt::RecordedSounds sounds;
        OpnStart first = Opn_Start({});
        QVERIFY(first.window);
        QCOMPARE(first.link->role(), Plt::InstanceLink::Role::First);
        QVERIFY(!first.splash);
        QStringList opened;
        g_maiHooks.openFileByPath = [&](const QString& path, int16_t) { opened.append(path); };

        QTemporaryDir dir;
        const QString scene = WriteBitmapHeaded(dir.filePath(QStringLiteral("house.vxs")));
        struct Case {
            QStringList arguments;
            QString expected;
        };
        // Any character a path holds arrives as it was: line ends, tabs,
        // backslashes, Japanese.
        const QString odd = WriteBitmapHeaded(dir.filePath(U("line\nend\tand\\ 家 .vxs")));
        const Case cases[] = {
            {{QStringLiteral("house.vxs")}, scene},              // relative to the second's folder
            {{QStringLiteral("/w"), scene}, scene},
            // One that is not there goes over too: the running window says so.
            {{dir.filePath(QStringLiteral("missing.vxs"))}, dir.filePath(QStringLiteral("missing.vxs"))},
            {{odd}, odd},
        };
        int handOvers = 0;
        QObject::connect(first.link.get(), &Plt::InstanceLink::fileHandedOver, [&] { ++handOvers; });
        for (const Case& c : cases) {
            QProcess second;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
            second.setProcessEnvironment(env);
            second.setWorkingDirectory(dir.path());
            second.start(QStringLiteral(DOMORA2_BINARY), c.arguments);
            QVERIFY(second.waitForStarted());
            const int before = handOvers;
            QTRY_VERIFY_WITH_TIMEOUT(handOvers == before + 1, 10000);
            if (second.state() != QProcess::NotRunning) QVERIFY(second.waitForFinished(10000));
            QCOMPARE(second.exitStatus(), QProcess::NormalExit);
            QCOMPARE(second.exitCode(), 0);
        }
        QStringList expected;
        for (const Case& c : cases) expected << c.expected;
        QCOMPARE(opened, expected);

        // While the first shows a modal box the second still ends at once,
        // and the file is opened when the box has gone.
        opened.clear();
        {
            QDialog box(first.window.get());
            box.setModal(true);
            box.show();
            QTRY_VERIFY(QApplication::activeModalWidget() == &box);
            QProcess second;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
            second.setProcessEnvironment(env);
            second.start(QStringLiteral(DOMORA2_BINARY), {scene});
            QVERIFY(second.waitForStarted());
            QTRY_VERIFY_WITH_TIMEOUT(second.state() == QProcess::NotRunning, 10000);
            QCOMPARE(second.exitCode(), 0);
            QTest::qWait(300);
            QCOMPARE(opened, QStringList());
            box.close();
        }
        QTRY_COMPARE(opened, QStringList{scene});
        QVERIFY(Quit(*first.window));
    }

    // A second start handing over a file that is empty, that is not there
    // or that is a folder: the running window says which in one box for
    // each, keeps its scene and its title, and goes on running.
    void badFilesHandedOverKeepTheScene() {
        Plt::ScriptedMessageBoxes boxes;
        Plt::RecordedSounds sounds;
        OpnStart first = Opn_Start({});
        QVERIFY(first.window);
        QTemporaryDir dir;
        const QString kept = dir.filePath(QStringLiteral("plan.vxs"));
        const int32_t model = Vxi_CreateModel();
        Vxi_CreateShape(model, 2);
        Vxi_AddModel(Vxi_CreateChildParts(0), model);
        FileDialogs().qvFileInput = [&](QvFileRequest& r) {
            r.file = kept;
            return int16_t(1);
        };
        QVERIFY(Ui().commands().run(QStringLiteral("WriteMenu"), 1));
        FileDialogs().qvFileInput = nullptr;
        QVERIFY(QFileInfo(kept).isFile());
        g_mai.g_docModified = 0;
        const QString title = first.window->windowTitle();
        QVERIFY(title.contains(QStringLiteral("plan.vxs")));

        const QString empty = dir.filePath(QStringLiteral("empty.vxs"));
        QFile(empty).open(QIODevice::WriteOnly);
        const QString missing = dir.filePath(QStringLiteral("missing.vxs"));
        const QString folder = dir.filePath(QStringLiteral("folder.vxs"));
        QVERIFY(QDir().mkpath(folder));
        const QString text = dir.filePath(QStringLiteral("text.vxs"));
        {
            QFile f(text);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("rooms:\n  kitchen 3.6 x 2.7\n  hall 2.0 x 4.5\n");
        }
        struct Case {
            QString file;
            QString title;
            QString text;
            Plt::MsgIcon icon;
        };
        const Case cases[] = {
            {empty, U("確認"), U("「") + empty + U("」は空のファイル（0 バイト）のため、開けません。"),
             Plt::MsgIcon::Warning},
            {missing, U("確認"), U("ファイル [") + missing + U("] は存在しません"), Plt::MsgIcon::Warning},
            {folder, U("確認"), U("「") + folder + U("」はフォルダです。開くファイルを指定してください。"),
             Plt::MsgIcon::Warning},
            {text, U("起動ファイル"), U("「") + text + U("」は、シーンまたはパーツのファイルではありません。"),
             Plt::MsgIcon::Information},
        };
        for (const Case& c : cases) {
            const int before = int(boxes.asked().size());
            QProcess second;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
            second.setProcessEnvironment(env);
            second.start(QStringLiteral(DOMORA2_BINARY), {c.file});
            QVERIFY(second.waitForStarted());
            QTRY_VERIFY_WITH_TIMEOUT(boxes.asked().size() > before, 10000);
            if (second.state() != QProcess::NotRunning) QVERIFY(second.waitForFinished(10000));
            QCOMPARE(second.exitCode(), 0);
            QTest::qWait(300);
            QCOMPARE(int(boxes.asked().size()), before + 1);
            const Plt::MessageRequest& shown = boxes.asked().last();
            QCOMPARE(shown.title, c.title);
            QCOMPARE(shown.text, c.text);
            QCOMPARE(int(shown.icon), int(c.icon));
            QCOMPARE(Vxi_GetChildPartsNum(0), 1);
            QCOMPARE(Vxi_GetPartsModelIndex(Vxi_GetChildPartsIndex(0, 0)), model);
            QCOMPARE(g_mai.g_docPath, kept);
            QCOMPARE(first.window->windowTitle(), title);
            QVERIFY(!first.window->ended());
        }
        QVERIFY(Quit(*first.window));
    }

    // A running program that is busy and reads nothing meanwhile (this
    // thread runs no event loop) is no failure: the second start ends with
    // 0 and no box, and the name waits whole in the socket until it is read.
    // One that went away before the name was written is a failure.
    void busyProgramTakesTheNameLater() {
        const QString name = Plt::InstanceServerName();
        QLocalServer::removeServer(name);
        QTemporaryDir dir;
        const QString scene = WriteBitmapHeaded(dir.filePath(U("家 house.vxs")));
        {
            QLocalServer busy;
            QVERIFY(busy.listen(name));
            Plt::ScriptedMessageBoxes boxes;
            OpnStart second = Opn_Start({scene});
            QVERIFY(!second.window);
            QCOMPARE(second.exitCode, 0);
            QVERIFY(boxes.asked().isEmpty());
            QVERIFY(busy.waitForNewConnection(10000));
            QLocalSocket* socket = busy.nextPendingConnection();
            QByteArray bytes = socket->readAll();
            while (socket->waitForReadyRead(10000)) bytes += socket->readAll();
            QCOMPARE(bytes, QFile::encodeName(scene) + '\0');
        }
        QLocalServer gone;
        QVERIFY(gone.listen(name));
        Plt::InstanceLink second(name);
        QCOMPARE(second.claim(), Plt::InstanceLink::Role::Second);
        gone.close();
        QVERIFY(!second.handOver(scene));
    }

    void staleSocketIsRecovered() {
        const QString name = Plt::InstanceServerName();
        QLocalServer::removeServer(name);
        // A socket file nobody listens on, as a killed instance leaves it.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray path = QFile::encodeName(name);
        QVERIFY(path.size() < int(sizeof(address.sun_path)));
        memcpy(address.sun_path, path.constData(), size_t(path.size()));
        QCOMPARE(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
        ::close(fd);
        QVERIFY(QFileInfo::exists(name));

        Plt::InstanceLink first(name);
        QCOMPARE(first.claim(), Plt::InstanceLink::Role::First);
        QSignalSpy received(&first, &Plt::InstanceLink::fileHandedOver);
        Plt::InstanceLink second(name);
        QCOMPARE(second.claim(), Plt::InstanceLink::Role::Second);
        QLocalSocket client;
        client.connectToServer(name);
        QVERIFY(client.waitForConnected(2000));
        // The name comes in pieces and ends with a NUL.
        client.write("/x/y");
        client.flush();
        QTest::qWait(50);
        QCOMPARE(received.count(), 0);
        client.write(QByteArray(".vxs\n", 5).append('\0'));
        QTRY_COMPARE(received.count(), 1);
        QTRY_VERIFY(client.bytesAvailable() > 0);  // the answer that it was taken
        QCOMPARE(received[0][0].toString(), QStringLiteral("/x/y.vxs\n"));
    }
};

QTEST_MAIN(MainStart)
#include "test_main_start.moc"
