/*
 * Keeps three arrays in step, all indexed by slot and bounded by m_size: the owned parts, their
 * parents and their save numbers. Lookups test the index against m_size and answer null or -1
 * outside it, so an empty table needs no special case. newParts fills a free slot and deleteParts
 * empties slots after clearing what still refers to them, with m_firstFree carrying the lower
 * bound for the search between the two. init has to run first to place the root in slot 0.
 */
#include "scene/parts_index.h"

#include <algorithm>
#include <new>

#include "base/state.h"
#include "base/boundary.h"
#include "scene/parts.h"
#include "scene/slot_table.h"

Vxc_PartsIndex::~Vxc_PartsIndex() { clearArrays(); }

void Vxc_PartsIndex::clearArrays() {
    // Destroy the parts before the arrays, so that a parts' destruction never
    // looks at a half-freed table.
    for (auto& p : m_parts) p.reset();
    m_parts.clear();
    m_parent.clear();
    m_number.clear();
    m_parts.shrink_to_fit();
    m_parent.shrink_to_fit();
    m_number.shrink_to_fit();
    m_size = 0;
    m_firstFree = 0;
}

int32_t Vxc_PartsIndex::init(int32_t capacity) {
    clearArrays();
    resetSpecialSlots();
    // These two are not covered by resetSpecialSlots, so a new table has to reset them itself.
    walkCursor = -1;
    saveCounter = 0;
    // The clamp leaves room for the root and keeps the size within 16 bits: 0 or -5 becomes 1,
    // 70000 becomes 65535.
    std::size_t n = static_cast<std::size_t>(std::clamp(capacity, 1, kMaxSize));
    std::unique_ptr<Vxc_Parts> root;
    try {
        m_parts.resize(n);
        m_parent.assign(n, -1);
        m_number.assign(n, -1);
        // Allocated in the same try as the arrays, so one handler undoes any failure while m_size
        // is still 0.
        root = std::make_unique<Vxc_Parts>();
    } catch (const std::bad_alloc&) {
        clearArrays();
        return vx::SetLastErrorCode(vx::VXE_NOMEM);
    }
    m_size = static_cast<uint16_t>(n);
    root->reset(0);
    root->setName(nullptr);
    m_parts[0] = std::move(root);
    vx::EngineState.currentParts = 0;
    return 0;
}

int32_t Vxc_PartsIndex::freeAll() {
    clearArrays();
    buffer = -1;
    return 0;
}

int32_t Vxc_PartsIndex::grow() {
    return vx::GrowSlotTable(m_size, kGrowthStep, kMaxSize, m_parts, m_parent, int32_t{-1}, m_number);
}

int32_t Vxc_PartsIndex::newParts() {
    int32_t slot = vx::FindFreeSlot(m_parts, m_firstFree, m_size);
    if (slot < 0 && (slot = grow()) < 0) return -1;
    // On failure the slot stays free and m_firstFree is unchanged, so a later call can take it.
    // Slots added by grow() remain.
    std::unique_ptr<Vxc_Parts> p(new (std::nothrow) Vxc_Parts);
    if (!p) {
        vx::SetLastErrorCode(vx::VXE_NOMEM);
        return -1;
    }
    p->setOwnIndex(slot);
    p->setName(nullptr);
    std::size_t s = static_cast<std::size_t>(slot);
    m_parts[s] = std::move(p);
    // The new parts starts detached; linking it to a parent is left to the caller through
    // setParent.
    m_parent[s] = -1;
    m_number[s] = -1;
    // The slot taken was the lowest free one, so nothing below slot + 1 is free. In a full table
    // this equals m_size.
    m_firstFree = slot + 1;
    return slot;
}

void Vxc_PartsIndex::deleteParts(int32_t index) { deleteParts(std::vector<int32_t>{index}); }

void Vxc_PartsIndex::deleteParts(const std::vector<int32_t>& indices) {
    // One flag per slot, so duplicate indices collapse into one and free or out-of-range ones are
    // ignored.
    std::vector<char> gone(m_size, 0);
    bool any = false;
    for (int32_t i : indices) {
        if (at(i)) {
            gone[static_cast<std::size_t>(i)] = 1;
            any = true;
        }
    }
    if (!any) return;
    auto isGone = [&](int32_t t) { return t >= 0 && t < m_size && gone[static_cast<std::size_t>(t)]; };
    // No route, live sensor, copy source, remembered parent or engine
    // selection may point at a freed slot, which a later parts reuses.
    if (isGone(hiddenParent)) hiddenParent = -1;
    if (isGone(vx::EngineState.selectedParts)) vx::EngineState.selectedParts = -1;
    if (isGone(vx::EngineState.currentParts)) {
        vx::EngineState.currentParts = 0;
        vx::EngineState.selectedSensor = -1;  // a position in the gone parts' list
    }
    for (std::size_t i = 0; i < m_parts.size(); ++i) {
        Vxc_Parts* p = m_parts[i].get();
        // Parts about to be destroyed are skipped, since their own references go with them.
        if (!p || gone[i]) continue;
        if (isGone(p->m_copySource)) p->m_copySource = -1;
        // Runs from the last route down, so a removal does not shift routes still to be looked at.
        for (int32_t r = p->routeCount() - 1; r >= 0; --r) {
            if (isGone(p->getRouteTarget(r))) p->removeRouteAt(r);
        }
        for (int32_t s = 0; s < p->sensorCount(); ++s) {
            int32_t t = p->sensorTargetAt(s);
            if (isGone(t)) p->clearSensorTarget(t);
        }
    }
    // Destruction waits until the pass above is finished, so no surviving parts still refers to a
    // slot when it is emptied.
    for (std::size_t i = 0; i < gone.size(); ++i) {
        if (!gone[i]) continue;
        m_parts[i].reset();
        m_parent[i] = -1;
        m_number[i] = -1;
        // With m_firstFree at 9, freeing slots 4 and 7 lowers it to 4.
        m_firstFree = std::min(m_firstFree, static_cast<int32_t>(i));
    }
}

int32_t Vxc_PartsIndex::lastUsedIndex() const {
    for (int32_t i = m_size - 1; i > 0; --i)
        if (m_parts[static_cast<std::size_t>(i)]) return i;
    return -1;
}

void Vxc_PartsIndex::setSaveNumber(int32_t slot, int32_t value) {
    if (slot < 0) return;
    // Grows once, not in a loop: at size 10, slot 12 fits after growth to 15, but slot 20 is
    // dropped by the next test. That test also covers a failed grow().
    if (slot >= m_size) grow();
    if (slot < m_size) m_number[static_cast<std::size_t>(slot)] = value;
}

int32_t Vxc_PartsIndex::saveNumber(int32_t slot) const {
    return slot >= 0 && slot < m_size ? m_number[static_cast<std::size_t>(slot)] : -1;
}

void Vxc_PartsIndex::resetSaveNumbers() {
    std::fill(m_number.begin(), m_number.end(), -1);
    saveCounter = 0;
}

// Forgets the indices only; parts parked in these slots are not destroyed here.
void Vxc_PartsIndex::resetSpecialSlots() {
    buffer = -1;
    hidden = -1;
    hiddenParent = -1;
    backup = -1;
}

Vxc_Parts* Vxc_PartsIndex::at(int32_t index) const {
    return index >= 0 && index < m_size ? m_parts[static_cast<std::size_t>(index)].get() : nullptr;
}

int32_t Vxc_PartsIndex::parent(int32_t index) const {
    return index >= 0 && index < m_size ? m_parent[static_cast<std::size_t>(index)] : -1;
}

void Vxc_PartsIndex::setParent(int32_t index, int32_t parent) {
    // Writes this array alone. The child lists held by the parts are not touched, and the parent
    // value is stored unchecked.
    if (index >= 0 && index < m_size) m_parent[static_cast<std::size_t>(index)] = parent;
}

namespace vx {

int32_t IsPartsIndex(int32_t index) { return g_partsIndex.at(index) ? 1 : 0; }

int32_t CreatePartsTable(int32_t capacity) { return g_partsIndex.init(capacity); }

void FreePartsTable() { g_partsIndex.freeAll(); }

}  // namespace vx
