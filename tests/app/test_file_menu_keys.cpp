#include <QtTest>

#include <QMenu>
#include <QTemporaryDir>

#include <functional>
#include <memory>

#include "core/app_state.h"
#include "core/cmd_edit_state.h"
#include "core/control_set.h"
#include "core/crt_create.h"
#include "core/file_dialogs.h"
#include "core/mai_shared.h"
#include "mainwindow/mai_file.h"
#include "mainwindow/main_window.h"
#include "platform/message_box.h"
#include "platform/modal_forms.h"
#include "support/auto_saved_copy.h"
#include "support/editor_scene.h"
#include "support/settings_sandbox.h"
#include "support/shown_main_window.h"
#include "vxeng_api.h"

// The File menu's items with keys, and the items that replace the scene, in
// every state of the window that an editor, a mode or the hierarchy window
// puts it in: an item on in the menu works from its key, an item off does
// nothing from its key, and New, Open, the recent files and the auto-saved
// copies are on or off together.
namespace {

bool Run(const char* command, int index = -1) { return Ui().commands().run(QString::fromLatin1(command), index); }

// An item as the user sees it: on when it, and every menu above it, is
// shown and on.
bool ItemOn(const QAction* action) {
    if (!action->isEnabled() || !action->isVisible()) return false;
    for (QObject* o : action->associatedObjects())
        if (auto* menu = qobject_cast<QMenu*>(o)) return ItemOn(menu->menuAction());
    return true;
}

// A window state: the commands that bring the window into it, the edit
// state it is, and whether a window of its own (an editor, the hierarchy
// window) stands beside the main window then.
struct WindowState {
    const char* name;
    std::function<bool()> enter;
    int16_t code;
    bool ownWindow = false;
};

const std::vector<WindowState>& States() {
    static const std::vector<WindowState> states = {
        {"view state", [] { return true; }, 0},
        {"select mode, a part selected", [] { return SelectFirstParts(); }, 2},
        {"measure mode", [] { return Run("MeasureMenu"); }, 19},
        {"a shape armed for creation",
         [] {
             g_crt.g_createMethod = 1;
             return Run("ModelCreate", 4);
         },
         12},
        {"hierarchy window", [] { return Run("PartsLevelViewMenu"); }, 0, true},
        {"hierarchy window, a part selected", [] { return Run("PartsLevelViewMenu") && SelectFirstParts(); }, 2, true},
        {"timeline editor on a walk path", [] { return Run("NewPath"); }, 14, true},
        {"timeline editor on a part's action", [] { return SelectFirstParts() && Run("ModelAction"); }, 3, true},
        {"light editor", [] { return Run("LightMenu"); }, 6, true},
        {"placement", [] { return SelectFirstParts() && Run("AllocateMenu"); }, 3, true},
        {"shape dialog", [] { return SelectFirstShape() && Run("AllocateMenu"); }, 5, true},
        {"sensors", [] { return Run("SensorSet"); }, 13, true},
        {"numeric viewpoint", [] { return Run("ViewNumericSet"); }, 7, true},
        {"easy viewpoint", [] { return Run("ViewEasySetMenu"); }, 7, true},
        {"colour pick", [] { return Run("ColorPickMenu"); }, 9, true},
        {"walk-through", [] { return Run("StartWalkThrough"); }, 15},
        {"walk-through, recording", [] { return Run("StartWalkThrough") && Run("RegisterWalkThrough"); }, 15},
        {"hierarchy window and timeline editor", [] { return Run("PartsLevelViewMenu") && Run("NewPath"); }, 14, true},
    };
    return states;
}

// The program's window other than the main window that is in front, if any.
QWidget* OtherWindow(const QWidget* main) {
    QWidget* other = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w == main || !w->isVisible() || w->isMinimized()) continue;
        const Qt::WindowType type = w->windowType();
        if (type == Qt::Window || type == Qt::Dialog || type == Qt::Tool) other = w;
    }
    return other;
}

}  // namespace

class FileMenuKeysTest : public QObject {
    Q_OBJECT

    std::unique_ptr<SettingsSandbox> sandbox_;
    std::unique_ptr<MainWindow> w_;
    std::unique_ptr<QTemporaryDir> dir_;

    QAction* Action(const QString& name) const { return w_->findChild<QAction*>(name); }

private slots:
    void initTestCase() { QCOMPARE(Vxi_Initialize(), 0); }
    void cleanupTestCase() {
        Vxi_Terminate();
        Vxi_TerminateDraw();
    }
    void init() {
        sandbox_ = std::make_unique<SettingsSandbox>();
        Vxi_Terminate();
        QCOMPARE(Vxi_Initialize(), 0);
        w_.reset(ShowFreshMainWindow());
        QVERIFY(w_);
        QVERIFY(w_->makeWorkFolder());
        dir_ = std::make_unique<QTemporaryDir>();
    }
    void cleanup() {
        FileDialogs() = {};
        if (w_) w_->removeWorkFolder();
        w_.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        dir_.reset();
        sandbox_.reset();
    }

    void itemsAndKeysAgree_data() {
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("keysToOther");  // to the other window in front, else to the main window
        for (int i = 0; i < int(States().size()); ++i) {
            const WindowState& s = States()[std::size_t(i)];
            QTest::addRow("%s", s.name) << i << false;
            if (s.ownWindow) QTest::addRow("%s, keys to its window", s.name) << i << true;
        }
    }
    void itemsAndKeysAgree() {
        QFETCH(int, state);
        QFETCH(bool, keysToOther);
        Plt::ScriptedMessageBoxes boxes;
        // A part with a box, saved as B and then as A: the scene has its file
        // A, and both are among the recent files; an auto-saved copy is
        // offered, as after a run that ended abnormally.
        const int32_t parts = Vxi_CreateChildParts(0);
        const int32_t model = Vxi_CreateModel();
        Vxi_AddModel(parts, model);
        const float at[3] = {0, 0, 0}, turn[3] = {0, 0, 0}, size[3] = {1000, 1000, 1000};
        Vxi_SetShapeOffset(model, Vxi_CreateShape(model, 2), at, turn, size);
        const QString a = dir_->filePath(QStringLiteral("a.vxs")), b = dir_->filePath(QStringLiteral("b.vxs"));
        const QString copy = dir_->filePath(QStringLiteral("copy.vxs"));
        for (const QString& file : {b, a}) {
            FileDialogs().qvFileInput = [file](QvFileRequest& r) {
                r.file = file;
                return int16_t(1);
            };
            QCOMPARE(Mai_WriteQvFile(1), int16_t(0));
        }
        QVERIFY(OfferAutoSavedCopy(copy));
        QCOMPARE(g_mai.g_docPath, a);
        QCOMPARE(g_mai.g_docModified, int16_t(0));
        Cmd_SetEditState(0);
        const QStringList replacing = {QStringLiteral("InitMenu"), QStringLiteral("OpenMenu"),
                                       QStringLiteral("OpenFileName_0"), QStringLiteral("OpenFileName_1"),
                                       QStringLiteral("AutoSaveFile_0")};
        for (const QString& item : replacing) QVERIFY2(ItemOn(Action(item)), qPrintable(item));

        // Into the state, through the window's own commands.
        QVERIFY(States()[std::size_t(state)].enter());
        QCOMPARE(g_cmd.g_editState, States()[std::size_t(state)].code);
        QWidget* other = OtherWindow(w_.get());
        QCOMPARE(other != nullptr, States()[std::size_t(state)].ownWindow);
        QWidget* front = keysToOther ? other : w_.get();

        // The items that replace the scene are on or off together.
        const bool open = ItemOn(Action(QStringLiteral("OpenMenu")));
        for (const QString& item : replacing) QVERIFY2(ItemOn(Action(item)) == open, qPrintable(item));

        // Each key does what its item does, and nothing while its item is
        // off; what the commands show is answered (Cancel, No), so that the
        // window stays in its state for the next key.
        int opened = 0, pictures = 0;
        FileDialogs().qvmFileSelect = [&](QvmFileChoice&, int16_t, int16_t) {
            ++opened;
            return int16_t(0);
        };
        FileDialogs().bmpFileInput = [&](BmpFileRequest&) {
            ++pictures;
            return int16_t(0);
        };
        Plt::ScriptedModalForms dialogs;  // the print dialog, closed
        struct Key {
            const char* item;
            Qt::Key key;
            std::function<bool()> acted;
        };
        const uint32_t savesBefore = g_mai.docSaves;
        const qsizetype asked = boxes.asked().size();
        auto quitAsked = [&] {
            for (qsizetype i = asked; i < boxes.asked().size(); ++i)
                if (boxes.asked()[i].text.contains(QString::fromUtf8("終了"))) return true;
            return false;
        };
        const Key keys[] = {
            {"OpenMenu", Qt::Key_O, [&] { return opened > 0; }},
            {"ImageWriteMenu", Qt::Key_I, [&] { return pictures > 0; }},
            {"QuitMenu", Qt::Key_Q, quitAsked},
            {"WriteMenu_0", Qt::Key_S, [&] { return g_mai.docSaves != savesBefore; }},
            {"PrintPersMenu", Qt::Key_P, [&] { return dialogs.shown() > 0; }},
            // Last: New replaces the scene.
            {"InitMenu", Qt::Key_N, [&] { return g_mai.g_docPath != a; }},
        };
        for (const Key& k : keys) {
            // The window the keys go to is in front (a dialog a key opened
            // and closed may have taken that from it).
            front->activateWindow();
            QTRY_VERIFY(front->isActiveWindow());
            const bool on = ItemOn(Action(QString::fromLatin1(k.item)));
            QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : front;
            QTest::keyClick(target, k.key, Qt::ControlModifier);
            QCoreApplication::processEvents();
            const bool acted = k.acted();
            QVERIFY2(acted == on,
                     qPrintable(QStringLiteral("%1 is %2, its key %3")
                                    .arg(QLatin1String(k.item), on ? QStringLiteral("on") : QStringLiteral("off"),
                                         acted ? QStringLiteral("acted") : QStringLiteral("did nothing"))));
        }
        QVERIFY(w_->isVisible());
    }
};

QTEST_MAIN(FileMenuKeysTest)
#include "test_file_menu_keys.moc"
