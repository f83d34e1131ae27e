// Frames of the four drawing areas rendered offscreen (EGL, no X server),
// checked at pixels computed from the scene: clear colours, box edges in the
// plan views, the perspective silhouette, lit face colours, fog, grid and
// axes; and the frame's calls on the recording back end.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "render/avi.h"
#include "render/clip_distance.h"
#include "base/draw_list_cache.h"
#include "render/frame.h"
#include "base/gl_context.h"
#include "base/gl_draw.h"
#include "base/gl_layer.h"
#include "base/state.h"
#include "render/view.h"
#include "render/view_index.h"
#include "base/boundary.h"
#include "scene/model_index.h"
#include "scene/shape.h"
#include "scene/shape_batches.h"
#include "support/look_at.h"
#include "vxeng_api.h"

using namespace vx;

namespace {

constexpr int32_t kW = 96, kH = 72;
// Colours are packed with red in the lowest byte, so 0xFF0000FF is opaque red.
constexpr uint32_t kBlack = 0xFF000000u, kWhite = 0xFFFFFFFFu, kRed = 0xFF0000FFu, kGreen = 0xFF00FF00u;
constexpr uint32_t kSky = 0x00FF8040u;  // the perspective clear and fog colour

struct Rgb {
    int r, g, b;
    bool operator==(const Rgb&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Rgb& p) {
    return os << "(" << p.r << "," << p.g << "," << p.b << ")";
}

// Drops the top byte; kSky becomes (64, 128, 255).
Rgb ToRgb(uint32_t c) { return {int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)}; }

bool Near(const Rgb& a, const Rgb& b, int tolerance) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

void Quiet(const char*, const char*, void*) {}

// An area's pixels as tightly packed R, G, B bytes, top row first. at does no range check, so x
// and y must lie within the size: with 96 columns, at(5, 2) reads from byte (2 * 96 + 5) * 3 =
// 591.
struct Picture {
    int32_t width = 0, height = 0;
    std::vector<uint8_t> rgb;
    Rgb at(int x, int y) const {
        const uint8_t* p = rgb.data() + (static_cast<std::size_t>(y) * width + x) * 3;
        return {p[0], p[1], p[2]};
    }
};

// Fixture that runs the engine with real offscreen contexts for areas 0 to 3. Tests build a scene
// with the static helpers, draw an area, and compare its pixels with the place Pixel predicts or
// with a colour worked out from the light and material. An ASSERT inside a helper leaves that
// helper alone, not the test.
class Frame : public ::testing::Test {
protected:
    void SetUp() override {
        unsetenv("DISPLAY");
        Vxi_SetMessageHandler(Quiet, nullptr);
        ASSERT_EQ(Vxi_Initialize(), 0);
        // Area 4 gets no context of its own, since it is drawn into the picture of area 2.
        for (int32_t area : {0, 1, 2, 3}) ASSERT_EQ(Vxi_InitDrawOffscreen(area, kW, kH), 0);
        EngineStateBlock& st = EngineState;
        st.gridMode = 0;
        st.orthoBackColour = kBlack;
        st.orthoLineColour = kWhite;
        st.perspBackColour = kSky;
        Resize();
    }
    void TearDown() override {
        Vxi_TerminateDraw();
        Vxi_Terminate();
        Vxi_SetMessageHandler(nullptr, nullptr);
    }

    static void Resize() { ASSERT_EQ(Vxi_SetClippingVolume(kW, kH, kW, kH, kW, kH, kW, kH), 0); }

    static Picture Draw(int32_t area) {
        EXPECT_GE(Vxi_Draw(area), 0);
        Picture p;
        EXPECT_EQ(ReadAreaPixels(area == 4 ? 2 : area, p.width, p.height, p.rgb), 0);
        return p;
    }

    // A box shown by the root parts; its placed bounds.
    static void Box(Vec3 position, Vec3 size, Vec3& lo, Vec3& hi) {
        int32_t model = Vxi_CreateModel();
        ASSERT_GE(model, 0);
        ASSERT_EQ(ShowModel(0, model), 0);
        int32_t s = Vxi_CreateShape(model, kShapeBox);
        ASSERT_GE(s, 0);
        const float p[3] = {position.x, position.y, position.z}, r[3] = {0, 0, 0}, z[3] = {size.x, size.y, size.z};
        ASSERT_EQ(Vxi_SetShapeOffset(model, s, p, r, z), 0);
        float a[3], b[3];
        ASSERT_EQ(Vxi_GetShapeBoundary(model, s, 0, a), 0);
        ASSERT_EQ(Vxi_GetShapeBoundary(model, s, 1, b), 0);
        lo = {a[0], a[1], a[2]};
        hi = {b[0], b[1], b[2]};
    }

    static void Look(Vec3 eye, Vec3 target) { ASSERT_TRUE(LookAt(eye, target)); }

    // The default light: white, no ambient, shining at the elevation from
    // azimuth 0 (from +X towards -X for elevations below 90).
    static void Light(float elevation) {
        // Starting from zeros leaves out ambient light. The first attenuation factor of 1 with the
        // rest at 0 keeps the light equally strong at any distance, so the cosine alone sets the
        // brightness.
        LightValues l{};
        l.colour[0] = l.colour[1] = l.colour[2] = 1.0f;
        l.elevation = elevation;
        l.attenuation[0] = 1.0f;
        ASSERT_EQ(Vxi_SetLight(0, &l, nullptr), 0);
    }

    // The default colour: only a diffuse part.
    static void Diffuse(float r, float g, float b) {
        // Zeros remove the other parts, such as ambient and specular, which would add to the
        // colours the tests compute. Opacity must be set, as 0 would be fully transparent.
        ColorValues c{};
        c.diffuse[0] = r, c.diffuse[1] = g, c.diffuse[2] = b;
        c.opacity = 1.0f;
        ASSERT_EQ(Vxi_SetColor(0, &c, nullptr), 0);
    }

    static void Pixel(int32_t area, Vec3 p, int32_t& x, int32_t& y) {
        const float v[3] = {p.x, p.y, p.z};
        ASSERT_EQ(Vxi_GetPosInWindow(area, v, &x, &y), 0);
    }
};

}  // namespace

TEST_F(Frame, EveryAreaShowsItsClearColourInTheCorners) {
    struct Case {
        int32_t area;
        uint32_t colour;
    } cases[] = {{0, kBlack}, {1, kBlack}, {2, kBlack}, {3, kSky}, {4, kBlack}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.area);
        Picture p = Draw(c.area);
        for (auto [x, y] : {std::pair{0, 0}, {kW - 1, 0}, {0, kH - 1}, {kW - 1, kH - 1}})
            EXPECT_EQ(p.at(x, y), ToRgb(c.colour)) << x << "," << y;
    }
}

TEST_F(Frame, AreasWithoutAContextOrANumberAreRefusedAndNothingElseIsDrawn) {
    Draw(3);
    Picture before = Draw(3);
    Vxi_ReleaseArea(0);
    EngineState.perspBackColour = kRed;
    EngineState.orthoBackColour = kGreen;
    // Area 0 has just been released, and -1 and 5 lie outside the numbers 0 to 4.
    for (int32_t area : {0, -1, 5}) {
        // Cleared each round, or the code left by the previous area would satisfy the check.
        g_lastErrorCode = 0;
        EXPECT_EQ(Vxi_Draw(area), VXE_WINDOW_NUMBER) << area;
        EXPECT_EQ(g_lastErrorCode, VXE_WINDOW_NUMBER);
    }
    Picture after;
    ASSERT_EQ(ReadAreaPixels(3, after.width, after.height, after.rgb), 0);
    EXPECT_EQ(after.rgb, before.rgb);
    int32_t w = 0, h = 0;
    std::vector<uint8_t> rgb;
    EXPECT_EQ(ReadAreaPixels(0, w, h, rgb), VXE_WINDOW_NUMBER);

    // Before the engine state exists nothing is drawn and the answer is 0.
    EngineState.initialised = 0;
    EXPECT_EQ(Vxi_Draw(3), 0);
    // With the flag back at 1, the pixels must still be the old ones although the background
    // colour is now red.
    EngineState.initialised = 1;
    ASSERT_EQ(ReadAreaPixels(3, after.width, after.height, after.rgb), 0);
    EXPECT_EQ(after.rgb, before.rgb);
}

TEST_F(Frame, PlanViewsDrawTheBoxEdgesAtThePredictedPixels) {
    Vec3 lo, hi;
    Box({0.2f, -0.1f, 0.3f}, {1.0f, 0.8f, 0.6f}, lo, hi);
    Resize();
    const Vec3 c = (lo + hi) * 0.5f;
    for (int32_t area : {0, 1, 2}) {
        SCOPED_TRACE(area);
        Picture p = Draw(area);
        // Opposite corners of the box as the area sees it and its centre.
        int32_t x0, y0, x1, y1, xc, yc;
        Pixel(area, lo, x0, y0);
        Pixel(area, hi, x1, y1);
        Pixel(area, c, xc, yc);
        // An area may show an axis growing to the left or upwards, so lo need not land on the
        // smaller pixel.
        const int left = std::min(x0, x1), right = std::max(x0, x1);
        const int top = std::min(y0, y1), bottom = std::max(y0, y1);
        // The box has to be much wider than the one-pixel bands around its edges; otherwise the
        // bands could cover the whole span and the checks would prove nothing.
        ASSERT_GT(right - left, 10);
        ASSERT_GT(bottom - top, 10);
        // Across the row through the centre only the two side edges are lit,
        // down the column only the top and bottom edges.
        for (int x = 0; x < kW; ++x) {
            // A line may be rasterised one pixel beside the rounded prediction, so one pixel
            // either way counts as the edge.
            bool edge = std::abs(x - left) <= 1 || std::abs(x - right) <= 1;
            bool lit = p.at(x, yc) == ToRgb(kWhite);
            if (!edge) {
                EXPECT_FALSE(lit) << "column " << x;
            }
        }
        for (int edge : {left, right}) {
            bool found = false;
            for (int x = edge - 1; x <= edge + 1; ++x) found |= p.at(x, yc) == ToRgb(kWhite);
            EXPECT_TRUE(found) << "edge column " << edge;
        }
        for (int y = 0; y < kH; ++y) {
            bool edge = std::abs(y - top) <= 1 || std::abs(y - bottom) <= 1;
            if (!edge) {
                EXPECT_NE(p.at(xc, y), ToRgb(kWhite)) << "row " << y;
            }
        }
        for (int edge : {top, bottom}) {
            bool found = false;
            for (int y = edge - 1; y <= edge + 1; ++y) found |= p.at(xc, y) == ToRgb(kWhite);
            EXPECT_TRUE(found) << "edge row " << edge;
        }
    }
}

TEST_F(Frame, PerspectiveSilhouetteFollowsTheProjectedCorners) {
    Vec3 lo, hi;
    Box({0, 0, 0}, {1, 1, 1}, lo, hi);
    Look({3.0f, -4.0f, 2.5f}, {0, 0, 0});
    Light(45);
    Diffuse(1, 1, 1);
    Picture p = Draw(3);
    // Convex hull of the eight projected corners (pixel centres).
    std::vector<std::pair<double, double>> pts;
    // The three bits of i choose low or high per axis: i = 5 is (hi.x, lo.y, hi.z).
    for (int i = 0; i < 8; ++i) {
        Vec3 q{(i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z};
        int32_t x, y;
        Pixel(3, q, x, y);
        pts.push_back({x + 0.5, y + 0.5});
    }
    // The hull is built by the monotone chain method, which needs the points ordered by x, then y.
    std::sort(pts.begin(), pts.end());
    // Twice the signed area of the triangle o, a, b: positive for (0,0), (1,0), (0,1), and 0 when
    // the three lie on one line.
    auto cross = [](auto o, auto a, auto b) {
        return (a.first - o.first) * (b.second - o.second) - (a.second - o.second) * (b.first - o.first);
    };
    std::vector<std::pair<double, double>> hull;
    // The first pass builds one chain of the hull, the second the other from the reversed points.
    // start keeps the second pass from removing points of the first.
    for (int pass = 0; pass < 2; ++pass) {
        std::size_t start = hull.size();
        for (auto& q : pts) {
            while (hull.size() >= start + 2 && cross(hull[hull.size() - 2], hull.back(), q) <= 0) hull.pop_back();
            hull.push_back(q);
        }
        // The last point of a pass begins the next one; keeping it twice would give an edge of
        // length 0 to divide by.
        hull.pop_back();
        std::reverse(pts.begin(), pts.end());
    }
    ASSERT_GE(hull.size(), 4u);
    // Signed distance of a point inside the hull to its nearest edge
    // (negative outside).
    auto inside = [&](double x, double y) {
        double d = 1e9;
        for (std::size_t i = 0; i < hull.size(); ++i) {
            auto a = hull[i], b = hull[(i + 1) % hull.size()];
            double len = std::hypot(b.first - a.first, b.second - a.second);
            // cross divided by the edge's length is the distance in pixels from that edge's line,
            // positive inside because the hull runs in the direction where cross is positive. The
            // smallest over all edges decides.
            d = std::min(d, cross(a, b, std::pair{x, y}) / len);
        }
        return d;
    };
    // Pixels within one pixel of the outline are not judged, as the corners were rounded. inner
    // proves that enough of the box was tested.
    int inner = 0, wrong = 0;
    for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
            double d = inside(x + 0.5, y + 0.5);
            bool sky = p.at(x, y) == ToRgb(kSky);
            if (d > 1.0) {
                ++inner;
                wrong += sky;
            } else if (d < -1.0) {
                wrong += !sky;
            }
        }
    }
    EXPECT_GT(inner, 200);
    EXPECT_EQ(wrong, 0);
}

TEST_F(Frame, LitFacesTakeTheDiffuseColourTimesTheLightsCosine) {
    Vec3 lo, hi;
    Box({0, 0, 0}, {1, 1, 1}, lo, hi);
    Look({4.0f, -1.5f, 3.0f}, {0, 0, 0});
    Light(60);  // from +X and above: cos 30 on the top face, cos 60 on the +X face
    Diffuse(0.8f, 0.4f, 0.2f);
    Picture p = Draw(3);
    // At elevation 60 the top face gets sin 60 = 0.866, so its red is 0.8 * 0.866 * 255 = 177; the
    // +X face gets cos 60 = 0.5 and red 102.
    struct Case {
        Vec3 point;
        double cosine;
    } cases[] = {{{0, 0, hi.z}, std::sqrt(3.0) / 2}, {{hi.x, 0, 0}, 0.5}};
    for (const Case& c : cases) {
        int32_t x, y;
        Pixel(3, c.point, x, y);
        Rgb want{int(std::lround(0.8 * c.cosine * 255)), int(std::lround(0.4 * c.cosine * 255)),
                 int(std::lround(0.2 * c.cosine * 255))};
        EXPECT_TRUE(Near(p.at(x, y), want, 3)) << p.at(x, y) << " want " << want << " at " << x << "," << y;
    }
}

TEST_F(Frame, FogTurnsFarPixelsToTheBackgroundColour) {
    Vec3 lo, hi;
    Box({0, 0, 0}, {2, 2, 1}, lo, hi);
    Look({0, 0, 10.0f}, {0, 0, 0});  // the top face lies 9.5 in front of the eye
    // Light from straight above meets the top face with cosine 1, so the lit colour is the diffuse
    // one: 0.2 * 255 = 51 and 1.0 * 255 = 255.
    Light(90);
    Diffuse(0.2f, 1.0f, 0.2f);
    EngineState.clippingMode = 1;
    EngineState.fixedNear = 1.0f;
    EngineState.fixedFar = 10.0f;
    const double depth = 10.0 - hi.z;
    const double k = EngineState.fogParamA / 10.0;  // density scale of the exponential modes
    // The weight is GL's fog factor. In linear mode it is (10 - 9.5) / 9 = 0.056, so the face is
    // almost sky; mode 0 leaves the lit colour unchanged.
    struct Case {
        int32_t mode;
        float density;
        double weight;  // of the lit colour
    } cases[] = {{0, 0, 1.0},
                 {1, 0, (10.0 - depth) / (10.0 - 1.0)},
                 {2, 1, std::exp(-k * depth)},
                 {3, 1, std::exp(-(k * depth) * (k * depth))}};
    const Rgb lit{51, 255, 51}, fog = ToRgb(kSky);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        ASSERT_EQ(Vxi_SetFogMode(c.mode), 0);
        ASSERT_EQ(Vxi_SetFogDensity(c.density), 0);
        Picture p = Draw(3);
        int32_t x, y;
        Pixel(3, {0.3f, 0.2f, hi.z}, x, y);
        auto mix = [&](int a, int b) { return int(std::lround(c.weight * a + (1.0 - c.weight) * b)); };
        Rgb want{mix(lit.r, fog.r), mix(lit.g, fog.g), mix(lit.b, fog.b)};
        EXPECT_TRUE(Near(p.at(x, y), want, 4)) << p.at(x, y) << " want " << want;
    }
}

TEST_F(Frame, GridLinesGiveWayWhenTooDenseButTheAxesStay) {
    EngineStateBlock& st = EngineState;
    st.orthoCentre = {0.1f, 0, -0.2f};
    st.gridMode = 2;
    st.gridColour = kGreen;
    st.axisColour = kRed;
    struct Case {
        float interval;
        bool lines;
    } cases[] = {{0.25f, true}, {0.01f, false}, {0.0f, false}};
    int32_t ax, ay, gx, gy;
    Pixel(0, {0, 0, 0}, ax, ay);
    // 0.5 is a multiple of the interval 0.25, so a grid line is expected at this column.
    Pixel(0, {0.5f, 0, 0.5f}, gx, gy);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.interval);
        st.gridInterval = c.interval;
        Picture p = Draw(0);
        // The axes x = 0 and z = 0 through their predicted column and row.
        bool column = false, row = false;
        for (int d = -1; d <= 1; ++d) {
            column |= p.at(ax + d, 5) == ToRgb(kRed);
            row |= p.at(5, ay + d) == ToRgb(kRed);
        }
        EXPECT_TRUE(column);
        EXPECT_TRUE(row);
        int green = 0;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) green += p.at(x, y) == ToRgb(kGreen);
        EXPECT_EQ(green > 0, c.lines);
        if (c.lines) {
            bool line = false;
            for (int d = -1; d <= 1; ++d) line |= p.at(gx + d, 3) == ToRgb(kGreen);
            EXPECT_TRUE(line) << "grid column " << gx;
        }
    }
}

TEST_F(Frame, PerspectiveGridAndAxesKeepTheirColoursBesideLitShapes) {
    Vec3 lo, hi;
    Box({1.5f, 1.5f, 0}, {1, 1, 1}, lo, hi);
    Look({0.2f, -0.3f, 12.0f}, {0, 0, 0});
    Light(60);
    Diffuse(0.8f, 0.4f, 0.2f);
    EngineStateBlock& st = EngineState;
    st.gridMode = 2;
    st.gridInterval = 1.0f;
    st.gridColour = 0x00306090u;  // every channel different
    st.axisColour = 0x0020C0A0u;
    // A grid line (x = -2), the axis x = 0 and the middle of the box's top.
    int32_t gx, gy, ax, ay, bx, by;
    // Both line samples lie halfway between grid lines in y, at -0.5 and -1.5 with an interval of
    // 1, so no crossing line can colour them.
    Pixel(3, {-2.0f, -0.5f, 0}, gx, gy);
    Pixel(3, {0, -1.5f, 0}, ax, ay);
    Pixel(3, {(lo.x + hi.x) / 2, (lo.y + hi.y) / 2, hi.z}, bx, by);
    // The loops below read one column on each side, and Picture::at checks no range.
    for (int32_t x : {gx, ax, bx}) ASSERT_TRUE(x >= 1 && x < kW - 1);
    const double top = std::sqrt(3.0) / 2;  // the light's cosine on the top
    const Rgb lit{int(std::lround(0.8 * top * 255)), int(std::lround(0.4 * top * 255)),
                  int(std::lround(0.2 * top * 255))};
    // The first frame, and one drawn after the box's state.
    for (int frame = 0; frame < 2; ++frame) {
        SCOPED_TRACE(frame);
        Picture p = Draw(3);
        bool grid = false, axis = false;
        for (int d = -1; d <= 1; ++d) {
            grid |= p.at(gx + d, gy) == ToRgb(st.gridColour);
            axis |= p.at(ax + d, ay) == ToRgb(st.axisColour);
        }
        EXPECT_TRUE(grid) << p.at(gx, gy);
        EXPECT_TRUE(axis) << p.at(ax, ay);
        EXPECT_TRUE(Near(p.at(bx, by), lit, 3)) << p.at(bx, by) << " want " << lit;
    }
}

TEST_F(Frame, BeforeTheAreaSizesAreGivenThePictureSizeIsUsed) {
    Vec3 lo, hi;
    Box({0, 0, 0}, {1, 1, 1}, lo, hi);
    Resize();
    Picture sized = Draw(2);
    EngineState.pixelWidth[2] = EngineState.pixelHeight[2] = 0;
    EXPECT_EQ(Draw(2).rgb, sized.rgb);
}

TEST_F(Frame, TheBottomRowsOfTheSceneStayInsideTheArea) {
    // The x axis of the top view placed on the second row from the bottom:
    // the whole frame lies inside the area, no rows are pushed out.
    EngineStateBlock& st = EngineState;
    // The height of the view in world units. One row is height / 72, so a centre raised by half
    // the height less 1.5 rows puts y = 0 in the middle of the second row from the bottom, row 70.
    const double height = st.virtualHeight[2] * st.orthoScale;
    st.orthoCentre = {0, static_cast<float>(height * (0.5 - 1.5 / kH)), 0};
    st.gridMode = 2;
    st.gridInterval = 1000.0f;
    st.axisColour = kRed;
    Picture p = Draw(2);
    // Column 24 is clear of the vertical axis, which runs down the middle near column 48. Row 68,
    // two rows higher, must stay black.
    EXPECT_EQ(p.at(kW / 4, kH - 2), ToRgb(kRed));
    EXPECT_EQ(p.at(kW / 4, kH - 4), ToRgb(kBlack));
}

namespace {

// A frame drawn with every drawing issued call by call.
Picture DrawUncached(int32_t area) {
    // The flag is global, so it is set back right after the draw; a failed draw is only noted and
    // does not return early. Unlike Draw, this does not map area 4 to the picture of area 2.
    g_drawListsEnabled = false;
    EXPECT_GE(Vxi_Draw(area), 0);
    g_drawListsEnabled = true;
    Picture p;
    EXPECT_EQ(ReadAreaPixels(area, p.width, p.height, p.rgb), 0);
    return p;
}

}  // namespace

TEST_F(Frame, KeptFaceListsDrawTheSamePixelsAndFollowChanges) {
    // Three boxes in two colours, one turned.
    int32_t model = Vxi_CreateModel();
    ASSERT_EQ(ShowModel(0, model), 0);
    const float r0[3] = {0, 0, 0}, r1[3] = {10, 20, 30};
    const float p[3][3] = {{-1.2f, 0, 0}, {0.3f, 0.4f, 0.2f}, {1.4f, -0.5f, 0}};
    for (int i = 0; i < 3; ++i) {
        const float z[3] = {0.8f, 0.9f, 1.1f};
        int32_t s = Vxi_CreateShape(model, kShapeBox);
        ASSERT_EQ(Vxi_SetShapeOffset(model, s, p[i], i == 1 ? r1 : r0, z), 0);
    }
    int32_t red = Vxi_CreateColor();
    ColorValues c{};
    c.diffuse[0] = 0.9f, c.ambient[0] = 0.2f, c.specular[1] = 0.3f, c.shininess = 0.2f, c.opacity = 1;
    ASSERT_EQ(Vxi_SetColor(red, &c, nullptr), 0);
    // Box 2 alone turns red and the other two keep the default colour, which makes the two lists
    // counted below.
    ASSERT_EQ(Vxi_SetShapeColor(model, 2, red), 0);
    Look({2.0f, -5.0f, 3.0f}, {0, 0, 0});
    Light(50);

    // The boxes of one colour share one list.
    const uint64_t before = g_drawListCompiles;
    Picture plain = DrawUncached(3);
    EXPECT_EQ(g_drawListCompiles, before);
    Picture first = Draw(3);
    EXPECT_EQ(g_drawListCompiles, before + 2);
    Picture warm = Draw(3);
    EXPECT_EQ(g_drawListCompiles, before + 2);  // nothing made again
    EXPECT_EQ(first.rgb, plain.rgb);
    EXPECT_EQ(warm.rgb, plain.rgb);

    // The changes build on each other, so their order matters. After the recolouring, boxes 1 and
    // 2 are in the red list and box 0 is alone in the other; selecting box 2 then gives the three
    // lists that the new context must compile at the end.
    struct Change {
        const char* what;
        void (*apply)(int32_t model);
        uint64_t newLists;
    } changes[] = {
        {"moved", [](int32_t m) {
             const float q[3] = {0.1f, 0.9f, 0.3f}, r[3] = {0, 45, 0}, z[3] = {0.5f, 0.5f, 1.5f};
             ASSERT_EQ(Vxi_SetShapeOffset(m, 0, q, r, z), 0);
         }, 1},
        // A box that changes colour leaves one list and joins the other.
        {"recoloured", [](int32_t m) { ASSERT_EQ(Vxi_SetShapeColor(m, 1, Vxi_GetShapeColor(m, 2)), 0); }, 2},
        // A list of its own, and its colour's list without it.
        {"selected (faces in their own frame)", [](int32_t m) { ASSERT_EQ(Vxi_SelectShape(m, 2), 0); }, 2},
    };
    for (const Change& ch : changes) {
        SCOPED_TRACE(ch.what);
        ch.apply(model);
        Picture want = DrawUncached(3);
        const uint64_t n = g_drawListCompiles;
        Picture got = Draw(3);
        EXPECT_EQ(got.rgb, want.rgb);
        EXPECT_EQ(g_drawListCompiles - n, ch.newLists);
        EXPECT_EQ(Draw(3).rgb, want.rgb);
    }

    // A new context for the area holds none of the old lists.
    ASSERT_EQ(Vxi_InitDrawOffscreen(3, kW, kH), 0);
    // Light settings belong to a GL context, so the new one needs them again.
    Light(50);
    Picture want = DrawUncached(3);
    const uint64_t n = g_drawListCompiles;
    EXPECT_EQ(Draw(3).rgb, want.rgb);
    EXPECT_EQ(g_drawListCompiles - n, 3u);
}

TEST_F(Frame, ShapesOfOneColourShareAListPerBlockAndAnEditMakesOnlyItsOwnAgain) {
    // 197 boxes of one model: four blocks of 64, the middle one cut in two
    // by a translucent box with a box right behind it.
    int32_t model = Vxi_CreateModel();
    ASSERT_EQ(ShowModel(0, model), 0);
    const float r[3] = {0, 0, 0}, z[3] = {0.8f, 0.8f, 0.8f}, big[3] = {1.2f, 1.2f, 1.2f};
    // Box 100 stands at x = 100 % 14 - 7 = -5 and y = 100 / 14 - 7 = 0; box 101 is moved to the
    // same x but further from the camera. The blocks are boxes 0 to 63, 64 to 127, 128 to 191 and
    // 192 to 196.
    for (int i = 0; i < 197; ++i) {
        float p[3] = {float(i % 14 - 7), float(i / 14 - 7), 0};
        if (i == 101) p[0] = -5, p[1] = 1.5f, p[2] = -0.5f;  // behind box 100 as the camera sees it
        ASSERT_EQ(Vxi_SetShapeOffset(model, Vxi_CreateShape(model, kShapeBox), p, r, i == 101 ? big : z), 0);
    }
    int32_t glass = Vxi_CreateColor();
    ColorValues c{};
    c.diffuse[1] = 0.9f, c.ambient[1] = 0.3f, c.opacity = 0.5f;
    ASSERT_EQ(Vxi_SetColor(glass, &c, nullptr), 0);
    ASSERT_EQ(Vxi_SetShapeColor(model, 100, glass), 0);
    Look({0.0f, -14.0f, 12.0f}, {0, 0, 0});
    Light(50);

    Picture plain = DrawUncached(3);
    const uint64_t batches = g_batchCompiles, lists = g_drawListCompiles;
    EXPECT_EQ(Draw(3).rgb, plain.rgb);
    // Blocks one, three and four make one batch each; block two makes two, boxes 64 to 99 and 101
    // to 127, because the translucent box 100 comes between them: 3 + 2 = 5.
    EXPECT_EQ(g_batchCompiles - batches, 5u);
    EXPECT_EQ(g_drawListCompiles - lists, 6u);  // and the translucent box's own
    EXPECT_EQ(Draw(3).rgb, plain.rgb);
    EXPECT_EQ(g_drawListCompiles - lists, 6u);

    // Box 10 lies in the first block, so one batch and its list are made again: 5 + 1 and 6 + 1.
    const float q[3] = {-6.0f, -6.0f, 0.5f};
    ASSERT_EQ(Vxi_SetShapeOffset(model, 10, q, r, z), 0);
    Picture moved = DrawUncached(3);
    // Were the move invisible, a stale list would pass the next comparison.
    EXPECT_NE(moved.rgb, plain.rgb);
    EXPECT_EQ(Draw(3).rgb, moved.rgb);
    EXPECT_EQ(g_batchCompiles - batches, 6u);
    EXPECT_EQ(g_drawListCompiles - lists, 7u);
}

TEST_F(Frame, TheFirstFrameOfASceneLoadedAfterAnEmptiedOneCompilesNoMoreThanAFreshStart) {
    // Enough boxes that an eighth of their triangles is well above the
    // least a frame compiles: a frame that took the last scene's size as
    // "the frame before" would compile about twice the fresh start's lists.
    auto build = [] {
        int32_t model = Vxi_CreateModel();
        ASSERT_EQ(ShowModel(0, model), 0);
        const float r[3] = {0, 0, 0}, z[3] = {0.4f, 0.4f, 0.4f};
        for (int i = 0; i < 36000; ++i) {
            const float p[3] = {float(i % 200) * 0.5f - 50.0f, float(i / 200) * 0.5f - 45.0f, 0};
            ASSERT_EQ(Vxi_SetShapeOffset(model, Vxi_CreateShape(model, kShapeBox), p, r, z), 0);
        }
    };
    // Builds the scene and returns the batches compiled by its first draw alone. The light is left
    // to the caller, which sets it before each use.
    auto firstFrameCompiles = [&] {
        build();
        Look({0.0f, -120.0f, 90.0f}, {0, 0, 0});
        const uint64_t before = g_batchCompiles;
        EXPECT_GE(Vxi_Draw(3), 0);
        return g_batchCompiles - before;
    };
    ASSERT_NO_FATAL_FAILURE(Light(50));
    const uint64_t fresh = firstFrameCompiles();
    ASSERT_GT(fresh, 0u);
    // Compiling is spread over frames, so several draws are needed before the old scene is fully
    // kept, the state in which its size could mislead the next scene.
    for (int i = 0; i < 20; ++i) ASSERT_GE(Vxi_Draw(3), 0);  // every list made

    // Initialising again empties the engine while area 3 can still be drawn without a new context;
    // sizes and light are given anew.
    ASSERT_EQ(Vxi_Initialize(), 0);
    Resize();
    ASSERT_GE(Vxi_Draw(3), 0);  // the emptied scene
    ASSERT_NO_FATAL_FAILURE(Light(50));
    EXPECT_EQ(firstFrameCompiles(), fresh);
}

// ---- the frame's calls, without pixels --------------------------------------------------

namespace {

// At namespace scope because the hook lambdas capture nothing and could reach no ordinary local.
std::vector<std::string> g_hookLog;

// Fixture for checking which GL calls a frame makes: the engine runs on the recorder, with the
// areas' sizes set but no context and no pixels. The hooks are globals and are cleared after each
// test, or the next one would call them too.
class FrameCalls : public ::testing::Test {
protected:
    void SetUp() override {
        Vxi_SetMessageHandler(Quiet, nullptr);
        ASSERT_EQ(Vxi_Initialize(), 0);
        recorder = &gl::InstallRecordingBackend();
        ASSERT_EQ(Vxi_SetClippingVolume(kW, kH, kW, kH, kW, kH, kW, kH), 0);
        g_hookLog.clear();
    }
    void TearDown() override {
        g_textureOffHook = nullptr;
        g_drawBackImageHook = nullptr;
        g_drawSensorMarksHook = nullptr;
        g_drawLightMarkHook = nullptr;
        gl::InstallRealBackend();
        Vxi_Terminate();
        Vxi_SetMessageHandler(nullptr, nullptr);
    }
    gl::GlRecorder* recorder = nullptr;
};

}  // namespace

TEST_F(FrameCalls, AreaFourIsTheTopView) {
    EngineState.cameraMode = 1;
    ASSERT_EQ(Vxi_Draw(2), 0);  // the clear colour is set once
    recorder->clear();
    ASSERT_EQ(Vxi_Draw(2), 0);
    std::vector<std::string> top = recorder->lines();
    recorder->clear();
    ASSERT_EQ(Vxi_Draw(4), 0);
    EXPECT_EQ(recorder->lines(), top);
    EXPECT_GT(recorder->count(gl::GlOp::DrawArrays), 10u);  // grid, axes, camera marks
}

TEST_F(FrameCalls, ZoomedBackgroundPictureShrinksThePerspectiveViewport) {
    // The viewport is divided by the factors, 96 / 2 = 48 and 72 / 4 = 18, only when area 3 has
    // its background picture on.
    float zx = 2.0f, zy = 4.0f;
    ASSERT_EQ(Vxi_SetZoomFactor(&zx, &zy), 0);
    struct Case {
        int32_t area, backImage;
        std::string viewport;
    } cases[] = {{3, 1, "Viewport 0 0 48 18"}, {3, 0, "Viewport 0 0 96 72"}, {0, 1, "Viewport 0 0 96 72"}};
    for (const Case& c : cases) {
        EngineState.backImageOn = c.backImage;
        recorder->clear();
        ASSERT_GE(Vxi_Draw(c.area), 0);
        std::vector<std::string> v = recorder->lines(gl::GlOp::Viewport);
        ASSERT_FALSE(v.empty());
        EXPECT_EQ(v.back(), c.viewport) << c.area << " " << c.backImage;
    }
}

TEST_F(FrameCalls, MarksComeInOrderBeforeTheSceneAndOnlyWhereTheyBelong) {
    g_textureOffHook = [] { g_hookLog.push_back("texture off"); };
    g_drawBackImageHook = [] { g_hookLog.push_back("background"); };
    g_drawSensorMarksHook = [](int32_t parts) { g_hookLog.push_back("sensors " + std::to_string(parts)); };
    g_drawLightMarkHook = [] { g_hookLog.push_back("light mark"); };
    EngineState.backImageOn = 1;
    EngineState.sensorDefineMode = 1;
    ASSERT_EQ(Vxi_Draw(3), 0);
    EXPECT_EQ(g_hookLog, (std::vector<std::string>{"texture off", "background", "sensors 0", "light mark"}));
    g_hookLog.clear();
    EngineState.sensorDefineMode = 0;
    // backImageOn is still 1 here, so the missing background shows that area 1 does not draw it.
    ASSERT_EQ(Vxi_Draw(1), 0);
    EXPECT_EQ(g_hookLog, (std::vector<std::string>{"texture off", "light mark"}));
    // Lighting comes on for the scene of area 3 only, after the fog.
    recorder->clear();
    ASSERT_EQ(Vxi_Draw(3), 0);
    std::vector<std::string> lines = recorder->lines();
    auto fog = std::find(lines.begin(), lines.end(), "Disable FOG");
    auto light = std::find(lines.begin(), lines.end(), "Enable LIGHTING");
    // find gives end for a missing line, and end would compare as later, so both are checked
    // before the order.
    EXPECT_TRUE(fog != lines.end() && light != lines.end() && fog < light);
}

TEST_F(FrameCalls, LinesDrawnAfterThePerspectiveGridReadNoColourArray) {
    EngineState.gridMode = 2;
    EngineState.gridInterval = 1.0f;
    // Static, so that the hook can write to it without a capture. It is set to 0 in a separate
    // statement because a static is initialised just once, even if the test is repeated.
    static std::size_t markCall;
    markCall = 0;
    g_drawLightMarkHook = [] {
        GlSetColor(0x00FF00FFu);
        static const float mark[6] = {0.25f, 0.5f, 0.75f, 1.25f, 1.5f, 1.75f};
        GlDrawLines(2, mark);
        markCall = gl::ActiveRecorder()->size() - 1;
    };
    ASSERT_EQ(Vxi_Draw(3), 0);
    ASSERT_GT(markCall, 0u);
    // The colour array's state along the calls: on for grid lines, off
    // again for the mark.
    bool on = false, gridFromArray = false;
    for (std::size_t i = 0; i < recorder->size(); ++i) {
        const std::string line = (*recorder)[i].text();
        if (line == "EnableClientState COLOR_ARRAY") on = true;
        if (line == "DisableClientState COLOR_ARRAY") on = false;
        // The index must belong to a lines call, or the colour array would be checked at the wrong
        // place; rfind from 0 tests just the start of the text.
        if (i == markCall) {
            ASSERT_EQ(line.rfind("DrawArrays LINES", 0), 0u) << line;
            EXPECT_FALSE(on);
        } else if (line.rfind("DrawArrays LINES", 0) == 0) {
            gridFromArray |= on;
        }
    }
    // Shows that the grid did use the colour array, without which finding it off at the mark would
    // prove nothing.
    EXPECT_TRUE(gridFromArray);
    EXPECT_FALSE(on);
}

TEST_F(FrameCalls, AnAreaWithoutAnySizeIsOnlyCleared) {
    // One size of 0 is enough: the area is cleared and the draw still returns 0, with no scene
    // calls.
    EngineState.pixelHeight[1] = 0;  // and no picture under the recorder
    EXPECT_EQ(Vxi_Draw(1), 0);
    EXPECT_EQ(recorder->count(gl::GlOp::Clear), 1u);
    EXPECT_EQ(recorder->count(gl::GlOp::DrawArrays), 0u);
}
