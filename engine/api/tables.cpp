// The engine's tables as objects. They are built here, in one block, while
// the library loads (their constructors are inline and only set empty
// values), and never destroyed: nothing is registered to run at exit and the
// kernel takes their memory with the process. One block instead of one object
// per file keeps the fresh pages the start writes to one or two.
#include "base/state.h"
#include "platform/never_destroyed.h"
#include "render/bitmap.h"
#include "render/color_index.h"
#include "render/image_index.h"
#include "render/light_index.h"
#include "render/view_index.h"
#include "scene/attribute.h"
#include "scene/attribute_index.h"
#include "scene/hit_list.h"
#include "scene/model.h"
#include "scene/model_index.h"
#include "scene/parts.h"
#include "scene/parts_index.h"
#include "scene/shape.h"

namespace {

struct Tables {
    vx::NeverDestroyed<vx::ScriptGridList> scriptGrids[3];
    vx::NeverDestroyed<Vxc_AttributeIndex> attributes;
    vx::NeverDestroyed<Vxc_HitList> hits;
    vx::NeverDestroyed<Vxc_ModelIndex> models;
    vx::NeverDestroyed<Vxc_PartsIndex> parts;
    vx::NeverDestroyed<Vxc_Bitmap> backImage;
    vx::NeverDestroyed<Vxc_ColorIndex> colors;
    vx::NeverDestroyed<Vxc_ImageIndex> images;
    vx::NeverDestroyed<Vxc_LightIndex> lights;
    vx::NeverDestroyed<Vxc_ViewIndex> views;
};

Tables s_tables;

}  // namespace

namespace vx {
ScriptGridList& g_scriptGridX = *s_tables.scriptGrids[0];
ScriptGridList& g_scriptGridY = *s_tables.scriptGrids[1];
ScriptGridList& g_scriptGrid3 = *s_tables.scriptGrids[2];
Vxc_Bitmap& g_backImage = *s_tables.backImage;
Vxc_ColorIndex& g_colorIndex = *s_tables.colors;
Vxc_ImageIndex& g_imageIndex = *s_tables.images;
Vxc_LightIndex& g_lightIndex = *s_tables.lights;
Vxc_ViewIndex& g_viewIndex = *s_tables.views;
}  // namespace vx

Vxc_AttributeIndex& g_attributeIndex = *s_tables.attributes;
Vxc_HitList& g_hitList = *s_tables.hits;
Vxc_ModelIndex& g_modelIndex = *s_tables.models;
Vxc_PartsIndex& g_partsIndex = *s_tables.parts;
