// The drawing routines of the OpenGL layer: camera, viewport and projection,
// clear and swap, transforms, vertex-array polygons and lines, colours, GL
// light units, material display lists and fog. Each routine first makes the
// context of its area current (gl_context.h): EngineState.currentWindow, or
// area 3 where a routine names it; without a context it does nothing.
//
// Display lists of area 3: 1..14 the colour cache slots 0..13 (slot + 1),
// 15 the default material, 1001 the unlit and 1002 the shaded texture
// material.
#ifndef VX_RENDER_GL_DRAW_H
#define VX_RENDER_GL_DRAW_H

#include <cstdint>

#include "base/vector.h"

namespace vx {

inline constexpr int32_t kMaterialCacheSlots = 14;
inline constexpr int32_t kDefaultMaterialSlot = 14;  // list 15
inline constexpr uint32_t kDefaultMaterialList = 15;
inline constexpr uint32_t kUnlitTextureMaterialList = 1001;
inline constexpr uint32_t kShadedTextureMaterialList = 1002;
inline constexpr int32_t kGlLightUnits = 8;  // light units 0..7 reach GL

// What a GL light unit needs of a light (the light table's record).
struct GlLightParams {
    float colour[3] = {1, 1, 1};
    float ambient[3] = {0, 0, 0};
    Vec3 direction{0, 0, -1};
    Vec3 location{0, 0, 0};
    float spotExponent = 0;
    float cutOff = 180;                   // degrees
    float attenuation[3] = {1, 0, 0};     // constant, linear, quadratic
    int32_t kind = 0;                     // 0 parallel, 1 point, 2 spot
};

// What a material list needs of a colour (the colour table's record).
struct GlMaterialParams {
    float ambient[3] = {0, 0, 0};
    float diffuse[3] = {0, 0, 0};
    float specular[3] = {0, 0, 0};
    float emissive[3] = {0, 0, 0};
    float opacity = 1;
    float shininess = 0;  // 0..1
};

// State shared by the four areas.
struct GlLayerState {
    Vec3 eye{0, 0, 0}, direction{0, 0, 0}, up{0, 0, 0};  // last GlSetCamera
    float viewportWidth = 0, viewportHeight = 0;         // last GlSetViewportAndView
    // Perspective frustum at the near plane (the background picture uses it).
    float frustumWidth = 0, frustumHeight = 0, frustumNear = 0, frustumFar = 0;
    // Per cache slot: ambient, diffuse, specular, emission (RGBA each),
    // shininess and a spare 0.
    float materialBlocks[kMaterialCacheSlots][18] = {};
    int32_t lastMaterialSlot = kDefaultMaterialSlot;
    int32_t lastMaterialClosed = 1;
    int32_t materialListBypass = 0;
    int32_t texShaded = 0;      // the bound texture is modulated by lighting
    int32_t texAlphaUnlit = 0;  // the bound texture is alpha-tested, unlit
    int32_t textureMaterialActive = 0;
    // Area 3's context has texturing, the alpha test and the perspective
    // hint of an untextured face in force (nothing bound since), under the
    // GL back end of this generation: binding no texture again issues no
    // calls. 0: not known.
    uint32_t texturesOff = 0;
    uint32_t clearColour[4] = {0, 0, 0, 0};  // last clear colour per area
};
extern GlLayerState g_glLayer;

// Start state of an area's context, set when it is first made current (the
// caller has made it current).
void GlSetUpAreaState(int32_t area);
// Forgets what the layer remembers of an area's context (a new one).
void GlForgetAreaState(int32_t area);

// ---- camera, viewport, projection ----------------------------------------
void GlSetCamera(const Vec3& eye, const Vec3& direction, const Vec3& up);
// Viewport (left, bottom, right - left, top - bottom) and the look-at of the
// stored camera; areas 0..2 take the mirrored vectors that go with the
// reversed orthographic bounds of their projection.
void GlSetViewportAndView(float right, float left, float top, float bottom);
// Area 3: glFrustum(b, a, d, c, near, far); areas 0..2: glOrtho(a, b, c, d,
// near, far).
void GlSetProjection(float a, float b, float c, float d, float nearDistance, float farDistance);

// ---- frame ------------------------------------------------------------------
void GlClear(int32_t area);
// glFlush, then the swap of a window (an offscreen area keeps its picture).
void GlSwapBuffers();
// Clear colour 0x00BBGGRR with the high byte as alpha, issued only when it
// differs from the last one of the current area.
void GlSetClearColor(uint32_t colour);

// ---- transforms ---------------------------------------------------------------
void GlPushMatrix();
void GlPopMatrix();
void GlTranslate(float x, float y, float z);
void GlScale(float x, float y, float z);
// Angle in radians; the axis's x and z are negated.
void GlRotate(float angle, float x, float y, float z);
// Translation x Rz x Ry x Rx x scale, rotations in degrees, counter-clockwise
// about the positive axes.
void GlApplyTransform(const float position[3], const float rotation[3], const float size[3]);
void GlApplyOffset(const float offset[9]);  // position, rotation, size

// ---- drawing (tightly packed floats, 3 per vertex) ---------------------------
// `runs`: per run a vertex count n and n vertex numbers; each run one
// polygon. Normals must be given while the normal array is on (area 3 lit).
void GlDrawPolygonRuns(uint16_t runCount, const uint16_t* runs, const float* vertices, const float* normals,
                       const float* texCoords);
void GlDrawPolygon(uint16_t count, const float* vertices, const float* normals, const float* texCoords);
void GlDrawLines(uint16_t count, const float* points);
void GlDrawLineStrip(uint16_t count, const float* points);
// Lines in `colour` (0x00BBGGRR), the current colour (GlSetColor). In area
// 3 the colour goes with every point, as a colour array: a renderer that
// builds its programs per state then draws the lines with the fragment
// program and triangle set-up of the lit shapes (which take their colour per
// point too) instead of a pair of their own. The picture is the same.
void GlDrawLinesInColour(uint16_t count, const float* points, uint32_t colour);
void GlSetColor(uint32_t colour);
void GlSetLighting(int32_t on);  // area 3 only
void GlSetDepthTest(int32_t on);

// ---- lights (area 3 only; units 0..7) -----------------------------------------
void GlSetLight(int32_t unit, const GlLightParams& light);
void GlEnableLight(int32_t unit);
void GlDisableLight(int32_t unit);

// ---- materials -----------------------------------------------------------------
// Compiles and runs list slot + 1 (slot 0..13) in area 3's context, which
// becomes the current window.
void GlBuildMaterialList(int32_t slot, const GlMaterialParams& colour);
// Culling and lighting sidedness for a closed (1) or open solid, then list
// slot + 1 (slot 0..14).
void GlCallMaterialList(int32_t slot, int32_t closed);
// Called before and after a textured face: puts the material of the bound
// texture in force, then restores the face's own material.
void GlToggleTextureMaterial();
void SetMaterialListBypass(int32_t value);
int32_t GetMaterialListBypass();

// ---- fog (area 3's context; nothing when it cannot be made current) -----------
void GlSetFogColor(uint32_t colour);
// mode 0 off, 1 linear (near to far), 2 exp, 3 exp2 (density fogParamA /
// far x density); other modes nothing.
void GlSetFog(int32_t mode, float density, float nearDistance, float farDistance);

}  // namespace vx

#endif
