/*
 * Checks the gl:: wrapper layer by swapping the back end behind it. The fixture installs a
 * recorder before each of its tests and restores the real back end afterwards, so the calls a test
 * makes become log entries that can be compared as text lines or as op, args and data. The last
 * test does without the fixture because it checks the switching itself, including the function
 * pointers kept in gl::g_dispatch. The active back end is shared state, so a test that left the
 * recorder installed would change what the next one sees.
 */
#include <GL/glu.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/gl_layer.h"

using namespace vx;

namespace {

class GlRecording : public ::testing::Test {
protected:
    // The layer keeps the recorder; the fixture holds only its address and fetches it again for
    // each test, since an install starts with an empty log.
    void SetUp() override { rec = &gl::InstallRecordingBackend(); }
    void TearDown() override { gl::InstallRealBackend(); }
    gl::GlRecorder* rec = nullptr;
};

}  // namespace

TEST_F(GlRecording, CallsInOrderWithArguments) {
    const GLfloat diffuse[4] = {0.8f, 0.5f, 0.25f, 1.0f};
    const GLfloat position[4] = {0, 0, 1, 0};
    // Three floats, where a light position has four: the recorder has to choose the length by
    // parameter name, or it would read past this array.
    const GLfloat spotDir[3] = {0, 0, -1};
    const GLfloat fog[4] = {1, 0.5f, 0.5f, 0};
    // OpenGL reads matrices column by column, so the last four numbers are the fourth column: a
    // translation by (3, 4, 5).
    GLfloat m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 3, 4, 5, 1};

    gl::MatrixMode(GL_MODELVIEW);
    gl::LoadMatrixf(m);
    gl::LookAt(0, -5, 1.5, 0, 0, 1.5, 0, 0, 1);
    gl::Viewport(0, -2, 400, 300);
    gl::Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    gl::NewList(3, GL_COMPILE_AND_EXECUTE);
    gl::Materialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, diffuse);
    gl::Materialf(GL_FRONT_AND_BACK, GL_SHININESS, 50);
    gl::Enable(GL_BLEND);
    gl::EndList();
    gl::CullFace(GL_BACK);
    gl::LightModeli(GL_LIGHT_MODEL_TWO_SIDE, 0);
    // Logged as a single entry: the calls compiled into list 3 are not repeated in the expected
    // lines.
    gl::CallList(3);
    gl::Lightfv(GL_LIGHT1, GL_POSITION, position);
    gl::Lightfv(GL_LIGHT1, GL_SPOT_DIRECTION, spotDir);
    gl::Lightf(GL_LIGHT1, GL_SPOT_CUTOFF, 180);
    gl::Disable(GL_LIGHT7);
    gl::Fogi(GL_FOG_MODE, GL_EXP2);
    gl::Fogfv(GL_FOG_COLOR, fog);
    gl::Begin(GL_LINES);
    gl::Vertex3f(1, 2, 3);
    gl::End();
    gl::BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    gl::Flush();

    const std::vector<std::string> expected = {
        "MatrixMode MODELVIEW",
        "LoadMatrixf : 1 0 0 0 0 1 0 0 0 0 1 0 3 4 5 1",
        "LookAt 0 -5 1.5 0 0 1.5 0 0 1",
        "Viewport 0 -2 400 300",
        "Clear COLOR_BUFFER_BIT|DEPTH_BUFFER_BIT",
        "NewList 3 COMPILE_AND_EXECUTE",
        "Materialfv FRONT_AND_BACK DIFFUSE : 0.8 0.5 0.25 1",
        "Materialf FRONT_AND_BACK SHININESS 50",
        "Enable BLEND",
        "EndList",
        "CullFace BACK",
        "LightModeli LIGHT_MODEL_TWO_SIDE 0",
        "CallList 3",
        "Lightfv LIGHT1 POSITION : 0 0 1 0",
        "Lightfv LIGHT1 SPOT_DIRECTION : 0 0 -1",
        "Lightf LIGHT1 SPOT_CUTOFF 180",
        "Disable LIGHT7",
        "Fogi FOG_MODE EXP2",
        "Fogfv FOG_COLOR : 1 0.5 0.5 0",
        "Begin LINES",
        "Vertex3f 1 2 3",
        "End",
        "BlendFunc SRC_ALPHA ONE_MINUS_SRC_ALPHA",
        "Flush",
    };
    // Comparing the whole log checks the order as well as the text. Values after a colon are those
    // read through a pointer.
    EXPECT_EQ(rec->lines(), expected);

    // The structured form carries the same arguments.
    const gl::GlCall& light = (*rec)[13];
    // Entry 13, counted from 0, is the GL_POSITION call. Scalar arguments are in args, the floats
    // behind the pointer in data.
    EXPECT_EQ(light.op, gl::GlOp::Lightfv);
    EXPECT_EQ(light.args, (std::vector<double>{GL_LIGHT1, GL_POSITION}));
    EXPECT_EQ(light.data, (std::vector<float>{0, 0, 1, 0}));
    EXPECT_EQ(rec->count(gl::GlOp::CallList), 1u);
    EXPECT_EQ(rec->lines(gl::GlOp::Lightfv).size(), 2u);

    rec->clear();
    EXPECT_EQ(rec->size(), 0u);
}

TEST_F(GlRecording, DrawCallsRecordTheVerticesTheyRead) {
    // Two triangles' worth of tightly packed positions, 3 floats each.
    const GLfloat v[] = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
    // Vertex 1 is left out, so reading the array straight through would give a different result
    // from following the indices.
    const GLushort idx[] = {0, 2, 3};
    gl::EnableClientState(GL_VERTEX_ARRAY);
    gl::VertexPointer(3, GL_FLOAT, 0, v);
    // Starts at vertex 1 and takes two, which gives (1, 0, 0) and (1, 1, 0).
    gl::DrawArrays(GL_LINE_STRIP, 1, 2);
    gl::DrawElements(GL_POLYGON, 3, GL_UNSIGNED_SHORT, idx);
    EXPECT_EQ(rec->lines(gl::GlOp::DrawArrays), (std::vector<std::string>{"DrawArrays LINE_STRIP 1 2 : 1 0 0 1 1 0"}));
    EXPECT_EQ(rec->lines(gl::GlOp::DrawElements),
              (std::vector<std::string>{"DrawElements POLYGON 3 UNSIGNED_SHORT : 0 0 0 1 1 0 0 1 0"}));

    // With the array off, only the call is recorded.
    gl::DisableClientState(GL_VERTEX_ARRAY);
    gl::DrawArrays(GL_LINES, 0, 2);
    EXPECT_TRUE((*rec)[rec->size() - 1].data.empty());
}

TEST_F(GlRecording, NamesTexturesAndPixels) {
    EXPECT_EQ(gl::GenLists(2), 1u);
    // The first call reserved names 1 and 2, so the next free one is 3. Texture names below count
    // from 1 on their own.
    EXPECT_EQ(gl::GenLists(1), 3u);
    GLuint tex[2] = {0, 0};
    gl::GenTextures(2, tex);
    EXPECT_EQ(tex[0], 1u);
    EXPECT_EQ(tex[1], 2u);
    EXPECT_EQ(gl::GetError(), static_cast<GLenum>(GL_NO_ERROR));

    // A 3 x 2 colour-index upload with alignment 1 and with the default 4
    // (rows padded to 4 bytes): the recorder keeps the image bytes only.
    const unsigned char packed[] = {1, 2, 3, 4, 5, 6};
    // The 99s are row padding; they would appear in the log if the alignment were ignored.
    const unsigned char padded[] = {1, 2, 3, 99, 4, 5, 6, 99};
    gl::PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gl::TexImage2D(GL_TEXTURE_2D, 0, 3, 3, 2, 0, GL_COLOR_INDEX, GL_UNSIGNED_BYTE, packed);
    gl::PixelStorei(GL_UNPACK_ALIGNMENT, 4);
    gl::TexImage2D(GL_TEXTURE_2D, 0, 3, 3, 2, 0, GL_COLOR_INDEX, GL_UNSIGNED_BYTE, padded);
    std::vector<std::string> up = rec->lines(gl::GlOp::TexImage2D);
    ASSERT_EQ(up.size(), 2u);
    EXPECT_EQ(up[0], "TexImage2D TEXTURE_2D 0 3 3 2 0 COLOR_INDEX UNSIGNED_BYTE : 1 2 3 4 5 6");
    EXPECT_EQ(up[1], up[0]);

    const GLfloat map[2] = {0, 1};
    gl::PixelMapfv(GL_PIXEL_MAP_I_TO_R, 2, map);
    gl::PixelTransferi(GL_MAP_COLOR, 0);
    EXPECT_EQ(rec->lines(gl::GlOp::PixelMapfv), (std::vector<std::string>{"PixelMapfv PIXEL_MAP_I_TO_R 2 : 0 1"}));

    // Reading back without a context gives zeros, and nothing past the rows.
    unsigned char px[2 * 2 * 4 + 1];
    // The fill makes both errors visible: the 16 image bytes must turn to 0, and the extra byte at
    // index 16 must stay 0xEE.
    std::fill(std::begin(px), std::end(px), 0xEE);
    gl::ReadPixels(0, 0, 2, 2, GL_RGBA, GL_UNSIGNED_BYTE, px);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(px[i], 0) << i;
    EXPECT_EQ(px[16], 0xEE);
}

TEST(GlLayer, BackEndSelection) {
    // Holds only when the tests before this one have put the real back end back.
    EXPECT_EQ(gl::ActiveRecorder(), nullptr);
    gl::GlRecorder& r = gl::InstallRecordingBackend();
    EXPECT_EQ(gl::ActiveRecorder(), &r);
    gl::Enable(GL_LIGHTING);
    EXPECT_EQ(r.size(), 1u);
    // A new install starts an empty log.
    gl::GlRecorder& r2 = gl::InstallRecordingBackend();
    EXPECT_EQ(r2.size(), 0u);
    gl::InstallRealBackend();
    EXPECT_EQ(gl::ActiveRecorder(), nullptr);
    // The real back end finds libOpenGL's functions at its first call (no
    // context is current here, so the call does nothing) and keeps them.
    gl::Enable(GL_LIGHTING);
    EXPECT_EQ(gl::g_dispatch.Enable, &glEnable);
    EXPECT_EQ(gl::g_dispatch.ReadPixels, &glReadPixels);
    EXPECT_EQ(gl::g_dispatch.Ortho2D, &gluOrtho2D);
    gl::InstallRecordingBackend();
    // No gl:: call follows this install, so the pointer checked next must have been kept from the
    // earlier lookup.
    gl::InstallRealBackend();
    EXPECT_EQ(gl::g_dispatch.Enable, &glEnable);
    EXPECT_EQ(gl::GlEnumName(GL_LIGHT3), "LIGHT3");
    // A value without a name in the table comes back as hexadecimal text.
    EXPECT_EQ(gl::GlEnumName(0x8B30), "0x8B30");
}
