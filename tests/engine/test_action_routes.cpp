/*
 * Tests action routes, the directed links from one parts to others, through the exports and
 * through saved files. Each test builds parts under the root 0 of a freshly initialized engine,
 * edits their routes and reads them back in list order. The file tests save such a tree,
 * initialize the engine again so that nothing in memory is left, and load it. They then look the
 * parts up by child position, since the indices held from before the save belong to the old scene.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/keyed_file.h"
#include "render/color_index.h"
#include "scene/action.h"
#include "scene/action_routes.h"
#include "scene/attribute.h"
#include "scene/attribute_index.h"
#include "base/boundary.h"
#include "scene/model.h"
#include "scene/model_index.h"
#include "scene/parts.h"
#include "scene/parts_index.h"
#include "support/scene_stream.h"
#include "support/temp_dir.h"
#include "vxeng_api.h"

using namespace vx;

namespace {

void Quiet(const char*, const char*, void*) {}

class Routes : public ::testing::Test {
protected:
    // The handler goes in before the engine starts, so messages from the start itself are
    // swallowed too.
    void SetUp() override {
        Vxi_SetMessageHandler(Quiet, nullptr);
        ASSERT_EQ(Vxi_Initialize(), 0);
    }
    void TearDown() override {
        Vxi_Terminate();
        Vxi_SetMessageHandler(nullptr, nullptr);
    }
    static std::vector<int32_t> Targets(int32_t parts) {
        // Keeps the order of the list, so the comparisons check the order of the targets as well
        // as which they are.
        std::vector<int32_t> t;
        for (int32_t i = 0; i < Vxi_GetActionRouteNum(parts); ++i) t.push_back(Vxi_GetActionRoute(parts, i));
        return t;
    }
};

TEST_F(Routes, ListEditing) {
    int32_t a = Vxi_CreateChildParts(0), b = Vxi_CreateChildParts(0), c = Vxi_CreateChildParts(0),
            d = Vxi_CreateChildParts(0);
    // The answer is the number of routes after the call, which is why adding b a second time gives
    // 1 again.
    EXPECT_EQ(Vxi_addActionRoute(a, b), 1);
    EXPECT_EQ(Vxi_addActionRoute(a, b), 1);  // listed already
    EXPECT_EQ(Vxi_addActionRoute(a, c), 2);
    EXPECT_EQ(Vxi_addActionRoute(a, d), 3);
    EXPECT_EQ(Vxi_delActionRouteByIndex(a, a), 3);  // not a target: nothing changes
    // Takes c out of {b, c, d} and answers the count that is left.
    EXPECT_EQ(Vxi_delActionRouteByPosition(a, 1), 2);
    EXPECT_EQ(Targets(a), (std::vector<int32_t>{b, d}));
    // Two targets remain, at positions 0 and 1, so position 2 is just past the end.
    EXPECT_EQ(Vxi_delActionRouteByPosition(a, 2), -1);
    EXPECT_EQ(g_lastErrorCode, -1);
    EXPECT_EQ(Vxi_GetActionRoute(a, -1), -1);
    EXPECT_EQ(Vxi_delActionRouteByIndex(a, b), 1);
    EXPECT_EQ(Vxi_clearActionRoute(a), 0);
    EXPECT_EQ(Vxi_GetActionRouteNum(a), 0);
    // The failed calls above left -1 here; the successful ones since have put it back to 0.
    EXPECT_EQ(g_lastErrorCode, 0);
    EXPECT_EQ(Vxi_addActionRoute(a, 99), VXE_BAD_INDEX);
    EXPECT_EQ(Vxi_addActionRoute(99, a), VXE_BAD_INDEX);
    EXPECT_EQ(Vxi_GetActionRouteNum(99), VXE_BAD_INDEX);
}

TEST_F(Routes, LoopsAreFoundAndRefused) {
    int32_t a = Vxi_CreateChildParts(0), b = Vxi_CreateChildParts(0), c = Vxi_CreateChildParts(0);
    ASSERT_EQ(Vxi_addActionRoute(b, c), 1);
    ASSERT_EQ(Vxi_addActionRoute(c, a), 1);
    // A route x -> y closes a loop when y is x or when x can be reached from y. With b -> c -> a
    // in place, (a, b) gives 1 because b leads on to a, while (b, a) gives 0 because a has no
    // routes. The check takes a pair that is not yet a route and adds nothing.
    struct {
        int32_t x, y, loop;
    } const cases[] = {{a, a, 1}, {a, b, 1}, {a, c, 1}, {b, a, 0}, {c, b, 1}, {b, c, 0}};
    for (const auto& k : cases) EXPECT_EQ(Vxi_checkLoopActionRoute(k.x, k.y), k.loop) << k.x << " " << k.y;
    EXPECT_EQ(Vxi_checkLoopActionRoute(a, 99), VXE_BAD_INDEX);

    // a -> b would close the loop a -> b -> c -> a; a route to itself too.
    EXPECT_EQ(Vxi_addActionRoute(a, b), VXE_BAD_INDEX);
    EXPECT_EQ(Vxi_addActionRoute(a, a), VXE_BAD_INDEX);
    EXPECT_EQ(Vxi_GetActionRouteNum(a), 0);
    EXPECT_EQ(Vxi_addActionRoute(b, a), 2);  // a second path, no loop
}

TEST_F(Routes, DeletingAPartsRemovesTheRoutesToIt) {
    // c lies below b, so the routes to c have to go although only b is named in the delete call.
    int32_t a = Vxi_CreateChildParts(0), b = Vxi_CreateChildParts(0), c = Vxi_CreateChildParts(b);
    int32_t d = Vxi_CreateChildParts(0);
    ASSERT_EQ(Vxi_addActionRoute(a, c), 1);
    ASSERT_EQ(Vxi_addActionRoute(a, d), 2);
    ASSERT_EQ(Vxi_addActionRoute(d, c), 1);
    ASSERT_EQ(Vxi_DeleteParts(b), 0);  // c goes with its parent
    EXPECT_EQ(Targets(a), std::vector<int32_t>{d});
    EXPECT_EQ(Vxi_GetActionRouteNum(d), 0);
    // A new parts in the freed slot is no target.
    int32_t again = Vxi_CreateChildParts(0);
    // An old index left in the list would now lead to the new parts.
    EXPECT_EQ(Targets(a), std::vector<int32_t>{d});
    EXPECT_EQ(Vxi_checkLoopActionRoute(a, again), 0);
}

// ---- records of a parts tree ---------------------------------------------------------

class RouteFile : public Routes {
protected:
    static int32_t Save(const std::string& path, int32_t version) { return SaveTree(path, version); }
    static int32_t Load(const std::string& path, int32_t version) {
        // Routes are resolved from the root only after the whole tree has loaded without error,
        // when the parts they lead to exist.
        int32_t rc = LoadTree(path, version);
        if (rc >= 0) ResolveLoadedRoutes(0);
        return rc;
    }
    // A model with a flagged attribute and a two-key action with a sound.
    static int32_t FurnishedModel(const char* text) {
        int32_t m = Vxi_CreateModel(), a = Vxi_CreateAttribute();
        EXPECT_EQ(Vxi_AddAttribute(m, a), 0);
        EXPECT_EQ(Vxi_SetAttribute(a, text, 1), 0);
        EXPECT_EQ(Vxi_SetObject(a, 0, "manual.pdf"), 0);
        EXPECT_EQ(Vxi_CreateNewAction(m), 0);
        EXPECT_EQ(Vxi_SetActionNum(m, 2), 0);
        const float t = 3, pos[3] = {0, 0, 1}, rot[3] = {0, 0, 45}, size[3] = {1, 1, 1};
        // Only the second key is set; the first stays as the action made it.
        EXPECT_EQ(Vxi_SetActionOffset(m, 1, &t, pos, rot, size), 0);
        EXPECT_EQ(Vxi_SetActionType(m, 2, 0), 0);
        EXPECT_EQ(Vxi_SetSound(m, 1, 1, "bell.wav"), 0);
        return m;
    }

    TempDir dir;
};

TEST_F(RouteFile, AttributesActionsAndRoutesRoundTripByteExact) {
    for (int32_t version : {10, 8}) {
        SCOPED_TRACE(version);
        // Each version starts from an empty scene; otherwise the second pass would find the parts
        // of the first and the child count of 2 would fail.
        ASSERT_EQ(Vxi_Initialize(), 0);
        int32_t door = FurnishedModel("door"), lamp = FurnishedModel("lamp");
        // p3 is a child of p1 and shows the same model, so the file holds a shared model and
        // routes both to a child and across branches.
        int32_t p1 = Vxi_CreateChildParts(0), p2 = Vxi_CreateChildParts(0), p3 = Vxi_CreateChildParts(p1);
        ASSERT_EQ(Vxi_AddModel(p1, door), 0);
        ASSERT_EQ(Vxi_AddModel(p2, lamp), 0);
        ASSERT_EQ(Vxi_AddModel(p3, door), 0);
        ASSERT_EQ(Vxi_addActionRoute(p1, p2), 1);
        ASSERT_EQ(Vxi_addActionRoute(p1, p3), 2);
        ASSERT_EQ(Vxi_addActionRoute(p2, p3), 1);
        const std::string first = dir / "a.vxs", second = dir / "b.vxs";
        ASSERT_EQ(Save(first, version), 0);

        ASSERT_EQ(Vxi_Initialize(), 0);
        ASSERT_EQ(Load(first, version), 0);
        ASSERT_EQ(PartsAt(0)->childCount(), 2);
        int32_t q1 = PartsAt(0)->child(0), q2 = PartsAt(0)->child(1), q3 = PartsAt(q1)->child(0);
        EXPECT_EQ(Targets(q1), (std::vector<int32_t>{q2, q3}));
        EXPECT_EQ(Targets(q2), std::vector<int32_t>{q3});
        int32_t m = Vxi_GetPartsModelIndex(q3);
        // The model shown by two parts must come back as one shared model, not as two equal
        // copies.
        EXPECT_EQ(m, Vxi_GetPartsModelIndex(q1));
        char* text = nullptr;
        int32_t flag = 0;
        EXPECT_EQ(Vxi_GetAttribute(Vxi_GetAttributeIndex(m), &text, &flag), Vxi_GetAttributeIndex(m));
        EXPECT_STREQ(text, "door");
        Vxi_FreeString(text);
        EXPECT_EQ(Vxi_GetActionNum(m), 2);
        int32_t type = 0;
        // Starts at 1 so that the 0 expected below must have been written by the call.
        int16_t repeat = 1;
        EXPECT_EQ(Vxi_GetActionType(m, &type, &repeat), 0);
        EXPECT_EQ(type, 2);
        EXPECT_EQ(repeat, 0);

        // Saving what was loaded must give the same bytes, which also covers fields that are not
        // compared one by one above.
        ASSERT_EQ(Save(second, version), 0);
        EXPECT_EQ(ReadWholeFile(second), ReadWholeFile(first));
    }
}

TEST_F(RouteFile, SelfRoutesAndLoopsInAFileAreDropped) {
    int32_t p1 = Vxi_CreateChildParts(0), p2 = Vxi_CreateChildParts(0), p3 = Vxi_CreateChildParts(0);
    // Written as a damaged file would hold them, past the export's checks.
    PartsAt(p1)->addRoute(p1);
    PartsAt(p1)->addRoute(p2);
    PartsAt(p2)->addRoute(p3);
    PartsAt(p3)->addRoute(p1);  // closes p1 -> p2 -> p3 -> p1
    PartsAt(p3)->addRoute(p2);
    const std::string path = dir / "loop.vxs";
    ASSERT_EQ(Save(path, 10), 0);
    ASSERT_EQ(Vxi_Initialize(), 0);
    ASSERT_EQ(Load(path, 10), 0);
    int32_t q1 = PartsAt(0)->child(0), q2 = PartsAt(0)->child(1), q3 = PartsAt(0)->child(2);
    // The route of p1 to itself is dropped. p1 -> p2 and p2 -> p3 stay, and with them in place
    // both routes of p3 would close a loop, so its list ends up empty.
    EXPECT_EQ(Targets(q1), std::vector<int32_t>{q2});
    EXPECT_EQ(Targets(q2), std::vector<int32_t>{q3});
    EXPECT_EQ(Targets(q3), std::vector<int32_t>{});
    for (int32_t p : {q1, q2, q3}) EXPECT_EQ(Vxi_checkLoopActionRoute(p, p), 1);
    // q3 has no routes left and cannot lead back to q1.
    EXPECT_EQ(Vxi_checkLoopActionRoute(q1, q3), 0);
}

}  // namespace
