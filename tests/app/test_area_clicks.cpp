/*
 * Drives the drawing areas of a real MainWindow with synthetic mouse and key events, then checks
 * the engine's view, shapes and units and the program's global edit state. Each test starts from
 * the engine, window and units that init builds anew, sets an edit state or view mode, and sends
 * its input through the small event helpers. Pixel turns scene points into pointer positions and
 * Scene turns them back, so expected values can be stated in scene units. Input handling reads
 * shared globals such as g_sel, g_cmd and g_viewModes, so these have to be set before the event is
 * sent. Where a test replaces a hook or command handler, the replacement captures the test's
 * locals and has to be taken out again afterwards.
 */
#include <QtTest>

#include <QCheckBox>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>

#include <cmath>

#include "core/app_state.h"
#include "core/cmd_edit_state.h"
#include "core/control_set.h"
#include "core/drw_mode_menu.h"
#include "core/drw_picture.h"
#include "core/drw_redraw.h"
#include "core/sel_selection.h"
#include "platform/vx_binding.h"
#include "materials/clr_color_table.h"
#include "materials/clr_list_form.h"
#include "platform/message_box.h"
#include "platform/pictures.h"
#include "mainwindow/draw_area.h"
#include "mainwindow/draw_area_mouse.h"
#include "mainwindow/mai_clicks.h"
#include "mainwindow/main_window.h"
#include "vxeng_api.h"

namespace {

QString U(const char* s) { return QString::fromUtf8(s); }

// The tolerance is absolute and inclusive, so callers with large coordinates have to widen it
// themselves, as orthoClickZoom does.
bool Near(float a, float b, float tolerance = 0.01f) { return std::fabs(a - b) <= tolerance; }

struct Vec {
    float x, y, z;
};

// Holds what the engine reports for a view, so that a test can compare the camera before and after
// a drag.
struct View {
    float eye[3], dir[3], fov, roll, distance;
};

// Reads the view that LookDown sets, with the same two leading zeros. The last out argument is not
// wanted here and is passed as null.
View CurrentView() {
    View v{};
    Vxi_GetView(0, 0, v.eye, v.dir, &v.fov, &v.roll, &v.distance, nullptr);
    return v;
}

float Dist(const float* a, const float* b) { return std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]); }

}  // namespace

// Keys, clicks and drags of the drawing areas: moving the selection by key,
// scrolling, turning and zooming the views, measuring, and shapes dragged
// in the perspective area.
class AreaClicksTest : public QObject {
    Q_OBJECT

    std::unique_ptr<MainWindow> w_;

    // Going by the test rows, area 0 is the front view, 1 the side view, 2 the top view and 3 the
    // perspective view.
    DrawArea* Area(int a) { return w_->drawArea(a); }

    // The engine answers in whole pixels, so a scene point loses its fraction here. Tests that
    // need exact expectations send the pixel back through Scene instead of reusing the scene
    // point.
    QPointF Pixel(int area, float x, float y, float z) {
        const float p[3] = {x, y, z};
        int32_t px = 0, py = 0;
        Vxi_GetPosInWindow(area, p, &px, &py);
        return QPointF(px, py);
    }

    // The result depends on the view at the time of the call. A test that drags or zooms has to
    // ask before it sends the event, or the same pixel stands for another point.
    Vec Scene(int area, QPointF at) {
        float x = static_cast<float>(at.x()), y = static_cast<float>(at.y()), p[3];
        Vxi_GetVirtualCoordinates(area, &x, &y, p);
        return {p[0], p[1], p[2]};
    }

    // In Qt's terms button is the one that caused the event and buttons are those held after it. A
    // press therefore names the left button in both, a release has it only in button, and a move
    // has no button of its own.
    void Send(int area, QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons buttons,
              Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QWidget* target = Area(area);
        QMouseEvent e(type, at, target->mapToGlobal(at), button, buttons, mods);
        // sendEvent delivers before it returns, so the state can be checked on the next line
        // without running the event loop.
        QApplication::sendEvent(target, &e);
    }
    void Press(int area, QPointF at) { Send(area, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton); }
    void Release(int area, QPointF at) { Send(area, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton); }
    void Hover(int area, QPointF at) { Send(area, QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton); }
    void Click(int area, QPointF at) {
        Press(area, at);
        Release(area, at);
    }
    // Sends moves at a quarter, half, three quarters and the full way with the left button held,
    // then releases at the end point. The last move already lies on the end point, so the release
    // adds no further step.
    void Drag(int area, QPointF from, QPointF to) {
        Press(area, from);
        for (int i = 1; i <= 4; ++i)
            Send(area, QEvent::MouseMove, from + (to - from) * (i / 4.0), Qt::NoButton, Qt::LeftButton);
        Release(area, to);
    }

    // A box of the top level, 2 x 2 x 2 around (cx, cy, 1).
    int32_t AddBox(float cx, float cy) {
        // The first box creates the model of the top level and later ones join it, so two boxes of
        // one test share a model and differ only by shape index.
        int32_t m = Vxi_GetPartsModelIndex(0);
        if (m < 0) {
            m = Vxi_CreateModel();
            Vxi_AddModel(0, m);
        }
        const int32_t shape = Vxi_CreateShape(m, 2);
        float loc[3], rot[3], size[3], lo[3], hi[3];
        Vxi_GetShapeOffset(m, shape, loc, rot, size);
        for (float& s : size) s *= 2;
        Vxi_SetShapeOffset(m, shape, loc, rot, size);
        // The bounds are read after the new size is set, because they change with it.
        Vxi_GetShapeBoundary(m, shape, 0, lo);
        Vxi_GetShapeBoundary(m, shape, 1, hi);
        const float want[3] = {cx, cy, 1};
        // The offset need not be the middle of the shape, so it is moved by the gap between the
        // wanted centre and the middle of the bounds. With bounds from 0 to 2 and a wanted 3, the
        // offset grows by 3 - 1 = 2.
        for (int i = 0; i < 3; ++i) loc[i] += want[i] - (lo[i] + hi[i]) / 2;
        Vxi_SetShapeOffset(m, shape, loc, rot, size);
        return shape;
    }

    // Selects without a click by setting the program's own record, the engine's selection and the
    // edit state together. It leaves edit state 4, so a test of the view state has to set state 0
    // after this call.
    void SelectShape(int32_t shape) {
        g_sel.g_currentModel = Vxi_GetPartsModelIndex(0);
        g_sel.g_currentShape = shape;
        g_sel.g_currentShapeType = 2;
        Vxi_SelectShape(g_sel.g_currentModel, shape);
        Cmd_SetEditState(4);
    }

    // The perspective camera looks down on the origin from the front.
    void LookDown() {
        // The direction falls as much as it goes forward, so from (0, -12, 12) it meets the floor
        // at the origin. The distance of 17 is about 12 times the square root of 2, the length of
        // that line.
        const float eye[3] = {0, -12, 12}, dir[3] = {0, 0.7071068f, -0.7071068f};
        Vxi_SetView(0, 0, eye, dir, 40, 0, 17, "");
        // The clipping volume is set again after the view is changed directly; init and the other
        // tests that set a view or a unit factor by hand do the same.
        Drw_SetClippingVolume();
    }

private slots:
    void initTestCase() { QCOMPARE(Vxi_Initialize(), 0); }
    void cleanupTestCase() {
        Vxi_Terminate();
        Vxi_TerminateDraw();
    }

    // Gives every test an engine started anew and a new window. The window has to be exposed
    // before the drawing calls at the end, and the units are set first so that these calls already
    // use them.
    void init() {
        ResetAppState();
        g_maiClicks = {};
        Vxi_Terminate();
        QCOMPARE(Vxi_Initialize(), 0);
        w_ = std::make_unique<MainWindow>();
        w_->resize(900, 700);
        w_->show();
        QVERIFY(QTest::qWaitForWindowExposed(w_.get()));
        Vxi_SetUnit(2);
        // The expected numbers of the tests rest on these values: a grid interval of 1, a unit
        // factor of 1, a turning unit of 10 degrees and the centre at the origin. The setters take
        // addresses, so each value needs a variable.
        const float half = 5, centre[3] = {0, 0, 0}, one = 1, factor = 1, degrees = 10;
        Vxi_SetUnitLength(&half);
        Vxi_SetUnitFactor(&factor);
        Vxi_SetTheCenter(centre);
        Vxi_SetGridMode(1);
        Vxi_SetGridInterval(&one);
        Vxi_SetUnitDegree(&degrees);
        Drw_SetClippingVolume();
        Drw_RedrawAll();
    }
    void cleanup() {
        w_.reset();
        g_maiClickHooks = {};
        // The delete test installs a handler that counts in a local variable. Clearing it here
        // also covers a test that stopped early at a failed check.
        Ui().commands().setHandler(QStringLiteral("DeleteMenu"), nullptr);
    }

    // With the grid interval of 1 and the 10 degrees from init, a plain key is expected to move by
    // half a unit and Ctrl to turn by 5 degrees. Shift brings these down to a tenth of the
    // interval, 0.1, and to 1 degree. Alt scales by 2 or by one half.
    void arrowKeysMoveTurnAndScaleTheSelection_data() {
        QTest::addColumn<int>("area");
        QTest::addColumn<int>("pressArea");
        QTest::addColumn<int>("movePlane");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("mods");
        QTest::addColumn<float>("dx");
        QTest::addColumn<float>("dy");
        QTest::addColumn<float>("dz");
        QTest::addColumn<float>("turn");
        QTest::addColumn<float>("scale");
        const int none = Qt::NoModifier, shift = Qt::ShiftModifier, ctrl = Qt::ControlModifier, alt = Qt::AltModifier;
        QTest::newRow("top, right") << 2 << 2 << 0 << int(Qt::Key_Right) << none << .5f << 0.f << 0.f << 0.f << 1.f;
        QTest::newRow("top, up, shift") << 2 << 2 << 0 << int(Qt::Key_Up) << shift << 0.f << .1f << 0.f << 0.f << 1.f;
        QTest::newRow("front, up") << 0 << 0 << 0 << int(Qt::Key_Up) << none << 0.f << 0.f << .5f << 0.f << 1.f;
        QTest::newRow("side, left") << 1 << 1 << 0 << int(Qt::Key_Left) << none << 0.f << -.5f << 0.f << 0.f << 1.f;
        // The key goes to the top view but the last press was in the front view. Down then lowers
        // z instead of y, so the pressed area decides the plane and not the focused one.
        QTest::newRow("top focused, front pressed")
            << 2 << 0 << 0 << int(Qt::Key_Down) << none << 0.f << 0.f << -.5f << 0.f << 1.f;
        QTest::newRow("perspective, X-Z plane")
            << 3 << 3 << 1 << int(Qt::Key_Up) << none << 0.f << 0.f << .5f << 0.f << 1.f;
        QTest::newRow("perspective, Y-Z plane")
            << 3 << 3 << 2 << int(Qt::Key_Right) << none << 0.f << .5f << 0.f << 0.f << 1.f;
        QTest::newRow("ctrl turns") << 2 << 2 << 0 << int(Qt::Key_Right) << ctrl << 0.f << 0.f << 0.f << 5.f << 1.f;
        QTest::newRow("ctrl shift turns a tenth")
            << 2 << 2 << 0 << int(Qt::Key_Left) << (ctrl | shift) << 0.f << 0.f << 0.f << -1.f << 1.f;
        QTest::newRow("ctrl up does nothing") << 2 << 2 << 0 << int(Qt::Key_Up) << ctrl << 0.f << 0.f << 0.f << 0.f << 1.f;
        QTest::newRow("alt up doubles") << 2 << 2 << 0 << int(Qt::Key_Up) << alt << 0.f << 0.f << 0.f << 0.f << 2.f;
        QTest::newRow("alt left halves") << 2 << 2 << 0 << int(Qt::Key_Left) << alt << 0.f << 0.f << 0.f << 0.f << .5f;
    }
    // Compares the shape's offsets before and after one key. All three location and size axes are
    // checked, so a move along the wrong axis or an uneven scale fails too.
    void arrowKeysMoveTurnAndScaleTheSelection() {
        QFETCH(int, area);
        QFETCH(int, pressArea);
        QFETCH(int, movePlane);
        QFETCH(int, key);
        QFETCH(int, mods);
        QFETCH(float, dx);
        QFETCH(float, dy);
        QFETCH(float, dz);
        QFETCH(float, turn);
        QFETCH(float, scale);
        SelectShape(AddBox(0, 0));
        g_sel.g_persMovePlane = static_cast<int16_t>(movePlane);
        // No mouse press is sent here, so the area that a press would have recorded is written
        // directly.
        Mai_PressRecord().area = static_cast<int16_t>(pressArea);
        const int32_t m = g_sel.g_currentModel, s = g_sel.g_currentShape;
        float l0[3], r0[3], s0[3], l1[3], r1[3], s1[3];
        Vxi_GetShapeOffset(m, s, l0, r0, s0);
        QTest::keyClick(Area(area), Qt::Key(key), Qt::KeyboardModifiers(mods));
        Vxi_GetShapeOffset(m, s, l1, r1, s1);
        const float d[3] = {dx, dy, dz};
        for (int i = 0; i < 3; ++i) {
            QVERIFY2(Near(l1[i] - l0[i], d[i], 1e-4f), qPrintable(QString("axis %1: %2").arg(i).arg(l1[i] - l0[i])));
            QVERIFY(Near(s1[i], s0[i] * scale, 1e-4f));
        }
        QVERIFY(Near(r1[2] - r0[2], turn, 1e-4f));
        // Undo puts back the offsets kept here.
        QCOMPARE(g_cmd.g_undoKind, int16_t(3));
        // The location is kept in row 0 and the size in row 2, both as they were before the key.
        QCOMPARE(g_sel.g_pressUndo[0][0], l0[0]);
        QCOMPARE(g_sel.g_pressUndo[2][2], s0[2]);
    }

    // In edit state 1, with nothing selected, the undo kind has to stay at 0. Otherwise undo would
    // be offered for a move that never took place.
    void arrowKeysWithoutSelectionRecordNothing() {
        Cmd_SetEditState(1);
        g_cmd.g_undoKind = 0;
        QTest::keyClick(Area(2), Qt::Key_Right);
        QCOMPARE(g_cmd.g_undoKind, int16_t(0));
    }

    void deleteKeyRunsTheDeleteCommand() {
        int deletes = 0;
        Ui().commands().setHandler(QStringLiteral("DeleteMenu"), [&](int) { ++deletes; });
        SelectShape(AddBox(0, 0));
        w_->activateWindow();
        // Qt gives a widget the keyboard focus only within an active window, so the test waits for
        // that before it focuses the area.
        QVERIFY(QTest::qWaitForWindowActive(w_.get()));
        Area(2)->setFocus();
        QTest::keyClick(Area(2), Qt::Key_Delete);
        QCOMPARE(deletes, 1);
    }

    void spaceStepsThroughThePickedCandidates() {
        const int32_t nearer = AddBox(0, 0);
        const int32_t lower = AddBox(0, 0);
        float loc[3], rot[3], size[3];
        const int32_t m = Vxi_GetPartsModelIndex(0);
        Vxi_GetShapeOffset(m, lower, loc, rot, size);
        // Both boxes stand on the same spot, so one top view pixel covers both. The first spans z
        // 0 to 2, and this moves the second down to -3 to -1, which settles which one is nearer.
        loc[2] -= 3;
        Vxi_SetShapeOffset(m, lower, loc, rot, size);
        Cmd_SetEditState(1);
        Drw_RedrawAll();
        Click(2, Pixel(2, 0, 0, 0));
        QCOMPARE(g_sel.g_currentShape, nearer);
        QTest::keyClick(Area(2), Qt::Key_Space);
        QCOMPARE(g_sel.g_currentShape, lower);
        QCOMPARE(g_cmd.g_editState, int16_t(4));
        // After the last candidate the next Space starts again at the first.
        QTest::keyClick(Area(2), Qt::Key_Space);
        QCOMPARE(g_sel.g_currentShape, nearer);
    }

    void scrollDragMovesTheCentreByThePointersStep() {
        Cmd_SetEditState(0);
        g_viewModes.g_orthoDragMode = 1;
        const QPointF from(200, 150), to(260, 110);
        // Both points are read before the drag, since the drag moves the centre and with it the
        // meaning of each pixel. The centre moves by start minus end, which keeps the grabbed
        // point under the pointer.
        const Vec a = Scene(2, from), b = Scene(2, to);
        Drag(2, from, to);
        float c[3];
        Vxi_GetTheCenter(c);
        QVERIFY2(Near(c[0], a.x - b.x) && Near(c[1], a.y - b.y),
                 qPrintable(QString("%1 %2 want %3 %4").arg(c[0]).arg(c[1]).arg(a.x - b.x).arg(a.y - b.y)));
        QCOMPARE(c[2], 0.f);
        QCOMPARE(g_cmd.g_undoKind, int16_t(7));
    }

    void perspectiveDragTurnsAboutTheSelection() {
        SelectShape(AddBox(3, 2));
        // SelectShape left edit state 4. The selection stays and serves as the pivot, while state
        // 0 lets the drag act on the view.
        Cmd_SetEditState(0);
        g_viewModes.g_persDragMode = 8;
        LookDown();
        const View before = CurrentView();
        const float pivot[3] = {3, 2, 1};
        Drag(3, QPointF(100, 100), QPointF(160, 100));
        const View after = CurrentView();
        QVERIFY(Dist(before.eye, after.eye) > 0.5f);
        // Turning about the box keeps the eye's distance to the box centre (3, 2, 1). The check
        // before it makes sure that the eye moved at all, since a drag without effect would pass
        // this one.
        QVERIFY(Near(Dist(after.eye, pivot), Dist(before.eye, pivot), 0.01f));
        QCOMPARE(g_cmd.g_undoKind, int16_t(6));
        QCOMPARE(g_sel.g_pressUndo[0][1], before.eye[1]);  // the press view, for undo
    }

    // A press ahead of the eye fixes the eye's distance to the pointer: the
    // eye follows the pointer and backs away from it alike.
    void planEyeDragKeepsTheDistanceOfThePress_data() {
        QTest::addColumn<float>("pointerY");
        // The eye starts at y -3 and the press is at y -1, so the kept distance is 2. Pulling the
        // pointer to -2 puts the eye at about -4, and pushing it to 1 puts the eye at about -1.
        QTest::newRow("pulled back: the eye backs away") << -2.f;
        QTest::newRow("pushed on: the eye follows") << 1.f;
    }
    void planEyeDragKeepsTheDistanceOfThePress() {
        QFETCH(float, pointerY);
        Cmd_SetEditState(0);
        g_viewModes.g_orthoDragMode = 2;
        const float eye[3] = {0, -3, 1}, dir[3] = {0, 1, 0};
        Vxi_SetView(0, 0, eye, dir, 40, 0, 5, "");
        Drw_SetClippingVolume();
        const QPointF hot(11, 11);
        // The events are sent 11 pixels beyond the points meant, and Scene is asked without that
        // shift. The expected values thus describe the point the drag works with and not the raw
        // mouse position.
        const QPointF from = Pixel(2, 0, -1, 1) + hot, to = Pixel(2, 0, pointerY, 1) + hot;
        const Vec pressed = Scene(2, from - hot), pointer = Scene(2, to - hot);
        // Measured from the point read back and not taken as 2, because Pixel rounds to whole
        // pixels.
        const float kept = std::hypot(pressed.x - eye[0], pressed.y - eye[1]);
        Drag(2, from, to);
        const View v = CurrentView();
        const float reach = std::hypot(pointer.x - v.eye[0], pointer.y - v.eye[1]);
        QVERIFY2(Near(reach, kept, 0.05f), qPrintable(QString("%1 want %2").arg(reach).arg(kept)));
        // Behind the pointer along the view, at the same height.
        QVERIFY(Near(v.eye[1], pointer.y - kept, 0.05f));
        QVERIFY(Near(v.eye[2], 1, 1e-3f));
    }

    void fieldOfViewDragIsClamped_data() {
        QTest::addColumn<int>("dy");
        QTest::addColumn<float>("fov");
        // Each pixel adds 0.005 radians, so 20 pixels turn 40 degrees into about 45.7. Without the
        // limits, 400 pixels would give about 154.6 and -90 pixels about 14.2, hence the expected
        // 140 and 20.
        QTest::newRow("a little") << 20 << float(40 + 20 * 0.005 * 180 / M_PI);
        QTest::newRow("far down") << 400 << 140.f;
        QTest::newRow("far up") << -90 << 20.f;
    }
    void fieldOfViewDragIsClamped() {
        QFETCH(int, dy);
        QFETCH(float, fov);
        Cmd_SetEditState(0);
        g_viewModes.g_persDragMode = 6;
        LookDown();
        Drag(3, QPointF(150, 100), QPointF(150, 100 + dy));
        QVERIFY2(Near(CurrentView().fov, fov, 0.05f), qPrintable(QString::number(CurrentView().fov)));
    }

    void orthoClickZoom_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<float>("factor");
        QTest::addColumn<float>("expected");
        QTest::newRow("in") << 1 << 1.f << 1 / 1.41421356f;
        QTest::newRow("out") << 2 << 1.f << 1.41421356f;
        // At either limit the click leaves the factor as it is, yet it still moves the centre and
        // records an undo, as the checks shared by all rows show.
        QTest::newRow("in at the limit") << 1 << 1e-5f << 1e-5f;
        QTest::newRow("out at the limit") << 2 << 8e10f << 8e10f;
    }
    void orthoClickZoom() {
        QFETCH(int, mode);
        QFETCH(float, factor);
        QFETCH(float, expected);
        Cmd_SetEditState(0);
        g_viewModes.g_zoomClickMode = static_cast<int16_t>(mode);
        const QPointF at(220, 90);
        Vxi_SetUnitFactor(&factor);
        Drw_SetClippingVolume();
        // Read before the click, which changes both the factor and the centre that Scene depends
        // on.
        const Vec q = Scene(2, at);
        Click(2, at);
        float f = 0, c[3];
        Vxi_GetUnitFactor(&f);
        Vxi_GetTheCenter(c);
        QCOMPARE(f, expected);
        // The clicked point becomes the centre; the height stays.
        const float tolerance = 1e-3f * std::max(1.f, std::fabs(q.x) + std::fabs(q.y));
        QVERIFY(Near(c[0], q.x, tolerance) && Near(c[1], q.y, tolerance));
        QCOMPARE(c[2], 0.f);
        QCOMPARE(g_cmd.g_undoKind, int16_t(7));
    }

    // A right click in the view state changes no view and records no undo:
    // its release only opens the pop-up menu.
    void rightClickOnlyOpensThePopUp_data() {
        QTest::addColumn<int>("zoom");
        QTest::addColumn<int>("orthoDrag");
        QTest::addColumn<int>("area");
        QTest::newRow("zoom in, top view") << 1 << 1 << 2;
        QTest::newRow("zoom in, perspective") << 1 << 1 << 3;
        QTest::newRow("camera drag, top view") << 0 << 2 << 2;
    }
    void rightClickOnlyOpensThePopUp() {
        QFETCH(int, zoom);
        QFETCH(int, orthoDrag);
        QFETCH(int, area);
        LookDown();
        Cmd_SetEditState(0);
        g_viewModes.g_zoomClickMode = static_cast<int16_t>(zoom);
        g_viewModes.g_orthoDragMode = static_cast<int16_t>(orthoDrag);
        QList<int> popups;
        const auto popup = g_maiMouseHooks.popupMenu;
        g_maiMouseHooks.popupMenu = [&](int16_t a, float, float) { popups << a; };
        const View before = CurrentView();
        float f0 = 0, c0[3];
        Vxi_GetUnitFactor(&f0);
        Vxi_GetTheCenter(c0);
        const QPointF at(150, 120);
        Send(area, QEvent::MouseButtonPress, at, Qt::RightButton, Qt::RightButton);
        Send(area, QEvent::MouseButtonRelease, at, Qt::RightButton, Qt::NoButton);
        // Put back before the first check, because a failing QCOMPARE leaves the function at once
        // and the hook would keep a reference to the local list. cleanup does not reset
        // g_maiMouseHooks.
        g_maiMouseHooks.popupMenu = popup;
        QCOMPARE(popups, QList<int>{area});
        float f = 0, c[3];
        Vxi_GetUnitFactor(&f);
        Vxi_GetTheCenter(c);
        QCOMPARE(f, f0);
        QCOMPARE(c[0], c0[0]);
        QCOMPARE(c[1], c0[1]);
        const View after = CurrentView();
        for (int i = 0; i < 3; ++i) QCOMPARE(after.eye[i], before.eye[i]);
        QCOMPARE(g_cmd.g_lastUndoKind, int16_t(0));
        QCOMPARE(g_cmd.g_undoKind, int16_t(0));
    }

    // Each mode shows its own pointer on the drawing areas, at once when the
    // mode changes: the view pointers only in the view state, the wall-hole
    // and measuring pointers, the pointer of the shape being created.
    void areasShowThePointerOfTheMode() {
        // Loads the expected picture the way the program loads its pointers, so the comparison is
        // by pixels and not by file name.
        auto pointerOf = [](const char* file) {
            return Plt::LoadPointer(g_mai.g_bitmapDir + QString::fromLatin1(file)).pixmap().toImage();
        };
        auto shows = [&](int area, const char* file) {
            const QCursor c = Area(area)->cursor();
            return c.shape() == Qt::BitmapCursor && c.pixmap().toImage() == pointerOf(file);
        };
        g_viewModes.g_zoomClickMode = 0;
        g_viewModes.g_orthoDragMode = 2;
        // The view modes are written directly here, so the view pointer has to be chosen anew from
        // them.
        Drw_SetViewCursor();
        Cmd_SetEditState(0);
        QVERIFY(shows(2, "camerdrg.ico"));
        // Select mode: the plain arrow, without moving the mouse.
        QVERIFY(Ui().commands().run(QStringLiteral("EditModeMenu"), -1));
        QCOMPARE(g_cmd.g_editState, int16_t(1));
        QCOMPARE(Area(2)->cursor().shape(), Qt::ArrowCursor);
        QCOMPARE(Area(3)->cursor().shape(), Qt::ArrowCursor);
        // Wall holes and measuring.
        QVERIFY(Ui().commands().run(QStringLiteral("OpenWindowMode"), -1));
        QVERIFY(Ui()[QStringLiteral("OpenWindowMode")].checked());
        QVERIFY(shows(2, "dragwlhl.ico") && shows(3, "dragwlhl.ico"));
        // Running the same command a second time switches the mode off, and the arrow has to
        // return. The measuring command works the same way.
        QVERIFY(Ui().commands().run(QStringLiteral("OpenWindowMode"), -1));
        QCOMPARE(Area(2)->cursor().shape(), Qt::ArrowCursor);
        QVERIFY(Ui().commands().run(QStringLiteral("MeasureMenu"), -1));
        QCOMPARE(g_cmd.g_editState, int16_t(19));
        QVERIFY(shows(2, "dragmesr.ico") && shows(3, "dragmesr.ico"));
        QVERIFY(Ui().commands().run(QStringLiteral("MeasureMenu"), -1));
        // A new box: its pointer on the areas; the window keeps its own.
        QVERIFY(Ui().commands().run(QStringLiteral("ModelCreate"), 4));
        QCOMPARE(g_cmd.g_editState, int16_t(12));
        QVERIFY(shows(2, "DrgCube.ico") && shows(3, "DrgCube.ico"));
        QVERIFY(w_->cursor().shape() != Qt::CrossCursor);
        // The pointers are drawn pictures, each its own.
        QVERIFY(pointerOf("dragwlhl.ico") != pointerOf("dragmesr.ico"));
        QVERIFY(pointerOf("DrgCube.ico") != pointerOf("DrgWall.ico"));
    }

    // With "確認あり" the object about to be coloured is selected with its
    // handles before the colour is applied (and the question asked).
    void colourPickHighlightsBeforeTheQuestion_data() {
        QTest::addColumn<int>("confirm");
        QTest::newRow("confirm") << 1;
        QTest::newRow("silent") << 0;
    }
    void colourPickHighlightsBeforeTheQuestion() {
        QFETCH(int, confirm);
        LookDown();
        const int32_t shape = AddBox(0, 0);
        Drw_RedrawAll();
        Cmd_SetEditState(9);
        // Taken after the edit state is set, so a difference seen later comes from the click and
        // not from the change of state.
        const QImage plain = Drw_CopyPicture(3);
        g_clr.g_confirmColorChange = static_cast<int16_t>(confirm);
        const auto apply = g_maiMouseHooks.applyColor;
        bool asked = false, highlighted = false, picked = false;
        // This hook replaces the colouring itself, so the shape keeps its colour. Any difference
        // from the plain picture at this moment is therefore the highlight, expected with
        // confirmation on and absent with it off.
        g_maiMouseHooks.applyColor = [&] {
            asked = true;
            picked = g_sel.g_currentShape == shape;
            highlighted = Drw_CopyPicture(3) != plain;
        };
        Click(3, Pixel(3, 0, 0, 1));
        // Both the hook and the confirmation flag are restored before the checks, since a failing
        // check returns early and the hook refers to locals.
        g_maiMouseHooks.applyColor = apply;
        g_clr.g_confirmColorChange = 0;
        QVERIFY(asked);
        QVERIFY(picked);
        QCOMPARE(highlighted, confirm == 1);
        QCOMPARE(g_cmd.g_editState, int16_t(9));
    }

    // The colour pick from the edit menu: the colour selector opens in edit
    // state 9; a click in a drawing area gives the chosen colour to the
    // shape under the pointer, "元に戻す" takes it back, with "確認あり" a
    // No keeps the colour and leaves the shape highlighted; closing the
    // selector ends the state.
    void colourPickFromTheEditMenu() {
        LookDown();
        const int32_t shape = AddBox(0, 0);
        const int32_t model = Vxi_GetPartsModelIndex(0);
        const int32_t red = Vxi_CreateColor();
        ColorValues values{};
        vxb::EngineString old;
        // The new colour's values are read first so that only one of them is changed and the rest
        // stay valid. The name given with it is what the test later looks for in the selector's
        // list.
        Vxi_GetColor(red, &values, old.out());
        values.diffuse[0] = 0.9f;
        Vxi_SetColor(red, &values, vxb::EngineText(QString::fromUtf8("朱色")).c_str());
        const int32_t before = Vxi_GetShapeColor(model, shape);
        // Without this, a click that did nothing could pass the colour check further down.
        QVERIFY(before != red);
        Drw_RedrawAll();
        Cmd_SetEditState(1);
        auto* entry = w_->findChild<QAction*>(QStringLiteral("ColorPickMenu"));
        QVERIFY(entry && entry->isVisible() && entry->isEnabled());
        auto* editMenu = w_->findChild<QMenu*>(QStringLiteral("EditMenu"));
        QVERIFY(editMenu->actions().contains(entry));
        entry->trigger();
        QCOMPARE(g_cmd.g_editState, int16_t(9));
        // The edit menu is closed off as long as the selector is open, and is checked to be usable
        // again once it closes.
        QVERIFY(!editMenu->menuAction()->isEnabled());
        auto* selector = w_->findChild<Clr_ListForm*>(QStringLiteral("Clr_ListForm"));
        QVERIFY(selector && selector->isVisible());
        auto* list = selector->findChild<QListWidget*>(QStringLiteral("ColorList"));
        const auto rows = list->findItems(QString::fromUtf8("朱色"), Qt::MatchExactly);
        QCOMPARE(rows.size(), 1);
        list->setCurrentItem(rows.first());

        Click(3, Pixel(3, 0, 0, 1));
        QCOMPARE(Vxi_GetShapeColor(model, shape), red);
        QCOMPARE(g_cmd.g_editState, int16_t(9));
        auto* restore = selector->findChild<QPushButton*>(QStringLiteral("RestoreCmd"));
        QVERIFY(restore->isEnabled());
        restore->click();
        QCOMPARE(Vxi_GetShapeColor(model, shape), before);
        // Restoring goes back one step only: once the colour is taken back the button is disabled,
        // while the pick state goes on.
        QVERIFY(!restore->isEnabled());
        QCOMPARE(g_cmd.g_editState, int16_t(9));

        selector->findChild<QCheckBox*>(QStringLiteral("ConfirmCheck"))->setChecked(true);
        {
            // Answers the question with No in place of a user. The inner block ends the script
            // right after the one question it is meant for.
            Plt::ScriptedMessageBoxes boxes({Plt::MsgAnswer::No});
            Click(3, Pixel(3, 0, 0, 1));
            QCOMPARE(boxes.asked().size(), 1);
        }
        QCOMPARE(Vxi_GetShapeColor(model, shape), before);
        QCOMPARE(g_sel.g_currentShape, shape);
        selector->findChild<QCheckBox*>(QStringLiteral("ConfirmCheck"))->setChecked(false);

        selector->close();
        // Closing returns to the state the pick started from, 1 here and 0 in the second round
        // below, and it drops the selection.
        QCOMPARE(g_cmd.g_editState, int16_t(1));
        QCOMPARE(g_sel.g_currentShape, -1);
        QVERIFY(editMenu->menuAction()->isEnabled());
        // From the view state it goes back there; not while a dialog is open.
        Cmd_SetEditState(0);
        entry->trigger();
        QCOMPARE(g_cmd.g_editState, int16_t(9));
        selector->close();
        QCOMPARE(g_cmd.g_editState, int16_t(0));
        Cmd_SetEditState(5);
        QVERIFY(!entry->isEnabled());
    }

    // In walk-through the perspective pointer becomes the action pointer
    // over a part that opens a linked file, and the arrow elsewhere.
    void walkThroughPointerOverActions() {
        LookDown();
        // Here the box goes into a child part with a model of its own, and the linked file is
        // attached to that model.
        const int32_t parts = Vxi_CreateChildParts(0);
        const int32_t model = Vxi_CreateModel();
        Vxi_AddModel(parts, model);
        const int32_t shape = Vxi_CreateShape(model, 2);
        float loc[3], rot[3], size[3], lo[3], hi[3];
        Vxi_GetShapeOffset(model, shape, loc, rot, size);
        for (float& v : size) v = 2;
        Vxi_SetShapeOffset(model, shape, loc, rot, size);
        Vxi_GetShapeBoundary(model, shape, 0, lo);
        Vxi_GetShapeBoundary(model, shape, 1, hi);
        const float want[3] = {0, 0, 1};
        for (int i = 0; i < 3; ++i) loc[i] += want[i] - (lo[i] + hi[i]) / 2;
        Vxi_SetShapeOffset(model, shape, loc, rot, size);
        Vxi_FixShape(model, shape);
        const int32_t attribute = Vxi_CreateAttribute();
        QCOMPARE(Vxi_AddAttribute(model, attribute), 0);
        QCOMPARE(Vxi_SetObject(attribute, 0, "plan.txt"), 0);
        Vxi_CheckProfile(0, 1);  // as the start of walk-through does
        Drw_RedrawAll();
        Cmd_SetEditState(15);
        Hover(3, QPointF(5, 5));
        QCOMPARE(Area(3)->cursor().shape(), Qt::ArrowCursor);
        // Asks the hit test directly before the pointer is checked, so a failure shows whether the
        // action was not found or only the pointer was not changed.
        QVERIFY(Mai_HoverAction(static_cast<float>(Pixel(3, 0, 0, 1).x()), static_cast<float>(Pixel(3, 0, 0, 1).y())));
        Hover(3, Pixel(3, 0, 0, 1));
        QCOMPARE(Area(3)->cursor().shape(), Qt::PointingHandCursor);
        // Moving off the part has to bring the arrow back; a pointer that is only ever set over an
        // action would fail here.
        Hover(3, QPointF(5, 5));
        QCOMPARE(Area(3)->cursor().shape(), Qt::ArrowCursor);
        Cmd_SetEditState(1);
    }

    // The first drag spans 5 by 4 pixels and must leave the factor at 1. It must not count as a
    // click either, which in this mode would shrink the factor to about 0.71. One more pixel of
    // width is enough for a fit, even with no height.
    void zoomBoxOfFivePixelsIsNotFitted() {
        Cmd_SetEditState(0);
        g_viewModes.g_zoomClickMode = 1;
        Drag(2, QPointF(100, 100), QPointF(105, 104));
        float f = 0;
        Vxi_GetUnitFactor(&f);
        QCOMPARE(f, 1.f);
        Drag(2, QPointF(100, 100), QPointF(106, 100));  // flat: fitted by its width
        Vxi_GetUnitFactor(&f);
        QVERIFY2(f > 0 && f < 1, qPrintable(QString::number(f)));
    }

    void measuringShowsTheDistance() {
        Cmd_SetEditState(19);
        const QPointF hot(10, 10);
        // The pointer is sent 10 pixels beyond each measured point. From (1, 1), the hover at (1,
        // 3) reads 0 and 2, and the click at (4, 5) reads 3 and 4 with a diagonal of 5.
        const QPointF a = Pixel(2, 1, 1, 0) + hot, b = Pixel(2, 4, 5, 0) + hot;
        Click(2, a);
        QCOMPARE(g_mai.measureClickCount, int16_t(1));
        Hover(2, Pixel(2, 1, 3, 0) + hot);
        QCOMPARE(Ui()[QStringLiteral("Message")].caption(), U("対角(XY)=2.0：Ｘ軸方向=0.0：Ｙ軸方向=2.0"));
        Click(1, QPointF(50, 50));  // another area: ignored
        QCOMPARE(g_mai.measureClickCount, int16_t(1));
        Click(2, b);
        // The second click ends the pair and resets the count, so the next click starts a new
        // measurement. The click in the other area must not take the place of this second one.
        QCOMPARE(g_mai.measureClickCount, int16_t(0));
        QCOMPARE(Ui()[QStringLiteral("Message")].caption(), U("対角(XY)=5.0：Ｘ軸方向=3.0：Ｙ軸方向=4.0"));
    }

    void measuringInThePerspectiveAreaUsesTheFloor() {
        LookDown();
        Cmd_SetEditState(19);
        const QPointF hot(10, 10);
        Click(3, Pixel(3, 0, 0, 0) + hot);
        Click(3, Pixel(3, 3, 4, 0) + hot);
        const QString text = Ui()[QStringLiteral("Message")].caption();
        // Both points lie on the floor, 3 and 4 apart, so the spatial and the plan distance are
        // both 5.0. Only the start of the text is compared.
        QVERIFY2(text.startsWith(U("対角(3D)=5.0：対角(XY)=5.0：")), qPrintable(text));
    }

    void perspectiveBandMakesAShapeOnTheFloor_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<float>("height");  // dragged; 0 for the stored default
        QTest::addColumn<float>("zMax");
        QTest::newRow("wall, default height") << 1 << 0.f << 2.7f;
        QTest::newRow("slab, default height") << 0 << 0.f << 0.2f;
        QTest::newRow("box, dragged height") << 4 << 2.f << 2.f;
    }
    // Kinds 1 and 0 are finished by the drag alone and take a stored height. Kind 4 goes on: the
    // drag leaves phase 2, the next move starts phase 3 with the height shown, and a click
    // completes the shape.
    void perspectiveBandMakesAShapeOnTheFloor() {
        QFETCH(int, kind);
        QFETCH(float, height);
        QFETCH(float, zMax);
        LookDown();
        // Set here so that the slab row can expect a top at 0.2.
        g_crt.g_floorDefaultHeight = 0.2f;
        Cmd_SetEditState(1);
        Ui().commands().run(QStringLiteral("ModelCreate"), kind);
        const QPointF hot(10, 10);
        const QPointF a = Pixel(3, -1, 1, 0) + hot, b = Pixel(3, 2, 3, 0) + hot;
        Drag(3, a, b);
        if (height > 0) {
            QCOMPARE(g_crt.g_createPhase, int16_t(2));
            // The height is pointed at above the end corner of the band, so moving straight up
            // from there gives the dragged 2.0.
            const QPointF h = Pixel(3, 2, 3, height) + hot;
            Hover(3, h);
            QCOMPARE(g_crt.g_createPhase, int16_t(3));
            QCOMPARE(g_crt.g_bandKind, int16_t(3));
            QCOMPARE(Ui()[QStringLiteral("Message")].caption(), U("高さ 2.0m"));
            Click(3, h);
        }
        QVERIFY(Sel_ShapeSelected());
        float lo[3], hi[3];
        Vxi_GetShapeBoundary(g_sel.g_currentModel, g_sel.g_currentShape, 0, lo);
        Vxi_GetShapeBoundary(g_sel.g_currentModel, g_sel.g_currentShape, 1, hi);
        QVERIFY2(Near(lo[2], 0) && Near(hi[2], zMax), qPrintable(QString("z %1..%2").arg(lo[2]).arg(hi[2])));
        if (kind == 1) {
            // A wall from (-1, 1) to (2, 3), the stored thickness across.
            float loc[3], rot[3], size[3];
            Vxi_GetShapeOffset(g_sel.g_currentModel, g_sel.g_currentShape, loc, rot, size);
            // From (-1, 1) to (2, 3) the wall runs 3 along x and 2 along y, which gives about 33.7
            // degrees and a middle of (0.5, 2). Its bounds are not compared with the corners
            // because the thickness widens them.
            QVERIFY(Near(rot[2], static_cast<float>(std::atan2(2, 3) * 180 / M_PI)));
            QVERIFY(Near((lo[0] + hi[0]) / 2, 0.5f) && Near((lo[1] + hi[1]) / 2, 2));
        } else {
            QVERIFY(Near(lo[0], -1) && Near(hi[0], 2) && Near(lo[1], 1) && Near(hi[1], 3));
        }
        QCOMPARE(g_cmd.g_editState, int16_t(12));  // armed for the next one
    }

    // The handlers only note their names and switch nothing off, so the test clears the check
    // marks itself between keys. Each Esc thus runs one command, in the order measuring, wall
    // holes, deselecting.
    void escEndsTheFirstModeThatIsOn() {
        QStringList ran;
        for (const char* c : {"MeasureMenu", "OpenWindowMode", "DeselectMenu"})
            Ui().commands().setHandler(QString::fromLatin1(c), [&ran, c](int) { ran << QString::fromLatin1(c); });
        SelectShape(AddBox(0, 0));
        Ui()[QStringLiteral("MeasureMenu")].setChecked(true);
        Ui()[QStringLiteral("OpenWindowMode")].setChecked(true);
        QTest::keyClick(Area(2), Qt::Key_Escape);
        Ui()[QStringLiteral("MeasureMenu")].setChecked(false);
        QTest::keyClick(Area(2), Qt::Key_Escape);
        Ui()[QStringLiteral("OpenWindowMode")].setChecked(false);
        QTest::keyClick(Area(2), Qt::Key_Escape);
        QCOMPARE(ran, QStringList({"MeasureMenu", "OpenWindowMode", "DeselectMenu"}));
        g_cmd.g_editState = 10;  // video output: Esc is the recorder's
        QTest::keyClick(Area(2), Qt::Key_Escape);
        QCOMPARE(ran.size(), 3);
        // The real commands are needed again below, and the handlers refer to the local list, so
        // they are removed here.
        for (const char* c : {"MeasureMenu", "OpenWindowMode", "DeselectMenu"})
            Ui().commands().setHandler(QString::fromLatin1(c), nullptr);
        // With nothing else on, an armed creation is cancelled.
        Cmd_SetEditState(1);
        Ui().commands().run(QStringLiteral("ModelCreate"), 4);
        QTest::keyClick(Area(2), Qt::Key_Escape);
        QCOMPARE(g_crt.g_createKind, int16_t(-1));
    }

    void walkKeysHoldTheirOperationUntilAKeyIsReleased() {
        Cmd_SetEditState(15);
        QTest::keyPress(Area(3), Qt::Key_Up);
        QCOMPARE(g_maiClicks.walkOperation, int16_t(2));
        QCOMPARE(Vxi_GetDragMode(), 1);
        // A second key replaces the operation of the first without a release in between.
        QTest::keyPress(Area(3), Qt::Key_Dollar, Qt::ShiftModifier);  // Shift+4 as a keyboard gives it
        QCOMPARE(g_maiClicks.walkOperation, int16_t(8));
        // Key A was never pressed, yet its release ends the walk: any release stops the operation,
        // clears the held key and returns the drag mode to 0.
        QTest::keyRelease(Area(3), Qt::Key_A);
        QCOMPARE(g_maiClicks.walkOperation, int16_t(-1));
        QCOMPARE(g_maiClicks.walkKeyHeld, int16_t(0));
        QCOMPARE(Vxi_GetDragMode(), 0);
    }

    void doubleClickOpensTheSelectionsDialogOrCancelsCreation() {
        int opened = 0;
        Ui().commands().setHandler(QStringLiteral("AllocateMenu"), [&](int) { ++opened; });
        SelectShape(AddBox(0, 0));
        Drw_RedrawAll();
        // Sent through Qt to the pixel of the box, so the double click reaches the dialog command
        // by way of the area's own event handling.
        QTest::mouseDClick(Area(2), Qt::LeftButton, Qt::NoModifier, Pixel(2, 0, 0, 0).toPoint());
        QCOMPARE(opened, 1);
        Ui().commands().setHandler(QStringLiteral("AllocateMenu"), nullptr);
        Ui().commands().run(QStringLiteral("ModelCreate"), 4);
        QCOMPARE(g_cmd.g_editState, int16_t(12));
        // Called directly for the top view, as only the cancelling is of interest here. It resets
        // the kind to create and returns to edit state 1, but leaves the earlier selection alone.
        Mai_AreaDblClick(2);
        QCOMPARE(g_crt.g_createKind, int16_t(-1));
        QCOMPARE(g_cmd.g_editState, int16_t(1));
        QVERIFY(Sel_ShapeSelected());  // kept
    }
};

QTEST_MAIN(AreaClicksTest)
#include "test_area_clicks.moc"
