#include <QtTest>

#include <QAbstractButton>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>

#include <memory>

#include "core/app_state.h"
#include "core/cmd_edit_state.h"
#include "core/control_set.h"
#include "core/crt_create.h"
#include "core/file_dialogs.h"
#include "core/set_store.h"
#include "core/mai_levels.h"
#include "core/mai_shared.h"
#include "core/utl_fatal.h"
#include "core/sel_selection.h"
#include "dialogs/prn_printers.h"
#include "mainwindow/mai_file.h"
#include "mainwindow/main_window.h"
#include "mainwindow/wait_form.h"
#include "platform/message_box.h"
#include "platform/modal_forms.h"
#include "shapes/mdl_dialogs.h"
#include "shapes/mdl_shape_form.h"
#include "support/shown_main_window.h"
#include "support/server_frame.h"
#include "support/settings_sandbox.h"
#include "support/test_environment.h"
#include "support/x_desk.h"
#include "platform/vx_binding.h"
#include "vxeng_api.h"
#include "walk/sensor_define_form.h"

namespace {

// The top-left corner of the window's frame where the window manager has
// put it, read from the X server; (-1, -1) while it is not framed and shown.
QPoint ServerFrame(const QWidget* w) {
    const QRect frame = ServerFrameRect(w);
    return frame.isEmpty() ? QPoint(-1, -1) : frame.topLeft();
}

// Waits until the window manager has framed and shown the window and left
// it still.
bool Settled(const QWidget* w) {
    if (!QTest::qWaitFor([w] { return w->isVisible() && ServerFrame(w) != QPoint(-1, -1); }, 15000)) return false;
    // Still for 300 ms on end: a busy manager can move it once more after a
    // short pause.
    QPoint last = ServerFrame(w);
    int still = 0;
    for (int i = 0; i < 80 && still < 6; ++i) {
        QTest::qWait(50);
        still = ServerFrame(w) == last ? still + 1 : 0;
        last = ServerFrame(w);
    }
    return true;
}

bool OnScreen(const QWidget* w) {
    const QRect frame = w->frameGeometry();
    for (QScreen* s : QGuiApplication::screens())
        if (s->availableGeometry().contains(frame.topLeft())) return true;
    return false;
}

// Whether the wait window stands on the desktop: shown by the program or
// mapped by the window manager.
bool WaitWindowShows() {
    const WaitForm* wait = WaitForm::current();
    return wait && (wait->isVisible() || ServerFrame(wait) != QPoint(-1, -1));
}

// Answers the program's real boxes as a person does, once the box stands
// in front of the program's windows and has stayed so a while: notes what
// the wait window does meanwhile, then presses OK.
class BoxReader : public QObject {
public:
    explicit BoxReader(const XDesk& desk) : desk_(desk) {
        connect(&poll_, &QTimer::timeout, this, &BoxReader::look);
        poll_.start(20);
    }
    QStringList texts;          // the boxes answered
    int waitShownUnderBox = 0;  // of those, the ones the wait window stood under

private:
    void look() {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible() || box == answered_) return;
        const QList<QWidget*> stacked = StackedWindows(desk_);
        if (box != seen_) {
            seen_ = box;
            since_.start();
            still_ = 0;
        }
        // In front, and the stacking still for a while: the window manager
        // has done what the box's mapping brings.
        still_ = !stacked.isEmpty() && stacked.back() == box && stacked == last_ ? still_ + 1 : 0;
        last_ = stacked;
        if (still_ < 10 && !since_.hasExpired(15000)) return;
        texts << box->text();
        if (WaitWindowShows()) ++waitShownUnderBox;
        answered_ = box;
        box->button(QMessageBox::Ok)->click();
    }

    const XDesk& desk_;
    QTimer poll_;
    QPointer<QMessageBox> seen_, answered_;
    QList<QWidget*> last_;
    QElapsedTimer since_;
    int still_ = 0;
};

// A reader in the engine's place that warns of the file through the
// engine's box and reads it on: whether the wait window stood again once
// the box was answered.
bool g_waitBackAfterTheBox = false;
int32_t WarningReader(int32_t parts, const char* file, char** comment, int32_t offset, int32_t* flags) {
    Utl_ShowEngineMessage("vxeng", "the file's lights are read as lamps", nullptr);
    g_waitBackAfterTheBox = WaitForm::current() && WaitForm::current()->isVisible();
    return Vxi_LoadFile(parts, file, comment, offset, flags);
}

}  // namespace

// Windows of the main program on a desktop with a window manager: a
// dialog closed and opened again comes back where it was closed, a dialog
// that hides for a moment comes back in its place, the main window stands
// where it stood after a command that resized it, a dialog stays by its
// owner when the owner is minimised and restored, the wait window does not
// stand under a box about the file, and no window opens off the screen.
class WindowPlacesTest : public QObject {
    Q_OBJECT

    std::unique_ptr<SettingsSandbox> sandbox_;
    std::unique_ptr<MainWindow> w_;

    Mdl_ShapeForm* OpenBoxDialog(int32_t model, int32_t shape) {
        g_sel.g_currentModel = model;
        g_sel.g_currentShape = shape;
        g_sel.g_currentShapeType = 2;
        Vxi_SelectShape(model, shape);
        Mai_AllocateObject(-1, model, shape, 2);
        return Mdl_OpenShapeForm();
    }

private slots:
    void initTestCase() {
        const QString problems = TestEnvironmentProblems();
        QVERIFY2(problems.isEmpty(), qPrintable(problems));
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        QCOMPARE(Vxi_Initialize(), 0);
    }
    void cleanupTestCase() {
        Vxi_Terminate();
        Vxi_TerminateDraw();
    }
    void init() {
        sandbox_ = std::make_unique<SettingsSandbox>();
        ResetAppState();
        Vxi_Terminate();
        QCOMPARE(Vxi_Initialize(), 0);
        w_.reset(ShowFreshMainWindow(QSize(900, 700)));
        QVERIFY(w_);
        QVERIFY(Settled(w_.get()));
        Cmd_SetEditState(1);
    }
    void cleanup() {
        vxb::ClearEngineProcOverrides();
        Vxi_SetMessageHandler(nullptr, nullptr);
        w_.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        sandbox_.reset();
    }

    // The shape dialog keeps one place: each time it is closed it comes
    // back there, with OK and with Cancel alike.
    void shapeDialogOpensWhereItWasClosed_data() {
        QTest::addColumn<QString>("button");
        QTest::newRow("ok") << QStringLiteral("OKCmd");
        QTest::newRow("cancel") << QStringLiteral("CancelCmd");
    }
    void shapeDialogOpensWhereItWasClosed() {
        QFETCH(QString, button);
        const int32_t model = Crt_LevelModel();
        const int32_t shape = Vxi_CreateShape(model, 2);
        const float loc[3] = {0, 0, 0}, rot[3] = {0, 0, 0}, size[3] = {1000, 1000, 1000};
        Vxi_SetShapeOffset(model, shape, loc, rot, size);
        QPoint first;
        for (int round = 0; round < 3; ++round) {
            Mdl_ShapeForm* form = OpenBoxDialog(model, shape);
            QVERIFY(form);
            QVERIFY(Settled(form));
            QVERIFY(OnScreen(form));
            if (round == 0) first = form->frameGeometry().topLeft();
            QCOMPARE(form->frameGeometry().topLeft(), first);
            // Where the user sees it, not only where Qt believes it is.
            QCOMPARE(ServerFrame(form), first);
            form->findChild<QAbstractButton*>(button)->click();
            QTRY_VERIFY(!Mdl_OpenShapeForm());
        }
    }

    // A remembered place beyond every screen (a screen since taken away)
    // opens the dialog on the screen, whole.
    void shapeDialogOffTheScreenComesOnIt() {
        const int32_t model = Crt_LevelModel();
        const int32_t shape = Vxi_CreateShape(model, 2);
        const float loc[3] = {0, 0, 0}, rot[3] = {0, 0, 0}, size[3] = {1000, 1000, 1000};
        Vxi_SetShapeOffset(model, shape, loc, rot, size);
        const QRect screen = w_->screen()->availableGeometry();
        for (const QPoint far : {QPoint(screen.right() + 400, screen.bottom() + 300), QPoint(-3000, -200)}) {
            g_crt.g_dialogLeft = far.x();
            g_crt.g_dialogTop = far.y();
            Mdl_ShapeForm* form = OpenBoxDialog(model, shape);
            QVERIFY(form);
            QVERIFY(Settled(form));
            QVERIFY2(screen.contains(form->frameGeometry()),
                     qPrintable(QStringLiteral("frame %1,%2 %3x%4")
                                    .arg(form->frameGeometry().x())
                                    .arg(form->frameGeometry().y())
                                    .arg(form->frameGeometry().width())
                                    .arg(form->frameGeometry().height())));
            form->findChild<QAbstractButton*>(QStringLiteral("CancelCmd"))->click();
            QTRY_VERIFY(!Mdl_OpenShapeForm());
        }
    }

    // The sensor dialog hides while its parts picker runs and shows again
    // in the same place.
    void sensorDialogStaysAfterItsPartsPicker() {
        Mai_DispSelectLevel(0);
        QVERIFY(Ui().commands().run(QStringLiteral("SensorSet"), -1));
        SensorDefineForm* form = SensorDefineForm::instance();
        QVERIFY(form);
        QVERIFY(Settled(form));
        // A sensor whose target is a chosen parts item: the picker's button
        // works.
        form->findChild<QAbstractButton*>(QStringLiteral("AddCommand"))->click();
        form->findChild<QAbstractButton*>(QStringLiteral("PartsOption_1"))->click();
        QVERIFY(form->findChild<QAbstractButton*>(QStringLiteral("PartsCommand"))->isEnabled());
        QVERIFY(Settled(form));
        const QPoint before = ServerFrame(form);
        for (int round = 0; round < 2; ++round) {
            Plt::ScriptedModalForms picker({[](QDialog& d) { d.reject(); }});
            form->findChild<QAbstractButton*>(QStringLiteral("PartsCommand"))->click();
            QCOMPARE(picker.shown(), 1);
            QVERIFY(Settled(form));
            QCOMPARE(ServerFrame(form), before);
        }
        form->findChild<QAbstractButton*>(QStringLiteral("CancelCommand"))->click();
        QTRY_VERIFY(!SensorDefineForm::instance());
    }

    // The environment settings stay where they stood, by the main window,
    // while the user minimises the main window (the window manager takes the
    // dialog away with it) and restores it from the task bar.
    void dialogStaysWhereItStoodByItsMinimisedOwner() {
        XDesk desk;
        QVERIFY(desk.ok());
        bool restored = false;
        Plt::ScriptedModalForms forms({[&](QDialog& d) {
            QVERIFY(Settled(&d));
            // Moved by the user down to the screen's lower edge, where the
            // window manager's way back from the task bar comes from.
            const QRect room = d.screen()->availableGeometry();
            const QPoint place(room.left() + (room.width() - d.frameGeometry().width()) / 3,
                               room.bottom() + 1 - d.frameGeometry().height());
            d.move(place);
            QVERIFY(Settled(&d));
            QCOMPARE(ServerFrame(&d), place);
            const QPoint ownerPlace = ServerFrame(w_.get());
            for (int round = 0; round < 3; ++round) {
                desk.iconify(XWindowOf(w_.get()));
                QTRY_VERIFY_WITH_TIMEOUT(
                    ServerFrame(w_.get()) == QPoint(-1, -1) && ServerFrame(&d) == QPoint(-1, -1), 15000);
                desk.activate(XWindowOf(w_.get()));
                QTRY_VERIFY_WITH_TIMEOUT(!w_->isMinimized() && ServerFrame(&d) != QPoint(-1, -1), 15000);
                QVERIFY(Settled(w_.get()));
                QVERIFY(Settled(&d));
                QCOMPARE(ServerFrame(w_.get()), ownerPlace);
                QCOMPARE(ServerFrame(&d), place);
                QCOMPARE(d.pos(), place);
            }
            restored = true;
            d.reject();
        }});
        QVERIFY(Ui().commands().run(QStringLiteral("EnvMenu"), -1));
        QCOMPARE(forms.shown(), 1);
        QVERIFY(restored);
    }

    // While the program's box about the file being read is up, the wait
    // window does not stand on the desktop (under the box, cut and covered);
    // once the box is answered it comes back while the reading goes on, and
    // the load's end takes it away. A cut scene file fails with the engine's
    // box; a warning of the engine lets the read go on.
    void waitWindowStepsAsideForALoadBox_data() {
        QTest::addColumn<bool>("cut");
        QTest::addColumn<QString>("says");
        QTest::newRow("cut scene") << true << QString::fromUtf8("途中で切れている");
        QTest::newRow("warning, read goes on") << false << QStringLiteral("read as lamps");
    }
    void waitWindowStepsAsideForALoadBox() {
        QFETCH(bool, cut);
        QFETCH(QString, says);
        // The engine's texts come from the installation's table.
        sandbox_->WriteMachine({{QStringLiteral("Directories"),
                                 {QStringLiteral("\"ProgramDir\"=sz:\"%1\"").arg(QStringLiteral(VX_RESOURCE_DIR))}}});
        QVERIFY(w_->makeWorkFolder());
        Vxi_SetMessageHandler(Utl_ShowEngineMessage, nullptr);
        QFile house(QStringLiteral(VX_RESOURCE_DIR "/sample/house/house.vxs"));
        QVERIFY(house.open(QIODevice::ReadOnly));
        const QByteArray bytes = house.readAll();
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("house.vxs"));
        {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(cut ? bytes.left(bytes.size() / 2) : bytes);
        }
        g_waitBackAfterTheBox = false;
        if (!cut) vxb::SetEngineProcOverride("Vxi_LoadFile", reinterpret_cast<void*>(&WarningReader));
        XDesk desk;
        QVERIFY(desk.ok());
        BoxReader person(desk);
        Mai_OpenFileByPath(file, 0);
        vxb::ClearEngineProcOverrides();
        Vxi_SetMessageHandler(nullptr, nullptr);
        QCOMPARE(person.texts.size(), 1);
        QVERIFY2(person.texts[0].contains(says), qPrintable(person.texts[0]));
        QCOMPARE(person.waitShownUnderBox, 0);
        QCOMPARE(g_waitBackAfterTheBox, !cut);
        QCOMPARE(WaitForm::current(), nullptr);
        QCOMPARE(g_mai.g_docPath.isEmpty(), cut);
        w_->removeWorkFolder();
    }

    // On a screen with room for it the print dialog shows every control
    // whole, in portrait and in landscape (a wider preview), nothing to
    // scroll; made as narrow as it goes, too.
    void printDialogShowsWholeWhereThereIsRoom() {
        QTemporaryDir out;
        Prn::PdfPrinters printers({QStringLiteral("pdfA")}, out.path());
        Plt::ScriptedMessageBoxes boxes;
        QStringList clipped;
        auto lookAt = [&](QDialog& d, const QString& how) {
            for (QWidget* c : d.findChildren<QWidget*>()) {
                if (!c->isVisible() || !(qobject_cast<QAbstractButton*>(c) || qobject_cast<QLineEdit*>(c) ||
                                         qobject_cast<QComboBox*>(c)))
                    continue;
                if (c->visibleRegion() != QRegion(c->rect())) clipped << how + u' ' + c->objectName();
            }
        };
        auto look = [&](QDialog& d, const QString& how) {
            QVERIFY(Settled(&d));
            QVERIFY(OnScreen(&d));
            lookAt(d, how);
            const QSize was = d.size();
            d.resize(1, d.height());
            QTRY_COMPARE_WITH_TIMEOUT(d.width(), d.minimumWidth(), 15000);
            QVERIFY(d.width() < was.width());
            lookAt(d, how + QStringLiteral(", narrowed"));
            d.resize(was);
            QTRY_COMPARE_WITH_TIMEOUT(d.size(), was, 15000);
        };
        Plt::ScriptedModalForms forms({[&](QDialog& d) {
            look(d, QStringLiteral("portrait"));
            d.findChild<QAbstractButton*>(QStringLiteral("OrientationOption_1"))->click();
            look(d, QStringLiteral("landscape"));
            d.findChild<QAbstractButton*>(QStringLiteral("CancelCmd"))->click();
        }});
        QVERIFY(Ui().commands().run(QStringLiteral("PrintPersMenu"), -1));
        QCOMPARE(forms.shown(), 1);
        QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(QStringLiteral(", "))));
        QVERIFY(boxes.asked().isEmpty());
    }

    // The video command makes the perspective area the video's size and
    // puts the window back afterwards: in the same place, at the same size.
    void mainWindowStandsWhereItStoodAfterAVideo() {
        w_->move(120, 90);
        QVERIFY(Settled(w_.get()));
        const QPoint place = w_->pos();
        const QSize size = w_->size();
        QCOMPARE(place, QPoint(120, 90));
        const int32_t path = Vxi_CreateLead();
        const float eyes[2][3] = {{0, -6000, 1500}, {0, -4000, 1500}}, dir[3] = {0, 1, -0.2f};
        for (int k = 0; k < 2; ++k)
            QCOMPARE(Vxi_SetViewWithTime(path, Vxi_CreateView(path), eyes[k], dir, 40, 0, 1000, k == 0 ? 1.0 : 0.0),
                     0);
        QTemporaryDir out;
        FileDialogs().aviFileInput = [&](AviFileRequest& r) {
            r.file = out.filePath(QStringLiteral("walk.avi"));
            r.walkPath = path;
            r.startTime = 0;
            r.endTime = 0.4;
            r.framesPerSecond = 5;
            r.width = 320;
            r.height = 200;
            return int16_t(1);
        };
        setstore::DeleteKeyTree("AviCompression");
        Plt::ScriptedMessageBoxes boxes;
        Plt::ScriptedModalForms forms({[](QDialog& d) {
            d.findChild<QAbstractButton*>(QStringLiteral("OKCmd"))->click();
        }});
        QVERIFY(Ui().commands().run(QStringLiteral("AVIOutputMenu"), -1));
        QCOMPARE(boxes.asked().size(), 1);
        QVERIFY(QFileInfo(out.filePath(QStringLiteral("walk.avi"))).size() > 0);
        QVERIFY(Settled(w_.get()));
        QTest::qWait(200);
        QCOMPARE(w_->pos(), place);
        QCOMPARE(ServerFrame(w_.get()), place);
        QCOMPARE(w_->size(), size);
        FileDialogs() = {};
    }
};

QTEST_MAIN(WindowPlacesTest)
#include "test_x11wm_window_places.moc"
