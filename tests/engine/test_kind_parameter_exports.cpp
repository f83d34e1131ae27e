// The parameter exports of the prism, ring, wall and roof on shapes of a
// model: values in and out, the rebuild mark (the wall's changed flag) set
// only on a real change, the build that follows, and refused calls.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "geometry/shape_lookup.h"
#include "base/gl_layer.h"
#include "base/boundary.h"
#include "scene/model.h"
#include "scene/model_index.h"
#include "scene/shape.h"
#include "vxeng_api.h"

using namespace vx;

namespace {

// Swallows the engine's messages, since many calls in these tests are refused on purpose. The
// checks rely on return codes and g_lastErrorCode instead.
void Quiet(const char*, const char*, void*) {}

// Gives each test a started engine with one empty model, with GL calls going to the recording
// backend. The helpers reach past the exports into the shape object, because the marks are read
// and reset there.
class KindParameters : public ::testing::Test {
protected:
    void SetUp() override {
        // Installed before Vxi_Initialize so that messages from startup are silenced too.
        Vxi_SetMessageHandler(Quiet, nullptr);
        ASSERT_EQ(Vxi_Initialize(), 0);
        gl::InstallRecordingBackend();
        model = Vxi_CreateModel();
        // A fatal failure here skips the test body, but gtest still runs TearDown, so the global
        // state is put back either way.
        ASSERT_GE(model, 0);
    }
    void TearDown() override {
        // Terminate runs while the recording backend and the quiet handler are still in place. The
        // real backend comes back only afterwards, so shutdown does not run against it.
        Vxi_Terminate();
        gl::InstallRealBackend();
        Vxi_SetMessageHandler(nullptr, nullptr);
    }
    // Looks the shape up again on each use and dereferences without a check, so the index must
    // come from a successful Vxi_CreateShape on this model.
    Vxc_Shape& S(int32_t shape) { return *ModelAt(model)->shape(shape); }
    // The mark the kind's parameter exports set.
    int32_t Mark(int32_t shape) { return S(shape).kind() == kShapeWall ? S(shape).wallChanged : S(shape).rebuildMark; }
    // The mark that the kind's exports must leave alone: rebuildMark for a wall, wallChanged for
    // the other kinds. It mirrors the choice made in Mark.
    int32_t Other(int32_t shape) { return S(shape).kind() == kShapeWall ? S(shape).rebuildMark : S(shape).wallChanged; }
    // Resets both marks, so that a later nonzero Mark or Other can only come from the calls made
    // in between.
    void Clear(int32_t shape) { S(shape).rebuildMark = 0, S(shape).wallChanged = 0; }

    int32_t model = -1;
};

// One kind's exports reduced to: set a parameter set n, read the values back
// as floats, and the number of faces a build of set n gives.
struct KindCase {
    const char* name;
    int32_t kind;
    // Set 0 has to equal the values of a newly created shape, because the test first compares
    // those with stored[0] and then expects set 0 to mark nothing. The index goes straight into
    // three-element arrays, so only 0 to 2 are valid.
    std::function<int32_t(int32_t, int32_t, int32_t)> set;  // (model, shape, parameter set 0..2)
    std::function<int32_t(int32_t, int32_t, std::vector<float>&)> get;
    // Values as they read back before any build of that set, in the order the get lambda packs
    // them. They are compared with exact float equality, so an entry must be the very float the
    // engine stores, after any clamping done by the setter.
    std::vector<std::vector<float>> stored;  // values read back after set 0, 1, 2
    int32_t faces[3];
};

std::vector<KindCase> Cases() {
    std::vector<KindCase> cases;
    // Prism: set 0 the defaults; set 1 clamps (sides 2 -> 3, ratio 2 -> 1); set 2 a pyramid with caps.
    cases.push_back({"prism", kShapePole,
                     [](int32_t m, int32_t s, int32_t n) {
                         // The arrays are locals of the lambda and the ratio is passed by address,
                         // so the pointer is good only for the duration of the call.
                         const float ratio[] = {1.0f, 2.0f, 0.0f};
                         const int32_t sides[] = {8, 2, 5}, caps[] = {0, 0, 1};
                         return Vxi_SetPoleParameter(m, s, &ratio[n], sides[n], caps[n]);
                     },
                     [](int32_t m, int32_t s, std::vector<float>& v) {
                         float r = 0;
                         int32_t n = 0, c = 0;
                         int32_t rc = Vxi_GetPoleParameter(m, s, &r, &n, &c);
                         // Integers are widened to float so that one vector type serves all kinds;
                         // values this small convert exactly.
                         v = {r, float(n), float(c)};
                         return rc;
                     },
                     {{1, 8, 0}, {1, 3, 0}, {0, 5, 1}},
                     {1, 1, 2}});
    cases.push_back({"ring", kShapeRing,
                     [](int32_t m, int32_t s, int32_t n) {
                         // Set 1 goes out of range in several places: inner 1.5 reads back as
                         // 0.99, the divisions 1 and 100 as 2 and 80, and the second angle pair
                         // 400 and 500 as 40 and 140, each less 360. An angle of exactly 360 stays
                         // 360 and is not wrapped to 0, as the first pair shows.
                         const float inner[] = {0.5f, 1.5f, 0.25f}, s1[] = {0, 0, 0}, e1[] = {360, 360, 180},
                                     s2[] = {0, 400, 0}, e2[] = {360, 500, 90};
                         const int32_t d0[] = {8, 1, 4}, d1[] = {16, 100, 6}, sw[] = {0, 0, 1};
                         return Vxi_SetRingParameter(m, s, &inner[n], d0[n], d1[n], &s1[n], &e1[n], &s2[n], &e2[n],
                                                     sw[n]);
                     },
                     [](int32_t m, int32_t s, std::vector<float>& v) {
                         float inner = 0, a = 0, b = 0, c = 0, d = 0;
                         int32_t d0 = 0, d1 = 0, sw = 0;
                         int32_t rc = Vxi_GetRingParameter(m, s, &inner, &d0, &d1, &a, &b, &c, &d, &sw);
                         v = {inner, float(d0), float(d1), a, b, c, d, float(sw)};
                         return rc;
                     },
                     {{0.5f, 8, 16, 0, 360, 0, 360, 0}, {0.99f, 2, 80, 0, 360, 40, 140, 0}, {0.25f, 4, 6, 0, 180, 0, 90, 1}},
                     {1, 1, 4}});
    // Wall: set 1 is stored as given (W 0.8, L 0.5) and clamped by the build.
    cases.push_back({"wall", kShapeWall,
                     [](int32_t m, int32_t s, int32_t n) {
                         const int32_t type[] = {0, 1, 2}, sections[] = {1, 1, 0}, offset[] = {0, 0, 1};
                         const float W[] = {0, 0.8f, 0.5f}, H[] = {0, 0.5f, 0.25f}, L[] = {0, 0.5f, 0.25f},
                                     D[] = {0, 0, 0.5f};
                         return Vxi_SetWallParameter(m, s, type[n], &W[n], &H[n], &L[n], &D[n], sections[n], offset[n]);
                     },
                     [](int32_t m, int32_t s, std::vector<float>& v) {
                         int32_t type = 0, sections = 0, offset = 0;
                         float W = 0, H = 0, L = 0, D = 0;
                         int32_t rc = Vxi_GetWallParameter(m, s, &type, &W, &H, &L, &D, &sections, &offset);
                         v = {float(type), W, H, L, D, float(sections), float(offset)};
                         return rc;
                     },
                     {{0, 0, 0, 0, 0, 1, 0}, {1, 0.8f, 0.5f, 0.5f, 0, 1, 0}, {2, 0.5f, 0.25f, 0.25f, 0.5f, 0, 1}},
                     {3, 3, 2}});
    // Roof: values are stored unchanged (W 2).
    cases.push_back({"roof", kShapeRoof,
                     [](int32_t m, int32_t s, int32_t n) {
                         const int32_t type[] = {0, 0, 1}, dir[] = {0, 0, 1};
                         // Set 1 differs from set 0 only in W, so it also shows that one changed
                         // value is enough to set the mark.
                         const float W[] = {0, 2.0f, 0.1f}, H[] = {0, 0, 0}, t[] = {0.05f, 0.05f, 0.2f};
                         return Vxi_SetRoofParameter(m, s, type[n], &W[n], &H[n], &t[n], dir[n]);
                     },
                     [](int32_t m, int32_t s, std::vector<float>& v) {
                         int32_t type = 0, dir = 0;
                         float W = 0, H = 0, t = 0;
                         int32_t rc = Vxi_GetRoofParameter(m, s, &type, &W, &H, &t, &dir);
                         v = {float(type), W, H, t, float(dir)};
                         return rc;
                     },
                     {{0, 0, 0, 0.05f, 0}, {0, 2, 0, 0.05f, 0}, {1, 0.1f, 0, 0.2f, 1}},
                     {5, 5, 6}});
    return cases;
}

// Runs each kind through the same sequence on its own new shape: defaults, a repeat of the
// defaults, then sets 1 and 2 with a build after each.
TEST_F(KindParameters, SetMarksOnlyRealChangesAndTheFixBuilds) {
    for (const KindCase& c : Cases()) {
        // All kinds share the same assertion lines, so the trace is what tells which kind failed.
        SCOPED_TRACE(c.name);
        const int32_t s = Vxi_CreateShape(model, c.kind);
        ASSERT_GE(s, 0);
        Vxi_FixShape(model, s);
        std::vector<float> v;
        ASSERT_EQ(c.get(model, s, v), 0);
        EXPECT_EQ(v, c.stored[0]) << "defaults";

        // The stored values again: nothing to rebuild.
        Clear(s);
        // Setting equal values is a success, not an error: it returns 0, leaves g_lastErrorCode at
        // 0 and sets no mark.
        EXPECT_EQ(c.set(model, s, 0), 0);
        EXPECT_EQ(Mark(s), 0);
        EXPECT_EQ(g_lastErrorCode, 0);

        // The sets build on each other: set 2 is applied to the shape as set 1 and its build left
        // it. The marks are cleared on each pass so that every set has to raise its own.
        for (int32_t n : {1, 2}) {
            Clear(s);
            EXPECT_EQ(c.set(model, s, n), 0) << n;
            EXPECT_EQ(Mark(s), 1) << n;
            EXPECT_EQ(Other(s), 0) << n;
            ASSERT_EQ(c.get(model, s, v), 0);
            EXPECT_EQ(v, c.stored[n]) << n;
            // The build has to come after the read-back above, because it may rewrite the stored
            // values. The wall's L of 0.5 in set 1 is compared while still unclamped.
            EXPECT_EQ(Vxi_FixShape(model, s), 0);
            EXPECT_EQ(Vxi_GetPrimitiveListNum(model, s), c.faces[n]) << n;
        }
        // Set 1 again: a value that clamps to the stored one still counts
        // as a change (the comparison comes first).
        if (c.kind == kShapePole || c.kind == kShapeRing) {
            // The shape holds set 2 at this point, so this first call only brings the clamped set
            // 1 into place. After Clear, the second call passes 2 sides for the prism while 3 are
            // stored; the raw input differs, so the mark is set although the result is the same.
            // Wall and roof are left out because their setters store set 1 as given.
            c.set(model, s, 1);
            Clear(s);
            EXPECT_EQ(c.set(model, s, 1), 0);
            EXPECT_EQ(Mark(s), 1);
        }
    }
}

TEST_F(KindParameters, WallOpeningIsClampedByTheBuild) {
    const int32_t s = Vxi_CreateShape(model, kShapeWall);
    // W + L is 1.3 and H + D is 1.4, both above 1. The expected results keep W and H and cut the
    // other two to what is left: L = 1 - 0.8 = 0.2 and D = 1 - 0.9 = 0.1.
    const float W = 0.8f, H = 0.9f, L = 0.5f, D = 0.5f;
    ASSERT_EQ(Vxi_SetWallParameter(model, s, 2, &W, &H, &L, &D, 1, 0), 0);
    const float p[3] = {0, 0, 0}, r[3] = {0, 0, 0}, z[3] = {4, 0.2f, 2.5f};
    ASSERT_EQ(Vxi_SetShapeOffset(model, s, p, r, z), 0);
    // No Vxi_FixShape is called in this test; the cleared flag shows that Vxi_SetShapeOffset has
    // already run the wall's build.
    EXPECT_EQ(S(s).wallChanged, 0);
    int32_t type = 0, sections = 0, offset = 0;
    float w = 0, h = 0, l = 0, d = 0;
    ASSERT_EQ(Vxi_GetWallParameter(model, s, &type, &w, &h, &l, &d, &sections, &offset), 0);
    // Compared with a tolerance, because a difference such as 1 - 0.8f need not round to the same
    // float as 0.2f.
    EXPECT_FLOAT_EQ(w, 0.8f);
    EXPECT_FLOAT_EQ(l, 0.2f);
    EXPECT_FLOAT_EQ(h, 0.9f);
    EXPECT_FLOAT_EQ(d, 0.1f);
}

TEST_F(KindParameters, RefusedCallsChangeNothing) {
    const int32_t box = Vxi_CreateShape(model, kShapeBox);
    const int32_t pole = Vxi_CreateShape(model, kShapePole);
    const int32_t ring = Vxi_CreateShape(model, kShapeRing);
    const int32_t wall = Vxi_CreateShape(model, kShapeWall);
    const int32_t roof = Vxi_CreateShape(model, kShapeRoof);
    // The lambdas below capture these inputs and the output buffers f and i by reference. The
    // setter inputs differ from the defaults, so a refused call that stored them anyway would be
    // visible.
    const float one = 0.5f, a = 0, b = 90;
    float f[5] = {};
    int32_t i[3] = {};
    struct Call {
        const char* what;
        std::function<int32_t(int32_t, int32_t)> call;  // (model, shape)
        // A shape of the kind the call expects, so that a wrong model index is the only thing
        // wrong when the two are combined.
        int32_t shape;
        int32_t nullCode;  // the same call with a null pointer
    };
    // The null-pointer calls run while this table is being built, before the loop starts. Each one
    // uses a valid model and a matching shape and nulls a single pointer, so that pointer is the
    // only ground for refusal.
    const std::vector<Call> calls = {
        {"set prism", [&](int32_t m, int32_t s) { return Vxi_SetPoleParameter(m, s, &one, 5, 1); }, pole,
         Vxi_SetPoleParameter(model, pole, nullptr, 5, 1)},
        {"get prism", [&](int32_t m, int32_t s) { return Vxi_GetPoleParameter(m, s, &f[0], &i[0], &i[1]); }, pole,
         Vxi_GetPoleParameter(model, pole, nullptr, &i[0], &i[1])},
        {"set ring", [&](int32_t m, int32_t s) { return Vxi_SetRingParameter(m, s, &one, 4, 4, &a, &b, &a, &b, 1); },
         ring, Vxi_SetRingParameter(model, ring, &one, 4, 4, &a, nullptr, &a, &b, 1)},
        {"get ring",
         [&](int32_t m, int32_t s) {
             return Vxi_GetRingParameter(m, s, &f[0], &i[0], &i[1], &f[1], &f[2], &f[3], &f[4], &i[2]);
         },
         ring, Vxi_GetRingParameter(model, ring, &f[0], &i[0], &i[1], &f[1], &f[2], &f[3], &f[4], nullptr)},
        {"set wall", [&](int32_t m, int32_t s) { return Vxi_SetWallParameter(m, s, 1, &one, &one, &a, &a, 1, 1); },
         wall, Vxi_SetWallParameter(model, wall, 1, &one, &one, nullptr, &a, 1, 1)},
        {"get wall",
         [&](int32_t m, int32_t s) {
             return Vxi_GetWallParameter(m, s, &i[0], &f[0], &f[1], &f[2], &f[3], &i[1], &i[2]);
         },
         wall, Vxi_GetWallParameter(model, wall, &i[0], &f[0], &f[1], &f[2], nullptr, &i[1], &i[2])},
        {"set roof", [&](int32_t m, int32_t s) { return Vxi_SetRoofParameter(m, s, 1, &one, &one, &one, 1); }, roof,
         Vxi_SetRoofParameter(model, roof, 1, &one, &one, nullptr, 1)},
        {"get roof", [&](int32_t m, int32_t s) { return Vxi_GetRoofParameter(m, s, &i[0], &f[0], &f[1], &f[2], &i[1]); },
         roof, Vxi_GetRoofParameter(model, roof, &i[0], nullptr, &f[1], &f[2], &i[1])},
    };
    for (const Call& c : calls) {
        EXPECT_EQ(c.nullCode, VXE_BAD_POSITION) << c.what << " with a null pointer";
        struct Bad {
            int32_t model, shape, code;
        };
        // A bad model index has its own code, while a shape index out of range gives the same code
        // as a null pointer. The box is a live shape whose kind fits none of the eight calls,
        // which leads to VXE_BAD_KIND.
        for (const Bad& bad : {Bad{model + 7, c.shape, VXE_BAD_INDEX}, Bad{-1, c.shape, VXE_BAD_INDEX},
                               Bad{model, 99, VXE_BAD_POSITION}, Bad{model, -1, VXE_BAD_POSITION},
                               Bad{model, box, VXE_BAD_KIND}}) {
            // Reset before each call, since an equal code left by the previous refusal would
            // otherwise satisfy the check below.
            g_lastErrorCode = 0;
            EXPECT_EQ(c.call(bad.model, bad.shape), bad.code) << c.what << " " << bad.model << " " << bad.shape;
            EXPECT_EQ(g_lastErrorCode, bad.code) << c.what;
        }
    }
    // Nothing was stored by the refused calls, nothing marked.
    for (int32_t s : {pole, ring, wall, roof}) EXPECT_EQ(Mark(s), 0) << s;
    // The refused prism setters carried 5 sides and caps 1, so reading back 8 and 0 shows that the
    // defaults survived.
    float ratio = 0;
    int32_t sides = 0, caps = 0;
    ASSERT_EQ(Vxi_GetPoleParameter(model, pole, &ratio, &sides, &caps), 0);
    EXPECT_EQ(sides, 8);
    EXPECT_EQ(caps, 0);
    // Each kind answers for its own shapes only.
    g_lastErrorCode = 0;
    // Unlike the box, the ring has parameter exports of its own, and the prism's getter must still
    // refuse it.
    EXPECT_EQ(Vxi_GetPoleParameter(model, ring, &ratio, &sides, &caps), VXE_BAD_KIND);
}

}  // namespace
