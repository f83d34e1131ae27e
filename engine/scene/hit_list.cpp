/*
 * Collects the hits of a ray pick and lets a cursor step through them. Inserting only appends and
 * marks the list unsettled; each reader calls settle() first, which sorts, links and resets the
 * cursor if anything was added. Returned node pointers hold only until the next insert or clear,
 * since the array may move or empty.
 */
#include "scene/hit_list.h"

#include <algorithm>
#include <new>

#include "base/boundary.h"
#include "scene/shape.h"

void Vxc_HitList::clear() {
    m_nodes.clear();  // the room stays for the next pick
    m_settled = true;
    m_cursor = -1;
}

void Vxc_HitList::insert(int32_t parts, int32_t model, int32_t shape, int32_t face, int32_t sub1, int32_t sub2,
                         float distance) {
    if (count() >= kMaxNodes) return;
    try {
        // The neighbour links stay null until settle(), because a growing array would leave them
        // pointing at old memory.
        m_nodes.push_back({parts, model, shape, face, sub1, sub2, distance, nullptr, nullptr});
    } catch (const std::bad_alloc&) {
        vx::SetLastErrorCode(vx::VXE_NOMEM);
        return;
    }
    m_settled = false;
}

void Vxc_HitList::settle() {
    if (m_settled) return;
    // A stable sort gives the order of inserting each node before the first
    // strictly farther one.
    std::stable_sort(m_nodes.begin(), m_nodes.end(),
                     [](const Vxc_HitNode& a, const Vxc_HitNode& b) { return a.distance < b.distance; });
    // Links are made after the sort, which moves node contents between array places.
    const std::size_t n = m_nodes.size();
    for (std::size_t i = 0; i < n; ++i) {
        m_nodes[i].previous = i > 0 ? &m_nodes[i - 1] : nullptr;
        m_nodes[i].next = i + 1 < n ? &m_nodes[i + 1] : nullptr;
    }
    m_cursor = n > 0 ? 0 : -1;
    m_settled = true;
}

const Vxc_HitNode* Vxc_HitList::head() {
    settle();
    return m_nodes.empty() ? nullptr : &m_nodes.front();
}

const Vxc_HitNode* Vxc_HitList::cursor() {
    settle();
    return m_cursor < 0 ? nullptr : &m_nodes[static_cast<std::size_t>(m_cursor)];
}

const Vxc_HitNode* Vxc_HitList::next() {
    settle();
    if (m_nodes.empty()) return nullptr;
    // With 3 nodes, a cursor at 2 wraps to 0.
    m_cursor = m_cursor + 1 < count() ? m_cursor + 1 : 0;
    return &m_nodes[static_cast<std::size_t>(m_cursor)];
}

const Vxc_HitNode* Vxc_HitList::previous() {
    settle();
    if (m_nodes.empty()) return nullptr;
    // With 3 nodes, a cursor at 0 wraps to 2.
    m_cursor = m_cursor > 0 ? m_cursor - 1 : count() - 1;
    return &m_nodes[static_cast<std::size_t>(m_cursor)];
}

namespace vx {

namespace {
void InsertHit(int32_t parts, int32_t model, int32_t shape, int32_t face, int32_t sub1, int32_t sub2,
               float distance) {
    g_hitList.insert(parts, model, shape, face, sub1, sub2, distance);
}
}  // namespace

void LinkHitList() { g_hitListInsert = InsertHit; }

}  // namespace vx
