// Viewpoints and view rows: camera defaults and angle conversions, the
// perspective camera as the GL layer receives it, the rows and walk paths,
// playback by time, the scene-file record and damaged records.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "base/keyed_file.h"
#include "platform/cp932.h"
#include "base/gl_layer.h"
#include "base/state.h"
#include "render/state_reset.h"
#include "render/view.h"
#include "render/view_index.h"
#include "base/boundary.h"
#include "support/temp_dir.h"
#include "vxeng_api.h"

using namespace vx;
using namespace std::string_literals;

namespace {

// Drops the text of each message; the tests that check refusals read return codes and
// g_lastErrorCode instead.
void quietHandler(const char*, const char*, void*) {}

// Compares component by component with an absolute tolerance, so values far from zero need a wider
// tol. A NaN component fails, since its difference is never within the tolerance.
void ExpectNear(const Vec3& got, const Vec3& want, float tol = 1e-5f) {
    EXPECT_NEAR(got.x, want.x, tol);
    EXPECT_NEAR(got.y, want.y, tol);
    EXPECT_NEAR(got.z, want.z, tol);
}

// The tests share the global g_viewIndex, where row 0 holds the current view, row 1 the registered
// views and rows from 2 on the walk paths. Each test starts from freshly made rows and leaves them
// freed.
class Views : public ::testing::Test {
protected:
    void SetUp() override {
        Vxi_SetMessageHandler(quietHandler, nullptr);
        ResetEngineState();
        // The heading is a global that some tests change and that loading a file overwrites, so it
        // has to start from a known value here.
        g_viewHeading = 0.0f;
        // Asks for five registered slots and one current slot; the capacity checks in the tests
        // count from these numbers.
        ASSERT_EQ(g_viewIndex.init(5, 1), 0);
    }
    void TearDown() override {
        g_viewIndex.restorePath(-1);  // drops any snapshot
        g_viewIndex.freeAll();
        // The camera test installs a recording backend; without this it would stay in place for
        // the tests that follow.
        gl::InstallRealBackend();
        Vxi_SetMessageHandler(nullptr, nullptr);
    }

    // A walk path whose keys have the given eyes, directions and segment times.
    int32_t makePath(const std::vector<Vec3>& eyes, const std::vector<double>& times) {
        int32_t row = g_viewIndex.newLead();
        for (std::size_t i = 0; i < eyes.size(); ++i) {
            Vxc_View& k = *g_viewIndex.view(row, g_viewIndex.appendKey(row));
            k.eye = eyes[i];
            // The direction, field of view, roll and distance differ from key to key, so a blend
            // that takes the wrong key shows up. Key 1, for example, gets direction (1, 1, 0)
            // normalised, field of view 0.6, roll 0.2 and distance 2.
            k.setDirection(1.0f, static_cast<float>(i), 0.0f);
            k.fieldOfView = 0.5f + 0.1f * static_cast<float>(i);
            k.roll = 0.2f * static_cast<float>(i);
            k.distance = 1.0f + static_cast<float>(i);
            // times is indexed by the eye's number without a check, so it must be at least as long
            // as eyes.
            k.segmentTime = times[i];
        }
        return row;
    }

    // Saves the rows to a file in the test's folder and returns its bytes. Versions below 9 go
    // through the separate V8 writers, and currentOnly picks the writer that leaves out registered
    // views and walk paths.
    std::string saveRows(const char* name, int32_t version, bool currentOnly = false) {
        std::string p = dir / name;
        Vxc_KeyedFile f(p.c_str(), "wb", 10);
        EXPECT_TRUE(f.isOpen());
        f.setVersion(version);
        int32_t r = version >= 9 ? (currentOnly ? g_viewIndex.currentSaveFile(f) : g_viewIndex.saveFile(f))
                                 : (currentOnly ? g_viewIndex.currentSaveFileV8(f) : g_viewIndex.saveFileV8(f));
        EXPECT_EQ(r, 0);
        // The file is closed before it is read back, so that buffered bytes are on disk, and a
        // write error that surfaces only at the close fails the test.
        EXPECT_EQ(f.close(), 0);
        return ReadWholeFile(p);
    }

    // Loads a file into fresh rows: the loader's code, or the stream's when
    // the file ended inside a record.
    int32_t loadRows(const std::string& bytes, int32_t version) {
        std::string p = dir.write("in.vxs", bytes);
        // Starts from empty rows, so what a test finds afterwards came from the file and not from
        // the rows that were saved.
        EXPECT_EQ(g_viewIndex.init(5, 1), 0);
        Vxc_KeyedFile f(p.c_str(), "rb", 10);
        // The caller states the version and it must match the one the bytes were written with,
        // because the record's layout depends on it.
        f.setVersion(version);
        int32_t r = g_viewIndex.loadFile(f);
        if (r < 0) return r;
        return f.finishRead();
    }

    TempDir dir;
};

// ---- the record ---------------------------------------------------------------

TEST_F(Views, NewViewLooksAtTheOriginAndConversionsRoundTrip) {
    Vxc_View v;
    // Distance 6 at pitch 45 gives 6 x 0.7071 = 4.2426 both in height and along the ground; yaw
    // -45 splits the ground part into x = 3 and y = -3.
    ExpectNear(v.eye, {3.0f, -3.0f, 4.2426405f});
    ExpectNear(v.target(), {0.0f, 0.0f, 0.0f});
    EXPECT_NEAR(v.fieldOfView * kRadToDeg, 30.0, 1e-5);
    EXPECT_EQ(v.roll, 0.0f);
    EXPECT_EQ(v.distance, 6.0f);
    // A view outside any row has id -1; inside a row the id is its column.
    EXPECT_EQ(v.id, -1);
    EXPECT_STREQ(v.name, "");

    Vec3 d, e;
    // The same default view expressed as angles: pitch 45, yaw -45, looking at the origin from 6
    // away.
    ViewFromAngles(45.0f, -45.0f, {0, 0, 0}, 6.0f, d, e);
    ExpectNear(d, v.direction);
    ExpectNear(e, v.eye);

    // The expected direction is (-cos pitch cos yaw, -cos pitch sin yaw, -sin pitch), so a
    // positive pitch looks down. For pitch 30 and yaw 180 that is (0.866, 0, -0.5).
    struct Case {
        float pitch, yaw;
        Vec3 target;
        float distance;
        Vec3 direction;  // expected
    } cases[] = {
        {0, 0, {1, 2, 3}, 2, {-1, 0, 0}},    // yaw 0 looks along -X
        {0, 90, {0, 0, 0}, 1, {0, -1, 0}},   // yaw 90 along -Y
        {30, 180, {5, 5, 0}, 10, {0.8660254f, 0, -0.5f}},
        {-20, -135, {0, 0, 1}, 3, {0.66446f, 0.66446f, 0.34202f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "pitch " << c.pitch << " yaw " << c.yaw);
        float before = g_viewHeading;
        ViewFromAngles(c.pitch, c.yaw, c.target, c.distance, d, e);
        // The plain conversion must leave the remembered heading alone; ViewFromAnglesSetHeading
        // is the one that stores it.
        EXPECT_EQ(g_viewHeading, before);
        ExpectNear(d, c.direction);
        float pitch, yaw;
        Vec3 t;
        ViewAnglesOf(e, d, c.distance, pitch, yaw, t);
        EXPECT_NEAR(pitch, c.pitch, 1e-3);
        // Compares yaws modulo a full turn, because -180 and 180 name the same direction and
        // either may come back.
        EXPECT_NEAR(std::remainder(yaw - c.yaw, 360.0), 0.0, 1e-3);
        // The tolerance is wider because rebuilding the target multiplies the direction's rounding
        // error by the distance, up to 10 here.
        ExpectNear(t, c.target, 1e-4f);
    }

    // Straight down has no yaw of its own: the remembered heading gives it.
    ViewFromAnglesSetHeading(90.0f, 30.0f, {0, 0, 0}, 4.0f, d, e);
    EXPECT_EQ(g_viewHeading, 30.0f);
    float pitch, yaw;
    Vec3 t;
    ViewAnglesOf({0, 0, 4}, {0, 0, -1}, 4.0f, pitch, yaw, t);
    EXPECT_EQ(pitch, 90.0f);
    EXPECT_EQ(yaw, 30.0f);
}

TEST_F(Views, CopyNameAndFieldOfView) {
    Vxc_View a, b;
    a.setName("source");
    a.eye = {1, 2, 3};
    a.id = 7;
    a.segmentTime = 9.0;
    b.id = 2;
    b.segmentTime = 4.0;
    // The id and the segment time belong to the slot in the row, not to the picture of the view,
    // so b keeps its 2 and 4.0 while the name and the eye come from a.
    b.copy(a);
    EXPECT_STREQ(b.name, "source");
    ExpectNear(b.eye, {1, 2, 3});
    EXPECT_EQ(b.id, 2);
    EXPECT_EQ(b.segmentTime, 4.0);

    a.setName(std::string(40, 'x').c_str());
    EXPECT_EQ(std::string(a.name), std::string(30, 'x'));
    // A double-byte character across the 30-byte limit is left out whole.
    std::string jp = std::string(29, 'a') + Sjis("視");
    a.setName(jp.c_str());
    // 29 bytes plus a two-byte character make 31; cutting at 30 would leave a lone lead byte at
    // the end of the name.
    EXPECT_EQ(std::string(a.name), std::string(29, 'a'));
    a.setName(nullptr);
    EXPECT_STREQ(a.name, "");

    a.setDirection(0, 3, 4);
    ExpectNear(a.direction, {0, 0.6f, 0.8f});
    // A vector this short has no usable direction and becomes zero, where a plain division by its
    // length would give (0, 0, 1).
    a.setDirection(0, 0, 1e-8f);
    ExpectNear(a.direction, {0, 0, 0});

    // The allowed angles lie strictly between 0 and pi; 3.1416 is just above pi. NAN needs its own
    // attention because every ordered comparison with it is false.
    for (float bad : {0.0f, -0.1f, 3.1416f, NAN, INFINITY}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(a.setFieldOfView(bad), VXE_FIELD_OF_VIEW);
        EXPECT_EQ(g_lastErrorCode, VXE_FIELD_OF_VIEW);
        // 30 degrees in radians, which is also the value the view had before the refused call.
        EXPECT_NEAR(a.fieldOfView, 0.5235988f, 1e-7);
    }
    EXPECT_EQ(a.setFieldOfView(1.0f), 0);
    EXPECT_EQ(a.fieldOfView, 1.0f);
}

// ---- the perspective camera ----------------------------------------------------

TEST_F(Views, CameraReachesTheGlLayerAsLookAtAndFrustum) {
    const float r = 0.70710677f;
    // Centre is the eye plus the unit direction after panning. Up for the straight-down view is
    // the horizontal direction of the heading: yaw 30 gives (-cos 30, -sin 30, 0). Panning 10
    // degrees down tips up forward by sin 10 = 0.1736.
    struct Case {
        const char* what;
        Vec3 eye, direction;
        float roll, heading, panPitch;
        int32_t width, height;
        Vec3 centre, up;  // hand-computed
    } cases[] = {
        {"default view", {3, -3, 4.2426405f}, {-0.5f, 0.5f, -r}, 0, 0, 0, 400, 300,
         {2.5f, -2.5f, 4.2426405f - r}, {-0.5f, 0.5f, r}},
        {"level along +X", {0, 0, 1.5f}, {1, 0, 0}, 0, 0, 0, 200, 200, {1, 0, 1.5f}, {0, 0, 1}},
        {"level along +X rolled 90 degrees", {0, 0, 1.5f}, {1, 0, 0}, 1.5707964f, 0, 0, 200, 100,
         {1, 0, 1.5f}, {0, -1, 0}},
        {"straight down, heading 30", {0, 0, 10}, {0, 0, -1}, 0, 30, 0, 640, 480, {0, 0, 9},
         {-0.8660254f, -0.5f, 0}},
        {"level along -X panned 10 degrees down, window without a size", {5, 0, 2}, {-1, 0, 0}, 0, 0, 10, 0, 0,
         {5 - 0.98480775f, 0, 2 - 0.17364818f}, {-0.17364818f, 0, 0.98480775f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A recorder is installed for each case, so the call count and the indices below start
        // from zero.
        gl::GlRecorder& rec = gl::InstallRecordingBackend();
        Vxc_View v;
        v.eye = c.eye;
        v.direction = c.direction;
        v.roll = c.roll;
        v.fieldOfView = static_cast<float>(60.0 * kDegToRad);
        g_viewHeading = c.heading;
        EngineState.panPitch = c.panPitch;
        v.applyCamera(c.width, c.height, 0.5f, 80.0f);
        // Put back before the assertions, since a failing ASSERT leaves the test at once and would
        // carry the pan into other tests.
        EngineState.panPitch = 0;

        // Has to stop the test on a mismatch, because the lines below index the record up to 5.
        ASSERT_EQ(rec.size(), 6u);
        EXPECT_EQ(rec[0].text(), "MatrixMode PROJECTION");
        EXPECT_EQ(rec[1].op, gl::GlOp::LoadIdentity);
        ASSERT_EQ(rec[2].op, gl::GlOp::Frustum);
        // The field of view spans the width: half of 60 degrees at near distance 0.5 gives x =
        // 0.2887. The height follows the window's shape, so 400 x 300 gives y = 0.2165, and a
        // window without a size counts as square.
        double x = 0.5 * std::tan(30.0 * kDegToRad);
        double y = c.width > 0 ? x * c.height / c.width : x;
        const std::vector<double> frustum{-x, x, -y, y, 0.5, 80.0};
        for (int i = 0; i < 6; ++i) EXPECT_NEAR(rec[2].args[i], frustum[i], 1e-6) << i;
        EXPECT_EQ(rec[3].text(), "MatrixMode MODELVIEW");
        EXPECT_EQ(rec[4].op, gl::GlOp::LoadIdentity);
        ASSERT_EQ(rec[5].op, gl::GlOp::LookAt);
        const std::vector<double>& a = rec[5].args;
        ExpectNear({float(a[0]), float(a[1]), float(a[2])}, c.eye);
        ExpectNear({float(a[3]), float(a[4]), float(a[5])}, c.centre);
        ExpectNear({float(a[6]), float(a[7]), float(a[8])}, c.up);
    }
}

// ---- rows ---------------------------------------------------------------------

TEST_F(Views, RowsGrowAndKeysStayPacked) {
    const std::string current = Sjis("現在の視点");
    EXPECT_STREQ(g_viewIndex.currentView()->name, current.c_str());
    EXPECT_EQ(g_viewIndex.currentView()->id, 0);
    EXPECT_EQ(g_viewIndex.capacity(1), 5);
    EXPECT_EQ(g_viewIndex.leadSlots(), 2);
    EXPECT_EQ(g_viewIndex.pathCount(), 0);
    // Slots for walk paths exist already, but a row is not valid until newLead hands it out.
    EXPECT_FALSE(g_viewIndex.isValid(2, 0));

    for (int i = 0; i < 5; ++i) EXPECT_EQ(g_viewIndex.newRegisteredView(), i);
    // All five slots are taken, so the sixth view makes the row grow, from 5 to 8 slots.
    EXPECT_EQ(g_viewIndex.newRegisteredView(), 5);
    EXPECT_EQ(g_viewIndex.capacity(1), 8);
    EXPECT_EQ(g_viewIndex.view(1, 5)->id, 5);
    // Registered views are not packed: deleting column 2 leaves a gap, the others keep their
    // columns, and the next new view fills the gap.
    EXPECT_EQ(g_viewIndex.deleteView(1, 2), 0);
    EXPECT_EQ(g_viewIndex.view(1, 2), nullptr);
    EXPECT_EQ(g_viewIndex.newRegisteredView(), 2);
    // The row has 8 slots, so column 8 is the first one out of range.
    EXPECT_EQ(g_viewIndex.deleteView(1, 8), VXE_BAD_INDEX);
    EXPECT_EQ(g_viewIndex.newCurrentView(), 1);
    EXPECT_EQ(g_viewIndex.capacity(0), 2);

    int32_t row = g_viewIndex.newLead();
    EXPECT_EQ(row, 2);
    EXPECT_TRUE(g_viewIndex.isValid(row, 0));
    // A new path has two empty slots: column 1 is valid although the path holds no key yet.
    EXPECT_TRUE(g_viewIndex.isValid(row, 1));
    EXPECT_FALSE(g_viewIndex.isValid(row, 2));
    EXPECT_EQ(g_viewIndex.keyCount(row), 0);
    // The times 0 to 3 label the keys, so their order can be followed through the insertions and
    // deletions below.
    for (int i = 0; i < 4; ++i) g_viewIndex.view(row, g_viewIndex.appendKey(row))->segmentTime = i;
    g_viewIndex.view(row, 0)->setName("A");
    EXPECT_EQ(g_viewIndex.capacity(row), 4);

    // Inserting at column 0 keeps the path's name; elsewhere the new key
    // takes the time of the key before it. Ids follow the moved keys.
    EXPECT_EQ(g_viewIndex.insertKey(row, 0), 0);
    EXPECT_STREQ(g_viewIndex.view(row, 0)->name, "A");
    EXPECT_EQ(g_viewIndex.view(row, 1)->segmentTime, 0.0);
    EXPECT_EQ(g_viewIndex.view(row, 4)->id, 4);
    // The row was new, 0, 1, 2, 3 and is now new, 0, new, 1, 2, 3: six keys, for which the
    // capacity has grown in steps of two.
    EXPECT_EQ(g_viewIndex.insertKey(row, 2), 2);
    EXPECT_EQ(g_viewIndex.view(row, 2)->segmentTime, 0.0);  // the time of key 1 (the old key 0)
    EXPECT_EQ(g_viewIndex.capacity(row), 6);
    // Deleting moves the later keys down and keeps the capacity.
    EXPECT_EQ(g_viewIndex.deleteKey(row, 0), 0);
    EXPECT_EQ(g_viewIndex.deleteKey(row, 1), 0);
    EXPECT_EQ(g_viewIndex.keyCount(row), 4);
    EXPECT_EQ(g_viewIndex.capacity(row), 6);
    std::vector<double> times;
    for (int c = 0; c < 4; ++c) times.push_back(g_viewIndex.view(row, c)->segmentTime);
    EXPECT_EQ(times, (std::vector<double>{0, 1, 2, 3}));
    EXPECT_EQ(g_viewIndex.view(row, 4), nullptr);
    // An insertion into the empty tail lands right after the last key.
    EXPECT_EQ(g_viewIndex.insertKey(row, 6), 4);
    EXPECT_EQ(g_viewIndex.keyCount(row), 5);
    EXPECT_NE(g_viewIndex.view(row, 4), nullptr);

    // Walk-path slots grow by two; a deleted path frees its slot.
    EXPECT_EQ(g_viewIndex.newLead(), 3);
    EXPECT_EQ(g_viewIndex.newLead(), 4);
    EXPECT_EQ(g_viewIndex.leadSlots(), 4);
    EXPECT_EQ(g_viewIndex.deleteLead(3), 0);
    EXPECT_EQ(g_viewIndex.pathCount(), 2);
    // Row 1 holds registered views and cannot be deleted as a path. With four path slots the rows
    // end at 5, so row 6 is refused too.
    EXPECT_EQ(g_viewIndex.deleteLead(1), VXE_BAD_INDEX);
    EXPECT_EQ(g_viewIndex.deleteLead(6), VXE_BAD_INDEX);
    EXPECT_EQ(g_viewIndex.newLead(), 3);

    // Names: the cursor is shared by every kind.
    const char* name = nullptr;
    EXPECT_EQ(g_viewIndex.nameTop(0, &name), 0);
    EXPECT_STREQ(name, current.c_str());
    // For walk paths the name calls return the row and give the name of key 0; for the other two
    // kinds they return the column.
    EXPECT_EQ(g_viewIndex.nameTop(2, &name), 2);
    EXPECT_STREQ(name, "A");
    EXPECT_EQ(g_viewIndex.nameNext(2, &name), 3);
    EXPECT_EQ(name, nullptr);  // key 0 of a new path is empty
    // Walk-path slot 1 left the cursor at 2: row 1 goes on from column 2.
    for (int32_t c : {2, 3, 4, 5, -1}) EXPECT_EQ(g_viewIndex.nameNext(1, &name), c);
}

TEST_F(Views, SnapshotRestoresIntoAnyPath) {
    int32_t a = makePath({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, {1, 2, 3});
    int32_t b = makePath({{9, 9, 9}}, {5});
    EXPECT_EQ(g_viewIndex.savePath(a), 0);
    EXPECT_EQ(g_viewIndex.snapshotCount(), 3);
    // Changes path a after the snapshot, so the three keys that appear in b can only come from the
    // saved copy.
    g_viewIndex.deleteKey(a, 1);
    EXPECT_EQ(g_viewIndex.restorePath(b), 0);
    // Restoring uses the snapshot up; a second restore has nothing to put back.
    EXPECT_FALSE(g_viewIndex.hasSnapshot());
    ASSERT_EQ(g_viewIndex.keyCount(b), 3);
    ExpectNear(g_viewIndex.view(b, 1)->eye, {1, 0, 0});
    EXPECT_EQ(g_viewIndex.view(b, 2)->segmentTime, 3.0);
    EXPECT_EQ(g_viewIndex.keyCount(a), 2);
    // No snapshot: nothing happens.
    EXPECT_EQ(g_viewIndex.restorePath(a), 0);
    EXPECT_EQ(g_viewIndex.keyCount(a), 2);
}

TEST_F(Views, RowCountsStopAt16Bits) {
    int32_t row = g_viewIndex.newLead();
    int32_t last = 0;
    for (int i = 0; i < kViewRowMaxSlots; ++i) last = g_viewIndex.appendKey(row);
    EXPECT_EQ(last, kViewRowMaxSlots - 1);
    // A full row refuses both appending and inserting, and its key count and last id stay as they
    // were.
    EXPECT_EQ(g_viewIndex.appendKey(row), VXE_NOMEM);
    EXPECT_EQ(g_viewIndex.insertKey(row, 3), VXE_NOMEM);
    EXPECT_EQ(g_viewIndex.keyCount(row), kViewRowMaxSlots);
    EXPECT_EQ(g_viewIndex.view(row, kViewRowMaxSlots - 1)->id, kViewRowMaxSlots - 1);
}

// ---- playback by time ----------------------------------------------------------

TEST_F(Views, ViewByTimeAtAndBetweenKeys) {
    const std::vector<Vec3> eyes{{0, 0, 0}, {10, 0, 0}, {10, 10, 0}};
    int32_t row = makePath(eyes, {2, 2, 5});
    auto key = [&](int c) { return *g_viewIndex.view(row, c); };
    // A key's segment time is the time from it to the next key, so the last key's 5 does not
    // count: 2 + 2 = 4.
    EXPECT_EQ(g_viewIndex.pathTime(row), 4.0);

    struct Case {
        double tau;
        // A time exactly on an inner key belongs to the segment that ends there: 2 gives segment 0
        // at fraction 1, not segment 1 at fraction 0. Times before the start or past the end are
        // held at the first or last key.
        int32_t segment;
        Vec3 eye;
        int from, to;  // keys whose direction, fov and roll are blended
        float fraction;
        // The distance is not blended but taken from the key that starts the segment. At 4, the
        // exact end, it is still key 1's; only past the end does key 2's apply.
        int distanceOf;
    } cases[] = {
        {-3, 0, eyes[0], 0, 1, 0.0f, 0},
        {0, 0, eyes[0], 0, 1, 0.0f, 0},
        {1, 0, CurveInterpolate(eyes[0], eyes[0], eyes[1], eyes[2], 0.5f), 0, 1, 0.5f, 0},
        {2, 0, eyes[1], 0, 1, 1.0f, 0},
        {3, 1, CurveInterpolate(eyes[0], eyes[1], eyes[2], eyes[2], 0.5f), 1, 2, 0.5f, 1},
        {4, 1, eyes[2], 1, 2, 1.0f, 1},
        {10, 1, eyes[2], 2, 2, 0.0f, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tau);
        Vxc_View out;
        EXPECT_EQ(g_viewIndex.viewByTime(row, c.tau, out), c.segment);
        ExpectNear(out.eye, c.eye, 1e-4f);
        // The blended direction is compared without normalising: viewByTime returns the plain
        // linear mix, which is shorter than a unit vector between keys.
        ExpectNear(out.direction, Vec3Lerp(key(c.from).direction, key(c.to).direction, c.fraction));
        EXPECT_NEAR(out.fieldOfView, key(c.from).fieldOfView * (1 - c.fraction) + key(c.to).fieldOfView * c.fraction,
                    1e-6);
        EXPECT_NEAR(out.roll, key(c.from).roll * (1 - c.fraction) + key(c.to).roll * c.fraction, 1e-6);
        EXPECT_EQ(out.distance, key(c.distanceOf).distance);
    }
    // Between keys the eye leaves the straight line towards the next key.
    Vxc_View mid;
    g_viewIndex.viewByTime(row, 1, mid);
    EXPECT_GT(mid.eye.x, 0.0f);
    EXPECT_LT(mid.eye.x, 10.0f);

    // Paths with one key and without keys.
    int32_t one = makePath({{1, 2, 3}}, {7});
    Vxc_View out;
    // With a single key there is nothing to blend, so the view is that key whatever the time.
    EXPECT_EQ(g_viewIndex.viewByTime(one, 3, out), 0);
    ExpectNear(out.eye, {1, 2, 3});
    int32_t none = g_viewIndex.newLead();
    out.eye = {5, 5, 5};
    // A path without keys gives no view and leaves the caller's view untouched.
    EXPECT_EQ(g_viewIndex.viewByTime(none, 3, out), VXE_NONE);
    ExpectNear(out.eye, {5, 5, 5});
    EXPECT_EQ(g_viewIndex.viewByTime(1, 3, out), VXE_BAD_INDEX);
}

TEST_F(Views, InsertByTimeKeepsArrivalTimes) {
    const std::vector<Vec3> eyes{{0, 0, 0}, {10, 0, 0}, {10, 10, 0}};
    int32_t row = makePath(eyes, {2, 2, 5});
    Vxc_View shown;
    // Taken before the insertion, because the new key changes the curve's neighbouring points.
    g_viewIndex.viewByTime(row, 3.5, shown);
    EXPECT_EQ(g_viewIndex.insertByTime(row, 3.5), 2);
    ASSERT_EQ(g_viewIndex.keyCount(row), 4);
    // 3.5 lies 1.5 into the segment that runs from 2 to 4, so that segment splits into 1.5 and 0.5
    // and the later keys are still reached at the same times.
    EXPECT_EQ(g_viewIndex.view(row, 1)->segmentTime, 1.5);
    EXPECT_EQ(g_viewIndex.view(row, 2)->segmentTime, 0.5);
    ExpectNear(g_viewIndex.view(row, 2)->eye, shown.eye);
    ExpectNear(g_viewIndex.view(row, 2)->direction, Vec3Normalized(shown.direction));
    EXPECT_EQ(g_viewIndex.view(row, 2)->distance, g_viewIndex.view(row, 1)->distance);
    EXPECT_EQ(g_viewIndex.pathTime(row), 4.0);

    // Past the end at 4 the key is appended: the old last key's unused 5 becomes 5 - 4 = 1, the
    // new key gets 0, and the path now lasts 5.
    EXPECT_EQ(g_viewIndex.insertByTime(row, 5), 4);
    EXPECT_EQ(g_viewIndex.view(row, 3)->segmentTime, 1.0);
    EXPECT_EQ(g_viewIndex.view(row, 4)->segmentTime, 0.0);
    ExpectNear(g_viewIndex.view(row, 4)->eye, eyes[2]);
    EXPECT_EQ(g_viewIndex.pathTime(row), 5.0);

    int32_t one = makePath({{1, 2, 3}}, {7});
    EXPECT_EQ(g_viewIndex.insertByTime(one, 2), 1);
    // The only key's own 7 never counted, so it is replaced by the 2 that leads to the new key.
    EXPECT_EQ(g_viewIndex.pathTime(one), 2.0);
    // An empty path has no view to take the new key from.
    EXPECT_EQ(g_viewIndex.insertByTime(g_viewIndex.newLead(), 2), VXE_NONE);
}

TEST_F(Views, PathActionsFireOnceUntilArmedAgain) {
    int32_t row = makePath({{0, 0, 0}, {1, 0, 0}}, {5, 0});
    int32_t c = g_viewIndex.newPathAction(row);
    Vxc_ViewIndex::PathAction& a = *g_viewIndex.pathAction(row, c);
    a.parts = 4;
    a.time = 3.0;
    EXPECT_EQ(g_viewIndex.newPathAction(row), 1);
    // Static so that the lambda can reach it without a capture; cleared because it outlives a
    // single run of the test.
    static std::vector<int32_t> toggled;
    toggled.clear();
    auto toggle = [](int32_t parts) { toggled.push_back(parts); };
    EXPECT_EQ(g_viewIndex.setupPathActions(row), 0);
    // 2.9 is too early, 3.0 fires because the action's own time counts as reached, and 3.1 finds
    // it already fired.
    for (double tau : {2.9, 3.0, 3.1}) g_viewIndex.dealWithPathActions(row, tau, toggle);
    EXPECT_EQ(toggled, (std::vector<int32_t>{4}));
    g_viewIndex.setupPathActions(row);
    // Armed again, the action fires at the first time past its own, even though 3.0 itself is
    // skipped.
    g_viewIndex.dealWithPathActions(row, 3.1, toggle);
    EXPECT_EQ(toggled, (std::vector<int32_t>{4, 4}));
}

// ---- scene file -----------------------------------------------------------------

// Rows with everything a file carries: registered views with a gap, a moved
// current view, walk paths with keys, path actions with a free entry between
// them, and a free walk-path slot.
void FillRows() {
    Vxc_View& cur = *g_viewIndex.currentView();
    cur.eye = {1.5f, -2.25f, 3};
    cur.setDirection(0.3f, -0.4f, 0.5f);
    cur.roll = 0.25f;
    for (const char* name : {"玄関", "居間", "寝室"}) {
        Vxc_View& v = *g_viewIndex.view(1, g_viewIndex.newRegisteredView());
        v.setName(Sjis(name).c_str());
        v.distance = 2.5f;
    }
    // Leaves registered columns 0 and 2 in use, so that saving meets a gap.
    g_viewIndex.deleteView(1, 1);
    int32_t rows[3];
    for (int32_t& r : rows) r = g_viewIndex.newLead();
    for (int k = 0; k < 3; ++k) {
        Vxc_View& v = *g_viewIndex.view(rows[0], g_viewIndex.appendKey(rows[0]));
        v.eye = {float(k), float(k * k), 1.5f};
        v.segmentTime = 1.25 * (k + 1);
    }
    g_viewIndex.view(rows[0], 0)->setName("walk");
    g_viewIndex.appendKey(rows[2]);
    for (int i = 0; i < 3; ++i) {
        Vxc_ViewIndex::PathAction& a = *g_viewIndex.pathAction(rows[0], g_viewIndex.newPathAction(rows[0]));
        a.parts = 10 + i;
        a.time = 0.5 * i;
    }
    // Parts -1 marks an entry as free; here it lies between two used ones.
    g_viewIndex.pathAction(rows[0], 1)->parts = -1;
    // Leaves paths in rows 2 and 4 with a free slot between them.
    g_viewIndex.deleteLead(rows[1]);
    g_viewHeading = 12.5f;
}

TEST_F(Views, RowsSaveAndLoadBackUnchanged) {
    FillRows();
    struct Case {
        const char* what;
        int32_t version;
        bool currentOnly;
    } cases[] = {
        {"keyed scene file", 10, false},
        {"version 9 scene file", 9, false},
        {"version 8 scene file", 8, false},
        {"parts file", 10, true},
        {"version 8 parts file", 8, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(g_viewIndex.init(5, 1), 0);
        FillRows();
        std::string first = saveRows("a.vxs", c.version, c.currentOnly);
        // Cleared so that the 12.5 checked after loading has to come from the file.
        g_viewHeading = 0.0f;
        ASSERT_EQ(loadRows(first, c.version), 0);
        EXPECT_EQ(g_viewHeading, 12.5f);
        // Saving the loaded rows must give the same bytes, which also covers stored fields that no
        // check below names.
        EXPECT_EQ(saveRows("b.vxs", c.version, c.currentOnly), first);
        ExpectNear(g_viewIndex.currentView()->eye, {1.5f, -2.25f, 3});
        EXPECT_STREQ(g_viewIndex.currentView()->name, Sjis("現在の視点").c_str());
        if (c.currentOnly) {
            EXPECT_EQ(g_viewIndex.nameTop(1, nullptr), -1);
            EXPECT_EQ(g_viewIndex.pathCount(), 0);
            continue;
        }
        // Gaps are not kept: the view saved from column 2 comes back in column 1 with its id
        // renumbered, and the path from row 4 comes back as row 3.
        EXPECT_STREQ(g_viewIndex.view(1, 1)->name, Sjis("寝室").c_str());
        EXPECT_EQ(g_viewIndex.view(1, 1)->id, 1);
        ASSERT_EQ(g_viewIndex.pathCount(), 2);
        EXPECT_EQ(g_viewIndex.keyCount(2), 3);
        EXPECT_EQ(g_viewIndex.keyCount(3), 1);
        EXPECT_STREQ(g_viewIndex.view(2, 0)->name, "walk");
        EXPECT_EQ(g_viewIndex.view(2, 2)->segmentTime, 3.75);
        if (c.version >= 9) {
            EXPECT_EQ(g_viewIndex.pathAction(2, 0)->parts, 10);
            // The free entry is dropped, so the action with parts 12 moves from column 2 to column
            // 1.
            EXPECT_EQ(g_viewIndex.pathAction(2, 1)->parts, 12);
            EXPECT_EQ(g_viewIndex.pathAction(2, 1)->time, 1.0);
            // A loaded action is not armed; it waits for setupPathActions.
            EXPECT_EQ(g_viewIndex.pathAction(2, 1)->armed, 0);
        } else {
            // Version 8 files carry no path actions, so the entry is there but free.
            EXPECT_EQ(g_viewIndex.pathAction(2, 0)->parts, -1);
        }
    }
}

TEST_F(Views, OldFilesRenameTheCurrentViewAndSaveNumbersAreUsed) {
    // Version 6 and below: one current view, renamed on reading.
    g_viewIndex.currentView()->setName("old");
    // Adds a second current view, to show that the old layout writes just one.
    g_viewIndex.newCurrentView();
    std::string v6 = saveRows("v6.vxs", 6);
    int32_t count;
    // The number of current views is the second 32-bit value in the file, behind the count of
    // registered views.
    std::memcpy(&count, v6.data() + 4, 4);
    EXPECT_EQ(count, 1);
    ASSERT_EQ(loadRows(v6, 6), 0);
    EXPECT_STREQ(g_viewIndex.currentView()->name, Sjis("現在の視点").c_str());

    // Path actions store the save number the parts writer gave.
    int32_t row = makePath({{0, 0, 0}}, {0});
    g_viewIndex.pathAction(row, g_viewIndex.newPathAction(row))->parts = 5;
    g_partsSaveNumber = [](int32_t parts) { return parts * 100; };
    std::string bytes = saveRows("n.vxs", 10);
    // The hook is global and would change the numbers that later tests save.
    g_partsSaveNumber = nullptr;
    ASSERT_EQ(loadRows(bytes, 10), 0);
    EXPECT_EQ(g_viewIndex.pathAction(2, 0)->parts, 500);
}

// ---- damaged records -------------------------------------------------------------

TEST_F(Views, DamagedRecordsGiveNegativeCodes) {
    for (int32_t version : {10, 8}) {
        SCOPED_TRACE(version);
        ASSERT_EQ(g_viewIndex.init(5, 1), 0);
        FillRows();
        std::string whole = saveRows("w.vxs", version);
        // Cuts the file at each length short of the whole, so an end inside any field must give a
        // negative code.
        for (std::size_t n = 0; n < whole.size(); ++n)
            EXPECT_LT(loadRows(whole.substr(0, n), version), 0) << "prefix " << n;
    }

    auto i32 = [](int32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); };
    auto f32 = [](float v) { return std::string(reinterpret_cast<const char*>(&v), 4); };
    auto f64 = [](double v) { return std::string(reinterpret_cast<const char*>(&v), 8); };
    // Builds one version 8 view by hand. The name's length is given apart from the name, so that
    // the two can disagree.
    auto viewRecord = [&](const std::string& name, float fov, int32_t nameLength) {
        return i32(nameLength) + name + f32(0) + f32(0) + f32(0) + f32(1) + f32(0) + f32(0) + f32(fov) + f32(0) +
               f32(6) + f32(0) + f64(0) + i32(-1);
    };
    const std::string tail = i32(-1) + i32(-1);
    // 70000 is more than 16 bits can count. A key count follows for each path, so the file is long
    // enough and the limit itself must refuse it, unlike the case of 1000 paths with no data
    // behind them.
    std::string manyPaths = i32(0) + i32(0) + i32(70000);
    for (int i = 0; i < 70000; ++i) manyPaths += i32(0);
    manyPaths += tail;

    struct Case {
        const char* what;
        std::string bytes;
        int32_t code;
    } cases[] = {
        {"negative view count", i32(-5) + tail, VXE_DAMAGED},
        {"view count beyond the file", i32(0x7fffffff) + tail, VXE_DAMAGED},
        {"field of view 0", i32(1) + viewRecord("", 0.0f, 0) + i32(0) + tail, VXE_DAMAGED},
        {"field of view not a number", i32(1) + viewRecord("", NAN, 0) + i32(0) + tail, VXE_DAMAGED},
        {"name longer than the record", i32(1) + viewRecord("ab", 0.5f, 1000) + i32(0) + tail, VXE_DAMAGED},
        {"more walk paths than 16 bits count", manyPaths, VXE_DAMAGED},
        {"walk paths beyond the file", i32(0) + i32(0) + i32(1000) + tail, VXE_DAMAGED},
        {"key count beyond the file", i32(0) + i32(0) + i32(1) + i32(500) + tail, VXE_DAMAGED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(loadRows(c.bytes, 8), c.code);
        EXPECT_EQ(g_lastErrorCode, c.code);
    }

    // A stored name longer than 30 bytes is kept cut, not refused.
    std::string longName(40, 'n');
    ASSERT_EQ(loadRows(i32(1) + viewRecord(longName, 0.5f, 40) + i32(0) + tail, 8), 0);
    EXPECT_EQ(std::string(g_viewIndex.view(1, 0)->name), std::string(30, 'n'));
}

TEST_F(Views, StartUpMakesTheViewRows) {
    // Drops the rows SetUp made, so that those found below must come from Vxi_Initialize.
    g_viewIndex.freeAll();
    ASSERT_EQ(Vxi_Initialize(), 0);
    ASSERT_NE(g_viewIndex.currentView(), nullptr);
    EXPECT_EQ(g_viewIndex.capacity(0), 1);
    EXPECT_EQ(g_viewIndex.capacity(1), 5);
    EXPECT_EQ(g_viewIndex.leadSlots(), 2);
    // Gives Vxi_Terminate a walk path to free as well as the fixed rows.
    g_viewIndex.newLead();
    EXPECT_EQ(Vxi_Terminate(), 0);
    EXPECT_EQ(g_viewIndex.currentView(), nullptr);
    EXPECT_EQ(g_viewIndex.leadSlots(), 0);
}

}  // namespace
