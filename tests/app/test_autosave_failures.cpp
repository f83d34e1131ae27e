#include <QtTest>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>
#include <memory>

#include <sys/mount.h>

#include "core/app_state.h"
#include "core/autosave.h"
#include "core/cmd_edit_state.h"
#include "core/cmd_status.h"
#include "core/control_set.h"
#include "core/drw_redraw.h"
#include "core/set_store.h"
#include "core/utl_fatal.h"
#include "mainwindow/main_window.h"
#include "platform/message_box.h"
#include "support/box_texts.h"
#include "support/settings_sandbox.h"
#include "support/shown_main_window.h"
#include "support/small_disk.h"
#include "vxeng_api.h"

// Auto-saves that fail, made by the main window's own timer through the
// real engine: the user is told once, in one box that names the file and
// why; the saves that follow while the cause lasts say it in the status
// bar only; once a save succeeded, the cause is told again when it comes
// back.
namespace {

QString U(const char* s) { return QString::fromUtf8(s); }

QString StatusText() { return Ui()[QStringLiteral("Message")].caption(); }

// A folder mounted over itself for as long as this lives, so that it can
// be turned read-only alone (root only: mounted() tells).
class OwnMount {
public:
    explicit OwnMount(const QString& folder) : path_(QFile::encodeName(folder)) {
        mounted_ = ::mount(path_.constData(), path_.constData(), nullptr, MS_BIND, nullptr) == 0;
    }
    ~OwnMount() {
        if (mounted_) ::umount2(path_.constData(), MNT_DETACH);
    }
    bool mounted() const { return mounted_; }
    bool setReadOnly(bool readOnly) {
        return ::mount(nullptr, path_.constData(), nullptr, MS_REMOUNT | MS_BIND | (readOnly ? MS_RDONLY : 0),
                       nullptr) == 0;
    }

private:
    QByteArray path_;
    bool mounted_ = false;
};

}  // namespace

class AutoSaveFailures : public QObject {
    Q_OBJECT
    std::unique_ptr<SettingsSandbox> box_;
    std::unique_ptr<MainWindow> w_;
    QByteArray dataHome_;

    // One minute of the main window's timer, with the save due at once.
    void Tick() {
        QTimer* timer = w_->mainTimer();
        timer->setInterval(0);
        timer->start();
        // The tick puts the timer back to its minute.
        QTRY_COMPARE_WITH_TIMEOUT(timer->interval(), 60000, 30000);
        timer->stop();
    }

private slots:
    void initTestCase() {
        box_ = std::make_unique<SettingsSandbox>();
        box_->WriteMachine({{"Directories",
                             {QStringLiteral("\"ProgramDir\"=sz:\"%1\"").arg(qEnvironmentVariable("VX_RESOURCE_DIR"))}}});
        // The engine's boxes come to the test's answerer.
        Vxi_SetMessageHandler(Utl_ShowEngineMessage, nullptr);
        QCOMPARE(Vxi_Initialize(), 0);
        dataHome_ = qgetenv("XDG_DATA_HOME");
    }
    void cleanupTestCase() {
        Vxi_SetMessageHandler(nullptr, nullptr);
        Vxi_Terminate();
        Vxi_TerminateDraw();
        box_.reset();
    }

    void init() {
        Vxi_Terminate();
        QCOMPARE(Vxi_Initialize(), 0);
        w_.reset(ShowFreshMainWindow(QSize(900, 700)));
        QVERIFY(w_);
        QVERIFY(w_->makeWorkFolder());
        const int32_t model = Vxi_CreateModel();
        Vxi_CreateShape(model, 2);
        Vxi_AddModel(Vxi_CreateChildParts(0), model);
        Drw_RedrawAll();
        Cmd_SetEditState(1);
        AutoSaveState& st = AutoSave();
        st.g_autoSaveInterval = 1;
        st.g_autoSaveExecTiming = 0;
        st.g_autoSaveMinutes = 0;
        st.g_autoSaveDue = 0;
        g_mai.g_docModified = 1;
    }
    void cleanup() {
        if (dataHome_.isNull()) qunsetenv("XDG_DATA_HOME");
        else qputenv("XDG_DATA_HOME", dataHome_);
        if (w_) w_->removeWorkFolder();
        w_.reset();
    }

    void toldOncePerCause_data() {
        QTest::addColumn<QString>("cause");
        QTest::newRow("a file in the folder's place") << QStringLiteral("file");
        QTest::newRow("full disk") << QStringLiteral("full");
        QTest::newRow("read-only disk") << QStringLiteral("read-only");
    }
    void toldOncePerCause() {
        QFETCH(QString, cause);
        QTemporaryDir home;
        std::unique_ptr<SmallDisk> disk;
        std::unique_ptr<OwnMount> mount;
        QString base = home.path();
        if (cause == QLatin1String("full")) {
            disk = std::make_unique<SmallDisk>(1 << 20);
            if (!disk->mounted()) QSKIP("no small file system can be mounted here (needs root)");
            base = disk->path();
        } else if (cause == QLatin1String("read-only")) {
            mount = std::make_unique<OwnMount>(base);
            if (!mount->mounted()) QSKIP("no folder can be mounted here (needs root)");
        }
        qputenv("XDG_DATA_HOME", QFile::encodeName(base));
        const QString folder = base + QStringLiteral("/domora2/autosave");
        QCOMPARE(QDir::cleanPath(Utl_AutoSaveDir()), folder);
        QVERIFY(QDir().mkpath(folder));

        // The cause, and its end.
        const QString filler = base + QStringLiteral("/filler");
        const std::function<bool(bool)> causeIt = [&](bool on) {
            if (cause == QLatin1String("file")) {
                if (!on) return QFile::remove(folder) && QDir().mkpath(folder);
                QFile f(folder);
                return QDir(folder).removeRecursively() && f.open(QIODevice::WriteOnly) && f.write("x") == 1;
            }
            if (cause == QLatin1String("full")) return on ? FillUp(filler) : QFile::remove(filler);
            return mount->setReadOnly(on);
        };
        const QString why = cause == QLatin1String("file")   ? U("フォルダ「") + folder + U("」がありません。")
                            : cause == QLatin1String("full") ? U("フォルダ「") + folder +
                                                                   U("」のディスクの空き容量が足りないためです。")
                                                             : U("フォルダ「") + folder +
                                                                   U("」が書き込みのできないディスクにあるためです。");
        const auto saved = [&folder] {
            return QDir(folder).entryList({QStringLiteral("~qvtmp*")}, QDir::Files | QDir::Hidden);
        };

        Plt::ScriptedMessageBoxes boxes;
        QVERIFY(causeIt(true));
        Tick();
        // One box, naming the file and why; the save stays due.
        QCOMPARE(boxes.asked().size(), 1);
        const Plt::MessageRequest told = boxes.asked()[0];
        QCOMPARE(told.title, U("自動保存"));
        QVERIFY2(told.text.startsWith(U("自動保存ファイル「") + folder + U("/~qvtmp")), qPrintable(told.text));
        QVERIFY2(told.text.endsWith(U("」を保存できませんでした。\n") + why + u'\n' +
                                    U("原因が解消されるまで、自動保存の失敗はステータスバーでお知らせします。")),
                 qPrintable(told.text));
        QCOMPARE(AutoSave().g_autoSaveDue, int16_t(1));
        QCOMPARE(StatusText(), U("自動保存できませんでした。") + why);

        // The next due save fails the same way: no box.
        Cmd_ShowMessage(QString());
        Tick();
        QCOMPARE(boxes.asked().size(), 1);
        QCOMPARE(StatusText(), U("自動保存できませんでした。") + why);
        QCOMPARE(AutoSave().g_autoSaveDue, int16_t(1));

        // The cause ends: the next due save is made.
        QVERIFY(causeIt(false));
        Tick();
        QVERIFY2(boxes.asked().size() == 1, qPrintable(Texts(boxes)));
        QCOMPARE(saved().size(), 1);
        QCOMPARE(AutoSave().g_autoSaveDue, int16_t(0));
        QVERIFY(StatusText().startsWith(U("自動保存しました[")));

        // It comes back: told again, once.
        QVERIFY(causeIt(true));
        AutoSave().g_autoSaveMinutes = 0;
        Tick();
        QCOMPARE(boxes.asked().size(), 2);
        QCOMPARE(boxes.asked()[1].text.section(u'\n', 1), told.text.section(u'\n', 1));
        if (cause != QLatin1String("file")) QCOMPARE(saved().size(), 1);
        QVERIFY(causeIt(false));
    }
};

QTEST_MAIN(AutoSaveFailures)
#include "test_autosave_failures.moc"
