/*
 * Paints the marks that lie over the drawing areas: the eye mark, axes and titles, the measure
 * line and the curve bands. Points reach the orthographic areas through Drw_ProjectToArea, and
 * painters come from the area host through Drw_AreaPainter, which may give null. Eye marks,
 * measure line and curves use the exclusive-or pen, so drawing them again with the same values
 * removes them; g_eyeMarks keeps the pixels needed for that. Axes and titles are drawn in copy
 * mode and do not vanish when repeated.
 */
#include "core/drw_overlay.h"

#include <QString>

#include <cmath>
#include <cstdlib>

#include "core/app_state.h"
#include "core/drw_redraw.h"
#include "platform/vx_binding.h"
#include "platform/overlay_painter.h"
#include "vxeng_api.h"

using Plt::PenMode;

namespace {

constexpr double kDegree = 3.14159265358979 / 180.0;
constexpr uint32_t kBlack = 0x000000;
constexpr uint32_t kRed = 0x0000FF;
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr int16_t kViewDialog = 7;
constexpr int16_t kWalkThrough = 15;

// Without a host the default QSize has width and height -1, so InsideArea rejects every point.
QSize AreaSize(int area) {
    DrwAreaHost* host = Drw_Host();
    return host ? host->areaSize(area) : QSize();
}

// (u, v) axes of the orthographic areas: X-Z, Y-Z, X-Y.
constexpr int kU[3] = {0, 1, 0};
constexpr int kV[3] = {2, 2, 1};

bool InsideArea(float x, float y, QSize s) { return x >= 0 && x <= s.width() && y >= 0 && y <= s.height(); }

// Circle and wing strokes of a stored eye mark, in the exclusive-or pen.
void DrawEyeMark(Plt::OverlayPainter* p, const float* m) {
    if (!p) return;
    p->circle(QPointF(m[0], m[1]), 5, kMarkColour, PenMode::Xor);
    // Equal x values mean that there are no wings: Drw_DrawOrthoGuide leaves all three x values at
    // 0 when the view direction has no clear side.
    if (m[2] != m[4] && m[2] != m[6]) {
        p->line(QPointF(m[2], m[3]), QPointF(m[4], m[5]), kMarkColour, PenMode::Xor);
        p->line(QPointF(m[2], m[3]), QPointF(m[6], m[7]), kMarkColour, PenMode::Xor);
    }
}

}  // namespace

Plt::OverlayPainter* Drw_AreaPainter(int area) {
    DrwAreaHost* host = Drw_Host();
    return host && area >= 0 && area <= 3 ? host->overlay(area) : nullptr;
}

QPointF Drw_ProjectToArea(int area, const float* point) {
    if (area < 0 || area > 2) return {};
    float centre[3] = {0, 0, 0};
    float vw = 0, vh = 0;
    Vxi_GetTheCenter(centre);
    Vxi_GetVirtualWindowSize(area, &vw, &vh);
    const QSize s = AreaSize(area);
    if (vw == 0 || vh == 0) return {};
    const int u = kU[area], v = kV[area];
    // Pixel y grows downwards, so the v term is subtracted. With 800 pixels showing 10 units, a
    // point 2.5 to the right of the centre lands at 800 * (0.5 + 0.25) = 600.
    return QPointF(s.width() * (0.5 + (point[u] - centre[u]) / vw), s.height() * (0.5 - (point[v] - centre[v]) / vh));
}

void Drw_DrawOrthoGuide(int16_t area) {
    if (area < 0 || area > 2 || g_cmd.g_editState == kViewDialog) return;
    float eye[3] = {0, 0, 0};
    Vxi_GetView(0, 0, eye, nullptr, nullptr, nullptr, nullptr, nullptr);
    const QPointF c = Drw_ProjectToArea(area, eye);
    const float px = static_cast<float>(c.x()), py = static_cast<float>(c.y());
    float* m = g_drw.g_eyeMarks[area];
    // The position is stored even when it lies outside the area; Drw_DrawMarks then fails the same
    // bounds test and does not draw a mark that was never shown.
    m[0] = px;
    m[1] = py;
    for (int i = 2; i < 8; ++i) m[i] = 0;
    if (!InsideArea(px, py, AreaSize(area))) return;

    float pitch = 0, yaw = 0;
    Vxi_GetView2(0, 0, &pitch, &yaw, nullptr, nullptr, nullptr, nullptr, nullptr);
    // Brings the yaw to the range the tests below expect: 270 becomes -90.
    if (yaw > 180) yaw -= 360;
    // Area 2 turns by the yaw, the others by the pitch; the sign of the x
    // terms says which way the camera looks across the area.
    const double angle = area == 2 ? yaw : pitch;
    int sign = 0;
    // Between 75 and 105 degrees the camera looks mostly across this view's plane, so neither side
    // is chosen and the wings are left out.
    if (area == 0) sign = std::fabs(yaw) < 75 ? -1 : std::fabs(yaw) > 105 ? 1 : 0;
    if (area == 1) sign = (yaw > 15 && yaw < 165) ? -1 : (yaw > -165 && yaw < -15) ? 1 : 0;
    if (area == 2) sign = (pitch > -75 && pitch < 75) ? -1 : 0;
    auto at = [&](double length, double degrees, float* out) {
        const double r = degrees * kDegree;
        out[0] = sign == 0 ? 0.0f : static_cast<float>(px + sign * length * std::cos(r));
        out[1] = static_cast<float>(py + length * std::sin(r));
    };
    // The tip is 10 pixels from the eye and the wing ends 5 pixels, 45 degrees to either side. In
    // the top view with pitch and yaw 0 the sign is -1: the tip is at (px - 10, py) and the wing
    // ends at about (px - 3.5, py - 3.5) and (px - 3.5, py + 3.5).
    at(10, angle, m + 2);
    at(5, angle - 45, m + 4);
    at(5, angle + 45, m + 6);
    DrawEyeMark(Drw_AreaPainter(area), m);
}

// Works from the stored pixels, not the present camera, so it can remove a mark after the view has
// moved.
void Drw_DrawMarks() {
    for (int16_t area = 0; area <= 2; ++area) {
        const float* m = g_drw.g_eyeMarks[area];
        // The same bounds as the mark was drawn with, so that a mark on the
        // area's last row is erased too.
        if (InsideArea(m[0], m[1], AreaSize(area))) DrawEyeMark(Drw_AreaPainter(area), m);
    }
}

void Drw_DrawOrthoGuides() {
    // The old marks must go first, because Drw_DrawOrthoGuide overwrites the pixels they are
    // erased with.
    Drw_DrawMarks();
    for (int16_t area = 0; area <= 2; ++area) Drw_DrawOrthoGuide(area);
    for (int16_t area = 0; area <= 2; ++area)
        if (Plt::OverlayPainter* p = Drw_AreaPainter(area)) p->flush();
}

void Drw_AxisMark(int16_t axis, float ox, float oy, float ax, float ay, float length, uint32_t colour) {
    Plt::OverlayPainter* p = Drw_AreaPainter(3);
    if (!p) return;
    p->line(QPointF(ox, oy), QPointF(ox + ax * length, oy - ay * length), colour, PenMode::Copy);
    if (axis < 1 || axis > 3) return;
    // The letter stands beyond the end of the line, at one and a half times the axis vector.
    const QPointF at(1.75 * length + 1.5 * ax * length, oy - length / 2 - 1.5 * ay * length);
    p->text(at, QString(QChar(u'X' + (axis - 1))), colour, Plt::MarkFont(9, false));
}

void Drw_DrawViewFrame(int16_t area) {
    // Comes before the tests below, so the eye mark is drawn even when the axes are hidden.
    Drw_DrawOrthoGuide(area);
    const QFont font = Plt::MarkFont(9, false);
    const QSize x = Plt::TextExtent(QStringLiteral("X"), font);
    const float tw = static_cast<float>(x.width()), th = static_cast<float>(x.height());
    if (g_cmd.g_editState == kWalkThrough || Vxi_GetDragMode() != 0 || g_drw.g_showAxes != 1) return;
    Plt::OverlayPainter* p = Drw_AreaPainter(area);
    if (!p) return;
    const float h = static_cast<float>(AreaSize(area).height());

    if (area == 3) {
        p->text(QPointF(0, 2), QString::fromUtf8("パース図"), kBlack, font);
        float s[3] = {0, 0, 0}, u[3] = {0, 0, 0};
        Vxi_GetAxisOnPersView(&s[0], &u[0], &s[1], &u[1], &s[2], &u[2]);
        // The axis normal to the move plane in black, the two in it in red.
        static constexpr int kOrder[3][3] = {{2, 0, 1}, {1, 2, 0}, {0, 1, 2}};
        // A move plane outside 0..2 is treated as X-Y, which puts Z in black.
        const int plane = g_sel.g_persMovePlane >= 0 && g_sel.g_persMovePlane <= 2 ? g_sel.g_persMovePlane : 0;
        for (int k = 0; k < 3; ++k) {
            const int a = kOrder[plane][k];
            Drw_AxisMark(static_cast<int16_t>(a + 1), 2 * th, h - 2 * th, s[a], u[a], th, k == 0 ? kBlack : kRed);
        }
        return;
    }
    if (area < 0 || area > 2) return;
    static const char* const kTitles[3] = {"前から見た図", "横から見た図", "上から見た図"};
    static const char* const kHorizontal[3] = {"X", "Y", "X"};
    static const char* const kVertical[3] = {"Z", "Z", "Y"};
    p->text(QPointF(0, 2), QString::fromUtf8(kTitles[area]), kBlack, font);
    p->text(QPointF(0, h - 3 * th), QString::fromLatin1(kVertical[area]), kBlack, font);
    p->text(QPointF(3 * tw, h - th), QString::fromLatin1(kHorizontal[area]), kBlack, font);
    // Both arrows share a foot in the lower left corner, and their sizes follow the text extent,
    // so they keep clear of the letters in a larger font.
    const QPointF foot(tw / 2, h - th / 2);
    const QPointF up(tw / 2, h - 2 * th);
    p->line(foot, up, kBlack, PenMode::Copy);
    p->line(up, QPointF(up.x() - 2, up.y() + 5), kBlack, PenMode::Copy);
    p->line(up, QPointF(up.x() + 2, up.y() + 5), kBlack, PenMode::Copy);
    const QPointF right(3 * tw, foot.y());
    p->line(foot, right, kBlack, PenMode::Copy);
    p->line(right, QPointF(right.x() - 5, foot.y() - 2), kBlack, PenMode::Copy);
    p->line(right, QPointF(right.x() - 5, foot.y() + 2), kBlack, PenMode::Copy);
}

// Both end points come from g_mai. To erase the line, call this again before either point changes.
void Drw_DrawMeasureLine(int16_t area) {
    Plt::OverlayPainter* p = Drw_AreaPainter(area);
    if (!p) return;
    const MaiGlobals& m = g_mai;
    p->line(QPointF(m.MeasureX - 10, m.MeasureY - 10), QPointF(m.oldMeasureX - 10, m.oldMeasureY - 10), kWhite,
            PenMode::Xor);
}

void Drw_CurveRubber(int16_t area, int32_t n, const float* p0, const float* p1, const float* p2, const float* p3) {
    Plt::OverlayPainter* p = Drw_AreaPainter(area);
    if (!p || area < 0 || area > 2 || n < 1) return;
    QPointF from = Drw_ProjectToArea(area, p1);
    for (int32_t i = 1; i <= n; ++i) {
        float point[3];
        // Starts at p1 and joins n straight pieces; n = 4 evaluates at 0.25, 0.5, 0.75 and 1. If
        // an evaluation fails the rest is left out, and pieces already drawn stay.
        if (vxb::Complete(p0, p1, p2, p3, static_cast<float>(i) / static_cast<float>(n), point) < 0) return;
        const QPointF to = Drw_ProjectToArea(area, point);
        p->line(from, to, kMarkColour, PenMode::Xor);
        from = to;
    }
}

void Drw_SegmentRubber(int16_t area, int32_t n, const float* points, int32_t count, int32_t i) {
    if (!points || i < 0 || i + 1 >= count) return;
    auto at = [&](int32_t k) { return points + 3 * k; };
    // At the ends the missing neighbour is replaced by the end point itself: of 4 points, segment
    // 0 uses 0, 0, 1, 2 and segment 2 uses 1, 2, 3, 3.
    Drw_CurveRubber(area, n, at(std::max(i - 1, 0)), at(i), at(i + 1), at(std::min(i + 2, count - 1)));
}

// Takes the same four points as Drw_SegmentRubber, so a result lies on the curve drawn there;
// change both together. Returns -3 for null pointers or an index without a following point,
// otherwise the result of the evaluation.
int32_t Drw_Complete(const float* points, int32_t count, int32_t i, double t, float* out) {
    if (!points || !out || i < 0 || i + 1 >= count) return -3;
    auto at = [&](int32_t k) { return points + 3 * k; };
    return vxb::Complete(at(std::max(i - 1, 0)), at(i), at(i + 1), at(std::min(i + 2, count - 1)),
                         static_cast<float>(t), out);
}

void Drw_ApplyPartsHandles(int32_t parts) {
    int32_t move = 0, rotate = 0, resize = 0;
    // If the switches cannot be read, all three handles are turned off.
    if (Vxi_GetPartsHandleControlSW(parts, &move, &rotate, &resize) < 0) move = rotate = resize = 0;
    if (rotate != 0 && g_sel.g_partsSizeChange == 0) rotate = 4;
    // With g_partsSizeChange 0 the product drops the resize handle, and a rotate switch that was
    // on is passed as 4; with 1 both go through as read.
    Vxi_SetHandleControlSW(move, rotate, resize * g_sel.g_partsSizeChange);
}
