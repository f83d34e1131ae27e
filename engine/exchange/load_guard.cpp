/*
 * Records which table slots are in use before a file is read, so that undo can release just the
 * slots filled since. Settings, lights, the current view and grid lines are held as copies and put
 * back whole, while the root's own data are moved out and later moved back. The guard must be
 * built before the read starts, and treeRead has to name the top parts before undo can delete any.
 * Nothing is taken back unless undo is called.
 */
#include "exchange/load_guard.h"

#include "render/color_index.h"
#include "render/image_index.h"
#include "render/texture_index.h"
#include "render/view_index.h"
#include "scene/parts_index.h"

namespace vx {

namespace {

std::vector<char> UsedSlots(int32_t count, bool (*used)(int32_t)) {
    std::vector<char> out(static_cast<std::size_t>(count > 0 ? count : 0));
    for (int32_t i = 0; i < count; ++i) out[static_cast<std::size_t>(i)] = used(i) ? 1 : 0;
    return out;
}

ScriptGridList* const* Grids() {
    static ScriptGridList* const grids[3] = {&g_scriptGridX, &g_scriptGridY, &g_scriptGrid3};
    return grids;
}

}  // namespace

// A slot past the end of the list counts as unused, so slots of a table that grew during the read
// are released too.
bool WasUsed(const std::vector<char>& before, int32_t i) {
    return i >= 0 && static_cast<std::size_t>(i) < before.size() && before[static_cast<std::size_t>(i)];
}

SceneLoadGuard::SceneLoadGuard(LoadReach reach) : m_reach(reach), m_state(EngineState), m_backImage(g_backImage) {
    m_colours = UsedSlots(g_colorIndex.capacity(), [](int32_t i) { return g_colorIndex.color(i) != nullptr; });
    m_textures =
        UsedSlots(Vxc_TextureIndex::slotCount(), [](int32_t i) { return Vxc_TextureIndex::texture(i) != nullptr; });
    m_images = UsedSlots(g_imageIndex.capacity(), [](int32_t i) { return g_imageIndex.image(i) != nullptr; });
    // The members below keep their defaults for a parts file, so undo has to skip them by the same
    // test.
    if (reach == LoadReach::PartsFile) return;
    if (reach == LoadReach::Scene) {
        Vxc_Parts* root = PartsAt(0);
        m_rootChildren = root->childCount();
        m_rootModel = root->modelIndex();
        // The root's own data leave it while the file's root record is read.
        m_root.moveFrom(*root);
    }
    m_lights = g_lightIndex.copy();
    for (int32_t c = 0; c < g_viewIndex.capacity(1); ++c) m_registered.push_back(g_viewIndex.view(1, c) ? 1 : 0);
    if (const Vxc_View* v = g_viewIndex.currentView()) m_current = std::make_unique<Vxc_View>(*v);
    for (int32_t r = 2; r < 2 + g_viewIndex.leadSlots(); ++r) m_leads.push_back(g_viewIndex.isLead(r) ? 1 : 0);
    for (int l = 0; l < 3; ++l) m_grids[l] = *Grids()[l];
}

void SceneLoadGuard::undo() {
    undoParts();
    for (int32_t i = Vxc_TextureIndex::slotCount() - 1; i >= 0; --i)
        if (Vxc_TextureIndex::texture(i) && !WasUsed(m_textures, i)) Vxc_TextureIndex::deleteSlot(i);
    for (int32_t i = 0; i < g_imageIndex.capacity(); ++i)
        if (g_imageIndex.image(i) && !WasUsed(m_images, i)) g_imageIndex.releaseImage(i);
    for (int32_t i = 0; i < g_colorIndex.capacity(); ++i)
        if (g_colorIndex.color(i) && !WasUsed(m_colours, i)) g_colorIndex.remove(i);
    if (m_reach != LoadReach::PartsFile) {
        g_lightIndex.restore(m_lights);
        undoViews();
        for (int l = 0; l < 3; ++l) *Grids()[l] = m_grids[l];
    }
    // Comes after the deletions, so whatever they change in the engine state is overwritten as
    // well.
    EngineState = m_state;
    g_backImage = m_backImage;
}

void SceneLoadGuard::undoParts() {
    if (m_reach != LoadReach::Scene) {
        // m_top is still -1 when the read failed before treeRead, and then no parts are deleted
        // here.
        if (m_top > 0) DeletePartsTree(m_top);
        return;
    }
    Vxc_Parts* root = PartsAt(0);
    if (m_top == 0) {
        // The tree was read whole: the parts loader keeps none of it back,
        // so its children and model go here.
        while (root->childCount() > m_rootChildren) DeletePartsTree(root->child(root->childCount() - 1));
        // An index of -1 means no model, so only a model the file gave the root is released.
        if (root->modelIndex() != m_rootModel) {
            if (root->modelIndex() >= 0 && g_partsSeams.modelRelease) g_partsSeams.modelRelease(root->modelIndex(), 0);
            root->setModelIndex(m_rootModel);
        }
    }
    root->moveFrom(m_root);
    root->markBoundsDirty();
}

void SceneLoadGuard::undoViews() {
    for (int32_t c = 0; c < g_viewIndex.capacity(1); ++c)
        if (g_viewIndex.view(1, c) && !WasUsed(m_registered, c)) g_viewIndex.deleteView(1, c);
    // Lead rows start at 2 but m_leads at 0: with three slots, rows 2 to 4 are entries 0 to 2.
    for (int32_t r = 2; r < 2 + g_viewIndex.leadSlots(); ++r)
        if (g_viewIndex.isLead(r) && !WasUsed(m_leads, r - 2)) g_viewIndex.deleteLead(r);
    // A current view that existed before gets its old contents back in place; one the read created
    // is deleted.
    if (Vxc_View* v = g_viewIndex.currentView()) {
        if (m_current)
            *v = *m_current;
        else
            g_viewIndex.deleteView(0, 0);
    }
}

}  // namespace vx
