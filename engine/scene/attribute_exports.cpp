// The exports of attributes: the attribute table, the link between a model
// and its attribute, text, totals flag and linked object names, and the
// attribute file of a parts subtree.
#include <cstdio>
#include <string>

#include "base/file.h"
#include "scene/attribute.h"
#include "scene/attribute_index.h"
#include "base/boundary.h"
#include "scene/model.h"
#include "scene/model_index.h"
#include "vxeng_api.h"

using namespace vx;

namespace {

// The model that owns the attribute, null for none.
Vxc_Model* OwnerOf(int32_t attribute) { return ModelAt(g_attributeIndex.owner(attribute)); }

// The owner's link goes: the model has no attribute and the table's entry
// names no model.
void Unlink(int32_t attribute) {
    // The model's link is reset only if it still names this attribute, so a model that has moved
    // on to another one keeps its newer link.
    if (Vxc_Model* m = OwnerOf(attribute); m && m->attributeIndex() == attribute) m->setAttributeIndex(-1);
    g_attributeIndex.setOwner(attribute, -1);
}

}  // namespace

extern "C" {

VXEXPORT int32_t Vxi_CreateAttribute(void) {
    int32_t slot = g_attributeIndex.newAttribute();
    if (slot < 0) return ReturnError(VXE_NO_MODEL_SLOT);
    return ReturnOk(slot);
}

VXEXPORT int32_t Vxi_AddAttribute(int32_t model, int32_t attribute) {
    Vxc_Model* m = ModelAt(model);
    if (!m || !AttributeAt(attribute)) return ReturnError(VXE_BAD_INDEX);
    // One model per attribute and one attribute per model: older links of
    // either side go.
    if (OwnerOf(attribute) != m) Unlink(attribute);
    // Only the table entry of the old attribute needs clearing, as the model's own link is
    // overwritten next. If model 1 held attribute 4 and now gets 5, entry 4 is left with no owner.
    if (int32_t old = m->attributeIndex(); old >= 0 && old != attribute) g_attributeIndex.setOwner(old, -1);
    m->setAttributeIndex(attribute);
    g_attributeIndex.setOwner(attribute, model);
    return ReturnOk(0);
}

VXEXPORT int32_t Vxi_DeleteAttribute(int32_t attribute) {
    Vxc_Attribute* a = AttributeAt(attribute);
    if (!a) return ReturnError(VXE_BAD_INDEX);
    // An attribute without an owner is left as it is, contents included, and the call still
    // succeeds with its index.
    if (OwnerOf(attribute)) {
        Unlink(attribute);
        a->clearText();
        // Both clears are needed to empty the slot. With names present, clearText leaves the index
        // alone; clearObjects then finds no text and sets it to -1.
        a->clearObjects();
    }
    return ReturnOk(attribute);
}

VXEXPORT int32_t Vxi_GetAttribute(int32_t attribute, char** text, int32_t* flag) {
    Vxc_Attribute* a = AttributeAt(attribute);
    if (!a) return ReturnError(VXE_BAD_INDEX);
    if (text) StrToCallerBstr(text, a->text());
    if (flag) *flag = a->flag();
    return ReturnOk(attribute);
}

VXEXPORT int32_t Vxi_SetAttribute(int32_t attribute, const char* text, int32_t flag) {
    Vxc_Attribute* a = AttributeAt(attribute);
    if (!a) return ReturnError(VXE_BAD_INDEX);
    // The text is replaced, not merged, so null or an empty string removes it. The object names
    // and the link to the model are unaffected.
    a->setText(text);
    a->setFlag(flag);
    return ReturnOk(0);
}

VXEXPORT int32_t Vxi_DelAttributeInf(int32_t attribute) {
    Vxc_Attribute* a = AttributeAt(attribute);
    if (!a) return ReturnError(VXE_BAD_INDEX);
    if (OwnerOf(attribute)) {
        a->clearText();
        // The model keeps its attribute while object names remain; the link goes only when nothing
        // is left. Vxi_DelObejectInf does the same from the other side.
        if (a->objectCount() == 0) Unlink(attribute);
    }
    return ReturnOk(attribute);
}

VXEXPORT int32_t Vxi_GetObjectNum(int32_t attribute) {
    Vxc_Attribute* a = AttributeAt(attribute);
    if (!a) return ReturnError(VXE_BAD_INDEX);
    return ReturnOk(a->objectCount());
}

VXEXPORT int32_t Vxi_GetObject(int32_t attribute, int32_t position, char** name) {
    Vxc_Attribute* a = AttributeAt(attribute);
    if (!a) return ReturnError(VXE_BAD_INDEX);
    const std::string* o = a->object(position);
    if (!o) return ReturnError(VXE_BAD_POSITION);
    if (name) StrToCallerBstr(name, o->data(), o->size());
    return ReturnOk(0);
}

// The position is ignored and the name is always appended: two calls with position 0 leave two
// names, in call order.
VXEXPORT int32_t Vxi_SetObject(int32_t attribute, int32_t /*position*/, const char* name) {
    Vxc_Attribute* a = AttributeAt(attribute);
    if (!a) return ReturnError(VXE_BAD_INDEX);
    if (int32_t rc = a->addObject(name); rc != 0) return ReturnError(rc);
    return ReturnOk(0);
}

VXEXPORT int32_t Vxi_DelObejectInf(int32_t attribute) {
    Vxc_Attribute* a = AttributeAt(attribute);
    if (!a) return ReturnError(VXE_BAD_INDEX);
    if (OwnerOf(attribute)) {
        a->clearObjects();
        // The totals flag does not count as content here: an attribute with only a flag left is
        // unlinked.
        if (!a->hasText()) Unlink(attribute);
    }
    return ReturnOk(attribute);
}

VXEXPORT int32_t Vxi_GetAttributeIndex(int32_t model) {
    Vxc_Model* m = ModelAt(model);
    if (!m) return ReturnError(VXE_BAD_INDEX);
    // A model without an attribute gives -1 as a successful result, distinct from the -2 reported
    // for an unknown model.
    return ReturnOk(m->attributeIndex());
}

VXEXPORT int32_t Vxi_AttributeInfFileOut(int32_t parts, const char* fileName) {
    std::string text;
    // The text is built before the file is opened, so a failure here does not truncate an existing
    // file.
    if (int32_t rc = AttributeFileText(parts, text); rc != 0) return ReturnError(rc);
    if (!fileName || !*fileName) return ReturnError(VXE_CANNOT_OPEN);
    Vxc_File f(fileName, "w");
    if (!f.isOpen()) return ReturnError(VXE_CANNOT_OPEN);
    // An empty text skips the write, but the file has already been created or emptied by the open.
    if (!text.empty() && f.writeBytes(text.data(), static_cast<int32_t>(text.size())) != 0)
        return ReturnError(VXE_SHORT_WRITE);
    // Closed explicitly so that the result can be checked: buffered bytes may fail to reach the
    // disk only at this point.
    if (f.close() != 0) return ReturnError(VXE_SHORT_WRITE);
    return ReturnOk(0);
}

// Writes the same text to a stream the caller has opened. The stream remains the caller's: it is
// neither flushed nor closed here, so buffered data can still fail to be written after a result of
// 0.
VXEXPORT int32_t Vxi_GetPartsToAttributeInf(int32_t parts, FILE* stream) {
    std::string text;
    if (int32_t rc = AttributeFileText(parts, text); rc != 0) return ReturnError(rc);
    if (!stream) return ReturnError(VXE_CANNOT_OPEN);
    if (std::fwrite(text.data(), 1, text.size(), stream) != text.size()) return ReturnError(VXE_SHORT_WRITE);
    return ReturnOk(0);
}

}  // extern "C"
