/*
 * The sweep dialog keeps its route in the global g_route, which the route panel, the plan areas
 * and the engine calls work on together. routeClick opens the panel and draws the route;
 * routeMouse then selects, inserts and drags points directly in g_route. The route overlay is
 * drawn with an XOR pen, so a mark or segment disappears only when it is drawn again with the same
 * place and colour. Every change of a point, the selection or the indices must therefore erase
 * with the old values first. The section outline is left to Mdl_OutlineForm.
 */
#include "shapes/mdl_sweep_form.h"

#include <QPointer>
#include <QPushButton>

#include <algorithm>
#include <cmath>

#include "core/app_state.h"
#include "core/drw_overlay.h"
#include "core/drw_redraw.h"
#include "core/sel_selection.h"
#include "platform/overlay_painter.h"
#include "shapes/mdl_route_form.h"
#include "vxeng_api.h"

// Each point takes three floats in g_routePoints and one entry in g_routeFlags; both arrays must
// grow and shrink together.
MdlRouteState g_route;

namespace {

// A QPointer becomes null when the dialog is destroyed, so openForm() then returns null instead of
// a stale pointer.
QPointer<Mdl_SweepForm> g_openSweep;

// The area's horizontal and vertical world axes.
int HAxis(int area) { return area == 1 ? 1 : 0; }
// Area 0 shows axes 0 and 2, area 1 shows 1 and 2, area 2 shows 0 and 1. The axis left over is 3 -
// h - v.
int VAxis(int area) { return area == 2 ? 1 : 2; }

QSize AreaPixels(int area) { return Drw_Host() ? Drw_Host()->areaSize(area) : QSize(); }

void Flush(int area) {
    if (Plt::OverlayPainter* p = Drw_AreaPainter(area)) p->flush();
}

// Segments `from`..`to` (those that exist) of a row of points.
void DrawSegments(int area, const QVector<float>& points, int32_t from, int32_t to) {
    // A row of n points has n - 1 segments. The range is clipped here, so callers may pass ends
    // outside the route: with 5 points, -1 to 9 draws segments 0 to 3.
    const auto count = static_cast<int32_t>(points.size() / 3);
    for (int32_t j = std::max(from, 0); j <= to && j <= count - 2; ++j)
        Drw_SegmentRubber(static_cast<int16_t>(area), g_route.g_routeSteps, points.constData(), count, j);
}

}  // namespace

// The arrays are sized before their pointers go to the engine, with 12 bytes for a point and 4 for
// a flag. A negative count is taken as an empty route.
void Mdl_ReadSweepRoute(int32_t model, int32_t shape) {
    int32_t count = 0, sectionCount = 0;
    Vxi_GetSweepPointNum(model, shape, &count, &sectionCount);
    count = std::max(count, 0);
    g_route.g_routePoints = QVector<float>(3 * count, 0.0f);
    g_route.g_routeFlags = QVector<int32_t>(count, 0);
    VxArray p{12, count, g_route.g_routePoints.data()}, f{4, count, g_route.g_routeFlags.data()};
    Vxi_GetSweepPoint(model, shape, count, &p, &f);
}

void Mdl_WriteSweepRoute(int32_t model, int32_t shape) {
    const int32_t count = g_route.count();
    VxArray p{12, count, g_route.g_routePoints.data()}, f{4, count, g_route.g_routeFlags.data()};
    Vxi_SetSweepPoint(model, shape, count, &p, &f);
}

Mdl_SweepForm::Mdl_SweepForm(QWidget* parent)
    : Mdl_OutlineForm(8, "Mdl_SweepForm", "掃引体パラメータ設定", Mdl_SizeLabels::WidthDepthHeight, parent) {
    auto* route = new QPushButton(QString::fromUtf8("経路編集"), this);
    route->setObjectName(QStringLiteral("RouteCmd"));
    connect(route, &QPushButton::clicked, this, [this] { routeClick(); });
    addOutlineControls(route);
    g_openSweep = this;
}

// The panel's parent is this dialog's parent, so it would outlive the dialog if it were not
// deleted here. panel_ is null when the panel has already gone.
Mdl_SweepForm::~Mdl_SweepForm() {
    if (panel_) delete panel_.data();
    if (g_drw.g_overlayKind == 1) g_drw.g_overlayKind = 0;
}

Mdl_SweepForm* Mdl_SweepForm::openForm() { return g_openSweep.data(); }

void Mdl_SweepForm::Mdl_LoadShapeParam() {
    const int32_t model = g_sel.g_currentModel, shape = g_sel.g_currentShape;
    int32_t routeCount = 0, count = 0;
    Vxi_GetSweepPointNum(model, shape, &routeCount, &count);
    routeCount = std::max(routeCount, 0);
    count = std::max(count, 0);
    g_route.g_routePoints = QVector<float>(3 * routeCount, 0.0f);
    g_route.g_routeFlags = QVector<int32_t>(routeCount, 0);
    // The section buffers hold one entry more than count, and their descriptors say so, while the
    // engine call itself gets count.
    QVector<float> xy(2 * (count + 1));
    QVector<int32_t> flags(count + 1);
    VxArray rp{12, routeCount, g_route.g_routePoints.data()}, rf{4, routeCount, g_route.g_routeFlags.data()};
    VxArray sp{8, count + 1, xy.data()}, sf{4, count + 1, flags.data()};
    Vxi_GetSweepParameter(model, shape, &section_, routeCount, &rp, &rf, count, &sp, &sf);
    g_shp.g_section = SectionFromArrays(count, xy, flags);
    Mdl_BackupShapeParam();
}

void Mdl_SweepForm::Mdl_BackupShapeParam() {
    routeBackup_ = g_route.g_routePoints;
    routeFlagsBackup_ = g_route.g_routeFlags;
    backupOutline();
}

void Mdl_SweepForm::Mdl_RestoreShapeParam() {
    g_route.g_routePoints = routeBackup_;
    g_route.g_routeFlags = routeFlagsBackup_;
    restoreOutline();
    // Makes the next Mdl_ApplyShapeParam write the object fields first. Cancel passes through here
    // too, so it gets the same order.
    routeRestored_ = true;
}

void Mdl_SweepForm::Mdl_ApplyShapeParam() {
    // The engine takes route points against the shape's offset at the call;
    // a restored route is the opening route, so the restored offset goes
    // first.
    if (routeRestored_) Sel_StoreObjectFields();
    routeRestored_ = false;
    Mdl_OutlineForm::Mdl_ApplyShapeParam();
}

// The floats are compared exactly, so even a tiny shift of one route point counts as a change.
bool Mdl_SweepForm::Mdl_ShapeParamChanged() const {
    return g_route.g_routePoints != routeBackup_ || g_route.g_routeFlags != routeFlagsBackup_ ||
           Mdl_OutlineForm::Mdl_ShapeParamChanged();
}

void Mdl_SweepForm::beforeOkRead() {
    // The route back from the engine: it moves with an offset written by a
    // Preview.
    Mdl_ReadSweepRoute(g_sel.g_currentModel, g_sel.g_currentShape);
}

ShpOwnerParams Mdl_SweepForm::controlParams() const {
    ShpOwnerParams p = Mdl_OutlineForm::controlParams();
    p.routePoints = g_route.g_routePoints;
    p.routeFlags = g_route.g_routeFlags;
    return p;
}

ShpOwnerParams Mdl_SweepForm::recordParams() const {
    ShpOwnerParams p = Mdl_OutlineForm::recordParams();
    p.routePoints = g_route.g_routePoints;
    p.routeFlags = g_route.g_routeFlags;
    return p;
}

void Mdl_SweepForm::routeClick() {
    if (panel_) return;
    g_drw.g_overlayKind = 1;
    Mdl_ReadSweepRoute(g_sel.g_currentModel, g_sel.g_currentShape);
    for (int a = 0; a < 3; ++a) drawRoute(a);
    SelectedRoutePoint = 0;
    inserted_ = false;
    panel_ = new Mdl_RouteForm(this, parentWidget());
    panel_->load();
    panel_->show();
}

// The flag chooses the form: two circles of radius 2 and 3, or a cross. Changing a flag while the
// mark is visible would leave the old form on the screen, so it has to be erased before.
void Mdl_SweepForm::drawMark(int area, int32_t i, uint32_t colour) {
    Plt::OverlayPainter* p = Drw_AreaPainter(area);
    if (!p || i < 0 || i >= g_route.count()) return;
    const QPointF c = Drw_ProjectToArea(area, g_route.point(i));
    using Plt::PenMode;
    if (g_route.g_routeFlags[i] != 0) {
        p->circle(c, 2, colour, PenMode::Xor);
        p->circle(c, 3, colour, PenMode::Xor);
    } else {
        // Two pixels wide: each stroke doubled one pixel across.
        for (int w = 0; w < 2; ++w) {
            p->line(c + QPointF(-3 + w, -3), c + QPointF(3 + w, 3), colour, PenMode::Xor);
            p->line(c + QPointF(-3 + w, 3), c + QPointF(3 + w, -3), colour, PenMode::Xor);
        }
    }
}

void Mdl_SweepForm::drawMarks(int32_t i, uint32_t colour) {
    for (int a = 0; a < 3; ++a) {
        drawMark(a, i, colour);
        Flush(a);
    }
}

void Mdl_SweepForm::drawRoute(int area) {
    if (area < 0 || area > 2) return;
    for (int32_t i = 0; i < g_route.count(); ++i) drawMark(area, i, markColour(i));
    DrawSegments(area, g_route.g_routePoints, 0, g_route.count() - 2);
    Flush(area);
}

// Drawing over a visible mark with the switch colour flips it between its normal and selected
// look. The early return prevents a second flip that would undo the first. An inserted point has
// no mark yet, so there is nothing to flip.
void Mdl_SweepForm::Mdl_SetSelectedRoutePoint(int16_t k) {
    if (k == SelectedRoutePoint) return;
    if (SelectedRoutePoint >= 0) drawMarks(SelectedRoutePoint, kRouteSwitchColour);
    SelectedRoutePoint = k;
    if (!inserted_ && k != -1) drawMarks(k, kRouteSwitchColour);
}

void Mdl_SweepForm::showPointInPanel() {
    if (panel_) panel_->Mdl_ShowRoutePoint();
}

void Mdl_SweepForm::selectPoint(int16_t area, float x, float y, int16_t& hit) {
    hit = 0;
    const QSize px = AreaPixels(area);
    if (area < 0 || area > 2 || px.width() <= 0 || px.height() <= 0) {
        Mdl_SetSelectedRoutePoint(-1);
        return;
    }
    float vw = 0, vh = 0, w[3] = {0, 0, 0};
    Vxi_GetVirtualWindowSize(area, &vw, &vh);
    Vxi_GetVirtualCoordinates(area, &x, &y, w);
    const int h = HAxis(area), v = VAxis(area);
    // Three pixels turned into world units: a virtual width of 400 over 800 pixels gives 1.5. The
    // first point within both limits wins.
    const float th = 3 * vw / px.width(), tv = 3 * vh / px.height();
    for (int32_t i = 0; i < g_route.count(); ++i) {
        const float* p = g_route.point(i);
        if (std::fabs(p[h] - w[h]) < th && std::fabs(p[v] - w[v]) < tv) {
            Mdl_SetSelectedRoutePoint(static_cast<int16_t>(i));
            showPointInPanel();
            // The position before the drag is kept, as releasePoint needs it to erase the old
            // curve.
            std::copy(p, p + 3, picked_);
            hit = -1;
            return;
        }
    }
    Mdl_SetSelectedRoutePoint(-1);
}

// Each segment is tested as a chain of straight chords. The result is the index a new point would
// take, so a hit on segment 0 returns 1; -1 means no hit.
int32_t Mdl_SweepForm::hitRouteCurve(int16_t area, float x, float y) {
    float w[3] = {0, 0, 0}, unit = 1;
    Vxi_GetVirtualCoordinates(area, &x, &y, w);
    Vxi_GetUnitFactor(&unit);
    const float tolerance = 0.03f * unit;
    const int h = HAxis(area), v = VAxis(area);
    const int32_t count = g_route.count();
    // At least one step, so the division below cannot be by zero.
    const int32_t steps = std::max(g_route.g_routeSteps, 1);
    if (count < 2) return -1;
    float prev[3];
    std::copy(g_route.point(0), g_route.point(0) + 3, prev);
    for (int32_t i = 0; i <= count - 2; ++i) {
        for (int32_t j = 1; j <= steps; ++j) {
            float cur[3];
            if (Drw_Complete(g_route.g_routePoints.constData(), count, i, static_cast<double>(j) / steps, cur) < 0)
                return -1;
            float d = 0;
            Shp_DistPLin(w[h], w[v], prev[h], prev[v], cur[h], cur[v], d);
            if (d <= tolerance) return i + 1;
            std::copy(cur, cur + 3, prev);
        }
    }
    return -1;
}

void Mdl_SweepForm::selectLine(int16_t area, float x, float y) {
    if (area < 0 || area > 2) return;
    const int32_t k = hitRouteCurve(area, x, y);
    if (k < 0) return;
    // The old selection loses its highlight before the indices move up.
    Mdl_SetSelectedRoutePoint(-1);
    g_route.g_routePoints.insert(3 * k, 3, 0.0f);
    g_route.g_routeFlags.insert(k, 0);
    float w[3] = {0, 0, 0};
    Vxi_GetVirtualCoordinates(area, &x, &y, w);
    const int h = HAxis(area), v = VAxis(area);
    // The pointers are taken after the insertion, which may move the array. k lies between two
    // existing points, so both neighbours exist.
    float* p = g_route.point(k);
    const float* before = g_route.point(k - 1);
    const float* after = g_route.point(k + 1);
    p[h] = w[h];
    p[v] = w[v];
    // The third axis interpolated along the axis in which the point lies
    // farther from the previous one.
    const int a = std::fabs(p[h] - before[h]) > std::fabs(p[v] - before[v]) ? h : v;
    const int b = 3 - h - v;
    // In area 0, with neighbours (0, 0, 0) and (10, 4, 20) and a click at 5 across and 8 up, a is
    // 2 and b is 1, giving 4 * 8 / 20 = 1.6.
    const float span = after[a] - before[a];
    // Neighbours level along that axis: the middle of the two.
    p[b] = span != 0 ? before[b] + (after[b] - before[b]) * (p[a] - before[a]) / span : (before[b] + after[b]) / 2;
    inserted_ = true;
    Mdl_SetSelectedRoutePoint(static_cast<int16_t>(k));  // no highlight while inserted
    showPointInPanel();
    drawMarks(k, kRouteSelectedColour);
}

// The mark is erased at its old place, moved and drawn again. Only the two axes of the area
// change, and the curve waits for the release.
void Mdl_SweepForm::movePoint(int16_t area, float x, float y, int16_t& moved) {
    moved = 0;
    const int32_t s = SelectedRoutePoint;
    if (s < 0 || s >= g_route.count() || area < 0 || area > 2) return;
    drawMarks(s, markColour(s));
    float w[3] = {0, 0, 0};
    Vxi_GetVirtualCoordinates(area, &x, &y, w);
    float* p = g_route.point(s);
    p[HAxis(area)] = w[HAxis(area)];
    p[VAxis(area)] = w[VAxis(area)];
    drawMarks(s, markColour(s));
    showPointInPanel();
    moved = -1;
}

// A moved point bends up to two segments on either side. For s = 3 these are segments 1 to 4; if
// the point was just inserted, the old curve had only 1 to 3 there.
void Mdl_SweepForm::releasePoint(int16_t area, float x, float y) {
    const int32_t s = SelectedRoutePoint;
    if (s < 0 || s >= g_route.count()) return;
    int16_t moved = 0;
    movePoint(area, x, y, moved);
    QVector<float> old = g_route.g_routePoints;
    int32_t oldFrom = s - 2, oldTo = s + 1;
    if (inserted_) {
        // The old curve did not hold the new point.
        old.remove(3 * s, 3);
        oldTo = s;
    } else {
        // movePoint has already changed the route, so the copy gets the old position back to match
        // the curve on the screen.
        std::copy(picked_, picked_ + 3, old.data() + 3 * s);
    }
    for (int a = 0; a < 3; ++a) {
        DrawSegments(a, old, oldFrom, oldTo);
        DrawSegments(a, g_route.g_routePoints, s - 2, s + 1);
        Flush(a);
    }
    // The new position becomes the starting point of the next erase if the same point is released
    // again.
    std::copy(g_route.point(s), g_route.point(s) + 3, picked_);
    inserted_ = false;
}

void Mdl_SweepForm::routeMouse(int phase, int16_t area, int16_t button, float x, float y) {
    if (button == 2) return;
    int16_t result = 0;
    switch (phase) {
    case 0:
        selectPoint(area, x, y, result);
        // A new point is inserted only when the press met no existing one, so points take priority
        // over the curve.
        if (result == 0) selectLine(area, x, y);
        break;
    case 1: movePoint(area, x, y, result); break;
    default: releasePoint(area, x, y); break;
    }
}
