// Drawing areas on offscreen EGL pictures (no X server): binding, clearing,
// reading back, resizing, releasing and the refusals of the exports.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "base/gl_context.h"
#include "base/gl_draw.h"
#include "base/gl_layer.h"
#include "base/state.h"
#include "base/boundary.h"
#include "vxeng_api.h"

using namespace vx;

namespace {

// Four bytes in the order the pixels are read back, without padding, so a vector of these can be
// handed to Vxi_ReadPixels as an array of 4-byte elements.
struct Rgba {
    uint8_t r, g, b, a;
    bool operator==(const Rgba&) const = default;
};

// Lets a failed comparison print the pixel. The int conversions are needed because a uint8_t would
// be streamed as a character.
std::ostream& operator<<(std::ostream& os, const Rgba& p) {
    return os << "(" << int(p.r) << "," << int(p.g) << "," << int(p.b) << "," << int(p.a) << ")";
}

// 0x00BBGGRR with the alpha byte on top.
constexpr uint32_t kRed = 0xFF0000FFu, kGreen = 0xFF00FF00u, kBlue = 0xFFFF0000u, kGrey = 0xFF808080u;

// Red sits in the lowest byte: 0xFF336699 becomes (153, 102, 51, 255). Alpha is set to 255
// whatever the top byte holds.
Rgba ToRgba(uint32_t c) {
    return {uint8_t(c & 0xFF), uint8_t((c >> 8) & 0xFF), uint8_t((c >> 16) & 0xFF), 0xFF};
}

// Counts messages and ignores their text; user must point to an int that outlives the
// registration.
void MessageSink(const char*, const char*, void* user) { ++*static_cast<int*>(user); }

class Offscreen : public ::testing::Test {
protected:
    void SetUp() override {
        // Makes sure no X display is found even on a desktop machine; the "window without a
        // display" case depends on it.
        unsetenv("DISPLAY");
        Vxi_SetMessageHandler(MessageSink, &messages);
    }
    void TearDown() override {
        Vxi_TerminateDraw();
        // The handler was given the address of messages, a member of this fixture, so it must be
        // unregistered before the fixture is destroyed. Doing so after Vxi_TerminateDraw keeps the
        // counter available during shutdown.
        Vxi_SetMessageHandler(nullptr, nullptr);
    }

    // The whole area, top row first.
    std::vector<Rgba> Read(int32_t area, int32_t x, int32_t y, int32_t w, int32_t h) {
        // The odd filler (1, 2, 3, 4) matches none of the test colours, so a pixel the read did
        // not write is noticed.
        std::vector<Rgba> px(static_cast<std::size_t>(w * h), Rgba{1, 2, 3, 4});
        VxArray arr{4, w * h, px.data()};
        // EXPECT rather than ASSERT, because a fatal assertion can only be used in a function
        // returning void.
        EXPECT_EQ(Vxi_ReadPixels(area, x, y, w, h, &arr), 0);
        return px;
    }
    std::vector<Rgba> ReadAll(int32_t area) { return Read(area, 0, 0, GlAreaWidth(area), GlAreaHeight(area)); }

    // Fixed-function drawing in normalised device coordinates.
    static void Rect(float x0, float y0, float x1, float y1, float z, uint32_t colour) {
        // With both matrices at identity the vertices are already in the -1 to 1 range of the
        // picture. The model-view matrix is left selected. The colour shows only while lighting is
        // off; with lighting on, the callers pass 0 and let the material decide.
        gl::MatrixMode(GL_PROJECTION);
        gl::LoadIdentity();
        gl::MatrixMode(GL_MODELVIEW);
        gl::LoadIdentity();
        GlSetColor(colour);
        gl::Begin(GL_QUADS);
        gl::Vertex3f(x0, y0, z);
        gl::Vertex3f(x1, y0, z);
        gl::Vertex3f(x1, y1, z);
        gl::Vertex3f(x0, y1, z);
        gl::End();
    }

    int messages = 0;
};

}  // namespace

TEST_F(Offscreen, EveryAreaClearsToItsColourAndReadsBack) {
    struct Case {
        int32_t area, w, h;
        uint32_t colour;
    };
    // The sizes include a single pixel and odd dimensions, and the last colour has three different
    // channels, so swapped channels or a wrong row length would show.
    const Case cases[] = {{0, 64, 48, kRed}, {1, 1, 1, kGreen}, {2, 33, 17, kBlue}, {3, 80, 60, 0xFF336699u}};
    for (const Case& c : cases) ASSERT_EQ(Vxi_InitDrawOffscreen(c.area, c.w, c.h), 0) << c.area;
    // Cleared one after the other, so each read also shows that the areas
    // have pictures and contexts of their own.
    for (const Case& c : cases) ASSERT_EQ(GlClearFrame(c.area, c.colour, FrameEnd::Keep), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.area);
        EXPECT_EQ(GlGetAreaKind(c.area), GlAreaKind::Offscreen);
        std::vector<Rgba> px = ReadAll(c.area);
        ASSERT_EQ(px.size(), static_cast<std::size_t>(c.w * c.h));
        for (const Rgba& p : px) ASSERT_EQ(p, ToRgba(c.colour));
    }
    // A swap at the end of an offscreen frame keeps the picture.
    ASSERT_EQ(GlClearFrame(0, kGrey, FrameEnd::Swap), 0);
    EXPECT_EQ(Read(0, 10, 10, 1, 1)[0], ToRgba(kGrey));
}

TEST_F(Offscreen, PixelsComeBackTopRowFirst) {
    ASSERT_EQ(Vxi_InitDrawOffscreen(0, 32, 20), 0);
    ASSERT_EQ(GlBeginFrame(0), 0);
    GlSetClearColor(kBlue);
    GlClear(0);
    Rect(-1, 0, 1, 1, 0, kRed);            // upper half
    Rect(-1, -1, -0.5f, -0.5f, 0, kGreen);  // lower left corner, 8 x 5 pixels
    ASSERT_EQ(GlEndFrame(0, FrameEnd::Keep), 0);

    std::vector<Rgba> px = ReadAll(0);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 32; ++x) {
            // OpenGL's y grows upwards while y here counts down from the top. In 20 rows, 0 to 1
            // covers rows 0 to 9, and -1 to -0.5 covers rows 15 to 19; in 32 columns, -1 to -0.5
            // covers columns 0 to 7.
            Rgba want = y < 10 ? ToRgba(kRed) : (y >= 15 && x < 8) ? ToRgba(kGreen) : ToRgba(kBlue);
            ASSERT_EQ(px[static_cast<std::size_t>(y * 32 + x)], want) << x << "," << y;
        }
    // A part rectangle is counted from the top left too.
    std::vector<Rgba> corner = Read(0, 6, 14, 4, 2);
    // These are columns 6 to 9 of rows 14 and 15. Row 14 lies just above the green corner and is
    // all blue; in row 15 the green ends after column 7.
    EXPECT_EQ(corner, (std::vector<Rgba>{ToRgba(kBlue), ToRgba(kBlue), ToRgba(kBlue), ToRgba(kBlue),
                                         ToRgba(kGreen), ToRgba(kGreen), ToRgba(kBlue), ToRgba(kBlue)}));
}

TEST_F(Offscreen, OnlyThePerspectiveAreaStartsWithItsDepthTest) {
    // A near rectangle, then a far one over it: area 3 keeps the near one.
    for (int32_t area : {0, 3}) {
        SCOPED_TRACE(area);
        ASSERT_EQ(Vxi_InitDrawOffscreen(area, 16, 16), 0);
        // Binding an area also makes it the current window, and the shading mode starts at 1 for
        // area 3 only.
        EXPECT_EQ(EngineState.currentWindow, area);
        EXPECT_EQ(EngineState.shadingMode, area == 3 ? 1 : 0);
        ASSERT_EQ(GlBeginFrame(area), 0);
        // Lit surfaces take their colour from the material, so lighting must be off for the
        // colours given to Rect to show.
        GlSetLighting(0);
        GlClear(area);
        Rect(-1, -1, 1, 1, -0.5f, kRed);
        // With identity matrices and OpenGL's default depth range, z -0.5 becomes depth 0.25 and z
        // 0.5 becomes 0.75. A depth test therefore rejects this second rectangle; without one, the
        // later drawing wins.
        Rect(-1, -1, 1, 1, 0.5f, kGreen);
        GlEndFrame(area, FrameEnd::Keep);
        EXPECT_EQ(Read(area, 8, 8, 1, 1)[0], ToRgba(area == 3 ? kRed : kGreen));
    }
}

TEST_F(Offscreen, MaterialListsAndLightsDrawInThePerspectiveArea) {
    ASSERT_EQ(Vxi_InitDrawOffscreen(3, 16, 16), 0);
    ASSERT_EQ(GlBeginFrame(3), 0);
    GlClear(3);
    // Only emission: the colour shows unchanged under any light.
    GlMaterialParams red;
    red.emissive[0] = 1;
    // Building the list must also apply the material: the rectangle below is drawn without calling
    // list 2 and still has to come out red.
    GlBuildMaterialList(2, red);
    GlSetLighting(1);
    gl::Normal3f(0, 0, 1);
    Rect(-1, -1, 0, 1, 0, 0);
    // The list called again later draws the same material.
    GlMaterialParams green;
    green.emissive[1] = 1;
    GlBuildMaterialList(3, green);
    // Building list 3 has made green the current material, so the right half is red only if this
    // call really brings back list 2.
    GlCallMaterialList(2, 1);
    Rect(0, -1, 1, 1, 0, 0);
    GlEndFrame(3, FrameEnd::Keep);
    EXPECT_EQ(Read(3, 4, 8, 1, 1)[0], ToRgba(kRed));
    EXPECT_EQ(Read(3, 12, 8, 1, 1)[0], ToRgba(kRed));

    // A white parallel light from the viewer on a white diffuse material.
    ASSERT_EQ(GlBeginFrame(3), 0);
    GlClear(3);
    GlMaterialParams white;
    for (float& d : white.diffuse) d = 1;
    GlBuildMaterialList(4, white);
    GlLightParams sun;
    // The light travels along -z, straight against a normal of (0, 0, 1), so the diffuse part
    // reaches its full strength.
    sun.direction = {0, 0, -1};
    GlSetLight(0, sun);
    GlEnableLight(0);
    Rect(-1, -1, 1, 1, 0, 0);
    GlEndFrame(3, FrameEnd::Keep);
    Rgba lit = Read(3, 8, 8, 1, 1)[0];
    // The margin below 255 allows for rounding in the lighting, while the equal channels show that
    // white light on white stays without a tint.
    EXPECT_GE(lit.r, 250);
    EXPECT_EQ(lit.r, lit.g);
    EXPECT_EQ(lit.g, lit.b);
}

TEST_F(Offscreen, ResizeMakesANewPicture) {
    ASSERT_EQ(Vxi_InitDrawOffscreen(2, 16, 16), 0);
    ASSERT_EQ(Vxi_ResizeArea(2, 40, 20), 0);
    EXPECT_EQ(GlAreaWidth(2), 40);
    EXPECT_EQ(GlAreaHeight(2), 20);
    ASSERT_EQ(GlClearFrame(2, kGreen, FrameEnd::Keep), 0);
    std::vector<Rgba> px = ReadAll(2);
    // 40 x 20 is 800 pixels. The first and last are opposite corners, and the last lies outside
    // the former 16 x 16 picture.
    ASSERT_EQ(px.size(), 800u);
    EXPECT_EQ(px.front(), ToRgba(kGreen));
    EXPECT_EQ(px.back(), ToRgba(kGreen));

    // The context and its state outlive the new picture: a frame right after
    // a resize draws at the new size.
    ASSERT_EQ(Vxi_ResizeArea(2, 8, 30), 0);
    ASSERT_EQ(GlClearFrame(2, kRed, FrameEnd::Keep), 0);
    // The last pixel of an 8 x 30 picture; row 29 did not exist at the previous height of 20.
    EXPECT_EQ(Read(2, 7, 29, 1, 1)[0], ToRgba(kRed));
}

TEST_F(Offscreen, ReleasedAreaIsRefusedAndNothingReachesAnotherContext) {
    ASSERT_EQ(Vxi_InitDrawOffscreen(0, 8, 8), 0);
    ASSERT_EQ(Vxi_InitDrawOffscreen(1, 8, 8), 0);
    ASSERT_EQ(GlClearFrame(0, kRed, FrameEnd::Keep), 0);
    ASSERT_EQ(GlClearFrame(1, kGreen, FrameEnd::Keep), 0);
    ASSERT_EQ(Vxi_ReleaseArea(1), 0);
    EXPECT_EQ(GlGetAreaKind(1), GlAreaKind::Unbound);
    EXPECT_EQ(Vxi_ReleaseArea(1), 0);  // twice is harmless

    // Area 0's context is still current; drawing aimed at area 1 must not
    // land in it.
    EngineState.currentWindow = 1;
    GlSetClearColor(kBlue);
    GlClear(1);
    GlSetColor(kBlue);
    EXPECT_EQ(GlBeginFrame(1), VXE_WINDOW_NUMBER);
    EXPECT_EQ(GlEndFrame(1, FrameEnd::Swap), VXE_WINDOW_NUMBER);
    EXPECT_EQ(GlClearFrame(1, kBlue, FrameEnd::Keep), VXE_WINDOW_NUMBER);
    // Any blue pixel here would mean that a call aimed at area 1 had reached area 0's picture.
    for (const Rgba& p : ReadAll(0)) ASSERT_EQ(p, ToRgba(kRed));

    // Bound again, the area works as new.
    ASSERT_EQ(Vxi_InitDrawOffscreen(1, 4, 4), 0);
    ASSERT_EQ(GlClearFrame(1, kBlue, FrameEnd::Keep), 0);
    EXPECT_EQ(Read(1, 3, 3, 1, 1)[0], ToRgba(kBlue));
}

TEST_F(Offscreen, ExportsRefuseBadAreasSizesAndRectangles) {
    ASSERT_EQ(Vxi_InitDrawOffscreen(0, 64, 48), 0);
    std::vector<Rgba> buffer(64 * 48);
    VxArray ok{4, 64 * 48, buffer.data()};
    // Three elements, one fewer than the 2 x 2 read below needs.
    VxArray small{4, 3, buffer.data()};
    // Covers the same memory as ok but in 1-byte elements, so only the element size can be the
    // cause of its refusal.
    VxArray bytes{1, 64 * 48 * 4, buffer.data()};
    struct Case {
        const char* what;
        // A plain function pointer, which lambdas can convert to only without captures; the three
        // arrays are therefore passed as arguments.
        int32_t (*call)(VxArray*, VxArray*, VxArray*);
        int32_t code;
    };
    // The codes also fix the order of the checks: width -5 with height 0 reports -1804, the
    // width's code, so the width is tested first. The rectangles miss the 64 x 48 area by one
    // pixel: 60 + 5 is 65 columns and 40 + 9 is 49 rows.
    const Case cases[] = {
        {"offscreen area 4", [](VxArray*, VxArray*, VxArray*) { return Vxi_InitDrawOffscreen(4, 8, 8); }, -1801},
        {"offscreen area -1", [](VxArray*, VxArray*, VxArray*) { return Vxi_InitDrawOffscreen(-1, 8, 8); }, -1801},
        {"offscreen width 0", [](VxArray*, VxArray*, VxArray*) { return Vxi_InitDrawOffscreen(1, 0, 8); }, -1804},
        {"offscreen width -5", [](VxArray*, VxArray*, VxArray*) { return Vxi_InitDrawOffscreen(1, -5, 0); }, -1804},
        {"offscreen height 0", [](VxArray*, VxArray*, VxArray*) { return Vxi_InitDrawOffscreen(1, 8, 0); }, -1805},
        {"window area 7", [](VxArray*, VxArray*, VxArray*) { return Vxi_InitDraw(0x200001, 7); }, -1801},
        {"window without a display", [](VxArray*, VxArray*, VxArray*) { return Vxi_InitDraw(0x200001, 0); },
         -1801},
        {"window id 0", [](VxArray*, VxArray*, VxArray*) { return Vxi_InitDraw(0, 1); }, -1801},
        {"resize without a context", [](VxArray*, VxArray*, VxArray*) { return Vxi_ResizeArea(2, 8, 8); }, -1801},
        {"resize width 0", [](VxArray*, VxArray*, VxArray*) { return Vxi_ResizeArea(0, 0, 8); }, -1804},
        {"resize height 0", [](VxArray*, VxArray*, VxArray*) { return Vxi_ResizeArea(0, 8, 0); }, -1805},
        {"read without a context", [](VxArray* a, VxArray*, VxArray*) { return Vxi_ReadPixels(3, 0, 0, 1, 1, a); },
         -1801},
        {"read width 0", [](VxArray* a, VxArray*, VxArray*) { return Vxi_ReadPixels(0, 0, 0, 0, 1, a); }, -1804},
        {"read height -1", [](VxArray* a, VxArray*, VxArray*) { return Vxi_ReadPixels(0, 0, 0, 1, -1, a); }, -1805},
        {"read past the right", [](VxArray* a, VxArray*, VxArray*) { return Vxi_ReadPixels(0, 60, 0, 5, 1, a); },
         -3},
        {"read past the bottom", [](VxArray* a, VxArray*, VxArray*) { return Vxi_ReadPixels(0, 0, 40, 1, 9, a); },
         -3},
        {"read at x -1", [](VxArray* a, VxArray*, VxArray*) { return Vxi_ReadPixels(0, -1, 0, 1, 1, a); }, -3},
        {"read into a short array", [](VxArray*, VxArray* s, VxArray*) { return Vxi_ReadPixels(0, 0, 0, 2, 2, s); },
         -3},
        {"read into byte elements", [](VxArray*, VxArray*, VxArray* b) { return Vxi_ReadPixels(0, 0, 0, 1, 1, b); },
         -3},
        {"read into no array", [](VxArray*, VxArray*, VxArray*) { return Vxi_ReadPixels(0, 0, 0, 1, 1, nullptr); },
         -3},
        {"release area 4", [](VxArray*, VxArray*, VxArray*) { return Vxi_ReleaseArea(4); }, -1801},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.call(&ok, &small, &bytes), c.code);
        // Each case starts from a fresh area 0.
        ASSERT_EQ(Vxi_ReleaseArea(0), 0);
        ASSERT_EQ(Vxi_InitDrawOffscreen(0, 64, 48), 0);
    }
    // Every refusal is an error with its message; a failing size leaves the
    // area as it was.
    EXPECT_GE(messages, 1);
    // The refusal has to come before anything is changed, as the old size is still expected
    // afterwards.
    EXPECT_EQ(Vxi_ResizeArea(0, 0, 10), -1804);
    EXPECT_EQ(GlAreaWidth(0), 64);
    EXPECT_EQ(GlAreaHeight(0), 48);
    // The failed bindings of area 1 must not leave it half set up.
    EXPECT_EQ(GlGetAreaKind(1), GlAreaKind::Unbound);
}
