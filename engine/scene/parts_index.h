// Vxc_PartsIndex - the table of every parts node of the scene. A parts is
// known everywhere (inside the engine and across the boundary) by its slot
// number, the parts index. Slot 0 holds the root from start-up to shut-down.
// The table also keeps each slot's parent, the save-number map of file
// operations and four special slots that park a detached subtree outside
// the hierarchy: the cut-and-paste buffer, the hidden parts with its former
// parent, and the backup.
//
// The table grows by five slots at a time and never shrinks; freed slots are
// reused from the lowest index up. Its size is a 16-bit count: growth beyond
// 65535 slots is refused like an allocation failure (-16).
#ifndef VX_SCENE_PARTS_INDEX_H
#define VX_SCENE_PARTS_INDEX_H

#include <cstdint>
#include <memory>
#include <vector>

class Vxc_Parts;

class Vxc_PartsIndex {
public:
    static constexpr int32_t kGrowthStep = 5;
    static constexpr int32_t kMaxSize = 65535;

    Vxc_PartsIndex() = default;
    ~Vxc_PartsIndex();
    Vxc_PartsIndex(const Vxc_PartsIndex&) = delete;
    Vxc_PartsIndex& operator=(const Vxc_PartsIndex&) = delete;

    // Frees any existing table, empties the special slots, makes `capacity`
    // free slots and the root parts 0 ("ルート"), which becomes the engine's
    // current parts. 0, or -16 (reported) with an empty table.
    int32_t init(int32_t capacity);
    // Destroys every parts, frees the arrays, size 0, empties the buffer slot.
    int32_t freeAll();
    // A new parts with its default name in the lowest free slot (the table
    // grows when none is free); its index, or -1 with -16 reported.
    int32_t newParts();
    // Five more free slots; the first new slot (the old size), or -1 with
    // -16 reported and the table unchanged.
    int32_t grow();
    // Frees the slot: removes routes to it and switches off sensors that
    // target it in every other parts, forgets it as a copy source, as the
    // hidden parts' parent and as the engine's selected parts (the current
    // parts falls back to the root), destroys the parts. The caller has
    // detached it and dealt with its model and children.
    void deleteParts(int32_t index);
    // deleteParts for many slots at once, with one pass over the table.
    void deleteParts(const std::vector<int32_t>& indices);
    // Highest used slot above 0, or -1 when only the root is used.
    int32_t lastUsedIndex() const;
    // Stores `value` in the number array at `slot`; a slot at or beyond the
    // size first grows the table by one step; a slot still outside (or a
    // negative one) is not stored.
    void setSaveNumber(int32_t slot, int32_t value);
    // The number array's entry, -1 outside the table.
    int32_t saveNumber(int32_t slot) const;
    // Every entry of the number array back to -1 and the save counter to 0.
    void resetSaveNumbers();
    void resetSpecialSlots();

    int32_t size() const { return m_size; }
    // The parts in a slot; null for a free or out-of-range slot.
    Vxc_Parts* at(int32_t index) const;
    // Parent index of a slot, -1 for none or out of range.
    int32_t parent(int32_t index) const;
    void setParent(int32_t index, int32_t parent);

    // Counts parts records written or read in one file operation.
    int32_t saveCounter = 0;
    int32_t buffer = -1;        // subtree in the cut-and-paste buffer
    int32_t hidden = -1;        // subtree hidden by the hide export
    int32_t hiddenParent = -1;  // the parent the hidden subtree had
    int32_t backup = -1;        // copy made by the backup export
    int32_t walkCursor = -1;    // last slot handed out by the table walk

private:
    void clearArrays();

    uint16_t m_size = 0;
    int32_t m_firstFree = 0;  // no free slot below this one
    std::vector<std::unique_ptr<Vxc_Parts>> m_parts;
    std::vector<int32_t> m_parent;
    std::vector<int32_t> m_number;
};

// The one parts table of the engine.
extern Vxc_PartsIndex& g_partsIndex;  // never destroyed: its memory goes with the process

namespace vx {

// 1 when 0 <= index < size and the slot holds a parts, else 0.
int32_t IsPartsIndex(int32_t index);
// The parts at a used slot, else null.
inline Vxc_Parts* PartsAt(int32_t index) { return g_partsIndex.at(index); }

// Start-up and shut-down steps of the engine.
int32_t CreatePartsTable(int32_t capacity);
void FreePartsTable();

}  // namespace vx

#endif
