// The engine's one way to OpenGL: a table of the fixed-function OpenGL 1.1
// and GLU calls the drawing code makes, reached through inline wrappers
// (vx::gl::Enable(GL_LIGHTING), ...). Two back ends fill the table: the real
// one calls libOpenGL and libGLU (opened at the first call); the recording
// one needs no context and appends every call with its arguments to a log,
// so that tests can check materials, light units and draw order without
// pixels.
//
// Window contexts (GLX, EGL) are not part of this table; they are made
// current before the drawing code calls in.
#ifndef VX_RENDER_GL_LAYER_H
#define VX_RENDER_GL_LAYER_H

#include <GL/gl.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vx::gl {

// X(result, name, (parameters), (arguments), real function)
#define VX_GL_CALLS(X)                                                                              \
    X(void, MatrixMode, (GLenum mode), (mode), glMatrixMode)                                        \
    X(void, LoadIdentity, (), (), glLoadIdentity)                                                   \
    X(void, LoadMatrixf, (const GLfloat* m), (m), glLoadMatrixf)                                    \
    X(void, LoadMatrixd, (const GLdouble* m), (m), glLoadMatrixd)                                   \
    X(void, MultMatrixf, (const GLfloat* m), (m), glMultMatrixf)                                    \
    X(void, MultMatrixd, (const GLdouble* m), (m), glMultMatrixd)                                   \
    X(void, PushMatrix, (), (), glPushMatrix)                                                       \
    X(void, PopMatrix, (), (), glPopMatrix)                                                         \
    X(void, Translatef, (GLfloat x, GLfloat y, GLfloat z), (x, y, z), glTranslatef)                 \
    X(void, Rotatef, (GLfloat a, GLfloat x, GLfloat y, GLfloat z), (a, x, y, z), glRotatef)         \
    X(void, Scalef, (GLfloat x, GLfloat y, GLfloat z), (x, y, z), glScalef)                         \
    X(void, Ortho, (GLdouble l, GLdouble r, GLdouble b, GLdouble t, GLdouble n, GLdouble f),        \
      (l, r, b, t, n, f), glOrtho)                                                                  \
    X(void, Frustum, (GLdouble l, GLdouble r, GLdouble b, GLdouble t, GLdouble n, GLdouble f),      \
      (l, r, b, t, n, f), glFrustum)                                                                \
    X(void, Viewport, (GLint x, GLint y, GLsizei w, GLsizei h), (x, y, w, h), glViewport)           \
    X(void, Begin, (GLenum mode), (mode), glBegin)                                                  \
    X(void, End, (), (), glEnd)                                                                     \
    X(void, Vertex3f, (GLfloat x, GLfloat y, GLfloat z), (x, y, z), glVertex3f)                     \
    X(void, Vertex3fv, (const GLfloat* v), (v), glVertex3fv)                                        \
    X(void, Normal3f, (GLfloat x, GLfloat y, GLfloat z), (x, y, z), glNormal3f)                     \
    X(void, Normal3fv, (const GLfloat* v), (v), glNormal3fv)                                        \
    X(void, TexCoord2f, (GLfloat s, GLfloat t), (s, t), glTexCoord2f)                               \
    X(void, TexCoord3f, (GLfloat s, GLfloat t, GLfloat r), (s, t, r), glTexCoord3f)                 \
    X(void, Color3f, (GLfloat r, GLfloat g, GLfloat b), (r, g, b), glColor3f)                       \
    X(void, Color4f, (GLfloat r, GLfloat g, GLfloat b, GLfloat a), (r, g, b, a), glColor4f)         \
    X(void, Materialf, (GLenum face, GLenum pname, GLfloat v), (face, pname, v), glMaterialf)       \
    X(void, Materialfv, (GLenum face, GLenum pname, const GLfloat* v), (face, pname, v),            \
      glMaterialfv)                                                                                 \
    X(void, ColorMaterial, (GLenum face, GLenum mode), (face, mode), glColorMaterial)               \
    X(void, Lightf, (GLenum light, GLenum pname, GLfloat v), (light, pname, v), glLightf)           \
    X(void, Lightfv, (GLenum light, GLenum pname, const GLfloat* v), (light, pname, v), glLightfv)  \
    X(void, LightModeli, (GLenum pname, GLint v), (pname, v), glLightModeli)                        \
    X(void, LightModelfv, (GLenum pname, const GLfloat* v), (pname, v), glLightModelfv)             \
    X(void, ShadeModel, (GLenum mode), (mode), glShadeModel)                                        \
    X(void, Enable, (GLenum cap), (cap), glEnable)                                                  \
    X(void, Disable, (GLenum cap), (cap), glDisable)                                                \
    X(void, EnableClientState, (GLenum array), (array), glEnableClientState)                        \
    X(void, DisableClientState, (GLenum array), (array), glDisableClientState)                      \
    X(void, BlendFunc, (GLenum src, GLenum dst), (src, dst), glBlendFunc)                           \
    X(void, DepthFunc, (GLenum func), (func), glDepthFunc)                                          \
    X(void, DepthMask, (GLboolean flag), (flag), glDepthMask)                                       \
    X(void, AlphaFunc, (GLenum func, GLclampf ref), (func, ref), glAlphaFunc)                       \
    X(void, CullFace, (GLenum mode), (mode), glCullFace)                                            \
    X(void, FrontFace, (GLenum mode), (mode), glFrontFace)                                          \
    X(void, PolygonMode, (GLenum face, GLenum mode), (face, mode), glPolygonMode)                   \
    X(void, PolygonOffset, (GLfloat factor, GLfloat units), (factor, units), glPolygonOffset)       \
    X(void, LineWidth, (GLfloat w), (w), glLineWidth)                                               \
    X(void, PointSize, (GLfloat s), (s), glPointSize)                                               \
    X(void, Hint, (GLenum target, GLenum mode), (target, mode), glHint)                             \
    X(void, ClearColor, (GLclampf r, GLclampf g, GLclampf b, GLclampf a), (r, g, b, a),             \
      glClearColor)                                                                                 \
    X(void, ClearDepth, (GLclampd d), (d), glClearDepth)                                            \
    X(void, Clear, (GLbitfield mask), (mask), glClear)                                              \
    X(void, DrawBuffer, (GLenum mode), (mode), glDrawBuffer)                                        \
    X(void, ReadBuffer, (GLenum mode), (mode), glReadBuffer)                                        \
    X(void, Flush, (), (), glFlush)                                                                 \
    X(void, Finish, (), (), glFinish)                                                               \
    X(GLenum, GetError, (), (), glGetError)                                                         \
    X(void, VertexPointer, (GLint size, GLenum type, GLsizei stride, const GLvoid* p),              \
      (size, type, stride, p), glVertexPointer)                                                     \
    X(void, NormalPointer, (GLenum type, GLsizei stride, const GLvoid* p), (type, stride, p),       \
      glNormalPointer)                                                                              \
    X(void, TexCoordPointer, (GLint size, GLenum type, GLsizei stride, const GLvoid* p),            \
      (size, type, stride, p), glTexCoordPointer)                                                   \
    X(void, ColorPointer, (GLint size, GLenum type, GLsizei stride, const GLvoid* p),               \
      (size, type, stride, p), glColorPointer)                                                      \
    X(void, DrawArrays, (GLenum mode, GLint first, GLsizei count), (mode, first, count),            \
      glDrawArrays)                                                                                 \
    X(void, DrawElements, (GLenum mode, GLsizei count, GLenum type, const GLvoid* idx),             \
      (mode, count, type, idx), glDrawElements)                                                     \
    X(GLuint, GenLists, (GLsizei range), (range), glGenLists)                                       \
    X(void, NewList, (GLuint list, GLenum mode), (list, mode), glNewList)                           \
    X(void, EndList, (), (), glEndList)                                                             \
    X(void, CallList, (GLuint list), (list), glCallList)                                            \
    X(void, DeleteLists, (GLuint list, GLsizei range), (list, range), glDeleteLists)                \
    X(GLboolean, IsList, (GLuint list), (list), glIsList)                                           \
    X(void, GenTextures, (GLsizei n, GLuint* names), (n, names), glGenTextures)                     \
    X(void, DeleteTextures, (GLsizei n, const GLuint* names), (n, names), glDeleteTextures)         \
    X(void, BindTexture, (GLenum target, GLuint name), (target, name), glBindTexture)               \
    X(void, TexParameteri, (GLenum target, GLenum pname, GLint v), (target, pname, v),              \
      glTexParameteri)                                                                              \
    X(void, TexEnvi, (GLenum target, GLenum pname, GLint v), (target, pname, v), glTexEnvi)         \
    X(void, TexImage2D,                                                                             \
      (GLenum target, GLint level, GLint internalFormat, GLsizei w, GLsizei h, GLint border,        \
       GLenum format, GLenum type, const GLvoid* pixels),                                           \
      (target, level, internalFormat, w, h, border, format, type, pixels), glTexImage2D)            \
    X(void, PixelStorei, (GLenum pname, GLint v), (pname, v), glPixelStorei)                        \
    X(void, PixelTransferi, (GLenum pname, GLint v), (pname, v), glPixelTransferi)                  \
    X(void, PixelMapfv, (GLenum map, GLsizei n, const GLfloat* values), (map, n, values),           \
      glPixelMapfv)                                                                                 \
    X(void, RasterPos3f, (GLfloat x, GLfloat y, GLfloat z), (x, y, z), glRasterPos3f)               \
    X(void, DrawPixels, (GLsizei w, GLsizei h, GLenum format, GLenum type, const GLvoid* pixels),   \
      (w, h, format, type, pixels), glDrawPixels)                                                   \
    X(void, ReadPixels,                                                                             \
      (GLint x, GLint y, GLsizei w, GLsizei h, GLenum format, GLenum type, GLvoid* pixels),         \
      (x, y, w, h, format, type, pixels), glReadPixels)                                             \
    X(void, Fogi, (GLenum pname, GLint v), (pname, v), glFogi)                                      \
    X(void, Fogf, (GLenum pname, GLfloat v), (pname, v), glFogf)                                    \
    X(void, Fogfv, (GLenum pname, const GLfloat* v), (pname, v), glFogfv)                           \
    X(void, LookAt,                                                                                 \
      (GLdouble ex, GLdouble ey, GLdouble ez, GLdouble cx, GLdouble cy, GLdouble cz, GLdouble ux,   \
       GLdouble uy, GLdouble uz),                                                                   \
      (ex, ey, ez, cx, cy, cz, ux, uy, uz), gluLookAt)                                              \
    X(void, Perspective, (GLdouble fovy, GLdouble aspect, GLdouble n, GLdouble f),                  \
      (fovy, aspect, n, f), gluPerspective)                                                         \
    X(void, Ortho2D, (GLdouble l, GLdouble r, GLdouble b, GLdouble t), (l, r, b, t), gluOrtho2D)

// One entry per call of the table.
struct GlDispatch {
#define VX_GL_MEMBER(R, N, P, A, REAL) R(*N) P;
    VX_GL_CALLS(VX_GL_MEMBER)
#undef VX_GL_MEMBER
};

// The table in use; at start the real back end, whose libraries (OpenGL and
// GLU) are opened at the first call.
extern GlDispatch g_dispatch;

#define VX_GL_WRAPPER(R, N, P, A, REAL) \
    inline R N P { return g_dispatch.N A; }
VX_GL_CALLS(VX_GL_WRAPPER)
#undef VX_GL_WRAPPER

// ---- recording back end -----------------------------------------------------

enum class GlOp : uint16_t {
#define VX_GL_OP(R, N, P, A, REAL) N,
    VX_GL_CALLS(VX_GL_OP)
#undef VX_GL_OP
};

const char* GlOpName(GlOp op);

// One recorded call: the numeric arguments in order (enums, integers and
// floats as doubles; pointers are left out) and the values behind pointer
// arguments (matrices, material and light vectors, pixel maps, the vertices
// a draw call reads, texture and pixel bytes).
struct GlCall {
    GlOp op;
    std::vector<double> args;
    std::vector<float> data;

    // "Name arg arg ... [: data ...]" with enums by their GL names
    // ("Enable LIGHTING", "Lightfv LIGHT1 POSITION : 0 0 1 0").
    std::string text() const;
};

class GlRecorder {
public:
    const std::vector<GlCall>& calls() const { return calls_; }
    std::size_t size() const { return calls_.size(); }
    const GlCall& operator[](std::size_t i) const { return calls_[i]; }
    // The calls as text lines, all of them or only those of one operation.
    std::vector<std::string> lines() const;
    std::vector<std::string> lines(GlOp op) const;
    std::size_t count(GlOp op) const;
    // Forgets the calls; list and texture names go on counting.
    void clear() { calls_.clear(); }

    // Used by the recording back end.
    GlCall& append(GlOp op);

    // Client-array state, so that a draw call can record the vertices it
    // reads.
    struct ArrayState {
        GLint size = 4;
        GLenum type = GL_FLOAT;
        GLsizei stride = 0;
        const GLvoid* pointer = nullptr;
        bool enabled = false;
    };
    ArrayState vertexArray;
    GLint unpackAlignment = 4;
    GLuint nextList = 1;
    GLuint nextTexture = 1;

private:
    std::vector<GlCall> calls_;
};

// Installs the recording back end (a fresh, empty recorder) and returns its
// recorder; valid until the next install.
GlRecorder& InstallRecordingBackend();
// Installs the real back end (libGL, libGLU).
void InstallRealBackend();
// The recorder while the recording back end is installed, else null.
GlRecorder* ActiveRecorder();
// Changes whenever a back end is installed (state remembered of the calls
// made before belongs to the other one).
uint32_t BackendGeneration();

// Name of a GL enum as the recorder prints it ("LIGHT0", "DIFFUSE"); an
// unknown value as hexadecimal.
std::string GlEnumName(GLenum value);

}  // namespace vx::gl

#endif
