// The browsers of scene files on a shown main window: the 開く browser draws
// a scene's run-length coded thumbnail with its pixels where the code puts
// them, jumps included; the start panel's file page keeps the folder the
// user browsed to however the panel is ended.
#include <QtTest>

#include <QImage>
#include <QLabel>
#include <QPushButton>

#include <memory>

#include "core/app_state.h"
#include "core/control_set.h"
#include "core/file_dialogs.h"
#include "core/mai_shared.h"
#include "core/set_store.h"
#include "dialogs/env_install.h"
#include "dialogs/fdl_common.h"
#include "dialogs/fdl_install.h"
#include "dialogs/wiz_open_form.h"
#include "mainwindow/main_window.h"
#include "platform/engine_path.h"
#include "platform/message_box.h"
#include "platform/modal_forms.h"
#include "platform/vx_binding.h"
#include "support/file_bytes.h"
#include "support/settings_sandbox.h"
#include "support/shown_main_window.h"
#include "vxeng_api.h"

namespace {

QByteArray Le16(int v) {
    QByteArray bytes(2, '\0');
    bytes[0] = char(v & 0xFF);
    bytes[1] = char((v >> 8) & 0xFF);
    return bytes;
}
QByteArray Le32(qint32 v) { return Le16(v & 0xFFFF) + Le16((quint32(v) >> 16) & 0xFFFF); }

// A run-length coded bitmap (8 bits a pixel, compression 1; or 4 bits,
// compression 2) of `width` x `height` pixels with the colour table
// `colours` and the code `code`.
QByteArray RunLengthBitmap(int bits, int width, int height, const QList<QRgb>& colours, const QByteArray& code) {
    QByteArray table;
    for (QRgb c : colours) table += Le16(qBlue(c) | qGreen(c) << 8) + Le16(qRed(c));
    const int offset = 14 + 40 + int(table.size());
    const QByteArray info = Le32(40) + Le32(width) + Le32(height) + Le16(1) + Le16(bits) + Le32(bits == 8 ? 1 : 2) +
                            Le32(qint32(code.size())) + Le32(2835) + Le32(2835) + Le32(qint32(colours.size())) + Le32(0);
    return "BM" + Le32(offset + qint32(code.size())) + Le32(0) + Le32(offset) + info + table + code;
}

QByteArray Bytes(std::initializer_list<int> values) {
    QByteArray bytes;
    for (int v : values) bytes += char(v);
    return bytes;
}

bool RunCommand(const QString& command, int index = -1) { return Ui().commands().run(command, index); }

template <typename T>
T* Find(QWidget& parent, const QString& name) {
    T* w = parent.findChild<T*>(name);
    if (!w) qWarning("no control %s", qPrintable(name));
    return w;
}

QString Stored(const char* key, const char* name) {
    setstore::Key k(key);
    return k.has(name) ? k.text(name) : QString();
}

}  // namespace

class SceneBrowsers : public QObject {
    Q_OBJECT
    std::unique_ptr<SettingsSandbox> box_;
    std::unique_ptr<MainWindow> w_;
    std::unique_ptr<QTemporaryDir> dir_;

private slots:
    void initTestCase() {
        box_ = std::make_unique<SettingsSandbox>();
        box_->WriteMachine({{"Directories",
                             {QStringLiteral("\"ProgramDir\"=sz:\"%1\"").arg(qEnvironmentVariable("VX_RESOURCE_DIR"))}}});
        QCOMPARE(Vxi_Initialize(), 0);
    }
    void cleanupTestCase() {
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
        Fdl_InstallDialogs();
        Env_InstallDialogs();
        dir_ = std::make_unique<QTemporaryDir>();
        QVERIFY(dir_->isValid());
        g_mai.g_docModified = 0;
    }
    void cleanup() {
        Env_UninstallDialogs();
        FileDialogs() = {};
        if (w_) w_->removeWorkFolder();
        w_.reset();
        dir_.reset();
    }

    // A scene whose thumbnail is run-length code with jumps (the code
    // 0 2 dx dy moves dx pixels right and dy rows up) shows in the 開く
    // browser with each pixel where the code puts it, and the pixels a jump
    // passes over in the first colour; Qt's own reader of bitmaps puts the
    // coded pixels at the same places.
    void runLengthThumbnailDrawsItsPixelsWhereTheJumpsPutThem_data() {
        QTest::addColumn<int>("bits");
        QTest::addColumn<int>("width");
        QTest::addColumn<QByteArray>("code");
        // The picture expected, top row first: one letter a pixel, the
        // index of its colour.
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("8 bits, jumps within a row and to the rows above")
            << 8 << 8
            << Bytes({2, 1,            // two pixels of colour 1
                      0, 2, 3, 1,      // 3 right, 1 up: to (5, 1)
                      2, 2,            // two of colour 2 there
                      0, 0,            // end of the row: to (0, 2)
                      0, 3, 3, 3, 3, 0,  // three pixels as they are, padded
                      0, 2, 2, 1,      // 2 right, 1 up: to (5, 3)
                      1, 3,            // one of colour 3
                      0, 1})           // end of the picture
            << QStringList{QStringLiteral("00000300"), QStringLiteral("33300000"), QStringLiteral("00000220"),
                           QStringLiteral("11000000")};
        QTest::newRow("8 bits, a jump up only")
            << 8 << 4 << Bytes({1, 2, 0, 2, 0, 2, 2, 3, 0, 1})
            << QStringList{QStringLiteral("0000"), QStringLiteral("0330"), QStringLiteral("0000"),
                           QStringLiteral("2000")};
        QTest::newRow("4 bits, a jump right and up")
            << 4 << 8 << Bytes({4, 0x12, 0, 2, 2, 1, 2, 0x33, 0, 1})
            << QStringList{QStringLiteral("00000033"), QStringLiteral("12120000")};
    }
    void runLengthThumbnailDrawsItsPixelsWhereTheJumpsPutThem() {
        QFETCH(int, bits);
        QFETCH(int, width);
        QFETCH(QByteArray, code);
        QFETCH(QStringList, rows);
        const QList<QRgb> colours{qRgb(0, 0, 0), qRgb(220, 30, 30), qRgb(30, 200, 40), qRgb(40, 60, 230)};
        const QByteArray thumbnail = RunLengthBitmap(bits, width, int(rows.size()), colours, code);
        // Qt's reader, which nobody here wrote, puts the coded pixels at the
        // same places (it leaves those the code passes over as they come).
        const QImage byQt = QImage::fromData(thumbnail, "BMP");
        QVERIFY(!byQt.isNull());
        for (int y = 0; y < rows.size(); ++y)
            for (int x = 0; x < width; ++x)
                if (rows[y][x] != u'0') QCOMPARE(byQt.pixel(x, y), colours[rows[y][x].digitValue()]);

        // The scene: the thumbnail, then the engine's data.
        const QString scene = dir_->filePath(QStringLiteral("house.vxs"));
        QVERIFY(WriteFile(scene, thumbnail));
        QCOMPARE(Vxi_SaveFile(0, vxb::EnginePath(scene).c_str(), "rle", int32_t(thumbnail.size()), 0), 0);
        {
            setstore::Key key("Directories");
            key.setPath("LastQvmPath", dir_->path());
            key.setPath("LastQvmDrive", Fdl_DriveOf(dir_->path()));
        }
        QImage shown;
        Plt::ScriptedMessageBoxes boxes;
        Plt::ScriptedModalForms forms({[&](QDialog& d) {
            auto* cell = Find<QLabel>(d, QStringLiteral("Img_0"));
            if (cell) shown = cell->pixmap().toImage();
            Find<QPushButton>(d, QStringLiteral("CancelCommand"))->click();
        }});
        QVERIFY(RunCommand(QStringLiteral("OpenMenu")));
        QCOMPARE(forms.shown(), 1);
        QVERIFY(boxes.asked().isEmpty());
        QCOMPARE(shown.size(), QSize(width, int(rows.size())));
        for (int y = 0; y < rows.size(); ++y)
            for (int x = 0; x < width; ++x)
                QVERIFY2(shown.pixel(x, y) == colours[rows[y][x].digitValue()],
                         qPrintable(QStringLiteral("pixel %1, %2").arg(x).arg(y)));
    }

    // The start panel opened by 新規作成 on its file page, the user browses
    // to another folder and ends the panel by Escape, by its close box or by
    // ｷｬﾝｾﾙ: the folder browsed to is kept, and the file page opens on it
    // next time; nothing else happens (the scene is not cleared).
    void startPanelEndedOnItsFilePageKeepsTheFolder_data() {
        QTest::addColumn<QString>("ending");
        for (const char* ending : {"Escape", "close box", "Cancel"}) QTest::newRow(ending) << QString::fromLatin1(ending);
    }
    void startPanelEndedOnItsFilePageKeepsTheFolder() {
        QFETCH(QString, ending);
        const QString first = dir_->filePath(QStringLiteral("first")), other = dir_->filePath(QStringLiteral("other"));
        QVERIFY(QDir().mkpath(first) && QDir().mkpath(other));
        {
            setstore::Key env("Environment");
            env.setNumber("WizardMenuShow", 1);
            env.setNumber("WizardTabIndex", 2);
            setstore::Key key("Directories");
            key.setPath("LastQvmPath", first);
            key.setPath("LastQvmDrive", Fdl_DriveOf(first));
        }
        const int32_t part = Vxi_CreateChildParts(0);
        QVERIFY(part > 0);

        QString openedOn, reopenedOn;
        int page = -1;
        Plt::ScriptedMessageBoxes boxes;
        Plt::ScriptedModalForms forms;
        forms.push([&](QDialog& d) {
            auto& panel = static_cast<Wiz_OpenForm&>(d);
            page = panel.page();
            openedOn = panel.folderPath();
            QVERIFY(Find<FdlFolderList>(d, QStringLiteral("Dir1"))->setPath(other));
            if (ending == QLatin1String("Escape")) {
                QWidget* focus = d.focusWidget() ? d.focusWidget() : &d;
                QTest::keyClick(focus, Qt::Key_Escape);
            } else if (ending == QLatin1String("close box")) {
                d.close();
            } else {
                Find<QPushButton>(d, QStringLiteral("CancelCommand"))->click();
            }
        });
        forms.push([&](QDialog& d) {
            reopenedOn = static_cast<Wiz_OpenForm&>(d).folderPath();
            Find<QPushButton>(d, QStringLiteral("CancelCommand"))->click();
        });
        QVERIFY(RunCommand(QStringLiteral("InitMenu")));
        QCOMPARE(forms.shown(), 1);
        QCOMPARE(page, 2);
        QCOMPARE(QDir::cleanPath(openedOn), QDir::cleanPath(first));
        QCOMPARE(QDir::cleanPath(Stored("Directories", "LastQvmPath")), QDir::cleanPath(other));
        QCOMPARE(Vxi_GetChildPartsNum(0), 1);
        QVERIFY(RunCommand(QStringLiteral("InitMenu")));
        QCOMPARE(forms.shown(), 2);
        QCOMPARE(QDir::cleanPath(reopenedOn), QDir::cleanPath(other));
        QCOMPARE(Vxi_GetChildPartsNum(0), 1);
        QVERIFY(boxes.asked().isEmpty());
        setstore::Key("Environment").setNumber("WizardMenuShow", 0);
    }
};

QTEST_MAIN(SceneBrowsers)
#include "test_scene_browsers.moc"
