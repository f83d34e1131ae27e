/*
 * Drives a real main window with synthetic mouse events and direct command calls, then reads the
 * result back from the shared state globals and from the engine. Each test starts from init, which
 * resets those globals, restarts the engine and shows a new window, so tests must not rely on what
 * an earlier one left behind. Scene points are projected to pixels of an area, sent as presses,
 * moves and releases, and the shape that results is measured through its boundary. The plug-in
 * tests replace the chooser, the process runner and the engine's script reader, so no external
 * program runs.
 */
#include <QtTest>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cmath>

#include "core/app_state.h"
#include "core/cmd_edit_state.h"
#include "core/control_set.h"
#include "core/crt_create.h"
#include "core/crt_defaults.h"
#include "core/crt_make.h"
#include "core/crt_rubber.h"
#include "core/drw_redraw.h"
#include "core/sel_selection.h"
#include "platform/vx_binding.h"
#include "mainwindow/draw_area.h"
#include "mainwindow/draw_area_mouse.h"
#include "core/mai_pick.h"
#include "mainwindow/main_window.h"
#include "platform/process_runner.h"
#include "support/settings_sandbox.h"
#include "vxeng_api.h"

namespace {

// The expected captions hold Japanese text, so this source has to stay saved as UTF-8 for the
// comparisons to match.
QString U(const char* s) { return QString::fromUtf8(s); }

struct Bounds {
    float min[3], max[3];
};

// Corner index 0 asks the engine for the lowest corner and 1 for the highest. The result is zeroed
// first, so a corner the engine does not write reads as 0.
Bounds ShapeBounds(int32_t model, int32_t shape) {
    Bounds b{};
    Vxi_GetShapeBoundary(model, shape, 0, b.min);
    Vxi_GetShapeBoundary(model, shape, 1, b.max);
    return b;
}

// The default tolerance is one hundredth of the current unit, which is 1 cm under the metres set
// in init.
bool Near(float a, float b, float tolerance = 0.01f) { return std::fabs(a - b) <= tolerance; }

// Records the calls of a stand-in for the plug-in script reader.
QStringList g_scriptsRead;
// The signature must match the engine entry it replaces, because the override is passed as a void
// pointer and the cast hides a mismatch. It creates no geometry; returning 0 lets the caller go on
// to finish the shape.
int32_t FakeLoadPluginScript(int32_t, int32_t, int32_t, const char* path, int32_t) {
    g_scriptsRead.append(QString::fromLocal8Bit(path));
    return 0;
}

}  // namespace

// Picking, creation by drag in the orthographic areas, the selection's
// object fields and locks, and plug-in shapes.
class ModellingTest : public QObject {
    Q_OBJECT

    std::unique_ptr<MainWindow> w_;

    DrawArea* Area(int a) { return w_->drawArea(a); }

    // The pixel of a scene point in an area.
    QPointF Pixel(int area, float x, float y, float z) {
        const float p[3] = {x, y, z};
        int32_t px = 0, py = 0;
        // The engine answers in whole pixels, so the point can be off by a fraction of a pixel.
        // The grid snap set in init pulls the ends of a drag back to whole units.
        Vxi_GetPosInWindow(area, p, &px, &py);
        return QPointF(px, py);
    }

    // The position is local to the area and is mapped to the screen for the event. As in Qt's own
    // events, button is the one that changed and buttons those held afterwards, so a move passes
    // NoButton and a release passes an empty set. sendEvent returns after the handlers have run,
    // so state can be checked at once.
    void Send(int area, QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons buttons,
              Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QWidget* target = Area(area);
        QMouseEvent e(type, at, target->mapToGlobal(at), button, buttons, mods);
        QApplication::sendEvent(target, &e);
    }

    // A drag whose creation points (10 pixels up and left of the pointer)
    // are the scene points a and b of the top area.
    void DragTop(float ax, float ay, float bx, float by, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        const QPointF hot(10, 10);
        const QPointF a = Pixel(2, ax, ay, 0) + hot, b = Pixel(2, bx, by, 0) + hot;
        Send(2, QEvent::MouseButtonPress, a, Qt::LeftButton, Qt::LeftButton, mods);
        // Three pixels each way is past the threshold tested in onePixelMoveIsAClick, so this move
        // turns the press into a drag before the far corner is reached.
        Send(2, QEvent::MouseMove, a + QPointF(3, 3), Qt::NoButton, Qt::LeftButton, mods);
        Send(2, QEvent::MouseMove, (a + b) / 2, Qt::NoButton, Qt::LeftButton, mods);
        Send(2, QEvent::MouseMove, b, Qt::NoButton, Qt::LeftButton, mods);
        Send(2, QEvent::MouseButtonRelease, b, Qt::LeftButton, Qt::NoButton, mods);
    }

    void Click(int area, QPointF at, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        Send(area, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton, mods);
        Send(area, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton, mods);
    }

    // Counts the shapes in the model of parts 0. A negative index means no model exists there yet,
    // which counts as no shapes.
    int32_t LevelShapes() {
        const int32_t m = Vxi_GetPartsModelIndex(0);
        return m < 0 ? 0 : Vxi_GetShapeNum(m);
    }

private slots:
    void initTestCase() { QCOMPARE(Vxi_Initialize(), 0); }
    void cleanupTestCase() {
        Vxi_Terminate();
        Vxi_TerminateDraw();
    }

    // Runs before each test function and each data row. A failed check in here makes Qt Test skip
    // the test body.
    void init() {
        ResetAppState();
        // Ending and starting the engine again drops the models and parts of the previous test, so
        // indices and shape counts start afresh.
        Vxi_Terminate();
        QCOMPARE(Vxi_Initialize(), 0);
        w_ = std::make_unique<MainWindow>();
        w_->resize(900, 700);
        w_->show();
        // Projection and mouse input need areas that are laid out and on screen, so the test waits
        // for the window before it sets up the scene.
        QVERIFY(QTest::qWaitForWindowExposed(w_.get()));
        // Unit 2 is metres, which the read-outs and the expected heights below assume.
        Vxi_SetUnit(2);
        const float half = 5, centre[3] = {0, 0, 0}, one = 1, factor = 1;
        Vxi_SetUnitLength(&half);
        Vxi_SetUnitFactor(&factor);
        Vxi_SetTheCenter(centre);
        Vxi_SetGridMode(1);  // snap, no grid drawn
        // With snapping on and an interval of 1, dragged corners land on whole units. Drag tests
        // should therefore use whole coordinates.
        Vxi_SetGridInterval(&one);
        Drw_SetClippingVolume();
        // The "fixed" row of the height rule test expects exactly this value.
        g_crt.g_defaultHeight = 1.5f;
        Cmd_SetEditState(1);
    }
    void cleanup() {
        w_.reset();
        // The hook and the engine overrides are global and outlive the window. Left in place, a
        // chooser or fake reader from one plug-in test would still answer in the next.
        g_crtHooks.pluginSelect = nullptr;
        vxb::ClearEngineProcOverrides();
    }

    // The drag covers 3 by 2 units, so the mean rule gives (3 + 2) / 2 = 2.5, the longer edge 3
    // and the shorter edge 2. Direction -1 hangs the box below the base plane, which turns 0..2.5
    // into -2.5..0. The 2.7 of the wall height is not set in the test and comes from the defaults
    // in force after init.
    void boxInTheTopAreaFollowsTheHeightRule_data() {
        QTest::addColumn<int>("rule");
        QTest::addColumn<int>("dirZ");
        QTest::addColumn<float>("zMin");
        QTest::addColumn<float>("zMax");
        QTest::newRow("mean") << 4 << 1 << 0.f << 2.5f;
        QTest::newRow("mean, hanging") << 4 << -1 << -2.5f << 0.f;
        QTest::newRow("longer edge") << 2 << 1 << 0.f << 3.f;
        QTest::newRow("shorter edge") << 3 << 1 << 0.f << 2.f;
        QTest::newRow("fixed") << 0 << 1 << 0.f << 1.5f;
        QTest::newRow("wall height") << 1 << 1 << 0.f << 2.7f;
    }
    void boxInTheTopAreaFollowsTheHeightRule() {
        QFETCH(int, rule);
        QFETCH(int, dirZ);
        QFETCH(float, zMin);
        QFETCH(float, zMax);
        g_crt.g_defaultHeightMode = rule;
        g_crt.g_allocBaseDir[2] = dirZ;
        Ui().commands().run(QStringLiteral("ModelCreate"), 4);
        QCOMPARE(g_cmd.g_editState, int16_t(12));
        // Dragged from the high corner to the low one, so the bounds below also show that the
        // corners are put in order: X becomes 1..4 and Y 1..3.
        DragTop(4, 3, 1, 1);
        // The creation kind and the engine's shape type are separate numbers: kind 4 makes type 2
        // here, while kind 1 makes type 9 in the wall test.
        QCOMPARE(g_sel.g_currentShapeType, 2);
        const Bounds b = ShapeBounds(g_sel.g_currentModel, g_sel.g_currentShape);
        QVERIFY2(Near(b.min[0], 1) && Near(b.max[0], 4), qPrintable(QString("x %1..%2").arg(b.min[0]).arg(b.max[0])));
        QVERIFY(Near(b.min[1], 1) && Near(b.max[1], 3));
        QVERIFY2(Near(b.min[2], zMin) && Near(b.max[2], zMax),
                 qPrintable(QString("z %1..%2").arg(b.min[2]).arg(b.max[2])));
        // Armed again for the next box, the new one selected.
        QCOMPARE(g_cmd.g_editState, int16_t(12));
        QCOMPARE(g_crt.g_createKind, int16_t(4));
        QCOMPARE(g_crt.g_createPhase, int16_t(0));
        QVERIFY(Sel_ShapeSelected());
        QCOMPARE(g_mai.g_docModified, int16_t(1));
    }

    void wallFollowsTheDraggedLine() {
        g_crt.g_defaultHeightMode = 2;  // walls ignore the rule
        Ui().commands().run(QStringLiteral("ModelCreate"), 1);
        DragTop(0, 0, 3, 4);
        QCOMPARE(g_sel.g_currentShapeType, 9);
        float loc[3], rot[3], size[3];
        Vxi_GetShapeOffset(g_sel.g_currentModel, g_sel.g_currentShape, loc, rot, size);
        // The angle is that of the line from (0,0) to (3,4): atan(4 / 3) is 53.13 degrees, with a
        // length of 5.
        QVERIFY2(Near(rot[2], 53.13f), qPrintable(QString::number(rot[2])));
        const Bounds b = ShapeBounds(g_sel.g_currentModel, g_sel.g_currentShape);
        // A wall 5 long and 0.1 thick turned 53.13 degrees, centred on (1.5, 2).
        const float c = 0.6f, s = 0.8f;
        // The cosine part of the length plus the sine part of the thickness: 5 * 0.6 + 0.1 * 0.8 =
        // 3.08 in X, and likewise 5 * 0.8 + 0.1 * 0.6 = 4.06 in Y.
        QVERIFY(Near(b.max[0] - b.min[0], 5 * c + 0.1f * s));
        QVERIFY(Near(b.max[1] - b.min[1], 5 * s + 0.1f * c));
        QVERIFY(Near((b.min[0] + b.max[0]) / 2, 1.5f) && Near((b.min[1] + b.max[1]) / 2, 2));
        QVERIFY(Near(b.min[2], 0) && Near(b.max[2], 2.7f));
    }

    void flatDragIsCancelled() {
        Ui().commands().run(QStringLiteral("ModelCreate"), 4);
        DragTop(2, 1, 2, 4);  // no X extent
        QCOMPARE(LevelShapes(), 0);
        // Only the drag is dropped. Creation stays armed, so the user can try again without
        // pressing the button once more.
        QCOMPARE(g_cmd.g_editState, int16_t(12));
        // A wall along an axis is made.
        Ui().commands().run(QStringLiteral("ModelCreate"), 1);
        // The same drag is valid for a wall, since its thickness does not come from the drag: the
        // line is 3 long.
        DragTop(2, 1, 2, 4);
        QCOMPARE(LevelShapes(), 1);
    }

    void cancelMessageOfAZeroBase() {
        Ui().commands().run(QStringLiteral("ModelCreate"), 4);
        g_crt.g_createArea = 2;
        // Builds by hand the state of a drag in progress, with both corners at X 1 and Y from 1 to
        // 3. Finishing is then called directly, which tests the zero base apart from the mouse
        // handling.
        g_crt.g_createCorners[0][0] = g_crt.g_createCorners[1][0] = 1;
        g_crt.g_createCorners[0][1] = 1;
        g_crt.g_createCorners[1][1] = 3;
        g_crt.g_createPhase = 1;
        Crt_FinishDragCreate(2, 0, 0, 0, 0, 0);
        QCOMPARE(Ui()[QStringLiteral("Message")].caption(), U("形状作成を中止しました"));
        QCOMPARE(g_crt.g_createPhase, int16_t(0));
        QCOMPARE(LevelShapes(), 0);
    }

    void shiftKeepsASquareAndTheReadOutFollows() {
        Ui().commands().run(QStringLiteral("ModelCreate"), 4);
        const QPointF hot(10, 10);
        // The drag is 3 to the right and 1 down. Shift takes the longer extent for both axes and
        // keeps the signs, so the far corner becomes (4, 1 - 3) = (4, -2).
        const QPointF a = Pixel(2, 1, 1, 0) + hot, b = Pixel(2, 4, 0, 0) + hot;
        Send(2, QEvent::MouseButtonPress, a, Qt::LeftButton, Qt::LeftButton);
        Send(2, QEvent::MouseMove, a + QPointF(5, 5), Qt::NoButton, Qt::LeftButton, Qt::ShiftModifier);
        // The first move of a drag reports the start point; distances and area appear from the
        // next move on.
        QCOMPARE(Ui()[QStringLiteral("Message")].caption(), U("始点位置（1.0 , 1.0 , 0.0)"));
        Send(2, QEvent::MouseMove, b, Qt::NoButton, Qt::LeftButton, Qt::ShiftModifier);
        // The figures follow from a side of 3: area 9, 9 / 3.3 = 2.7 tsubo, and a diagonal of 3 *
        // 1.414 = 4.2.
        QCOMPARE(Ui()[QStringLiteral("Message")].caption(),
                 U("座標X･Y=(4.0, -2.0)：距離3.0m×3.0m：面積9.0㎡(約2.7坪)：対角線約4.2m"));
        QCOMPARE(g_crt.g_bandKind, int16_t(1));
        // Released without Shift on purpose: the box must still have the square corner of the last
        // move.
        Send(2, QEvent::MouseButtonRelease, b, Qt::LeftButton, Qt::NoButton);
        const Bounds bx = ShapeBounds(g_sel.g_currentModel, g_sel.g_currentShape);
        QVERIFY(Near(bx.min[0], 1) && Near(bx.max[0], 4));
        QVERIFY(Near(bx.min[1], -2) && Near(bx.max[1], 1));
    }

    void readOutInMetres() {
        g_mai.g_numberFormat = QStringLiteral("####0.0000");
        const float c0[3] = {0, 0, 0}, c1[3] = {10, 3.3f, 0};
        // The area 10 * 3.3 = 33 divided by 3.3 gives exactly 10 tsubo, so four decimals would
        // reveal any other divisor. The diagonal is the root of 100 + 10.89.
        QCOMPARE(Crt_BaseReadOut(2, c0, c1),
                 U("座標X･Y=(10.0000, 3.3000)：距離10.0000m×3.3000m：面積33.0000㎡(約10.0000坪)：対角線約10.5304m"));
    }

    void makeSquareKeepsDirections() {
        const float s[3] = {0, 0, 0};
        float e[3] = {3, -1, 0};
        // The longer extent, 3, replaces the shorter one, which keeps its sign: -1 becomes -3. An
        // extent of 0 has no sign and takes the negative side, as the second call shows.
        Crt_MakeSquare(2, s, e);
        QCOMPARE(e[1], -3.f);
        float up[3] = {0, 2, 0};  // straight up: a square to the left
        Crt_MakeSquare(2, s, up);
        QCOMPARE(up[0], -2.f);
    }

    void clickSelectsABox() {
        const int32_t m = Vxi_CreateModel();
        Vxi_AddModel(0, m);
        const int32_t shape = Vxi_CreateShape(m, 2);
        const float loc[3] = {0, 0, 0}, rot[3] = {0, 0, 0}, size[3] = {2, 2, 2};
        Vxi_SetShapeOffset(m, shape, loc, rot, size);
        const Bounds b = ShapeBounds(m, shape);
        // The box was made straight through the engine, past the program's own creation path, so
        // the areas are redrawn before the click has to find it.
        Drw_RedrawAll();
        Click(2, Pixel(2, (b.min[0] + b.max[0]) / 2, (b.min[1] + b.max[1]) / 2, 0));
        // Edit state 4 goes with a selected shape, 2 with selected parts and 1 with nothing
        // selected.
        QCOMPARE(g_cmd.g_editState, int16_t(4));
        QCOMPARE(g_sel.g_currentModel, m);
        QCOMPARE(g_sel.g_currentShape, shape);
        QCOMPARE(g_sel.g_currentShapeType, 2);
        QCOMPARE(g_sel.g_cycleSelect, int16_t(1));
        // The engine holds the selection: its handle box is the box.
        float bmin[3], bmax[3], r0[3], r1[3], r2[3];
        Vxi_GetHandleInfo(bmin, bmax, r0, r1, r2);
        QVERIFY(bmax[0] > bmin[0]);
        // A click beside it deselects.
        Click(2, Pixel(2, 4, 4, 0));
        QCOMPARE(g_cmd.g_editState, int16_t(1));
        QVERIFY(!Sel_SomethingSelected());
    }

    // The shape lies two parts levels down, in inner within child. A click at the top level must
    // select child, the part directly below that level, and leave no model selected.
    void clickInsideNestedPartsSelectsTheLevelsChild() {
        const int32_t child = Vxi_CreateChildParts(0);
        const int32_t inner = Vxi_CreateChildParts(child);
        const int32_t m = Vxi_CreateModel();
        Vxi_AddModel(inner, m);
        // The returned index is not kept: this is the first shape of a new model, and the calls
        // below address it as 0.
        Vxi_CreateShape(m, 2);
        Drw_RedrawAll();
        float bmin[3], bmax[3];
        Vxi_GetShapeBoundary(m, 0, 0, bmin);
        Vxi_GetShapeBoundary(m, 0, 1, bmax);
        Click(2, Pixel(2, (bmin[0] + bmax[0]) / 2, (bmin[1] + bmax[1]) / 2, 0));
        QCOMPARE(g_sel.g_currentParts, child);
        QCOMPARE(g_cmd.g_editState, int16_t(2));
        QCOMPARE(g_sel.g_currentModel, -1);
    }

    void onePixelMoveIsAClick() {
        Ui().commands().run(QStringLiteral("ModelCreate"), 4);
        const QPointF a = Pixel(2, 1, 1, 0);
        Send(2, QEvent::MouseButtonPress, a, Qt::LeftButton, Qt::LeftButton);
        // One pixel on both axes at once still counts as a click, so the press record stays at
        // Pressed.
        Send(2, QEvent::MouseMove, a + QPointF(1, -1), Qt::NoButton, Qt::LeftButton);
        QCOMPARE(Mai_PressRecord().drag, MaiDragState::Pressed);
        Send(2, QEvent::MouseButtonRelease, a + QPointF(1, -1), Qt::LeftButton, Qt::NoButton);
        // A click with nothing selected ends the creation.
        QCOMPARE(g_crt.g_createKind, int16_t(-1));
        QCOMPARE(g_cmd.g_editState, int16_t(1));
        QCOMPARE(LevelShapes(), 0);
        // Two pixels are a drag.
        Ui().commands().run(QStringLiteral("ModelCreate"), 4);
        Send(2, QEvent::MouseButtonPress, a, Qt::LeftButton, Qt::LeftButton);
        Send(2, QEvent::MouseMove, a + QPointF(2, 0), Qt::NoButton, Qt::LeftButton);
        QCOMPARE(Mai_PressRecord().drag, MaiDragState::Dragging);
        QCOMPARE(g_crt.g_createPhase, int16_t(1));
        // Ends the press, so the window is not destroyed with a drag still under way.
        Send(2, QEvent::MouseButtonRelease, a + QPointF(2, 0), Qt::LeftButton, Qt::NoButton);
    }

    void shiftCtrlAltChooseTheHandles() {
        QCOMPARE(Mai_HandleKinds(0), 0);
        QCOMPARE(Mai_HandleKinds(1), 1);  // Shift: the centre handle
        QCOMPARE(Mai_HandleKinds(2), 2);  // Ctrl: rotation handles
        QCOMPARE(Mai_HandleKinds(4), 4);  // Alt: resize handles
    }

    void releasingTheArmedButtonCancels() {
        // The second argument is the state of the button, 1 for pressed and 0 for released. A
        // release counts only when its kind is the one armed.
        Mai_ModelCreateTBClick(4, 1);
        QCOMPARE(g_cmd.g_editState, int16_t(12));
        Mai_ModelCreateTBClick(3, 0);  // another kind's button: nothing
        QCOMPARE(g_cmd.g_editState, int16_t(12));
        Mai_ModelCreateTBClick(4, 0);
        QCOMPARE(g_cmd.g_editState, int16_t(1));
        QCOMPARE(g_crt.g_createKind, int16_t(-1));
        QCOMPARE(Ui()[QStringLiteral("Message")].caption(), U("形状作成を中止しました"));
    }

    void centreMethodMakesASlab() {
        // With method 0 the shape is made at once, without a drag, so the edit state goes straight
        // to 4 instead of the armed 12.
        g_crt.g_createMethod = 0;
        g_crt.g_floorDefaultHeight = 0.2f;
        Mai_ModelCreateClick(0);
        QCOMPARE(g_cmd.g_editState, int16_t(4));
        QCOMPARE(g_sel.g_currentShapeType, 2);
        float loc[3], rot[3], size[3];
        Vxi_GetShapeOffset(g_sel.g_currentModel, g_sel.g_currentShape, loc, rot, size);
        // Kind 0 also yields shape type 2, so the thickness taken from the floor default and the
        // name are what set the slab apart from an ordinary box.
        QCOMPARE(size[2], 0.2f);
        QString name;
        vxb::GetShapeName(g_sel.g_currentModel, g_sel.g_currentShape, &name);
        QCOMPARE(name, U("床／天井"));
    }

    void objectFieldsAndLocks() {
        // Nothing selected.
        QCOMPARE(Sel_GetPartsDisp(), int16_t(1));
        QCOMPARE(Sel_IsPartsHandleLocked(), int16_t(0));
        QCOMPARE(Sel_GetLayerDisp(), int16_t(0));
        const int32_t m = Vxi_CreateModel();
        Vxi_AddModel(0, m);
        // The selection is set by writing the globals, not by a click, so the fields have to be
        // loaded explicitly before they can be edited.
        g_sel.g_currentModel = m;
        g_sel.g_currentShape = Vxi_CreateShape(m, 2);
        Sel_LoadObjectFields();
        const QString name = g_sel.g_objName;
        const float x = g_sel.g_objLocation[0];
        g_sel.g_objLocation[0] = x + 5;
        g_sel.g_objName = U("棚");
        Sel_StoreObjectFields();
        QString stored;
        vxb::GetShapeName(m, g_sel.g_currentShape, &stored);
        QCOMPARE(stored, U("棚"));
        // Brings back the field values as they were loaded. The store that follows carries them to
        // the engine, where the old location and name are then checked.
        Sel_RestoreFields();
        Sel_StoreObjectFields();
        float loc[3], rot[3], size[3];
        Vxi_GetShapeOffset(m, g_sel.g_currentShape, loc, rot, size);
        QCOMPARE(loc[0], x);
        vxb::GetShapeName(m, g_sel.g_currentShape, &stored);
        QCOMPARE(stored, name);
        // A dialog without refresh (the plug-in shape) re-reads the fields only.
        int refreshed = 0;
        // The lambda refers to the local counter, so the hooks are emptied further down, before
        // that counter goes out of scope.
        g_selHooks.refreshShapeDialog = [&](int16_t) { ++refreshed; };
        g_sel.g_openShapeDialog = 11;
        g_sel.g_objLocation[0] = 99;
        Sel_NotifyDialogs();
        // The unsaved 99 is overwritten by the engine's value: a notification discards field edits
        // that were not stored.
        QCOMPARE(g_sel.g_objLocation[0], x);
        QCOMPARE(refreshed, 0);
        g_sel.g_openShapeDialog = 2;
        Sel_NotifyDialogs();
        QCOMPARE(refreshed, 1);
        g_selHooks = {};
        // Locking sets all three switches to 0, unlocking to 7.
        Vxi_SetShapeHandleControlSW(m, g_sel.g_currentShape, 7, 7, 0);
        Crt_SetShapeHandleLock(1);
        QCOMPARE(Crt_IsShapeHandleLocked(), int16_t(1));
        Crt_SetShapeHandleLock(0);
        int32_t a, b, c;
        Vxi_GetShapeHandleControlSW(m, g_sel.g_currentShape, &a, &b, &c);
        QCOMPARE(a + b + c, 21);
        QCOMPARE(Crt_IsShapeHandleLocked(), int16_t(0));
        // A moving-locked shape is picked but not dragged.
        Vxi_SetShapeHandleControlSW(m, g_sel.g_currentShape, 0, 7, 7);
        // Deselected first, so the press below has to do the picking itself.
        Sel_Deselect();
        Drw_RedrawAll();
        const Bounds bx = ShapeBounds(m, 0);
        Send(2, QEvent::MouseButtonPress, Pixel(2, (bx.min[0] + bx.max[0]) / 2, (bx.min[1] + bx.max[1]) / 2, 0),
             Qt::LeftButton, Qt::LeftButton);
        QVERIFY(Sel_ShapeSelected());
        // Idle instead of Pressed means that later moves of this press have nothing to turn into a
        // drag.
        QCOMPARE(Mai_PressRecord().drag, MaiDragState::Idle);
    }

    void pluginMakesAShapeFromItsScript() {
        // The blanks in the work folder and in the program path check that paths travel as
        // separate arguments and are not split at spaces.
        QTemporaryDir work(QDir::tempPath() + QStringLiteral("/plug in XXXXXX"));
        // File names are appended to the work folder directly, so it has to end in a slash.
        g_mai.g_workDir = work.path() + u'/';
        vxb::SetEngineProcOverride("Vxi_LoadPluginScript", reinterpret_cast<void*>(&FakeLoadPluginScript));
        g_scriptsRead.clear();
        g_crtHooks.pluginSelect = [] {
            return std::optional<CrtHooks::PluginChoice>({QStringLiteral("/opt/my plugins/stairs"), 3, U("階段")});
        };
        Plt::FakeProcessRunner runner;
        // Plays the part of the plug-in by writing the script file named by the first argument.
        // Without that file the run counts as having no result, as the next test shows.
        runner.onRun = [](const Plt::ProcessRequest& r) {
            QFile f(r.arguments.value(0));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("QVS\n");
        };
        Mai_ModelCreateClick(11);
        QCOMPARE(runner.requests().size(), 1);
        const Plt::ProcessRequest& r = runner.requests().first();
        QCOMPARE(r.program, QStringLiteral("/opt/my plugins/stairs"));
        QCOMPARE(r.arguments, QStringList({g_mai.g_workDir + "~QVPLG.QVS", g_mai.g_workDir + "~QVPLG.QVP",
                                           g_mai.g_workDir + "~QVPLG.QVO"}));
        QCOMPARE(g_scriptsRead, QStringList{g_mai.g_workDir + "~QVPLG.QVS"});
        QCOMPARE(g_sel.g_currentShapeType, 11);
        // The fake reader creates nothing, so the type and the plug-in id must have been set by
        // the creation code itself.
        QCOMPARE(Vxi_GetShapeType(g_sel.g_currentModel, g_sel.g_currentShape), 11);
        QCOMPARE(Vxi_GetPluginID(g_sel.g_currentModel, g_sel.g_currentShape), 3);
        QCOMPARE(g_cmd.g_editState, int16_t(4));
    }

    void staleResultIsNeverTaken() {
        QTemporaryDir work;
        g_mai.g_workDir = work.path() + u'/';
        vxb::SetEngineProcOverride("Vxi_LoadPluginScript", reinterpret_cast<void*>(&FakeLoadPluginScript));
        g_scriptsRead.clear();
        g_crtHooks.pluginSelect = [] {
            return std::optional<CrtHooks::PluginChoice>({QStringLiteral("/bin/true"), 1, U("p")});
        };
        // Leaves files of an earlier run under all three names, which must be gone by the time the
        // program starts.
        for (const char* f : {"~QVPLG.QVS", "~QVPLG.QVP", "~QVPLG.QVO"}) {
            QFile old(g_mai.g_workDir + f);
            QVERIFY(old.open(QIODevice::WriteOnly));
        }
        Plt::FakeProcessRunner runner;
        // Starts as true so that the check also fails if the program is never run.
        bool sawOld = true;
        runner.onRun = [&](const Plt::ProcessRequest& r) {
            sawOld = false;
            for (const QString& a : r.arguments) sawOld = sawOld || QFile::exists(a);
        };
        Mai_ModelCreateClick(11);
        QVERIFY(!sawOld);
        QVERIFY(g_scriptsRead.isEmpty());
        QCOMPARE(LevelShapes(), 0);
        // A failed run is no result either.
        Plt::ProcessResult failed;
        // The program did start but ended with code 2. Its script file exists this time, so the
        // exit code alone must keep it from being read.
        failed.started = true;
        failed.exitCode = 2;
        runner.push(failed);
        runner.onRun = [](const Plt::ProcessRequest& r) {
            QFile f(r.arguments.value(0));
            QVERIFY(f.open(QIODevice::WriteOnly));
        };
        Mai_ModelCreateClick(11);
        QVERIFY(g_scriptsRead.isEmpty());
        QCOMPARE(LevelShapes(), 0);
        QCOMPARE(g_cmd.g_editState, int16_t(4));
    }

    void defaultsAreStoredInMetres() {
        SettingsSandbox box;
        // The unit in force at each step decides the conversion: 2400 mm is saved as 2.4 m and,
        // loaded under unit 1 (centimetres), comes back as 240.
        Vxi_SetUnit(0);
        g_crt.g_wallDefaultHeight = 2400;
        g_crt.g_allocBasePoint[0] = 12.5f;
        g_crt.g_allocBaseDir[1] = 1;
        Crt_SaveCreateDefaults();
        Crt_SaveAllocateBase();
        // Clears the values in memory, so whatever the checks find must have come from the stored
        // settings.
        g_crt = {};
        Vxi_SetUnit(1);
        Crt_LoadCreateDefaults();
        Crt_LoadAllocateBase();
        QVERIFY2(Near(g_crt.g_wallDefaultHeight, 240), qPrintable(QString::number(g_crt.g_wallDefaultHeight)));
        QCOMPARE(g_crt.g_allocBasePoint[0], 12.5f);  // the base point is not converted
        QCOMPARE(g_crt.g_allocBaseDir[1], 1);
        QCOMPARE(g_crt.g_createMethod, int16_t(1));
    }
};

// The test class is defined in this source file, so its meta-object code has to be included below;
// without it the Q_OBJECT class does not link.
QTEST_MAIN(ModellingTest)
#include "test_modelling.moc"
