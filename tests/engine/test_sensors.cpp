// Proximity sensors: the box and its crossings, what crossings do to their
// targets along the parts tree, deleted targets, the list exports, marks,
// picking, and the records in a scene stream.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "base/keyed_file.h"
#include "geometry/handle_frame.h"
#include "platform/cp932.h"
#include "base/gl_layer.h"
#include "base/state.h"
#include "base/boundary.h"
#include "scene/model.h"
#include "scene/model_index.h"
#include "scene/parts.h"
#include "scene/parts_index.h"
#include "scene/sensor.h"
#include "scene/shape.h"
#include "support/scene_stream.h"
#include "support/temp_dir.h"
#include "vxeng_api.h"

using namespace vx;

namespace {

// Drops each message the engine sends, so calls that are meant to fail print nothing.
void Quiet(const char*, const char*, void*) {}

// Used together these give a box from -1 to 1 on each axis in the frame of the parts that carries
// it. On a parts at x = 10 it covers 9 to 11 in the scene.
const float kOrigin[3] = {0, 0, 0};
const float kTwo[3] = {2, 2, 2};

class Sensors : public ::testing::Test {
protected:
    void SetUp() override {
        // Set before Vxi_Initialize so that messages sent during start-up are dropped too;
        // TearDown takes it out after Vxi_Terminate for the same reason.
        Vxi_SetMessageHandler(Quiet, nullptr);
        ASSERT_EQ(Vxi_Initialize(), 0);
    }
    void TearDown() override {
        Vxi_Terminate();
        Vxi_SetMessageHandler(nullptr, nullptr);
    }
    // A child of the root placed at x.
    static int32_t PartsAtX(float x) {
        int32_t p = Vxi_CreateChildParts(0);
        const float pos[3] = {x, 0, 0}, rot[3] = {0, 0, 0}, size[3] = {1, 1, 1};
        // EXPECT and not ASSERT in these helpers: ASSERT leaves with a bare return, which does not
        // compile in a function that returns a value.
        EXPECT_EQ(Vxi_SetPartsOffset(p, pos, rot, size), 0);
        return p;
    }
    // Walks the viewer to a point of the scene (the root's frame).
    static void Eye(float x, int32_t mode = 0) {
        const float p[3] = {x, 0, 0};
        // The check starts at parts 0, so the sensors of child parts are reached through the tree
        // and the point needs no conversion by the caller. Mode 0 acts on crossings; mode 1 is the
        // reset.
        EXPECT_EQ(Vxi_CheckSensor(0, p, mode), 0);
    }
    static int32_t Display(int32_t parts) { return PartsAt(parts)->effectiveDisplay(); }
    // Kind and target of a sensor, through the export.
    static std::pair<int32_t, int32_t> KindAndTarget(int32_t parts, int32_t position) {
        // No test expects -5, so an output the export failed to write shows up as a mismatch
        // instead of passing by chance.
        int32_t kind = -5, target = -5;
        EXPECT_EQ(Vxi_GetSensor(parts, position, nullptr, nullptr, nullptr, &kind, &target), 0);
        return {kind, target};
    }
};
using Pair = std::pair<int32_t, int32_t>;

TEST_F(Sensors, BoxContainsItsFacesAndReportsEachCrossingOnce) {
    Vxc_Sensor s;
    s.setSize(2, 2, 2);
    // A size is a full edge length, so 2 reaches 1 to either side of the centre. The faces belong
    // to the box: a point at exactly 1 is in, 1.01 is out.
    EXPECT_EQ(s.contains({1, 1, 1}), 1);
    EXPECT_EQ(s.contains({-1, 0.5f, -1}), 1);
    EXPECT_EQ(s.contains({1.01f, 0, 0}), 0);
    // Each row depends on the state the row before it left in the sensor. A new sensor counts as
    // outside, so the first point already crosses; 0.5 stays in, 3 leaves, 4 stays out, and the
    // last point enters again on a corner.
    struct {
        Vec3 point;
        int32_t crossed, inside;
    } const walk[] = {{{0, 0, 0}, 1, 1}, {{0.5f, 0, 0}, 0, 1}, {{3, 0, 0}, 1, 0}, {{4, 0, 0}, 0, 0}, {{1, 1, 1}, 1, 1}};
    for (const auto& w : walk) {
        // crossed() compares the point with the remembered side and then stores the new side,
        // which inside() reports; asked the other way round, inside() would still give the
        // previous step.
        EXPECT_EQ(s.crossed(w.point), w.crossed);
        EXPECT_EQ(s.inside(), w.inside);
    }
    EXPECT_EQ(s.bound(0), (Vec3{-1, -1, -1}));
    EXPECT_EQ(s.bound(1), (Vec3{1, 1, 1}));
}

// The sensor sits on parts A at x = 10 (box 9..11 in the scene); the eye
// enters at x = 10.5 and leaves to x = 0.
TEST_F(Sensors, CrossingsActShowAndHideTheirTargets) {
    // ownParts selects a target of -1, which means the parts carrying the sensor. Kind 2 shows on
    // entering and hides on leaving, kind 3 does the reverse, kind 1 starts and stops the action,
    // and kind 0 does nothing.
    struct Case {
        const char* what;
        int32_t kind;
        bool ownParts;
        int32_t enter, leave;  // the target's display, or its action state for kind 1
    } const cases[] = {
        {"show own", 2, true, 1, 0},   {"show other", 2, false, 1, 0}, {"hide own", 3, true, 0, 1},
        {"hide other", 3, false, 0, 1}, {"toggle other", 1, false, 1, 0}, {"off", 0, false, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts each case with an empty scene, so displays changed by the case before cannot leak
        // into this one.
        ASSERT_EQ(Vxi_Initialize(), 0);
        int32_t a = PartsAtX(10), t = PartsAtX(-5);
        // The target shows a model with a two-key action.
        int32_t m = Vxi_CreateModel();
        ASSERT_EQ(Vxi_AddModel(t, m), 0);
        ASSERT_EQ(Vxi_CreateNewAction(m), 0);
        ASSERT_EQ(Vxi_SetActionNum(m, 2), 0);
        // The second key, at index 1, lies one unit along z at time 1, which gives the action a
        // movement to play.
        const float time = 1, pos[3] = {0, 0, 1}, rot[3] = {0, 0, 0}, size[3] = {1, 1, 1};
        ASSERT_EQ(Vxi_SetActionOffset(m, 1, &time, pos, rot, size), 0);
        // The sensor is given -1 for its own parts, but the test has to watch a real index, so the
        // two are kept apart.
        const int32_t target = c.ownParts ? -1 : t, shown = c.ownParts ? a : t;
        // The result is the number of sensors in the list after the call, not the position of the
        // new one.
        ASSERT_EQ(Vxi_AddSensor(a, 0, "door", kOrigin, kTwo, c.kind, target), 1);
        ASSERT_EQ(Vxi_CheckProfile(0, 1) & kContentSensors, kContentSensors);
        auto state = [&] { return c.kind == 1 ? Vxi_GetActionStatus(shown) : Display(shown); };

        // The sensor starts outside and so does the eye, hence no crossing. A show sensor
        // therefore leaves its target displayed here, although leaving the box later hides it.
        Eye(0);
        EXPECT_EQ(state(), c.kind == 1 ? 0 : 1);  // nothing crossed yet
        Eye(10.5f);
        EXPECT_EQ(state(), c.enter);
        Eye(10.9f);  // still inside: no second crossing
        EXPECT_EQ(state(), c.enter);
        // In the "hide own" case the parts is hidden at this point, yet its sensor must still be
        // checked, or the parts could not come back on leaving.
        Eye(0);
        EXPECT_EQ(state(), c.leave);
    }
}

TEST_F(Sensors, ResetStopsActionsAndPutsTargetsInTheirOutsideState) {
    // Both sensors sit on the same parts and their targets stand elsewhere, so one step of the eye
    // drives a show and a hide at once.
    int32_t a = PartsAtX(10), shown = PartsAtX(20), hidden = PartsAtX(30);
    ASSERT_EQ(Vxi_AddSensor(a, 0, "show", kOrigin, kTwo, 2, shown), 1);
    ASSERT_EQ(Vxi_AddSensor(a, 1, "hide", kOrigin, kTwo, 3, hidden), 2);
    Vxi_CheckProfile(0, 1);
    Eye(10);  // inside both
    EXPECT_EQ(Display(shown), 1);
    EXPECT_EQ(Display(hidden), 0);
    Eye(0, 1);  // reset outside
    EXPECT_EQ(Display(shown), 0);
    EXPECT_EQ(Display(hidden), 1);
    // The reset also rewrites the remembered side, so the next ordinary check compares against
    // outside.
    EXPECT_EQ(PartsAt(a)->sensorAt(0)->inside(), 0);
    Eye(10, 1);  // a reset inside counts as entering
    EXPECT_EQ(Display(shown), 1);
    EXPECT_EQ(Display(hidden), 0);
}

TEST_F(Sensors, DeletingATargetSwitchesItsSensorsOffAndClearsTheTarget) {
    int32_t a = PartsAtX(10), t = PartsAtX(20);
    ASSERT_EQ(Vxi_AddSensor(a, 0, "to t", kOrigin, kTwo, 2, t), 1);
    ASSERT_EQ(Vxi_AddSensor(a, 1, "own", kOrigin, kTwo, 3, -1), 2);
    ASSERT_EQ(Vxi_DeleteParts(t), 0);
    // The kind has to go to 0 along with the target: -1 alone means the sensor's own parts, and a
    // show sensor left on would start to act on the parts that carries it.
    EXPECT_EQ(KindAndTarget(a, 0), Pair(0, -1));
    EXPECT_EQ(KindAndTarget(a, 1), Pair(3, -1));
    // A new parts in the freed slot is no sensor's target.
    int32_t again = PartsAtX(20);
    // The rest of the test has meaning only if the index is reused; a leftover target number would
    // then point at the new parts.
    ASSERT_EQ(again, t);
    Vxi_CheckProfile(0, 1);
    Eye(10);
    // Had the first sensor kept its old number, this would hold as well, since it shows its
    // target; the check on kind and target above is what tells the two apart.
    EXPECT_EQ(Display(again), 1);
    EXPECT_EQ(Display(a), 0);  // the hide sensor on its own parts still works
}

TEST_F(Sensors, ListExports) {
    int32_t a = PartsAtX(0);
    // No extent along x. The sensor is accepted, and the read below finds the edge raised to
    // 0.00001, so the box keeps some thickness.
    const float flat[3] = {0, 1, 1};
    EXPECT_EQ(Vxi_AddSensor(a, 0, nullptr, kOrigin, flat, 1, -1), 1);
    // 28 ASCII bytes and two double-byte characters: the second would end at byte 32.
    const std::string longName = std::string(28, 'n') + Sjis("扉扉");
    EXPECT_EQ(Vxi_AddSensorForC(a, 5, longName.c_str(), kOrigin, kTwo, 2, -1), 2);  // clamped: appended
    EXPECT_EQ(Vxi_SetSensor(a, 7, "third", kOrigin, kTwo, 3, -1), 3);              // past the end: appended
    // A negative position is refused with 0 and adds nothing, as the count of three below
    // confirms.
    EXPECT_EQ(Vxi_SetSensor(a, -1, "none", kOrigin, kTwo, 3, -1), 0);
    EXPECT_EQ(Vxi_GetSensorNum(a), 3);

    // One variable serves both reads and is freed once after the last. It starts null because the
    // export receives its address along with whatever it holds.
    char* name = nullptr;
    float centre[3], size[3];
    int32_t kind = 0, target = 0;
    ASSERT_EQ(Vxi_GetSensor(a, 0, &name, centre, size, &kind, &target), 0);
    EXPECT_EQ(std::string(name), Sjis("センサー"));
    EXPECT_FLOAT_EQ(size[0], 0.00001f);
    EXPECT_EQ(size[1], 1.0f);
    ASSERT_EQ(Vxi_GetSensor(a, 1, &name, centre, size, &kind, &target), 0);
    // 28 single bytes and one double-byte character make 30; the second character is dropped
    // whole.
    EXPECT_EQ(std::string(name), longName.substr(0, 30));  // never half a character
    Vxi_FreeString(name);

    float corner[3];
    // The third argument picks the corner as in bound(): 1 is the upper one, 0 the lower. With
    // size 2 around the origin they are 1 and -1 on each axis.
    ASSERT_EQ(Vxi_GetSensorBoundary(a, 1, 1, corner), 0);
    EXPECT_EQ(corner[0], 1.0f);
    EXPECT_EQ(corner[2], 1.0f);
    ASSERT_EQ(Vxi_GetSensorBoundary(a, 1, 0, corner), 0);
    EXPECT_EQ(corner[1], -1.0f);

    // The kinds stood as 1, 2, 3 and now read 3, 2, 1, so position 0 must give 3.
    EXPECT_EQ(Vxi_SwapSensor(a, 0, 2), 0);
    ASSERT_EQ(Vxi_GetSensor(a, 0, nullptr, nullptr, nullptr, &kind, nullptr), 0);
    EXPECT_EQ(kind, 3);
    // The calls run while the table is built, all against the same list of three, where position 3
    // is one past the end. An unknown parts gives -2 and a bad position -1; Vxi_DelSensor, whose
    // normal result is the number left, gives 65535.
    struct {
        int32_t got, want;
    } const failures[] = {
        {Vxi_GetSensor(a, 3, nullptr, nullptr, nullptr, nullptr, nullptr), -1},
        {Vxi_SwapSensor(a, 0, 3), -1},
        {Vxi_GetSensorBoundary(a, -1, 0, corner), -1},
        {Vxi_DelSensor(a, 3), 65535},
        {Vxi_GetSensorNum(99), -2},
        {Vxi_AddSensor(99, 0, "x", kOrigin, kTwo, 1, -1), -2},
        {Vxi_CheckSensor(-1, kOrigin, 0), -2},
    };
    for (const auto& f : failures) EXPECT_EQ(f.got, f.want);
    EXPECT_EQ(Vxi_DelSensor(a, 1), 2);
    EXPECT_EQ(Vxi_GetSensorNum(a), 2);
}

TEST_F(Sensors, SelectionOfTheCurrentPartsSensors) {
    ASSERT_EQ(Vxi_AddSensor(0, 0, "a", kOrigin, kTwo, 1, -1), 1);
    const float c[3] = {5, 0, 0}, s[3] = {2, 4, 6};
    ASSERT_EQ(Vxi_AddSensor(0, 1, "b", c, s, 1, -1), 2);
    EXPECT_EQ(Vxi_SetSelectSensor(1), 0);
    EXPECT_EQ(EngineState.selectedSensor, 1);
    EXPECT_EQ(EngineState.handleControl, 0x707);
    // Corner 7 is the centre plus half of each edge: 5 + 1, 0 + 2 and 0 + 3.
    EXPECT_EQ(g_handleFrame.corners[7], (Vec3{6, 2, 3}));
    // With two sensors, positions 0 and 1 are valid and -1 clears the selection. Other values are
    // refused and leave the selection as it was.
    EXPECT_EQ(Vxi_SetSelectSensor(2), -1);
    EXPECT_EQ(g_lastErrorCode, -1);
    EXPECT_EQ(Vxi_SetSelectSensor(-2), -1);
    EXPECT_EQ(EngineState.selectedSensor, 1);
    EXPECT_EQ(Vxi_SetSelectSensor(-1), 0);
    EXPECT_EQ(EngineState.selectedSensor, -1);
    // Deleting sensors keeps the selection on its sensor, or clears it.
    ASSERT_EQ(Vxi_SetSelectSensor(1), 0);
    // Removing "a" moves the selected "b" from position 1 to 0, and the selection has to follow
    // it. The next call removes "b" itself, so nothing stays selected.
    EXPECT_EQ(Vxi_DelSensor(0, 0), 1);
    EXPECT_EQ(EngineState.selectedSensor, 0);
    EXPECT_EQ(Vxi_DelSensor(0, 0), 0);
    EXPECT_EQ(EngineState.selectedSensor, -1);
}

// A global because the hit hook is a plain function without a context argument.
std::vector<std::vector<double>> g_hits;
void RecordHit(int32_t parts, int32_t model, int32_t shape, int32_t face, int32_t part, int32_t corner, float d) {
    // For sensor hits the first argument carries the position in the sensor list. The five indexes
    // in the middle are folded into one sum, expected to be 0.
    g_hits.push_back({double(parts), double(model + shape + face + part + corner), d});
}

TEST_F(Sensors, PickFindsTheNearestBoxAndListsEveryHit) {
    // Along the x axis the ray meets a box one unit before its centre: at 8 - 1 = 7 and 3 - 1 = 2.
    // The third box spans y from 8 to 10 and is missed.
    const float far[3] = {8, 0, 0}, near[3] = {3, 0, 0}, off[3] = {3, 9, 0};
    Vxc_Parts* root = PartsAt(0);
    // The nearest box is added last, so a pick that stopped at the first hit would return 0
    // instead of 2.
    root->addSensor(0, "far", {far[0], far[1], far[2]}, {2, 2, 2}, 1, -1);
    root->addSensor(1, "off", {off[0], off[1], off[2]}, {2, 2, 2}, 1, -1);
    root->addSensor(2, "near", {near[0], near[1], near[2]}, {2, 2, 2}, 1, -1);
    HitListInsertFn old = g_hitListInsert;
    g_hitListInsert = RecordHit;
    g_hits.clear();
    EXPECT_EQ(root->pickSensor({0, 0, 0}, {1, 0, 0}), 2);
    ASSERT_EQ(g_hits.size(), 2u);
    // Hits are listed in the order of the sensors, not by distance; only the returned position
    // tells which is nearest.
    EXPECT_EQ(g_hits[0], (std::vector<double>{0, 0, 7}));
    EXPECT_EQ(g_hits[1], (std::vector<double>{2, 0, 2}));
    // The same boxes lie behind the start of this ray and must not count.
    EXPECT_EQ(root->pickSensor({0, 0, 0}, {-1, 0, 0}), -1);
    g_hitListInsert = old;
}

TEST_F(Sensors, MarksAreDrawnInTheColourOfTheirKindAndTheSelectedOneWithHandles) {
    gl::GlRecorder& rec = gl::InstallRecordingBackend();
    gl::EnableClientState(GL_VERTEX_ARRAY);
    EngineState.currentWindow = 2;
    // The kind doubles as the position. That matches for 0 to 3, while 7 is past the end and is
    // appended, so the last sensor stands at position 4.
    for (int32_t kind : {0, 1, 2, 3, 7}) ASSERT_GT(Vxi_AddSensor(0, kind, "k", kOrigin, kTwo, kind, -1), 0);
    ASSERT_EQ(Vxi_SetSelectSensor(-1), 0);
    // Drops whatever the set-up recorded, so the lines read below come from drawSensors alone.
    rec.clear();
    PartsAt(0)->drawSensors();
    const std::vector<std::string> colours = rec.lines(gl::GlOp::Color3f);
    const std::vector<std::string> want = {"Color3f 0.133333 0.133333 0.133333", "Color3f 1 1 0.133333",
                                           "Color3f 0.133333 0.133333 1", "Color3f 0.133333 1 0.133333"};
    EXPECT_EQ(colours, want);  // kind 7 keeps the colour in force
    // A box outline has 12 edges with two ends of three coordinates each, 72 values, which tells a
    // box from other line drawing.
    std::size_t boxes = 0;
    for (const gl::GlCall& c : rec.calls())
        if (c.op == gl::GlOp::DrawArrays && c.args[0] == GL_LINES && c.data.size() == 72) ++boxes;
    EXPECT_EQ(boxes, 5u);

    // Selected: the box moves, its frame follows, handles are drawn after it.
    ASSERT_EQ(Vxi_SetSelectSensor(4), 0);
    const float moved[3] = {1, 0, 0};
    ASSERT_EQ(Vxi_SetSensor(0, 4, "k", moved, kTwo, 1, -1), 5);
    // Blanks the frame, so the corner expected below, 1 + 1 = 2 along x, can only come from the
    // calls that follow and not from the earlier selection.
    g_handleFrame = HandleFrame();
    rec.clear();
    EXPECT_EQ(Vxi_SetSensorDefineMode(1), 0);
    PartsAt(0)->drawSensors();
    EXPECT_EQ(g_handleFrame.corners[7], (Vec3{2, 1, 1}));
    EXPECT_GT(rec.size(), 5u * 3u);
    // The backend is shared by the whole process, so the real one goes back in for later tests.
    gl::InstallRealBackend();
}

// ---- records ---------------------------------------------------------------------------------

class SensorFile : public Sensors {
protected:
    static int32_t Save(const std::string& path, int32_t version, int32_t top = 0) {
        return SaveTree(path, version, top);
    }
    // Into the root (parent -1) or as a new parts under the parent.
    static int32_t Load(const std::string& path, int32_t version, int32_t parent = -1) {
        int32_t rc = LoadTree(path, version, parent);
        // Targets are resolved in a second pass, once the whole tree is there, because a sensor
        // may aim at a parts that comes later in the file. Loading into the root starts from index
        // 0, otherwise from the new parts; a negative result is an error and has nothing to
        // resolve.
        if (rc >= 0) ResolveLoadedSensorTargets(parent == -1 ? 0 : rc);
        return rc;
    }
    TempDir dir;
};

TEST_F(SensorFile, SensorsAnchorsAndInlinesRoundTripByteExact) {
    for (int32_t version : {10, 8}) {
        SCOPED_TRACE(version);
        ASSERT_EQ(Vxi_Initialize(), 0);
        int32_t a = PartsAtX(10), t = PartsAtX(20);
        const float c[3] = {1.5f, -2, 3}, s[3] = {4, 5, 6};
        ASSERT_EQ(Vxi_AddSensor(a, 0, "enter", c, s, 1, t), 1);
        ASSERT_EQ(Vxi_AddSensor(a, 1, Sjis("玄関").c_str(), kOrigin, kTwo, 3, -1), 2);
        // The two parts aim at each other, so whichever is stored first has a target that does not
        // exist yet when its record is read.
        ASSERT_EQ(Vxi_AddSensor(t, 0, "back", kOrigin, kTwo, 2, a), 1);
        int32_t m = Vxi_CreateModel();
        ASSERT_EQ(Vxi_AddModel(a, m), 0);
        // Never placed: their faces are first built by the save.
        ASSERT_GE(Vxi_CreateShape(m, kShapeBox), 0);
        ASSERT_GE(Vxi_CreateShape(m, kShapeBox), 0);
        ASSERT_EQ(Vxi_SetPartsAnchor(a, Sjis("玄関の扉").c_str(), "http://example.org/door"), 0);
        ASSERT_EQ(Vxi_SetPartsInline(a, "door.wrl", 0), 0);
        ASSERT_EQ(Vxi_SetShapeAnchor(m, 1, "", "file:///C|/house/knob.wrl"), 0);
        ASSERT_EQ(Vxi_SetShapeInline(m, 0, "parts\\knob.wrl", 1), 0);
        const std::string first = dir / "a.vxs", second = dir / "b.vxs";
        ASSERT_EQ(Save(first, version), 0);

        ASSERT_EQ(Vxi_Initialize(), 0);
        ASSERT_EQ(Load(first, version), 0);
        ASSERT_EQ(PartsAt(0)->childCount(), 2);
        // The parts are looked up by their place in the tree, since the indexes from before the
        // save need not hold after loading.
        int32_t qa = PartsAt(0)->child(0), qt = PartsAt(0)->child(1);
        char* text = nullptr;
        float cc[3], ss[3];
        int32_t kind = 0, target = 0;
        ASSERT_EQ(Vxi_GetSensor(qa, 0, &text, cc, ss, &kind, &target), 0);
        EXPECT_EQ(std::string(text), "enter");
        EXPECT_EQ(cc[0], 1.5f);
        EXPECT_EQ(ss[2], 6.0f);
        EXPECT_EQ(kind, 1);
        EXPECT_EQ(target, qt);
        EXPECT_EQ(KindAndTarget(qt, 0), Pair(2, qa));
        EXPECT_EQ(PartsAt(qa)->sensorAt(0)->dirty(), 1);
        int32_t qm = Vxi_GetPartsModelIndex(qa), flag = -1;
        char* url = nullptr;
        ASSERT_EQ(Vxi_GetPartsAnchor(qa, &text, &url), 0);
        EXPECT_EQ(std::string(text), Sjis("玄関の扉"));
        EXPECT_EQ(std::string(url), "http://example.org/door");
        ASSERT_EQ(Vxi_GetShapeInline(qm, 0, &url, &flag), 0);
        EXPECT_EQ(std::string(url), "parts\\knob.wrl");
        EXPECT_EQ(flag, 1);
        ASSERT_EQ(Vxi_GetPartsInline(qa, &url, &flag), 0);
        EXPECT_EQ(flag, 0);
        Vxi_FreeString(text);
        Vxi_FreeString(url);
        ASSERT_EQ(Save(second, version), 0);
        // Comparing the bytes also covers fields that are not read back one by one above.
        EXPECT_EQ(ReadWholeFile(first), ReadWholeFile(second));
    }
}

TEST_F(SensorFile, TargetsOutsideTheFileAreSavedAndLoadedSwitchedOff) {
    // Saving only parts a: its sensor's target t is not in the file.
    int32_t a = PartsAtX(10), t = PartsAtX(20);
    ASSERT_EQ(Vxi_AddSensor(a, 0, "to t", kOrigin, kTwo, 2, t), 1);
    ASSERT_EQ(Vxi_AddSensor(a, 1, "own", kOrigin, kTwo, 3, -1), 2);
    // Parts t stays in the running scene, so a loader that took the stored number for a live index
    // could still find something there.
    ASSERT_EQ(Save(dir / "a.qvm", 10, a), 0);
    int32_t loaded = Load(dir / "a.qvm", 10, 0);
    ASSERT_GT(loaded, 0);
    // The same state as after deleting a target: kind 0 and -1. The second sensor's -1 means its
    // own parts and passes through unchanged.
    EXPECT_EQ(KindAndTarget(loaded, 0), Pair(0, -1));
    EXPECT_EQ(KindAndTarget(loaded, 1), Pair(3, -1));
}

// A record whose target number has no parts in the file (a damaged or
// foreign file) switches the sensor off rather than aiming it at its own
// parts.
TEST_F(SensorFile, UnresolvedTargetNumbersSwitchTheSensorOff) {
    int32_t a = PartsAtX(10);
    ASSERT_EQ(Vxi_AddSensor(a, 0, "to 40", kOrigin, kTwo, 2, -1), 1);
    // Set to the real index instead of -1, so that the file holds a save number; a is the top of
    // the saved tree and gets 0.
    PartsAt(a)->sensorAt(0)->setTarget(a);
    ASSERT_EQ(Save(dir / "a.qvm", 8, a), 0);
    // Patch the stored target (save number 0) to 40.
    std::string bytes = ReadWholeFile(dir / "a.qvm");
    // Two little-endian 32-bit numbers. The length is given because the text starts with a zero
    // byte and would otherwise end up empty.
    const std::string stored = std::string("\x00\x00\x00\x00\x02\x00\x00\x00", 8);  // target 0, kind 2
    std::size_t at = bytes.find(stored);
    ASSERT_NE(at, std::string::npos);
    // The lowest byte comes first, so changing this one byte turns 0 into 40.
    bytes[at] = 40;
    dir.write("b.qvm", bytes);
    int32_t loaded = Load(dir / "b.qvm", 8, 0);
    ASSERT_GT(loaded, 0);
    EXPECT_EQ(KindAndTarget(loaded, 0), Pair(0, -1));
}

TEST_F(SensorFile, StoredSensorCountsAreBoundedByTheFile) {
    int32_t a = PartsAtX(10);
    ASSERT_EQ(Vxi_AddSensor(a, 0, "only", kOrigin, kTwo, 2, -1), 1);
    ASSERT_EQ(Save(dir / "a.qvm", 8, a), 0);
    const std::string bytes = ReadWholeFile(dir / "a.qvm");
    // The pattern is the sensor count 1, the name length 4 and the name itself, 4 + 4 + 4 = 12
    // bytes, so the match begins at the count.
    const std::size_t at = bytes.find(std::string("\x01\0\0\0\x04\0\0\0only", 12));
    ASSERT_NE(at, std::string::npos);
    // From one sensor too many up to the largest positive 32-bit number; each must be refused as
    // damaged, not merely cut short.
    for (uint32_t count : {2u, 1000u, 65536u, 0x7fffffffu}) {
        std::string patched = bytes;
        // Stores the count lowest byte first: 1000 becomes E8 03 00 00.
        for (int i = 0; i < 4; ++i) patched[at + i] = static_cast<char>(count >> (8 * i));
        dir.write("b.qvm", patched);
        EXPECT_EQ(Load(dir / "b.qvm", 8, 0), VXE_DAMAGED) << count;
        // The one child is parts a from the set-up, which was saved but not removed.
        EXPECT_EQ(PartsAt(0)->childCount(), 1) << "nothing of the damaged file stays";
    }
}

TEST_F(SensorFile, RecordsReadBackBoundedAndConverted) {
    Vxc_Sensor s;
    s.setName(Sjis("センサー").c_str());
    s.setCentre(1, 2, 3);
    s.setSize(10, 20, 30);
    s.setKind(2);
    {
        Vxc_KeyedFile f((dir / "s.rec").c_str(), "wb", 10);
        f.setVersion(10);
        ASSERT_EQ(s.saveFile(f), 0);
        // Checked because buffered data may fail to reach the disk as late as the close.
        ASSERT_EQ(f.close(), 0);
    }
    const std::string whole = ReadWholeFile(dir / "s.rec");
    // Writes the given bytes to a scratch file and reads one sensor from it. A negative fromUnit
    // leaves unit conversion off.
    auto load = [&](const std::string& bytes, Vxc_Sensor& into, int32_t fromUnit = -1) {
        dir.write("t.rec", bytes);
        Vxc_KeyedFile f((dir / "t.rec").c_str(), "rb", 10);
        f.setVersion(10);
        if (fromUnit >= 0) {
            f.setConvertUnits(1);
            f.setFileUnit(fromUnit);
        }
        return into.loadFile(f);
    };
    // m into the engine's mm.
    Vxc_Sensor back;
    EngineState.unit = 0;
    ASSERT_EQ(load(whole, back, 2), 0);
    // Centre and size are both lengths and grow by 1000, so 1 becomes 1000 and 10 becomes 10000;
    // the kind is no length and stays 2.
    EXPECT_EQ(back.centre(), (Vec3{1000, 2000, 3000}));
    EXPECT_EQ(back.size(), (Vec3{10000, 20000, 30000}));
    EXPECT_EQ(back.kind(), 2);
    EXPECT_EQ(std::string(back.name()), Sjis("センサー"));
    // Every cut of the record is refused without a crash.
    for (std::size_t n = 0; n + 8 < whole.size(); n += 2) {
        Vxc_Sensor cut;
        EXPECT_LT(load(whole.substr(0, n), cut), 0) << n;
    }
    // A name length far beyond the record.
    std::string huge = whole;
    // The name has four double-byte characters, so its stored length is 8.
    const std::size_t nameLength = huge.find(std::string("\x08\x00\x00\x00", 4));
    ASSERT_NE(nameLength, std::string::npos);
    // Sets the highest byte, making the length 0x7F000008. That is still positive as a signed
    // number, so a test for negative lengths alone would not stop it.
    huge[nameLength + 3] = 0x7f;
    Vxc_Sensor damaged;
    EXPECT_EQ(load(huge, damaged), VXE_DAMAGED);
}

}  // namespace
