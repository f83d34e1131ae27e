/*
 * Sends GL and GLU calls through one table of function pointers, g_dispatch, which is filled in
 * one of three ways. The table at start looks up the system's functions on the first call and then
 * replaces itself with the real one. The recording table needs no context: its functions append
 * each call to g_recorder, with plain arguments in args and the values behind pointers in data,
 * and GlCall::text turns that into a line of text. Those functions use g_recorder unchecked, so
 * the recorder and its table are installed and removed together. Each installation raises the
 * back-end generation.
 */
#include "base/gl_layer.h"

#include <GL/glu.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>

#include "platform/system_library.h"

namespace vx::gl {

namespace {

// ---- real back end ------------------------------------------------------------
// libOpenGL's and libGLU's functions, found when the first call is made: the
// libraries are opened then, not when the engine starts. A function the
// system does not have calls nothing.

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"
#define VX_GL_NOTHING(R, N, P, A, REAL) \
    R Nothing##N P { return R(); }
// `return R()` suits each return type: it is valid for void and gives zero for a number, so a
// GetError that was not found reports GL_NO_ERROR and a GenLists returns 0, GL's sign of failure.
VX_GL_CALLS(VX_GL_NOTHING)
#undef VX_GL_NOTHING
#pragma GCC diagnostic pop

bool g_realFound = false;

// The lookup runs once, in the initialiser of the static table; later calls return the same table.
const GlDispatch& RealDispatch() {
    static const GlDispatch real = [] {
        void* gl = OpenSystemLibrary("libOpenGL.so.0");
        void* glu = OpenSystemLibrary("libGLU.so.1");
        GlDispatch d{};
// libOpenGL is asked first, then libGLU, and what neither has gets its Nothing function. No entry
// stays null, so callers need not test one before a call, even when a library could not be opened.
#define VX_GL_FIND(R, N, P, A, REAL)                                      \
    if (!(gl && BindSymbol(gl, #REAL, d.N)) && !(glu && BindSymbol(glu, #REAL, d.N))) \
        d.N = &Nothing##N;
        VX_GL_CALLS(VX_GL_FIND)
#undef VX_GL_FIND
        return d;
    }();
    // Tells InstallRealBackend that the finished table can be put back without going through the
    // first-call entries again.
    g_realFound = true;
    return real;
}

// The table at start: each entry puts the real back end in place and
// makes its call there.
#define VX_GL_FIRST(R, N, P, A, REAL) \
    R First##N P {                    \
        g_dispatch = RealDispatch();  \
        return g_dispatch.N A;        \
    }
// The whole table is replaced, not just the entry that was called, so one call of any function
// ends the lookup for all of them. The second line calls through the new table, which is why it
// does not come back here.
VX_GL_CALLS(VX_GL_FIRST)
#undef VX_GL_FIRST

const GlDispatch kFirstDispatch = {
#define VX_GL_FIRST_ENTRY(R, N, P, A, REAL) &First##N,
    VX_GL_CALLS(VX_GL_FIRST_ENTRY)
#undef VX_GL_FIRST_ENTRY
};

// Owned here; a recorder still installed at exit goes with the process.
GlRecorder* g_recorder = nullptr;

// Valid only while a recorder is installed; the functions of the recording table are its callers,
// directly or through the helpers below.
GlRecorder& rec() { return *g_recorder; }

// Appends a call with its numeric arguments.
template <class... Args>
GlCall& record(GlOp op, Args... args) {
    // The reference points into the recorder's list and holds only until the next append, so a
    // caller adds its data before anything else is recorded. A double keeps 32-bit integers and
    // enums exact.
    GlCall& c = rec().append(op);
    c.args.reserve(sizeof...(Args));
    (c.args.push_back(static_cast<double>(args)), ...);
    return c;
}

template <class T>
void addData(GlCall& c, const T* values, std::size_t n) {
    // A null pointer leaves the call recorded without data. Values are stored as floats, so the
    // double matrices lose precision here.
    if (values == nullptr) return;
    for (std::size_t i = 0; i < n; ++i) c.data.push_back(static_cast<float>(values[i]));
}

// Values behind the vector argument of glMaterialfv, glLightfv, glFogfv and
// glLightModelfv.
std::size_t vectorLength(GLenum pname) {
    // The result is how many floats are read from the caller's pointer: too large a number for a
    // new name would read past the caller's array. Names not listed, such as GL_SHININESS, have a
    // single value.
    switch (pname) {
    case GL_AMBIENT:
    case GL_DIFFUSE:
    case GL_SPECULAR:
    case GL_EMISSION:
    case GL_AMBIENT_AND_DIFFUSE:
    case GL_POSITION:
    case GL_FOG_COLOR:
    case GL_LIGHT_MODEL_AMBIENT:
        return 4;
    case GL_SPOT_DIRECTION:
    case GL_COLOR_INDEXES:
        return 3;
    default:
        return 1;
    }
}

// With unsigned-byte pixels this is also the number of bytes per pixel, which is how the row
// lengths below use it.
std::size_t formatComponents(GLenum format) {
    switch (format) {
    case GL_RGBA:
        return 4;
    case GL_RGB:
        return 3;
    case GL_LUMINANCE_ALPHA:
        return 2;
    default:
        return 1;  // colour index, alpha, luminance, single channels
    }
}

// Unsigned-byte pixels of an upload, rows padded to the unpack alignment.
void addPixelBytes(GlCall& c, GLsizei w, GLsizei h, GLenum format, GLenum type,
                   const GLvoid* pixels) {
    // Pixels of another type, a null pointer or an empty size leave the call without pixel data;
    // its arguments are recorded all the same.
    if (pixels == nullptr || type != GL_UNSIGNED_BYTE || w <= 0 || h <= 0) return;
    const auto* bytes = static_cast<const unsigned char*>(pixels);
    std::size_t row = static_cast<std::size_t>(w) * formatComponents(format);
    std::size_t align = rec().unpackAlignment > 0 ? static_cast<std::size_t>(rec().unpackAlignment) : 1;
    // Rounds the row up to the alignment. Three RGB pixels make a row of 9 bytes; with alignment 4
    // the stride is (9 + 3) / 4 * 4 = 12. Only the 9 bytes of each row are recorded, so the
    // padding is neither read nor shown.
    std::size_t stride = (row + align - 1) / align * align;
    for (GLsizei y = 0; y < h; ++y) addData(c, bytes + static_cast<std::size_t>(y) * stride, row);
}

// The positions a draw call reads from the vertex array.
void addVertex(GlCall& c, GLint index) {
    const GlRecorder::ArrayState& a = rec().vertexArray;
    // Positions are recorded only from an enabled array of floats. A negative index, which
    // rDrawElements passes for an index type it does not know, is skipped.
    if (!a.enabled || a.pointer == nullptr || a.type != GL_FLOAT || index < 0) return;
    // A stride of 0 means tightly packed in GL: with size 3 it becomes 12 bytes, and index 2
    // starts at byte 24.
    std::size_t stride = a.stride ? static_cast<std::size_t>(a.stride)
                                  : static_cast<std::size_t>(a.size) * sizeof(GLfloat);
    const auto* base = static_cast<const unsigned char*>(a.pointer) + stride * static_cast<std::size_t>(index);
    // Four is the largest size GL allows for a vertex pointer, and the size must stay within it.
    // The copy by memcpy also works when an interleaved array does not align its floats.
    GLfloat v[4];
    std::memcpy(v, base, static_cast<std::size_t>(a.size) * sizeof(GLfloat));
    addData(c, v, static_cast<std::size_t>(a.size));
}

// The recording functions. Each is named r plus its entry in VX_GL_CALLS and has that entry's
// signature, because kRecordingDispatch forms the names from the list; a new entry there needs a
// function here.
void rMatrixMode(GLenum m) { record(GlOp::MatrixMode, m); }
void rLoadIdentity() { record(GlOp::LoadIdentity); }
// The 16 values go to data in the order they lie in memory, which GL reads column by column.
void rLoadMatrixf(const GLfloat* m) { addData(record(GlOp::LoadMatrixf), m, 16); }
void rLoadMatrixd(const GLdouble* m) { addData(record(GlOp::LoadMatrixd), m, 16); }
void rMultMatrixf(const GLfloat* m) { addData(record(GlOp::MultMatrixf), m, 16); }
void rMultMatrixd(const GLdouble* m) { addData(record(GlOp::MultMatrixd), m, 16); }
void rPushMatrix() { record(GlOp::PushMatrix); }
void rPopMatrix() { record(GlOp::PopMatrix); }
void rTranslatef(GLfloat x, GLfloat y, GLfloat z) { record(GlOp::Translatef, x, y, z); }
void rRotatef(GLfloat a, GLfloat x, GLfloat y, GLfloat z) { record(GlOp::Rotatef, a, x, y, z); }
void rScalef(GLfloat x, GLfloat y, GLfloat z) { record(GlOp::Scalef, x, y, z); }
void rOrtho(GLdouble l, GLdouble r, GLdouble b, GLdouble t, GLdouble n, GLdouble f) {
    record(GlOp::Ortho, l, r, b, t, n, f);
}
void rFrustum(GLdouble l, GLdouble r, GLdouble b, GLdouble t, GLdouble n, GLdouble f) {
    record(GlOp::Frustum, l, r, b, t, n, f);
}
void rViewport(GLint x, GLint y, GLsizei w, GLsizei h) { record(GlOp::Viewport, x, y, w, h); }
void rBegin(GLenum m) { record(GlOp::Begin, m); }
void rEnd() { record(GlOp::End); }
void rVertex3f(GLfloat x, GLfloat y, GLfloat z) { record(GlOp::Vertex3f, x, y, z); }
void rVertex3fv(const GLfloat* v) { addData(record(GlOp::Vertex3fv), v, 3); }
void rNormal3f(GLfloat x, GLfloat y, GLfloat z) { record(GlOp::Normal3f, x, y, z); }
void rNormal3fv(const GLfloat* v) { addData(record(GlOp::Normal3fv), v, 3); }
void rTexCoord2f(GLfloat s, GLfloat t) { record(GlOp::TexCoord2f, s, t); }
void rTexCoord3f(GLfloat s, GLfloat t, GLfloat r) { record(GlOp::TexCoord3f, s, t, r); }
void rColor3f(GLfloat r, GLfloat g, GLfloat b) { record(GlOp::Color3f, r, g, b); }
void rColor4f(GLfloat r, GLfloat g, GLfloat b, GLfloat a) { record(GlOp::Color4f, r, g, b, a); }
void rMaterialf(GLenum face, GLenum pname, GLfloat v) { record(GlOp::Materialf, face, pname, v); }
// The two enums become arguments and the vector becomes data; pname decides how many values are
// read from v.
void rMaterialfv(GLenum face, GLenum pname, const GLfloat* v) {
    addData(record(GlOp::Materialfv, face, pname), v, vectorLength(pname));
}
void rColorMaterial(GLenum face, GLenum mode) { record(GlOp::ColorMaterial, face, mode); }
void rLightf(GLenum light, GLenum pname, GLfloat v) { record(GlOp::Lightf, light, pname, v); }
void rLightfv(GLenum light, GLenum pname, const GLfloat* v) {
    addData(record(GlOp::Lightfv, light, pname), v, vectorLength(pname));
}
void rLightModeli(GLenum pname, GLint v) { record(GlOp::LightModeli, pname, v); }
void rLightModelfv(GLenum pname, const GLfloat* v) {
    addData(record(GlOp::LightModelfv, pname), v, vectorLength(pname));
}
void rShadeModel(GLenum m) { record(GlOp::ShadeModel, m); }
void rEnable(GLenum cap) { record(GlOp::Enable, cap); }
void rDisable(GLenum cap) { record(GlOp::Disable, cap); }
void rEnableClientState(GLenum a) {
    // Only the vertex array's switch is followed, since addVertex looks up positions and no other
    // attribute.
    if (a == GL_VERTEX_ARRAY) rec().vertexArray.enabled = true;
    record(GlOp::EnableClientState, a);
}
void rDisableClientState(GLenum a) {
    if (a == GL_VERTEX_ARRAY) rec().vertexArray.enabled = false;
    record(GlOp::DisableClientState, a);
}
void rBlendFunc(GLenum s, GLenum d) { record(GlOp::BlendFunc, s, d); }
void rDepthFunc(GLenum f) { record(GlOp::DepthFunc, f); }
void rDepthMask(GLboolean flag) { record(GlOp::DepthMask, flag); }
void rAlphaFunc(GLenum f, GLclampf ref) { record(GlOp::AlphaFunc, f, ref); }
void rCullFace(GLenum m) { record(GlOp::CullFace, m); }
void rFrontFace(GLenum m) { record(GlOp::FrontFace, m); }
void rPolygonMode(GLenum face, GLenum m) { record(GlOp::PolygonMode, face, m); }
void rPolygonOffset(GLfloat f, GLfloat u) { record(GlOp::PolygonOffset, f, u); }
void rLineWidth(GLfloat w) { record(GlOp::LineWidth, w); }
void rPointSize(GLfloat s) { record(GlOp::PointSize, s); }
void rHint(GLenum t, GLenum m) { record(GlOp::Hint, t, m); }
void rClearColor(GLclampf r, GLclampf g, GLclampf b, GLclampf a) { record(GlOp::ClearColor, r, g, b, a); }
void rClearDepth(GLclampd d) { record(GlOp::ClearDepth, d); }
void rClear(GLbitfield mask) { record(GlOp::Clear, mask); }
void rDrawBuffer(GLenum m) { record(GlOp::DrawBuffer, m); }
void rReadBuffer(GLenum m) { record(GlOp::ReadBuffer, m); }
void rFlush() { record(GlOp::Flush); }
void rFinish() { record(GlOp::Finish); }
// Reports no error each time, so a caller's loop that reads errors until none is left ends at
// once.
GLenum rGetError() {
    record(GlOp::GetError);
    return GL_NO_ERROR;
}
// The pointer is kept but not recorded. The positions are read from it at the draw call, so the
// memory has to stay valid until then, as with GL itself.
void rVertexPointer(GLint size, GLenum type, GLsizei stride, const GLvoid* p) {
    GlRecorder::ArrayState& a = rec().vertexArray;
    a.size = size;
    a.type = type;
    a.stride = stride;
    a.pointer = p;
    record(GlOp::VertexPointer, size, type, stride);
}
void rNormalPointer(GLenum type, GLsizei stride, const GLvoid*) { record(GlOp::NormalPointer, type, stride); }
void rTexCoordPointer(GLint size, GLenum type, GLsizei stride, const GLvoid*) {
    record(GlOp::TexCoordPointer, size, type, stride);
}
void rColorPointer(GLint size, GLenum type, GLsizei stride, const GLvoid*) {
    record(GlOp::ColorPointer, size, type, stride);
}
void rDrawArrays(GLenum mode, GLint first, GLsizei count) {
    GlCall& c = record(GlOp::DrawArrays, mode, first, count);
    // With size 3, first 2 and count 3, vertices 2, 3 and 4 are added: 9 floats in data.
    for (GLsizei i = 0; i < count; ++i) addVertex(c, first + i);
}
void rDrawElements(GLenum mode, GLsizei count, GLenum type, const GLvoid* idx) {
    GlCall& c = record(GlOp::DrawElements, mode, count, type);
    // Without an index array the call is recorded with its arguments alone.
    if (idx == nullptr) return;
    for (GLsizei i = 0; i < count; ++i) {
        // Stays -1 for an unknown index type, which addVertex skips. The indices themselves are
        // not recorded, only the positions they select, one for each use, so a shared vertex
        // appears repeatedly.
        GLint index = -1;
        if (type == GL_UNSIGNED_SHORT)
            index = static_cast<const GLushort*>(idx)[i];
        else if (type == GL_UNSIGNED_INT)
            index = static_cast<GLint>(static_cast<const GLuint*>(idx)[i]);
        else if (type == GL_UNSIGNED_BYTE)
            index = static_cast<const GLubyte*>(idx)[i];
        addVertex(c, index);
    }
}
GLuint rGenLists(GLsizei range) {
    // Names come from the recorder's counter as a consecutive block: with nextList at 5, a range
    // of 3 returns 5 and leaves 8. A range of 0 or less returns 0 and uses up no names.
    GLuint first = rec().nextList;
    if (range > 0) rec().nextList += static_cast<GLuint>(range);
    record(GlOp::GenLists, range);
    return range > 0 ? first : 0;
}
// Calls between rNewList and rEndList are recorded like any others. rCallList notes the list's
// number and does not repeat its contents.
void rNewList(GLuint list, GLenum mode) { record(GlOp::NewList, list, mode); }
void rEndList() { record(GlOp::EndList); }
void rCallList(GLuint list) { record(GlOp::CallList, list); }
void rDeleteLists(GLuint list, GLsizei range) { record(GlOp::DeleteLists, list, range); }
// Answers GL_FALSE for each name, including those rGenLists handed out, so code that asks first is
// told the list does not exist.
GLboolean rIsList(GLuint list) {
    record(GlOp::IsList, list);
    return GL_FALSE;
}
void rGenTextures(GLsizei n, GLuint* names) {
    GlCall& c = record(GlOp::GenTextures, n);
    // The names handed out are recorded as data too, so later rBindTexture calls can be matched
    // with them. A null array takes no names from the counter.
    for (GLsizei i = 0; i < n && names != nullptr; ++i) {
        names[i] = rec().nextTexture++;
        c.data.push_back(static_cast<float>(names[i]));
    }
}
void rDeleteTextures(GLsizei n, const GLuint* names) {
    GlCall& c = record(GlOp::DeleteTextures, n);
    // The test comes before the cast, which would turn a negative n into a huge count.
    if (n > 0) addData(c, names, static_cast<std::size_t>(n));
}
void rBindTexture(GLenum target, GLuint name) { record(GlOp::BindTexture, target, name); }
void rTexParameteri(GLenum target, GLenum pname, GLint v) { record(GlOp::TexParameteri, target, pname, v); }
void rTexEnvi(GLenum target, GLenum pname, GLint v) { record(GlOp::TexEnvi, target, pname, v); }
void rTexImage2D(GLenum target, GLint level, GLint internalFormat, GLsizei w, GLsizei h, GLint border,
                 GLenum format, GLenum type, const GLvoid* pixels) {
    GlCall& c = record(GlOp::TexImage2D, target, level, internalFormat, w, h, border, format, type);
    addPixelBytes(c, w, h, format, type, pixels);
}
void rPixelStorei(GLenum pname, GLint v) {
    // addPixelBytes needs the alignment to find the rows of later uploads, so it is followed here
    // as well as recorded.
    if (pname == GL_UNPACK_ALIGNMENT) rec().unpackAlignment = v;
    record(GlOp::PixelStorei, pname, v);
}
void rPixelTransferi(GLenum pname, GLint v) { record(GlOp::PixelTransferi, pname, v); }
void rPixelMapfv(GLenum map, GLsizei n, const GLfloat* values) {
    GlCall& c = record(GlOp::PixelMapfv, map, n);
    if (n > 0) addData(c, values, static_cast<std::size_t>(n));
}
void rRasterPos3f(GLfloat x, GLfloat y, GLfloat z) { record(GlOp::RasterPos3f, x, y, z); }
void rDrawPixels(GLsizei w, GLsizei h, GLenum format, GLenum type, const GLvoid* pixels) {
    GlCall& c = record(GlOp::DrawPixels, w, h, format, type);
    addPixelBytes(c, w, h, format, type, pixels);
}
// Without a context there is no picture: the pixels read back as zeros.
void rReadPixels(GLint x, GLint y, GLsizei w, GLsizei h, GLenum format, GLenum type, GLvoid* pixels) {
    record(GlOp::ReadPixels, x, y, w, h, format, type);
    if (pixels == nullptr || w <= 0 || h <= 0 || type != GL_UNSIGNED_BYTE) return;
    std::size_t row = static_cast<std::size_t>(w) * formatComponents(format);
    std::size_t stride = (row + 3) / 4 * 4;  // default pack alignment
    // The last row has no padding after it, so only its own bytes are cleared. For 3 x 2 RGB
    // pixels the row is 9 bytes and the stride 12: 12 * 1 + 9 = 21 bytes, the least a caller's
    // buffer must hold.
    std::memset(pixels, 0, stride * static_cast<std::size_t>(h - 1) + row);
}
void rFogi(GLenum pname, GLint v) { record(GlOp::Fogi, pname, v); }
void rFogf(GLenum pname, GLfloat v) { record(GlOp::Fogf, pname, v); }
void rFogfv(GLenum pname, const GLfloat* v) { addData(record(GlOp::Fogfv, pname), v, vectorLength(pname)); }
void rLookAt(GLdouble ex, GLdouble ey, GLdouble ez, GLdouble cx, GLdouble cy, GLdouble cz, GLdouble ux,
             GLdouble uy, GLdouble uz) {
    record(GlOp::LookAt, ex, ey, ez, cx, cy, cz, ux, uy, uz);
}
void rPerspective(GLdouble fovy, GLdouble aspect, GLdouble n, GLdouble f) {
    record(GlOp::Perspective, fovy, aspect, n, f);
}
void rOrtho2D(GLdouble l, GLdouble r, GLdouble b, GLdouble t) { record(GlOp::Ortho2D, l, r, b, t); }

// Filled by position, so the members of GlDispatch must come in the order of VX_GL_CALLS.
const GlDispatch kRecordingDispatch = {
#define VX_GL_REC(R, N, P, A, REAL) &r##N,
    VX_GL_CALLS(VX_GL_REC)
#undef VX_GL_REC
};

// Indexed by the number of a GlOp, so the enum has to follow the order of the same list.
const char* const kOpNames[] = {
#define VX_GL_NAME(R, N, P, A, REAL) #N,
    VX_GL_CALLS(VX_GL_NAME)
#undef VX_GL_NAME
};

// How the text form prints each argument: 'e' enum, 'p' primitive mode,
// 'b' clear mask, anything else a number. Arguments past the string are
// numbers.
const char* argKinds(GlOp op) {
    // A '.' keeps the place of a number in front of a later enum: "p.e" prints the mode of
    // DrawElements as a primitive, the count as a number and the index type as an enum.
    switch (op) {
    case GlOp::MatrixMode:
    case GlOp::ShadeModel:
    case GlOp::Enable:
    case GlOp::Disable:
    case GlOp::EnableClientState:
    case GlOp::DisableClientState:
    case GlOp::DepthFunc:
    case GlOp::AlphaFunc:
    case GlOp::CullFace:
    case GlOp::FrontFace:
    case GlOp::DrawBuffer:
    case GlOp::ReadBuffer:
    case GlOp::LightModeli:
    case GlOp::LightModelfv:
    case GlOp::PixelStorei:
    case GlOp::PixelTransferi:
    case GlOp::PixelMapfv:
    // The float form carries a density or a distance, so its value prints as a number; Fogi below
    // can carry a mode such as EXP2 and names its value as well.
    case GlOp::Fogf:
    case GlOp::Fogfv:
        return "e";
    case GlOp::Fogi:
        return "ee";
    case GlOp::Materialf:
    case GlOp::Materialfv:
    case GlOp::ColorMaterial:
    case GlOp::Lightf:
    case GlOp::Lightfv:
    case GlOp::BlendFunc:
    case GlOp::PolygonMode:
    case GlOp::Hint:
    case GlOp::BindTexture:
        return "ee";
    case GlOp::TexParameteri:
    case GlOp::TexEnvi:
        return "eee";
    case GlOp::Begin:
    case GlOp::DrawArrays:
        return "p";
    case GlOp::DrawElements:
        return "p.e";
    case GlOp::Clear:
        return "b";
    case GlOp::VertexPointer:
    case GlOp::TexCoordPointer:
    case GlOp::ColorPointer:
        return ".e";
    case GlOp::NormalPointer:
        return "e";
    case GlOp::NewList:
        return ".e";
    // Covers the eight recorded arguments: the target by name, then level, internal format, width,
    // height and border as numbers, then format and type by name.
    case GlOp::TexImage2D:
        return "e.....ee";
    case GlOp::DrawPixels:
        return "..ee";
    case GlOp::ReadPixels:
        return "....ee";
    default:
        return "";
    }
}

// A GL value with its name less the GL_ prefix, as the text form prints it; also used for the
// clear bits in GlCall::text.
struct EnumName {
    GLenum value;
    const char* name;
};

#define VX_E(n) {GL_##n, #n}
// Searched from the front, so the first entry with a value gives its name. GL uses 0 and 1 for
// ZERO and ONE but also for POINTS and LINES; primitive modes therefore stay out of this table and
// have one of their own.
const EnumName kEnumNames[] = {
    VX_E(MODELVIEW), VX_E(PROJECTION), VX_E(TEXTURE),
    VX_E(LIGHTING), VX_E(LIGHT0), VX_E(LIGHT1), VX_E(LIGHT2), VX_E(LIGHT3), VX_E(LIGHT4), VX_E(LIGHT5),
    VX_E(LIGHT6), VX_E(LIGHT7), VX_E(DEPTH_TEST), VX_E(BLEND), VX_E(CULL_FACE), VX_E(TEXTURE_2D), VX_E(FOG),
    VX_E(ALPHA_TEST), VX_E(NORMALIZE), VX_E(DITHER), VX_E(COLOR_MATERIAL), VX_E(POLYGON_OFFSET_FILL),
    VX_E(LINE_SMOOTH), VX_E(LINE_STIPPLE),
    VX_E(VERTEX_ARRAY), VX_E(NORMAL_ARRAY), VX_E(TEXTURE_COORD_ARRAY), VX_E(COLOR_ARRAY),
    VX_E(FRONT), VX_E(BACK), VX_E(FRONT_AND_BACK), VX_E(CW), VX_E(CCW), VX_E(FLAT), VX_E(SMOOTH),
    VX_E(POINT), VX_E(LINE), VX_E(FILL),
    VX_E(AMBIENT), VX_E(DIFFUSE), VX_E(SPECULAR), VX_E(EMISSION), VX_E(SHININESS), VX_E(AMBIENT_AND_DIFFUSE),
    VX_E(COLOR_INDEXES), VX_E(POSITION), VX_E(SPOT_DIRECTION), VX_E(SPOT_EXPONENT), VX_E(SPOT_CUTOFF),
    VX_E(CONSTANT_ATTENUATION), VX_E(LINEAR_ATTENUATION), VX_E(QUADRATIC_ATTENUATION),
    VX_E(LIGHT_MODEL_TWO_SIDE), VX_E(LIGHT_MODEL_AMBIENT), VX_E(LIGHT_MODEL_LOCAL_VIEWER),
    VX_E(ZERO), VX_E(ONE), VX_E(SRC_ALPHA), VX_E(ONE_MINUS_SRC_ALPHA), VX_E(SRC_COLOR), VX_E(DST_COLOR),
    VX_E(NEVER), VX_E(LESS), VX_E(EQUAL), VX_E(LEQUAL), VX_E(GREATER), VX_E(NOTEQUAL), VX_E(GEQUAL),
    VX_E(ALWAYS), VX_E(COMPILE), VX_E(COMPILE_AND_EXECUTE),
    VX_E(TEXTURE_WRAP_S), VX_E(TEXTURE_WRAP_T), VX_E(TEXTURE_MAG_FILTER), VX_E(TEXTURE_MIN_FILTER),
    VX_E(NEAREST), VX_E(LINEAR), VX_E(REPEAT), VX_E(CLAMP), VX_E(TEXTURE_ENV), VX_E(TEXTURE_ENV_MODE),
    VX_E(MODULATE), VX_E(DECAL), VX_E(REPLACE),
    VX_E(UNPACK_ALIGNMENT), VX_E(UNPACK_ROW_LENGTH), VX_E(UNPACK_SKIP_PIXELS), VX_E(UNPACK_SKIP_ROWS),
    VX_E(PACK_ALIGNMENT), VX_E(MAP_COLOR), VX_E(PIXEL_MAP_I_TO_R), VX_E(PIXEL_MAP_I_TO_G),
    VX_E(PIXEL_MAP_I_TO_B), VX_E(PIXEL_MAP_I_TO_A),
    VX_E(COLOR_INDEX), VX_E(RGB), VX_E(RGBA), VX_E(ALPHA), VX_E(LUMINANCE), VX_E(LUMINANCE_ALPHA),
    VX_E(DEPTH_COMPONENT), VX_E(UNSIGNED_BYTE), VX_E(UNSIGNED_SHORT), VX_E(UNSIGNED_INT), VX_E(FLOAT),
    VX_E(FOG_MODE), VX_E(FOG_DENSITY), VX_E(FOG_START), VX_E(FOG_END), VX_E(FOG_COLOR), VX_E(EXP),
    VX_E(EXP2), VX_E(PERSPECTIVE_CORRECTION_HINT), VX_E(FOG_HINT), VX_E(FASTEST), VX_E(NICEST),
    VX_E(DONT_CARE),
};
#undef VX_E

// Indexed by the GL value itself, from GL_POINTS at 0 to GL_POLYGON at 9, so the order is fixed.
const char* const kPrimitiveNames[] = {"POINTS",         "LINES", "LINE_LOOP",  "LINE_STRIP", "TRIANGLES",
                                       "TRIANGLE_STRIP", "TRIANGLE_FAN", "QUADS", "QUAD_STRIP", "POLYGON"};

void appendNumber(std::string& out, double v) {
    char buf[32];
    // %g keeps six significant digits and drops trailing zeros: 0.5 prints as 0.5, and 1000000 as
    // 1e+06. Values that differ only beyond that look alike in the text.
    std::snprintf(buf, sizeof buf, "%g", v);
    out += buf;
}

}  // namespace

// A plain global without a lock: a back end must not be installed while another thread makes
// calls, and the first call, which replaces the table, is such a change too.
GlDispatch g_dispatch = kFirstDispatch;

namespace {
// Starts at 1, so a stored 0 does not match the first back end.
uint32_t g_backendGeneration = 1;
}  // namespace

void InstallRealBackend() {
    // Before any real call was made, the table at start goes back in, so the libraries still wait
    // for the first call.
    g_dispatch = g_realFound ? RealDispatch() : kFirstDispatch;
    // Deleted only after the table has changed, so no entry in place uses it any more. References
    // from InstallRecordingBackend and pointers from ActiveRecorder end here.
    delete std::exchange(g_recorder, nullptr);
    ++g_backendGeneration;
}

GlRecorder& InstallRecordingBackend() {
    auto recorder = std::make_unique<GlRecorder>();
    // Installing again starts an empty recording and deletes the earlier one with its calls. The
    // new recorder exists before the old one goes, and is in place before the table that needs it.
    delete std::exchange(g_recorder, recorder.release());
    g_dispatch = kRecordingDispatch;
    ++g_backendGeneration;
    return *g_recorder;
}

// A value other than one read earlier means that a back end was installed in between, even if it
// was of the same kind.
uint32_t BackendGeneration() { return g_backendGeneration; }

// Null unless the recording back end is in place; the recorder stays owned here.
GlRecorder* ActiveRecorder() { return g_recorder; }

const char* GlOpName(GlOp op) { return kOpNames[static_cast<std::size_t>(op)]; }

std::string GlEnumName(GLenum value) {
    for (const EnumName& e : kEnumNames)
        if (e.value == value) return e.name;
    // Values not in the table print as hex with at least four digits: GL_STENCIL_TEST gives
    // 0x0B90. Eight digits, the most a GLenum needs, also fit.
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%04X", value);
    return buf;
}

// Puts the operation's name first, then the arguments, then the data after a colon. DrawElements
// with arguments 4, 3 and 0x1403 starts as "DrawElements TRIANGLES 3 UNSIGNED_SHORT", followed by
// the positions.
std::string GlCall::text() const {
    std::string out = GlOpName(op);
    const char* kinds = argKinds(op);
    std::size_t nk = std::strlen(kinds);
    for (std::size_t i = 0; i < args.size(); ++i) {
        out += ' ';
        char k = i < nk ? kinds[i] : '.';
        auto v = static_cast<GLenum>(args[i]);
        if (k == 'e') {
            out += GlEnumName(v);
        } else if (k == 'p') {
            // Values past the ten primitives would overrun the table, so they go to the general
            // lookup.
            out += v < 10 ? kPrimitiveNames[v] : GlEnumName(v);
        } else if (k == 'b') {
            // Joins the names of the set bits: 0x4100 gives COLOR_BUFFER_BIT|DEPTH_BUFFER_BIT. A
            // mask with none of the three bits prints as 0.
            std::string bits;
            const EnumName masks[] = {{GL_COLOR_BUFFER_BIT, "COLOR_BUFFER_BIT"},
                                      {GL_DEPTH_BUFFER_BIT, "DEPTH_BUFFER_BIT"},
                                      {GL_STENCIL_BUFFER_BIT, "STENCIL_BUFFER_BIT"}};
            for (const EnumName& m : masks)
                if (v & m.value) bits += (bits.empty() ? "" : "|") + std::string(m.name);
            out += bits.empty() ? "0" : bits;
        } else {
            appendNumber(out, args[i]);
        }
    }
    // The colon appears only when there is data and keeps it apart from the arguments: Vertex3f
    // reads "Vertex3f 1 2 3", Vertex3fv reads "Vertex3fv : 1 2 3".
    if (!data.empty()) {
        out += " :";
        for (float f : data) {
            out += ' ';
            appendNumber(out, f);
        }
    }
    return out;
}

GlCall& GlRecorder::append(GlOp op) {
    calls_.push_back(GlCall{op, {}, {}});
    // The next append may move the list's storage, so the reference must not be kept beyond it.
    return calls_.back();
}

std::vector<std::string> GlRecorder::lines() const {
    std::vector<std::string> out;
    out.reserve(calls_.size());
    for (const GlCall& c : calls_) out.push_back(c.text());
    return out;
}

// Keeps the order in which the calls were made; an operation that was not called gives an empty
// list.
std::vector<std::string> GlRecorder::lines(GlOp op) const {
    std::vector<std::string> out;
    for (const GlCall& c : calls_)
        if (c.op == op) out.push_back(c.text());
    return out;
}

std::size_t GlRecorder::count(GlOp op) const {
    std::size_t n = 0;
    // The comparison adds 1 for a match and 0 otherwise.
    for (const GlCall& c : calls_) n += c.op == op;
    return n;
}

}  // namespace vx::gl
