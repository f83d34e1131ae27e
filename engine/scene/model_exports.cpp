// Exports of models: making and deleting them, their users and names, the
// shapes of a model, and the three shape slots (buffer, hidden, backed up).
#include "geometry/shape_def.h"
#include "platform/fpflags.h"
#include "base/state.h"
#include "base/boundary.h"
#include "scene/model.h"
#include "scene/model_index.h"
#include "scene/parts.h"
#include "scene/parts_index.h"
#include "scene/shape.h"
#include "vxeng_api.h"

using namespace vx;

namespace {

// A model index inside the table (a free slot too); -2 reported otherwise.
bool InTable(int32_t model) {
    if (model >= 0 && model < g_modelIndex.size()) return true;
    SetLastErrorCode(VXE_BAD_INDEX);
    return false;
}

// A used model slot; -2 reported otherwise.
Vxc_Model* UsedModel(int32_t model) {
    Vxc_Model* m = ModelAt(model);
    if (!m) SetLastErrorCode(VXE_BAD_INDEX);
    return m;
}

// Ends an export whose model operation may fail inside: an internal failure
// keeps its code in the last-error word, otherwise the word becomes 0.
int32_t Finish(int32_t result) {
    // Works only when the caller zeroed the last-error word before the model operation. A code
    // left by an earlier call would otherwise pass for a failure of this one.
    if (g_lastErrorCode != 0) return result;
    return ReturnOk(result);
}

// Keeps the engine's selection (model, shape) pointing at the same shape
// after shape n of the model went away.
void ShapeRemoved(int32_t model, int32_t n) {
    // Shape indices count within one model, so a removal elsewhere leaves the selected index
    // valid.
    if (model != g_modelIndex.selectedModel) return;
    int32_t& sel = EngineState.selectedShape;
    if (sel == n) {
        sel = -1;
        g_modelIndex.selectedModel = -1;
    } else if (sel > n) {
        // The later shapes moved down by one. With shape 3 selected, removing shape 1 makes it
        // shape 2, so the index drops to 2; removing shape 4 leaves it at 3.
        --sel;
    }
}

// Fixes shape s of the model: selected 0, placed geometry, no selection.
void FixShape(Vxc_Model& m, int32_t s) {
    // Not tested for null here: callers check that the shape exists first.
    Vxc_Shape* shape = m.shape(s);
    shape->selected = 0;
    m.markChanged();
    EngineState.selectedParts = -1;
    EngineState.selectedShape = -1;
    g_modelIndex.selectedModel = -1;
    // The rebuild runs after selected became 0 and before the two change marks are cleared.
    shape->rebuild(3, Vxc_Shape::kFramePlaced, 0);
    shape->rebuildMark = 0;
    shape->wallChanged = 0;
}

}  // namespace

extern "C" {

// ---- models -----------------------------------------------------------------------

VXEXPORT int32_t Vxi_CreateModel(void) {
    int32_t m = g_modelIndex.newModel();
    if (m < 0) return ReturnError(VXE_NO_MODEL_SLOT);
    return ReturnOk(m);
}

// Detaches every parts that shows the model before deleting it, so that none keeps an index to a
// freed slot. Gives back the model index.
VXEXPORT int32_t Vxi_DeleteModel(int32_t model) {
    if (!InTable(model)) return VXE_BAD_INDEX;
    while (g_modelIndex.userCount(model) > 0) {
        // Position 0 is read on each pass because removeUser below shortens the list; counting
        // upwards would skip users.
        int32_t parts = g_modelIndex.userAt(model, 0);
        if (Vxc_Parts* p = PartsAt(parts)) {
            // A parts that already shows another model keeps that one; only its entry in this
            // model's user list goes.
            if (p->modelIndex() == model) p->setModelIndex(-1);
            p->markBoundsDirty();
        }
        // Done even when the parts no longer exists, since the loop ends only once the user count
        // reaches 0.
        g_modelIndex.removeUser(model, parts);
    }
    g_modelIndex.deleteModel(model);
    return ReturnOk(model);
}

VXEXPORT int32_t Vxi_GetParentPartsNum(int32_t model) {
    if (!InTable(model)) return VXE_BAD_INDEX;
    return ReturnOk(g_modelIndex.userCount(model));
}

VXEXPORT int32_t Vxi_GetModelParentPartsIndex(int32_t model, int32_t n) {
    if (!InTable(model)) return VXE_BAD_INDEX;
    // With no users every n is refused, 0 included.
    if (n < 0 || n >= g_modelIndex.userCount(model)) return ReturnError(VXE_BAD_POSITION);
    return ReturnOk(g_modelIndex.userAt(model, n));
}

VXEXPORT int32_t Vxi_GetModelAttributeIndex(int32_t model) {
    Vxc_Model* m = UsedModel(model);
    if (!m) return VXE_BAD_INDEX;
    // A negative index means the model has no attribute, which is reported as a code of its own
    // rather than as an index.
    if (m->attributeIndex() < 0) return ReturnError(VXE_NONE);
    return ReturnOk(m->attributeIndex());
}

VXEXPORT int32_t Vxi_GetModelName(int32_t model, char** name) {
    Vxc_Model* m = UsedModel(model);
    if (!m) return VXE_BAD_INDEX;
    if (!StrToCallerBstr(name, m->name())) return VXE_NOMEM;
    return ReturnOk(0);
}

VXEXPORT int32_t Vxi_SetModelName(int32_t model, const char* name) {
    Vxc_Model* m = UsedModel(model);
    if (!m) return VXE_BAD_INDEX;
    m->setName(name);
    return ReturnOk(0);
}

VXEXPORT int32_t Vxi_GetShapeNum(int32_t model) {
    Vxc_Model* m = UsedModel(model);
    if (!m) return VXE_BAD_INDEX;
    return ReturnOk(m->shapeCount());
}

// ---- shapes of a model ----------------------------------------------------------------

VXEXPORT int32_t Vxi_CreateShape(int32_t model, int32_t kind) {
    Vxc_Model* m = UsedModel(model);
    if (!m) return VXE_BAD_INDEX;
    if (kind < 0 || kind >= kShapeKindCount) return ReturnError(VXE_BAD_KIND);
    // Cleared so that the test below and Finish see only what addShape reports.
    g_lastErrorCode = 0;
    int32_t n = m->addShape(kind);
    m->markChanged();
    // A kind whose class does not exist yet is refused as an unknown kind.
    if (n < 0 && g_lastErrorCode == VXE_BAD_KIND) return VXE_BAD_KIND;
    return Finish(n);
}

VXEXPORT int32_t Vxi_FixShape(int32_t model, int32_t shape) {
    Vxc_Model* m = UsedModel(model);
    if (!m) return VXE_BAD_INDEX;
    // shape() gives null outside 0..count-1, so this one test covers negative and too large
    // positions.
    if (!m->shape(shape)) return ReturnError(VXE_BAD_POSITION);
    FixShape(*m, shape);
    return ReturnOk(0);
}

VXEXPORT int32_t Vxi_SelectShape(int32_t model, int32_t shape) {
    Vxc_Model* m = UsedModel(model);
    if (!m) return VXE_BAD_INDEX;
    // -1 is let through as the request to select nothing.
    if (shape != -1 && !m->shape(shape)) return ReturnError(VXE_BAD_POSITION);
    // The shape selected before is fixed on its own model, which may differ
    // from this call's.
    if (EngineState.selectedShape != -1) {
        Vxc_Model* before = ModelAt(g_modelIndex.selectedModel);
        // The earlier model or shape may be gone by now; then there is nothing to fix, and the
        // branches below overwrite the stale selection.
        if (before && before->shape(EngineState.selectedShape)) FixShape(*before, EngineState.selectedShape);
    }
    if (shape == -1) {
        EngineState.selectedParts = -1;
        EngineState.selectedShape = -1;
        g_modelIndex.selectedModel = -1;
    } else {
        // Stored only after the earlier shape was fixed, because FixShape resets all three
        // selection fields to -1. Selecting the same shape again therefore fixes it first and then
        // marks it anew.
        EngineState.selectedShape = shape;
        EngineState.selectedParts = -1;
        g_modelIndex.selectedModel = model;
        Vxc_Shape* s = m->shape(shape);
        s->markSelected();
        s->prepareHandleFrame();
    }
    ClearFpFlags();
    return ReturnOk(0);
}

VXEXPORT int32_t Vxi_DeleteShape(int32_t model, int32_t shape) {
    Vxc_Model* m = UsedModel(model);
    if (!m) return VXE_BAD_INDEX;
    if (!m->shape(shape)) return ReturnError(VXE_BAD_POSITION);
    g_lastErrorCode = 0;
    int32_t n = m->deleteShape(shape);
    if (n < 0) return n;
    // Takes the index the shape had before the removal, since the selection still counts in the
    // old numbering.
    ShapeRemoved(model, shape);
    m->markChanged();
    // The result is the number of shapes left, not an index.
    return ReturnOk(n);
}

VXEXPORT int32_t Vxi_CutShapeToBuffer(int32_t model, int32_t shape) {
    Vxc_Model* m = UsedModel(model);
    if (!m) return VXE_BAD_INDEX;
    if (!m->shape(shape)) return ReturnError(VXE_BAD_POSITION);
    g_lastErrorCode = 0;
    // The selection is adjusted only if the shape really left the model; after a failed cut all
    // indices still hold.
    if (m->cutShapeToBuffer(shape) >= 0) ShapeRemoved(model, shape);
    // The result is 0 either way; a failure inside the cut shows in the last-error word.
    return Finish(0);
}

VXEXPORT int32_t Vxi_CopyShapeToBuffer(int32_t model, int32_t shape) {
    Vxc_Model* m = UsedModel(model);
    if (!m) return VXE_BAD_INDEX;
    if (!m->shape(shape)) return ReturnError(VXE_BAD_POSITION);
    g_lastErrorCode = 0;
    // The model keeps its shape, so no index moves and the selection needs no adjustment.
    m->copyShapeToBuffer(shape);
    return Finish(0);
}

VXEXPORT int32_t Vxi_PasteShapeFromBuffer(int32_t model) {
    Vxc_Model* m = UsedModel(model);
    if (!m) return VXE_BAD_INDEX;
    g_lastErrorCode = 0;
    return Finish(m->pasteShape());
}

// Needs no model index, as the buffer is asked through a static method.
VXEXPORT int32_t Vxi_CheckShapeBuffer(void) { return ReturnOk(Vxc_Model::hasShapeInBuffer()); }

VXEXPORT int32_t Vxi_HideShape(int32_t model, int32_t shape) {
    Vxc_Model* m = UsedModel(model);
    if (!m) return VXE_BAD_INDEX;
    // Remembered because Vxi_ShowShape receives only a mode and finds its model here.
    g_modelIndex.hiddenModel = model;
    if (!m->shape(shape)) return ReturnError(VXE_BAD_POSITION);
    g_lastErrorCode = 0;
    // A hidden shape leaves the model's array like a cut one, so the selection follows in the same
    // way.
    if (m->hideShape(shape) >= 0) ShapeRemoved(model, shape);
    return Finish(0);
}

VXEXPORT int32_t Vxi_ShowShape(int32_t mode) {
    // Gives the bad-index code when the remembered slot holds no model, for example after that
    // model was deleted.
    Vxc_Model* m = UsedModel(g_modelIndex.hiddenModel);
    if (!m) return VXE_BAD_INDEX;
    g_lastErrorCode = 0;
    return Finish(m->showShape(mode));
}

VXEXPORT int32_t Vxi_BackupShape(int32_t model, int32_t shape) {
    Vxc_Model* m = UsedModel(model);
    if (!m) return VXE_BAD_INDEX;
    // Kept apart from hiddenModel, so hiding a shape in one model does not change where
    // Vxi_RestoreShape works.
    g_modelIndex.backedUpModel = model;
    if (!m->shape(shape)) return ReturnError(VXE_BAD_POSITION);
    g_lastErrorCode = 0;
    m->backupShape(shape);
    return Finish(0);
}

VXEXPORT int32_t Vxi_RestoreShape(int32_t mode) {
    Vxc_Model* m = UsedModel(g_modelIndex.backedUpModel);
    if (!m) return VXE_BAD_INDEX;
    g_lastErrorCode = 0;
    return Finish(m->restoreShape(mode));
}

}  // extern "C"
