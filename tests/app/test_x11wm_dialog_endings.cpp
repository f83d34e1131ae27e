#include <QtTest>

#include <QAbstractButton>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QWindow>

#include <functional>
#include <memory>
#include <vector>

#include "core/app_state.h"
#include "core/cmd_edit_state.h"
#include "core/control_set.h"
#include "core/edt_editors.h"
#include "core/file_dialogs.h"
#include "core/sel_selection.h"
#include "core/set_store.h"
#include "dialogs/fdl_common.h"
#include "dialogs/fdl_install.h"
#include "dialogs/file_select_form.h"
#include "hierarchy/prt_allocate_form.h"
#include "mainwindow/main_window.h"
#include "platform/message_box.h"
#include "support/settings_sandbox.h"
#include "support/shown_main_window.h"
#include "support/x_desk.h"
#include "vxeng_api.h"

// The key symbols (XK_...) the desk presses.
#include <X11/keysym.h>

namespace {

QString U(const char* s) { return QString::fromUtf8(s); }

bool Run(const char* command, int index = -1) { return Ui().commands().run(QString::fromLatin1(command), index); }

// Answers each box of the program with Yes (or OK) and records its text.
class Answers : public QObject {
public:
    Answers() {
        connect(&poll_, &QTimer::timeout, this, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible() || box == answered_) return;
            answered_ = box;
            seen << box->text();
            QAbstractButton* yes = box->button(QMessageBox::Yes);
            QAbstractButton* ok = box->button(QMessageBox::Ok);
            if (QAbstractButton* b = yes ? yes : ok ? ok : box->buttons().value(0)) b->click();
        });
        poll_.start(20);
    }
    QStringList seen;

private:
    QTimer poll_;
    QPointer<QMessageBox> answered_;
};

// A way of ending a window on the desktop.
struct Way {
    const char* name;
    std::function<void(const XDesk&, QWidget&)> end;
};

const std::vector<Way>& Ways() {
    static const std::vector<Way> ways = {
        {"Escape", [](const XDesk& desk, QWidget&) { desk.press({XK_Escape}); }},
        {"Alt+F4", [](const XDesk& desk, QWidget&) { desk.press({XK_Alt_L, XK_F4}); }},
        {"close button", [](const XDesk& desk, QWidget& w) { desk.closeByManager(XWindowOf(&w)); }},
    };
    return ways;
}

// A window of the program that holds the main window while it is open: how
// it opens on the scene (a parts item with a box, selected).
struct Window {
    const char* name;
    std::function<QWidget*()> open;
};

const std::vector<Window>& Windows() {
    static const std::vector<Window> windows = {
        {"parts browser",
         [] {
             Run("ReadQvMenu");
             return static_cast<QWidget*>(FileSelectForm::instance());
         }},
        {"placement",
         [] {
             Run("AllocateMenu");
             return static_cast<QWidget*>(Prt_AllocateForm::instance());
         }},
    };
    return windows;
}

}  // namespace

// The parts browser and the placement dialog on a desktop with a window
// manager, ended by the Escape key, by Alt+F4 (the window manager's key) and
// by the window manager's close button: each ends as its Cancel does, the
// main window is free again, Ctrl+S saves, and the window manager's close of
// the main window asks the usual question.
class DialogEndingsOnTheDesktop : public QObject {
    Q_OBJECT

    std::unique_ptr<SettingsSandbox> sandbox_;
    std::unique_ptr<MainWindow> w_;
    XDesk desk_;
    QTemporaryDir files_;
    int32_t parts_ = -1;

    QString Plan() const { return files_.filePath(QStringLiteral("plan.vxs")); }

private slots:
    void initTestCase() {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        QGuiApplication::setQuitOnLastWindowClosed(false);
        QVERIFY(desk_.ok());
        QVERIFY(desk_.pressesKeys());
    }
    void cleanupTestCase() { Vxi_TerminateDraw(); }

    void init() {
        sandbox_ = std::make_unique<SettingsSandbox>();
        sandbox_->WriteMachine({{QStringLiteral("Directories"),
                                 {QStringLiteral("\"InstallDir\"=sz:\"%1\"").arg(QStringLiteral(VX_RESOURCE_DIR))}}});
        QCOMPARE(Vxi_Initialize(), 0);
        w_.reset(ShowFreshMainWindow(QSize(900, 700)));
        QVERIFY(w_);
        QVERIFY(w_->makeWorkFolder());
        Fdl_InstallDialogs();
        // The browser opens on the folder of the plan, which holds it alone.
        setstore::Key dirs("Directories");
        dirs.setPath("LastQvmPath", files_.path());
        dirs.setPath("LastQvmDrive", Fdl_DriveOf(files_.path()));
        // A box in a parts item of its own, selected, saved as the plan and
        // changed since.
        parts_ = Vxi_CreateChildParts(0);
        const int32_t model = Vxi_CreateModel();
        Vxi_AddModel(parts_, model);
        const float at[3] = {0, 0, 0}, turn[3] = {0, 0, 0}, size[3] = {1000, 1000, 1000};
        Vxi_SetShapeOffset(model, Vxi_CreateShape(model, 2), at, turn, size);
        FileDialogs().qvFileInput = [this](QvFileRequest& r) {
            r.file = Plan();
            return int16_t(1);
        };
        QFile::remove(Plan());
        {
            Plt::ScriptedMessageBoxes none;
            QVERIFY(Run("WriteMenu", 1));
            QCOMPARE(none.asked().size(), 0);
        }
        FileDialogs().qvFileInput = nullptr;
        QCOMPARE(g_mai.g_docPath, Plan());
        g_sel.g_currentParts = parts_;
        Vxi_SelectParts(parts_);
        Cmd_SetEditState(2);
        Cmd_MarkDocModified();
    }
    void cleanup() {
        FileDialogs() = {};
        if (w_) w_->removeWorkFolder();
        w_.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        Vxi_Terminate();
        sandbox_.reset();
    }

    void windowEndsAsCancel_data() {
        QTest::addColumn<int>("window");
        QTest::addColumn<int>("way");
        for (std::size_t i = 0; i < Windows().size(); ++i)
            for (std::size_t k = 0; k < Ways().size(); ++k)
                QTest::addRow("%s, %s", Windows()[i].name, Ways()[k].name) << int(i) << int(k);
    }
    void windowEndsAsCancel() {
        QFETCH(int, window);
        QFETCH(int, way);
        QPointer<QWidget> opened = Windows()[std::size_t(window)].open();
        QVERIFY(opened && QTest::qWaitForWindowExposed(opened));
        QVERIFY(g_cmd.g_editState != 2);
        QVERIFY(!Ui()[QStringLiteral("FileMenu")].enabled() || Edt_AnyOpen());
        // The window in front with the keyboard's focus, as after a click on
        // it; then the person ends it.
        desk_.activate(XWindowOf(opened));
        QTRY_VERIFY_WITH_TIMEOUT(opened && QApplication::activeWindow() == opened, 30000);
        Ways()[std::size_t(way)].end(desk_, *opened);
        QTRY_VERIFY_WITH_TIMEOUT(!opened || !opened->isVisible(), 30000);

        // As after Cancel: the part still selected, in its selection state,
        // no editor open, the File menu on.
        QCOMPARE(g_cmd.g_editState, int16_t(2));
        QCOMPARE(g_sel.g_currentParts, parts_);
        QVERIFY(!Edt_AnyOpen());
        QVERIFY(Ui()[QStringLiteral("FileMenu")].enabled());
        QVERIFY(Ui()[QStringLiteral("EditModeMenu")].enabled());

        // Ctrl+S, pressed on the keyboard, saves the plan.
        const QDateTime old = QDateTime::currentDateTime().addDays(-2);
        {
            QFile plan(Plan());
            QVERIFY(plan.open(QIODevice::ReadWrite) && plan.setFileTime(old, QFileDevice::FileModificationTime));
        }
        desk_.activate(XWindowOf(w_.get()));
        QTRY_VERIFY_WITH_TIMEOUT(QApplication::activeWindow() == w_.get(), 30000);
        desk_.press({XK_Control_L, XK_s});
        QTRY_COMPARE_WITH_TIMEOUT(int(g_mai.g_docModified), 0, 30000);
        QVERIFY(QFileInfo(Plan()).lastModified() > old.addDays(1));

        // The window manager's close of the main window asks the usual
        // question, and the program ends.
        Answers answers;
        desk_.closeByManager(XWindowOf(w_.get()));
        QTRY_VERIFY_WITH_TIMEOUT(w_->ended(), 30000);
        QCOMPARE(answers.seen, QStringList{U("終了します。よろしいですか？")});
    }
};

QTEST_MAIN(DialogEndingsOnTheDesktop)
#include "test_x11wm_dialog_endings.moc"
