#include <QtTest>

#include <memory>

#include "core/app_state.h"
#include "core/utl_fatal.h"
#include "mainwindow/mai_file.h"
#include "mainwindow/main_window.h"
#include "platform/message_box.h"
#include "support/settings_sandbox.h"
#include "support/shown_main_window.h"
#include "vxeng_api.h"

namespace {

QString U(const char* s) { return QString::fromUtf8(s); }

const QString kDamaged = U("壊れているか途中で切れている");

}  // namespace

// A scene file that ends before its data does (a copy broken off, a
// download cut short) says so when it is opened, and names the file; a
// file that is not there, or a folder, says what it is instead. Opened in
// the real main window, with the engine's boxes shown as the program
// shows them; the scene that was open stays.
class CutScenesTest : public QObject {
    Q_OBJECT
    SettingsSandbox box_;
    std::unique_ptr<MainWindow> w_;
    QTemporaryDir dir_;
    QByteArray house_;

private slots:
    void initTestCase() {
        QFile f(QStringLiteral(VX_RESOURCE_DIR "/sample/house/house.vxs"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        house_ = f.readAll();
        QVERIFY(house_.size() > 20000);
        // The engine's messages come from the installation's table.
        box_.WriteMachine({{QStringLiteral("Directories"),
                            {QStringLiteral("\"ProgramDir\"=sz:\"%1\"").arg(QStringLiteral(VX_RESOURCE_DIR))}}});
    }
    void init() {
        Vxi_Terminate();
        QCOMPARE(Vxi_Initialize(), 0);
        w_.reset(ShowFreshMainWindow());
        QVERIFY(w_);
        QVERIFY(w_->makeWorkFolder());
        Vxi_SetMessageHandler(Utl_ShowEngineMessage, nullptr);
    }
    void cleanup() {
        Vxi_SetMessageHandler(nullptr, nullptr);
        if (w_) w_->removeWorkFolder();
        w_.reset();
        Vxi_Terminate();
    }
    void cleanupTestCase() { Vxi_TerminateDraw(); }

    void openedFilesSayWhatIsWrong_data() {
        QTest::addColumn<int>("keep");  // bytes of the house kept; -1 no file, -2 a folder
        QTest::addColumn<QString>("says");
        QTest::addColumn<QString>("saysNot");
        for (const int percent : {1, 10, 50, 90, 99})
            QTest::addRow("cut at %d %%", percent) << percent << kDamaged << QString();
        QTest::newRow("one byte short") << 100 << kDamaged << QString();
        QTest::newRow("not there") << -1 << U("は存在しません") << kDamaged;
        QTest::newRow("a folder") << -2 << U("はフォルダです") << kDamaged;
    }
    void openedFilesSayWhatIsWrong() {
        QFETCH(int, keep);
        QFETCH(QString, says);
        QFETCH(QString, saysNot);
        // The house open as it was saved.
        {
            Plt::ScriptedMessageBoxes quiet;
            Mai_OpenFileByPath(QStringLiteral(VX_RESOURCE_DIR "/sample/house/house.vxs"), 0);
            QVERIFY2(quiet.asked().isEmpty(), qPrintable(quiet.asked().value(0).text));
        }
        const int32_t parts = Vxi_GetChildPartsNum(0);
        QVERIFY(parts > 0);
        const QString title = w_->windowTitle();

        const QString path = dir_.filePath(QStringLiteral("cut-%1.vxs").arg(keep));
        if (keep == -2) {
            QVERIFY(QDir().mkpath(path));
        } else if (keep >= 0) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            const qsizetype bytes = keep == 100 ? house_.size() - 1 : house_.size() * keep / 100;
            f.write(house_.left(bytes));
        }
        Plt::ScriptedMessageBoxes boxes;
        Mai_OpenFileByPath(path, 0);
        QCOMPARE(boxes.asked().size(), 1);
        const QString text = boxes.asked()[0].text;
        QVERIFY2(text.contains(says) && text.contains(QFileInfo(path).fileName()), qPrintable(text));
        if (!saysNot.isEmpty()) QVERIFY2(!text.contains(saysNot), qPrintable(text));
        QCOMPARE(Vxi_GetChildPartsNum(0), parts);
        QCOMPARE(w_->windowTitle(), title);
    }
};

QTEST_MAIN(CutScenesTest)
#include "test_cut_scenes.moc"
