/*
 * Drives the redraw functions against a real main window and checks them in two ways. An engine
 * draw replacement logs the number of each area it is asked to draw, so the order tests compare
 * one short string such as "3012". The pixel tests switch that replacement to real drawing and
 * compare the engine's bare frame with the area's picture, where a difference is an overlay mark.
 * Window, replacement and log are set up again before each test row and undone after it, and the
 * tests set the shared state structures directly before calling the redraw code.
 */
#include <QtTest>

#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include "core/app_state.h"
#include "core/drw_coords.h"
#include "core/drw_overlay.h"
#include "core/drw_picture.h"
#include "core/drw_redraw.h"
#include "platform/vx_binding.h"
#include "mainwindow/draw_area.h"
#include "mainwindow/mai_layout.h"
#include "mainwindow/main_window.h"
#include "support/shown_main_window.h"
#include "platform/overlay_painter.h"
#include "vxeng_api.h"

namespace {

// Areas whose frames were asked for, in order.
QString g_drawn;
// While false, a draw request is only logged and no new frame is made, so a test that reads pixels
// must set this before it redraws.
bool g_drawForReal = false;

// Logs before drawing, one digit per area, so the string gives the call order without separators.
// The 0 returned without drawing is the value the tests expect from engine calls that succeed.
int32_t RecordDraw(int32_t area) {
    g_drawn += QString::number(area);
    return g_drawForReal ? Vxi_Draw(area) : 0;
}

// A straight segment from p1 to p2 in place of the engine's curve.
int32_t LinearComplete(const float*, const float* p1, const float* p2, const float*, float t, float* out) {
    // The outer two control points are ignored: t = 0 gives p1, t = 1 gives p2 and t = 0.5 the
    // exact midpoint, which a test can work out by itself.
    for (int i = 0; i < 3; ++i) out[i] = p1[i] + (p2[i] - p1[i]) * t;
    return 0;
}

// The mask drops the alpha byte. Equal pixels give 0, a fully inverted pixel gives 0xFFFFFF, and
// an XOR mark gives its own colour whatever lies beneath it.
QRgb Xor(QRgb a, QRgb b) { return (a ^ b) & 0xFFFFFF; }

// The mark colour 0x00BBGGRR as red, green, blue.
constexpr QRgb kMarkRgb = 0xA0A050;

}  // namespace

// The redraw road of the four areas, the marks drawn over the engine's
// frames, area coordinates with grid snap, and pictures of the areas, on
// the offscreen platform (the areas show the engine's read-back frames).
class DrwRedraw : public QObject {
    Q_OBJECT
    MainWindow* w_ = nullptr;
    // The draw function that was in place before init() put in RecordDraw; cleanup() puts it back.
    vxb::DrawFunction previous_ = nullptr;

    // Usable only between init() and cleanup(), since the window is made and deleted for each test
    // row.
    DrawArea* A(int area) { return w_->drawArea(area); }
    // Frame as the engine drew it, and the area's picture with the marks.
    QRgb Frame(int area, int x, int y) { return Drw_CopyPicture(area).pixel(x, y) & 0xFFFFFF; }
    QRgb Shown(int area, int x, int y) { return A(area)->picture().pixel(x, y) & 0xFFFFFF; }

private slots:
    // Runs once for the whole class, whereas init() and cleanup() run around each data row.
    void initTestCase() { QCOMPARE(Vxi_Initialize(), 0); }
    void cleanupTestCase() {
        Vxi_Terminate();
        Vxi_TerminateDraw();
    }
    void init() {
        w_ = ShowFreshMainWindow();
        QVERIFY(w_);
        Mai_SetSplitMode(4);
        // Runs the events left over from showing and splitting the window before the recorder goes
        // in, so that draws they cause do not reach g_drawn.
        QCoreApplication::processEvents();
        previous_ = vxb::SetDrawFunction(&RecordDraw);
        g_drawn.clear();
        g_drawForReal = false;
    }
    // QtTest calls this even when a check in the test has failed and returned early, so overrides
    // and hooks are undone here and not at the end of the tests that set them.
    void cleanup() {
        vxb::SetDrawFunction(previous_);
        vxb::ClearEngineProcOverrides();
        g_drwOverlayHooks = {};
        delete w_;
    }

    // The last column is the exact order of draw requests, not just the set of areas. The integer
    // columns become int16_t globals or the argument of Drw_RefreshViews().
    void refreshByKindAndDragPhase_data() {
        QTest::addColumn<int>("phase");
        QTest::addColumn<int>("dragView");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("shading");   // g_shadingFlags
        QTest::addColumn<int>("editState");
        QTest::addColumn<int>("orthoDragMode");
        QTest::addColumn<QString>("drawn");
        auto row = [](const char* tag, int phase, int view, int kind, int shading, int state, int drag, const char* d) {
            QTest::newRow(tag) << phase << view << kind << shading << state << drag << QString(d);
        };
        // In phase 0 the drag view plays no part. Kinds 0, 2 and 4 each draw the three
        // orthographic areas, kind 3 draws area 3 alone, and kind 5 draws area 3 first and then
        // the others.
        row("plain, perspective", 0, 0, 3, 3, 0, 1, "3");
        row("plain, orthographic", 0, 0, 4, 3, 0, 1, "012");
        row("plain, all", 0, 0, 5, 3, 0, 1, "3012");
        row("plain, front", 0, 0, 0, 3, 0, 1, "012");
        row("plain, top", 0, 0, 2, 3, 0, 1, "012");
        // Shading 7 is 3 with bit 4 added. With that bit, a request for kind 0 or kind 3 grows to
        // all four areas, while kind 4 still draws only the orthographic ones.
        row("plain, orthographic, shade all", 0, 0, 4, 7, 0, 1, "012");
        row("plain, front, shade all", 0, 0, 0, 7, 0, 1, "3012");
        row("plain, perspective, shade all", 0, 0, 3, 7, 0, 1, "3012");
        // Phase 1 draws just the dragged area whatever the kind: kind 5 with drag view 2 gives
        // "2", and kind 0 with drag view 3 gives "3".
        row("phase 1, any kind", 1, 2, 5, 3, 0, 1, "2");
        row("phase 1, perspective drag", 1, 3, 0, 3, 0, 1, "3");
        // Edit state 15 and ortho drag mode 2 each switch the drag rule off, so these rows give
        // the same result as phase 0 although the phase is 1.
        row("phase 1 in walk-through: plain", 1, 2, 3, 3, 15, 1, "3");
        row("phase 1 in camera drag: plain", 1, 2, 4, 3, 0, 2, "012");
        // Phase 2 draws what phase 1 left out, that is the areas of the kind without the dragged
        // one. Kind 5 with drag view 1 gives "023"; area 3 comes last here, not first as in the
        // plain order.
        row("phase 2, all", 2, 1, 5, 3, 0, 1, "023");
        row("phase 2, orthographic", 2, 0, 4, 3, 0, 1, "12");
        row("phase 2, front", 2, 1, 0, 3, 0, 1, "02");
        // The only area of kind 3 is the dragged one, so nothing is left to draw. With the extra
        // shading bit the other three are still due.
        row("phase 2, perspective from 3", 2, 3, 3, 3, 0, 1, "");
        row("phase 2, perspective from 3, shade all", 2, 3, 3, 7, 0, 1, "012");
        row("phase 2, perspective from 0", 2, 0, 3, 3, 0, 1, "3");
    }
    void refreshByKindAndDragPhase() {
        QFETCH(int, phase);
        QFETCH(int, dragView);
        QFETCH(int, kind);
        QFETCH(int, shading);
        QFETCH(int, editState);
        QFETCH(int, orthoDragMode);
        g_drw.g_dragRedrawPhase = static_cast<int16_t>(phase);
        g_drw.g_dragView = static_cast<int16_t>(dragView);
        g_mai.g_shadingFlags = static_cast<int16_t>(shading);
        g_cmd.g_editState = static_cast<int16_t>(editState);
        g_viewModes.g_orthoDragMode = static_cast<int16_t>(orthoDragMode);
        // Set so that the check below can show the refresh clearing it, which must happen even in
        // the row where no area is drawn.
        g_drw.g_forceRedraw = 1;
        Drw_RefreshViews(static_cast<int16_t>(kind));
        QTEST(g_drawn, "drawn");
        QCOMPARE(int(g_drw.g_forceRedraw), 0);
        // One phase-2 pass ends the drag phases; phase 1 stays.
        if (phase == 2 && editState != 15) QCOMPARE(int(g_drw.g_dragRedrawPhase), 0);
        // This also covers the two rows that take the plain road: they leave the phase as it was.
        if (phase == 1) QCOMPARE(int(g_drw.g_dragRedrawPhase), 1);
    }

    void layoutsDecideWhatIsDrawn_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("all");
        QTest::addColumn<QString>("ortho");
        QTest::newRow("four areas") << 4 << "3012" << "012";
        QTest::newRow("top and perspective") << 5 << "32" << "2";
        QTest::newRow("front only") << 0 << "0" << "0";
        QTest::newRow("perspective only") << 3 << "3" << "";
    }
    void layoutsDecideWhatIsDrawn() {
        QFETCH(int, mode);
        Mai_SetSplitMode(static_cast<int16_t>(mode));
        // Cleared after the layout change, so the string holds only what the following call asks
        // for.
        g_drawn.clear();
        Drw_RedrawAll();
        QTEST(g_drawn, "all");
        g_drawn.clear();
        Drw_RedrawOrtho();
        QTEST(g_drawn, "ortho");
        // The engine still gets every area's size, hidden ones too.
        float vw = 0, vh = 0;
        // Area 0 is hidden in the rows for modes 5 and 3, so those are the rows where this check
        // tells something.
        QCOMPARE(Vxi_GetVirtualWindowSize(0, &vw, &vh), 0);
    }

    // Split mode 5 shows only areas 2 and 3. The forced redraw marks all four areas, draws the
    // shown ones and leaves g_forceRedraw set, and only a later Drw_RedrawView() clears it.
    void forcedRedrawMarksAndHoldsClicks() {
        Mai_SetSplitMode(5);
        g_drawn.clear();
        Drw_RedrawAllForce();
        QCOMPARE(g_drawn, QString("32"));
        QCOMPARE(int(g_drw.g_forceRedraw), 1);
        // Hidden areas stay marked; drawn ones are clear.
        QCOMPARE(QList<int>({g_drw.g_viewDirty[0], g_drw.g_viewDirty[1], g_drw.g_viewDirty[2], g_drw.g_viewDirty[3]}),
                 QList<int>({1, 1, 0, 0}));
        // While forced, an area already drawn is not drawn again.
        g_drawn.clear();
        g_drw.g_forceRedraw = 1;
        // Area 2 was cleared of its mark by the forced redraw, so Drw_DrawView() skips it.
        // Drw_RedrawView() below draws the same area regardless.
        Drw_DrawView(2);
        QCOMPARE(g_drawn, QString());
        Drw_RedrawView(2);
        QCOMPARE(g_drawn, QString("2"));
        QCOMPARE(int(g_drw.g_forceRedraw), 0);
    }

    void minimisedWindowDrawsNothing() {
        // An area loses its mark only by being drawn, so a mark that is still 1 after the forced
        // redraw shows that the request was not swallowed while the window was minimised.
        for (int16_t& d : g_drw.g_viewDirty) d = 1;
        w_->setWindowState(Qt::WindowMinimized);
        QVERIFY(w_->windowMinimized());
        Drw_RedrawAllForce();
        QCOMPARE(g_drawn, QString());
        QCOMPARE(int(g_drw.g_viewDirty[3]), 1);
        w_->setWindowState(Qt::WindowNoState);
    }

    void movedWindowReplacesEachAreaAtItsNextDraw() {
        Mai_SetSplitMode(5);
        w_->move(w_->x() + 40, w_->y() + 30);
        // Lets the move take effect before the redraw, which is to notice the new window position.
        QCoreApplication::processEvents();
        Drw_RedrawAll();
        // Areas 2 and 3 are shown in this layout and have been drawn, so their flags are back to
        // 0. Hidden areas 0 and 1 keep theirs until they are drawn.
        QCOMPARE(QList<int>({g_drw.g_areaReshow[0], g_drw.g_areaReshow[1], g_drw.g_areaReshow[2], g_drw.g_areaReshow[3]}),
                 QList<int>({1, 1, 0, 0}));
        QCOMPARE(g_drw.g_lastWindowPos[0], w_->x());
        QCOMPARE(g_drw.g_lastWindowPos[1], w_->y());
    }

    void restingPointerLetsTheOtherAreasCatchUp() {
        QTimer* timer = w_->redrawTimer();
        // The drag in area 1 starts the rest timer and phase 1, so the refresh below draws "1"
        // alone. When the timer runs out, the other areas of that kind follow as "02" and the
        // phase returns to 0.
        Drw_DragMoved(1);
        QVERIFY(timer->isActive());
        QCOMPARE(timer->interval(), kDragRestMs);
        Drw_RefreshViews(1);
        QCOMPARE(g_drawn, QString("1"));
        g_drawn.clear();
        // Keeps the event loop running so that the timer can fire. The 2000 ms are an upper limit,
        // not a fixed wait.
        QTRY_COMPARE_WITH_TIMEOUT(g_drawn, QString("02"), 2000);
        QVERIFY(!timer->isActive());
        QCOMPARE(int(g_drw.g_dragRedrawPhase), 0);
        // A press ends the drag: the timer stops and a tick does nothing.
        Drw_DragMoved(2);
        Drw_PressOrRelease(2);
        QVERIFY(!timer->isActive());
        g_drawn.clear();
        Drw_RedrawTimerTick();
        QCOMPARE(g_drawn, QString());
        // Releasing a camera click uses its own rest time and makes area 3 the dragged view.
        Drw_CameraClickReleased();
        QCOMPARE(timer->interval(), kCameraClickRestMs);
        QCOMPARE(int(g_drw.g_dragView), 3);
    }

    void measuringLineInItsArea() {
        g_drawForReal = true;
        g_drw.g_showAxes = 0;
        const float far[3] = {1.0e7f, 1.0e7f, 1.0e7f}, dir[3] = {0, 1, 0};
        QCOMPARE(Vxi_SetView(0, 0, far, dir, 40, 0, 1000, nullptr), 0);  // no eye mark in the areas
        g_cmd.g_editState = 19;
        g_mai.measureClickCount = 1;
        g_mai.measureClickPane = 0;
        // The measured points are (40, 50) and (140, 50). Shifted by 10 pixels each way, the line
        // runs from (30, 40) to (130, 40), so the probed pixel (80, 40) is its middle.
        g_mai.MeasureX = 40;
        g_mai.MeasureY = 50;
        g_mai.oldMeasureX = 140;
        g_mai.oldMeasureY = 50;
        Drw_RedrawOrtho();
        // The line runs 10 pixels up and left of the measured points.
        QCOMPARE(Xor(Shown(0, 80, 40), Frame(0, 80, 40)), QRgb(0xFFFFFF));
        // The measurement belongs to pane 0, so area 1 must show the bare frame at the same pixel.
        QCOMPARE(Shown(1, 80, 40), Frame(1, 80, 40));
        g_mai.measureClickCount = 0;
        Drw_RedrawView(0);
        QCOMPARE(Shown(0, 80, 40), Frame(0, 80, 40));
    }

    void xorMarksDrawnTwiceLeaveThePicture() {
        g_drawForReal = true;
        Drw_RedrawView(2);
        const QImage before = A(2)->picture();
        Plt::OverlayPainter* p = Drw_AreaPainter(2);
        QVERIFY(p);
        // The pen colour is stored as blue, green, red: 0x50A0A0 means red A0, green A0, blue 50,
        // which is kMarkRgb. Of the probed pixels, (50, 12) lies on the top edge of the box and
        // (90, 40) on the right edge.
        p->box(QPointF(10, 12), QPointF(90, 70), 0x50A0A0, Plt::PenMode::Xor);
        QCOMPARE(Xor(A(2)->picture().pixel(50, 12), before.pixel(50, 12)), kMarkRgb);
        QCOMPARE(Xor(A(2)->picture().pixel(90, 40), before.pixel(90, 40)), kMarkRgb);
        p->box(QPointF(10, 12), QPointF(90, 70), 0x50A0A0, Plt::PenMode::Xor);
        QCOMPARE(A(2)->picture(), before);

        // A route curve between four points, drawn and erased the same way.
        vxb::SetEngineProcOverride("Vxi_Complete", reinterpret_cast<void*>(&LinearComplete));
        // Points under four pixels of the top view.
        float route[4][3], dir[3], origin[3];
        const QPointF pixels[4] = {{30, 30}, {60, 50}, {200, 150}, {260, 200}};
        for (int i = 0; i < 4; ++i)
            Drw_ToVirtual(2, float(pixels[i].x()), float(pixels[i].y()), route[i], dir, origin);
        // The 4 is the number of points and the 1 the segment, counted from 0, so the curve runs
        // from route[1] to route[2]. The same call a second time must XOR it away completely.
        Drw_SegmentRubber(2, 8, &route[0][0], 4, 1);
        const QPointF mid = (Drw_ProjectToArea(2, route[1]) + Drw_ProjectToArea(2, route[2])) / 2;
        QVERIFY(A(2)->picture() != before);
        Drw_SegmentRubber(2, 8, &route[0][0], 4, 1);
        QCOMPARE(A(2)->picture(), before);
        float out[3];
        QCOMPARE(Drw_Complete(&route[0][0], 4, 1, 0.5, out), 0);
        // The midpoint in space falls on the midpoint of the two pixels only because area 2 is
        // orthographic; in a perspective area the two would differ.
        QVERIFY((Drw_ProjectToArea(2, out) - mid).manhattanLength() < 0.01);
        QCOMPARE(Drw_Complete(&route[0][0], 4, 3, 0.5, out), -3);  // no segment after the last point
    }

    void eyeMarksAtTheProjectedEye_data() {
        // The eye as parts of the shown extent away from the views' centre.
        QTest::addColumn<QVector<float>>("eye");
        QTest::addColumn<QVector<float>>("direction");
        QTest::addColumn<bool>("arrowInFront");  // area 0
        QTest::addColumn<bool>("arrowInTop");    // area 2
        // For this eye the offset in area 2 is -0.2 of the width and 0.1 of the height, which puts
        // the mark at 0.3 of the area's width and 0.4 of its height.
        QTest::newRow("looking along +X") << QVector<float>{-0.2f, 0.1f, 0.15f} << QVector<float>{1, 0, 0} << true << true;
        QTest::newRow("looking along +Y") << QVector<float>{0.3f, -0.25f, -0.1f} << QVector<float>{0, 1, 0} << false << true;
        QTest::newRow("looking down") << QVector<float>{0.05f, 0.2f, 0.3f} << QVector<float>{0, 0.05f, -1} << false << false;
    }
    void eyeMarksAtTheProjectedEye() {
        QFETCH(QVector<float>, eye);
        QFETCH(QVector<float>, direction);
        g_drawForReal = true;
        g_drw.g_showAxes = 0;
        g_drwOverlayHooks.baseMarks = nullptr;  // the engine's frame and the eye marks alone
        Drw_SetClippingVolume();
        float centre[3], vw, vh, top[2], front[2];
        Vxi_GetTheCenter(centre);
        Vxi_GetVirtualWindowSize(2, &top[0], &top[1]);
        Vxi_GetVirtualWindowSize(0, &front[0], &front[1]);
        // Turns the fractions into engine coordinates: X and Y are scaled by the extent of the top
        // area, Z by the height of the front area.
        eye = {centre[0] + eye[0] * top[0], centre[1] + eye[1] * top[1], centre[2] + eye[2] * front[1]};
        QCOMPARE(Vxi_SetView(0, 0, eye.data(), direction.data(), 40, 0, 1000, nullptr), 0);
        Drw_RedrawOrtho();
        // The coordinate axes shown across and up in each area: X and Z in area 0, Y and Z in area
        // 1, X and Y in area 2.
        const int u[3] = {0, 1, 0}, v[3] = {2, 2, 1};
        for (int area = 0; area <= 2; ++area) {
            Vxi_GetVirtualWindowSize(area, &vw, &vh);
            const QSize s = A(area)->deviceSize();
            const double px = s.width() * (0.5 + (eye[u[area]] - centre[u[area]]) / vw);
            // The vertical term is subtracted because pixel rows count downwards while the
            // coordinate grows upwards.
            const double py = s.height() * (0.5 - (eye[v[area]] - centre[v[area]]) / vh);
            const float* m = g_drw.g_eyeMarks[area];
            QVERIFY(qAbs(m[0] - px) < 0.01 && qAbs(m[1] - py) < 0.01);
            // The circle of radius 5 around it, in the mark colour over the frame.
            const int x = qRound(px), y = qRound(py);
            // Probes the topmost pixel of the circle. The next check shows that the centre pixel
            // stays bare, so the circle is an outline.
            QCOMPARE(Xor(Shown(area, x, y - 5), Frame(area, x, y - 5)), kMarkRgb);
            QCOMPARE(Shown(area, x, y), Frame(area, x, y));
            // The first two slots hold the centre and the later ones the arrow. If those stay at 0
            // the comparison is false, which counts as no arrow.
            const bool arrow = m[2] != m[4] && m[2] != m[6];
            if (area == 0) QTEST(arrow, "arrowInFront");
            if (area == 2) QTEST(arrow, "arrowInTop");
        }
        // Following a camera change twice over leaves each mark shown once.
        const QImage once = A(2)->picture();
        Drw_DrawOrthoGuides();
        Drw_DrawOrthoGuides();
        QCOMPARE(A(2)->picture(), once);
        // Erased: the frame alone.
        Drw_DrawMarks();
        // The marks are XORed, so drawing them once more removes them. The exact match with the
        // frame needs the axes and the base marks off, as set at the start.
        QCOMPARE(A(2)->picture(), Drw_CopyPicture(2));
    }

    void eyeOutsideTheAreaStoresItsCentreOnly() {
        g_drawForReal = true;
        const float eye[3] = {1.0e7f, 0, 0}, dir[3] = {0, 1, 0};
        QCOMPARE(Vxi_SetView(0, 0, eye, dir, 40, 0, 1000, nullptr), 0);
        Drw_RedrawOrtho();
        const float* m = g_drw.g_eyeMarks[2];
        // The eye lies far out along X, which area 2 shows across, so the stored centre is beyond
        // the right edge.
        QVERIFY(m[0] > A(2)->deviceSize().width());
        for (int i = 2; i < 8; ++i) QCOMPARE(m[i], 0.0f);
        const QImage shown = A(2)->picture();
        // With no mark on the picture, this call must draw nothing. If it drew without checking, a
        // mark that was never shown would appear instead of being erased.
        Drw_DrawMarks();
        QCOMPARE(A(2)->picture(), shown);
    }

    void titlesFollowTheAxesSwitch() {
        g_drawForReal = true;
        // The title area is measured with the mark font, so the probed rectangle follows the font
        // size in use.
        const QSize x = Plt::TextExtent("X", Plt::MarkFont(9, false));
        // Axes on comes first, so the second pass also proves that a redraw takes the titles away
        // again.
        for (int16_t showAxes : {int16_t(1), int16_t(0)}) {
            g_drw.g_showAxes = showAxes;
            Drw_RedrawAll();
            for (int area = 0; area <= 3; ++area) {
                const QImage shown = A(area)->picture(), frame = Drw_CopyPicture(area);
                // The title at the top left.
                const QRect title(0, 2, 3 * x.width(), x.height());
                // One differing pixel is enough to count as a title; without the axes every pixel
                // of the rectangle must match the frame.
                bool differs = false;
                for (int yy = title.top(); yy <= title.bottom(); ++yy)
                    for (int xx = title.left(); xx <= title.right(); ++xx)
                        differs |= (shown.pixel(xx, yy) & 0xFFFFFF) != (frame.pixel(xx, yy) & 0xFFFFFF);
                QVERIFY2(differs == (showAxes == 1), qPrintable(QString::number(area)));
            }
        }
    }

    void perspectivePictureAsBitmap() {
        g_drawForReal = true;
        QTemporaryDir dir;
        const QString path = dir.filePath("pers.bmp");
        // Both passes write the same path, so the bytes read below come from the second one.
        // Saving must leave the axes switch as it found it, on or off.
        for (int16_t showAxes : {int16_t(0), int16_t(1)}) {
            g_drw.g_showAxes = showAxes;
            QCOMPARE(Drw_SavePersBmp(path), 0);
            QCOMPARE(int(g_drw.g_showAxes), int(showAxes));
        }
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray b = f.readAll();
        // Header fields are little-endian at fixed offsets and are read byte-wise, so the check
        // does not depend on the host's byte order.
        auto u32 = [&](int at) { return qFromLittleEndian<quint32>(b.constData() + at); };
        const QSize size = A(3)->deviceSize();
        QCOMPARE(b.left(2), QByteArray("BM"));
        QCOMPARE(qint64(u32(2)), f.size());
        QCOMPARE(int(u32(18)), size.width());
        QCOMPARE(int(u32(22)), size.height());
        QCOMPARE(int(qFromLittleEndian<quint16>(b.constData() + 28)), 24);
        // The bottom left pixel of the file is the frame's bottom left pixel.
        const QRgb corner = Frame(3, 0, size.height() - 1);
        // The pixel data starts at the offset stored at byte 10, with the bottom row first. Each
        // pixel is blue, green, red, so red is at +2 and blue at +0.
        QCOMPARE(QRgb(qRgb(uchar(b[int(u32(10)) + 2]), uchar(b[int(u32(10)) + 1]), uchar(b[int(u32(10))])) & 0xFFFFFF),
                 corner);

        QProcess identify;
        // Needs ImageMagick's identify on the search path; without it the wait fails and so does
        // the test. Warnings are made to count in the exit code.
        identify.start("identify", {"-regard-warnings", "-format", "%m %w %h", path});
        QVERIFY(identify.waitForFinished(30000));
        QCOMPARE(identify.exitCode(), 0);
        QCOMPARE(QString(identify.readAllStandardOutput()).trimmed(),
                 QString("BMP3 %1 %2").arg(size.width()).arg(size.height()));

        // The directory "missing" was never created, so opening the file fails with its own code,
        // distinct from the one below for a layout without area 3.
        QCOMPARE(Drw_SavePersBmp(dir.filePath("missing/pers.bmp")), -11);
        Mai_SetSplitMode(0);  // no perspective area shown
        QCOMPARE(Drw_SavePersBmp(path), -1801);
    }

    void gridSnapByModeAndAxis_data() {
        QTest::addColumn<float>("interval");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("axis");
        QTest::addColumn<QVector<float>>("expected");
        // In mode 0 the axis is a bit mask: 7 is all three, 5 is 1 + 4, so X and Z. The point is
        // (25, -25, 24.9): with interval 50 the halves go away from zero to 50 and -50, and 24.9
        // falls to 0.
        QTest::newRow("mask all") << 50.0f << 0 << 7 << QVector<float>{50, -50, 0};
        QTest::newRow("mask X and Z") << 50.0f << 0 << 5 << QVector<float>{50, -25, 0};
        // In modes 1 and 2 the axis is an index from 0, not a mask: mode 1 snaps that axis alone,
        // mode 2 snaps the other two.
        QTest::newRow("only Y") << 50.0f << 1 << 1 << QVector<float>{25, -50, 24.9f};
        QTest::newRow("all but Z") << 50.0f << 2 << 2 << QVector<float>{50, -50, 24.9f};
        QTest::newRow("other mode") << 50.0f << 3 << 7 << QVector<float>{25, -25, 24.9f};
        // An interval of 0 leaves the point untouched.
        QTest::newRow("interval 0") << 0.0f << 0 << 7 << QVector<float>{25, -25, 24.9f};
    }
    void gridSnapByModeAndAxis() {
        QFETCH(float, interval);
        QFETCH(int, mode);
        QFETCH(int, axis);
        QFETCH(QVector<float>, expected);
        float old = 0;
        Vxi_GetGridInterval(&old);
        QCOMPARE(Vxi_SetGridInterval(&interval), 0);
        float p[3] = {25, -25, 24.9f};
        Drw_SnapToGrid(static_cast<int16_t>(mode), static_cast<int16_t>(axis), p);
        // Restored before the comparison, because a failing QCOMPARE returns at once and would
        // leave the engine with the row's interval.
        Vxi_SetGridInterval(&old);
        QCOMPARE(QVector<float>(p, p + 3), expected);
    }

    void pickRaysOfTheAreas() {
        Drw_SetClippingVolume();
        float point[3], dir[3], origin[3];
        // An orthographic area has one fixed direction for all its pixels, here against X, and the
        // ray starts at the picked point itself.
        Drw_ToVirtual(1, 30, 40, point, dir, origin);
        QCOMPARE(QVector<float>(dir, dir + 3), QVector<float>({-1, 0, 0}));
        QCOMPARE(QVector<float>(origin, origin + 3), QVector<float>(point, point + 3));
        Drw_ToVirtual(2, 30, 40, point, dir, origin);
        QCOMPARE(QVector<float>(dir, dir + 3), QVector<float>({0, 0, -1}));
        float eye[3];
        Vxi_GetView(0, 0, eye, nullptr, nullptr, nullptr, nullptr, nullptr);
        Drw_ToVirtual(3, 30, 40, point, dir, origin);
        QCOMPARE(QVector<float>(origin, origin + 3), QVector<float>(eye, eye + 3));
        // In perspective the rays start at the eye. The direction is the plain difference to the
        // point and is not normalised, so eye + dir is the point again.
        for (int i = 0; i < 3; ++i) QCOMPARE(dir[i], point[i] - eye[i]);
        // The pixel of the point under a perspective pixel is that pixel.
        int32_t x = -1, y = -1;
        // Halfway along the ray is another point under the same pixel (30, 40). One pixel of
        // tolerance allows for the integer result, and the starting value -1 would fail the check
        // if nothing were written.
        const float near[3] = {eye[0] + dir[0] * 0.5f, eye[1] + dir[1] * 0.5f, eye[2] + dir[2] * 0.5f};
        Drw_PosInPers(near[0], near[1], near[2], &x, &y);
        QVERIFY(qAbs(x - 30) <= 1 && qAbs(y - 40) <= 1);
    }
};

// Supplies main(). The .moc include after it is needed because the Q_OBJECT class is defined in a
// source file and not in a header.
QTEST_MAIN(DrwRedraw)
#include "test_drw_redraw.moc"
