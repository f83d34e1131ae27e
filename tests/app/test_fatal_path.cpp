#include <QtTest>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <csignal>
#include <memory>
#include <stdexcept>

#include "core/app_state.h"
#include "core/autosave.h"
#include "core/control_set.h"
#include "core/set_store.h"
#include "core/utl_fatal.h"
#include "platform/engine_path.h"
#include "platform/vx_binding.h"
#include "mainwindow/main_window.h"
#include "platform/message_box.h"
#include "support/file_bytes.h"
#include "support/settings_sandbox.h"
#include "support/shown_main_window.h"
#include "support/wave_file.h"
#include "vxeng_api.h"

using Plt::MsgAnswer;

namespace {

QString U(const char* s) { return QString::fromUtf8(s); }

int32_t StoredNumber(const char* key, const char* name) {
    setstore::SelectRoot(setstore::kUserRoot);
    setstore::Key k(key);
    return k.has(name) ? k.number(name, 0) : -999;
}

}  // namespace

// The way out after an unexpected error, reached from the program's event
// delivery, the toolkit's fatal messages, the engine's fatal codes and
// crash signals.
class FatalPathTest : public QObject {
    Q_OBJECT
    std::unique_ptr<SettingsSandbox> box_;
    std::unique_ptr<MainWindow> w_;
    QList<int> ends_;

private slots:
    void init() {
        box_ = std::make_unique<SettingsSandbox>();
        Vxi_Terminate();
        QCOMPARE(Vxi_Initialize(), 0);
        w_.reset(ShowFreshMainWindow(QSize(800, 600)));
        QVERIFY(w_);
        QVERIFY(w_->makeWorkFolder());
        ends_.clear();
        g_utlFatalHooks.endProcess = [this](int code) { ends_ << code; };
    }
    void cleanup() {
        g_utlFatalHooks.endProcess = nullptr;
        if (w_) w_->removeWorkFolder();
        w_.reset();
        Vxi_Terminate();
        box_.reset();
    }

    // An exception escaping a command handler: the error box, the offer of
    // a recovery copy beside the auto-saved ones, and the end; the user's
    // own file is left as it was.
    void exceptionInAnEventHandler() {
        const int32_t model = Vxi_CreateModel();
        Vxi_CreateShape(model, 2);
        Vxi_AddModel(Vxi_CreateChildParts(0), model);
        QTemporaryDir docs;
        const QString mine = docs.filePath(QStringLiteral("mine.vxs"));
        {
            QFile f(mine);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("the user's own file");
        }
        g_mai.g_docPath = mine;
        g_mai.g_docModified = 1;
        Ui().commands().setHandler(QStringLiteral("VersionInfoMenu"), [](int) {
            throw std::runtime_error("broken handler");
        });
        auto* item = w_->findChild<QAction*>(QStringLiteral("VersionInfoMenu"));
        QVERIFY(item);
        Plt::ScriptedMessageBoxes boxes({MsgAnswer::Ok, MsgAnswer::Yes, MsgAnswer::Ok});
        // Delivered by the event loop, as a click on the menu is.
        QTimer::singleShot(0, item, &QAction::trigger);
        QTRY_COMPARE(ends_, QList<int>{1});

        QCOMPARE(boxes.asked().size(), 3);
        const Plt::MessageRequest& error = boxes.asked()[0];
        QCOMPARE(error.title, U("エラー"));
        QVERIFY2(error.text.startsWith(U("エラー番号  51 でエラーが発生しました。")), qPrintable(error.text));
        QVERIFY(error.text.contains(QStringLiteral("broken handler[")));
        QCOMPARE(boxes.asked()[1].buttons, Plt::MsgButtons::YesNo);
        const QString copy = setstore::TrimBlanks(setstore::Key("Files").text("AutoSaveFile0"));
        QVERIFY(copy.startsWith(Utl_AutoSaveDir()));
        QVERIFY(boxes.asked()[2].text.contains(QDir::toNativeSeparators(copy)));
        // The copy holds the scene: it loads back with its box.
        Vxi_Terminate();
        QCOMPARE(Vxi_Initialize(), 0);
        vxb::EngineString comment;
        int32_t flags = 0;
        QCOMPARE(Vxi_LoadFile(-1, vxb::EngineText(copy).c_str(), comment.out(), 0, &flags), 0);
        QCOMPARE(Vxi_GetChildPartsNum(0), 1);
        QCOMPARE(ReadAll(mine), QByteArray("the user's own file"));
        Ui().commands().setHandler(QStringLiteral("VersionInfoMenu"), nullptr);
    }

    // A texture's picture and a sound the scene has that are gone from
    // their places stop the auto-save, but not the recovery copy: it is
    // written without them, its box names each, and it opens with their
    // names kept.
    void recoveryCopyWithoutTheFilesItCannotCarry() {
        QTemporaryDir docs;
        const QString picture = docs.filePath(QStringLiteral("brick.bmp")),
                      sound = docs.filePath(QStringLiteral("door.wav"));
        QImage bricks(8, 8, QImage::Format_RGB32);
        bricks.fill(QColor(200, 40, 40));
        QVERIFY(bricks.save(picture, "BMP"));
        {
            // A wave of a few 8-bit samples at 8000 Hz.
            QFile f(sound);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(WaveFile(QByteArray(64, char(0x90))));
        }
        const int32_t model = Vxi_CreateModel();
        Vxi_CreateShape(model, 2);
        Vxi_AddModel(Vxi_CreateChildParts(0), model);
        const int32_t texture = Vxi_CreateTexture(vxb::EngineText(picture).c_str());
        QVERIFY(texture >= 0);
        QCOMPARE(Vxi_SetShapeTexture(model, 0, texture), 0);
        QCOMPARE(Vxi_CreateNewAction(model), 0);
        QCOMPARE(Vxi_SetSoundSwitch(model, 1), 0);
        QCOMPARE(Vxi_SetSound(model, 0, 1, vxb::EngineText(sound).c_str()), 0);
        QVERIFY(QFile::remove(picture));
        QVERIFY(QFile::remove(sound));
        g_mai.g_docModified = 1;
        QString why;
        QCOMPARE(AutoSave().hooks.saveScene(docs.filePath(QStringLiteral("auto.vxs")), QString(), why, nullptr), -11);
        QVERIFY2(why.contains(U("「") + picture + U("」\n    ファイルが見付かりません。")), qPrintable(why));

        Plt::ScriptedMessageBoxes boxes({MsgAnswer::Ok, MsgAnswer::Yes, MsgAnswer::Ok});
        Utl_FatalError(QStringLiteral("MainWindow.Test"), 5, U("説明"));
        QCOMPARE(ends_, QList<int>{1});
        QCOMPARE(boxes.asked().size(), 3);
        const QString copy = setstore::TrimBlanks(setstore::Key("Files").text("AutoSaveFile0"));
        QVERIFY(copy.startsWith(Utl_AutoSaveDir()));
        const Plt::MessageRequest& told = boxes.asked()[2];
        QVERIFY2(told.text.startsWith(U("復旧用ファイルを保存しました。\n") + QDir::toNativeSeparators(copy)),
                 qPrintable(told.text));
        for (const QString& lacking : {picture, sound})
            QVERIFY2(told.text.contains(U("「") + lacking + U("」\n    ファイルが見付かりません。")),
                     qPrintable(told.text));
        QCOMPARE(told.icon, Plt::MsgIcon::Warning);

        Vxi_Terminate();
        QCOMPARE(Vxi_Initialize(), 0);
        vxb::EngineString comment;
        int32_t flags = 0;
        QCOMPARE(Vxi_LoadFile(-1, vxb::EngineText(copy).c_str(), comment.out(), 0, &flags), 0);
        QCOMPARE(flags, 3);
        const int32_t loaded = Vxi_GetPartsModelIndex(Vxi_GetChildPartsIndex(0, 0));
        // The picture under its name (a load keeps the base name of one
        // found nowhere), the sound as the scene held it.
        QVERIFY(ReadAll(copy).contains(vxb::EngineText(picture).c_str()));
        vxb::EngineString pictureName, soundName;
        QCOMPARE(Vxi_GetTextureFilename(Vxi_GetShapeTexture(loaded, 0), pictureName.out()), 0);
        QCOMPARE(vxb::PathFromEngine(pictureName.bytes()), QStringLiteral("brick.bmp"));
        int32_t on = 0;
        QCOMPARE(Vxi_GetSound(loaded, 0, &on, soundName.out()), 0);
        QCOMPARE(vxb::PathFromEngine(soundName.bytes()), sound);
        QCOMPARE(on, 1);
    }

    // Declining the copy saves nothing; the program still ends.
    void recoveryCopyDeclined() {
        g_mai.g_docModified = 1;
        Plt::ScriptedMessageBoxes boxes({MsgAnswer::Ok, MsgAnswer::No});
        Utl_FatalError(QStringLiteral("MainWindow.Test"), 5, U("説明"));
        QCOMPARE(boxes.asked().size(), 2);
        QVERIFY(!setstore::Key("Files").has("AutoSaveFile0"));
        QCOMPARE(ends_, QList<int>{1});
    }

    // A fatal message of the toolkit takes the path; other messages do not.
    void toolkitFatalMessage() {
        Plt::ScriptedMessageBoxes boxes({MsgAnswer::Ok, MsgAnswer::No});
        const QMessageLogContext context;
        Utl_QtMessage(QtWarningMsg, context, QStringLiteral("just a warning"));
        QVERIFY(boxes.asked().isEmpty());
        QVERIFY(ends_.isEmpty());
        Utl_QtMessage(QtFatalMsg, context, QStringLiteral("toolkit gave up"));
        QVERIFY(!boxes.asked().isEmpty());
        QVERIFY(boxes.asked()[0].text.contains(QStringLiteral("toolkit gave up[Qt.")));
        QCOMPARE(ends_, QList<int>{1});
    }

    // The engine's out-of-memory code takes the path with the engine's
    // text; an ordinary engine error does not.
    void engineFatalCode() {
        Plt::ScriptedMessageBoxes boxes({MsgAnswer::Ok, MsgAnswer::No});
        QVERIFY(!Utl_EngineMessage(QStringLiteral("vxeng32.dll"), U("ファイルを開けません")));
        QVERIFY(ends_.isEmpty());
        QVERIFY(Utl_EngineMessage(QStringLiteral("vxeng32.dll"), U("メモリ不足")));
        QVERIFY(boxes.asked()[0].text.startsWith(U("エラー番号 -16 で")));
        QVERIFY(boxes.asked()[0].text.contains(U("メモリ不足[vxeng.vxeng32.dll]")));
        QCOMPARE(ends_, QList<int>{1});
    }

    // A crash signal in the running program: one line on standard error,
    // the signal's own end, and the abnormal-end mark left for the next
    // start.
    void crashSignalLeavesTheMark() {
        w_.reset();
        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        program.setProcessEnvironment(env);
        program.start(QStringLiteral(DOMORA2_BINARY), {});
        QVERIFY(program.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(StoredNumber("Environment", "SystemAbend") == 1, 20000);
        QTest::qWait(500);
        ::kill(static_cast<pid_t>(program.processId()), SIGSEGV);
        QVERIFY(program.waitForFinished(20000));
        QCOMPARE(program.exitStatus(), QProcess::CrashExit);
        const QStringList lines =
            QString::fromLocal8Bit(program.readAllStandardError()).split(u'\n', Qt::SkipEmptyParts);
        QStringList ours;
        for (const QString& l : lines)
            if (l.startsWith(QStringLiteral("domora2:"))) ours << l;
        QCOMPARE(ours.size(), 1);
        QVERIFY(ours[0].contains(QStringLiteral("SIGSEGV")));
        QCOMPARE(StoredNumber("Environment", "SystemAbend"), 1);
    }
};

int main(int argc, char** argv) {
    UtlGuardedApplication app(argc, argv);
    FatalPathTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_fatal_path.moc"
