#include "base/draw_list_cache.h"

#include <utility>
#include <vector>

#include "base/gl_context.h"
#include "base/gl_layer.h"
#include "platform/never_destroyed.h"

namespace vx {

uint64_t g_drawListCompiles = 0;
bool g_drawListsEnabled = true;

namespace {

struct DroppedList {
    uint32_t list;
    uint32_t generation;
};
// Lists of dropped caches, deleted by the next DeleteDroppedDrawLists.
std::vector<DroppedList>& Dropped() {
    static NeverDestroyed<std::vector<DroppedList>> dropped;
    return *dropped;
}
// The generation of area 3's context while a frame of it draws the scene.
uint32_t g_frameGeneration = 0;
uint32_t g_frameNumber = 0;

// The context of area 3 is current and its generation, or 0.
uint32_t PerspectiveGeneration() {
    const uint32_t generation = GlAreaGeneration(kPerspectiveArea);
    if (generation != 0 && generation == g_frameGeneration) return generation;
    return generation != 0 && GlMakeAreaCurrent(kPerspectiveArea) ? generation : 0;
}

}  // namespace

bool DrawListCache::replay(uint64_t key) const {
    if (m_list == 0 || key != m_key || gl::ActiveRecorder() || !g_drawListsEnabled) return false;
    if (m_generation != GlAreaGeneration(kPerspectiveArea)) return false;
    gl::CallList(m_list);
    return true;
}

void DrawListCache::record(uint64_t key, void (*draw)(const void*), const void* context) {
    if (gl::ActiveRecorder() || !g_drawListsEnabled) {
        draw(context);  // the list, if any, stays for later frames
        return;
    }
    drop();
    const uint32_t generation = PerspectiveGeneration();
    const GLuint list = generation != 0 ? gl::GenLists(1) : 0;
    if (list == 0) {
        draw(context);
        return;
    }
    gl::NewList(list, GL_COMPILE_AND_EXECUTE);
    draw(context);
    gl::EndList();
    ++g_drawListCompiles;
    m_list = list;
    m_generation = generation;
    m_key = key;
}

void DrawListCache::dropList() {
    if (m_generation == GlAreaGeneration(kPerspectiveArea)) {
        try {
            Dropped().push_back({m_list, m_generation});
        } catch (...) {
            // The name stays allocated in the context: a small leak, no fault.
        }
    }
    m_list = 0;
    m_generation = 0;
    m_key = 0;
}

void DrawListCache::swap(DrawListCache& other) noexcept {
    std::swap(m_list, other.m_list);
    std::swap(m_generation, other.m_generation);
    std::swap(m_key, other.m_key);
}

PerspectiveFrameScope::PerspectiveFrameScope() : m_previous(g_frameGeneration) {
    g_frameGeneration = GlAreaGeneration(kPerspectiveArea);
    ++g_frameNumber;
}

uint32_t PerspectiveFrameNumber() { return g_frameNumber; }

PerspectiveFrameScope::~PerspectiveFrameScope() { g_frameGeneration = m_previous; }

void DeleteDroppedDrawLists() {
    std::vector<DroppedList>& dropped = Dropped();
    if (dropped.empty() || gl::ActiveRecorder()) return;
    const uint32_t generation = GlAreaGeneration(kPerspectiveArea);
    for (const DroppedList& d : dropped)
        if (d.generation == generation) gl::DeleteLists(d.list, 1);
    dropped.clear();
}

}  // namespace vx
