/*
 * Turns a press and the pointer positions after it into two model corners and an outline drawn in
 * exclusive-or over an orthographic area. The corners in g_createCorners are projected to window
 * pixels, and the construction number decides whether a line, rectangle, ellipse or polygon is
 * stored in g_crt. Because drawing the same band twice removes it, a move first repeats the stored
 * band, then replaces the stored values and draws the new one. g_createPhase separates the first
 * call, which has nothing to erase, from the later ones.
 */
#include "core/crt_rubber.h"

#include <cmath>
#include <algorithm>
#include <cstdlib>

#include "core/app_state.h"
#include "core/cmd_status.h"
#include "core/sel_seam.h"
#include "core/utl_input.h"
#include "vxeng_api.h"

namespace {

QString F(float v) { return Utl_FormatNumber(v, g_mai.g_numberFormat); }

// Unit 2 and unknown numbers both give 1, in step with UnitName, which calls them "m".
float MetresPerUnit(int32_t unit) {
    switch (unit) {
    case 0: return 0.001f;
    case 1: return 0.01f;
    case 3: return 0.0254f;
    default: return 1.0f;
    }
}

QString UnitName(int32_t unit) {
    static const char* names[] = {"mm", "cm", "m", "inch"};
    return QString::fromLatin1(unit >= 0 && unit <= 3 ? names[unit] : "m");
}

// Halves go away from zero: 2.5 becomes 3 and -2.5 becomes -3.
int32_t RoundHalf(float v) { return static_cast<int32_t>(std::lround(v)); }

}  // namespace

QString Crt_UnitName(int32_t unit) { return UnitName(unit); }

void Crt_ModelPoint(int16_t area, float px, float py, float* point) {
    float dir[3], origin[3];
    selseam::ToVirtual(area, px - 10, py - 10, point, dir, origin);
    if (Vxi_GetGridMode() & 1) selseam::SnapToGrid(0, 7, point);
}

void Crt_MakeSquare(int16_t plane, const float* s, float* e) {
    int u, v;  // first and second coordinate compared
    switch (plane) {
    case 0: u = 0; v = 2; break;
    case 1: u = 1; v = 2; break;
    case 2: u = 0; v = 1; break;
    default: return;
    }
    const float du = std::fabs(e[u] - s[u]), dv = std::fabs(e[v] - s[v]);
    // A difference of zero counts as negative. In plane 0, from (0, 0, 0) to (5, 0, -2) the
    // extents are 5 and 2, so the end's Z becomes -5; an end of (5, 0, 0) gets Z -5 as well.
    auto sign = [](float d) { return d > 0 ? 1.0f : -1.0f; };
    if (du > dv)
        e[v] = s[v] + sign(e[v] - s[v]) * du;
    else
        e[u] = s[u] + sign(e[u] - s[u]) * dv;
}

QString Crt_BaseReadOut(int16_t area, const float* c0, const float* c1) {
    float du, dv;
    QString text;
    switch (area) {
    case 0:
        du = std::fabs(c1[0] - c0[0]);
        dv = std::fabs(c1[2] - c0[2]);
        text = QString::fromUtf8("座標X･Y=(") + F(c1[0]) + QStringLiteral(", ") + F(c1[2]) + QStringLiteral(")");
        break;
    case 1:
        du = std::fabs(c1[1] - c0[1]);
        dv = std::fabs(c1[2] - c0[2]);
        text = QString::fromUtf8("座標Y･Z=(") + F(c1[1]) + QStringLiteral(", ") + F(c1[2]) + QStringLiteral(")");
        break;
    default:
        du = std::fabs(c1[0] - c0[0]);
        dv = std::fabs(c1[1] - c0[1]);
        text = QString::fromUtf8("座標X･Y=(") + F(c1[0]) + QStringLiteral(", ") + F(c1[1]) + QStringLiteral(")");
        break;
    }
    int32_t unit = 0;
    Vxi_GetUnit(&unit);
    // Lengths stay in the current unit, but the area is brought to square metres with one factor
    // per side: 2000 by 3000 mm gives 6000000 * 0.001 * 0.001 = 6, and 6 / 3.3 is about 1.82 for
    // the figure in brackets.
    const float f = MetresPerUnit(unit);
    const QString u = UnitName(unit);
    const float a = du * dv * f * f;
    const float d = std::sqrt(du * du + dv * dv);
    return text + QString::fromUtf8("：距離") + F(du) + u + QString::fromUtf8("×") + F(dv) + u +
           QString::fromUtf8("：面積") + F(a) + QString::fromUtf8("㎡(約") + F(a / 3.3f) +
           QString::fromUtf8("坪)：対角線約") + F(d) + u;
}

// Kind 2 also reads g_createMeasure, so those two values must stay as they were, like the points,
// until the band is erased. Kind -1 draws nothing.
void Crt_DrawBand(int16_t area) {
    const auto& p = g_crt.g_bandPoints;
    switch (g_crt.g_bandKind) {
    case 0: selseam::XorLine(area, p[0][0], p[0][1], p[1][0], p[1][1], kBandColour); break;
    case 1: selseam::XorRect(area, p[0][0], p[0][1], p[1][0], p[1][1], kBandColour); break;
    case 2:
        selseam::XorEllipse(area, p[0][0], p[0][1], g_crt.g_createMeasure[0], g_crt.g_createMeasure[1], kBandColour);
        break;
    case 3: selseam::XorPolyline(area, p, g_crt.g_bandPointCount, kBandColour); break;
    default: break;
    }
}

void Crt_DragRubberBand(int16_t area, float downX, float downY, float x, float y, int16_t shift) {
    float* c0 = g_crt.g_createCorners[0];
    float* c1 = g_crt.g_createCorners[1];
    if (g_crt.g_createPhase == 0) {
        Crt_ModelPoint(area, downX, downY, c0);
        for (int i = 0; i < 3; ++i) c1[i] = c0[i];
        float start[3] = {c0[0], c0[1], c0[2]};
        const int viewAxis = area == 0 ? 1 : area == 1 ? 0 : 2;
        // Only the message takes the coordinate across the view from the allocation base point;
        // the stored corner keeps what Crt_ModelPoint gave.
        start[viewAxis] = g_crt.g_allocBasePoint[viewAxis];
        Cmd_ShowMessage(QString::fromUtf8("始点位置（") + F(start[0]) + QStringLiteral(" , ") + F(start[1]) +
                        QStringLiteral(" , ") + F(start[2]) + QStringLiteral(")"));
    } else {
        // The corner may change before the erase below, since the old band is repeated from its
        // stored pixels and not from the corners.
        Crt_ModelPoint(area, x, y, c1);
        if (shift & 1) Crt_MakeSquare(area, c0, c1);
        Cmd_ShowMessage(Crt_BaseReadOut(area, c0, c1));
        Crt_DrawBand(area);  // erases the band of the previous move
        const int u = area == 1 ? 1 : 0, v = area == 2 ? 1 : 2;
        // Only the two coordinates of the view plane count. Kind -1 records that nothing is on
        // screen, so the erase of the next move draws nothing.
        if (c1[u] == c0[u] && c1[v] == c0[v]) {
            g_crt.g_bandPointCount = 0;
            g_crt.g_bandKind = -1;
            return;
        }
    }
    int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    Vxi_GetPosInWindow(area, c0, &x0, &y0);
    Vxi_GetPosInWindow(area, c1, &x1, &y1);
    auto& p = g_crt.g_bandPoints;
    switch (g_crt.g_createConstruction) {
    case 1:
        g_crt.g_bandKind = 1;
        p[0][0] = x0; p[0][1] = y0; p[1][0] = x1; p[1][1] = y1;
        break;
    case 2:
        // A box without width or height becomes a line, which also keeps the division by w below
        // away from zero.
        if (x0 == x1 || y0 == y1) {
            g_crt.g_bandKind = 0;
            p[0][0] = x0; p[0][1] = y0; p[1][0] = x1; p[1][1] = y1;
        } else {
            g_crt.g_bandKind = 2;
            p[0][0] = RoundHalf((x0 + x1) / 2.0f);
            p[0][1] = RoundHalf((y0 + y1) / 2.0f);
            const float w = static_cast<float>(std::abs(x1 - x0)), h = static_cast<float>(std::abs(y1 - y0));
            // Height over width, with half the longer side as radius: 200 by 100 pixels gives 0.5
            // and 100, 100 by 200 gives 2 and 100.
            g_crt.g_createMeasure[1] = h / w;
            g_crt.g_createMeasure[0] = (g_crt.g_createMeasure[1] > 1 ? h : w) / 2;
        }
        break;
    case 3: {
        const int n = std::min<int>(g_crt.g_createSegments, 32);
        const float cx = static_cast<float>(RoundHalf((x0 + x1) / 2.0f));
        const float cy = static_cast<float>(RoundHalf((y0 + y1) / 2.0f));
        for (int i = 0; i < n; ++i) {
            // Corners lie on the ellipse inscribed in the dragged box; the side view starts a
            // quarter turn later. Four segments in a box from (0, 0) to (100, 60) give (100, 30),
            // (50, 60), (0, 30) and (50, 0) in the other views.
            double t = 2 * M_PI * i / n + (area == 1 ? M_PI / 2 : 0);
            p[i][0] = RoundHalf(cx + static_cast<float>(std::cos(t)) * std::abs(x1 - x0) / 2.0f);
            p[i][1] = RoundHalf(cy + static_cast<float>(std::sin(t)) * std::abs(y1 - y0) / 2.0f);
        }
        g_crt.g_bandKind = 3;
        g_crt.g_bandPointCount = static_cast<int16_t>(n);
        break;
    }
    case 0: {
        float vw = 0, vh = 0;
        Vxi_GetVirtualWindowSize(area, &vw, &vh);
        const int32_t pw = selseam::AreaPixelWidth(area);
        // Half the wall thickness in pixels: a thickness of 0.2 in an area 800 pixels wide that
        // shows 10 units gives 0.2 * 800 / 10 / 2 = 8.
        const float h = vw > 0 ? g_crt.g_wallDefaultThickness * pw / vw / 2 : 0;
        const float dx = static_cast<float>(x1 - x0), dy = static_cast<float>(y1 - y0);
        const float len = std::sqrt(dx * dx + dy * dy);
        if (len == 0) {
            g_crt.g_bandPointCount = 0;
            g_crt.g_bandKind = -1;
            break;
        }
        // (dy, -dx) / len is the unit normal of the wall line; a length of zero has already left
        // the case.
        const float nx = dy * h / len, ny = -dx * h / len;
        const float pts[4][2] = {{x0 + nx, y0 + ny}, {x1 + nx, y1 + ny}, {x1 - nx, y1 - ny}, {x0 - nx, y0 - ny}};
        for (int i = 0; i < 4; ++i) {
            p[i][0] = RoundHalf(pts[i][0]);
            p[i][1] = RoundHalf(pts[i][1]);
        }
        g_crt.g_bandKind = 3;
        // When the thickness rounds to nothing, both long sides fall on the same pixels and the
        // second would cancel the first in exclusive-or, so only one side is kept.
        g_crt.g_bandPointCount = p[0][0] == p[3][0] && p[0][1] == p[3][1] ? 2 : 4;
        break;
    }
    default:
        break;
    }
    Crt_DrawBand(area);
    g_crt.g_createPhase = 1;
}
