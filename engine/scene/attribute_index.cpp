/*
 * Keeps attributes in three arrays indexed by slot: the objects, the model each is linked to, and
 * a number map for file operations. The first two share one length, while the number map may run
 * longer, because loading indexes it by numbers taken from the file. CreateAttributeTable puts the
 * file-local functions into g_modelSeams, and models release, copy, save and query their
 * attributes through those hooks. Releasing an attribute unlinks and clears it but leaves the
 * object in its slot.
 */
#include "scene/attribute_index.h"

#include <algorithm>
#include <cstdio>
#include <new>

#include "scene/action.h"
#include "scene/attribute.h"
#include "base/boundary.h"
#include "scene/model.h"
#include "scene/model_index.h"
#include "scene/parts.h"
#include "scene/parts_index.h"

// Defined here because unique_ptr needs the complete Vxc_Attribute to delete it, and the header
// only declares that class.
Vxc_AttributeIndex::~Vxc_AttributeIndex() = default;

int32_t Vxc_AttributeIndex::init(int32_t capacity) {
    freeAll();
    // A request for 70000 slots becomes 65535 and a negative one 0; an empty table can still be
    // extended by grow().
    capacity = std::clamp(capacity, 0, kMaxSize);
    try {
        m_slots.resize(static_cast<std::size_t>(capacity));
        m_owner.assign(static_cast<std::size_t>(capacity), -1);
        m_number.assign(static_cast<std::size_t>(capacity), -1);
    } catch (const std::bad_alloc&) {
        // The first array may already have its new size when a later one fails, so all of them go
        // back to empty.
        freeAll();
        return vx::SetLastErrorCode(vx::VXE_NOMEM);
    }
    return 0;
}

void Vxc_AttributeIndex::freeAll() {
    m_slots.clear();
    m_slots.shrink_to_fit();
    m_owner.clear();
    m_owner.shrink_to_fit();
    m_number.clear();
    m_number.shrink_to_fit();
    writtenCount = 0;
}

int32_t Vxc_AttributeIndex::grow() {
    const int32_t old = size();
    // The table may end exactly at 65535: 65532 slots can still grow by 3, 65533 cannot.
    if (old + kGrowthStep > kMaxSize) {
        vx::SetLastErrorCode(vx::VXE_NOMEM);
        return -1;
    }
    const std::size_t n = static_cast<std::size_t>(old + kGrowthStep);
    try {
        // All memory is taken before any size changes, so a failure returns with the arrays still
        // in step and the resizes below need no further allocation.
        m_slots.reserve(n);
        m_owner.reserve(n);
        if (m_number.size() < n) m_number.reserve(n);
    } catch (const std::bad_alloc&) {
        vx::SetLastErrorCode(vx::VXE_NOMEM);
        return -1;
    }
    m_slots.resize(n);
    m_owner.resize(n, -1);
    // The number map may already be longer than the table after a high file number; resizing it to
    // n would then drop entries.
    if (m_number.size() < n) m_number.resize(n, -1);
    return old;
}

int32_t Vxc_AttributeIndex::newAttribute() {
    int32_t slot = -1;
    for (int32_t i = 0; i < size() && slot < 0; ++i)
        if (!m_slots[static_cast<std::size_t>(i)]) slot = i;
    // grow() returns the old size, which is the first new slot: a full table of 20 yields slot 20.
    if (slot < 0 && (slot = grow()) < 0) return -1;
    Vxc_Attribute* a = new (std::nothrow) Vxc_Attribute(slot);
    if (!a) {
        vx::SetLastErrorCode(vx::VXE_NOMEM);
        return -1;
    }
    m_slots[static_cast<std::size_t>(slot)].reset(a);
    m_owner[static_cast<std::size_t>(slot)] = -1;
    return slot;
}

Vxc_Attribute* Vxc_AttributeIndex::at(int32_t slot) const {
    return slot >= 0 && slot < size() ? m_slots[static_cast<std::size_t>(slot)].get() : nullptr;
}

int32_t Vxc_AttributeIndex::owner(int32_t slot) const {
    return slot >= 0 && slot < size() ? m_owner[static_cast<std::size_t>(slot)] : -1;
}

void Vxc_AttributeIndex::setOwner(int32_t slot, int32_t model) {
    if (slot >= 0 && slot < size()) m_owner[static_cast<std::size_t>(slot)] = model;
}

void Vxc_AttributeIndex::setSaveNumber(int32_t slot, int32_t value) {
    if (slot < 0 || slot >= kMaxSize) return;
    // The map grows to fit the entry: number 40 in a map of 23 entries makes it 41 long, with -1
    // in the gap.
    if (static_cast<std::size_t>(slot) >= m_number.size()) {
        try {
            m_number.resize(static_cast<std::size_t>(slot) + 1, -1);
        } catch (const std::bad_alloc&) {
            vx::SetLastErrorCode(vx::VXE_NOMEM);
            return;
        }
    }
    m_number[static_cast<std::size_t>(slot)] = value;
}

int32_t Vxc_AttributeIndex::saveNumber(int32_t slot) const {
    return slot >= 0 && static_cast<std::size_t>(slot) < m_number.size() ? m_number[static_cast<std::size_t>(slot)]
                                                                          : -1;
}

void Vxc_AttributeIndex::resetSaveNumbers() {
    std::fill(m_number.begin(), m_number.end(), -1);
    writtenCount = 0;
}

namespace vx {

void NumberAttributeForSave(int32_t attribute) {
    // The test for -1 lets a second call on the same attribute keep its first number.
    if (!AttributeAt(attribute) || g_attributeIndex.saveNumber(attribute) != -1) return;
    g_attributeIndex.setSaveNumber(attribute, g_attributeIndex.writtenCount++);
}

int32_t AttributeFileText(int32_t parts, std::string& out) {
    if (!PartsAt(parts)) return VXE_BAD_INDEX;
    // An explicit stack replaces recursion, so a deep parts tree does not use up the call stack.
    std::vector<int32_t> stack{parts};
    char line[Vxc_Attribute::kTextBytes + 8];
    try {
        while (!stack.empty()) {
            Vxc_Parts* p = PartsAt(stack.back());
            stack.pop_back();
            if (!p) continue;
            const Vxc_Model* m = ModelAt(p->modelIndex());
            const Vxc_Attribute* a = m ? AttributeAt(m->attributeIndex()) : nullptr;
            if (a && a->flag() == 1) {
                // Width and precision are both 256, so shorter text is padded, longer text is cut,
                // and n is 259 with the two quotes and the newline.
                int n = std::snprintf(line, sizeof line, "\"%256.256s\"\n", a->text());
                out.append(line, static_cast<std::size_t>(n));
            }
            const std::vector<int32_t>& c = p->children();
            // Children go on in reverse so that the first is popped first: for children 4 and 5, 5
            // is pushed, then 4, and 4 is visited next.
            stack.insert(stack.end(), c.rbegin(), c.rend());
        }
    } catch (const std::bad_alloc&) {
        return VXE_NOMEM;
    }
    return 0;
}

namespace {

// A model lets go of its attribute (reset or deleted): the attribute is no
// longer linked and its text is cleared.
void AttributeRelease(int32_t attribute) {
    Vxc_Attribute* a = AttributeAt(attribute);
    if (!a) return;
    g_attributeIndex.setOwner(attribute, -1);
    a->clearText();
}

int32_t AttributeCopy(int32_t attribute, int32_t model) {
    const Vxc_Attribute* source = AttributeAt(attribute);
    if (!source) return -1;
    // This may grow the table, but source stays valid: the slots hold pointers, and the attribute
    // objects themselves do not move.
    int32_t slot = g_attributeIndex.newAttribute();
    if (slot < 0) return -1;
    if (AttributeAt(slot)->copyFrom(*source) != 0) {
        SetLastErrorCode(VXE_NOMEM);
        // The slot stays in use, with no text and no owner.
        AttributeAt(slot)->clearText();
        return -1;
    }
    g_attributeIndex.setOwner(slot, model);
    return slot;
}

int32_t AttributeSave(int32_t attribute, Vxc_File& f, int32_t v8) {
    const Vxc_Attribute* a = AttributeAt(attribute);
    if (!a) return VXE_BAD_INDEX;
    return v8 ? a->saveFileV8(f) : a->saveFile(f);
}

int32_t AttributeHasText(int32_t attribute) {
    const Vxc_Attribute* a = AttributeAt(attribute);
    return a && a->hasText() ? 1 : 0;
}

}  // namespace

int32_t CreateAttributeTable(int32_t capacity) {
    ModelSeams& s = g_modelSeams;
    s.attributeRelease = AttributeRelease;
    s.attributeCopy = AttributeCopy;
    s.attributeSave = AttributeSave;
    s.attributeLoad = Vxc_Attribute::loadFile;
    s.attributeHasText = AttributeHasText;
    InstallActionHooks();
    return g_attributeIndex.init(capacity);
}

void FreeAttributeTable() { g_attributeIndex.freeAll(); }

}  // namespace vx
