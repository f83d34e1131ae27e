// Vxc_ImageIndex - the engine's image table: slots of shared texture images
// (image.h), found by file name, with the save-number map used while
// saving and loading scene files.
//
// The save-number map has one entry per slot. While saving it maps a slot to
// the image's save number (-1 none) and the counter tells which numbers were
// written in full; while loading it maps a save number to the image index
// read for it.
#ifndef VX_RENDER_IMAGE_INDEX_H
#define VX_RENDER_IMAGE_INDEX_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/unread_files.h"
#include "render/image.h"

class Vxc_ImageIndex {
public:
    static constexpr int32_t kGrowth = 2;
    // Slot counts are 16-bit; save numbers from files beyond this are damage.
    static constexpr int32_t kMaxSlots = 0xFFFF;

    Vxc_ImageIndex() = default;
    // At process end the GL contexts may be gone: images are dropped
    // without GL calls.
    ~Vxc_ImageIndex();
    Vxc_ImageIndex(const Vxc_ImageIndex&) = delete;
    Vxc_ImageIndex& operator=(const Vxc_ImageIndex&) = delete;

    // Frees the old table and makes `capacity` free slots. 0, or -16
    // (reported) with no slots left.
    int32_t init(int32_t capacity);
    // Destroys every entry and the slots.
    void freeAll();

    // The entry whose name is exactly `name` (byte for byte) takes one more
    // reference and reloads its file (a failed reload keeps its image).
    // Otherwise a new entry with one reference takes the first free slot
    // (the table grows by 2 when full): with nameOnly it only keeps the name,
    // else the file is decoded and uploaded. The entry's index; -16 when no
    // slot can be made; -18 when the entry's count is full; for a new entry
    // whose file cannot be read the codes of Vxc_Image::reload, and nothing
    // is kept.
    int32_t acquire(const char* name, int32_t nameOnly);
    // Gives up one reference of entry i; the last one destroys the entry,
    // frees the slot and clears its save number. Nothing for a bad or free
    // slot.
    void releaseImage(int32_t i);

    // The entry in a slot, null for a slot outside the table or free.
    Vxc_Image* image(int32_t i) const;
    int32_t capacity() const { return static_cast<int32_t>(m_slots.size()); }

    // ---- saving ----------------------------------------------------------
    // Every save number -1 and the counter 0.
    void resetSaveNumbers();
    // Gives entry i the next number (the counter, which steps) unless it has
    // one; its number, or -1 for a bad or free slot.
    int32_t numberImage(int32_t i);
    // Entry i's save number, -1 when none or for a bad slot.
    int32_t saveNumber(int32_t i) const;
    int32_t counter() const { return m_counter; }
    void setCounter(int32_t value) { m_counter = value; }

    // ---- loading -----------------------------------------------------------
    // The image index read for save number n, -1 when none.
    int32_t loadedIndex(int32_t n) const;
    // Records image index i for save number n, growing the table by steps
    // of 2 until n fits. 0; -2000 for a number below 0 or beyond kMaxSlots;
    // -16 (reported) when the table cannot grow.
    int32_t setSaveIndex(int32_t n, int32_t i);

private:
    // Grows the table by steps of 2 until it has more than `index` slots;
    // false (after reporting -16) when it cannot, with the table as it was.
    bool growTo(int32_t index);

    std::vector<std::unique_ptr<Vxc_Image>> m_slots;
    std::vector<int32_t> m_saveNumbers;
    int32_t m_counter = 0;
};

namespace vx {

extern Vxc_ImageIndex& g_imageIndex;  // never destroyed: its memory goes with the process

// Start-up and shut-down steps of the engine (engine.cpp).
int32_t CreateImageTable(int32_t capacity);
void FreeImageTable();

}  // namespace vx

#endif
