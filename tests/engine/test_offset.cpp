/*
 * Checks the placement transform Vxc_Offset, which holds a position, a rotation in degrees and a
 * size, along each way it leaves memory: OpenGL calls, a matrix, binary records and VRML text. For
 * the GL path, a recording backend captures the calls and GlMatrix replays them into one matrix,
 * so that mapped points can be compared with hand-worked results. The record test writes, loads
 * and writes again, then compares bytes as well as fields. The GL backend is shared state: the
 * first test swaps in the recorder and puts the real one back at its end.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "base/file.h"
#include "base/keyed_file.h"
#include "base/gl_layer.h"
#include "geometry/offset.h"
#include "support/temp_dir.h"

using namespace vx;

namespace {

// Column-major 4x4 matrix product as OpenGL keeps it: the matrix that the
// recorded Translatef, Rotatef and Scalef calls build.
struct GlMatrix {
    double m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // Sets m to m * b, so the call replayed last acts on a point first, as in OpenGL. The product
    // is built in r because each entry still needs the old values of m.
    void multiply(const double b[16]) {
        double r[16];
        for (int c = 0; c < 4; ++c)
            for (int row = 0; row < 4; ++row) {
                double s = 0;
                for (int k = 0; k < 4; ++k) s += m[k * 4 + row] * b[c * 4 + k];
                r[c * 4 + row] = s;
            }
        std::copy(r, r + 16, m);
    }
    // Turns one recorded call into a matrix and multiplies it on the right. The order of calls
    // therefore matters: replay them as recorded, starting from a fresh GlMatrix.
    void apply(const gl::GlCall& call) {
        const std::vector<double>& a = call.args;
        double b[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        if (call.op == gl::GlOp::Translatef) {
            b[12] = a[0], b[13] = a[1], b[14] = a[2];
        } else if (call.op == gl::GlOp::Scalef) {
            b[0] = a[0], b[5] = a[1], b[10] = a[2];
        } else if (call.op == gl::GlOp::Rotatef) {
            double t = a[0] * M_PI / 180.0, c = std::cos(t), s = std::sin(t);
            // The axis is scaled to unit length, since the rotation formula below holds only for a
            // unit vector; its length must not be zero.
            double len = std::sqrt(a[1] * a[1] + a[2] * a[2] + a[3] * a[3]);
            double x = a[1] / len, y = a[2] / len, z = a[3] / len;
            double r[9] = {x * x * (1 - c) + c,     x * y * (1 - c) - z * s, x * z * (1 - c) + y * s,
                           y * x * (1 - c) + z * s, y * y * (1 - c) + c,     y * z * (1 - c) - x * s,
                           z * x * (1 - c) - y * s, z * y * (1 - c) + x * s, z * z * (1 - c) + c};
            // r is written row by row for reading, while b is column-major, so the indices swap
            // here. Copying r straight across would turn the opposite way.
            for (int row = 0; row < 3; ++row)
                for (int col = 0; col < 3; ++col) b[col * 4 + row] = r[row * 3 + col];
        } else {
            // Any other operation fails the test but does not stop it; b is still the identity, so
            // the product below changes nothing.
            ADD_FAILURE() << "unexpected call " << call.text();
        }
        multiply(b);
    }
    // Maps a point with an implied w of 1, so the translation in m[12] to m[14] applies. Sums run
    // in double and are narrowed to float once.
    Vec3 map(const Vec3& p) const {
        return {float(m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12]),
                float(m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13]),
                float(m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14])};
    }
};

void ExpectNear(const Vec3& a, const Vec3& b, const char* what) {
    EXPECT_NEAR(a.x, b.x, 1e-5) << what;
    EXPECT_NEAR(a.y, b.y, 1e-5) << what;
    EXPECT_NEAR(a.z, b.z, 1e-5) << what;
}

// Collects the lines handed to the callback: the Transform fields for a negative mode, otherwise
// the animation key of mode 0 (position), 1 (rotation) or 2 (size).
std::vector<std::string> VrmlLines(const Vxc_Offset& o, int mode = -1) {
    std::vector<std::string> lines;
    auto out = [&](const char* line) { lines.emplace_back(line); };
    if (mode < 0)
        o.writeVrml(out);
    else
        o.writeVrmlKey(out, mode);
    return lines;
}

}  // namespace

// Scale, then turn about X, Y and Z, then move: the same point by the GL
// calls, by the matrix, and back again by toLocal.
TEST(Offset, TransformsPointsInItsOneOrder) {
    // Worked example from the sixth row: (1, 0, 0) scaled by 2 in x is (2, 0, 0), turned 90
    // degrees about Z is (0, 2, 0), and moved by (1, 2, 3) is (1, 4, 3). Turning before scaling
    // would give (1, 3, 3).
    struct Case {
        Vec3 position, rotation, size, point, expected;
    } cases[] = {
        {{0, 0, 0}, {90, 0, 0}, {1, 1, 1}, {0, 1, 0}, {0, 0, 1}},
        {{0, 0, 0}, {0, 0, 90}, {1, 1, 1}, {1, 0, 0}, {0, 1, 0}},
        {{0, 0, 0}, {0, 90, 0}, {1, 1, 1}, {1, 0, 0}, {0, 0, -1}},
        // X before Z, X before Y.
        {{0, 0, 0}, {90, 0, 90}, {1, 1, 1}, {0, 0, 1}, {1, 0, 0}},
        {{0, 0, 0}, {90, 90, 0}, {1, 1, 1}, {0, 1, 0}, {1, 0, 0}},
        // Scaled before turned, moved last.
        {{1, 2, 3}, {0, 0, 90}, {2, 1, 1}, {1, 0, 0}, {1, 4, 3}},
        {{-1, 0, 0.5f}, {180, 0, 0}, {1, 3, 2}, {0, 1, 1}, {-1, -3, -1.5f}},
    };
    gl::GlRecorder& rec = gl::InstallRecordingBackend();
    for (const Case& c : cases) {
        Vxc_Offset o;
        o.setPosition(c.position.x, c.position.y, c.position.z);
        o.setRotation(c.rotation.x, c.rotation.y, c.rotation.z);
        o.setSize(c.size.x, c.size.y, c.size.z);
        // Without this, the calls of earlier cases would be replayed into this case's matrix.
        rec.clear();
        o.applyGL();
        GlMatrix m;
        for (const gl::GlCall& call : rec.calls()) m.apply(call);
        ExpectNear(m.map(c.point), c.expected, "GL calls");
        ExpectNear(Vec3TransformByMatrix4(c.point, o.matrix()), c.expected, "matrix");
        // The inverse divides out the size, so every case needs nonzero sizes.
        ExpectNear(o.toLocal(c.expected), c.point, "back to local");
    }
    gl::InstallRealBackend();
}

TEST(Offset, DefaultsAssignAndMultiply) {
    Vxc_Offset o;
    EXPECT_EQ(o.size, (Vec3{1, 1, 1}));
    o.setSize(2, 3, 4);
    o.multiplySize(0.5f, 2, 1);
    EXPECT_EQ(o.size, (Vec3{1, 6, 4}));
    Vxc_Offset copy;
    copy = o;
    // Self-assignment must leave the values as they were.
    copy = copy;
    EXPECT_EQ(copy.size, o.size);
    copy.reset();
    EXPECT_EQ(copy.position, (Vec3{0, 0, 0}));
    EXPECT_EQ(copy.size, (Vec3{1, 1, 1}));
}

TEST(Offset, RecordRoundTripsByteExactAndMendsZeroSizes) {
    TempDir dir;
    Vxc_Offset o;
    o.setPosition(1.5f, -2, 3);
    o.setRotation(10, 20, -30);
    o.setSize(0.25f, 4, 8);
    for (int version : {10, 8}) {
        SCOPED_TRACE(version);
        const std::string a = dir / "a.bin", b = dir / "b.bin";
        {
            Vxc_KeyedFile f(a.c_str(), "wb", 10);
            f.setVersion(version);
            ASSERT_EQ(version == 8 ? o.saveFileV8(f) : o.saveFile(f), 0);
            ASSERT_EQ(f.close(), 0);
        }
        const std::string bytes = ReadWholeFile(a);
        if (version == 8) {
            ASSERT_EQ(bytes.size(), 44u);
            // The 0xff bytes follow 36 bytes, the room nine 4-byte floats take.
            EXPECT_EQ(bytes.substr(36), std::string(8, '\xff'));
        } else {
            // The same 44-byte length as version 8, plus an 8-byte mark at each end, makes 60.
            ASSERT_EQ(bytes.size(), 60u);
            EXPECT_EQ(bytes.substr(0, 8), "%KEY09AA");
            EXPECT_EQ(bytes.substr(52), "%YEK09AA");
        }
        Vxc_Offset loaded;
        {
            Vxc_KeyedFile f(a.c_str(), "rb", 10);
            // The same loadFile call reads both layouts, so the version must be set before it, as
            // it was for writing.
            f.setVersion(version);
            ASSERT_EQ(loaded.loadFile(f), 0);
            EXPECT_EQ(f.finishRead(), 0);
        }
        EXPECT_EQ(loaded.position, o.position);
        EXPECT_EQ(loaded.rotation, o.rotation);
        EXPECT_EQ(loaded.size, o.size);
        {
            Vxc_KeyedFile f(b.c_str(), "wb", 10);
            f.setVersion(version);
            ASSERT_EQ(version == 8 ? loaded.saveFileV8(f) : loaded.saveFile(f), 0);
            ASSERT_EQ(f.close(), 0);
        }
        // Comparing whole files also covers bytes that the field comparisons above cannot see.
        EXPECT_EQ(ReadWholeFile(b), bytes);
    }

    // Zero sizes (either sign) read back as 0.0001; a short record changes nothing.
    Vxc_Offset z;
    z.setSize(0.0f, -0.0f, 2);
    const std::string path = dir / "z.bin";
    {
        Vxc_File f(path.c_str(), "wb");
        z.saveFileV8(f);
        ASSERT_EQ(f.close(), 0);
    }
    {
        Vxc_File f(path.c_str(), "rb");
        Vxc_Offset r;
        ASSERT_EQ(r.loadFile(f), 0);
        EXPECT_EQ(r.size, (Vec3{0.0001f, 0.0001f, 2}));
    }
    dir.write("short.bin", ReadWholeFile(path).substr(0, 30));
    {
        Vxc_File f((dir / "short.bin").c_str(), "rb");
        Vxc_Offset r;
        // Sevens differ from the default zeros, so both a partial load and a reset would show.
        r.setPosition(7, 7, 7);
        EXPECT_LT(r.loadFile(f), 0);
        EXPECT_EQ(r.position, (Vec3{7, 7, 7}));
    }
}

TEST(Offset, VrmlTransformFieldsAndKeys) {
    struct Case {
        Vec3 position, rotation, size;
        std::vector<std::string> transform, keys;  // keys: modes 0, 1, 2
    } cases[] = {
        {{0, 0, 0}, {0, 0, 0}, {1, 1, 1}, {}, {"0 0 0,\n", "0.0 0.0 1.0 0.0,\n", "1 1 1,\n"}},
        {{0, 0, 0}, {0, 0, 0}, {2, 1, 1}, {"scale 2 1 1\n"}, {"0 0 0,\n", "0.0 0.0 1.0 0.0,\n", "2 1 1,\n"}},
        {{1, -2.5f, 0}, {90, 0, 0}, {1, 1, 1},
         {"translation 1 -2.5 0\n", "rotation 1 0 0 1.5708\n"},
         {"1 -2.5 0,\n", "1 0 0 1.5708,\n", "1 1 1,\n"}},
        // Numbers beyond 1e6 are written as 0.
        {{2e6f, 0, 0}, {0, 0, 0}, {1, 1, 1e-7f}, {"translation 0 0 0\n", "scale 1 1 0\n"},
         {"0 0 0,\n", "0.0 0.0 1.0 0.0,\n", "1 1 0,\n"}},
    };
    // Fields at their defaults write no Transform line, but a key is written even then; a zero
    // turn is given as 0 about the Z axis. Angles come out in radians, so 90 degrees reads 1.5708.
    for (const Case& c : cases) {
        Vxc_Offset o;
        o.position = c.position;
        o.rotation = c.rotation;
        o.size = c.size;
        EXPECT_EQ(VrmlLines(o), c.transform);
        std::vector<std::string> keys;
        for (int mode = 0; mode < 3; ++mode) keys.push_back(VrmlLines(o, mode).at(0));
        EXPECT_EQ(keys, c.keys);
    }

    // Below 0.01 radians: no rotation line, but the key keeps the small turn.
    Vxc_Offset small;
    // 0.3 degrees is about 0.0052 radians, under the limit for a rotation line.
    small.setRotation(0.3f, 0, 0);
    EXPECT_TRUE(VrmlLines(small).empty());
    float x, y, z, angle;
    ASSERT_EQ(std::sscanf(VrmlLines(small, 1).at(0).c_str(), "%g %g %g %g,", &x, &y, &z, &angle), 4);
    EXPECT_NEAR(x, 1.0f, 0.01f);
    EXPECT_NEAR(angle, 0.3 * kDegToRad, 1e-4);
}
