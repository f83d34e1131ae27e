/*
 * GoogleTest cases for the parts tree: its slot table, the route and sensor lists of a parts, lazy
 * bounds, drawing, actions, copying and the file record. Sensor and model calls pass through
 * g_partsSeams, which the fixture fills with fakes; a test sets what a model answers in g_models
 * and reads back what the engine did from g_events. The fixture makes a fresh 20-slot table for
 * each test, and parts are then built with newParts and AttachParts. File tests number the tree
 * before saving and turn save numbers back into indices after loading. The last test runs chains
 * of 32000 levels on a small thread stack.
 */
#include <gtest/gtest.h>
#include <pthread.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "base/file.h"
#include "base/keyed_file.h"
#include "platform/cp932.h"
#include "base/gl_layer.h"
#include "base/state.h"
#include "render/state_reset.h"
#include "base/boundary.h"
#include "scene/parts.h"
#include "scene/parts_index.h"
#include "support/temp_dir.h"

using namespace vx;

namespace {

// ---- stand-ins for sensors and models -------------------------------------------

struct FakeSensor {
    std::string name;
    Vec3 centre{0, 0, 0}, size{1, 1, 1};
    // A target of -1 names no parts. The inside field holds the last answer of the box test, so
    // that a crossing can be told from merely standing in the box.
    int32_t kind = 1, target = -1, inside = 0;
};
// The pointers passed in come from the fake sensorCreate, which allocates a FakeSensor, so this
// cast only undoes the one made there.
FakeSensor* S(Vxc_Sensor* s) { return reinterpret_cast<FakeSensor*>(s); }
const FakeSensor* S(const Vxc_Sensor* s) { return reinterpret_cast<const FakeSensor*>(s); }

// Models: index -> bounds, action and the state its evaluation answers.
struct FakeModel {
    // Bounds come first so that a test can write FakeModel{lo, hi} and keep the defaults for the
    // remaining fields.
    Vec3 lo{-1, -1, -1}, hi{1, 1, 1};
    int32_t shapes = 1, hasAction = 0, nextState = 1, flags = 0;
};
// Reading an unset index through operator[] adds a default model: a box from -1 to 1, one shape,
// no action. Tests therefore set only what differs.
std::map<int32_t, FakeModel> g_models;
std::vector<std::string> g_events;  // model draws, sounds, releases, in order

// The lambdas capture nothing and reach g_models and g_events as globals, which is why SetUp has
// to clear both between tests.
void InstallFakes() {
    PartsSeams h;
    h.sensorCreate = [] { return reinterpret_cast<Vxc_Sensor*>(new FakeSensor); };
    h.sensorDestroy = [](Vxc_Sensor* s) { delete S(s); };
    // Replaces the whole sensor, so setting one also forgets whether the viewer was inside. A null
    // name is stored as an empty string.
    h.sensorSet = [](Vxc_Sensor* s, const char* name, const Vec3& c, const Vec3& size, int32_t kind, int32_t t) {
        *S(s) = FakeSensor{name ? name : "", c, size, kind, t, 0};
    };
    h.sensorGet = [](const Vxc_Sensor* s, std::string& name, Vec3& c, Vec3& size, int32_t& kind, int32_t& t) {
        name = S(s)->name, c = S(s)->centre, size = S(s)->size, kind = S(s)->kind, t = S(s)->target;
    };
    h.sensorKind = [](const Vxc_Sensor* s) { return S(s)->kind; };
    h.sensorSetKind = [](Vxc_Sensor* s, int32_t k) { S(s)->kind = k; };
    h.sensorTarget = [](const Vxc_Sensor* s) { return S(s)->target; };
    h.sensorSetTarget = [](Vxc_Sensor* s, int32_t t) { S(s)->target = t; };
    h.sensorInside = [](const Vxc_Sensor* s) { return S(s)->inside; };
    h.sensorClearInside = [](Vxc_Sensor* s) { S(s)->inside = 0; };
    // Answers 1 only when the point changes sides, and remembers the new side. Size is the full
    // width and the faces count as inside: centre x 1 with size 0.5 covers 0.75 to 1.25.
    h.sensorCrossed = [](Vxc_Sensor* s, const Vec3& p) {
        FakeSensor& f = *S(s);
        Vec3 d = p - f.centre;
        int32_t in = std::fabs(d.x) <= f.size.x / 2 && std::fabs(d.y) <= f.size.y / 2 && std::fabs(d.z) <= f.size.z / 2;
        if (in == f.inside) return 0;
        f.inside = in;
        return 1;
    };
    // Only name, kind and target are written, so the box does not survive a reload with the fakes.
    // Version 8 leaves out the record markers around the fields.
    h.sensorSave = [](const Vxc_Sensor* s, Vxc_File& f, int32_t v8) {
        if (!v8) f.beginRecord(9);
        f.writeString(S(s)->name);
        f.writeInt32(S(s)->kind);
        f.writeInt32(S(s)->target);
        if (!v8) f.endRecord(9);
        return f.status();
    };
    // Must read the fields in the order sensorSave writes them. The first failing read keeps its
    // code and skips the later reads.
    h.sensorLoad = [](Vxc_Sensor* s, Vxc_File& f) {
        f.syncRecord(1);
        int32_t rc = f.readString(S(s)->name, 64);
        if (rc == 0) rc = f.readInt32(S(s)->kind);
        if (rc == 0) rc = f.readInt32(S(s)->target);
        f.syncRecord(1);
        return rc;
    };
    // The selected suffix is taken from the engine state at the moment of the call, so the event
    // shows whether the flag was up for just this draw.
    h.modelDraw = [](int32_t m, int32_t translucent) {
        g_events.push_back("draw " + std::to_string(m) + (translucent ? " translucent" : "") +
                           (EngineState.drawingSelectedParts ? " selected" : ""));
    };
    h.modelBounds = [](int32_t m, int32_t, Vec3& lo, Vec3& hi) {
        lo = g_models[m].lo, hi = g_models[m].hi;
        return g_models[m].shapes;
    };
    h.modelHasAction = [](int32_t m) { return g_models[m].hasAction; };
    // Every fake action moves by (0, 0, 1) whatever the time; the state it answers is picked by
    // the test through nextState.
    h.modelEvaluateAction = [](int32_t m, double, int32_t, Vxc_Offset& o) {
        o.setPosition(0, 0, 1);
        return g_models[m].nextState;
    };
    h.modelPlayEventSound = [](int32_t m, int32_t e) {
        g_events.push_back("sound " + std::to_string(m) + " " + std::to_string(e));
    };
    h.modelContentFlags = [](int32_t m, int32_t) { return g_models[m].flags; };
    h.modelRelease = [](int32_t m, int32_t p) {
        g_events.push_back("release " + std::to_string(m) + " by " + std::to_string(p));
    };
    // Any mode but 1 answers a different index, 100 higher, so a test can tell a copied model from
    // a shared one: 9 becomes 109.
    h.modelForCopy = [](int32_t m, int32_t, int32_t mode) { return mode == 1 ? m : m + 100; };
    g_partsSeams = h;
}

class Parts : public ::testing::Test {
protected:
    // The fakes go in before the table is made, so sensor or model calls from there on meet them.
    // The event log is cleared last, so nothing logged during the set-up counts in a test.
    void SetUp() override {
        ResetEngineState();
        InstallFakes();
        ASSERT_EQ(CreatePartsTable(20), 0);
        g_models.clear();
        g_events.clear();
    }
    // The table is freed while the fakes are still installed, because the sensors were allocated
    // by the fake sensorCreate and must be deleted by its partner. Some tests install the
    // recording GL backend, so the real one is put back here for all.
    void TearDown() override {
        FreePartsTable();
        g_partsSeams = PartsSeams();
        gl::InstallRealBackend();
    }

    // Dereferences without a check, so the index must name a used slot; PartsAt gives null for a
    // free one.
    static Vxc_Parts& P(int32_t i) { return *PartsAt(i); }
    // A new parts attached under `parent`.
    static int32_t Child(int32_t parent, const char* name = nullptr) {
        int32_t c = g_partsIndex.newParts();
        // These are EXPECT and not ASSERT because a fatal assertion needs a void function, and
        // this one returns the index.
        EXPECT_GE(c, 0);
        EXPECT_EQ(AttachParts(parent, c), c);
        if (name) P(c).setName(name);
        return c;
    }
    // The root counts too, so a fresh table gives 1.
    static int32_t UsedSlots() {
        int32_t n = 0;
        for (int32_t i = 0; i < g_partsIndex.size(); ++i) n += IsPartsIndex(i);
        return n;
    }
    // Parent entries and child lists agree, and every used slot is reachable
    // from the root or is the top of a detached subtree.
    static void ExpectConsistent() {
        for (int32_t i = 0; i < g_partsIndex.size(); ++i) {
            Vxc_Parts* p = PartsAt(i);
            if (!p) {
                // A free slot that kept its old parent would pass that link on to whatever parts
                // takes the slot next.
                EXPECT_EQ(g_partsIndex.parent(i), -1) << "free slot " << i;
                continue;
            }
            EXPECT_EQ(p->ownIndex(), i);
            for (int32_t c : p->children()) {
                ASSERT_TRUE(IsPartsIndex(c)) << "child " << c << " of " << i;
                EXPECT_EQ(g_partsIndex.parent(c), i);
            }
            int32_t parent = g_partsIndex.parent(i);
            if (parent >= 0) {
                ASSERT_TRUE(IsPartsIndex(parent));
                const auto& ch = PartsAt(parent)->children();
                // Exactly 1 catches both a child missing from its parent's list and a child listed
                // twice.
                EXPECT_EQ(std::count(ch.begin(), ch.end(), i), 1) << i << " in " << parent;
            }
        }
    }
};

}  // namespace

// ---- the table --------------------------------------------------------------------

TEST_F(Parts, TableStartsWithTheRootAndGrowsInSteps) {
    EXPECT_EQ(g_partsIndex.size(), 20);
    EXPECT_EQ(UsedSlots(), 1);
    EXPECT_STREQ(P(0).name(), Sjis("ルート").c_str());
    EXPECT_EQ(g_partsIndex.parent(0), -1);
    EXPECT_EQ(EngineState.currentParts, 0);
    // The root is not counted here: with slot 0 alone in use the answer is -1.
    EXPECT_EQ(g_partsIndex.lastUsedIndex(), -1);

    // Slots 1 to 19 fill the table without growing it. The next request finds no free slot, adds a
    // step of 5 and gets index 20 in a table of 25.
    for (int32_t i = 1; i <= 19; ++i) ASSERT_EQ(g_partsIndex.newParts(), i);
    EXPECT_EQ(g_partsIndex.size(), 20);
    EXPECT_EQ(g_partsIndex.newParts(), 20);
    EXPECT_EQ(g_partsIndex.size(), 25);
    EXPECT_STREQ(P(7).name(), Sjis("パーツ階層 7").c_str());
    EXPECT_EQ(g_partsIndex.lastUsedIndex(), 20);

    // Freed slots are taken again lowest first: 3, then 5, and only then 21, the first slot never
    // used.
    g_partsIndex.deleteParts(3);
    g_partsIndex.deleteParts(5);
    EXPECT_FALSE(IsPartsIndex(3));
    EXPECT_EQ(g_partsIndex.newParts(), 3);
    EXPECT_EQ(g_partsIndex.newParts(), 5);
    EXPECT_EQ(g_partsIndex.newParts(), 21);
    // Three ways to be no parts: below the range, equal to the size, and inside the table but
    // free.
    EXPECT_EQ(IsPartsIndex(-1) + IsPartsIndex(25) + IsPartsIndex(24), 0);

    // Save numbers: one growth step for a slot just outside, none further.
    g_partsIndex.setSaveNumber(26, 4);
    // The table had 25 slots; one step of 5 makes 30, which is enough to hold number 26.
    EXPECT_EQ(g_partsIndex.size(), 30);
    EXPECT_EQ(g_partsIndex.saveNumber(26), 4);
    // The two calls together add a single step, 30 to 35. Slot 500 stays outside the table, so
    // asking for its save number gives -1.
    g_partsIndex.setSaveNumber(500, 1);
    g_partsIndex.setSaveNumber(-3, 1);
    EXPECT_EQ(g_partsIndex.size(), 35);
    EXPECT_EQ(g_partsIndex.saveNumber(500), -1);
}

TEST_F(Parts, SpecialSlotsAndTheSixteenBitLimit) {
    // Arbitrary marks, set to see which of the special slots freeAll empties and which wait for
    // init.
    g_partsIndex.buffer = 4, g_partsIndex.hidden = 5, g_partsIndex.hiddenParent = 1, g_partsIndex.backup = 6;
    g_partsIndex.freeAll();
    EXPECT_EQ(g_partsIndex.size(), 0);
    EXPECT_EQ(g_partsIndex.buffer, -1);
    EXPECT_EQ(g_partsIndex.hidden, 5);  // only a new table empties the others
    ASSERT_EQ(g_partsIndex.init(20), 0);
    // The sum stands for three fields of -1 each.
    EXPECT_EQ(g_partsIndex.hidden + g_partsIndex.hiddenParent + g_partsIndex.backup, -3);

    // The table fills up to 65535 slots and then refuses, unchanged.
    while (g_partsIndex.size() < Vxc_PartsIndex::kMaxSize) ASSERT_GE(g_partsIndex.grow(), 0);
    EXPECT_EQ(g_partsIndex.size(), 65535);
    g_lastErrorCode = 0;
    // Refusal shows in two places, the -1 returned and the global error code, which is cleared
    // first so that an older error cannot pass for this one.
    EXPECT_EQ(g_partsIndex.grow(), -1);
    EXPECT_EQ(g_lastErrorCode, VXE_NOMEM);
    EXPECT_EQ(g_partsIndex.size(), 65535);

    // A child list holds at most 65535 entries; the count never wraps to 0.
    Vxc_Parts wide;
    // This parts stands outside the table and its child numbers name no real slots; only the list
    // itself is tested. Each call returns the position of the new entry.
    for (int32_t i = 0; i < Vxc_Parts::kMaxChildren; ++i) ASSERT_EQ(wide.addChild(i + 1), i);
    g_lastErrorCode = 0;
    EXPECT_EQ(wide.addChild(70000), -1);
    EXPECT_EQ(g_lastErrorCode, VXE_NOMEM);
    EXPECT_EQ(wide.childCount(), 65535);
}

TEST_F(Parts, DeletingASlotDropsRoutesAndSwitchesOffSensorsAimedAtIt) {
    int32_t a = Child(0), b = Child(0), c = Child(0);
    P(a).addRoute(b);
    P(a).addRoute(c);
    // The two sensors of b differ in target: s1 aims at the parts about to go, s2 at one that
    // stays, so the second shows that unrelated sensors are left alone.
    P(b).addSensor(0, "s1", {0, 0, 0}, {1, 1, 1}, 2, c);
    P(b).addSensor(1, "s2", {0, 0, 0}, {1, 1, 1}, 3, a);
    // Detaching comes first so that the root's child list no longer names c when its slot is
    // freed; ExpectConsistent fails on a child that is not a used slot.
    DetachParts(c);
    g_partsIndex.deleteParts(c);
    EXPECT_EQ(P(a).routeCount(), 1);
    EXPECT_EQ(P(a).getRouteTarget(0), b);
    EXPECT_EQ(S(P(b).sensorAt(0))->kind, 0);
    EXPECT_EQ(S(P(b).sensorAt(0))->target, -1);  // no sensor names the freed slot
    EXPECT_EQ(S(P(b).sensorAt(0))->name, "s1");    // its other data stay
    EXPECT_EQ(S(P(b).sensorAt(1))->kind, 3);
    ExpectConsistent();
}

// ---- node lists -------------------------------------------------------------------

TEST_F(Parts, NamesRoutesAndSensorLists) {
    int32_t a = Child(0);
    // Forty characters go in and thirty are kept.
    P(a).setName("0123456789012345678901234567890123456789");
    EXPECT_EQ(std::strlen(P(a).name()), 30u);
    // A null name brings back the default one, built from the parts' own index, here 1.
    P(a).setName(nullptr);
    EXPECT_STREQ(P(a).name(), Sjis("パーツ階層 1").c_str());

    Vxc_Parts& p = P(a);
    // The answer is the number of routes after the call. Adding 5 a second time stores nothing, so
    // it stays 1.
    EXPECT_EQ(p.addRoute(5), 1);
    EXPECT_EQ(p.addRoute(5), 1);
    p.addRoute(6);
    p.addRoute(7);
    // Removing the middle route closes the gap, moving 7 from position 2 to 1. Removing at 2 is
    // then past the end and leaves the count at 2.
    EXPECT_EQ(p.removeRouteAt(1), 2);
    EXPECT_EQ(p.getRouteTarget(0), 5);
    EXPECT_EQ(p.getRouteTarget(1), 7);
    EXPECT_EQ(p.removeRouteAt(2), 2);
    EXPECT_EQ(p.getRouteTarget(2), -1);

    // A negative position is refused and leaves the list empty, while position 0 of an empty list
    // creates the sensor. Both calls answer with the count.
    EXPECT_EQ(p.setSensor(-1, "x", {0, 0, 0}, {1, 1, 1}, 1, -1), 0);
    EXPECT_EQ(p.setSensor(0, "first", {1, 2, 3}, {0, 1, 1}, 2, -1), 1);
    // A size of 0 is raised to 0.00001, so the box is never flat along that axis.
    EXPECT_EQ(S(p.sensorAt(0))->size, (Vec3{0.00001f, 1, 1}));
    // Inserting at the front moves the sensor already there to position 1.
    EXPECT_EQ(p.addSensor(0, "zeroth", {0, 0, 0}, {1, 1, 1}, 1, 3), 2);
    // Inserting past the end clamps; the inserted sensor is the one set.
    EXPECT_EQ(p.addSensor(9, "far", {0, 0, 0}, {1, 1, 1}, 1, 3), 3);
    EXPECT_EQ(S(p.sensorAt(0))->name, "zeroth");
    EXPECT_EQ(S(p.sensorAt(1))->name, "first");
    // Success is 0 and a position outside the list gives -1, whereas deleteSensor answers with the
    // number of sensors left.
    EXPECT_EQ(p.swapSensors(0, 1), 0);
    EXPECT_EQ(p.swapSensors(0, 4), -1);
    EXPECT_EQ(S(p.sensorAt(0))->name, "first");
    EXPECT_EQ(p.deleteSensor(4), -1);
    EXPECT_EQ(p.deleteSensor(0), 2);
    // Left: zeroth (target 3) and far (target 3).
    EXPECT_EQ(S(p.sensorAt(1))->name, "far");
    EXPECT_EQ(p.clearSensorTarget(3), 2);
    EXPECT_EQ(S(p.sensorAt(1))->kind, 0);
    EXPECT_EQ(S(p.sensorAt(1))->target, -1);
}

TEST_F(Parts, BoundsFollowModelsAndChildrenLazily) {
    int32_t a = Child(0), b = Child(a);
    // With no model in the subtree there is no box: the result is 0, the vectors read as zero, and
    // the bounds stay marked dirty.
    EXPECT_EQ(P(a).computeBounds(0), 0);
    EXPECT_EQ(P(a).getBoundVector(1, 0), (Vec3{0, 0, 0}));
    EXPECT_EQ(P(a).boundsDirty(), 1);

    g_models[3] = FakeModel{{-1, -1, -1}, {1, 1, 1}};
    P(b).setModelIndex(3);
    Vxc_Offset o;
    o.setPosition(5, 0, 0);
    o.setSize(2, 1, 1);
    P(b).setOffset(o);
    Vxc_Offset ao;
    ao.setRotation(0, 0, 90);
    P(a).setOffset(ao);
    // Codes 2 and 3 give the low and high corner before a's own offset is applied. Size 2
    // stretches b's x range from -1..1 to -2..2, and the move by 5 makes it 3..7.
    EXPECT_EQ(P(a).getBoundVector(2, 0), (Vec3{3, -1, -1}));  // b's outer box
    EXPECT_EQ(P(a).getBoundVector(3, 0), (Vec3{7, 1, 1}));
    // Codes 0 and 1 include a's own turn of 90 degrees about z, which sends (x, y) to (-y, x). The
    // x range 3..7 becomes the y range 3..7, and y from -1..1 becomes x from -1..1.
    Vec3 lo = P(a).getBoundVector(0, 0), hi = P(a).getBoundVector(1, 0);
    EXPECT_NEAR(lo.x, -1, 1e-5);
    EXPECT_NEAR(lo.y, 3, 1e-5);
    EXPECT_NEAR(hi.y, 7, 1e-5);
    // Asking a had to work out b first, so both are now up to date.
    EXPECT_EQ(P(a).boundsDirty() + P(b).boundsDirty(), 0);
    EXPECT_EQ(P(0).boundsDirty(), 1);  // not asked yet
    EXPECT_NEAR(P(0).getBoundVector(1, 0).y, 7, 1e-5);
    // A change below marks every ancestor.
    P(b).setOffset(Vxc_Offset());
    EXPECT_EQ(P(a).boundsDirty() + P(0).boundsDirty(), 2);
    // With b's offset gone the highest y is 1; a stale box would still answer 7.
    EXPECT_EQ(P(0).getBoundVector(3, 0).y, 1);

    // One call on the root fills the world matrices below it. b no longer has an offset of its
    // own, so only a's turn is left and takes (1, 0, 0) to (0, 1, 0).
    P(0).calcOffsetMatrix(nullptr);
    ASSERT_NE(P(b).worldMatrix(), nullptr);
    Vec3 w = Vec3TransformByMatrix4({1, 0, 0}, *P(b).worldMatrix());
    EXPECT_NEAR(w.x, 0, 1e-5);
    EXPECT_NEAR(w.y, 1, 1e-5);
}

// ---- drawing ----------------------------------------------------------------------

TEST_F(Parts, DrawWalksTheSubtreeWithDisplayModesAndActions) {
    gl::GlRecorder& rec = gl::InstallRecordingBackend();
    int32_t a = Child(0), b = Child(a), c = Child(0), d = Child(c);
    P(a).setModelIndex(1);
    P(b).setModelIndex(2);
    P(c).setModelIndex(3);
    P(d).setModelIndex(4);
    // Switching c off reaches its child d as well: mode 1 draws both translucent, mode 2 leaves
    // both out, and mode 0 takes no notice.
    P(c).setDisplay(0);
    EngineState.selectedParts = b;

    struct Case {
        int32_t mode;
        std::vector<std::string> draws;
    } cases[] = {
        {0, {"draw 1", "draw 2 selected", "draw 3", "draw 4"}},
        {1, {"draw 1", "draw 2 selected", "draw 3 translucent", "draw 4 translucent"}},
        {2, {"draw 1", "draw 2 selected"}},
    };
    for (const Case& k : cases) {
        EngineState.partsDisplayMode = k.mode;
        g_events.clear();
        rec.clear();
        EXPECT_EQ(P(0).draw(0), 0);
        EXPECT_EQ(g_events, k.draws) << "mode " << k.mode;
        // Each frame pushed must be popped, also on the path that skips a hidden subtree, or the
        // matrix stack would drift from one draw to the next.
        EXPECT_EQ(rec.count(gl::GlOp::PushMatrix), rec.count(gl::GlOp::PopMatrix));
        // The current parts is drawn in its own frame: no move for the root.
        EXPECT_EQ(rec.count(gl::GlOp::Translatef), k.draws.size());
        EXPECT_EQ(EngineState.drawingSelectedParts, 0);
    }

    // Running actions are counted; one held at its end moves the parts only.
    EngineState.partsDisplayMode = 0;
    // What evaluation answers decides the state after the draw: b goes on running, d has reached
    // its end and c stops. Only b counts, so draw returns 1.
    g_models[2].nextState = kActionForward;
    g_models[4].nextState = kActionHeld;
    g_models[3].nextState = kActionStopped;
    P(b).setActionState(kActionForward);
    P(d).setActionState(kActionForward);
    P(c).setActionState(kActionForward);
    EXPECT_EQ(P(0).draw(0), 1);
    EXPECT_EQ(P(d).actionState(), kActionHeld);
    // The flag is up on d and also on c and the root above it, one each.
    EXPECT_EQ(P(d).movedByAction() + P(c).movedByAction() + P(0).movedByAction(), 3);
    EXPECT_EQ(P(c).actionState(), kActionStopped);
    // A running action keeps its offset; a stopped one has none.
    ASSERT_NE(P(b).actionOffset(), nullptr);
    EXPECT_EQ(P(c).actionOffset(), nullptr);
}

// ---- actions and sensors ------------------------------------------------------------

TEST_F(Parts, ToggleRunsRouteTargetsFirstAndEndsOnLoops) {
    int32_t a = Child(0), b = Child(0), c = Child(0);
    // Giving each parts a model with its own index lets the sound events name the parts directly.
    for (int32_t i : {a, b, c}) {
        P(i).setModelIndex(i);
        g_models[i].hasAction = 1;
    }
    P(a).addRoute(b);
    P(b).addRoute(c);
    P(c).addRoute(a);  // a loop, as a damaged file may hold
    g_engineClock = 12.5;
    // The routes lead a to b to c and back to a. The walk ends where the loop closes, and each
    // target sounds before the parts that routes to it: c, b, a.
    P(a).toggleAction();
    std::vector<std::string> expected = {"sound " + std::to_string(c) + " 0", "sound " + std::to_string(b) + " 0",
                                         "sound " + std::to_string(a) + " 0"};
    EXPECT_EQ(g_events, expected);
    EXPECT_EQ(P(a).actionState(), kActionForward);
    EXPECT_EQ(P(c).startTime(), 12.5);

    // From held, a toggle starts the way back; toggling during the way back stops it. Clearing the
    // routes first keeps the toggles of b from reaching c.
    P(b).setActionState(kActionHeld);
    P(b).clearRoutes();
    P(b).toggleAction();
    EXPECT_EQ(P(b).actionState(), kActionBack);
    P(b).toggleAction();
    EXPECT_EQ(P(b).actionState(), kActionStopped);
    P(0).stopAction();
    EXPECT_EQ(P(a).actionState() + P(c).actionState(), 0);
    EXPECT_EQ(P(0).actionStatus(), -1);
}

TEST_F(Parts, SensorsSwitchTheirTargetsAlongTheTree) {
    int32_t a = Child(0), b = Child(a);
    Vxc_Offset o;
    o.setPosition(10, 0, 0);
    o.setRotation(0, 0, 90);
    o.setSize(2, 2, 2);
    // The offset scales, then turns, then moves: local (1, 0, 0) becomes (2, 0, 0), then (0, 2,
    // 0), then (10, 2, 0). The same scaling makes the sensor's box 1 wide in the root's frame.
    P(b).setOffset(o);
    // b's box around its local (1, 0, 0): (10, 2, 0) in the root's frame.
    P(b).addSensor(0, "show", {1, 0, 0}, {0.5f, 0.5f, 0.5f}, 2, -1);
    P(a).addSensor(0, "hide b", {0, 0, 0}, {2, 2, 2}, 3, b);
    P(0).contentFlags(1);
    EXPECT_EQ(P(0).contentFlags(0) & kContentSensors, kContentSensors);
    // Starts b hidden, so that the first step has to show it and cannot pass without any sensor
    // acting.
    P(b).setEffectiveDisplay(0);

    struct Step {
        Vec3 viewer;
        int32_t mode;
        int32_t bShown;
    } steps[] = {
        {{10, 2, 0}, 0, 1},   // into b's own box
        {{10, 2, 0}, 0, 1},   // no crossing
        {{0, 0, 0}, 0, 0},    // into a's box (kind 3 hides b), out of b's box
        {{20, 20, 20}, 0, 1}, // out of a's box: kind 3 shows b
        {{20, 20, 20}, 1, 0}, // reset outside: b's kind 2 puts it in its outside state
    };
    // The steps share state: each begins with the inside marks and the display left by the one
    // before, so their order is part of the test.
    for (const Step& s : steps) {
        P(0).checkSensors(s.viewer, s.mode);
        EXPECT_EQ(P(b).effectiveDisplay(), s.bShown) << s.viewer.x << " mode " << s.mode;
    }

    // Without the sensor bit in the cached flags nothing is tested.
    P(0).contentFlags(1);
    P(a).deleteSensor(0);
    P(b).deleteSensor(0);
    // The steps above leave only 0 or 1 here, so finding 7 again proves that no sensor wrote to b.
    P(b).setEffectiveDisplay(7);
    P(0).checkSensors({10, 2, 0}, 0);
    EXPECT_EQ(P(b).effectiveDisplay(), 7);
}

TEST_F(Parts, CopyAndMoveTakeTheRightFields) {
    int32_t a = Child(0, "source");
    Vxc_Parts& s = P(a);
    s.setText("note");
    s.setDisplay(0);
    // Handle control, display and layer are set away from their defaults, so a copy that left them
    // out would show.
    s.setHandleControl(0x135);
    s.setLayer(1);
    s.addRoute(0);
    s.addSensor(0, "s", {0, 0, 0}, {1, 1, 1}, 1, -1);
    s.setModelIndex(9);
    s.setWizard(3, nullptr, "t", nullptr);
    int32_t b = Child(a);
    P(b).setModelIndex(8);

    // The copy comes back detached, with parent -1, and the caller has to attach or delete it.
    // Routes, sensors and wizard data stay with the source, while name, text, switches and the
    // child below are copied.
    int32_t copy = Vxc_Parts::copyTree(a, 0);
    ASSERT_GE(copy, 0);
    Vxc_Parts& c = P(copy);
    EXPECT_STREQ(c.name(), "source");
    EXPECT_EQ(c.text(), "note");
    EXPECT_EQ(c.display() + c.effectiveDisplay(), 0);
    EXPECT_EQ(c.handleControl(), 0x135);
    EXPECT_EQ(c.copySource(), a);
    EXPECT_EQ(c.routeCount() + c.sensorCount(), 0);
    EXPECT_EQ(c.wizardId(), -1);
    EXPECT_EQ(c.modelIndex(), 109);
    ASSERT_EQ(c.childCount(), 1);
    EXPECT_EQ(P(c.child(0)).modelIndex(), 108);
    EXPECT_EQ(g_partsIndex.parent(copy), -1);
    ExpectConsistent();

    Vxc_Parts target;
    target.setOwnIndex(42);
    // A move takes the lists the copy leaves behind and empties the source. The target keeps its
    // own index 42 and gets no model.
    target.moveFrom(s);
    EXPECT_EQ(target.routeCount(), 1);
    EXPECT_EQ(target.sensorCount(), 1);
    EXPECT_EQ(target.ownIndex(), 42);
    EXPECT_EQ(target.modelIndex(), -1);
    EXPECT_EQ(s.routeCount() + s.sensorCount(), 0);
    EXPECT_TRUE(s.text().empty());
    int32_t id;
    std::string name, text;
    // The wizard name was set as null and reads back as the default name. A null path asks for no
    // output file.
    target.getWizard(id, name, text, nullptr);
    EXPECT_EQ(name, Sjis("名称なし"));
    EXPECT_EQ(text, "t");

    g_events.clear();
    // Releases run from the top down, parent before child. The child is at copy + 1 because both
    // were made one after the other in free slots.
    DeletePartsTree(copy);
    std::vector<std::string> released = {"release 109 by " + std::to_string(copy),
                                         "release 108 by " + std::to_string(copy + 1)};
    EXPECT_EQ(g_events, released);
    EXPECT_EQ(UsedSlots(), 3);
    ExpectConsistent();
}

TEST_F(Parts, WizardDataComesFromAndGoesToFiles) {
    TempDir dir;
    // The length is passed because the data hold a zero byte; without it the string would end
    // after the third character.
    std::string data("wiz\0ard\xff", 8);
    std::string in = dir.write("in.bin", data);
    Vxc_Parts& p = P(Child(0));
    p.setWizard(7, "name", nullptr, in.c_str());
    EXPECT_EQ(std::string(p.wizardData().begin(), p.wizardData().end()), data);
    // The text starts as "old" to show that a null text is read back as an empty string and does
    // not leave the caller's value untouched.
    int32_t id = 0;
    std::string name, text = "old";
    p.getWizard(id, name, text, (dir / "out.bin").c_str());
    EXPECT_EQ(id, 7);
    EXPECT_EQ(text, "");
    EXPECT_EQ(ReadWholeFile(dir / "out.bin"), data);
    // A file that cannot be read clears the data loaded before and does not keep them.
    p.setWizard(8, "n", "t", (dir / "missing.bin").c_str());
    EXPECT_TRUE(p.wizardData().empty());
    p.getWizard(id, name, text, (dir / "empty.bin").c_str());
    EXPECT_EQ(ReadWholeFile(dir / "empty.bin"), "");
}

// ---- the scene file record ------------------------------------------------------------

namespace {

// Collects the labels passed to traced, so that a test can check the order in which the steps of a
// record are written.
class TracingFile : public Vxc_KeyedFile {
public:
    TracingFile(const char* path, const char* mode, int32_t readerLevel) : Vxc_KeyedFile(path, mode, readerLevel) {
        m_tracing = true;
    }
    void traced(const char* label) override { labels.emplace_back(label); }
    std::vector<std::string> labels;
};

// Save numbers depth first from `top`, as the scene writer numbers them.
void NumberTree(int32_t top) {
    // Clears old numbers first, so that parts outside the chosen subtree carry none from an
    // earlier save.
    g_partsIndex.resetSaveNumbers();
    int32_t next = 0;
    std::vector<int32_t> stack{top};
    while (!stack.empty()) {
        int32_t i = stack.back();
        stack.pop_back();
        g_partsIndex.setSaveNumber(i, next++);
        const auto& ch = PartsAt(i)->children();
        // Children are pushed last to first so that the first is popped next. The built scene gets
        // root 0, top 1, child-b 2 and child-c 3.
        for (auto it = ch.rbegin(); it != ch.rend(); ++it) stack.push_back(*it);
    }
}

// After a load: route and sensor targets from save numbers to indices.
void RemapLoaded() {
    // After a load, entry n of the save numbers holds the index given to the parts saved as n, the
    // reverse of its meaning while saving. Run this once per load: a second pass would take
    // indices for save numbers.
    std::vector<int32_t> map(static_cast<std::size_t>(g_partsIndex.size()));
    for (int32_t n = 0; n < g_partsIndex.size(); ++n) map[std::size_t(n)] = g_partsIndex.saveNumber(n);
    for (int32_t i = 0; i < g_partsIndex.size(); ++i) {
        Vxc_Parts* p = PartsAt(i);
        if (!p) continue;
        for (int32_t r = 0; r < p->routeCount(); ++r) p->setRouteTarget(r, map[std::size_t(p->getRouteTarget(r))]);
        for (int32_t s = 0; s < p->sensorCount(); ++s)
            if (S(p->sensorAt(s))->target >= 0) S(p->sensorAt(s))->target = map[std::size_t(S(p->sensorAt(s))->target)];
    }
}

class PartsFile : public Parts {
protected:
    // root -> top (text, wizard, switches, routes, a sensor) -> child-b, child-c
    void BuildScene() {
        // Build order fixes the indices: in a fresh table top is 1, b is 2 and c is 3.
        top = Child(0, "top");
        b = Child(top, "child-b");
        c = Child(top, Sjis("子パーツ").c_str());
        Vxc_Parts& t = P(top);
        t.setText("a note");
        t.setDisplay(0);
        t.setHandleControl(0x135);
        t.setLayer(1);
        Vxc_Offset o;
        o.setPosition(1, 2, 3);
        o.setRotation(0, 45, 0);
        o.setSize(2, 2, 0.5f);
        t.setOffset(o);
        t.addRoute(b);
        t.addRoute(c);
        t.addSensor(0, "door", {0, 0, 1}, {1, 2, 3}, 2, b);
        std::string wiz = dir.write("wizard.dat", std::string("W\0Z", 3));
        t.setWizard(4, "house", "plan", wiz.c_str());
        // This route points back up the tree, so the file also holds a target whose record began
        // earlier than its own.
        P(c).addRoute(top);
    }

    int32_t Save(const std::string& path, int32_t from, int32_t version, std::vector<std::string>* labels = nullptr) {
        // Numbering comes before writing because route and sensor targets go into the file as save
        // numbers.
        NumberTree(from);
        TracingFile f(path.c_str(), "wb", 10);
        f.setVersion(version);
        int32_t rc = version == 8 ? P(from).saveFileV8(f) : P(from).saveFile(f);
        if (labels) *labels = f.labels;
        // A write error wins; otherwise the result of close decides, so a failure at the end is
        // reported too.
        return rc < 0 ? rc : f.close();
    }

    int32_t Load(const std::string& path, int32_t parent, int32_t version) {
        // The loader fills the save numbers anew, so leftovers from the save must go first. With
        // parent -1 the record takes the place of the root; otherwise it becomes a new child of
        // the given parts.
        g_partsIndex.resetSaveNumbers();
        Vxc_KeyedFile f(path.c_str(), "rb", 10);
        f.setVersion(version);
        return Vxc_Parts::loadFile(f, parent);
    }

    TempDir dir;
    int32_t top = -1, b = -1, c = -1;
};

}  // namespace

TEST_F(PartsFile, RecordsRoundTripByteExactInBothForms) {
    BuildScene();
    for (int32_t version : {10, 8}) {
        SCOPED_TRACE(version);
        // A fresh table for each version makes the indices start over, so both passes build the
        // same scene.
        ASSERT_EQ(CreatePartsTable(20), 0);
        BuildScene();
        const std::string a = dir / "a.vxs", again = dir / "b.vxs";
        std::vector<std::string> labels;
        ASSERT_EQ(Save(a, 0, version, &labels), 0);
        // Four parts: the root, top and its two children.
        EXPECT_EQ(g_partsIndex.saveCounter, 4);
        if (version == 10) {
            // The sixth label already opens the next parts, before the root's closing one.
            // Children are thus written inside their parent's record, which is why the last label
            // of the file is a saveFile2.
            const std::vector<std::string> head = {"Vxc_Parts::saveFile1", "Vxc_Offset::saveFile1",
                                                   "Vxc_Offset::saveFile2", "Vxc_Parts::saveFile1_special",
                                                   "Vxc_Parts::saveFile2_special", "Vxc_Parts::saveFile1"};
            EXPECT_EQ(std::vector<std::string>(labels.begin(), labels.begin() + 6), head);
            EXPECT_EQ(labels.back(), "Vxc_Parts::saveFile2");
            EXPECT_EQ(std::count(labels.begin(), labels.end(), "Vxc_Parts::saveFile2"), 4);
        }

        // Into a fresh scene, then out again.
        ASSERT_EQ(CreatePartsTable(20), 0);
        ASSERT_EQ(Load(a, -1, version), 0);
        EXPECT_EQ(g_partsIndex.saveCounter, 4);
        // Needed before the targets are compared and before saving again, since saving expects
        // indices in the lists.
        RemapLoaded();
        ExpectConsistent();
        ASSERT_EQ(P(0).childCount(), 1);
        Vxc_Parts& t = P(P(0).child(0));
        EXPECT_STREQ(t.name(), "top");
        EXPECT_EQ(t.text(), "a note");
        EXPECT_EQ(t.effectiveDisplay(), 0);
        EXPECT_EQ(t.offset().rotation.y, 45);
        ASSERT_EQ(t.childCount(), 2);
        EXPECT_STREQ(P(t.child(1)).name(), Sjis("子パーツ").c_str());
        EXPECT_EQ(t.getRouteTarget(1), t.child(1));
        EXPECT_EQ(S(t.sensorAt(0))->target, t.child(0));
        EXPECT_EQ(P(t.child(1)).getRouteTarget(0), t.ownIndex());
        // Version 8 has no wizard, handle or layer fields: the defaults come back.
        EXPECT_EQ(t.wizardId(), version == 8 ? -1 : 4);
        EXPECT_EQ(t.handleControl(), version == 8 ? 0x777 : 0x135);
        EXPECT_EQ(t.layer(), version == 8 ? 0 : 1);
        if (version == 10) {
            EXPECT_EQ(t.wizardData().size(), 3u);
        }

        // Comparing the bytes of a second save also covers fields that are not checked one by one
        // above.
        ASSERT_EQ(Save(again, 0, version), 0);
        EXPECT_EQ(ReadWholeFile(again), ReadWholeFile(a));
    }
}

TEST_F(PartsFile, LoadUnderAPartsConvertsPositionsAndAttachesLast) {
    BuildScene();
    const std::string a = dir / "p.qvm";
    ASSERT_EQ(Save(a, top, 10), 0);
    EngineState.unit = 1;  // cm; the file says m
    g_partsIndex.resetSaveNumbers();
    // Opened here and not through Load, because the unit settings must be in place before the
    // record is read.
    Vxc_KeyedFile f(a.c_str(), "rb", 10);
    f.setVersion(10);
    f.setConvertUnits(1);
    f.setFileUnit(2);
    int32_t loaded = Vxc_Parts::loadFile(f, b);
    ASSERT_GT(loaded, c);
    EXPECT_EQ(g_partsIndex.parent(loaded), b);
    EXPECT_EQ(P(b).child(P(b).childCount() - 1), loaded);
    // One metre is 100 cm, so (1, 2, 3) becomes (100, 200, 300). The size is a factor without a
    // unit and stays as it was.
    EXPECT_EQ(P(loaded).offset().position, (Vec3{100, 200, 300}));
    EXPECT_EQ(P(loaded).offset().size, (Vec3{2, 2, 0.5f}));
    ExpectConsistent();
}

// Damaged records give -2000 (a short file -12) and leave the table as it was.
TEST_F(PartsFile, DamagedRecordsLeaveTheTableConsistent) {
    BuildScene();
    struct Patch {
        const char* name;   // the stored name whose length is damaged
        int32_t length;
    } patches[] = {{"top", 32}, {"child-b", 200}, {"child-b", 0x7fffffff}};
    for (int32_t version : {10, 8}) {
        const std::string good = dir / "good.qvm";
        ASSERT_EQ(Save(good, top, version), 0);
        const std::string bytes = ReadWholeFile(good);
        const int32_t slots = UsedSlots(), rootChildren = P(0).childCount();

        // The root's name and sensors are checked as well, because a load with parent -1 aims at
        // the root itself and could leave it half overwritten.
        auto expectUnchanged = [&](const std::string& what) {
            EXPECT_EQ(UsedSlots(), slots) << what;
            EXPECT_EQ(P(0).childCount(), rootChildren) << what;
            EXPECT_STREQ(P(0).name(), Sjis("ルート").c_str()) << what;
            EXPECT_EQ(P(0).sensorCount(), 0) << what;
            ExpectConsistent();
        };
        for (const Patch& p : patches) {
            std::string bad = bytes;
            std::size_t at = bad.find(p.name);
            ASSERT_NE(at, std::string::npos);
            // The four bytes before the first character of a name hold its length. They need not
            // be aligned, hence memcpy.
            std::memcpy(&bad[at - 4], &p.length, 4);
            const std::string path = dir.write("bad.qvm", bad);
            for (int32_t parent : {0, -1}) {
                EXPECT_EQ(Load(path, parent, version), VXE_DAMAGED) << p.name << " " << p.length;
                expectUnchanged(p.name);
            }
        }
        // Every cut of the file fails cleanly too. Only a keyed file cut
        // inside its last end marker reads whole: the stream's closing check
        // reports that one to the file loader.
        for (std::size_t n = 0; n < bytes.size(); ++n) {
            const std::string path = dir.write("cut.qvm", bytes.substr(0, n));
            g_partsIndex.resetSaveNumbers();
            Vxc_KeyedFile f(path.c_str(), "rb", 10);
            f.setVersion(version);
            // Odd lengths load under the root and even ones in its place, so both paths meet many
            // cuts without doubling the run.
            int32_t parent = n % 2 ? 0 : -1;
            int32_t rc = Vxc_Parts::loadFile(f, parent);
            if (rc >= 0) {
                EXPECT_TRUE(version == 10 && n > bytes.size() - 8) << "cut at " << n;
                EXPECT_EQ(f.finishRead(), VXE_SHORT_READ);
                // This load succeeded and changed the table, so the counts are restored before the
                // next cut: a replaced root needs the scene built again, while a new child only
                // has to be deleted.
                if (parent == -1) {
                    ASSERT_EQ(CreatePartsTable(20), 0);
                    BuildScene();
                } else {
                    DeletePartsTree(rc);
                }
                continue;
            }
            EXPECT_TRUE(rc == VXE_SHORT_READ || rc == VXE_DAMAGED) << "cut at " << n << ": " << rc;
            expectUnchanged("cut at " + std::to_string(n));
        }
    }
}

// ---- deep hierarchies -------------------------------------------------------------------

namespace {

// Spread over 32000 levels, 512 KB leaves about 16 bytes each, too little for a call frame. Two
// chains and the root take 64001 slots, just within the limit of 65535.
constexpr int32_t kDepth = 32000;

// Runs the body on a thread with a small stack: any walk that recursed once
// per level would overflow it.
void OnSmallStack(void (*body)()) {
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, 512 * 1024);
    pthread_t t;
    ASSERT_EQ(pthread_create(
                  &t, &attr,
                  [](void* b) -> void* {
                      // The body travels through the void pointer argument and is cast back to its
                      // own type before the call.
                      reinterpret_cast<void (*)()>(b)();
                      return nullptr;
                  },
                  reinterpret_cast<void*>(body)),
              0);
    // Waiting here keeps the body from running on while the test checks or frees the table.
    pthread_join(t, nullptr);
    pthread_attr_destroy(&attr);
}

void DeepChainBody() {
    // Built from the bottom up, so each attach marks only its new parent.
    int32_t top = g_partsIndex.newParts();
    // Adds kDepth - 1 parents above the first parts, giving kDepth in all.
    for (int32_t i = 1; i < kDepth; ++i) {
        int32_t up = g_partsIndex.newParts();
        ASSERT_EQ(AttachParts(up, top), top);
        top = up;
    }
    ASSERT_EQ(AttachParts(0, top), top);
    int32_t bottom = top;
    while (PartsAt(bottom)->childCount()) bottom = PartsAt(bottom)->child(0);
    // Only the lowest parts has a model, so a box at the root proves that the bounds climbed the
    // whole chain.
    PartsAt(bottom)->setModelIndex(1);
    g_models[1] = FakeModel{};

    int32_t copy = Vxc_Parts::copyTree(top, 0);
    ASSERT_GE(copy, 0);
    // The chain and its copy fill slots 1 to 64000 without a gap.
    EXPECT_EQ(g_partsIndex.lastUsedIndex(), 2 * kDepth);
    EXPECT_EQ(PartsAt(0)->computeBounds(0), 1);
    EXPECT_EQ(PartsAt(0)->getBoundVector(1, 0), (Vec3{1, 1, 1}));
    PartsAt(0)->calcOffsetMatrix(nullptr);
    EXPECT_EQ(PartsAt(0)->contentFlags(1), 0);
    gl::GlRecorder& rec = gl::InstallRecordingBackend();
    EXPECT_EQ(PartsAt(0)->draw(0), 0);
    // One frame for each level and one for the root. The copy is not attached, so it is not drawn.
    EXPECT_EQ(rec.count(gl::GlOp::PopMatrix), std::size_t(kDepth) + 1);

    // Saved and read back whole.
    TempDir dir;
    const std::string path = dir / "deep.vxs";
    {
        // No numbering is needed before this save, because the chain has no routes or sensors. The
        // block ends the writer's life before the file is opened for reading.
        Vxc_KeyedFile f(path.c_str(), "wb", 10);
        f.setVersion(10);
        ASSERT_EQ(PartsAt(top)->saveFile(f), 0);
        ASSERT_EQ(f.close(), 0);
    }
    // The copy has to go before the load: a third chain would need 96001 slots, more than the
    // table can hold.
    DeletePartsTree(copy);
    {
        Vxc_KeyedFile f(path.c_str(), "rb", 10);
        f.setVersion(10);
        int32_t loaded = Vxc_Parts::loadFile(f, 0);
        ASSERT_GT(loaded, 0);
        DeletePartsTree(loaded);
    }
    DeletePartsTree(top);
    // Nothing but the root is left, so all three chains gave back their slots.
    EXPECT_EQ(g_partsIndex.lastUsedIndex(), -1);
    EXPECT_EQ(PartsAt(0)->childCount(), 0);
}

}  // namespace

TEST_F(Parts, DeepChainsCopySaveLoadAndDeleteWithoutRecursion) {
    // A failed ASSERT in the body ends only the body, so the consistency check below still runs on
    // what it left.
    OnSmallStack(DeepChainBody);
    ExpectConsistent();
}
