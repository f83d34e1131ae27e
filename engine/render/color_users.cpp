// The colour table's users: the colours of the shapes of the model table
// (with the cut, hidden and backed-up shapes).
#include <vector>

#include "render/color_index.h"
#include "base/boundary.h"
#include "scene/model.h"
#include "scene/model_index.h"
#include "scene/parts.h"
#include "scene/parts_index.h"
#include "scene/shape.h"

namespace vx {

namespace {

// Passes the colour field itself, so a visitor's change lands in the shape.
void VisitModel(Vxc_Model* m, ColorRefVisitor visit, void* context) {
    if (!m) return;
    for (int32_t i = 0; i < m->shapeCount(); ++i) visit(m->shape(i)->colour, context);
}

// Only a bad starting index is an error; a child index that leads to no parts is skipped. An
// explicit stack replaces recursion.
int32_t ForEachInTree(int32_t parts, ColorRefVisitor visit, void* context) {
    if (!PartsAt(parts)) return VXE_BAD_INDEX;
    std::vector<int32_t> stack{parts};
    while (!stack.empty()) {
        Vxc_Parts* p = PartsAt(stack.back());
        stack.pop_back();
        if (!p) continue;
        VisitModel(ModelAt(p->modelIndex()), visit, context);
        const std::vector<int32_t>& c = p->children();
        // Children are pushed in reverse so that the first is popped first: for 4 and 7, 4 and its
        // descendants come before 7.
        stack.insert(stack.end(), c.rbegin(), c.rend());
    }
    return 0;
}

// Walks the model table instead of the tree, so a model shown by several parts is visited once.
void ForEachShape(ColorRefVisitor visit, void* context) {
    for (int32_t i = 0; i < g_modelIndex.size(); ++i) VisitModel(ModelAt(i), visit, context);
    for (auto* slot : {&g_modelIndex.shapeBuffer, &g_modelIndex.hiddenShape, &g_modelIndex.backedUpShape})
        if (*slot) visit((*slot)->colour, context);
}

int32_t FirstShapeColour(int32_t parts) {
    Vxc_Parts* p = PartsAt(parts);
    if (!p) return VXE_BAD_INDEX;
    Vxc_Model* m = ModelAt(p->modelIndex());
    // Distinct from the bad index code, so callers can tell an empty model from a wrong parts
    // index.
    if (!m || m->shapeCount() == 0) return -1;
    return m->shape(0)->colour;
}

}  // namespace

void InstallShapeColorUsers() {
    ColorUserHooks c;
    c.forEachInTree = ForEachInTree;
    c.forEachShape = ForEachShape;
    c.firstShapeColour = FirstShapeColour;
    SetColorUserHooks(c);
}

}  // namespace vx
