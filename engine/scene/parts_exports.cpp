// The exports of the parts hierarchy: create, attach, detach, delete, copy
// and move parts, names, placement and switches, the cut-and-paste buffer,
// the hidden and backup slots, the table walk, bounds and outline lines.
//
// The hierarchy stays a forest of trees: a parts is attached only when it
// has no parent, is not the root, is not parked in a special slot and is
// not an ancestor of its new parent.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/state.h"
#include "base/boundary.h"
#include "scene/model.h"
#include "scene/model_index.h"
#include "scene/parts.h"
#include "scene/parts_index.h"
#include "vxeng_api.h"

using namespace vx;

namespace {

constexpr float kMinSize = 0.00001f;

bool IsSlotTop(int32_t index) {
    const Vxc_PartsIndex& t = g_partsIndex;
    return index >= 0 && (index == t.buffer || index == t.hidden || index == t.backup);
}

// 1 when walking up the parents from `from` meets `index` (itself included).
bool IsAncestorOrSelf(int32_t index, int32_t from) {
    for (int32_t steps = g_partsIndex.size() + 1; steps > 0 && from >= 0; --steps) {
        if (from == index) return true;
        from = g_partsIndex.parent(from);
    }
    return false;
}

// Whether `child` may become the last child of `parent`, leaving aside
// whether it has a parent now: 0 or -2.
int32_t CheckAttach(int32_t parent, int32_t child) {
    if (!PartsAt(parent) || !PartsAt(child) || child == 0) return VXE_BAD_INDEX;
    if (IsAncestorOrSelf(child, parent)) return VXE_BAD_INDEX;
    return 0;
}

// Attaches a free, detached parts; the child's index or a reported code.
int32_t Attach(int32_t parent, int32_t child) {
    if (int32_t rc = CheckAttach(parent, child); rc != 0) return ReturnError(rc);
    int32_t r = AttachParts(parent, child);
    return r < 0 ? r : ReturnOk(r);
}

// 1 when the parts hangs below the root (neither detached nor in a
// detached subtree).
bool InHierarchy(int32_t index) { return PartsAt(index) && IsAncestorOrSelf(0, index); }

// Every slot below the root, in one pass.
std::vector<char> HierarchyMask() {
    std::vector<char> mask(static_cast<std::size_t>(g_partsIndex.size()), 0);
    std::vector<int32_t> stack;
    if (PartsAt(0)) stack.push_back(0);
    while (!stack.empty()) {
        int32_t i = stack.back();
        stack.pop_back();
        mask[static_cast<std::size_t>(i)] = 1;
        for (int32_t c : PartsAt(i)->children())
            if (PartsAt(c) && !mask[static_cast<std::size_t>(c)]) stack.push_back(c);
    }
    return mask;
}

// The slots of a subtree, the top first, parents before their children.
std::vector<int32_t> Subtree(int32_t top) {
    std::vector<int32_t> out;
    if (!PartsAt(top)) return out;
    out.push_back(top);
    for (std::size_t n = 0; n < out.size(); ++n)
        for (int32_t c : PartsAt(out[n])->children())
            if (PartsAt(c)) out.push_back(c);
    return out;
}

// Replaces a special slot's subtree by `index` (-1 empties it); the old
// subtree is deleted with the models that only it showed.
void ReplaceSlot(int32_t Vxc_PartsIndex::*slot, int32_t index) {
    int32_t old = g_partsIndex.*slot;
    if (old >= 0 && old != index) DeletePartsTree(old);
    g_partsIndex.*slot = index;
}

void WriteVec(float* out, const Vec3& v) {
    if (!out) return;
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
}

// The model part of a backup's restore: a backup parts that shows another
// model than its source hands that model's content to the source's model;
// a source that shows none by now gets a copy of its own. 0 or -1.
int32_t RestoreModel(Vxc_Parts& source, int32_t backupModel) {
    const Vxc_Model* from = ModelAt(backupModel);
    if (!from || backupModel == source.modelIndex()) return 0;
    if (Vxc_Model* to = ModelAt(source.modelIndex())) return to->copyFrom(*from) == 0 ? 0 : -1;
    int32_t m = g_modelIndex.newModel();
    if (m < 0) return -1;
    if (ModelAt(m)->copyFrom(*from) != 0 || ShowModel(source.ownIndex(), m) != 0) {
        g_modelIndex.deleteModel(m);
        return -1;
    }
    return 0;
}

int32_t NextWalkSlot(int32_t from) {
    for (int32_t i = std::max(from, 0); i < g_partsIndex.size(); ++i)
        if (InHierarchy(i)) return i;
    return -1;
}

}  // namespace

extern "C" {

// ---- hierarchy ------------------------------------------------------------------

VXEXPORT int32_t Vxi_CreateChildParts(int32_t parent) {
    if (!PartsAt(parent)) return ReturnError(VXE_BAD_INDEX);
    int32_t n = g_partsIndex.newParts();
    if (n < 0) return -1;
    if (AttachParts(parent, n) < 0) {
        g_partsIndex.deleteParts(n);
        return -1;
    }
    return ReturnOk(n);
}

VXEXPORT int32_t Vxi_AddChildParts(int32_t parent, int32_t child) {
    if (g_partsIndex.parent(child) != -1 || IsSlotTop(child)) return ReturnError(VXE_BAD_INDEX);
    return Attach(parent, child);
}

VXEXPORT int32_t Vxi_DivorceParts(int32_t parts) {
    if (!PartsAt(parts)) return ReturnError(VXE_BAD_INDEX);
    if (g_partsIndex.parent(parts) < 0) return 0;
    DetachParts(parts);
    return ReturnOk(0);
}

VXEXPORT int32_t Vxi_MoveParts(int32_t parts, int32_t newParent) {
    // Checked before the parts leaves its parent, so a refused move leaves
    // it where it was.
    if (IsSlotTop(parts)) return ReturnError(VXE_BAD_INDEX);
    if (int32_t rc = CheckAttach(newParent, parts); rc != 0) return ReturnError(rc);
    DetachParts(parts);
    return Attach(newParent, parts);
}

VXEXPORT int32_t Vxi_DeleteParts(int32_t parts) {
    // The root stays from start-up to shut-down.
    if (!PartsAt(parts) || parts == 0) return ReturnError(VXE_BAD_INDEX);
    DeletePartsTree(parts);
    return ReturnOk(0);
}

VXEXPORT int32_t Vxi_GetParentPartsIndex(int32_t parts) {
    if (!PartsAt(parts)) return ReturnError(VXE_BAD_INDEX);
    return ReturnOk(g_partsIndex.parent(parts));
}

VXEXPORT int32_t Vxi_GetChildPartsNum(int32_t parts) {
    Vxc_Parts* p = PartsAt(parts);
    if (!p) return ReturnError(VXE_BAD_INDEX);
    return ReturnOk(p->childCount());
}

VXEXPORT int32_t Vxi_GetChildPartsIndex(int32_t parts, int32_t n) {
    Vxc_Parts* p = PartsAt(parts);
    if (!p) return ReturnError(VXE_BAD_INDEX);
    if (n < 0 || n >= p->childCount()) return ReturnError(VXE_BAD_POSITION);
    return ReturnOk(p->child(n));
}

VXEXPORT int32_t Vxi_DoesContainParts(int32_t a, int32_t b) {
    // Up from a until b, the root or no parent; the root and "no parent"
    // count as met when b is the root or -1.
    int32_t at = a;
    for (int32_t steps = g_partsIndex.size() + 1; steps > 0; --steps) {
        if (at == b) return ReturnOk(1);
        if (at == 0 || at == -1) return ReturnOk(0);
        at = g_partsIndex.parent(at);
    }
    return ReturnOk(0);
}

VXEXPORT int32_t Vxi_SearchPartsName(int32_t parent, const char* name) {
    Vxc_Parts* p = PartsAt(parent);
    if (!p) return ReturnError(VXE_BAD_INDEX);
    const char* want = name ? name : "";
    for (int32_t c : p->children()) {
        const Vxc_Parts* cp = PartsAt(c);
        if (cp && std::strcmp(cp->name(), want) == 0) return ReturnOk(c);
    }
    return ReturnOk(-1);
}

// ---- models in parts -------------------------------------------------------------

VXEXPORT int32_t Vxi_AddModel(int32_t parts, int32_t model) {
    Vxc_Parts* p = PartsAt(parts);
    if (!p || !ModelAt(model)) return ReturnError(VXE_BAD_INDEX);
    // A parts shows one model: it leaves the users of the one before.
    int32_t before = p->modelIndex();
    if (int32_t rc = ShowModel(parts, model); rc != 0) return rc;
    if (before >= 0 && before != model) g_modelIndex.removeUser(before, parts);
    return ReturnOk(0);
}

VXEXPORT int32_t Vxi_DivorceModel(int32_t parts) {
    Vxc_Parts* p = PartsAt(parts);
    if (!p) return ReturnError(VXE_BAD_INDEX);
    int32_t m = p->modelIndex();
    if (m < 0) return ReturnError(VXE_NONE);
    // The model stays in the table, also without users.
    p->setModelIndex(-1);
    g_modelIndex.removeUser(m, parts);
    return ReturnOk(m);
}

VXEXPORT int32_t Vxi_GetPartsModelIndex(int32_t parts) {
    Vxc_Parts* p = PartsAt(parts);
    if (!p) return ReturnError(VXE_BAD_INDEX);
    return ReturnOk(p->modelIndex());
}

VXEXPORT int32_t Vxi_GetPartsAttributeIndex(int32_t parts) {
    Vxc_Parts* p = PartsAt(parts);
    if (!p) return ReturnError(VXE_BAD_INDEX);
    const Vxc_Model* m = ModelAt(p->modelIndex());
    return ReturnOk(m ? m->attributeIndex() : -1);
}

// ---- placement, names, switches, bounds -----------------------------------------

VXEXPORT int32_t Vxi_GetPartsName(int32_t parts, char** name) {
    Vxc_Parts* p = PartsAt(parts);
    if (!p) return ReturnError(VXE_BAD_INDEX);
    if (!StrToCallerBstr(name, p->name()) && name) return VXE_NOMEM;
    return ReturnOk(0);
}

VXEXPORT int32_t Vxi_SetPartsName(int32_t parts, const char* name) {
    Vxc_Parts* p = PartsAt(parts);
    if (!p) return ReturnError(VXE_BAD_INDEX);
    p->setName(name);
    return ReturnOk(0);
}

VXEXPORT int32_t Vxi_GetPartsOffset(int32_t parts, float* position, float* rotation, float* size) {
    Vxc_Parts* p = PartsAt(parts);
    if (!p) return ReturnError(VXE_BAD_INDEX);
    WriteVec(position, p->offset().position);
    WriteVec(rotation, p->offset().rotation);
    WriteVec(size, p->offset().size);
    return ReturnOk(0);
}

VXEXPORT int32_t Vxi_SetPartsOffset(int32_t parts, const float* position, const float* rotation,
                                    const float* size) {
    Vxc_Parts* p = PartsAt(parts);
    if (!p) return ReturnError(VXE_BAD_INDEX);
    if (!position || !rotation || !size) return ReturnError(VXE_NONE);
    if (!AllFinite(Floats(position), Floats(rotation), Floats(size))) return ReturnError(VXE_NOT_FINITE);
    Vxc_Offset o;
    o.setPosition(position[0], position[1], position[2]);
    o.setRotation(rotation[0], rotation[1], rotation[2]);
    auto nonZero = [](float v) { return v == 0.0f ? kMinSize : v; };
    o.setSize(nonZero(size[0]), nonZero(size[1]), nonZero(size[2]));
    p->setOffset(o);
    p->prepareHandleFrame();
    return ReturnOk(0);
}

VXEXPORT int32_t Vxi_GetPartsDisp(int32_t parts, int32_t* value) {
    Vxc_Parts* p = PartsAt(parts);
    if (!p) return ReturnError(VXE_BAD_INDEX);
    if (value) *value = p->display();
    return ReturnOk(0);
}

VXEXPORT int32_t Vxi_SetPartsDisp(int32_t parts, int32_t value) {
    if (parts == -1) {
        for (int32_t i : Subtree(0)) PartsAt(i)->setDisplay(value);
        return ReturnOk(0);
    }
    Vxc_Parts* p = PartsAt(parts);
    if (!p) return ReturnError(VXE_BAD_INDEX);
    p->setDisplay(value);
    return ReturnOk(0);
}

VXEXPORT int32_t Vxi_SetPartsHandleControlSW(int32_t parts, int32_t a, int32_t b, int32_t c) {
    Vxc_Parts* p = PartsAt(parts);
    if (!p) return ReturnError(VXE_BAD_INDEX);
    uint32_t w = (static_cast<uint32_t>(a) & 7u) | ((static_cast<uint32_t>(b) << 4) & 0x7fu) |
                 ((static_cast<uint32_t>(c) << 8) & 0x7ffu);
    p->setHandleControl(static_cast<int32_t>(w));
    return ReturnOk(0);
}

VXEXPORT int32_t Vxi_GetPartsHandleControlSW(int32_t parts, int32_t* a, int32_t* b, int32_t* c) {
    Vxc_Parts* p = PartsAt(parts);
    if (!p) return ReturnError(VXE_BAD_INDEX);
    int32_t w = p->handleControl();
    if (a) *a = w & 7;
    if (b) *b = (w >> 4) & 7;
    if (c) *c = (w >> 8) & 7;
    return ReturnOk(0);
}

VXEXPORT int32_t Vxi_SetPartsLayerDispSW(int32_t parts, int32_t value) {
    Vxc_Parts* p = PartsAt(parts);
    if (!p) return ReturnError(VXE_BAD_INDEX);
    p->setLayer(value);
    return ReturnOk(0);
}

VXEXPORT int32_t Vxi_GetPartsLayerDispSW(int32_t parts, int32_t* value) {
    Vxc_Parts* p = PartsAt(parts);
    if (!p) return ReturnError(VXE_BAD_INDEX);
    if (value) *value = p->layer();
    return ReturnOk(0);
}

VXEXPORT int32_t Vxi_GetPartsBoundary(int32_t parts, int32_t selector, float* vector) {
    Vxc_Parts* p = PartsAt(parts);
    if (!p) return ReturnError(VXE_BAD_INDEX);
    if (selector < 0 || selector > 3) return ReturnError(VXE_BAD_POSITION);
    WriteVec(vector, p->getBoundVector(selector, 0));
    return ReturnOk(0);
}

VXEXPORT int32_t Vxi_SelectParts(int32_t parts) {
    Vxc_Parts* p = PartsAt(parts);
    if (!p && parts != -1) return ReturnError(VXE_BAD_INDEX);
    EngineState.selectedParts = parts;
    EngineState.selectedShape = -1;
    if (p) p->prepareHandleFrame();
    return ReturnOk(0);
}

VXEXPORT int32_t Vxi_CalcPartsOffsetMatrix(int32_t parts) {
    Vxc_Parts* p = PartsAt(parts);
    if (!p) return ReturnError(VXE_BAD_INDEX);
    p->calcOffsetMatrix(nullptr);
    return ReturnOk(0);
}

VXEXPORT int32_t Vxi_GetLines(int32_t parts, int32_t* count, float** points) {
    Vxc_Parts* p = PartsAt(parts);
    if (!p) return ReturnError(VXE_BAD_INDEX);
    if (!count || !points) return ReturnError(VXE_NONE);
    p->calcOffsetMatrix(nullptr);
    std::vector<Vec3> list;
    try {
        p->collectLines(list);
    } catch (const std::bad_alloc&) {
        return ReturnError(VXE_NOMEM);
    }
    float* out = nullptr;
    if (!list.empty()) {
        out = static_cast<float*>(std::malloc(list.size() * 3 * sizeof(float)));
        if (!out) return ReturnError(VXE_NOMEM);
        for (std::size_t i = 0; i < list.size(); ++i) WriteVec(out + 3 * i, list[i]);
    }
    *count = static_cast<int32_t>(list.size());
    *points = out;
    return ReturnOk(0);
}

VXEXPORT int32_t Vxi_ReleaseLines(int32_t /*unused*/, float* points) {
    std::free(points);
    return ReturnOk(0);
}

// ---- wizard data ----------------------------------------------------------------

VXEXPORT int32_t Vxi_SetWizard(int32_t parts, int32_t id, const char* name, const char* text,
                               const char* fileName) {
    Vxc_Parts* p = PartsAt(parts);
    if (!p) return ReturnError(VXE_BAD_INDEX);
    p->setWizard(id, name, text, fileName);
    return ReturnOk(0);
}

VXEXPORT int32_t Vxi_GetWizard(int32_t parts, int32_t* id, char** name, char** text, const char* fileName) {
    Vxc_Parts* p = PartsAt(parts);
    if (!p) return ReturnError(VXE_BAD_INDEX);
    int32_t wid = -1;
    std::string n, t;
    p->getWizard(wid, n, t, fileName);
    if (id) *id = wid;
    if ((name && !StrToCallerBstr(name, n.data(), n.size())) || (text && !StrToCallerBstr(text, t.data(), t.size())))
        return VXE_NOMEM;
    return ReturnOk(0);
}

VXEXPORT int32_t Vxi_GetWizardID(int32_t parts) {
    Vxc_Parts* p = PartsAt(parts);
    if (!p) return ReturnError(VXE_BAD_INDEX);
    return ReturnOk(p->wizardId());
}

// ---- buffer, hide, backup --------------------------------------------------------

VXEXPORT int32_t Vxi_CopyParts(int32_t parts, int32_t mode) {
    if (!PartsAt(parts)) return ReturnError(VXE_BAD_INDEX);
    int32_t n = Vxc_Parts::copyTree(parts, mode);
    return n < 0 ? -1 : ReturnOk(n);
}

VXEXPORT int32_t Vxi_CutPartsToBuffer(int32_t parts) {
    if (!PartsAt(parts) || parts == 0 || IsSlotTop(parts)) return ReturnError(VXE_BAD_INDEX);
    // Detached before the old buffer goes, which may have held it.
    DetachParts(parts);
    ReplaceSlot(&Vxc_PartsIndex::buffer, parts);
    return ReturnOk(0);
}

VXEXPORT int32_t Vxi_CopyPartsToBuffer(int32_t parts, int32_t mode) {
    if (!PartsAt(parts)) return ReturnError(VXE_BAD_INDEX);
    // Copied before the old buffer goes, which may hold the source; a
    // failed copy keeps the old buffer.
    int32_t n = Vxc_Parts::copyTree(parts, mode);
    if (n < 0) return -1;
    ReplaceSlot(&Vxc_PartsIndex::buffer, n);
    return ReturnOk(n);
}

VXEXPORT int32_t Vxi_PastePartsFromBuffer(int32_t parent) {
    int32_t b = g_partsIndex.buffer;
    if (!PartsAt(parent)) return ReturnError(VXE_BAD_INDEX);
    if (!PartsAt(b)) return ReturnError(VXE_NONE);
    int32_t n = Vxc_Parts::copyTree(b, 2);
    if (n < 0) return -1;
    if (AttachParts(parent, n) < 0) {
        DeletePartsTree(n);
        return -1;
    }
    return ReturnOk(n);
}

VXEXPORT int32_t Vxi_RestorePartsFromBuffer(int32_t parent) {
    int32_t b = g_partsIndex.buffer;
    if (!PartsAt(b)) return ReturnError(VXE_NONE);
    if (int32_t rc = CheckAttach(parent, b); rc != 0) return ReturnError(rc);
    if (AttachParts(parent, b) < 0) return -1;
    g_partsIndex.buffer = -1;
    return ReturnOk(b);
}

VXEXPORT int32_t Vxi_CheckPartsBuffer(void) { return ReturnOk(PartsAt(g_partsIndex.buffer) ? 1 : 0); }

VXEXPORT int32_t Vxi_HideParts(int32_t parts) {
    if (!PartsAt(parts) || parts == 0 || IsSlotTop(parts)) return ReturnError(VXE_BAD_INDEX);
    int32_t parent = g_partsIndex.parent(parts);
    DetachParts(parts);
    ReplaceSlot(&Vxc_PartsIndex::hidden, parts);
    // The old hidden subtree may have held the parent.
    g_partsIndex.hiddenParent = PartsAt(parent) ? parent : -1;
    return ReturnOk(0);
}

VXEXPORT int32_t Vxi_ShowParts(int32_t /*unused*/) {
    int32_t h = g_partsIndex.hidden;
    if (!PartsAt(h)) {
        SetLastErrorCode(VXE_BAD_INDEX);
        return -1;
    }
    // A remembered parent that is gone, or that was moved into the hidden
    // subtree since, gives way to the root.
    int32_t parent = g_partsIndex.hiddenParent;
    if (CheckAttach(parent, h) != 0) parent = 0;
    if (AttachParts(parent, h) < 0) return -1;
    g_partsIndex.hidden = -1;
    g_partsIndex.hiddenParent = -1;
    return ReturnOk(h);
}

VXEXPORT int32_t Vxi_BackupParts(int32_t parts) {
    if (!PartsAt(parts)) return ReturnError(VXE_BAD_INDEX);
    int32_t n = Vxc_Parts::copyTree(parts, 0);
    if (n < 0) return -1;
    ReplaceSlot(&Vxc_PartsIndex::backup, n);
    return ReturnOk(0);
}

VXEXPORT int32_t Vxi_RestoreParts(int32_t mode) {
    int32_t b = g_partsIndex.backup;
    if (!PartsAt(b)) return ReturnError(VXE_NONE);
    if (mode != 1) {
        ReplaceSlot(&Vxc_PartsIndex::backup, -1);
        return ReturnOk(b);
    }
    for (int32_t i : Subtree(b)) {
        const Vxc_Parts* copy = PartsAt(i);
        Vxc_Parts* source = PartsAt(copy->copySource());
        if (!source) continue;
        if (source->restoreFrom(*copy) != 0) return -1;
        if (RestoreModel(*source, copy->modelIndex()) < 0) return -1;
    }
    return ReturnOk(b);
}

// ---- table walk ---------------------------------------------------------------------

VXEXPORT int32_t Vxi_GetPartsNum(void) {
    int32_t n = 0;
    for (char in : HierarchyMask()) n += in;
    return ReturnOk(n);
}

VXEXPORT int32_t Vxi_GetTopPartsIndex(void) {
    g_partsIndex.walkCursor = NextWalkSlot(0);
    return ReturnOk(g_partsIndex.walkCursor);
}

VXEXPORT int32_t Vxi_GetNextPartsIndex(void) {
    int32_t c = g_partsIndex.walkCursor;
    int32_t n = c < 0 ? -1 : NextWalkSlot(c + 1);
    if (n >= 0) g_partsIndex.walkCursor = n;
    return ReturnOk(n);
}

VXEXPORT int32_t Vxi_GetLastPartsIndex(void) { return ReturnOk(g_partsIndex.lastUsedIndex()); }

VXEXPORT int32_t Vxi_CheckPartsIndex(int32_t index) {
    if (!PartsAt(index)) return ReturnOk(-1);
    return ReturnOk(index == g_partsIndex.buffer ? 1 : 0);
}

}  // extern "C"
