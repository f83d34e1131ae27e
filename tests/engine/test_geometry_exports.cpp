// The geometry exports of handle dragging, grid snapping, interpolation and
// the render-process test.
#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <cstdlib>
#include <string>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/render_process.h"
#include "base/boundary.h"
#include "support/temp_dir.h"
#include "vxeng_api.h"

using namespace vx;

namespace {

// Calls the engine's C functions with hand-worked inputs and compares the return code and the
// output arrays with the expected values. The geometry tests are mostly tables walked by one loop,
// and several of them also pin what happens to the output when the call reports a failure. The
// last two tests redirect environment variables to a temporary folder, then fork a child that
// holds an flock on the render lock file. Pipes order the two processes: the parent asks only
// after the child has reported its lock, and asks again only after the child has been reaped.
void Quiet(const char*, const char*, void*) {}

// Wraps the array so that a table row can hold it by value and still pass it to the C functions as
// a plain float pointer through v.
struct V3 {
    float v[3];
};

void ExpectNear(const float* got, const V3& want, float tol = 1e-4f) {
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[i], want.v[i], tol) << "component " << i;
}

// The handler is set before each test and reset after it, so the failures provoked here on purpose
// print nothing and no later suite inherits the silent handler.
class GeometryExports : public ::testing::Test {
protected:
    void SetUp() override { Vxi_SetMessageHandler(Quiet, nullptr); }
    void TearDown() override { Vxi_SetMessageHandler(nullptr, nullptr); }
};

TEST_F(GeometryExports, LineLineIntersect) {
    struct {
        const char* what;
        V3 p1, d1, p2, d2;
        int32_t rc;
        // On failure the output must stay as the caller left it, so the parallel row expects the
        // 9s that the loop puts there. Lines run both ways: in the second row x = 5 + 2t meets x =
        // 3 at t = -1.
        V3 out;
    } const cases[] = {
        {"ahead", {{0, 0, 0}}, {{2, 0, 0}}, {{3, 1, 0}}, {{0, 1, 0}}, 0, {{3, 0, 0}}},
        {"behind p1", {{5, 0, 0}}, {{2, 0, 0}}, {{3, 1, 0}}, {{0, 1, 0}}, 0, {{3, 0, 0}}},
        {"skew lines, closest on line 1", {{0, 0, 0}}, {{0, 0, 1}}, {{1, 0, -4}}, {{0, 1, 0}}, 0, {{0, 0, -4}}},
        {"parallel", {{0, 0, 0}}, {{1, 0, 0}}, {{0, 1, 0}}, {{-3, 0, 0}}, VXE_NO_INTERSECTION, {{9, 9, 9}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        float out[3] = {9, 9, 9};
        EXPECT_EQ(Vxi_LineLineIntersect(c.p1.v, c.d1.v, c.p2.v, c.d2.v, out), c.rc);
        // The stored code has to follow the returned one on success as well, so a 0 must replace
        // the code of an earlier failure.
        EXPECT_EQ(g_lastErrorCode, c.rc);
        ExpectNear(out, c.out);
    }
}

TEST_F(GeometryExports, LinePlaneIntersect) {
    const float p[3] = {1, 2, 3}, down[3] = {0, 0, -1}, q[3] = {5, 5, 0}, slant[3] = {1, 1, 1};
    struct {
        const float* d;
        // The axis index picks the plane through q at right angles to that axis. With slant and
        // axis 0 the plane is x = 5, so t = 4 and (1, 2, 3) becomes (5, 6, 7); with axis 1 it is y
        // = 5, so t = 3 gives (4, 5, 6).
        int32_t axis, rc;
        V3 out;
    } const cases[] = {
        {down, 2, 0, {{1, 2, 0}}},
        {down, 0, VXE_NO_INTERSECTION, {{5, 2, 0}}},  // parallel: y moved onto the line
        {down, 1, VXE_NO_INTERSECTION, {{1, 5, 0}}},
        {slant, 0, 0, {{5, 6, 7}}},
        {slant, 1, 0, {{4, 5, 6}}},
        {down, 7, VXE_NO_INTERSECTION, {{5, 5, 0}}},  // no such plane
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.axis);
        // Left unset because the call must fill it even when it returns VXE_NO_INTERSECTION. The
        // fallback is q with the coordinate that matters taken from p, or q itself for an unknown
        // axis.
        float out[3];
        EXPECT_EQ(Vxi_LinePlaneIntersect(p, c.d, q, c.axis, out), c.rc);
        ExpectNear(out, c.out);
    }
    // A null direction meets nothing and divides by nothing.
    const float none[3] = {0, 0, 0};
    float out[3];
    EXPECT_EQ(Vxi_LinePlaneIntersect(p, none, q, 2, out), VXE_NO_INTERSECTION);
    EXPECT_TRUE(std::isfinite(out[0]) && std::isfinite(out[1]) && std::isfinite(out[2]));
}

TEST_F(GeometryExports, LinePlaneIntersectEx) {
    // The plane is z = 1, given by the point q and the two directions a1 and a2. From z = 5, down
    // reaches it at t = 2 and up at t = -4/3, so both give the same point; along lies parallel to
    // the plane.
    const float p[3] = {0, 0, 5}, q[3] = {0, 0, 1}, a1[3] = {1, 0, 0}, a2[3] = {0, 1, 0};
    const float down[3] = {0, 0, -2}, up[3] = {0, 0, 3}, along[3] = {1, 1, 0};
    float out[3];
    EXPECT_EQ(Vxi_LinePlaneIntersectEx(p, down, q, a1, a2, out), 0);
    ExpectNear(out, {{0, 0, 1}});
    EXPECT_EQ(Vxi_LinePlaneIntersectEx(p, up, q, a1, a2, out), 0);  // behind p
    ExpectNear(out, {{0, 0, 1}});
    EXPECT_EQ(Vxi_LinePlaneIntersectEx(p, along, q, a1, a2, out), VXE_NO_INTERSECTION);
}

TEST_F(GeometryExports, AnglesGridAndRotations) {
    const float o[3] = {0, 0, 0}, n[3] = {0, 0, 1}, x[3] = {1, 0, 0}, y[3] = {0, 1, 0}, nearX[3] = {1, 0.001f, 0};
    const float back[3] = {-1, -0.01f, 0};
    struct {
        const float *a, *b;
        float angle;
    } const angles[] = {{x, y, 90}, {y, x, -90}, {x, nearX, 0}, {x, back, -179.42706f}};
    for (const auto& c : angles) {
        // Starts at a value no row expects, so the row with angle 0 shows that the result was
        // written.
        float angle = 7;
        EXPECT_EQ(Vxi_GetAngle(o, n, c.a, c.b, &angle), 0);
        EXPECT_NEAR(angle, c.angle, 1e-3f);
    }

    struct {
        V3 p;
        float g;
        // Each coordinate goes to the nearest multiple of g, halves away from zero: 0.25 / 0.5 =
        // 0.5 gives 0.5 and -0.25 gives -0.5, while 0.2499 falls to 0. A step of zero, of either
        // sign, leaves the point alone.
        V3 out;
    } const grid[] = {{{{0.74f, -0.74f, 0.25f}}, 0.5f, {{0.5f, -0.5f, 0.5f}}},
                      {{{-0.25f, 0.2499f, 1.3f}}, 0.5f, {{-0.5f, 0, 1.5f}}},
                      {{{0.74f, -0.74f, 0.25f}}, 0.0f, {{0.74f, -0.74f, 0.25f}}},
                      {{{0.74f, -0.74f, 0.25f}}, -0.0f, {{0.74f, -0.74f, 0.25f}}}};
    for (const auto& c : grid) {
        float out[3];
        EXPECT_EQ(Vxi_AdjustToGrid(c.p.v, c.g, out), 0);
        ExpectNear(out, c.out, 1e-6f);
    }

    const float z90[3] = {0, 0, 90};
    // The vector is both input and output, so the rotation is written over it.
    float v[3] = {1, 0, 0};
    EXPECT_EQ(Vxi_GetRotatedVector(z90, v), 0);
    ExpectNear(v, {{0, 1, 0}});

    const float p0[3] = {0, 0, 0}, p1[3] = {1, 0, 0}, p2[3] = {2, 0, 0}, p3[3] = {3, 0, 0};
    float mid[3];
    EXPECT_EQ(Vxi_Complete(p0, p1, p2, p3, 0.5f, mid), 0);
    ExpectNear(mid, {{1.5f, 0, 0}});
}

TEST_F(GeometryExports, CalcRotAngle) {
    const float id0[3] = {1, 0, 0}, id1[3] = {0, 1, 0}, id2[3] = {0, 0, 1};
    struct {
        V3 r0;
        int32_t k;
        // a is the turn in degrees and u the step it snaps to, with 0 for no snapping. The turn is
        // snapped before it is added: 20 becomes 15, then 350 + 15 = 365 wraps to 5. Wrapping
        // keeps the sign, so -350 - 20 = -370 gives -10 and not 350.
        float a, u;
        V3 out;
    } const cases[] = {
        {{{350, 0, 0}}, 0, 20, 0, {{10, 0, 0}}},
        {{{350, 0, 0}}, 0, 20, 15, {{5, 0, 0}}},  // 20 snaps to 15
        {{{-350, 5, 6}}, 0, -20, 0, {{-10, 5, 6}}},
        {{{0, 0, 0}}, 2, 30, 0, {{0, 0, 30}}},
        {{{0, 0, 0}}, 1, 40, 0, {{0, 40, 0}}},
    };
    for (const auto& c : cases) {
        float out[3];
        EXPECT_EQ(Vxi_CalcRotAngle(c.r0.v, id0, id1, id2, c.k, c.a, c.u, out), 0);
        ExpectNear(out, c.out);
    }
    // A turn too far out for a step of 360 to change it comes into the turn
    // all the same (stepping alone never ended).
    const float none[3] = {0, 0, 0};
    float far[3];
    EXPECT_EQ(Vxi_CalcRotAngle(none, id0, id1, id2, 0, 1e30f, 0, far), 0);
    // fmod is exact, so this is the true remainder of the float nearest 1e30 and not an
    // approximation.
    ExpectNear(far, {{std::fmod(1e30f, 360.0f), 0, 0}});
    // Turning a turned object about its own z axis: the result turns the
    // object's axes as the two turns in a row do.
    const float a0[3] = {0, 1, 0}, a1[3] = {-1, 0, 0}, a2[3] = {0, 0, 1};  // rotation (0, 0, 90)
    const float r90[3] = {0, 0, 90};
    float out[3];
    EXPECT_EQ(Vxi_CalcRotAngle(r90, a0, a1, a2, 2, 45, 0, out), 0);
    ExpectNear(out, {{0, 0, 135}});
}

TEST_F(GeometryExports, RelocateBySize) {
    // With size 2 the faces at -0.5 and 0.5 lie at x = -1 and x = 1. The face not dragged must
    // stay put, so the position moves with the size.
    const float o[3] = {0, 0, 0}, d[3] = {1, 0, 0}, low[3] = {-0.5f, -0.5f, -0.5f}, high[3] = {0.5f, 0.5f, 0.5f};
    const float flat[3] = {0, 0, 0};
    struct {
        const char* what;
        int32_t k;
        // Dragging the high face to x = 3 leaves the low one at -1: extent 4, centre 1. With a
        // step of 1.5 the extent 4 snaps to 4.5 and the centre becomes -1 + 2.25 = 1.25.
        V3 point;
        float g;
        const float* lowF;
        V3 position;
        float sizeX;
    } const cases[] = {
        {"high face dragged", 1, {{3, 0, 0}}, 0, low, {{1, 0, 0}}, 4},
        {"snapped extent", 1, {{3, 0, 0}}, 1.5f, low, {{1.25f, 0, 0}}, 4.5f},
        {"low face dragged", -1, {{-3, 0, 0}}, 0, low, {{-1, 0, 0}}, 4},
        {"past the other face: kept at the minimum", 1, {{-5, 0, 0}}, 0, low, {{-1, 0, 0}}, 0.00001f},
        {"flat along the axis: unchanged", 1, {{3, 0, 0}}, 0, flat, {{0, 0, 0}}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The flat row needs both bounds equal, which leaves no extent along the axis to scale.
        const float* h = c.lowF == flat ? flat : high;
        float size[3] = {2, 1, 1}, position[3];
        // size is passed as input and as output, so the function must cope with the two being the
        // same array.
        EXPECT_EQ(Vxi_RelocateBySize(o, size, d, c.lowF, h, c.k, c.point.v, c.g, position, size), 0);
        ExpectNear(position, c.position);
        EXPECT_NEAR(size[0], c.sizeX, 1e-5f);
        EXPECT_EQ(size[1], 1.0f);
    }
}

TEST_F(GeometryExports, ClearFloatingPointFlagsAndReadTexts) {
    const float p[3] = {0, 0, 0}, d[3] = {0, 0, 0}, q[3] = {1, 1, 1};
    float out[3];
    // Raised beforehand so that the call has to clear flags it did not cause, besides leaving none
    // of its own from the null direction.
    std::feraiseexcept(FE_DIVBYZERO | FE_INVALID);
    EXPECT_EQ(Vxi_LinePlaneIntersect(p, d, q, 2, out), VXE_NO_INTERSECTION);
    EXPECT_EQ(std::fetestexcept(FE_ALL_EXCEPT), 0);

    const char block[] = "device one\0device two";
    char* text = nullptr;
    // Offset 11 skips the ten letters of the first string and its terminator. The returned text
    // belongs to the caller, who gives it back with Vxi_FreeString.
    EXPECT_EQ(Vxi_GetStringFromLPSTR(block, &text, 11), 0);
    EXPECT_EQ(std::string(text), "device two");
    Vxi_FreeString(text);
}

// A child process holds the renderer's lock while the engine asks.
TEST_F(GeometryExports, RenderRunningWhileAnotherProcessHoldsTheLock) {
    TempDir dir;
    const char* old = std::getenv("XDG_RUNTIME_DIR");
    // Copied because setenv may invalidate the pointer that getenv returned; afterwards old only
    // tells whether the variable was set.
    const std::string saved = old ? old : "";
    setenv("XDG_RUNTIME_DIR", dir.path().c_str(), 1);
    EXPECT_EQ(RenderLockPath(), dir / "TarvellaRender.lock");
    EXPECT_EQ(Vxi_IsRenderRunning(), 0);  // no file
    int ready[2], release[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(release), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        int fd = open(RenderLockPath().c_str(), O_RDWR | O_CREAT, 0600);
        char c = fd >= 0 && flock(fd, LOCK_EX) == 0 ? 'y' : 'n';
        (void)!write(ready[1], &c, 1);
        (void)!read(release[0], &c, 1);
        // Leaves without running exit handlers or returning into the test runner, which would
        // otherwise carry on in the child too.
        _exit(0);
    }
    char c = 0;
    // Blocks until the child has tried for the lock, so the question below cannot come too early.
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    ASSERT_EQ(c, 'y');
    EXPECT_EQ(Vxi_IsRenderRunning(), 1);
    EXPECT_EQ(Vxi_IsRenderRunning(), 1);  // asking takes no lock of its own
    (void)!write(release[1], &c, 1);
    int status = 0;
    // Waiting for the child's end makes sure its descriptor is closed, and the lock with it,
    // before the next question.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_EQ(Vxi_IsRenderRunning(), 0);  // the file stays, the lock went with the process
    for (int fd : {ready[0], ready[1], release[0], release[1]}) close(fd);
    if (old)
        setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
    else
        unsetenv("XDG_RUNTIME_DIR");
}

// Without XDG_RUNTIME_DIR the lock lives in a private folder of the user
// inside the temporary folder; a folder of that name that others may enter
// (or a link) is not trusted, so nobody else can fake a running renderer.
TEST_F(GeometryExports, RenderLockWithoutRuntimeFolderIsInAPrivateFolder) {
    TempDir tmp;
    const char* oldRuntime = std::getenv("XDG_RUNTIME_DIR");
    const std::string savedRuntime = oldRuntime ? oldRuntime : "";
    const char* oldTmp = std::getenv("TMPDIR");
    const std::string savedTmp = oldTmp ? oldTmp : "";
    unsetenv("XDG_RUNTIME_DIR");
    setenv("TMPDIR", tmp.path().c_str(), 1);
    const std::string folder = tmp / ("TarvellaRender-" + std::to_string(geteuid()));
    EXPECT_EQ(RenderLockPath(), folder + "/TarvellaRender.lock");

    // Holds an exclusive lock on the path in a child until told to stop.
    auto holdLock = [](const std::string& path, int& releaseFd) {
        int ready[2], release[2];
        if (pipe(ready) != 0 || pipe(release) != 0) return pid_t(-1);
        const pid_t child = fork();
        if (child == 0) {
            int fd = open(path.c_str(), O_RDWR | O_CREAT, 0600);
            char c = fd >= 0 && flock(fd, LOCK_EX) == 0 ? 'y' : 'n';
            (void)!write(ready[1], &c, 1);
            (void)!read(release[0], &c, 1);
            _exit(0);
        }
        char c = 0;
        const bool locked = read(ready[0], &c, 1) == 1 && c == 'y';
        close(ready[0]);
        close(ready[1]);
        close(release[0]);
        // The write end goes to the caller, who must pass it to release; until then the child
        // blocks in its read and keeps the lock.
        releaseFd = release[1];
        return locked ? child : pid_t(-1);
    };
    auto release = [](pid_t child, int releaseFd) {
        (void)!write(releaseFd, "x", 1);
        close(releaseFd);
        int status = 0;
        waitpid(child, &status, 0);
    };
    struct Case {
        const char* what;
        mode_t mode;
        bool link;
        // The expected answer while the lock is truly held, so a 0 here comes from the folder
        // alone.
        int running;
    } cases[] = {
        {"private folder", 0700, false, 1},
        {"others may enter", 0777, false, 0},
        {"group may read", 0750, false, 0},
        {"a link to a private folder", 0700, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string real = c.link ? tmp / "elsewhere" : folder;
        ASSERT_EQ(mkdir(real.c_str(), 0700), 0);
        // mkdir's mode is cut by the umask, so 0777 would often become 0755; chmod sets the exact
        // bits.
        ASSERT_EQ(chmod(real.c_str(), c.mode), 0);
        if (c.link) {
            ASSERT_EQ(symlink(real.c_str(), folder.c_str()), 0);
        }
        int releaseFd = -1;
        const pid_t child = holdLock(real + "/TarvellaRender.lock", releaseFd);
        ASSERT_GT(child, 0);
        EXPECT_EQ(Vxi_IsRenderRunning(), c.running);
        release(child, releaseFd);
        EXPECT_EQ(Vxi_IsRenderRunning(), 0);
        // The folder must be empty before rmdir, and both names must be gone before the next row
        // creates them again.
        unlink((real + "/TarvellaRender.lock").c_str());
        if (c.link) unlink(folder.c_str());
        rmdir(real.c_str());
    }
    EXPECT_EQ(Vxi_IsRenderRunning(), 0);  // no folder at all
    // No else branch is needed, since the variable was already unset above.
    if (oldRuntime) {
        setenv("XDG_RUNTIME_DIR", savedRuntime.c_str(), 1);
    }
    if (oldTmp) {
        setenv("TMPDIR", savedTmp.c_str(), 1);
    } else {
        unsetenv("TMPDIR");
    }
}

}  // namespace
