#include <QtTest>

#include <QAbstractButton>
#include <QDialog>
#include <QElapsedTimer>
#include <QFocusEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QTemporaryDir>
#include <QWindow>

#include <functional>
#include <memory>
#include <vector>

#include "core/app_state.h"
#include "core/cmd_edit_state.h"
#include "core/control_set.h"
#include "core/file_dialogs.h"
#include "core/mai_shared.h"
#include "dialogs/fdl_install.h"
#include "hierarchy/lev_window_form.h"
#include "mainwindow/main_window.h"
#include "materials/lgt_light_table.h"
#include "materials/lit_main_form.h"
#include "shapes/mdl_dialogs.h"
#include "shapes/mdl_shape_form.h"
#include "support/scene_selection.h"
#include "support/settings_sandbox.h"
#include "support/shown_main_window.h"
#include "support/x_desk.h"
#include "vxeng_api.h"
#include "walk/schedule_form.h"
#include "walk/viw_numeric_form.h"
#include "walk/viw_views.h"

namespace {

bool Run(const char* command) { return Ui().commands().run(QString::fromLatin1(command), -1); }

QString Describe(const QList<QWidget*>& windows) {
    QStringList names;
    for (QWidget* w : windows) names << w->objectName() + u':' + w->windowTitle();
    return names.join(QStringLiteral(" < "));
}

// Looks at each modal window the program opens, as a person would: once
// the window manager stacks it, it must stand in front of every other
// window of the program; then it is closed as by its Cancel, so that the
// command goes on. A window that stays behind another is noted and closed
// all the same.
class ModalWatcher : public QObject {
public:
    explicit ModalWatcher(const XDesk& desk) : desk_(desk) {
        connect(&poll_, &QTimer::timeout, this, &ModalWatcher::look);
        poll_.start(20);
    }
    QStringList seen;    // titles of the modal windows looked at
    QStringList hidden;  // those that did not stand in front, with the stacking

private:
    void look() {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible() || modal == done_) return;
        if (modal != current_) {
            current_ = modal;
            since_.start();
            still_ = 0;
        }
        const QList<QWidget*> stacked = StackedWindows(desk_);
        if (!stacked.contains(modal)) {
            // Not managed yet; a busy machine may take long.
            if (!since_.hasExpired(30000)) return;
            hidden << modal->windowTitle() + QStringLiteral(": never stacked");
            close(modal);
            return;
        }
        // Whatever the window manager does on mapping the window (raising it,
        // focusing it, restacking its owner) is done once the stacking stays
        // the same for a while.
        still_ = stacked == last_ ? still_ + 1 : 0;
        last_ = stacked;
        if (stacked.back() == modal && still_ >= 10) {
            close(modal);
            return;
        }
        if (!since_.hasExpired(10000)) return;
        if (stacked.back() != modal) hidden << modal->windowTitle() + QStringLiteral(" / ") + Describe(stacked);
        close(modal);
    }

    void close(QWidget* modal) {
        seen << modal->windowTitle();
        done_ = modal;
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            if (QAbstractButton* b = box->escapeButton() ? box->escapeButton() : box->buttons().value(0)) {
                b->click();
                return;
            }
        }
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        else
            modal->close();
    }

    const XDesk& desk_;
    QTimer poll_;
    QPointer<QWidget> current_, done_;
    QElapsedTimer since_;
    QList<QWidget*> last_;
    int still_ = 0;
};

QWidget* TopLevel(const char* objectName) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->objectName() == QLatin1String(objectName)) return w;
    return nullptr;
}

// A word left in a number box of `editor`: the program's box says so.
void LeaveWordIn(QWidget& editor, const char* name) {
    auto* box = editor.findChild<QLineEdit*>(QString::fromLatin1(name));
    QVERIFY(box);
    box->setText(QStringLiteral("abc"));
    QFocusEvent out(QEvent::FocusOut);
    QApplication::sendEvent(box, &out);
}

// An editor that stays open beside the drawing areas, how it opens on the
// test's scene (a cube, shape 0, and a sweep, shape 1, of one model), and
// how it opens a modal window of its own (none: it has none to test here).
struct Editor {
    const char* name;
    std::function<QWidget*(int32_t model)> open;
    std::function<void(QWidget& editor)> ownModal;
};

const std::vector<Editor>& Editors() {
    static const std::vector<Editor> editors = {
        {"timeline",
         [](int32_t) -> QWidget* { return Run("NewPath") ? ScheduleForm::instance() : nullptr; }, nullptr},
        {"light",
         [](int32_t) -> QWidget* { return Run("LightMenu") ? static_cast<QWidget*>(g_lgt.editor) : nullptr; },
         [](QWidget& editor) {  // the colour dialog
             auto* palette = editor.findChild<QAbstractButton*>(QStringLiteral("RefCmd"));
             QVERIFY(palette);
             palette->click();
         }},
        {"shape",
         [](int32_t model) -> QWidget* {
             SelectShape(model, 0);
             return Run("AllocateMenu") ? Mdl_OpenShapeForm() : nullptr;
         },
         [](QWidget& editor) { LeaveWordIn(editor, "LocateText_2"); }},
        {"route",
         [](int32_t model) -> QWidget* {
             SelectShape(model, 1);
             Mdl_ShapeForm* sweep = Run("AllocateMenu") ? Mdl_OpenShapeForm() : nullptr;
             auto* route = sweep ? sweep->findChild<QAbstractButton*>(QStringLiteral("RouteCmd")) : nullptr;
             if (!route) return nullptr;
             route->click();
             return TopLevel("Mdl_RouteForm");
         },
         [](QWidget& editor) { LeaveWordIn(editor, "PointText_1"); }},
        {"hierarchy",
         [](int32_t) -> QWidget* { return Run("PartsLevelViewMenu") ? Lev_WindowForm::instance() : nullptr; },
         nullptr},
        {"numeric viewpoint",
         [](int32_t) -> QWidget* {
             return Run("ViewNumericSet") ? static_cast<QWidget*>(g_viw.numericForm.data()) : nullptr;
         },
         nullptr},
    };
    return editors;
}

// A command of the main window's menus that opens a modal window: a dialog
// of the program, a file dialog, the print dialog, or a box; none: a word
// of the editor's own.
struct Command {
    const char* name;
    const char* menu;
    const char* item;
};

const std::vector<Command>& Commands() {
    static const std::vector<Command> commands = {
        {"viewpoint deletion", "ViewMenu", "DeleteViewMenu"},
        {"viewpoint registration", "ViewMenu", "RegisterView"},
        {"print", "FileMenu", "PrintPersMenu"},
        {"VRML file", "FileMenu", "VrmlWriteMenu"},
        {"open", "FileMenu", "OpenMenu"},
        {"the editor's own", nullptr, nullptr},
    };
    return commands;
}

}  // namespace

// The program's modal windows on a desktop with a window manager: each
// dialog, file or print dialog and box that a menu command opens while an
// editor stays open beside the drawing areas (the timeline, light, shape
// and route editors, the hierarchy window, the numeric viewpoint dialog)
// stands in front of that editor and of every other window of the program,
// as the window manager stacks them; no editor hides a window that takes
// every click of the program.
class ModalStackingTest : public QObject {
    Q_OBJECT

    std::unique_ptr<SettingsSandbox> sandbox_;
    std::unique_ptr<MainWindow> w_;
    XDesk desk_;
    QTemporaryDir work_;
    int32_t model_ = -1;

private slots:
    void initTestCase() {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        QVERIFY(desk_.ok());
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
        Fdl_InstallDialogs();
        g_mai.g_workDir = work_.path() + u'/';
        QVERIFY(QTest::qWaitFor([this] { return StackedWindows(desk_).contains(w_.get()); }, 15000));
        // A parts item with a cube and a sweep, and a registered viewpoint.
        const int32_t parts = Vxi_CreateChildParts(0);
        model_ = Vxi_CreateModel();
        Vxi_AddModel(parts, model_);
        const float at[3] = {0, 0, 0}, turn[3] = {0, 0, 0}, size[3] = {1000, 1000, 1000};
        for (int16_t type : {2, 8}) Vxi_SetShapeOffset(model_, Vxi_CreateShape(model_, type), at, turn, size);
        const float eye[3] = {0, -6000, 1500}, dir[3] = {0, 1, -0.2f};
        QCOMPARE(Vxi_SetView(1, Vxi_CreateView(1), eye, dir, 40, 0, 1000, "v1"), 0);
        Cmd_SetEditState(1);
    }
    void cleanup() {
        w_.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        FileDialogs() = {};
        sandbox_.reset();
    }

    void modalWindowsStandInFrontOfTheEditors_data() {
        QTest::addColumn<int>("editor");
        QTest::addColumn<int>("command");
        for (size_t e = 0; e < Editors().size(); ++e)
            for (size_t c = 0; c < Commands().size(); ++c)
                QTest::addRow("%s, %s", Editors()[e].name, Commands()[c].name) << int(e) << int(c);
    }
    void modalWindowsStandInFrontOfTheEditors() {
        QFETCH(int, editor);
        QFETCH(int, command);
        QPointer<QWidget> window = Editors()[editor].open(model_);
        QVERIFY(window);
        QVERIFY(QTest::qWaitFor([&] { return window && StackedWindows(desk_).contains(window); }, 15000));
        // The editor stands in front of the main window.
        QTRY_VERIFY_WITH_TIMEOUT(StackedWindows(desk_).indexOf(window) > StackedWindows(desk_).indexOf(w_.get()),
                                 15000);
        const Command& c = Commands()[command];
        ModalWatcher watcher(desk_);
        if (!c.item) {
            if (!Editors()[editor].ownModal) QSKIP("no modal window of the editor's own here");
            Editors()[editor].ownModal(*window);
        } else {
            if (!Ui()[QString::fromLatin1(c.menu)].enabled() || !Ui()[QString::fromLatin1(c.item)].shownEnabled())
                QSKIP("the command is not offered while this editor is open");
            QVERIFY(Run(c.item));
        }
        QVERIFY2(!watcher.seen.isEmpty(), "no modal window opened");
        QVERIFY2(watcher.hidden.isEmpty(), qPrintable(watcher.hidden.join(QStringLiteral("; "))));
        QVERIFY(window);
    }
};

QTEST_MAIN(ModalStackingTest)
#include "test_x11wm_modal_stacking.moc"
