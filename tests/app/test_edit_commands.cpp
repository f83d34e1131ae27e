/*
 * Drives the editor's edit commands as a user would: small scenes are built straight in the
 * engine, real mouse events go to draw area 2 or menu commands run by name, and the outcome is
 * read back. Results come from the engine's offsets, the g_sel, g_cmd and g_mai globals and the
 * captions of controls. Engine and globals outlive a test, so init() restarts the engine and fixes
 * unit, view centre and grid before each test row. The usual order is build the scene, redraw,
 * select with a click, run the edit, then compare offsets taken before and after. Expected
 * positions rest on the grid interval of 1 set there.
 */
#include <QtTest>

#include <cmath>
#include <memory>

#include "core/app_state.h"
#include "core/cmd_edit_state.h"
#include "core/control_set.h"
#include "core/drw_redraw.h"
#include "core/sel_drag_edit.h"
#include "core/sel_paste.h"
#include "core/sel_selection.h"
#include "mainwindow/draw_area.h"
#include "mainwindow/draw_area_mouse.h"
#include "mainwindow/mai_edit.h"
#include "mainwindow/main_window.h"
#include "support/shown_main_window.h"
#include "vxeng_api.h"

namespace {

// Captions and messages are compared as Japanese text, so the literals are decoded as UTF-8;
// command names are plain ASCII and go through fromLatin1 instead.
QString U(const char* s) { return QString::fromUtf8(s); }

// One placement as the engine hands it out, with angles in degrees. For a shape the size is its
// extent; a parts item made here gets 1, 1, 1, which leaves its contents unscaled.
struct Offset {
    float loc[3] = {}, rot[3] = {}, size[3] = {};
};

// Returns a copy, so a test can hold the placement from before a command and compare it with a
// second call afterwards. The index is looked up at the time of the call, which matters after a
// cut or delete has renumbered the shapes.
Offset ShapeOffset(int32_t model, int32_t shape) {
    Offset o;
    Vxi_GetShapeOffset(model, shape, o.loc, o.rot, o.size);
    return o;
}

Offset PartsOffset(int32_t parts) {
    Offset o;
    Vxi_GetPartsOffset(parts, o.loc, o.rot, o.size);
    return o;
}

// The tolerance is absolute and inclusive, which suits scenes a few units across. Tests that aim
// with the pointer pass a larger value, because Pixel() yields whole pixels.
bool Near(float a, float b, float tolerance = 0.001f) { return std::fabs(a - b) <= tolerance; }

QString Xyz(const float* v) { return QString("(%1, %2, %3)").arg(v[0]).arg(v[1]).arg(v[2]); }

// An index of -1 addresses a control named without one, such as UndoMenu; CopyMenu is asked with 0
// or 1.
bool Enabled(const char* name, int index = -1) { return Ui()[Ctl(name, index)].shownEnabled(); }

// QVERIFY returns from the function it stands in, so an unknown or refused command marks the test
// as failed but leaves only this helper; the calling test carries on with its next line.
void Run(const char* command, int index = -1) { QVERIFY(Ui().commands().run(QString::fromLatin1(command), index)); }

}  // namespace

// Drag editing of the selection, cut, copy and paste with paste offsets,
// delete and one-level undo.
class EditCommandsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<MainWindow> w_;
    // Model that Box() puts its shapes in, or -1 while there is none. init() sets it back to -1
    // because a restarted engine no longer holds the old model.
    int32_t model_ = -1;

    // Projects a world point to the pixel where the given area shows it. The result depends on the
    // current view and is a whole number of pixels, so a point such as 2.3 is hit only
    // approximately; the 0.05 tolerances of the free drags allow for that.
    QPointF Pixel(int area, float x, float y, float z) {
        const float p[3] = {x, y, z};
        int32_t px = 0, py = 0;
        Vxi_GetPosInWindow(area, p, &px, &py);
        return QPointF(px, py);
    }

    // Delivers the event synchronously, so its effects are complete on return and can be checked
    // at once. `button` is the one that changed and `buttons` those held afterwards: a move passes
    // NoButton with the left one held, a release the reverse. sendEvent does not take ownership,
    // so the event may live on the stack.
    void Send(QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons buttons,
              Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QWidget* target = w_->drawArea(2);
        QMouseEvent e(type, at, target->mapToGlobal(at), button, buttons, mods);
        QApplication::sendEvent(target, &e);
    }

    // A left-button drag in the top area through a few moves.
    void Drag(QPointF from, QPointF to, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        Send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton, mods);
        // The first step is a fixed 3 pixels both ways. wallHoleStepReBasesTheDrag counts on it
        // when it expects the press record 3 pixels right of the press, so a change here must be
        // made there as well.
        Send(QEvent::MouseMove, from + QPointF(3, 3), Qt::NoButton, Qt::LeftButton, mods);
        Send(QEvent::MouseMove, (from + to) / 2, Qt::NoButton, Qt::LeftButton, mods);
        Send(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton, mods);
        // The release repeats the position of the last move, so the final placement is already
        // reached by the moves.
        Send(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton, mods);
    }

    // A box of the top level's model, placed.
    int32_t Box(float x, float y, float sx, float sy, float sz = 1) {
        // The first call creates the model and hangs it under parts item 0; later calls reuse it.
        // The shapes of one test therefore share an index range, 0 for the first box and 1 for the
        // second, and a pasted shape is numbered after them.
        if (model_ < 0) {
            model_ = Vxi_CreateModel();
            Vxi_AddModel(0, model_);
        }
        const int32_t shape = Vxi_CreateShape(model_, 2);
        const float loc[3] = {x, y, 0}, rot[3] = {0, 0, 0}, size[3] = {sx, sy, sz};
        Vxi_SetShapeOffset(model_, shape, loc, rot, size);
        return shape;
    }

    // A child parts item of the top level holding one box.
    int32_t PartsWithBox(float x, float y) {
        // The position goes on the parts item while the box stays at zero inside it, so a test can
        // read the place it asked for straight from PartsOffset(). A new model per call lets the
        // copy test tell a shared model from a duplicated one.
        const int32_t parts = Vxi_CreateChildParts(0);
        const int32_t m = Vxi_CreateModel();
        Vxi_AddModel(parts, m);
        const int32_t shape = Vxi_CreateShape(m, 2);
        const float zero[3] = {0, 0, 0}, size[3] = {2, 2, 1}, one[3] = {1, 1, 1}, loc[3] = {x, y, 0};
        Vxi_SetShapeOffset(m, shape, zero, zero, size);
        Vxi_SetPartsOffset(parts, loc, zero, one);
        return parts;
    }

    // Selects what lies under the centre of the bounds by a click in the top area.
    void ClickAt(float x, float y) {
        // The scene was changed through engine calls that bypass the window, so the areas are
        // redrawn before the pixel is worked out and pressed.
        Drw_RedrawAll();
        const QPointF at = Pixel(2, x, y, 0);
        Send(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
        Send(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
    }

    // Clicks the middle of the shape's bounds, corner 0 being the low and corner 1 the high one,
    // since a shape's location need not be its centre. The shape must belong to model_ and nothing
    // else may lie over that point; the two checks confirm that the click picked this shape and
    // led to edit state 4.
    void SelectShape(int32_t shape) {
        float lo[3], hi[3];
        Vxi_GetShapeBoundary(model_, shape, 0, lo);
        Vxi_GetShapeBoundary(model_, shape, 1, hi);
        ClickAt((lo[0] + hi[0]) / 2, (lo[1] + hi[1]) / 2);
        QCOMPARE(g_sel.g_currentShape, shape);
        QCOMPARE(g_cmd.g_editState, int16_t(4));
    }

    // Writes the whole grid mode, so other flags in it are cleared along with the snap.
    void SetSnap(bool on) { Vxi_SetGridMode(on ? 1 : 0); }

private slots:
    // Starts the engine once before the first row, so that the Vxi_Terminate() at the top of
    // init() has a running engine to end.
    void initTestCase() { QCOMPARE(Vxi_Initialize(), 0); }
    // cleanup() has destroyed the last window by now, so no draw area is left when the engine and
    // its drawing side shut down.
    void cleanupTestCase() {
        Vxi_Terminate();
        Vxi_TerminateDraw();
    }

    // Runs before each data row, not just each test function. The engine is restarted before the
    // new window is made, so the window starts on an empty scene.
    void init() {
        Vxi_Terminate();
        QCOMPARE(Vxi_Initialize(), 0);
        model_ = -1;
        w_.reset(ShowFreshMainWindow());
        QVERIFY(w_);
        Vxi_SetUnit(2);
        // These values carry the expected numbers of the tests: the view is centred on the origin,
        // and an interval of 1 makes snapped moves land on whole units and the grid paste step 1.
        // The clipping volume and edit state follow once they are in place.
        const float half = 5, centre[3] = {0, 0, 0}, one = 1, factor = 1;
        Vxi_SetUnitLength(&half);
        Vxi_SetUnitFactor(&factor);
        Vxi_SetTheCenter(centre);
        Vxi_SetGridInterval(&one);
        SetSnap(true);
        Drw_SetClippingVolume();
        Cmd_SetEditState(1);
    }
    // The window goes while the engine still runs; the engine itself is ended by the next init()
    // or by cleanupTestCase().
    void cleanup() { w_.reset(); }

    // Both rows drag the pointer by 2.3 and -1.4. With snap the move rounds to 2 and -1 and must
    // be nearly exact; without it the full distance counts, give or take the pixel rounding.
    void moveFollowsThePointerInTheTopArea_data() {
        QTest::addColumn<bool>("snap");
        QTest::addColumn<float>("x");
        QTest::addColumn<float>("y");
        QTest::addColumn<float>("tolerance");
        QTest::newRow("grid snap") << true << 2.f << -1.f << 0.0001f;
        QTest::newRow("free") << false << 2.3f << -1.4f << 0.05f;
    }
    void moveFollowsThePointerInTheTopArea() {
        QFETCH(bool, snap);
        QFETCH(float, x);
        QFETCH(float, y);
        QFETCH(float, tolerance);
        SetSnap(snap);
        const int32_t shape = Box(0, 0, 1, 1);
        const Offset before = ShapeOffset(model_, shape);
        // A height of 0.3 lies between grid levels. A move that snapped Z too would shift it by
        // 0.3, far beyond the 0.001 tolerance.
        const float z = before.loc[2] + 0.3f;
        // Lift it off the grid in Z: the move keeps the height as it is.
        const float lifted[3] = {before.loc[0], before.loc[1], z};
        Vxi_SetShapeOffset(model_, shape, lifted, before.rot, before.size);
        float lo[3], hi[3];
        Vxi_GetShapeBoundary(model_, shape, 0, lo);
        Vxi_GetShapeBoundary(model_, shape, 1, hi);
        const float cx = (lo[0] + hi[0]) / 2, cy = (lo[1] + hi[1]) / 2;
        Drw_RedrawAll();
        // No click comes first: the press that begins the drag also selects the box, which is why
        // edit state 4 is expected right after it.
        Drag(Pixel(2, cx, cy, 0), Pixel(2, cx + 2.3f, cy - 1.4f, 0));
        QCOMPARE(g_cmd.g_editState, int16_t(4));
        const Offset after = ShapeOffset(model_, shape);
        QVERIFY2(Near(after.loc[0], before.loc[0] + x, tolerance) && Near(after.loc[1], before.loc[1] + y, tolerance) &&
                     Near(after.loc[2], z),
                 qPrintable(Xyz(after.loc)));
        // The drag is the last edit: undo puts the press placement back.
        QCOMPARE(g_cmd.g_undoKind, int16_t(3));
        QCOMPARE(Ui()[QStringLiteral("UndoMenu")].caption(), U("元に戻す(&U)配置"));
        QVERIFY(Enabled("UndoMenu"));
        Run("UndoMenu");
        const Offset undone = ShapeOffset(model_, shape);
        // X and Y return to the values before the drag, but Z is compared with the lifted height,
        // because the lift was done before the press and is not part of the undone edit.
        QVERIFY2(Near(undone.loc[0], before.loc[0]) && Near(undone.loc[1], before.loc[1]) && Near(undone.loc[2], z),
                 qPrintable(Xyz(undone.loc)));
        // Undo is one level deep: once used, the kind is 0 and the menu entry is disabled until
        // another edit.
        QCOMPARE(g_cmd.g_undoKind, int16_t(0));
        QVERIFY(!Enabled("UndoMenu"));
    }

    // The box starts 2 wide. Dragging its face by 1.3 gives 3.3, which snaps to 3 or stays 3.3
    // when free. Dragging by -3 would give -1, so the width stops at 0 instead of turning the box
    // inside out.
    void resizeAlongAHandleAxis_data() {
        QTest::addColumn<bool>("snap");
        QTest::addColumn<float>("drag");   // how far the +X face is dragged
        QTest::addColumn<float>("width");  // the box's X extent afterwards
        QTest::addColumn<float>("tolerance");
        QTest::newRow("grid snap") << true << 1.3f << 3.f << 0.0001f;
        QTest::newRow("free") << false << 1.3f << 3.3f << 0.05f;
        QTest::newRow("past the opposite face") << false << -3.f << 0.f << 0.001f;
    }
    void resizeAlongAHandleAxis() {
        QFETCH(bool, snap);
        QFETCH(float, drag);
        QFETCH(float, width);
        QFETCH(float, tolerance);
        SetSnap(snap);
        const int32_t shape = Box(0, 0, 2, 2);
        SelectShape(shape);
        float lo[3], hi[3];
        Vxi_GetShapeBoundary(model_, shape, 0, lo);
        Vxi_GetShapeBoundary(model_, shape, 1, hi);
        // The +X resize handle sits at the middle of the box's +X face line
        // through its location.
        float bmin[3], bmax[3], r0[3], r1[3], r2[3];
        // The handle bounds are multiples of the shape's size, so a bound is scaled by the size
        // and added to the location to get a world position. They are read after SelectShape().
        Vxi_GetHandleInfo(bmin, bmax, r0, r1, r2);
        const Offset o = ShapeOffset(model_, shape);
        const float hx = o.loc[0] + o.size[0] * bmax[0], hy = o.loc[1];
        // The modifier picks the kind of drag: Alt resizes, Control turns and none moves.
        Drag(Pixel(2, hx, hy, 0), Pixel(2, hx + drag, hy, 0), Qt::AltModifier);
        float lo2[3], hi2[3];
        Vxi_GetShapeBoundary(model_, shape, 0, lo2);
        Vxi_GetShapeBoundary(model_, shape, 1, hi2);
        // The face opposite the handle must stay where it was, also when the width shrinks to 0.
        // This check keeps the strict default tolerance because pointer rounding must not reach
        // that face.
        QVERIFY2(Near(lo2[0], lo[0]), qPrintable(QString("%1 -> %2").arg(lo[0]).arg(lo2[0])));
        QVERIFY2(Near(hi2[0] - lo2[0], width, tolerance), qPrintable(QString::number(hi2[0] - lo2[0])));
        QVERIFY(Near(hi2[1] - lo2[1], hi[1] - lo[1]));
    }

    // The pointer turns 40 degrees in both rows. In steps of 15 the nearest multiple is 45; free
    // turning keeps 40, with 1.5 degrees allowed because the start and end of the drag are whole
    // pixels.
    void turnAboutAnAxisWithAngleSnap_data() {
        QTest::addColumn<bool>("snap");
        QTest::addColumn<float>("angle");
        QTest::addColumn<float>("tolerance");
        QTest::newRow("15 degree steps") << true << 45.f << 0.001f;
        QTest::newRow("free") << false << 40.f << 1.5f;
    }
    void turnAboutAnAxisWithAngleSnap() {
        QFETCH(bool, snap);
        QFETCH(float, angle);
        QFETCH(float, tolerance);
        SetSnap(snap);
        const float unit = 15;
        Vxi_SetUnitDegree(&unit);
        const int32_t shape = Box(0, 0, 2, 2);
        SelectShape(shape);
        float bmin[3], bmax[3], r0[3], r1[3], r2[3];
        Vxi_GetHandleInfo(bmin, bmax, r0, r1, r2);
        const Offset o = ShapeOffset(model_, shape);
        // A Z-turn handle: the middle of a vertical edge, at a corner of
        // the box seen from above; the pointer turns 40 degrees about the
        // location counter-clockwise.
        const float cx = o.size[0] * bmax[0], cy = o.size[1] * bmax[1];
        // The corner is written in polar form about the location so that the drag ends on the same
        // circle. A corner at (1, 1), for instance, has radius 1.414 and starts at 45 degrees, so
        // the pointer ends at 85.
        const float radius = std::hypot(cx, cy), start = std::atan2(cy, cx);
        const float turned = start + 40.f * float(M_PI) / 180.f;
        Drag(Pixel(2, o.loc[0] + cx, o.loc[1] + cy, 0),
             Pixel(2, o.loc[0] + radius * std::cos(turned), o.loc[1] + radius * std::sin(turned), 0),
             Qt::ControlModifier);
        const Offset after = ShapeOffset(model_, shape);
        QVERIFY2(Near(after.rot[2], angle, tolerance), qPrintable(Xyz(after.rot)));
        // A turn about the location must not shift the object.
        QVERIFY(Near(after.loc[0], o.loc[0]) && Near(after.loc[1], o.loc[1]));
    }

    // A box smaller than the grid interval in both directions steps by its own size, here 0.5 and
    // 0.4. As soon as one side is wider, the grid interval is used for both, so the 2 x 0.4 box
    // steps by 1 and 1, not by 1 and 0.4.
    void pasteStepsByTheObjectOrTheGrid_data() {
        QTest::addColumn<float>("sx");
        QTest::addColumn<float>("sy");
        QTest::addColumn<float>("dx");
        QTest::addColumn<float>("dy");
        QTest::newRow("smaller than the grid") << 0.5f << 0.4f << 0.5f << 0.4f;
        QTest::newRow("wider than the grid") << 2.f << 0.4f << 1.f << 1.f;
    }
    void pasteStepsByTheObjectOrTheGrid() {
        QFETCH(float, sx);
        QFETCH(float, sy);
        QFETCH(float, dx);
        QFETCH(float, dy);
        const int32_t shape = Box(1, 1, sx, sy);
        SelectShape(shape);
        // Paste is offered once something has been copied, and copying alone does not mark the
        // document as modified.
        QVERIFY(!Enabled("PasteMenu"));
        Run("CopyMenu", 0);
        QVERIFY(Enabled("PasteMenu"));
        QCOMPARE(g_mai.g_docModified, int16_t(0));
        Run("PasteMenu");
        QCOMPARE(Vxi_GetShapeNum(model_), 2);
        // The pasted shape is appended as number 1 and becomes the selection, so a further edit
        // acts on the copy and not on the original.
        QCOMPARE(g_sel.g_currentShape, 1);
        QCOMPARE(g_cmd.g_editState, int16_t(4));
        const Offset pasted = ShapeOffset(model_, 1);
        QVERIFY2(Near(pasted.loc[0], 1 + dx) && Near(pasted.loc[1], 1 + dy), qPrintable(Xyz(pasted.loc)));
        QCOMPARE(Ui()[QStringLiteral("UndoMenu")].caption(), U("元に戻す(&U)貼り付け"));
    }

    // Copy, paste, move the copy, paste, paste, cut, paste: the rows of the
    // worked sequence (grid 1, a box 0.5 x 0.4 at the origin).
    void moveOfAPastedCopyBecomesTheStep() {
        // The first paste steps by the box's size to (0.5, 0.4). Moving that copy to X 1.2 makes
        // its distance from the origin, (1.2, 0.4), the new step, so the next pastes land at (2.4,
        // 0.8) and (3.6, 1.2).
        const int32_t shape = Box(0, 0, 0.5f, 0.4f);
        SelectShape(shape);
        Run("CopyMenu", 0);
        Run("PasteMenu");
        QVERIFY(Near(ShapeOffset(model_, 1).loc[0], 0.5f));
        // The copy moved in its dialog to X 1.2.
        Sel_LoadObjectFields();
        // The fields are loaded first, so storing them writes back the copy's other values
        // unchanged; Y stays 0.4, as the expected rows need.
        g_sel.g_objLocation[0] = 1.2f;
        Sel_StoreObjectFields();
        const float expected[][2] = {{2.4f, 0.8f}, {3.6f, 1.2f}};
        for (const auto& e : expected) {
            Run("PasteMenu");
            const Offset o = ShapeOffset(model_, g_sel.g_currentShape);
            QVERIFY2(Near(o.loc[0], e[0]) && Near(o.loc[1], e[1]), qPrintable(Xyz(o.loc)));
        }
        // A cut right after a paste: the next paste lands there again.
        Run("CutMenu");
        // The original and three pastes make four shapes; the cut removes the last one.
        QCOMPARE(Vxi_GetShapeNum(model_), 3);
        Run("PasteMenu");
        const Offset again = ShapeOffset(model_, g_sel.g_currentShape);
        QVERIFY2(Near(again.loc[0], 3.6f) && Near(again.loc[1], 1.2f), qPrintable(Xyz(again.loc)));
    }

    void cutThenPastePutsTheShapeBack() {
        const int32_t shape = Box(1, 2, 0.5f, 0.5f);
        Box(-3, -3, 1, 1);  // a second shape keeps the model
        SelectShape(shape);
        const Offset before = ShapeOffset(model_, shape);
        Run("CutMenu");
        // The cut leaves the other box, drops the selection and returns to state 1, but fills the
        // buffer, so paste becomes available.
        QCOMPARE(Vxi_GetShapeNum(model_), 1);
        QCOMPARE(g_cmd.g_editState, int16_t(1));
        QVERIFY(!Sel_SomethingSelected());
        QCOMPARE(g_mai.g_docModified, int16_t(1));
        QVERIFY(Enabled("PasteMenu"));
        QCOMPARE(Ui()[QStringLiteral("UndoMenu")].caption(), U("元に戻す(&U)切り取り"));
        Run("PasteMenu");
        // The first paste after a cut goes back to the old place. The second steps by the box's
        // own 0.5 x 0.5, as it is smaller than the grid.
        Offset o = ShapeOffset(model_, g_sel.g_currentShape);
        QVERIFY2(Near(o.loc[0], before.loc[0]) && Near(o.loc[1], before.loc[1]), qPrintable(Xyz(o.loc)));
        Run("PasteMenu");
        o = ShapeOffset(model_, g_sel.g_currentShape);
        QVERIFY2(Near(o.loc[0], before.loc[0] + 0.5f) && Near(o.loc[1], before.loc[1] + 0.5f), qPrintable(Xyz(o.loc)));
        // Undo of that paste cuts the copy again.
        QCOMPARE(Vxi_GetShapeNum(model_), 3);
        Run("UndoMenu");
        QCOMPARE(Vxi_GetShapeNum(model_), 2);
        QCOMPARE(g_cmd.g_undoKind, int16_t(0));
        QCOMPARE(Ui()[QStringLiteral("Message")].caption(), U("貼り付けを取り消しました"));
    }

    // Index 0 of the copy command duplicates the item's model; index 1 makes a link copy that
    // shows the same model, so the model indices of both items are equal.
    void copyAndLinkCopyOfAPartsItem_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("shared");
        QTest::newRow("copy") << 0 << false;
        QTest::newRow("link copy") << 1 << true;
    }
    void copyAndLinkCopyOfAPartsItem() {
        QFETCH(int, index);
        QFETCH(bool, shared);
        const int32_t parts = PartsWithBox(2, 1);
        ClickAt(2, 1);
        QCOMPARE(g_sel.g_currentParts, parts);
        QCOMPARE(g_cmd.g_editState, int16_t(2));
        QVERIFY(Enabled("CopyMenu", 1));
        Run("CopyMenu", index);
        QCOMPARE(g_sel.g_bufferKind, int16_t(2));
        Run("PasteMenu");
        const int32_t copy = g_sel.g_currentParts;
        QVERIFY(copy >= 0 && copy != parts);
        QCOMPARE(Vxi_GetParentPartsIndex(copy), 0);
        QCOMPARE(g_cmd.g_editState, int16_t(2));
        QCOMPARE(Vxi_GetPartsModelIndex(copy) == Vxi_GetPartsModelIndex(parts), shared);
        // The box is 2 wide: one grid step in X and Y.
        const Offset o = PartsOffset(copy);
        QVERIFY2(Near(o.loc[0], 3) && Near(o.loc[1], 2), qPrintable(Xyz(o.loc)));
    }

    void cutPartsUndoReturnsTheSubtree() {
        const int32_t parts = PartsWithBox(2, 1);
        ClickAt(2, 1);
        Run("CutMenu");
        // A cut moves the item from the tree into the parts buffer. Undo takes it out again under
        // its old index, which leaves the buffer empty and paste disabled.
        QCOMPARE(Vxi_GetChildPartsNum(0), 0);
        QCOMPARE(Vxi_CheckPartsBuffer(), 1);
        Run("UndoMenu");
        QCOMPARE(Vxi_GetChildPartsNum(0), 1);
        QCOMPARE(Vxi_GetChildPartsIndex(0, 0), parts);
        QCOMPARE(Vxi_CheckPartsBuffer(), 0);
        QVERIFY(!Enabled("PasteMenu"));
        // The item that came back is the selection.
        QCOMPARE(g_sel.g_currentParts, parts);
        QCOMPARE(g_cmd.g_editState, int16_t(2));
        QCOMPARE(Ui()[QStringLiteral("Message")].caption(), U("カットを取り消しました"));
    }

    void deleteThenUndoRestoresTheShape() {
        const int32_t shape = Box(1, 1, 1, 1);
        Box(-3, -3, 1, 1);
        SelectShape(shape);
        const Offset before = ShapeOffset(model_, shape);
        Run("DeleteMenu");
        QCOMPARE(Vxi_GetShapeNum(model_), 1);
        QCOMPARE(g_cmd.g_editState, int16_t(1));
        QCOMPARE(Ui()[QStringLiteral("UndoMenu")].caption(), U("元に戻す(&U)削除"));
        // Nothing sits in the shape buffer: no paste.
        QVERIFY(!Enabled("PasteMenu"));
        Run("UndoMenu");
        QCOMPARE(Vxi_GetShapeNum(model_), 2);
        QCOMPARE(g_cmd.g_editState, int16_t(4));
        // Deleting shape 0 made the other box number 0, so the restored one is appended as 1. Its
        // placement returns, its old index does not.
        QCOMPARE(g_sel.g_currentShape, 1);  // at the end of the model's list
        const Offset after = ShapeOffset(model_, 1);
        QVERIFY(Near(after.loc[0], before.loc[0]) && Near(after.loc[1], before.loc[1]));
        QCOMPARE(Ui()[QStringLiteral("Message")].caption(), U("削除を取り消しました"));
        QVERIFY(!Enabled("UndoMenu"));
    }

    // The second delete replaces what the first one kept for undo, so a single undo brings back
    // `second` and `first` stays gone.
    void onlyTheLastDeletedPartsComesBack() {
        const int32_t first = PartsWithBox(-3, -3);
        const int32_t second = PartsWithBox(3, 3);
        ClickAt(-3, -3);
        QCOMPARE(g_sel.g_currentParts, first);
        Run("DeleteMenu");
        ClickAt(3, 3);
        QCOMPARE(g_sel.g_currentParts, second);
        Run("DeleteMenu");
        QCOMPARE(Vxi_GetChildPartsNum(0), 0);
        Run("UndoMenu");
        QCOMPARE(Vxi_GetChildPartsNum(0), 1);
        QCOMPARE(Vxi_GetChildPartsIndex(0, 0), second);
    }

    // Wall-hole mode as the manual tells it: a door's parts item dragged
    // into a wall opens the wall to the door's size; the wall itself is
    // moved by a drag like any shape. Undo closes the opening again.
    void wallHoleModeOpensTheWallWhereADoorIsDragged() {
        // A wall 3.6 long, 0.15 thick and 2.4 high along X at the origin.
        model_ = Vxi_CreateModel();
        Vxi_AddModel(0, model_);
        const int32_t wall = Vxi_CreateShape(model_, 9);
        // The wall's offset holds its centre, so Z is 1.2, half of its height of 2.4, and the wall
        // stands on the floor.
        const float wallAt[3] = {0, 0, 1.2f}, zero[3] = {0, 0, 0}, wallSize[3] = {3.6f, 0.15f, 2.4f};
        Vxi_SetShapeOffset(model_, wall, wallAt, zero, wallSize);
        // A door 0.9 wide, 0.1 deep, 2 high, its origin at the foot of its middle.
        const int32_t door = Vxi_CreateChildParts(0);
        const int32_t m = Vxi_CreateModel();
        Vxi_AddModel(door, m);
        const int32_t leaf = Vxi_CreateShape(m, 2);
        const float leafAt[3] = {0, 0, 1}, leafSize[3] = {0.9f, 0.1f, 2}, one[3] = {1, 1, 1}, doorAt[3] = {2, -3, 0};
        Vxi_SetShapeOffset(m, leaf, leafAt, zero, leafSize);
        Vxi_SetPartsOffset(door, doorAt, zero, one);
        Drw_RedrawAll();
        Run("OpenWindowMode");
        QVERIFY(Ui()[QStringLiteral("OpenWindowMode")].checked());
        // The pointer's cross aims above and left of its hot spot.
        const QPointF hot(kWallHoleHotSpot, kWallHoleHotSpot);
        Send(QEvent::MouseButtonPress, Pixel(2, 2, -3, 0) + hot, Qt::LeftButton, Qt::LeftButton);
        Send(QEvent::MouseButtonRelease, Pixel(2, 2, -3, 0) + hot, Qt::LeftButton, Qt::NoButton);
        QCOMPARE(g_sel.g_currentParts, door);
        Drag(Pixel(2, 2, -3, 0) + hot, Pixel(2, 0, 0, 0) + hot);
        const Offset moved = PartsOffset(door);
        QVERIFY2(Near(moved.loc[0], 0) && Near(moved.loc[1], 0), qPrintable(Xyz(moved.loc)));
        int32_t type = -1, section = 0, inner = 0;
        float w = 0, h = 0, l = 0, d = 0;
        QCOMPARE(Vxi_GetWallParameter(model_, wall, &type, &w, &h, &l, &d, &section, &inner), 0);
        QCOMPARE(type, 2);
        // The opening is given in fractions of the wall: width 0.9 / 3.6 = 0.25, height 2 / 2.4,
        // distance from the wall's start (1.8 - 0.45) / 3.6 = 0.375 and sill 0, as the door stands
        // on the floor.
        QVERIFY2(Near(w, 0.25f) && Near(h, 2.0f / 2.4f) && Near(l, 0.375f) && Near(d, 0),
                 qPrintable(QStringLiteral("W %1 H %2 L %3 D %4").arg(w).arg(h).arg(l).arg(d)));
        const Offset wallAfter = ShapeOffset(model_, wall);
        QVERIFY(Near(wallAfter.loc[0], 0) && Near(wallAfter.loc[1], 0));
        // One undo has to revert both halves of the edit, the opening in the wall and the door's
        // place.
        Run("UndoMenu");
        QCOMPARE(Vxi_GetWallParameter(model_, wall, &type, &w, &h, &l, &d, &section, &inner), 0);
        QCOMPARE(type, 0);
        QVERIFY(Near(PartsOffset(door).loc[0], 2) && Near(PartsOffset(door).loc[1], -3));

        // The manual says so, and promises nothing the program does not do.
        QFile manual(QStringLiteral(VX_RESOURCE_DIR "/index.htm"));
        QVERIFY(manual.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(manual.readAll());
        const qsizetype row = text.indexOf(U("<tr><td>壁穴あけモード</td>"));
        QVERIFY(row >= 0);
        // The text is cut down to this one table row, so the same words elsewhere in the manual
        // neither satisfy nor break the checks.
        const QString wallHole = text.mid(row, text.indexOf(U("</tr>"), row) - row);
        QVERIFY2(wallHole.contains(U("ドアや窓のパーツ")) && wallHole.contains(U("壁の中までドラッグ")),
                 qPrintable(wallHole));
        QVERIFY2(!wallHole.contains(U("壁の上をドラッグ")), qPrintable(wallHole));
    }

    // A wall that turns the dragged parts item and switches the move plane
    // re-bases the drag: the turn is kept and the item follows the pointer
    // without a jump; the press offsets go to the wall cache once.
    void wallHoleStepReBasesTheDrag() {
        const int32_t parts = PartsWithBox(2, 1);
        ClickAt(2, 1);
        QCOMPARE(g_sel.g_currentParts, parts);
        Ui()[QStringLiteral("OpenWindowMode")].setChecked(true);
        int opened = 0, kept = 0, restored = 0;
        // Stands in for the wall step of a drag: it turns the item to 90 on each call but reports
        // a switched move plane on the first call only. The counters are locals captured by
        // reference, so the hooks are emptied before the function ends.
        g_selDragHooks.openWallHole = [&](float*, float* rotation, float*) {
            rotation[2] = 90;
            return ++opened == 1;
        };
        g_selDragHooks.keepPressOffsets = [&] {
            ++kept;
            // Setting the saved flag is what keeps later moves of the same drag from saving the
            // press offsets again, hence the count of 1.
            g_sel.g_wallCacheSaved = 1;
        };
        const QPointF hot(kWallHoleHotSpot, kWallHoleHotSpot);
        const QPointF to = Pixel(2, 4, -1, 0) + hot;
        Drag(Pixel(2, 2, 1, 0) + hot, to);
        g_selDragHooks = {};
        QVERIFY(opened >= 2);
        QCOMPARE(kept, 1);
        // The record no longer holds the original press: the first move switched the plane and put
        // its own position there, 3 pixels to the right.
        QCOMPARE(Mai_PressRecord().pressX, float(Pixel(2, 2, 1, 0).x() + hot.x() + 3));
        const Offset o = PartsOffset(parts);
        QVERIFY2(Near(o.loc[0], 4) && Near(o.loc[1], -1), qPrintable(Xyz(o.loc)));
        QVERIFY2(Near(o.rot[2], 90), qPrintable(Xyz(o.rot)));
        // Undo closes the walls first.
        g_selDragHooks.restoreWallParameters = [&] { ++restored; };
        Run("UndoMenu");
        g_selDragHooks = {};
        QCOMPARE(restored, 1);
    }

    void baseMarksAreMissingWhileADragRuns() {
        g_crt.g_allocBasePoint[0] = 1;
        g_crt.g_allocBasePoint[1] = -2;
        const QPointF base = Pixel(2, 1, -2, 0);
        const int bottom = w_->drawArea(2)->picture().height() - 5;
        // Fetches the picture anew on each call, so the same test works before and after a redraw.
        auto red = [&](int x, int y) { return w_->drawArea(2)->picture().pixel(x, y) == qRgb(255, 0, 0); };
        Drw_RedrawAll();
        QVERIFY(red(int(base.x()), bottom));  // on the bottom edge under the point
        QVERIFY(red(3, int(base.y())));       // on the left edge beside it
        Vxi_SetDragMode(1);
        Drw_RedrawAll();
        QVERIFY(!red(int(base.x()), bottom));
        QVERIFY(!red(3, int(base.y())));
        // The drag mode is engine state, so it is put back by hand.
        Vxi_SetDragMode(0);
    }

    void undoButtonInWalkThroughRunsTheWalkUndo() {
        int walkUndo = 0;
        Ui().commands().setHandler(QStringLiteral("WalkUndoMenu"), [&](int) { ++walkUndo; });
        // Set directly, without Cmd_SetEditState(), so the test gets the state number alone. In
        // state 15 the undo command is passed on to WalkUndoMenu.
        g_cmd.g_editState = 15;
        Run("UndoMenu");
        QCOMPARE(walkUndo, 1);
        // The handler refers to a local counter and has to be removed before that goes out of
        // scope.
        Ui().commands().setHandler(QStringLiteral("WalkUndoMenu"), nullptr);
    }
};

// Supplies main() with an application object, which the widgets need. The .moc include below is
// required because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(EditCommandsTest)
#include "test_edit_commands.moc"
