/*
 * Keeps texture images in numbered slots, shared by name and reference count, beside a parallel
 * array of save numbers. An image's index is its slot, so it holds until the last reference goes
 * or the table is freed. Both arrays are resized together, so an index checked against capacity()
 * fits either one. The free functions at the end set up and empty the engine's own table.
 */
#include "render/image_index.h"

#include <algorithm>
#include <new>

#include "base/boundary.h"

using namespace vx;

Vxc_ImageIndex::~Vxc_ImageIndex() {
    for (std::unique_ptr<Vxc_Image>& e : m_slots)
        if (e) e->discardImage();
}

// A capacity outside 0..65535 gives an empty table and still returns 0; slots then come from
// growTo on demand.
int32_t Vxc_ImageIndex::init(int32_t capacity) {
    freeAll();
    m_counter = 0;
    if (capacity < 0 || capacity > kMaxSlots) capacity = 0;
    try {
        m_slots.resize(static_cast<std::size_t>(capacity));
        m_saveNumbers.assign(static_cast<std::size_t>(capacity), -1);
    } catch (const std::bad_alloc&) {
        freeAll();
        return SetLastErrorCode(VXE_NOMEM);
    }
    return 0;
}

void Vxc_ImageIndex::freeAll() {
    // Swapping with an empty temporary gives back the storage as well, which clear() need not do.
    std::vector<std::unique_ptr<Vxc_Image>>().swap(m_slots);
    std::vector<int32_t>().swap(m_saveNumbers);
}

bool Vxc_ImageIndex::growTo(int32_t index) {
    if (index < 0 || index >= kMaxSlots) {
        SetLastErrorCode(VXE_NOMEM);
        return false;
    }
    // With 4 slots and index 7 the size goes 4, 6, 8. From 65534 the next step would be 65536; cut
    // to 65535 it still holds the highest index let through, 65534.
    int32_t size = capacity();
    while (size <= index) size += kGrowth;
    if (size > kMaxSlots) size = kMaxSlots;
    const std::size_t oldSize = m_slots.size();
    try {
        m_slots.resize(static_cast<std::size_t>(size));
        m_saveNumbers.resize(static_cast<std::size_t>(size), -1);
    } catch (const std::bad_alloc&) {
        // Either resize may have thrown, so both arrays go back to the old length; shrinking
        // allocates nothing.
        m_slots.resize(oldSize);
        m_saveNumbers.resize(oldSize);
        SetLastErrorCode(VXE_NOMEM);
        return false;
    }
    return true;
}

int32_t Vxc_ImageIndex::acquire(const char* name, int32_t nameOnly) {
    const std::string wanted = name ? name : "";
    for (std::size_t i = 0; i < m_slots.size(); ++i) {
        Vxc_Image* e = m_slots[i].get();
        if (!e || e->empty() || e->name_ != wanted) continue;
        int32_t rc = e->addReference();
        if (rc < 0) return rc;
        // A file changed on disk is picked up; a failed reload keeps the image.
        e->reload(wanted.c_str());
        return static_cast<int32_t>(i);
    }
    int32_t slot = 0;
    while (slot < capacity() && m_slots[static_cast<std::size_t>(slot)]) ++slot;
    if (slot == capacity() && !growTo(slot)) return VXE_NOMEM;
    // The entry is filled before it enters the table, so an early return destroys it and leaves
    // the slot free.
    std::unique_ptr<Vxc_Image> entry(new (std::nothrow) Vxc_Image);
    if (!entry) return SetLastErrorCode(VXE_NOMEM);
    entry->count_ = 1;
    if (nameOnly) {
        entry->setFileName(wanted.c_str());
    } else {
        int32_t rc = entry->reload(wanted.c_str());
        if (rc != 0) return rc;
    }
    entry->index_ = slot;
    m_slots[static_cast<std::size_t>(slot)] = std::move(entry);
    return slot;
}

void Vxc_ImageIndex::releaseImage(int32_t i) {
    Vxc_Image* e = image(i);
    if (!e || e->release() != 1) return;
    m_slots[static_cast<std::size_t>(i)].reset();
    m_saveNumbers[static_cast<std::size_t>(i)] = -1;
}

Vxc_Image* Vxc_ImageIndex::image(int32_t i) const {
    if (i < 0 || i >= capacity()) return nullptr;
    return m_slots[static_cast<std::size_t>(i)].get();
}

void Vxc_ImageIndex::resetSaveNumbers() {
    std::fill(m_saveNumbers.begin(), m_saveNumbers.end(), -1);
    m_counter = 0;
}

// Numbers follow the order of first request: after a reset, slots 5, 2, 5 get 0, 1, 0.
int32_t Vxc_ImageIndex::numberImage(int32_t i) {
    if (!image(i)) return -1;
    int32_t& number = m_saveNumbers[static_cast<std::size_t>(i)];
    if (number < 0) number = m_counter++;
    return number;
}

int32_t Vxc_ImageIndex::saveNumber(int32_t i) const {
    if (i < 0 || i >= capacity()) return -1;
    return m_saveNumbers[static_cast<std::size_t>(i)];
}

int32_t Vxc_ImageIndex::loadedIndex(int32_t n) const {
    if (n < 0 || n >= capacity()) return -1;
    // setSaveIndex stores the index unchecked and the image may have gone since, so image() tests
    // it here; -1 fails there too.
    const int32_t index = m_saveNumbers[static_cast<std::size_t>(n)];
    return image(index) ? index : -1;
}

int32_t Vxc_ImageIndex::setSaveIndex(int32_t n, int32_t i) {
    if (n < 0 || n >= kMaxSlots) return VXE_DAMAGED;
    if (n >= capacity() && !growTo(n)) return VXE_NOMEM;
    m_saveNumbers[static_cast<std::size_t>(n)] = i;
    return 0;
}

namespace vx {

int32_t CreateImageTable(int32_t capacity) { return g_imageIndex.init(capacity) == 0 ? 0 : 1; }

void FreeImageTable() { g_imageIndex.freeAll(); }

}  // namespace vx
