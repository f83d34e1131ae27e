// The model table's start-up and shut-down, and the hooks through which the
// parts nodes reach models and shapes.
#include <vector>

#include "base/boundary.h"
#include "scene/model.h"
#include "scene/model_index.h"
#include "scene/parts.h"
#include "scene/parts_index.h"
#include "scene/shape.h"

using vx::Vec3;

namespace vx {

// Releases the parts' use of a model: the parts shows no model any more and
// a model that no parts shows after it is deleted.
void ReleaseModel(int32_t model, int32_t parts) {
    // The user goes first, so that the count tested below no longer includes this parts.
    g_modelIndex.removeUser(model, parts);
    // The parts may show another model by now. After a change from model 3 to 5, releasing 3 must
    // leave the 5 in place.
    if (Vxc_Parts* p = PartsAt(parts); p && p->modelIndex() == model) p->setModelIndex(-1);
    if (g_modelIndex.at(model) && g_modelIndex.userCount(model) == 0) g_modelIndex.deleteModel(model);
}

int32_t ShowModel(int32_t parts, int32_t model) {
    Vxc_Parts* p = PartsAt(parts);
    if (!p || !g_modelIndex.at(model)) return SetLastErrorCode(VXE_BAD_INDEX);
    // The user is recorded before the parts is changed, so a refusal leaves the parts with its
    // former model.
    if (int32_t rc = g_modelIndex.addUser(model, parts); rc != 0) return rc;
    p->setModelIndex(model);
    return 0;
}

void NumberModelsForSave(int32_t top) {
    g_modelIndex.resetSaveNumbers();
    int32_t next = 0;
    std::vector<int32_t> stack{top};
    while (!stack.empty()) {
        Vxc_Parts* p = PartsAt(stack.back());
        stack.pop_back();
        if (!p) continue;
        int32_t m = p->modelIndex();
        // A number still at -1 marks the first appearance. Parts showing models 4, 7 and 4 in turn
        // give model 4 the number 0 and model 7 the number 1.
        if (g_modelIndex.at(m) && g_modelIndex.saveNumber(m) == -1) g_modelIndex.setSaveNumber(m, next++);
        const std::vector<int32_t>& c = p->children();
        // The children are pushed in reverse, so the first child is on top and is numbered next,
        // before its siblings.
        stack.insert(stack.end(), c.rbegin(), c.rend());
    }
    g_modelIndex.saveCounter = -1;
}

namespace {

// ---- parts ---------------------------------------------------------------------------

void ModelDraw(int32_t model, int32_t translucent) {
    if (Vxc_Model* m = ModelAt(model)) m->draw(translucent);
}

int32_t ModelBounds(int32_t model, int32_t flag, Vec3& lo, Vec3& hi) {
    Vxc_Model* m = ModelAt(model);
    // A model without shapes reports 0 and leaves lo and hi untouched, so the caller must test the
    // result before using them.
    if (!m || m->shapeCount() == 0) return 0;
    lo = m->getBoundVector(0, flag);
    hi = m->getBoundVector(1, flag);
    return m->shapeCount();
}

int32_t ModelHasAction(int32_t model) {
    Vxc_Model* m = ModelAt(model);
    return m && m->action() ? 1 : 0;
}

int32_t ModelEvaluateAction(int32_t model, double startTime, int32_t state, Vxc_Offset& offset) {
    Vxc_Model* m = ModelAt(model);
    return m ? m->evaluateAction(startTime, state, offset) : 0;
}

void ModelPlayEventSound(int32_t model, int32_t event) {
    if (Vxc_Model* m = ModelAt(model)) m->playEventSound(event);
}

int32_t ModelContentFlags(int32_t model, int32_t recompute) {
    Vxc_Model* m = ModelAt(model);
    return m ? m->contentFlags(recompute) : 0;
}

void ModelDrawHandles(int32_t model) {
    // Only the model whose shape is selected has handles.
    if (model != g_modelIndex.selectedModel) return;
    if (Vxc_Model* m = ModelAt(model)) m->drawShapeHandles();
}

void ModelCollectLines(int32_t model, const Matrix4& world, std::vector<Vec3>& points) {
    if (Vxc_Model* m = ModelAt(model)) m->collectLines(points, world);
}

int32_t ModelSave(int32_t model, Vxc_File& f, int32_t v8) {
    Vxc_Model* m = ModelAt(model);
    if (!m) return VXE_BAD_INDEX;
    return v8 ? m->saveFileV8(f) : m->saveFile(f);
}

int32_t ModelLoad(Vxc_File& f, int32_t parts) { return Vxc_Model::loadFile(f, parts); }

// Chooses the model for a copied parts and records the copy as its user. Mode 0 duplicates the
// model, mode 2 duplicates it if it has exactly one user, and other modes share it. With mode 2, a
// model with two users is shared and gets a third.
int32_t ModelForCopy(int32_t model, int32_t copyParts, int32_t mode) {
    Vxc_Model* src = ModelAt(model);
    if (!src) return -1;
    int32_t result = model;
    if (mode == 0 || (mode == 2 && g_modelIndex.userCount(model) == 1)) {
        result = g_modelIndex.newModel();
        if (result < 0) return -1;
        if (ModelAt(result)->copyFrom(*src) != 0) {
            g_modelIndex.deleteModel(result);
            return -1;
        }
    }
    if (g_modelIndex.addUser(result, copyParts) != 0) {
        // The new model has no user yet, so no later release would delete it. A shared model
        // belongs to its other users and stays.
        if (result != model) g_modelIndex.deleteModel(result);
        return -1;
    }
    return result;
}

void InstallModelHooks() {
    PartsSeams& s = g_partsSeams;
    s.modelDraw = ModelDraw;
    s.modelBounds = ModelBounds;
    s.modelHasAction = ModelHasAction;
    s.modelEvaluateAction = ModelEvaluateAction;
    s.modelPlayEventSound = ModelPlayEventSound;
    s.modelContentFlags = ModelContentFlags;
    s.modelDrawHandles = ModelDrawHandles;
    s.modelCollectLines = ModelCollectLines;
    s.modelSave = ModelSave;
    s.modelLoad = ModelLoad;
    s.modelRelease = ReleaseModel;
    s.modelForCopy = ModelForCopy;
}

}  // namespace

int32_t CreateModelTable(int32_t capacity) {
    // The hooks are set before the table is made, so they are in place even when init reports a
    // failure.
    InstallModelHooks();
    return g_modelIndex.init(capacity);
}

void FreeModelTable() { g_modelIndex.freeAll(); }

}  // namespace vx
