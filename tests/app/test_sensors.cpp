/*
 * Exercises the editor's dialogs for sensors, action routes, linked files, program associations,
 * anchors and inlines, and checks what ends up in the engine, the settings store or a fake process
 * runner. A typical test builds parts with engine calls, sets the current level or parts, and runs
 * a command by name. The sensor form stays open beside the test and is driven directly, while
 * modal dialogs are answered by steps that have to be queued before the command runs. Engine and
 * application state is global, so the fixture rebuilds it before each test, and message boxes are
 * recorded instead of shown.
 */
#include <QtTest>

#include <QAbstractButton>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QTemporaryDir>

#include <array>
#include <cmath>
#include <memory>

#include "core/app_state.h"
#include "core/cmd_edit_state.h"
#include "core/control_set.h"
#include "core/drw_coords.h"
#include "core/file_dialogs.h"
#include "core/set_store.h"
#include "core/utl_input.h"
#include "core/utl_run_object.h"
#include "platform/vx_binding.h"
#include "hierarchy/lev_window_form.h"
#include "mainwindow/draw_area.h"
#include "mainwindow/draw_area_mouse.h"
#include "mainwindow/mai_clicks.h"
#include "core/mai_levels.h"
#include "mainwindow/main_window.h"
#include "platform/message_box.h"
#include "platform/modal_forms.h"
#include "platform/process_runner.h"
#include "support/settings_sandbox.h"
#include "vxeng_api.h"
#include "walk/sensor_define_form.h"
#include "walk/vrm_inline_form.h"

namespace {

using Plt::ScriptedModalForms;

bool Near(float a, float b, float tolerance = 0.002f) { return std::fabs(a - b) <= tolerance; }

// Modal dialogs opened by the command are worked through before this returns, so their steps must
// already be queued when it is called.
bool Run(const char* command) { return Ui().commands().run(QString::fromLatin1(command), -1); }

// Looks a control up by object name and class. Callers use the pointer straight away, so the
// warning is what tells which name failed.
template <typename T>
T* Find(QWidget& form, const char* name) {
    // findChild searches nested children too, and both class and name must match; a control of
    // another class under the same name gives null.
    T* w = form.findChild<T*>(QString::fromLatin1(name));
    if (!w) qWarning("control %s not found", name);
    return w;
}

// Qt ignores click() on a disabled button, so a test that depends on the click should check its
// effect or the button's enabled state.
void Click(QWidget& form, const char* name) { Find<QAbstractButton>(form, name)->click(); }

// Types into a box and presses Enter, as the user does.
void Enter(QWidget& form, const char* name, const QString& text) {
    QLineEdit* box = Find<QLineEdit>(form, name);
    box->setText(text);
    // setText alone emits only textChanged. The Return key is what makes the box emit
    // returnPressed and editingFinished, on which a form can commit the value.
    QTest::keyClick(box, Qt::Key_Return);
}

// Builds child parts of parts 0 holding one model with one shape of the given size, and returns
// the parts index. The order matters, as each call needs the index that an earlier one returned.
int32_t PartsWithBox(std::array<float, 3> size) {
    const int32_t p = Vxi_CreateChildParts(0);
    const int32_t m = Vxi_CreateModel();
    Vxi_AddModel(p, m);
    const int32_t s = Vxi_CreateShape(m, 2);
    const float loc[3] = {0, 0, 0}, rot[3] = {0, 0, 0};
    Vxi_SetShapeOffset(m, s, loc, rot, size.data());
    return p;
}

// Snapshot of one engine sensor. The start values of event and target differ from those the tests
// store, so a read that filled in nothing cannot pass for a real one.
struct Sensor {
    QString name;
    float centre[3] = {}, size[3] = {};
    int32_t event = -1, target = -2;
};
// Ignores the engine's return code; after a failed read the caller would see the start values. The
// name is copied into a QString, so the result does not depend on the local engine string.
Sensor GetSensor(int32_t parts, int32_t position) {
    Sensor s;
    vxb::EngineString name;
    Vxi_GetSensor(parts, position, name.out(), s.centre, s.size, &s.event, &s.target);
    s.name = name.text();
    return s;
}
// Event 1 and target -1 are fixed, since the tests that use this look at names, boxes and order.
// Positions are filled upward from 0, each call adding the next sensor.
void SetSensor(int32_t parts, int32_t position, const char* name, std::array<float, 3> c, std::array<float, 3> s) {
    Vxi_SetSensor(parts, position, name, c.data(), s.data(), 1, -1);
}

// Picks `parts` in the parts list picker.
ScriptedModalForms::Step Pick(int32_t parts) {
    // The index is captured by value because the step runs later, when Pick has long returned.
    return [parts](QDialog& d) {
        QListWidget* list = Find<QListWidget>(d, "PartsList");
        // The number is padded to four places and followed by a bar, so parts 3 looks for "   3 |"
        // and cannot match the row of parts 13. If no row matches, the list's own current row is
        // what gets confirmed.
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->text().startsWith(QStringLiteral("%1 |").arg(parts, 4))) list->setCurrentRow(i);
        Click(d, "Command_1");
    };
}

}  // namespace

// Fixture that QtTest runs slot by slot: initTestCase and cleanupTestCase once, init and cleanup
// around each test. The window must live inside the lifetime of the sandbox, so that settings read
// or written by it stay in the temporary place.
class SensorsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<SettingsSandbox> sandbox_;
    std::unique_ptr<MainWindow> w_;
    std::unique_ptr<Plt::ScriptedMessageBoxes> boxes_;

    // Selects the level first, because the form works on the level that is current when the
    // command runs. Gives null when the command refuses. The form is not modal, so control comes
    // back while it is still open.
    SensorDefineForm* OpenSensors(int32_t level) {
        Mai_DispSelectLevel(level);
        if (!Run("SensorSet")) return nullptr;
        return SensorDefineForm::instance();
    }

private slots:
    void initTestCase() { QCOMPARE(Vxi_Initialize(), 0); }
    // init restarts the engine between tests but leaves shutting down the drawing part to this
    // point, after the last test.
    void cleanupTestCase() {
        Vxi_Terminate();
        Vxi_TerminateDraw();
    }

    // Order matters: the sandbox comes before anything that may read settings, and the engine is
    // restarted before the window is built on it.
    void init() {
        sandbox_ = std::make_unique<SettingsSandbox>();
        ResetAppState();
        // Restarting drops the parts, sensors and attributes of the previous test, so counts and
        // indices start afresh.
        Vxi_Terminate();
        QCOMPARE(Vxi_Initialize(), 0);
        w_ = std::make_unique<MainWindow>();
        FileDialogs() = {};
        w_->resize(900, 700);
        w_->show();
        // The drag test needs draw areas with their real size and projection, which they have only
        // once the window is laid out and exposed.
        QVERIFY(QTest::qWaitForWindowExposed(w_.get()));
        boxes_ = std::make_unique<Plt::ScriptedMessageBoxes>();
        // Unit, number format and step are pinned so that texts and limits can be predicted; the
        // step of 0.001 is the size to which an entry of 0 is raised in the first test.
        Vxi_SetUnit(2);
        g_mai.g_numberFormat = QStringLiteral("####0.000");
        g_mai.g_unitStep = 0.001f;
        // Clears only bit 0 and keeps the other grid bits, so a mode of 3 becomes 2. The drag test
        // expects the sensor to follow the pointer exactly.
        Vxi_SetGridMode(Vxi_GetGridMode() & ~1);
        // The resting edit state; the first test expects to find it again after the sensor form
        // closes.
        Cmd_SetEditState(1);
    }
    void cleanup() {
        // The window goes first, while the scripted boxes and the sandbox still stand to take
        // whatever it asks or saves on closing.
        w_.reset();
        boxes_.reset();
        FileDialogs() = {};
        sandbox_.reset();
    }

    // Follows one sensor from creation through each kind of edit to OK, then reads it back from
    // the engine and checks that the editor has left sensor mode.
    void definedSensorReachesTheEngine() {
        const int32_t p = PartsWithBox({2, 4, 1});
        const int32_t target = PartsWithBox({1, 1, 1});
        SensorDefineForm* form = OpenSensors(p);
        QVERIFY(form && form->isVisible());
        QCOMPARE(g_cmd.g_editState, int16_t(13));
        QVERIFY(g_levHooks.sensorDialogOpen && g_levHooks.sensorDialogOpen());
        // The level has no sensors yet, so none is current and there is no name to edit.
        QVERIFY(!Find<QWidget>(*form, "SensorNameText")->isEnabled());

        // A new sensor covers the level's content.
        Click(*form, "AddCommand");
        // Adding writes to the engine at once, before OK is pressed.
        QCOMPARE(Vxi_GetSensorNum(p), 1);
        QCOMPARE(form->currentSensor(), 0);
        Sensor s = GetSensor(p, 0);
        QCOMPARE(s.name, QStringLiteral("新規センサー"));
        float lo[3], hi[3];
        Vxi_GetPartsBoundary(p, 2, lo);
        Vxi_GetPartsBoundary(p, 3, hi);
        // Centre and size follow from the two boundary corners: corners at -1 and 1 on an axis
        // give centre 0 and size 2.
        for (int i = 0; i < 3; ++i) {
            QVERIFY(Near(s.centre[i], (lo[i] + hi[i]) / 2));
            QVERIFY(Near(s.size[i], hi[i] - lo[i]));
        }

        QLineEdit* name = Find<QLineEdit>(*form, "SensorNameText");
        name->setText(QStringLiteral("入口"));
        // setText does not emit textEdited, which Qt keeps for typing by the user, so the signal
        // is sent by hand to make the form take the name.
        emit name->textEdited(name->text());
        QCOMPARE(Find<QListWidget>(*form, "SensorList")->item(0)->text(), QStringLiteral("入口"));
        Enter(*form, "PosText_0", QStringLiteral("1.5"));
        Enter(*form, "SizeText_2", QStringLiteral("0"));  // below the smallest step: clamped, with a message
        // Exactly one message: the size of 0 was reported, while the position of 1.5 went through
        // silently.
        QCOMPARE(boxes_->asked().size(), 1);
        Click(*form, "EventOption_3");
        Click(*form, "PartsOption_1");
        Enter(*form, "PartsIndexText", QString::number(target));
        // The name box fills in once the typed index resolves to existing parts.
        QCOMPARE(Find<QLineEdit>(*form, "PartsNameText")->text().isEmpty(), false);
        Click(*form, "OKCommand");

        s = GetSensor(p, 0);
        QCOMPARE(s.name, QStringLiteral("入口"));
        QVERIFY(Near(s.centre[0], 1.5f));
        QVERIFY(Near(s.size[2], 0.001f));
        QCOMPARE(s.event, 3);
        QCOMPARE(s.target, target);
        QCOMPARE(g_mai.g_docModified, int16_t(1));
        QCOMPARE(g_cmd.g_editState, int16_t(1));
        // The form goes away some time after OK returns, so the check polls while events are
        // processed. The hook has to stay callable afterwards and report false.
        QTRY_VERIFY(!SensorDefineForm::instance());
        QVERIFY(!g_levHooks.sensorDialogOpen());
    }

    // The list goes A B C, then A B new C after adding, B new C after deleting A, new B C after
    // the swap, and new B after deleting C. These edits reach the engine at once, so Cancel has to
    // write the opening list back.
    void cancelRestoresTheListAtOpening() {
        const int32_t p = PartsWithBox({1, 1, 1});
        SetSensor(p, 0, "A", {0, 0, 0}, {1, 1, 1});
        SetSensor(p, 1, "B", {1, 0, 0}, {1, 1, 1});
        SetSensor(p, 2, "C", {2, 0, 0}, {1, 1, 1});
        SensorDefineForm* form = OpenSensors(p);
        QVERIFY(form);
        QListWidget* list = Find<QListWidget>(*form, "SensorList");
        form->Sen_SelectList(0);
        QTest::keyClick(list, Qt::Key_Down);  // the arrow moves the current sensor too
        QCOMPARE(form->currentSensor(), 1);
        form->Sen_SelectList(2);
        Click(*form, "AddCommand");  // goes in front of C
        QCOMPARE(GetSensor(p, 2).name, QStringLiteral("新規センサー"));
        QCOMPARE(list->item(3)->text(), QStringLiteral("C"));
        // The new sensor has C below it, so it can still be moved down.
        QVERIFY(Find<QWidget>(*form, "SwapCommand_1")->isEnabled());
        form->Sen_SelectList(0);
        Click(*form, "DelCommand");  // B becomes current in place 0
        QCOMPARE(form->currentSensor(), 0);
        QCOMPARE(GetSensor(p, 0).name, QStringLiteral("B"));
        Click(*form, "SwapCommand_1");
        QCOMPARE(form->currentSensor(), 1);
        QCOMPARE(list->item(0)->text(), QStringLiteral("新規センサー"));
        form->Sen_SelectList(2);
        Click(*form, "DelCommand");  // the last row: the one above becomes current
        QCOMPARE(form->currentSensor(), 1);
        // The current sensor is now the last row, with nothing below to swap with.
        QVERIFY(!Find<QWidget>(*form, "SwapCommand_1")->isEnabled());
        Click(*form, "CancelCommand");

        QCOMPARE(Vxi_GetSensorNum(p), 3);
        const char* names[3] = {"A", "B", "C"};
        for (int i = 0; i < 3; ++i) {
            const Sensor s = GetSensor(p, i);
            QCOMPARE(s.name, QString::fromLatin1(names[i]));
            // Centres were set to 0, 1 and 2 along the first axis, so this proves that each box
            // came back with its own name.
            QVERIFY(Near(s.centre[0], float(i)));
        }
        // Although the engine's list changed in between, a cancelled session must not mark the
        // document as modified.
        QCOMPARE(g_mai.g_docModified, int16_t(0));
    }

    void draggingInTheTopAreaMovesAndKeysResize() {
        const int32_t p = PartsWithBox({1, 1, 1});
        DrawArea* top = w_->drawArea(2);
        QVERIFY(top);
        const float cx = top->width() / 2.0f, cy = top->height() / 2.0f;
        float at[3], dir[3], origin[3], to[3];
        Drw_ToVirtual(2, cx, cy, at, dir, origin);
        // The box spans from 1.5 to 0.5 below the point under the pointer, so a pick has to search
        // along the view direction, not just test that point.
        SetSensor(p, 0, "S", {at[0], at[1], at[2] - 1}, {1, 1, 1});
        SensorDefineForm* form = OpenSensors(p);
        QVERIFY(form);
        QTest::qWait(50);

        Mai_AreaMouseDown(2, 1, 0, cx, cy);
        QCOMPARE(form->currentSensor(), 0);  // the box under the pointer was picked
        Mai_AreaMouseMove(2, 1, 0, cx + 30, cy + 20);
        // The second move is 40 from the press, not 40 more than the first move. The centre must
        // end at the last pointer position, so adding up offsets wrongly would show here.
        Mai_AreaMouseMove(2, 1, 0, cx + 40, cy + 20);
        Mai_AreaMouseUp(2, 1, 0, cx + 40, cy + 20);
        Drw_ToVirtual(2, cx + 40, cy + 20, to, dir, origin);
        Sensor s = GetSensor(p, 0);
        QVERIFY(Near(s.centre[0], to[0]) && Near(s.centre[1], to[1]));
        QVERIFY(Near(s.centre[2], at[2] - 1));  // the top area leaves the height alone
        // Guards the checks above: if both screen points mapped to the same place, they would pass
        // without any movement.
        QVERIFY(std::fabs(to[0] - at[0]) > 0.01f);
        QCOMPARE(Find<QLineEdit>(*form, "PosText_0")->text(), Utl_FormatNumber(s.centre[0], g_mai.g_numberFormat));

        // A press on nothing leaves no sensor current.
        Mai_AreaMouseDown(2, 1, 0, 2, 2);
        Mai_AreaMouseUp(2, 1, 0, 2, 2);
        QCOMPARE(form->currentSensor(), -1);

        // Alt with the arrows scales about the centre; halving stops at the engine's least size.
        form->Sen_SelectList(0);
        // The three zeros are the shift and the last three values the scale factors, so a size of
        // 1 becomes 2.
        g_maiClickHooks.adjustSensor(2, 0, 0, 0, 2, 2, 2);
        QVERIFY(Near(GetSensor(p, 0).size[1], 2));
        // From 2, the 17th halving gives about 0.0000153 and the 18th would fall below 0.00001, so
        // 40 rounds are sure to reach the limit. The factor 0.999 in the check allows for float
        // rounding.
        for (int i = 0; i < 40; ++i) g_maiClickHooks.adjustSensor(2, 0, 0, 0, 0.5f, 0.5f, 0.5f);
        QVERIFY(GetSensor(p, 0).size[0] >= 0.00001f * 0.999f);
        Click(*form, "OKCommand");
    }

    void actionRoutesRefuseLoopsAndStoreOnOk() {
        const int32_t a = PartsWithBox({1, 1, 1});
        const int32_t b = PartsWithBox({1, 1, 1});
        const int32_t c = PartsWithBox({1, 1, 1});
        // With b already leading to a, a route from a to b would close the circle a, b, a.
        Vxi_addActionRoute(b, a);
        g_sel.g_currentParts = a;
        ScriptedModalForms forms;
        // Steps are taken in the order queued. This one is still running when its Add clicks open
        // the three pickers, which use up the steps after it.
        forms.push([](QDialog& d) {
            // A failing check in a step returns from that step only, though QtTest still marks the
            // whole test as failed.
            QVERIFY(!Find<QWidget>(d, "DelCommand")->isEnabled());
            QVERIFY(!Find<QWidget>(d, "ClearCommand")->isEnabled());
            Click(d, "AddCommand");  // c
            Click(d, "AddCommand");  // b leads back to a
            Click(d, "AddCommand");  // c again
            // Of the three picks only the first c stays; b is refused as a loop and the second c
            // as a duplicate.
            QCOMPARE(Find<QListWidget>(d, "RouteList")->count(), 1);
            Click(d, "OKCommand");
        });
        forms.push(Pick(c));
        forms.push(Pick(b));
        forms.push(Pick(c));
        QVERIFY(Run("RouteSet"));
        QCOMPARE(boxes_->asked().size(), 2);
        QVERIFY(boxes_->asked()[0].text.contains(QStringLiteral("ループ")));
        QVERIFY(boxes_->asked()[1].text.contains(QStringLiteral("すでに登録されています")));
        QCOMPARE(Vxi_GetActionRouteNum(a), 1);
        QCOMPARE(Vxi_GetActionRoute(a, 0), c);
        QCOMPARE(g_mai.g_docModified, int16_t(1));
    }

    void linkedFilesRunWithTheirArgumentsAsAList() {
        const int32_t p = PartsWithBox({1, 1, 1});
        const int32_t model = Vxi_GetPartsModelIndex(p);
        const int32_t attribute = Vxi_CreateAttribute();
        Vxi_AddAttribute(model, attribute);
        // The space in the name is deliberate test data: the path must reach the program as one
        // argument, not two.
        Vxi_SetObject(attribute, 0, "/home/user/plans/floor one.txt");
        Vxi_SetObject(attribute, 1, "/home/user/plans/notes.pdf");
        {
            // The inner block ends the key's life before the command reads the same table.
            setstore::Key key("RunObject");
            key.setText(".txt", QStringLiteral("/usr/bin/viewer --read-only"));
        }
        // The runner is handed to nobody; it receives requests simply by existing, so it must be
        // built before the first file is run.
        Plt::FakeProcessRunner runner;
        // Each file opens after the user agrees: the text through its
        // program, the pdf through the desktop's opener.
        boxes_->push(Plt::MsgAnswer::Yes);
        boxes_->push(Plt::MsgAnswer::Yes);
        g_sel.g_currentParts = p;
        ScriptedModalForms forms;
        forms.push([](QDialog& d) {
            QListWidget* list = Find<QListWidget>(d, "FileList");
            QCOMPARE(list->count(), 2);
            list->setCurrentRow(0);
            Click(d, "RunCmd");
            list->setCurrentRow(1);
            Click(d, "RunCmd");
            // Row 1 is still current, so this removes the link to the pdf and leaves the text
            // file.
            Click(d, "DELCmd");
            Click(d, "OKCmd");
        });
        QVERIFY(Run("SetObject"));
        QCOMPARE(runner.requests().size(), 1);
        // The stored command is split into program and arguments, and the file path is added as
        // the last argument.
        QCOMPARE(runner.requests()[0].program, QStringLiteral("/usr/bin/viewer"));
        QCOMPARE(runner.requests()[0].arguments,
                 QStringList({QStringLiteral("--read-only"), QStringLiteral("/home/user/plans/floor one.txt")}));
        QCOMPARE(runner.documents(), QStringList{QStringLiteral("/home/user/plans/notes.pdf")});
        // Asks the model for its attribute again instead of reusing the earlier index, so the
        // check holds even if OK stored the links under another one.
        const int32_t now = Vxi_GetAttributeIndex(model);
        QCOMPARE(Vxi_GetObjectNum(now), 1);

        QCOMPARE(boxes_->asked().size(), 2);
        QVERIFY(boxes_->asked()[0].text.endsWith(QStringLiteral("/home/user/plans/floor one.txt")));

        // A walk-through click opens through the same road; a No opens nothing.
        boxes_->push(Plt::MsgAnswer::Yes);
        g_maiClickHooks.runObjectFile(QStringLiteral("/x/y.txt"));
        QCOMPARE(runner.requests().size(), 2);
        boxes_->push(Plt::MsgAnswer::No);
        g_maiClickHooks.runObjectFile(QStringLiteral("/x/z.txt"));
        // No answer is queued for this one, and it must open nothing either.
        g_maiClickHooks.runObjectFile(QStringLiteral("/x/z.pdf"));
        QCOMPARE(runner.requests().size(), 2);
        QCOMPARE(runner.documents().size(), 1);
    }

    // The desktop's associations (shared MIME database, mimeapps.list) join
    // the table; its applications come from their desktop entries, and a
    // file opens through the chosen entry's Exec line as an argument list.
    void desktopAssociationsAndApplications() {
        // Creates the folders first. The file is closed when the lambda returns, so its content is
        // on disk before anything reads it.
        const auto write = [](const QString& path, const char* text) {
            QDir().mkpath(QFileInfo(path).path());
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(text);
        };
        const QString system = sandbox_->systemData();
        write(system + "/mime/globs2",
              "# weights\n50:text/plain:*.txt\n50:image/png:*.png\n50:text/html:*.html\n"
              "40:application/x-foo:*.foo\n50:text/x-log:*.log\n");
        write(system + "/applications/viewer.desktop",
              "[Desktop Entry]\nType=Application\nName=Viewer\nExec=viewer --open %f\n"
              "MimeType=text/plain;image/png;text/x-log;\n");
        // Two special cases in one entry: the program path holds a space and is quoted, and the
        // subfolder becomes part of the entry's id, kde-editor.desktop.
        write(system + "/applications/kde/editor.desktop",
              "[Desktop Entry]\nType=Application\nName=Editor\nExec=\"/opt/my editor/edit\" --new %U\n"
              "MimeType=text/plain;text/html;\n");
        // NoDisplay keeps this entry out of the application picker, yet it still serves as the
        // program for .foo.
        write(system + "/applications/helper.desktop",
              "[Desktop Entry]\nType=Application\nName=Helper\nNoDisplay=true\nExec=helper %f\n"
              "MimeType=application/x-foo;\n");
        // %z is not a valid field code, so the entry can be listed but not started.
        write(system + "/applications/broken.desktop",
              "[Desktop Entry]\nType=Application\nName=Broken\nExec=broken %z\n");
        // The first default for text files names an entry that does not exist, so the lookup must
        // go on to viewer.desktop. The removed association takes .log away from its only
        // application.
        write(sandbox_->configHome() + "/mimeapps.list",
              "[Default Applications]\ntext/plain=gone.desktop;viewer.desktop;\n"
              "[Removed Associations]\ntext/x-log=viewer.desktop;\n");
        {
            setstore::Key key("RunObject");
            key.setText(".png", QString());  // removed by the user: not listed
            key.setText(".dat", QStringLiteral("/usr/bin/datview"));
        }
        ScriptedModalForms forms;
        forms.push([](QDialog& d) {
            QListWidget* list = Find<QListWidget>(d, "EnvList");
            QStringList rows;
            for (int i = 0; i < list->count(); ++i) rows << list->item(i)->text();
            // The desktop's applications by name, own programs as stored.
            QCOMPARE(rows, (QStringList{".foo          Helper", ".txt          Viewer",
                                        ".dat          /usr/bin/datview"}));
            Click(d, "ADDCmd");
            // Choosing another program for .txt changes its existing row instead of adding a
            // second one.
            QCOMPARE(list->item(1)->text(), QStringLiteral(".txt          Editor"));
            d.accept();
        });
        forms.push([](QDialog& d) {
            QListWidget* apps = Find<QListWidget>(d, "ApliList");
            QStringList rows;
            for (int i = 0; i < apps->count(); ++i) rows << apps->item(i)->text();
            QCOMPARE(rows, (QStringList{QStringLiteral("(なし)   "), "Broken   (broken.desktop)",
                                        "Editor   (kde-editor.desktop)", "Viewer   (viewer.desktop)"}));
            // The extension's row chooses its application.
            Find<QLineEdit>(d, "ExtText")->setText(QStringLiteral("txt"));
            // The extension is typed without its dot and still finds the .txt row. setText emits
            // textChanged, which is enough for this box.
            QCOMPARE(Find<QLineEdit>(d, "ApliNameText")->text(), QStringLiteral("Viewer"));
            // Stands in for a mouse click on the Editor row, since calling setCurrentRow would not
            // emit itemClicked.
            emit apps->itemClicked(apps->item(2));
            QCOMPARE(Find<QLineEdit>(d, "ApliNameText")->text(), QStringLiteral("Editor"));
            Click(d, "OKCmd");
        });
        QVERIFY(Run("RunEnvSet"));
        QCOMPARE(forms.shown(), 2);
        {
            setstore::Key key("RunObject");
            // An application picked from the list is stored as its desktop entry id, not as its
            // name or command line.
            QCOMPARE(key.text(".txt"), QStringLiteral("kde-editor.desktop"));
            key.setText(".htm", QStringLiteral("viewer.desktop"));
            key.setText(".bad", QStringLiteral("broken.desktop"));
        }
        Plt::FakeProcessRunner runner;
        boxes_->push(Plt::MsgAnswer::Yes);
        boxes_->push(Plt::MsgAnswer::Yes);
        Utl_RunObjectFile(QStringLiteral("/home/u/a b.txt"));
        Utl_RunObjectFile(QStringLiteral("/home/u/page.htm"));
        QCOMPARE(runner.requests().size(), 2);
        QCOMPARE(runner.requests()[0].program, QStringLiteral("/opt/my editor/edit"));
        // The %U of the entry gives way to the path, which stays one argument despite its space.
        QCOMPARE(runner.requests()[0].arguments, (QStringList{"--new", "/home/u/a b.txt"}));
        QCOMPARE(runner.requests()[1].program, QStringLiteral("viewer"));
        QCOMPARE(runner.requests()[1].arguments, (QStringList{"--open", "/home/u/page.htm"}));
        // An entry that cannot be read is reported and nothing starts.
        Utl_RunObjectFile(QStringLiteral("/home/u/x.bad"));
        // The count is still 2, so the broken entry started nothing.
        QCOMPARE(runner.requests().size(), 2);
        QVERIFY(boxes_->asked().last().text.contains(QStringLiteral("起動できません")));
    }

    void associationTableWritesAddedAndRemovedExtensions() {
        {
            setstore::Key key("RunObject");
            key.setText(".txt", QStringLiteral("/usr/bin/viewer"));
            key.setText(".doc", QString());  // removed earlier: not listed
        }
        ScriptedModalForms forms;
        forms.push([](QDialog& d) {
            QListWidget* list = Find<QListWidget>(d, "EnvList");
            QCOMPARE(list->count(), 1);
            QCOMPARE(list->item(0)->text(), QStringLiteral(".txt          /usr/bin/viewer"));
            Click(d, "ADDCmd");
            QCOMPARE(list->count(), 2);
            // Row 0 is the .txt entry; the new .jpe row stands after it.
            list->setCurrentRow(0);
            Click(d, "DELCmd");
            d.close();  // the close box writes the added row too
        });
        forms.push([](QDialog& d) {
            Find<QLineEdit>(d, "ExtText")->setText(QStringLiteral("jpeg"));
            QLineEdit* program = Find<QLineEdit>(d, "ApliNameText");
            program->setText(QStringLiteral("/usr/bin/show -f"));
            // Signals typing by the user, so that the form takes the text as a program of the
            // user's own.
            emit program->textEdited(program->text());
            Click(d, "OKCmd");
        });
        QVERIFY(Run("RunEnvSet"));
        setstore::Key key("RunObject");
        // The extension gains a dot and is cut to three characters: jpeg becomes .jpe.
        QCOMPARE(key.text(".jpe"), QStringLiteral("/usr/bin/show -f"));
        // A removed extension stays in the table with an empty value. Deleting the key instead
        // would let an association from the desktop show up again.
        QVERIFY(key.has(".txt"));
        QCOMPARE(key.text(".txt"), QString());
    }

    void anchorAndInlineComeBackFromTheEngine() {
        const int32_t p = Vxi_CreateChildParts(0);  // no model yet
        g_sel.g_currentParts = p;
        ScriptedModalForms forms;
        // The first step answers the Anchor command and the second the Inline command, in the
        // order the commands run below.
        forms.push([](QDialog& d) {
            QVERIFY(Find<QLineEdit>(d, "UrlText")->text().isEmpty());
            Find<QLineEdit>(d, "UrlText")->setText(QStringLiteral("http://example.org/room"));
            Find<QLineEdit>(d, "DescriptionText")->setText(QStringLiteral("部屋"));
            Click(d, "OKCmd");
        });
        forms.push([](QDialog& d) {
            QLineEdit* url = Find<QLineEdit>(d, "UrlText");
            url->setText(QStringLiteral("worlds/room.wrl"));
            Click(d, "OKCmd");  // a path with the export switch on is refused
            QVERIFY(d.isVisible());
            // An upper-case ending and trailing spaces are accepted, and the text is stored
            // exactly as typed.
            url->setText(QStringLiteral("room.WRL  "));
            Click(d, "OKCmd");
        });
        QVERIFY(Run("Anchor"));
        // The parts had no model, so the Anchor command must have created one.
        QVERIFY(Vxi_GetPartsModelIndex(p) >= 0);
        QVERIFY(Run("Inline"));
        QCOMPARE(boxes_->asked().size(), 1);

        vxb::EngineString description, url, inlineUrl;
        QCOMPARE(Vxi_GetPartsAnchor(p, description.out(), url.out()), 0);
        QCOMPARE(url.text(), QStringLiteral("http://example.org/room"));
        QCOMPARE(description.text(), QStringLiteral("部屋"));
        int32_t flag = 0;
        QCOMPARE(Vxi_GetPartsInline(p, inlineUrl.out(), &flag), 0);
        QCOMPARE(inlineUrl.text(), QStringLiteral("room.WRL  "));
        QCOMPARE(flag, 1);
    }

    void internetShortcutsGiveTheirAddress() {
        QTemporaryDir dir;
        // Returns the full path for the calls below; the file is closed on return, so GetUrl reads
        // complete content.
        const auto write = [&dir](const char* name, const char* text) {
            QFile f(dir.filePath(QString::fromLatin1(name)));
            f.open(QIODevice::WriteOnly);
            f.write(text);
            return f.fileName();
        };
        const QString good = write("a.url", "[InternetShortcut]\r\nURL=http://example.org/x.wrl\r\n");
        // The address stands under another section and must not be used, so the path itself comes
        // back. The name also tries the ending in upper case.
        const QString none = write("b.URL", "[Other]\r\nurl=http://wrong/\r\n");
        const QString world = write("c.wrl", "#VRML V2.0 utf8\n");
        // The address must come without the carriage return that ends its line in the file.
        QCOMPARE(Vrm_InlineForm::GetUrl(good), QStringLiteral("http://example.org/x.wrl"));
        QCOMPARE(Vrm_InlineForm::GetUrl(none), none);
        QCOMPARE(Vrm_InlineForm::GetUrl(world), world);
    }
};

// Supplies main with a QApplication, which the widgets need. The moc file is included because the
// Q_OBJECT class is defined in a source file, not in a header.
QTEST_MAIN(SensorsTest)
#include "test_sensors.moc"
