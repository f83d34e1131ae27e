#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "geometry/handle_frame.h"
#include "geometry/intersect.h"
#include "base/gl_layer.h"
#include "base/state.h"
#include "base/boundary.h"
#include "scene/hit_list.h"
#include "scene/model.h"
#include "scene/model_index.h"
#include "scene/parts.h"
#include "scene/parts_index.h"
#include "scene/select.h"
#include "support/box_scene.h"
#include "vxeng_api.h"

using namespace vx;
using box_scene::AddBox;
using box_scene::ChildParts;
using box_scene::ModelOf;

namespace {

void Quiet(const char*, const char*, void*) {}

// The seven values of a pick, with a marker the engine must leave alone
// when nothing is hit.
struct Out {
    int32_t parts = -77, model = -77, shape = -77, face = -77, sub1 = -77, sub2 = -77;
    float distance = -77.0f;
};

const float kDown[3] = {0, 0, -1};

int32_t Select(int32_t parts, const float* origin, const float* direction, int32_t mask, Out& o) {
    return Vxi_Select(parts, origin, direction, mask, &o.parts, &o.model, &o.shape, &o.face, &o.sub1, &o.sub2,
                      &o.distance);
}

class Pick : public ::testing::Test {
protected:
    void SetUp() override {
        Vxi_SetMessageHandler(Quiet, nullptr);
        ASSERT_EQ(Vxi_Initialize(), 0);
        gl::InstallRecordingBackend();
    }
    void TearDown() override {
        Vxi_Terminate();
        g_modelSeams = ModelSeams();
        g_partsSeams.sensorCreate = nullptr;
        g_partsSeams.sensorDestroy = nullptr;
        g_partsSeams.sensorSet = nullptr;
        g_partsSeams.sensorGet = nullptr;
        gl::InstallRealBackend();
        Vxi_SetMessageHandler(nullptr, nullptr);
    }
};

TEST(HitList, KeepsHitsInOrderAndWrapsBothWays) {
    Vxc_HitList list;
    EXPECT_EQ(list.next(), nullptr);
    EXPECT_EQ(list.previous(), nullptr);
    // Found at 5, 2, 9, then a second hit at 5.
    for (auto [tag, d] : {std::pair{0, 5.0f}, {1, 2.0f}, {2, 9.0f}, {3, 5.0f}}) list.insert(tag, 0, 0, 0, 0, 0, d);
    ASSERT_EQ(list.count(), 4);
    std::vector<int32_t> order;
    for (const Vxc_HitNode* n = list.head(); n; n = n->next) order.push_back(n->parts);
    EXPECT_EQ(order, (std::vector<int32_t>{1, 0, 3, 2}));  // equal distances: the earlier first
    EXPECT_EQ(list.cursor()->parts, 1);
    std::vector<int32_t> forward;
    for (int i = 0; i < 4; ++i) forward.push_back(list.next()->parts);
    EXPECT_EQ(forward, (std::vector<int32_t>{0, 3, 2, 1}));
    EXPECT_EQ(list.previous()->parts, 2);  // from the nearest to the farthest
    list.clear();
    EXPECT_EQ(list.count(), 0);
    EXPECT_EQ(list.head(), nullptr);
}

TEST_F(Pick, SortedHitsThroughTheExports) {
    // Three slabs under a downward ray, found in the order 5, 2, 9.
    int32_t m = ModelOf(0);
    AddBox(m, {0, 0, 4.75f}, {2, 2, 0.5f});  // top at 5 below the origin at 10
    AddBox(m, {0, 0, 7.75f}, {2, 2, 0.5f});  // top at 2
    AddBox(m, {0, 0, 0.75f}, {2, 2, 0.5f});  // top at 9
    const float origin[3] = {0.25f, 0.125f, 10};
    Out o;
    ASSERT_EQ(Select(0, origin, kDown, 0, o), 0);
    EXPECT_EQ(g_lastErrorCode, 0);
    EXPECT_EQ(o.parts, 0);
    EXPECT_EQ(o.model, m);
    EXPECT_EQ(o.shape, 1);
    EXPECT_NEAR(o.distance, 2.0f, 1e-5);
    ASSERT_EQ(Vxi_SelectNum(), 6);  // top and bottom of each slab
    const float expected[6] = {2.5f, 5, 5.5f, 9, 9.5f, 2};
    for (float d : expected) {
        Out n;
        ASSERT_EQ(Vxi_NextSelection(&n.parts, &n.model, &n.shape, &n.face, &n.sub1, &n.sub2, &n.distance), 0);
        EXPECT_NEAR(n.distance, d, 1e-5);
    }
    Out p;
    ASSERT_EQ(Vxi_PrevSelection(&p.parts, &p.model, &p.shape, &p.face, &p.sub1, &p.sub2, &p.distance), 0);
    EXPECT_NEAR(p.distance, 9.5f, 1e-5);
    EXPECT_EQ(p.shape, 2);

    // Nothing hit: -1, outputs untouched, the list empty.
    const float aside[3] = {5, 5, 10};
    Out none;
    EXPECT_EQ(Select(0, aside, kDown, 0, none), -1);
    EXPECT_EQ(g_lastErrorCode, 0);
    EXPECT_EQ(none.parts, -77);
    EXPECT_EQ(none.distance, -77.0f);
    EXPECT_EQ(Vxi_SelectNum(), 0);
    EXPECT_EQ(Vxi_NextSelection(&none.parts, &none.model, &none.shape, &none.face, &none.sub1, &none.sub2,
                                &none.distance),
              -1);
    EXPECT_EQ(g_lastErrorCode, -1);
    EXPECT_EQ(none.parts, -77);

    // A bad parts index keeps the previous list.
    ASSERT_EQ(Select(0, origin, kDown, 0, o), 0);
    EXPECT_EQ(Select(999, origin, kDown, 0, o), -2);
    EXPECT_EQ(g_lastErrorCode, -2);
    EXPECT_EQ(Vxi_SelectNum(), 6);
}

// A box of edge 1 at (6, 0, 0.5) in the parts' own coordinates, placed by
// the offset; the ray from above the place where it is drawn hits it, the
// ray above where it would stand without the offset does not.
struct PlacedCase {
    const char* what;
    Vec3 position, rotation, size;
    Vec3 drawnTop;      // top centre of the box in the root's coordinates
    float dropToTop;    // from z = 20
};

TEST_F(Pick, PartsAreHitWhereTheirOffsetDrawsThem) {
    const PlacedCase cases[] = {
        {"moved", {-6, 3, 1}, {0, 0, 0}, {1, 1, 1}, {0, 3, 2}, 18},
        {"turned about z", {0, 0, 0}, {0, 0, 90}, {1, 1, 1}, {0, 6, 1}, 19},
        {"scaled", {0, 0, 0}, {0, 0, 0}, {2, 2, 3}, {12, 0, 3}, 17},
        {"turned and scaled", {1, 0, 0}, {0, 0, 180}, {0.5f, 0.5f, 2}, {-2, 0, 2}, 18},
    };
    for (const PlacedCase& c : cases) {
        int32_t parts = ChildParts(0, c.position, c.rotation, c.size);
        int32_t m = ModelOf(parts);
        int32_t s = AddBox(m, {6, 0, 0.5f}, {1, 1, 1});
        const float above[3] = {c.drawnTop.x, c.drawnTop.y, 20};
        Out o;
        ASSERT_EQ(Select(0, above, kDown, 0, o), 0) << c.what;
        EXPECT_EQ(o.parts, parts) << c.what;
        EXPECT_EQ(o.model, m) << c.what;
        EXPECT_EQ(o.shape, s) << c.what;
        EXPECT_NEAR(o.distance, c.dropToTop, 1e-4) << c.what;
        const float undrawn[3] = {6, 0, 20};
        EXPECT_EQ(Select(0, undrawn, kDown, 0, o), -1) << c.what;
        Vxi_DeleteParts(parts);
    }
}

TEST_F(Pick, PartsDisplacedByAnActionAreHitWhereDrawn) {
    static int token = 0;
    g_modelSeams.actionCreate = [] { return reinterpret_cast<Vxc_Action*>(&token); };
    g_modelSeams.actionDestroy = [](Vxc_Action*) {};
    g_modelSeams.actionEvaluate = [](Vxc_Action*, double, int32_t state, Vxc_Offset& o) {
        o.setPosition(0, 5, 0);
        o.setSize(1, 1, 2);
        return state;
    };
    int32_t parts = ChildParts(0, {3, 0, 0});
    int32_t m = ModelOf(parts);
    AddBox(m, {0, 0, 0.5f}, {1, 1, 1});
    ASSERT_NE(ModelAt(m)->newAction(), nullptr);
    PartsAt(parts)->setActionState(kActionForward);
    PartsAt(0)->draw(0);  // the drawing evaluates the action
    ASSERT_NE(PartsAt(parts)->actionOffset(), nullptr);

    const float drawn[3] = {3, 5, 20}, undisplaced[3] = {3, 0, 20};
    Out o;
    ASSERT_EQ(Select(0, drawn, kDown, 0, o), 0);
    EXPECT_EQ(o.parts, parts);
    EXPECT_NEAR(o.distance, 18.0f, 1e-4);  // the action doubles the height
    EXPECT_EQ(Select(0, undisplaced, kDown, 0, o), -1);

    // Content mask 38 (attribute, action, routes): the root's own model
    // holds none of them and is skipped; the child's subtree is searched.
    int32_t rootModel = ModelOf(0);
    AddBox(rootModel, {3, 5, 5}, {1, 1, 1});
    PartsAt(0)->contentFlags(1);
    ASSERT_EQ(Select(0, drawn, kDown, 38, o), 0);
    EXPECT_EQ(o.parts, parts);
    ASSERT_EQ(Select(0, drawn, kDown, 0, o), 0);
    EXPECT_EQ(o.model, rootModel);
    // A parts without any of the bits refuses without a search.
    int32_t plain = ChildParts(0);
    AddBox(ModelOf(plain), {3, 5, 8}, {1, 1, 1});
    PartsAt(0)->contentFlags(1);
    EXPECT_EQ(Select(plain, drawn, kDown, 38, o), -1);
    EXPECT_EQ(Vxi_SelectNum(), 0);
}

TEST_F(Pick, HiddenPartsAreNotHit) {
    int32_t parts = ChildParts(0);
    AddBox(ModelOf(parts), {0, 0, 0.5f}, {1, 1, 1});
    const float above[3] = {0, 0, 20};
    Out o;
    ASSERT_EQ(Vxi_SetPartsDisp(parts, 0), 0);
    for (int32_t mode : {0, 1}) {
        EngineState.partsDisplayMode = mode;
        EXPECT_EQ(Select(0, above, kDown, 0, o), 0) << "mode " << mode;
    }
    EngineState.partsDisplayMode = 2;
    EXPECT_EQ(Select(0, above, kDown, 0, o), -1);
    EXPECT_EQ(Select(parts, above, kDown, 0, o), -1);  // nor as the start
    ASSERT_EQ(Vxi_SetPartsDisp(parts, 1), 0);
    EXPECT_EQ(Select(0, above, kDown, 0, o), 0);
}

TEST_F(Pick, WithinWithoutAndWithoutShapeChooseWhatIsSearched) {
    // The root's own model: a high box A (shape 0) and a lower B (shape 1).
    // Child c1 a box at 3, child c2 a box at 2, grandchild g (below c1) at 4.
    int32_t rm = ModelOf(0);
    AddBox(rm, {0, 0, 9.5f}, {1, 1, 1});
    AddBox(rm, {0, 0, 1.5f}, {1, 1, 1});
    int32_t c1 = ChildParts(0), c2 = ChildParts(0), g = ChildParts(c1);
    AddBox(ModelOf(c1), {0, 0, 5.5f}, {1, 1, 1});
    AddBox(ModelOf(c2), {0, 0, 7.5f}, {1, 1, 1});
    AddBox(ModelOf(g), {0, 0, 8.5f}, {1, 1, 1});
    const float above[3] = {0.125f, 0.25f, 20}, down[3] = {0, 0, -1};
    struct Case {
        const char* what;
        int (*call)(int32_t, const float*, const float*, Out&);
        int32_t argument;
        int32_t parts, shape;  // of the nearest hit
    };
    const Case cases[] = {
        {"within c1", [](int32_t p, const float* o, const float* d, Out& r) {
             return Vxi_SelectWithin(p, o, d, 0, &r.parts, &r.model, &r.shape, &r.face, &r.sub1, &r.sub2, &r.distance);
         }, c1, 0, 0},
        {"without the root's model A", [](int32_t p, const float* o, const float* d, Out& r) {
             return Vxi_SelectWithoutShape(p, 0, o, d, 0, &r.parts, &r.model, &r.shape, &r.face, &r.sub1, &r.sub2,
                                           &r.distance);
         }, rm, g, 0},
        {"without c1", [](int32_t p, const float* o, const float* d, Out& r) {
             return Vxi_SelectWithout(p, o, d, 0, &r.parts, &r.model, &r.shape, &r.face, &r.sub1, &r.sub2,
                                      &r.distance);
         }, c1, 0, 0},
    };
    for (const Case& c : cases) {
        Out r;
        ASSERT_EQ(c.call(c.argument, above, down, r), 0) << c.what;
        EXPECT_EQ(r.parts, c.parts) << c.what;
        EXPECT_EQ(r.shape, c.shape) << c.what;
    }
    // Within a grandchild: only the root's own model (both faces of A and B).
    Out r;
    ASSERT_EQ(Vxi_SelectWithin(g, above, down, 0, &r.parts, &r.model, &r.shape, &r.face, &r.sub1, &r.sub2,
                               &r.distance), 0);
    EXPECT_EQ(Vxi_SelectNum(), 4);
    // Without c1 the hits are those of the root's model and c2.
    ASSERT_EQ(Vxi_SelectWithout(c1, above, down, 0, &r.parts, &r.model, &r.shape, &r.face, &r.sub1, &r.sub2,
                                &r.distance), 0);
    EXPECT_EQ(Vxi_SelectNum(), 6);
    // A model shown by a child is not the current parts' model: nothing skipped.
    int32_t c1Model = Vxi_GetPartsModelIndex(c1);
    ASSERT_EQ(Vxi_SelectWithoutShape(c1Model, 0, above, down, 0, &r.parts, &r.model, &r.shape, &r.face, &r.sub1,
                                     &r.sub2, &r.distance), 0);
    EXPECT_EQ(Vxi_SelectNum(), 10);
}

TEST_F(Pick, HandlesArePickedApartFromTheHitList) {
    int32_t m = ModelOf(0);
    AddBox(m, {0, 0, 0}, {1, 1, 1});
    const float above[3] = {0.25f, 0.25f, 20};
    Out o;
    ASSERT_EQ(Select(0, above, kDown, 0, o), 0);
    ASSERT_EQ(Vxi_SelectNum(), 2);

    // The handle frame of a box 2 x 2 x 2 about (10, 0, 0) in the top window.
    EngineState.currentWindow = 2;
    for (float& v : EngineState.virtualWidth) v = 2.0f;
    for (float& v : EngineState.virtualHeight) v = 2.0f;
    EngineState.orthoScale = 1.0f;
    EngineState.handleControl = 0x777;
    CalcHandleFrameForBox({10, 0, 0}, {2, 2, 2});
    struct Case {
        Vec3 origin;
        int32_t kinds;
        int32_t rc, kind, index;
    };
    const Case cases[] = {
        {{10, 0, 20}, 0, 0, kHandleCentre, 0},
        {{11, 0, 20}, 0, 0, kHandleResize, 1},    // the +x face centre
        {{10.5f, 0, 20}, 1, 0, kHandleInside, 0},  // centre only: inside the box
        {{10.6f, 0.6f, 20}, 0, 0, kHandleInside, 0},
        {{30, 0, 20}, 0, -1, -9, -9},
    };
    for (const Case& c : cases) {
        const float origin[3] = {c.origin.x, c.origin.y, c.origin.z};
        int32_t kind = -9, index = -9;
        EXPECT_EQ(Vxi_SelectHandle(origin, kDown, c.kinds, &kind, &index), c.rc);
        EXPECT_EQ(kind, c.kind) << c.origin.x << " kinds " << c.kinds;
        EXPECT_EQ(index, c.index) << c.origin.x << " kinds " << c.kinds;
    }
    EXPECT_EQ(Vxi_SelectNum(), 2);
    float lo[3], hi[3], r0[3], r1[3], r2[3];
    ASSERT_EQ(Vxi_GetHandleInfo(lo, hi, r0, r1, r2), 0);
    EXPECT_FLOAT_EQ(lo[0], -0.5f);
    EXPECT_FLOAT_EQ(hi[2], 0.5f);
    EXPECT_FLOAT_EQ(r0[0], 1.0f);
    EXPECT_FLOAT_EQ(r2[2], 1.0f);
}

// Sensors are kept as opaque handles of the parts nodes.
struct FakeSensor {
    Vec3 centre, size;
};

TEST_F(Pick, SensorBoxesOfTheCurrentParts) {
    g_partsSeams.sensorCreate = [] { return reinterpret_cast<Vxc_Sensor*>(new FakeSensor{}); };
    g_partsSeams.sensorDestroy = [](Vxc_Sensor* s) { delete reinterpret_cast<FakeSensor*>(s); };
    g_partsSeams.sensorSet = [](Vxc_Sensor* s, const char*, const Vec3& c, const Vec3& z, int32_t, int32_t) {
        *reinterpret_cast<FakeSensor*>(s) = {c, z};
    };
    g_partsSeams.sensorGet = [](const Vxc_Sensor* s, std::string& name, Vec3& c, Vec3& z, int32_t& kind,
                                int32_t& target) {
        const FakeSensor* f = reinterpret_cast<const FakeSensor*>(s);
        name.clear();
        c = f->centre;
        z = f->size;
        kind = 1;
        target = -1;
    };
    Vxc_Parts* root = PartsAt(0);
    root->setSensor(0, "far", {0, 0, 0}, {2, 2, 2}, 1, -1);
    root->setSensor(1, "near", {0, 0, 5}, {2, 2, 2}, 1, -1);
    root->setSensor(2, "aside", {9, 0, 5}, {2, 2, 2}, 1, -1);
    const float above[3] = {0.25f, 0, 20};
    int32_t sensor = -9;
    ASSERT_EQ(Vxi_SelectSensor(above, kDown, &sensor), 0);
    EXPECT_EQ(sensor, 1);
    EXPECT_EQ(Vxi_SelectNum(), 2);
    Out o;
    ASSERT_EQ(Vxi_NextSelection(&o.parts, &o.model, &o.shape, &o.face, &o.sub1, &o.sub2, &o.distance), 0);
    EXPECT_EQ(o.parts, 0);  // the sensor's index
    EXPECT_NEAR(o.distance, 19.0f, 1e-5);
    const float nowhere[3] = {50, 50, 20};
    EXPECT_EQ(Vxi_SelectSensor(nowhere, kDown, &sensor), -1);
    EXPECT_EQ(sensor, -1);
    EXPECT_EQ(g_lastErrorCode, 0);
}

// The bounding-box tests only save work: on a random scene every ray gives
// the same result and the same hit list with and without them.
TEST_F(Pick, PruningKeepsEveryHit) {
    box_scene::BuildTown(4, 6, 7);
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> u(-5.0f, 45.0f);
    auto run = [&](bool prune, std::vector<std::vector<float>>& log) {
        g_pickBoundsTests = prune;
        std::mt19937 r = rng;
        for (int i = 0; i < 200; ++i) {
            const float origin[3] = {u(r), u(r), 0.1f + std::abs(u(r)) * 0.1f};
            const float direction[3] = {u(r), u(r), u(r) * 0.2f};
            Out o;
            int32_t rc = Select(0, origin, direction, 0, o);
            std::vector<float> row{float(rc), float(o.parts), float(o.shape), float(o.face), o.distance};
            for (int32_t n = Vxi_SelectNum(); n > 0; --n) {
                Out h;
                Vxi_NextSelection(&h.parts, &h.model, &h.shape, &h.face, &h.sub1, &h.sub2, &h.distance);
                row.insert(row.end(), {float(h.parts), float(h.shape), float(h.face), h.distance});
            }
            log.push_back(row);
        }
        g_pickBoundsTests = true;
    };
    std::vector<std::vector<float>> pruned, full;
    run(true, pruned);
    run(false, full);
    EXPECT_EQ(pruned, full);
    std::size_t hits = 0;
    for (const auto& row : pruned) hits += row[0] == 0.0f ? 1 : 0;
    EXPECT_GT(hits, 50u);  // the rays meet the scene
}

// The quick rejection in front of the box test never changes its answer:
// random rays, rays aimed at corners, edge midpoints and face centres (the
// grazing cases), flat boxes, origins inside or on a face, far origins.
TEST(BoxTest, QuickRejectionAgreesWithTheExactTest) {
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    int32_t hits = 0, total = 0;
    for (int i = 0; i < 20000; ++i) {
        const float far = (i % 4 == 0) ? 1e4f : 1.0f;
        Vec3 lo{u(rng) * far, u(rng) * far, u(rng) * far};
        Vec3 size{std::abs(u(rng)) * 3, std::abs(u(rng)) * 3, i % 5 == 0 ? 0.0f : std::abs(u(rng)) * 3};
        Vec3 hi = lo + size;
        Vec3 origin = lo + Vec3{u(rng) * 8, u(rng) * 8, u(rng) * 8};
        if (i % 7 == 0) origin = Vec3Midpoint(lo, hi);                 // inside
        if (i % 11 == 0) origin.z = hi.z;                              // in the plane of a face
        // Aimed at a corner, an edge midpoint, a face centre or anywhere.
        const int c = i % 8;
        Vec3 corner{(c & 1) ? hi.x : lo.x, (c & 2) ? hi.y : lo.y, (c & 4) ? hi.z : lo.z};
        Vec3 aims[4] = {corner, Vec3Midpoint(corner, Vec3{hi.x, lo.y, lo.z}),
                        Vec3Midpoint(lo, hi) + Vec3{size.x / 2, 0, 0}, origin + Vec3{u(rng), u(rng), u(rng)}};
        Vec3 direction = aims[(i / 8) % 4] - origin;
        if (i % 13 == 0) direction = -direction;  // pointing away
        float a = -1.0f, b = -1.0f;
        const int quick = RayHitBox(origin, direction, lo, hi, a);
        const int exact = RayHitBoxExact(origin, direction, lo, hi, b);
        ASSERT_EQ(quick, exact) << i;
        ASSERT_EQ(a, b) << i;
        hits += exact;
        ++total;
    }
    EXPECT_GT(hits, total / 5);
    EXPECT_LT(hits, total);
}

}  // namespace
