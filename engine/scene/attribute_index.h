// Vxc_AttributeIndex - the table of every attribute, known by its slot, with
// per slot the model it belongs to (-1 none) and the save-number map of file
// operations. The table starts with 20 slots, grows by 3 when no slot is
// empty, and never shrinks; an emptied attribute keeps its slot, so slots
// are never reused before shut-down. Its size is a 16-bit count.
#ifndef VX_SCENE_ATTRIBUTE_INDEX_H
#define VX_SCENE_ATTRIBUTE_INDEX_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class Vxc_Attribute;

class Vxc_AttributeIndex {
public:
    static constexpr int32_t kGrowthStep = 3;
    static constexpr int32_t kMaxSize = 65535;

    Vxc_AttributeIndex() = default;
    ~Vxc_AttributeIndex();
    Vxc_AttributeIndex(const Vxc_AttributeIndex&) = delete;
    Vxc_AttributeIndex& operator=(const Vxc_AttributeIndex&) = delete;

    // Frees any old table and makes `capacity` empty slots: 0, or -16
    // (reported) with no table.
    int32_t init(int32_t capacity);
    void freeAll();
    // A new empty attribute in the first empty slot (the table grows when
    // none is): its slot, or -1 with -16 reported (no memory, or the table
    // is full).
    int32_t newAttribute();
    // Three more empty slots: the first of them, or -1 with -16 reported
    // and the table unchanged.
    int32_t grow();

    int32_t size() const { return static_cast<int32_t>(m_slots.size()); }
    // The attribute in a slot; null for an empty or out-of-range slot.
    Vxc_Attribute* at(int32_t slot) const;
    // The model linked to the slot, -1 for none or out of range.
    int32_t owner(int32_t slot) const;
    void setOwner(int32_t slot, int32_t model);

    // ---- save numbers -------------------------------------------------------------
    // Saving: the number of a slot. Loading: indexed by the file's number,
    // the slot it was read into. Entries beyond the table are kept too (up
    // to 65535); others are not stored.
    void setSaveNumber(int32_t slot, int32_t value);
    // The entry, -1 for none.
    int32_t saveNumber(int32_t slot) const;
    // Every entry back to -1 and the written count to 0.
    void resetSaveNumbers();
    // Attributes numbered, written or read in one file operation.
    int32_t writtenCount = 0;

private:
    std::vector<std::unique_ptr<Vxc_Attribute>> m_slots;
    std::vector<int32_t> m_owner;
    std::vector<int32_t> m_number;
};

// The one attribute table of the engine.
extern Vxc_AttributeIndex& g_attributeIndex;  // never destroyed: its memory goes with the process

namespace vx {

// The attribute of a used slot, else null.
inline Vxc_Attribute* AttributeAt(int32_t slot) { return g_attributeIndex.at(slot); }

// The save numbering of a scene save: gives the attribute the next number
// (the written count, which it advances) unless it has one. Nothing for an
// empty slot.
void NumberAttributeForSave(int32_t attribute);

// The attribute file text of the parts subtree: one line "\"%256.256s\"\n"
// (the text right-aligned in 256 columns) per parts whose model has a linked
// attribute with the totals flag 1, depth first, parts before their
// children. 0, or -2 for a parts not in use.
int32_t AttributeFileText(int32_t parts, std::string& out);

// Start-up and shut-down steps: the table, and the hooks through which the
// models reach attributes and actions.
int32_t CreateAttributeTable(int32_t capacity);
void FreeAttributeTable();

}  // namespace vx

#endif
