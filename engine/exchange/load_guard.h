// SceneLoadGuard - what a read of a file into the scene takes back when it
// fails (or, for a check, always): the parts it read, the colours,
// textures and images it added, and as far as the file reaches, the
// lights, views, draw settings, background picture and script grid lines.
#ifndef VX_EXCHANGE_LOAD_GUARD_H
#define VX_EXCHANGE_LOAD_GUARD_H

#include <cstdint>
#include <memory>
#include <vector>

#include "base/state.h"
#include "render/bitmap.h"
#include "render/light_index.h"
#include "render/view.h"
#include "scene/parts.h"

namespace vx {

// How far a read reaches beyond the parts it reads.
enum class LoadReach {
    PartsFile,  // a parts file: its parts below a given parts, and tables it adds to
    Scene,      // a scene into the root: also the root's own data, lights, views and draw settings
    Script,     // a script: its parts below a given parts, lights, views, draw settings, grid lines
};

// True when slot `i` was in use in `before` (a list of UsedSlots).
bool WasUsed(const std::vector<char>& before, int32_t i);

class SceneLoadGuard {
public:
    explicit SceneLoadGuard(LoadReach reach);
    SceneLoadGuard(const SceneLoadGuard&) = delete;
    SceneLoadGuard& operator=(const SceneLoadGuard&) = delete;

    // The parts tree has been read; its top parts (for a parts file or a
    // script, the parts everything read hangs below, which undo deletes).
    void treeRead(int32_t top) { m_top = top; }

    // Takes back what the read did.
    void undo();

private:
    void undoParts();
    void undoViews();

    LoadReach m_reach;
    int32_t m_top = -1;
    EngineStateBlock m_state;
    Vxc_Bitmap m_backImage;
    std::vector<char> m_colours, m_textures, m_images;
    int32_t m_rootChildren = 0;
    int32_t m_rootModel = -1;
    Vxc_Parts m_root;
    Vxc_LightIndex::Copy m_lights;
    std::vector<char> m_registered;
    std::unique_ptr<Vxc_View> m_current;
    std::vector<char> m_leads;
    ScriptGridList m_grids[3];
};

}  // namespace vx

#endif
