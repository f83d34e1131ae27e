#include <QtTest>

#include <QAbstractButton>
#include <QElapsedTimer>
#include <QImage>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QTextEdit>

#include <memory>

#include "core/app_state.h"
#include "core/cmd_edit_state.h"
#include "core/control_set.h"
#include "core/drw_redraw.h"
#include "core/file_dialogs.h"
#include "core/utl_fatal.h"
#include "mainwindow/main_window.h"
#include "platform/engine_path.h"
#include "support/server_frame.h"
#include "support/settings_sandbox.h"
#include "support/shown_main_window.h"
#include "vxeng_api.h"

namespace {

QString U(const char* s) { return QString::fromUtf8(s); }

// The head of a tall box's text: its first `kept` lines and the line that
// says how many more the field below holds.
QString Head(const QStringList& lines, qsizetype kept) {
    return QStringList(lines.mid(0, kept)).join(u'\n') + u'\n' +
           U("…（ほか %1 行。全文は下の欄にあります）").arg(lines.size() - kept);
}

// What a person sees of a message box once the window manager has framed
// it and left it still: its frame, its buttons on the screen, and the text
// that can be read in it (the text, and the field below it when shown).
// Of a box that shows the head of its text: the height its frame would
// take with one line more in the head.
struct SeenBox {
    bool seen = false;
    QRect frame;
    QList<QRect> buttons;
    QString text, field;
    bool fieldShown = false;
    int frameWithOneLineMore = 0;
};

// Looks at the next box the program shows, as it stands on the screen,
// then closes it with its OK button (No where it asks).
class BoxWatcher : public QObject {
public:
    SeenBox seen;

    BoxWatcher() {
        connect(&poll_, &QTimer::timeout, this, &BoxWatcher::look);
        poll_.start(50);
    }

private:
    void look() {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible()) return;
        if (!since_.isValid()) since_.start();
        const QRect frame = ServerFrameRect(box);
        // Still for 300 ms on end (a busy window manager may move it once
        // more); a box never framed is looked at after half a minute all
        // the same, so that the test ends.
        if (frame.isEmpty() || frame != last_) {
            last_ = frame;
            still_ = 0;
            if (!since_.hasExpired(30000)) return;
        } else if (++still_ < 6) {
            return;
        }
        seen.seen = true;
        seen.frame = frame;
        for (QAbstractButton* b : box->buttons())
            if (b->isVisible()) seen.buttons << QRect(b->mapToGlobal(QPoint(0, 0)), b->size());
        seen.text = box->text();
        if (const QTextEdit* field = box->findChild<QTextEdit*>()) {
            seen.field = field->toPlainText();
            seen.fieldShown = field->isVisible();
        }
        if (seen.fieldShown) {
            // The box laid out again with the next line of the text as well,
            // its frame as the window manager draws it around this one.
            const int around = frame.height() - box->height();
            box->setText(Head(seen.field.split(u'\n'), seen.text.count(u'\n') + 1));
            seen.frameWithOneLineMore = box->height() + around;
        }
        poll_.stop();
        // OK, or No where it asks.
        QAbstractButton* close = box->button(QMessageBox::Ok) ? box->button(QMessageBox::Ok) : box->button(QMessageBox::No);
        close->click();
    }

    QTimer poll_;
    QElapsedTimer since_;
    QRect last_;
    int still_ = 0;
};

}  // namespace

// The program's message boxes on a screen of 800 x 600 under a window
// manager: a box whose text lists hundreds of files (Save As carrying
// pictures that are gone from their places asks whether to go without
// them) stands whole on the screen,
// frame and buttons, and every file it names can still be read in it; a
// short box shows its text as it is.
class TallBoxes : public QObject {
    Q_OBJECT
    std::unique_ptr<SettingsSandbox> sandbox_;
    std::unique_ptr<MainWindow> w_;
    QTemporaryDir files_;

private slots:
    void initTestCase() {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        QCOMPARE(QGuiApplication::primaryScreen()->geometry().size(), QSize(800, 600));
        QGuiApplication::setQuitOnLastWindowClosed(false);
        // The engine's boxes are the program's.
        Vxi_SetMessageHandler(Utl_ShowEngineMessage, nullptr);
    }
    void cleanupTestCase() {
        Vxi_SetMessageHandler(nullptr, nullptr);
        Vxi_TerminateDraw();
    }

    void init() {
        sandbox_ = std::make_unique<SettingsSandbox>();
        sandbox_->WriteMachine({{QStringLiteral("Directories"),
                                 {QStringLiteral("\"ProgramDir\"=sz:\"%1\"").arg(qEnvironmentVariable("VX_RESOURCE_DIR"))}}});
        QCOMPARE(Vxi_Initialize(), 0);
        w_.reset(ShowFreshMainWindow(QSize(700, 450)));
        QVERIFY(w_);
        FileDialogs() = {};
        QVERIFY(w_->makeWorkFolder());
        Cmd_SetEditState(1);
    }
    void cleanup() {
        FileDialogs() = {};
        if (w_) w_->removeWorkFolder();
        w_.reset();
        Vxi_Terminate();
        sandbox_.reset();
    }

    void boxStaysOnTheScreen_data() {
        QTest::addColumn<int>("pictures");
        QTest::addColumn<bool>("tall");
        QTest::newRow("two files") << 2 << false;
        QTest::newRow("three hundred files") << 300 << true;
    }
    void boxStaysOnTheScreen() {
        QFETCH(int, pictures);
        QFETCH(bool, tall);
        // A box whose shapes each show a picture of their own, gone from
        // its place before the scene is saved carrying them.
        const QString folder = files_.filePath(QStringLiteral("pics-%1/").arg(pictures));
        QVERIFY(QDir().mkpath(folder));
        QStringList names;
        const int32_t model = Vxi_CreateModel();
        Vxi_AddModel(Vxi_CreateChildParts(0), model);
        for (int i = 0; i < pictures; ++i) {
            const QString name = folder + QStringLiteral("picture%1.bmp").arg(i, 3, 10, QLatin1Char('0'));
            QImage picture(4, 4, QImage::Format_RGB888);
            picture.fill(QColor(i % 256, 90, 160));
            QVERIFY(picture.save(name, "BMP"));
            const int32_t texture = Vxi_CreateTexture(vxb::EnginePath(name).c_str());
            const int32_t shape = Vxi_CreateShape(model, 2);
            QVERIFY(texture >= 0 && shape >= 0);
            QCOMPARE(Vxi_SetShapeTexture(model, shape, texture), 0);
            names << name;
        }
        for (const QString& name : names) QVERIFY(QFile::remove(name));
        Vxi_ViewWholePerspective(1, 0.0f, 1.0f);
        Drw_RedrawAll();

        const QString target = files_.filePath(QStringLiteral("house-%1.vxs").arg(pictures));
        FileDialogs().qvFileInput = [&target](QvFileRequest& r) {
            r.file = target;
            r.textureChoice = r.soundChoice = 1;
            return int16_t(1);
        };
        BoxWatcher watcher;
        g_mai.g_docModified = 1;
        QVERIFY(Ui().commands().run(QStringLiteral("WriteMenu"), 1));
        const SeenBox& seen = watcher.seen;
        QVERIFY(seen.seen);
        QVERIFY(!QFileInfo::exists(target));

        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        const auto where = [](const QRect& r) {
            return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
        };
        QVERIFY2(!seen.frame.isEmpty() && screen.contains(seen.frame), qPrintable(where(seen.frame)));
        QVERIFY(!seen.buttons.isEmpty());
        for (const QRect& b : seen.buttons)
            QVERIFY2(screen.contains(b) && seen.frame.contains(b), qPrintable(where(b) + u' ' + where(seen.frame)));

        // Every file the box names can be read in it.
        const QString readable = seen.text + u'\n' + (seen.fieldShown ? seen.field : QString());
        QVERIFY2(seen.text.startsWith(U("「") + QDir::toNativeSeparators(target) +
                                      U("」に埋め込む次のファイルを読み込めません。これらを埋め込まずに保存しますか？")),
                 qPrintable(seen.text));
        for (const QString& name : names)
            QVERIFY2(readable.contains(U("「") + name + U("」\n    ファイルが見付かりません。")), qPrintable(name));
        // A short box has its text alone; a tall one the whole text below
        // the most first lines that fit on the screen: one line more would
        // not.
        QCOMPARE(seen.fieldShown, tall);
        if (tall) {
            const QStringList lines = seen.field.split(u'\n');
            const qsizetype kept = seen.text.count(u'\n');
            QVERIFY(kept > 0 && kept < lines.size());
            QCOMPARE(seen.text, Head(lines, kept));
            const int room = QGuiApplication::primaryScreen()->availableGeometry().height();
            QVERIFY2(seen.frame.height() <= room, qPrintable(where(seen.frame)));
            QVERIFY2(seen.frameWithOneLineMore > room,
                     qPrintable(QStringLiteral("%1 lines kept; with one more the frame is %2 high, the screen has %3")
                                    .arg(kept)
                                    .arg(seen.frameWithOneLineMore)
                                    .arg(room)));
        }
    }
};

QTEST_MAIN(TallBoxes)
#include "test_x11wm_tall_boxes_800x600.moc"
