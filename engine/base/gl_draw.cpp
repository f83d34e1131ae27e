/*
 * Turns the engine's drawing calls into fixed-function GL calls on the context of the current
 * window. A picture is built in order: the camera is stored, projection and view are loaded, the
 * buffers are cleared, then transforms, materials and vertex arrays follow, and the swap ends the
 * frame. g_glLayer carries what later calls need from earlier ones, such as the camera for the
 * look-at, the last material for its restoration and the clear colours for skipping repeats. That
 * memory must match the real contexts, so it is reset with GlForgetAreaState when an area gets a
 * new one.
 */
#include "base/gl_draw.h"

#include <algorithm>
#include <vector>

#include "base/gl_context.h"
#include "base/gl_layer.h"
#include "base/state.h"

namespace vx {

// One instance serves the four areas. The camera, viewport and material fields hold whatever was
// set last, for whichever area, so set them again after switching areas; only clearColour is kept
// per area.
GlLayerState g_glLayer;

namespace {

// Asks without force, so a window whose first frame has not begun counts as not current, and
// drawing calls made before GlBeginFrame are dropped.
bool CurrentArea() { return GlMakeCurrentWindowCurrent(); }

// The window number is tested first, so a call meant for area 3 causes no context switch while
// another area is current.
bool PerspectiveCurrent() { return EngineState.currentWindow == kPerspectiveArea && CurrentArea(); }

// Picks one byte and scales it to 0..1. For 0x00FF8000, shift 0 gives red 0, shift 8 gives green
// 128 / 255 = 0.502 and shift 16 gives blue 1.
float Channel(uint32_t colour, int shift) { return static_cast<float>((colour >> shift) & 0xFFu) / 255.0f; }

void Rgba(float out[4], const float rgb[3], float alpha) {
    out[0] = rgb[0];
    out[1] = rgb[1];
    out[2] = rgb[2];
    out[3] = alpha;
}

// Sets the one material property named by `material`, on front and back faces alike.
void LightAmbientDiffuse(GLenum material, float r, float g, float b, float a) {
    const GLfloat v[4] = {r, g, b, a};
    gl::Materialfv(GL_FRONT_AND_BACK, material, v);
}

}  // namespace

void GlSetUpAreaState(int32_t area) {
    // Only area 3 is lit and gets a normal array. In the other areas the normal array stays at
    // GL's default, off, so null normals do no harm there.
    if (area == kPerspectiveArea) {
        gl::FrontFace(GL_CCW);
        gl::Enable(GL_NORMALIZE);
        gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
        gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
        gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        gl::Disable(GL_ALPHA_TEST);
        gl::EnableClientState(GL_NORMAL_ARRAY);
        gl::BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        gl::Enable(GL_LIGHTING);
    }
    gl::EnableClientState(GL_VERTEX_ARRAY);
    gl::Disable(GL_DITHER);
    if (area == kPerspectiveArea) {
        // Compile-and-execute both stores list 15 and puts it in force, so faces drawn before any
        // other material is chosen already have one. With lighting on, the diffuse alpha of 0.5
        // becomes the fragment's alpha, which the blending enabled in the list then uses.
        gl::NewList(kDefaultMaterialList, GL_COMPILE_AND_EXECUTE);
        LightAmbientDiffuse(GL_DIFFUSE, 0.8f, 0.8f, 0.8f, 0.5f);
        LightAmbientDiffuse(GL_AMBIENT, 0.5f, 0.5f, 0.5f, 1.0f);
        gl::Enable(GL_BLEND);
        gl::EndList();
        // The perspective area draws with its depth test on.
        gl::DepthMask(GL_TRUE);
        gl::DepthFunc(GL_LEQUAL);
        gl::Enable(GL_DEPTH_TEST);
    }
}

void GlForgetAreaState(int32_t area) {
    // A new GL context starts with clear colour 0, so the remembered value must go back to 0 too.
    // With an old value left here, GlSetClearColor would take the same colour for already set and
    // skip the call.
    if (area >= 0 && area < kDrawAreaCount) g_glLayer.clearColour[area] = 0;
    if (area == kPerspectiveArea) g_glLayer.texturesOff = 0;
}

// ---- camera, viewport, projection ---------------------------------------------

void GlSetCamera(const Vec3& eye, const Vec3& direction, const Vec3& up) {
    // The result is not needed: the vectors are stored even without a context, and GL sees them
    // only when GlSetViewportAndView builds the look-at.
    CurrentArea();
    g_glLayer.eye = eye;
    g_glLayer.direction = direction;
    g_glLayer.up = up;
}

// Call GlSetCamera first, since the look-at is built from the stored vectors and their initial
// zeros give no usable view. The modelview matrix is replaced, not multiplied, so transforms
// applied earlier are lost, and modelview stays the selected matrix for the transforms that
// follow.
void GlSetViewportAndView(float right, float left, float top, float bottom) {
    if (!CurrentArea()) return;
    // The viewport starts at the area's own corner, so that the picture and
    // the pixel <-> world conversions of picking and overlays agree.
    gl::Viewport(static_cast<GLint>(left), static_cast<GLint>(bottom), static_cast<GLsizei>(right - left),
                 static_cast<GLsizei>(top - bottom));
    g_glLayer.viewportWidth = right - left;
    g_glLayer.viewportHeight = top - bottom;
    gl::MatrixMode(GL_MODELVIEW);
    gl::LoadIdentity();
    const Vec3& E = g_glLayer.eye;
    const Vec3& D = g_glLayer.direction;
    const Vec3& U = g_glLayer.up;
    switch (EngineState.currentWindow) {
    case 0:
        gl::LookAt(-E.x, E.y, -E.z, E.x - D.x, E.y + D.y, E.z - D.z, -U.x, U.y, -U.z);
        break;
    case 1:
        gl::LookAt(E.x, -E.y, -E.z, E.x + D.x, E.y - D.y, E.z - D.z, U.x, -U.y, -U.z);
        break;
    case 2:
        gl::LookAt(-E.x, -E.y, E.z, E.x - D.x, E.y - D.y, E.z + D.z, -U.x, -U.y, U.z);
        break;
    default:
        gl::LookAt(E.x, E.y, E.z, E.x + D.x, E.y + D.y, E.z + D.z, U.x, U.y, U.z);
        break;
    }
}

// The projection matrix is still selected on return. Transforms issued next would change the
// projection, so select modelview again first, as GlSetViewportAndView does.
void GlSetProjection(float a, float b, float c, float d, float nearDistance, float farDistance) {
    if (!CurrentArea()) return;
    gl::MatrixMode(GL_PROJECTION);
    gl::LoadIdentity();
    if (EngineState.currentWindow == kPerspectiveArea) {
        // Here a is the right, b the left, c the top and d the bottom bound, reordered to GL's
        // left, right, bottom, top.
        gl::Frustum(b, a, d, c, nearDistance, farDistance);
        g_glLayer.frustumWidth = a - b;
        g_glLayer.frustumHeight = c - d;
        g_glLayer.frustumNear = nearDistance;
        g_glLayer.frustumFar = farDistance;
    } else {
        // The bounds go in unswapped. With a = 10, b = -10, c = 5, d = -5, GL gets left 10, right
        // -10, bottom 5 and top -5, which mirrors both x and y; the mirrored camera vectors of
        // areas 0..2 belong to this.
        gl::Ortho(a, b, c, d, nearDistance, farDistance);
    }
}

// ---- frame ------------------------------------------------------------------

void GlClear(int32_t area) {
    if (!CurrentArea()) return;
    gl::Clear(area == kPerspectiveArea ? GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT : GL_COLOR_BUFFER_BIT);
}

void GlSwapBuffers() {
    int32_t area = EngineState.currentWindow;
    if (!CurrentArea()) return;
    GlEndFrame(area, FrameEnd::Swap);
}

void GlSetClearColor(uint32_t colour) {
    int32_t area = EngineState.currentWindow;
    if (!CurrentArea() || area < 0 || area >= kDrawAreaCount) return;
    if (g_glLayer.clearColour[area] == colour) return;
    g_glLayer.clearColour[area] = colour;
    gl::ClearColor(Channel(colour, 0), Channel(colour, 8), Channel(colour, 16), Channel(colour, 24));
}

// ---- transforms -----------------------------------------------------------------

void GlPushMatrix() {
    if (CurrentArea()) gl::PushMatrix();
}

void GlPopMatrix() {
    if (CurrentArea()) gl::PopMatrix();
}

void GlTranslate(float x, float y, float z) {
    if (CurrentArea()) gl::Translatef(x, y, z);
}

void GlScale(float x, float y, float z) {
    if (CurrentArea()) gl::Scalef(x, y, z);
}

void GlRotate(float angle, float x, float y, float z) {
    // GL wants degrees. Negating x and z reverses the turn about those two axes, which
    // GlApplyTransform makes up for with negative angles.
    if (CurrentArea()) gl::Rotatef(static_cast<GLfloat>(angle * kRadToDeg), -x, y, -z);
}

// GL applies the last call to the vertices first: scale, then x, y and z rotation, then
// translation. With size 2, z rotation 90 and position (10, 0, 0), the point (1, 0, 0) becomes (2,
// 0, 0), then (0, 2, 0), then (10, 2, 0).
void GlApplyTransform(const float position[3], const float rotation[3], const float size[3]) {
    GlTranslate(position[0], position[1], position[2]);
    // The minus sign cancels the axis negation in GlRotate: 90 degrees goes in as -90 about z and
    // reaches GL as -90 about -z, which is +90 about z. The y angle needs no sign, as GlRotate
    // leaves y alone.
    GlRotate(static_cast<float>(-rotation[2] * kDegToRad), 0, 0, 1);
    GlRotate(static_cast<float>(rotation[1] * kDegToRad), 0, 1, 0);
    GlRotate(static_cast<float>(-rotation[0] * kDegToRad), 1, 0, 0);
    GlScale(size[0], size[1], size[2]);
}

void GlApplyOffset(const float offset[9]) { GlApplyTransform(offset, offset + 3, offset + 6); }

// ---- drawing ----------------------------------------------------------------------

namespace {

// GL keeps only the pointers and reads the caller's memory at the draw call, so the arrays must
// stay valid until then. Texture coordinates take three floats per vertex.
void SetArrays(const float* vertices, const float* normals, const float* texCoords) {
    gl::NormalPointer(GL_FLOAT, 0, normals);
    gl::VertexPointer(3, GL_FLOAT, 0, vertices);
    if (texCoords) {
        gl::EnableClientState(GL_TEXTURE_COORD_ARRAY);
        gl::TexCoordPointer(3, GL_FLOAT, 0, texCoords);
    } else {
        // Switched off so that the draw does not read through the pointer of an earlier textured
        // shape.
        gl::DisableClientState(GL_TEXTURE_COORD_ARRAY);
    }
}

// Sets the vertex pointer only. An enabled normal or texture coordinate array would still be read
// through its earlier pointer, so in area 3 call GlSetLighting(0) before drawing lines; it turns
// both off.
void DrawPoints(GLenum mode, uint16_t count, const float* points) {
    if (!CurrentArea()) return;
    gl::VertexPointer(3, GL_FLOAT, 0, points);
    gl::DrawArrays(mode, 0, count);
}

}  // namespace

void GlDrawPolygonRuns(uint16_t runCount, const uint16_t* runs, const float* vertices, const float* normals,
                       const float* texCoords) {
    if (!CurrentArea()) return;
    SetArrays(vertices, normals, texCoords);
    // The runs lie back to back. With runCount 2 and runs {3, 0, 1, 2, 4, 2, 3, 4, 5}, the first
    // polygon uses vertices 0 1 2 and the second 2 3 4 5. A wrong count shifts every run after it.
    const uint16_t* p = runs;
    for (uint16_t r = 0; r < runCount; ++r) {
        uint16_t n = *p++;
        gl::DrawElements(GL_POLYGON, n, GL_UNSIGNED_SHORT, p);
        p += n;
    }
}

void GlDrawPolygon(uint16_t count, const float* vertices, const float* normals, const float* texCoords) {
    if (!CurrentArea()) return;
    SetArrays(vertices, normals, texCoords);
    gl::DrawArrays(GL_POLYGON, 0, count);
}

void GlDrawLines(uint16_t count, const float* points) { DrawPoints(GL_LINES, count, points); }

void GlDrawLineStrip(uint16_t count, const float* points) { DrawPoints(GL_LINE_STRIP, count, points); }

void GlDrawLinesInColour(uint16_t count, const float* points, uint32_t colour) {
    // Outside area 3 `colour` is not used and the lines take the colour of the last GlSetColor.
    // Without a context, GlDrawLines checks again and draws nothing.
    if (EngineState.currentWindow != kPerspectiveArea || !CurrentArea()) {
        GlDrawLines(count, points);
        return;
    }
    // The values of the current colour, at every point.
    static std::vector<float> colours;
    const float rgb[3] = {Channel(colour, 0), Channel(colour, 8), Channel(colour, 16)};
    // The static buffer keeps its capacity between calls. Its address may change here, so the
    // colour pointer is set only after the resize.
    colours.resize(static_cast<std::size_t>(count) * 3);
    for (std::size_t i = 0; i < colours.size(); i += 3) std::copy_n(rgb, 3, colours.data() + i);
    gl::EnableClientState(GL_COLOR_ARRAY);
    gl::ColorPointer(3, GL_FLOAT, 0, colours.data());
    DrawPoints(GL_LINES, count, points);
    // Left on, the array would feed its colours to later draws, and past its end for longer ones.
    gl::DisableClientState(GL_COLOR_ARRAY);
    // What a draw from a colour array leaves as the current colour is not
    // defined.
    gl::Color3f(rgb[0], rgb[1], rgb[2]);
}

void GlSetColor(uint32_t colour) {
    if (CurrentArea()) gl::Color3f(Channel(colour, 0), Channel(colour, 8), Channel(colour, 16));
}

void GlSetLighting(int32_t on) {
    if (!PerspectiveCurrent()) return;
    // Only 1 means on; another non-zero value switches lighting off. The texture coordinate array
    // is not turned back on here, because SetArrays decides that per shape.
    if (on == 1) {
        gl::Enable(GL_LIGHTING);
        gl::EnableClientState(GL_NORMAL_ARRAY);
    } else {
        gl::Disable(GL_LIGHTING);
        gl::DisableClientState(GL_NORMAL_ARRAY);
        gl::DisableClientState(GL_TEXTURE_COORD_ARRAY);
    }
}

void GlSetDepthTest(int32_t on) {
    if (!CurrentArea()) return;
    if (on == 1) {
        // Depth writes come back with the test (turning the test off stops
        // them).
        gl::DepthMask(GL_TRUE);
        gl::DepthFunc(GL_LEQUAL);
        gl::Enable(GL_DEPTH_TEST);
    } else {
        gl::DepthMask(GL_FALSE);
        gl::Disable(GL_DEPTH_TEST);
    }
}

// ---- lights ----------------------------------------------------------------------------

void GlSetLight(int32_t unit, const GlLightParams& light) {
    if (unit < 0 || unit >= kGlLightUnits || !PerspectiveCurrent()) return;
    GLenum id = GL_LIGHT0 + static_cast<GLenum>(unit);
    GLfloat v[4];
    Rgba(v, light.ambient, 1);
    gl::Lightfv(id, GL_AMBIENT, v);
    Rgba(v, light.colour, 1);
    gl::Lightfv(id, GL_DIFFUSE, v);
    gl::Lightfv(id, GL_SPECULAR, v);
    if (light.kind == 0) {
        // With w = 0 GL takes the vector as pointing towards the light, hence the negated
        // direction. With w = 1 below, it is a place.
        const GLfloat position[4] = {-light.direction.x, -light.direction.y, -light.direction.z, 0};
        gl::Lightfv(id, GL_POSITION, position);
    } else {
        const GLfloat position[4] = {light.location.x, light.location.y, light.location.z, 1};
        gl::Lightfv(id, GL_POSITION, position);
    }
    if (light.kind == 2) {
        const GLfloat direction[3] = {light.direction.x, light.direction.y, light.direction.z};
        gl::Lightfv(id, GL_SPOT_DIRECTION, direction);
        // GL takes exponents 0..128 and cut-offs 0..90 (or 180); a value
        // outside would be refused and leave the unit's previous one.
        gl::Lightf(id, GL_SPOT_EXPONENT, std::clamp(light.spotExponent, 0.0f, 128.0f));
        // The default cutOff of 180 becomes 90 for a spot, a half-space cone rather than light in
        // all directions.
        gl::Lightf(id, GL_SPOT_CUTOFF, std::clamp(light.cutOff, 0.0f, 90.0f));
        gl::Lightf(id, GL_CONSTANT_ATTENUATION, light.attenuation[0]);
        gl::Lightf(id, GL_LINEAR_ATTENUATION, light.attenuation[1]);
        gl::Lightf(id, GL_QUADRATIC_ATTENUATION, light.attenuation[2]);
    } else {
        // A unit keeps its old values, so one that was a spot before must lose its cone (180 means
        // none) and its attenuation.
        gl::Lightf(id, GL_SPOT_CUTOFF, 180);
        gl::Lightf(id, GL_CONSTANT_ATTENUATION, 1);
        gl::Lightf(id, GL_LINEAR_ATTENUATION, 0);
        gl::Lightf(id, GL_QUADRATIC_ATTENUATION, 0);
    }
}

void GlEnableLight(int32_t unit) {
    if (unit >= 0 && unit < kGlLightUnits && PerspectiveCurrent()) gl::Enable(GL_LIGHT0 + static_cast<GLenum>(unit));
}

void GlDisableLight(int32_t unit) {
    if (unit >= 0 && unit < kGlLightUnits && PerspectiveCurrent())
        gl::Disable(GL_LIGHT0 + static_cast<GLenum>(unit));
}

// ---- materials -------------------------------------------------------------------------

void GlBuildMaterialList(int32_t slot, const GlMaterialParams& colour) {
    // Slot 14 is refused here, so list 15, the default material, cannot be overwritten.
    if (g_glLayer.materialListBypass == 1 || slot < 0 || slot >= kMaterialCacheSlots) return;
    // Not restored afterwards: a caller drawing in another area must set currentWindow again.
    EngineState.currentWindow = kPerspectiveArea;
    float* block = g_glLayer.materialBlocks[slot];
    Rgba(block, colour.ambient, 0);
    // Opacity travels as the diffuse alpha, the one GL uses for a lit fragment. The block is
    // filled before the context check, so it is up to date even when no list can be compiled.
    Rgba(block + 4, colour.diffuse, colour.opacity);
    Rgba(block + 8, colour.specular, 0);
    Rgba(block + 12, colour.emissive, 0);
    // GL's shininess ends at 128.
    block[16] = std::clamp(colour.shininess * 100.0f, 0.0f, 128.0f);
    block[17] = 0;
    if (!CurrentArea()) return;
    gl::NewList(static_cast<GLuint>(slot + 1), GL_COMPILE_AND_EXECUTE);
    gl::Materialfv(GL_FRONT_AND_BACK, GL_AMBIENT, block);
    gl::Materialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, block + 4);
    gl::Materialfv(GL_FRONT_AND_BACK, GL_SPECULAR, block + 8);
    gl::Materialfv(GL_FRONT_AND_BACK, GL_EMISSION, block + 12);
    gl::Materialf(GL_FRONT_AND_BACK, GL_SHININESS, block[16]);
    // Recorded in the list, so calling a material also sets blending to suit it and undoes the
    // choice of the one before.
    if (colour.opacity < 1.0f)
        gl::Enable(GL_BLEND);
    else
        gl::Disable(GL_BLEND);
    gl::EndList();
}

namespace {

// A closed solid hides its back faces, so they are culled and one-sided lighting is enough. An
// open one shows both sides, and two-sided lighting flips the normal for the back.
void SetSidedness(int32_t closed) {
    if (closed == 1) {
        gl::CullFace(GL_BACK);
        gl::Enable(GL_CULL_FACE);
        gl::LightModeli(GL_LIGHT_MODEL_TWO_SIDE, 0);
    } else {
        gl::Disable(GL_CULL_FACE);
        gl::LightModeli(GL_LIGHT_MODEL_TWO_SIDE, 1);
    }
}

// Only stores the list. With `full` at level 1, the emission alone saturates the lit colour to
// white, so lights no longer matter; without it, the specular and emission of the material in
// force stay.
void CompileTextureMaterial(GLuint list, GLfloat level, bool full) {
    gl::NewList(list, GL_COMPILE);
    const GLfloat v[4] = {level, level, level, 1};
    gl::Materialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, v);
    if (full) {
        gl::Materialfv(GL_FRONT_AND_BACK, GL_SPECULAR, v);
        gl::Materialfv(GL_FRONT_AND_BACK, GL_EMISSION, v);
    }
    gl::Disable(GL_CULL_FACE);
    gl::LightModeli(GL_LIGHT_MODEL_TWO_SIDE, 1);
    gl::EndList();
}

}  // namespace

void GlCallMaterialList(int32_t slot, int32_t closed) {
    // Under bypass the slot is replaced before the range check, so even an invalid one ends up at
    // the default material.
    if (g_glLayer.materialListBypass == 1) slot = kDefaultMaterialSlot;
    if (slot < 0 || slot > kDefaultMaterialSlot || !CurrentArea()) return;
    SetSidedness(closed);
    gl::CallList(static_cast<GLuint>(slot + 1));
    // Remembered so that GlToggleTextureMaterial can return to this material and sidedness.
    g_glLayer.lastMaterialSlot = slot;
    g_glLayer.lastMaterialClosed = closed;
}

// Calls must come in pairs with the texture flags unchanged between them. If both flags were
// cleared before the second call, it would return early with textureMaterialActive still 1, and
// the next textured face would get the restore step instead of its texture material. The shaded
// list wins when both flags are set.
void GlToggleTextureMaterial() {
    if (g_glLayer.materialListBypass == 1 || !CurrentArea()) return;
    CompileTextureMaterial(kUnlitTextureMaterialList, 1.0f, true);
    CompileTextureMaterial(kShadedTextureMaterialList, 0.7f, false);
    if (!g_glLayer.texShaded && !g_glLayer.texAlphaUnlit) return;
    if (g_glLayer.textureMaterialActive == 0) {
        gl::CallList(g_glLayer.texShaded ? kShadedTextureMaterialList : kUnlitTextureMaterialList);
        g_glLayer.textureMaterialActive = 1;
    } else {
        gl::CallList(static_cast<GLuint>(g_glLayer.lastMaterialSlot + 1));
        // The texture list turned culling off and two-sided lighting on, which the material list
        // does not undo.
        SetSidedness(g_glLayer.lastMaterialClosed);
        g_glLayer.textureMaterialActive = 0;
    }
}

void SetMaterialListBypass(int32_t value) { g_glLayer.materialListBypass = value; }

int32_t GetMaterialListBypass() { return g_glLayer.materialListBypass; }

// ---- fog ---------------------------------------------------------------------------------

void GlSetFogColor(uint32_t colour) {
    // Names area 3 itself instead of relying on currentWindow, so fog can be set while another
    // area is current; the next routine's CurrentArea call switches back.
    if (!GlMakeAreaCurrent(kPerspectiveArea)) return;
    const GLfloat v[4] = {Channel(colour, 0), Channel(colour, 8), Channel(colour, 16), 0};
    gl::Fogfv(GL_FOG_COLOR, v);
}

void GlSetFog(int32_t mode, float density, float nearDistance, float farDistance) {
    if (mode < 0 || mode > 3 || !GlMakeAreaCurrent(kPerspectiveArea)) return;
    if (mode == 0) {
        gl::Disable(GL_FOG);
        return;
    }
    gl::Hint(GL_FOG_HINT, GL_FASTEST);
    if (mode == 1) {
        gl::Fogi(GL_FOG_MODE, GL_LINEAR);
        gl::Fogf(GL_FOG_START, nearDistance);
        gl::Fogf(GL_FOG_END, farDistance);
    } else {
        gl::Fogi(GL_FOG_MODE, mode == 2 ? GL_EXP : GL_EXP2);
        // A far distance of 0 has no density; keep the last one.
        if (farDistance > 0) gl::Fogf(GL_FOG_DENSITY, EngineState.fogParamA / farDistance * density);
    }
    gl::Enable(GL_FOG);
}

}  // namespace vx
