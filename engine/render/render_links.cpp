#include "render/render_links.h"

#include "base/lha.h"
#include "render/clip_distance.h"
#include "render/bitmap.h"
#include "render/color_index.h"
#include "render/frame.h"
#include "base/gl_context.h"
#include "base/gl_draw.h"
#include "base/gl_layer.h"
#include "render/light_color_gl.h"
#include "render/light_index.h"
#include "render/tex_shade_list.h"
#include "render/texture_index.h"
#include "render/view_settings.h"

namespace vx {
namespace {

// The perspective window's context made current. Without a context there is
// nothing to program, except under the recording back end, which needs none.
bool perspectiveContext() {
    if (GlGetAreaKind(kPerspectiveWindow) != GlAreaKind::Unbound) return GlMakeAreaCurrent(kPerspectiveWindow, true);
    return gl::ActiveRecorder() != nullptr;
}

bool materialBypass() { return GetMaterialListBypass() != 0; }

// Binding the perspective window (a new context): every unit off, then the
// default light on.
void initDrawLights() {
    g_colorIndex.forgetLists();  // a new context holds none of the old lists
    g_lightIndex.applyUnits(0);
    g_lightIndex.switchOn(0);
}

void textureOff() { Vxc_TextureIndex::bind(-1); }
void drawBackImage() { g_backImage.draw(); }
void backImageZoom(float zoomX) { g_backImage.makeHalf(zoomX); }
void drawLightMark() { g_lightIndex.drawCurrentMark(); }

}  // namespace

void LinkRenderTables() {
    SetPerspectiveContextHook(perspectiveContext);
    SetMaterialBypassHook(materialBypass);
    g_initDrawLightsHook = initDrawLights;
    LinkViewSettingsSeams();
    LinkClipDistances();
    // What the frame draws of the texture, background and light layers.
    g_textureOffHook = textureOff;
    g_drawBackImageHook = drawBackImage;
    g_backImageZoomHook = backImageZoom;
    g_drawLightMarkHook = drawLightMark;
    // Texture images travel packed in the binary ray-trace files.
    SetLhaPacker(LhaPackFile);
}

}  // namespace vx
