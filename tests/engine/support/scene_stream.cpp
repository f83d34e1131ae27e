/*
 * Saves and loads one parts subtree on its own. Both directions use numbers kept in the global
 * index tables, so SaveTree numbers the subtree before writing, and LoadTree first clears what an
 * earlier save or load left there. The caller supplies the layout version on both sides.
 */
#include "support/scene_stream.h"

#include <vector>

#include "base/keyed_file.h"
#include "render/color_index.h"
#include "scene/attribute_index.h"
#include "scene/model.h"
#include "scene/model_index.h"
#include "scene/parts.h"
#include "scene/parts_index.h"

using namespace vx;

void NumberTreeForSave(int32_t top) {
    g_colorIndex.clearNumbers();
    g_partsIndex.resetSaveNumbers();
    g_attributeIndex.resetSaveNumbers();
    int32_t next = 0;
    std::vector<int32_t> stack{top};
    while (!stack.empty()) {
        int32_t i = stack.back();
        stack.pop_back();
        g_partsIndex.setSaveNumber(i, next++);
        if (Vxc_Model* m = ModelAt(PartsAt(i)->modelIndex())) NumberAttributeForSave(m->attributeIndex());
        const auto& ch = PartsAt(i)->children();
        // Pushed in reverse so that the first child gets the number right after its parent's.
        stack.insert(stack.end(), ch.rbegin(), ch.rend());
    }
    NumberModelsForSave(top);
}

int32_t SaveTree(const std::string& path, int32_t version, int32_t top) {
    NumberTreeForSave(top);
    Vxc_KeyedFile f(path.c_str(), "wb", 10);
    f.setVersion(version);
    int32_t rc = version == 8 ? PartsAt(top)->saveFileV8(f) : PartsAt(top)->saveFile(f);
    // After a good write the result of closing becomes the save's result, so a failure there is
    // reported too.
    return rc < 0 ? rc : f.close();
}

int32_t LoadTree(const std::string& path, int32_t version, int32_t parent) {
    g_partsIndex.resetSaveNumbers();
    g_modelIndex.resetSaveNumbers();
    g_attributeIndex.resetSaveNumbers();
    g_colorIndex.clearNumbers();
    Vxc_KeyedFile f(path.c_str(), "rb", 10);
    f.setVersion(version);
    return Vxc_Parts::loadFile(f, parent);
}
