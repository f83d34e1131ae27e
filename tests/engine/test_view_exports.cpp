// The view and walk-path exports: failure codes, playback by time, path
// actions firing through playback, registering, renaming and deleting views
// and keys, the undo snapshot and key positions in the plan areas.
#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "platform/cp932.h"
#include "base/state.h"
#include "render/view_index.h"
#include "base/boundary.h"
#include "scene/parts.h"
#include "scene/parts_index.h"
#include "vxeng_api.h"

using namespace vx;

namespace {

// Drops each message, so the errors these tests provoke on purpose produce no output through the
// handler.
void quietHandler(const char*, const char*, void*) {}

// Receives one camera from the getters. They are handed &eye.x and &dir.x as float pointers to
// three values, so Vec3 has to keep x, y and z as consecutive floats.
struct Cam {
    Vec3 eye, dir;
    float fov = 0, roll = 0, distance = 0;
};

// The tolerance applies to each component by itself, not to the length of the difference.
void ExpectNear(const Vec3& got, const Vec3& want, float tol = 1e-4f) {
    EXPECT_NEAR(got.x, want.x, tol);
    EXPECT_NEAR(got.y, want.y, tol);
    EXPECT_NEAR(got.z, want.z, tol);
}

class ViewExports : public ::testing::Test {
protected:
    void SetUp() override {
        // Installed before Vxi_Initialize, so that anything reported during start-up already goes
        // to the quiet handler.
        Vxi_SetMessageHandler(quietHandler, nullptr);
        // A fatal failure here skips the test body, but googletest still runs TearDown.
        ASSERT_EQ(Vxi_Initialize(), 0);
    }
    void TearDown() override {
        Vxi_RestorePath(-1);  // drops any snapshot
        Vxi_Terminate();
        // Tests that never ask for a name reach this with the pointer still null.
        Vxi_FreeString(name);
        // Taken out last, so that messages from the shutdown above still go to the quiet handler.
        Vxi_SetMessageHandler(nullptr, nullptr);
    }

    // A walk path made through the exports: key i has the eye given, the
    // direction (1, i, 0), field of view 30 + 10 i and roll 5 i degrees,
    // distance 1 + i and the segment time given.
    int32_t makePath(const std::vector<Vec3>& eyes, const std::vector<double>& times) {
        // Rows 0 and 1 hold the current view and the registered viewpoints, so a walk path starts
        // at row 2 or later. The checks are EXPECT because googletest's ASSERT macros cannot be
        // used in a function that returns a value.
        int32_t row = Vxi_CreateLead();
        EXPECT_GE(row, 2);
        // The values differ from key to key so that a mixed-up column shows: key 2 gets direction
        // (1, 2, 0), field of view 50, roll 10 and distance 3. The caller must give at least as
        // many times as eyes, since times[i] is read without a check.
        for (std::size_t i = 0; i < eyes.size(); ++i) {
            float fi = static_cast<float>(i);
            // On a walk path this appends a key and returns its column, which therefore has to
            // equal i.
            int32_t c = Vxi_CreateView(row);
            EXPECT_EQ(c, static_cast<int32_t>(i));
            const float dir[3] = {1.0f, fi, 0.0f};
            EXPECT_EQ(Vxi_SetViewWithTime(row, c, &eyes[i].x, dir, 30.0f + 10.0f * fi, 5.0f * fi, 1.0f + fi, times[i]),
                      0);
        }
        return row;
    }

    // Reads one key back and drops its segment time. A failed read is recorded as a test failure,
    // yet a Cam is still returned.
    Cam key(int32_t row, int32_t column) {
        Cam k;
        double t = 0;
        EXPECT_EQ(Vxi_GetViewWithTime(row, column, &k.eye.x, &k.dir.x, &k.fov, &k.roll, &k.distance, &t), 0);
        return k;
    }

    // Takes the length from Vxi_StringLength instead of looking for a terminator. Without a string
    // it gives empty text.
    std::string text() const { return name ? std::string(name, static_cast<std::size_t>(Vxi_StringLength(name))) : ""; }

    // Filled by the getters through its address and freed once in TearDown, so it has to start as
    // null.
    char* name = nullptr;
};

TEST_F(ViewExports, FailureCodes) {
    // Two keys make columns 0 and 1 valid, so column 2 in the table below is the first one past
    // the end.
    int32_t path = makePath({{0, 0, 0}, {1, 0, 0}}, {1, 0});
    int32_t empty = Vxi_CreateLead();
    const int32_t none = 40;  // no walk path
    // These serve as input and output for all the cases. The vector starts with length 1 so that
    // the set cases do not bring a zero direction along with the fault they are about.
    float v[3] = {1, 0, 0}, f = 0;
    double t = 0;
    int32_t parts = 0;
    // In this table a result of -1 means nothing was found and leaves the last error at 0, while
    // the other negative results are also stored as the last error. Similar exports can differ:
    // past a path's keys Vxi_GetView answers -1 but Vxi_GetView2 answers -2. The calls are lambdas
    // so that they run inside the loop, after the error code has been seeded.
    struct Case {
        const char* what;
        std::function<int32_t()> call;
        int32_t result;
        int32_t lastError;
    } cases[] = {
        {"create in no path", [&] { return Vxi_CreateView(none); }, -2, -2},
        {"create in row -1", [&] { return Vxi_CreateView(-1); }, -2, -2},
        {"delete the current view", [&] { return Vxi_DeleteView(0, 0); }, -2, -2},
        {"delete past row 1", [&] { return Vxi_DeleteView(1, 99); }, -2, -2},
        {"delete past the keys' slots", [&] { return Vxi_DeleteView(path, 99); }, -2, -2},
        {"delete lead of row 1", [&] { return Vxi_DeleteLead(1); }, -2, -2},
        {"delete lead past the slots", [&] { return Vxi_DeleteLead(none); }, -2, -2},
        {"get past row 0", [&] { return Vxi_GetView(0, 9, v, v, &f, &f, &f, &name); }, -2, -2},
        {"get an empty viewpoint", [&] { return Vxi_GetView(1, 0, v, v, &f, &f, &f, &name); }, -2, -2},
        {"get past a path's keys", [&] { return Vxi_GetView(path, 2, v, v, &f, &f, &f, &name); }, -1, 0},
        {"get from no path", [&] { return Vxi_GetView(none, 0, v, v, &f, &f, &f, &name); }, -1, 0},
        {"get angles past the keys", [&] { return Vxi_GetView2(path, 5, &f, &f, v, &f, &f, &f, &name); }, -2, -2},
        {"set an empty viewpoint", [&] { return Vxi_SetView(1, 0, v, v, 30, 0, 1, "x"); }, -2, -2},
        {"set a field of view 0", [&] { return Vxi_SetView(0, 0, v, v, 0, 0, 1, nullptr); }, -1815, -1815},
        {"set angles, field of view 180", [&] { return Vxi_SetView2(0, 0, 0, 0, v, 180, 0, 1, nullptr); }, -1815, -1815},
        {"get with time from row 1", [&] { return Vxi_GetViewWithTime(1, 99, v, v, &f, &f, &f, &t); }, -2, -2},
        {"get with time past the keys", [&] { return Vxi_GetViewWithTime(path, 2, v, v, &f, &f, &f, &t); }, -1, 0},
        {"set with time past the keys", [&] { return Vxi_SetViewWithTime(path, 5, v, v, 30, 0, 1, 1); }, -2, -2},
        {"insert into row 1", [&] { return Vxi_InsertViewWithTime(1, 0, v, v, 30, 0, 1, 1); }, -2, -2},
        {"insert into no path", [&] { return Vxi_InsertViewWithTime(none, 0, v, v, 30, 0, 1, 1); }, -2, -2},
        {"key count of row 1", [&] { return Vxi_GetLeadPointNum(1); }, -2, -2},
        {"key count of no path", [&] { return Vxi_GetLeadPointNum(none); }, -2, -2},
        {"path time of row 0", [&] { return Vxi_GetPathTime(0, &t); }, -2, -2},
        {"path time of no path", [&] { return Vxi_GetPathTime(none, &t); }, -2, -2},
        {"view by time of row 1", [&] { return Vxi_GetViewByTime(1, 0, v, v, &f, &f, &f); }, -2, -2},
        {"view by time of no path", [&] { return Vxi_GetViewByTime(none, 0, v, v, &f, &f, &f); }, -2, -2},
        {"view by time without keys", [&] { return Vxi_GetViewByTime(empty, 1, v, v, &f, &f, &f); }, -1, 0},
        {"insert by time into row 0", [&] { return Vxi_InsertViewByTime(0, 1); }, -2, -2},
        {"insert by time without keys", [&] { return Vxi_InsertViewByTime(empty, 1); }, -1, 0},
        {"snapshot of row 1", [&] { return Vxi_SavePath(1); }, -2, -2},
        {"snapshot of no path", [&] { return Vxi_SavePath(none); }, -2, -2},
        {"restore without a snapshot", [&] { return Vxi_RestorePath(path); }, 0, 0},
        {"lead point past the keys", [&] { return Vxi_GetLeadPoint(path, 9, 0, &f, &f); }, -1, 0},
        {"lead point in area 4", [&] { return Vxi_GetLeadPoint(path, 0, 4, &f, &f); }, -1801, -1801},
        {"new action in row 1", [&] { return Vxi_CreatePathAction(1); }, -2, -2},
        {"new action in no path", [&] { return Vxi_CreatePathAction(none); }, -2, -2},
        {"action count of no path", [&] { return Vxi_GetPathActionNum(none); }, -2, -2},
        {"delete action past the list", [&] { return Vxi_DeletePathAction(path, 2); }, -3, -3},
        {"delete action in row 1", [&] { return Vxi_DeletePathAction(1, 0); }, -2, -2},
        {"get action -1", [&] { return Vxi_GetPathAction(path, -1, &t, &parts); }, -3, -3},
        {"set action past the list", [&] { return Vxi_SetPathAction(path, 2, 1.0, 0); }, -3, -3},
        {"deal in row 0", [&] { return Vxi_DealWithPathAction(0, 1.0); }, -2, -2},
        {"set up no path", [&] { return Vxi_SetupPathAction(none); }, -2, -2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A value no case expects, so that an expected 0 proves the call itself reset the code.
        g_lastErrorCode = 12345;
        EXPECT_EQ(c.call(), c.result);
        EXPECT_EQ(g_lastErrorCode, c.lastError);
    }
    // Nothing of the refused calls changed the rows.
    EXPECT_EQ(Vxi_GetLeadPointNum(path), 2);
    EXPECT_EQ(Vxi_GetLeadPointNum(empty), 0);
    EXPECT_EQ(Vxi_GetView(0, 0, v, v, &f, &f, &f, &name), 0);
    // Names cross the exports as CP932 bytes, so the literal is converted before it is compared.
    EXPECT_EQ(text(), Sjis("現在の視点"));
    // No action was created here, yet the count is 2. That is why index 2 is the first refused one
    // in the action cases above.
    EXPECT_EQ(Vxi_GetPathActionNum(path), 2);
}

TEST_F(ViewExports, ViewByTimeOnSegmentsOfTwoTwoAndFive) {
    const std::vector<Vec3> eyes{{0, 0, 0}, {10, 0, 0}, {10, 10, 0}};
    // A time belongs to the segment that starts at its key. The last key starts none, so its 5
    // does not count and the total is 2 + 2 = 4.
    int32_t row = makePath(eyes, {2, 2, 5});
    double total = 0;
    EXPECT_EQ(Vxi_GetPathTime(row, &total), 0);
    EXPECT_EQ(total, 4.0);
    const Cam k[3] = {key(row, 0), key(row, 1), key(row, 2)};
    EXPECT_NEAR(k[1].fov, 40.0f, 1e-4);

    // Time 3 lies 1 into the segment that starts at 2 and lasts 2, so the fraction is 0.5 and the
    // field of view is halfway between 40 and 50. Times before 0 are held at key 0 and times past
    // the end at the last key. At either end of the path the curve has no outer neighbour, so the
    // end key is passed twice.
    struct Case {
        double time;
        int32_t segment;
        Vec3 eye;
        int from, to;  // keys blended for direction, field of view and roll
        float fraction;
        int distanceOf;
    } cases[] = {
        {-3, 0, eyes[0], 0, 1, 0.0f, 0},
        {1, 0, CurveInterpolate(eyes[0], eyes[0], eyes[1], eyes[2], 0.5f), 0, 1, 0.5f, 0},
        {3, 1, CurveInterpolate(eyes[0], eyes[1], eyes[2], eyes[2], 0.5f), 1, 2, 0.5f, 1},
        {4, 1, eyes[2], 1, 2, 1.0f, 1},
        {10, 1, eyes[2], 2, 2, 0.0f, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time);
        Cam got;
        g_lastErrorCode = 7;
        EXPECT_EQ(Vxi_GetViewByTime(row, c.time, &got.eye.x, &got.dir.x, &got.fov, &got.roll, &got.distance),
                  c.segment);
        EXPECT_EQ(g_lastErrorCode, 0);
        const float u = c.fraction;
        ExpectNear(got.eye, c.eye);
        // The expected direction is the plain blend of the two key directions, not brought back to
        // length 1.
        ExpectNear(got.dir, Vec3Lerp(k[c.from].dir, k[c.to].dir, u));
        EXPECT_NEAR(got.fov, k[c.from].fov * (1 - u) + k[c.to].fov * u, 1e-3);
        EXPECT_NEAR(got.roll, k[c.from].roll * (1 - u) + k[c.to].roll * u, 1e-3);
        // Distance is not blended but taken from the key that starts the segment. At time 4 the
        // other values have reached key 2 while distance is still key 1's 2; only past the end
        // does it become 3. Being a copy, it can be compared exactly.
        EXPECT_EQ(got.distance, k[c.distanceOf].distance);
    }

    // A key inserted at 3.5 shows what playback showed there, and later keys
    // keep their arrival times.
    Cam shown;
    // Has to be read before the insertion, which changes the keys the curve runs through.
    Vxi_GetViewByTime(row, 3.5, &shown.eye.x, &shown.dir.x, &shown.fov, &shown.roll, &shown.distance);
    // Returns the column of the new key. Time 3.5 lies in the segment of key 1, so the new key
    // becomes column 2 and the old key 2 moves to column 3.
    EXPECT_EQ(Vxi_InsertViewByTime(row, 3.5), 2);
    EXPECT_EQ(Vxi_GetLeadPointNum(row), 4);
    double t1 = 0, t2 = 0;
    Cam added;
    Vxi_GetViewWithTime(row, 1, &added.eye.x, &added.dir.x, &added.fov, &added.roll, &added.distance, &t1);
    // Overwrites the camera of key 1 on purpose: that read was only for its time, and the inserted
    // key is what gets compared below.
    Vxi_GetViewWithTime(row, 2, &added.eye.x, &added.dir.x, &added.fov, &added.roll, &added.distance, &t2);
    // The segment of 2 is split at 1.5, leaving 0.5 for the new key. The old last key is still
    // reached at 2 + 1.5 + 0.5 = 4.
    EXPECT_EQ(t1, 1.5);
    EXPECT_EQ(t2, 0.5);
    ExpectNear(added.eye, shown.eye);
    Vxi_GetPathTime(row, &total);
    EXPECT_EQ(total, 4.0);

    // One key: its view at any time, segment 0.
    int32_t one = makePath({{1, 2, 3}}, {7});
    Cam single;
    EXPECT_EQ(Vxi_GetViewByTime(one, 3, &single.eye.x, &single.dir.x, &single.fov, &single.roll, &single.distance), 0);
    ExpectNear(single.eye, {1, 2, 3});
}

TEST_F(ViewExports, ExportsThatComputeClearTheFloatingPointFlags) {
    int32_t row = makePath({{0, 0, 0}, {3, 0, 0}}, {3, 0});
    float v[3] = {0, 1, 0}, f = 0;
    double t = 0;
    // The order matters, since the calls share one path and one vector: the insertion adds a key
    // before the path is played and timed. One third has no exact binary form, which makes inexact
    // arithmetic likely.
    const std::function<int32_t()> calls[] = {
        [&] { return Vxi_GetView(0, 0, v, v, &f, &f, &f, &name); },
        [&] { return Vxi_GetView2(0, 0, &f, &f, v, &f, &f, &f, &name); },
        [&] { return Vxi_SetView2(0, 0, 10, 20, v, 40, 0, 5, nullptr); },
        [&] { return Vxi_InsertViewWithTime(row, 1, v, v, 40, 0, 1, 1.0 / 3.0); },
        [&] { return Vxi_GetViewByTime(row, 1.0 / 3.0, v, v, &f, &f, &f); },
        [&] { return Vxi_GetPathTime(row, &t); },
    };
    for (std::size_t i = 0; i < std::size(calls); ++i) {
        SCOPED_TRACE(i);
        // Raised beforehand so that the check below fails unless the export really clears the
        // flags; a call that merely raised none would not pass.
        std::feraiseexcept(FE_INEXACT | FE_DIVBYZERO | FE_INVALID);
        EXPECT_EQ(calls[i](), 0);
        EXPECT_EQ(std::fetestexcept(FE_ALL_EXCEPT), 0);
    }
}

// ---- path actions --------------------------------------------------------------

struct ActionModel {
    // Static, so it outlives a single test and has to be cleared before use.
    static inline std::vector<int32_t> events;
    static int32_t hasAction(int32_t) { return 1; }
    static void sound(int32_t, int32_t event) { events.push_back(event); }
};

TEST_F(ViewExports, PathActionFiresOnceWhenPlaybackPassesItsTime) {
    const PartsSeams saved = g_partsSeams;
    g_partsSeams.modelHasAction = ActionModel::hasAction;
    g_partsSeams.modelPlayEventSound = ActionModel::sound;
    ActionModel::events.clear();
    int32_t actor = g_partsIndex.newParts();
    ASSERT_GT(actor, 0);
    PartsAt(actor)->setModelIndex(0);

    int32_t row = makePath({{0, 0, 0}, {1, 0, 0}}, {5, 0});
    int32_t c = Vxi_CreatePathAction(row);
    EXPECT_EQ(c, 0);
    EXPECT_EQ(Vxi_SetPathAction(row, c, 3.0, actor), 0);
    double t = 0;
    int32_t parts = -1;
    EXPECT_EQ(Vxi_GetPathAction(row, c, &t, &parts), 0);
    EXPECT_EQ(t, 3.0);
    EXPECT_EQ(parts, actor);
    EXPECT_EQ(Vxi_CreatePathAction(row), 1);  // the next free entry
    EXPECT_EQ(Vxi_GetPathActionNum(row), 2);

    // Not armed before playback is set up.
    EXPECT_EQ(Vxi_DealWithPathAction(row, 4.0), 0);
    EXPECT_TRUE(ActionModel::events.empty());

    EXPECT_EQ(Vxi_SetupPathAction(row), 0);
    const std::vector<int32_t> started{kEventForwardStart};
    for (double tick : {0.0, 2.9}) Vxi_DealWithPathAction(row, tick);
    EXPECT_TRUE(ActionModel::events.empty());
    // Three ticks at or past 3.0 give a single event, because an entry that has fired stays quiet
    // until the next setup.
    for (double tick : {3.0, 3.1, 4.5}) Vxi_DealWithPathAction(row, tick);
    EXPECT_EQ(ActionModel::events, started);
    EXPECT_EQ(PartsAt(actor)->actionState(), kActionForward);

    // Armed again, the next tick past the time toggles it back.
    Vxi_SetupPathAction(row);
    Vxi_DealWithPathAction(row, 3.1);
    EXPECT_EQ(ActionModel::events, (std::vector<int32_t>{kEventForwardStart, kEventReturnEnd}));

    // A freed entry never fires; a path with one key is not armed.
    EXPECT_EQ(Vxi_DeletePathAction(row, c), c);
    Vxi_SetupPathAction(row);
    Vxi_DealWithPathAction(row, 9.0);
    EXPECT_EQ(ActionModel::events.size(), 2u);
    int32_t short_ = makePath({{0, 0, 0}}, {5});
    int32_t e = Vxi_CreatePathAction(short_);
    // Due at 0.0 and played at 1.0, so only the missing second key keeps it from firing.
    Vxi_SetPathAction(short_, e, 0.0, actor);
    Vxi_SetupPathAction(short_);
    Vxi_DealWithPathAction(short_, 1.0);
    EXPECT_EQ(ActionModel::events.size(), 2u);

    // The made-up index is withdrawn before the real functions return, so that they are not asked
    // about it.
    PartsAt(actor)->setModelIndex(-1);
    g_partsSeams = saved;
}

// ---- registering, renaming and deleting ---------------------------------------------

TEST_F(ViewExports, RegisterRenameAndDeleteViewsAndKeys) {
    const float eye[3] = {1, 2, 3}, dir[3] = {0, 0, -2};
    // Registered viewpoints.
    EXPECT_EQ(Vxi_GetViewNameTop(1, &name), -1);
    EXPECT_EQ(Vxi_CreateView(1), 0);
    EXPECT_EQ(Vxi_CreateView(1), 1);
    EXPECT_EQ(Vxi_SetView(1, 0, eye, dir, 45, 10, 4, Sjis("玄関").c_str()), 0);
    EXPECT_EQ(Vxi_SetView(1, 1, eye, dir, 45, 10, 4, Sjis("居間").c_str()), 0);
    EXPECT_EQ(Vxi_SetView(1, 1, eye, dir, 45, 10, 4, Sjis("寝室").c_str()), 0);  // renamed
    // Starts a listing and returns the column of the first name. The Next calls below carry on
    // from a position the engine keeps, so Top has to come first.
    EXPECT_EQ(Vxi_GetViewNameTop(1, &name), 0);
    EXPECT_EQ(text(), Sjis("玄関"));
    EXPECT_EQ(Vxi_GetViewNameNext(1, &name), 1);
    EXPECT_EQ(text(), Sjis("寝室"));
    EXPECT_EQ(Vxi_GetViewNameNext(1, &name), -1);
    EXPECT_EQ(text(), Sjis("寝室"));  // untouched at the end
    EXPECT_EQ(Vxi_DeleteView(1, 0), 0);
    // Deleting a viewpoint leaves its slot empty, and the others keep their columns. Keys of a
    // walk path close up instead, as shown further down.
    EXPECT_EQ(Vxi_GetViewNameTop(1, &name), 1);
    Cam got;
    EXPECT_EQ(Vxi_GetView(1, 1, &got.eye.x, &got.dir.x, &got.fov, &got.roll, &got.distance, &name), 0);
    ExpectNear(got.eye, {1, 2, 3});
    ExpectNear(got.dir, {0, 0, -1});  // normalised
    EXPECT_NEAR(got.fov, 45.0f, 1e-4);
    EXPECT_NEAR(got.roll, 10.0f, 1e-4);

    // The current view keeps its name.
    EXPECT_EQ(Vxi_SetView(0, 0, eye, dir, 45, 0, 4, "other"), 0);
    EXPECT_EQ(Vxi_GetViewNameTop(0, &name), 0);
    EXPECT_EQ(text(), Sjis("現在の視点"));

    // Angles in and out.
    const float target[3] = {5, -1, 2};
    // Pitch and yaw are in degrees and the view is given by its target, not its eye. Only the
    // round trip is checked: the getter has to give back the same angles and target.
    EXPECT_EQ(Vxi_SetView2(1, 1, 30, 60, target, 50, 0, 10, "angles"), 0);
    float pitch = 0, yaw = 0, t[3] = {};
    EXPECT_EQ(Vxi_GetView2(1, 1, &pitch, &yaw, t, &got.fov, &got.roll, &got.distance, &name), 0);
    EXPECT_NEAR(pitch, 30.0f, 1e-3);
    EXPECT_NEAR(yaw, 60.0f, 1e-3);
    ExpectNear({t[0], t[1], t[2]}, {5, -1, 2});
    EXPECT_EQ(text(), "angles");

    // A walk path: keys appended, named by key 0, inserted, deleted.
    EXPECT_EQ(Vxi_GetPathNum(), 0);
    int32_t row = makePath({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, {1, 2, 3});
    EXPECT_EQ(Vxi_GetPathNum(), 1);
    EXPECT_EQ(Vxi_SetView(row, 0, eye, dir, 45, 0, 4, "walk"), 0);
    // For walk paths the listing returns the row of the path, not a column.
    EXPECT_EQ(Vxi_GetViewNameTop(2, &name), row);
    EXPECT_EQ(text(), "walk");
    // Returns 0 on success, unlike Vxi_InsertViewByTime, which returns the new column.
    EXPECT_EQ(Vxi_InsertViewWithTime(row, 1, eye, dir, 45, 0, 4, 0.5), 0);
    EXPECT_EQ(Vxi_GetLeadPointNum(row), 4);
    // The inserted key and the one it pushed to column 2 both have x = 1, so z = 3 is what
    // identifies the new one.
    EXPECT_EQ(key(row, 1).eye.z, 3.0f);
    EXPECT_EQ(key(row, 2).eye.x, 1.0f);
    EXPECT_EQ(Vxi_DeleteView(row, 1), 0);
    EXPECT_EQ(Vxi_GetLeadPointNum(row), 3);
    EXPECT_EQ(key(row, 1).eye.x, 1.0f);

    // Snapshot and undo.
    EXPECT_EQ(Vxi_SavePath(row), 0);
    // Deleted from the back, since removing key 1 first would move key 2 down to column 1.
    EXPECT_EQ(Vxi_DeleteView(row, 2), 0);
    EXPECT_EQ(Vxi_DeleteView(row, 1), 0);
    EXPECT_EQ(Vxi_GetLeadPointNum(row), 1);
    EXPECT_EQ(Vxi_RestorePath(row), 0);
    EXPECT_EQ(Vxi_GetLeadPointNum(row), 3);
    EXPECT_EQ(key(row, 2).eye.x, 2.0f);

    // Every key deleted: the path stays, without keys.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Vxi_DeleteView(row, 0), 0);
    EXPECT_EQ(Vxi_GetLeadPointNum(row), 0);
    // Starts at -1 so that the 0.0 below shows the export wrote a result.
    double total = -1;
    EXPECT_EQ(Vxi_GetPathTime(row, &total), 0);
    EXPECT_EQ(total, 0.0);

    EXPECT_EQ(Vxi_DeleteLead(row), 0);
    EXPECT_EQ(Vxi_GetPathNum(), 0);
    EXPECT_EQ(Vxi_GetViewNameTop(2, &name), -1);
    // Deleting the path frees its row, so a key can no longer be added there.
    EXPECT_EQ(Vxi_CreateView(row), -2);
}

TEST_F(ViewExports, LeadPointsInThePlanAreas) {
    int32_t row = makePath({{3, 4, 5}}, {0});
    // Relative to this centre the key lies at (2, 2, 4).
    EngineState.orthoCentre = {1, 2, 1};
    EngineState.orthoScale = 2;
    // All three areas get the same size, so differences in the results come only from the axes
    // each area shows.
    for (int w = 0; w < 3; ++w) {
        EngineState.virtualWidth[w] = 4;
        EngineState.virtualHeight[w] = 8;
        EngineState.pixelWidth[w] = 100;
        EngineState.pixelHeight[w] = 200;
    }
    // The visible extent is the virtual size times the scale, 4 * 2 = 8 across and 8 * 2 = 16 up.
    // Across, (2 / 8 + 0.5) * 100 = 75; up, the sign is reversed because pixel rows count
    // downwards, so z gives (-4 / 16 + 0.5) * 200 = 50 and y gives 75. Areas 0 and 1 agree only
    // because the x and y offsets are both 2.
    struct Case {
        int32_t area;
        float x, y;
    } cases[] = {
        {0, (2.0f / 8 + 0.5f) * 100, (-4.0f / 16 + 0.5f) * 200},  // x across, z up
        {1, (2.0f / 8 + 0.5f) * 100, (-4.0f / 16 + 0.5f) * 200},  // y across, z up
        {2, (2.0f / 8 + 0.5f) * 100, (-2.0f / 16 + 0.5f) * 200},  // x across, y up
        {3, -7, -7},                                              // untouched
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.area);
        float x = -7, y = -7;
        EXPECT_EQ(Vxi_GetLeadPoint(row, 0, c.area, &x, &y), 0);
        EXPECT_FLOAT_EQ(x, c.x);
        EXPECT_FLOAT_EQ(y, c.y);
        // The call also makes the area the current window, even for area 3, where it writes no
        // position.
        EXPECT_EQ(EngineState.currentWindow, c.area);
    }
}

}  // namespace
