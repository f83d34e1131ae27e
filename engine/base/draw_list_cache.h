// One display list in the perspective area's context that keeps a drawing
// (a shape's faces) between changes, so that a frame replays it instead of
// issuing every polygon again.
//
// The owner describes what the list shows by a key (a hash of the drawing's
// inputs) and asks `replay` each frame: the list is called when it was made
// for the same key in the current context of area 3. Otherwise the owner
// draws through `record`, which compiles the drawing into a list while it
// executes. Lists of a context that went away are forgotten; lists dropped
// by their owners are deleted at the next frame of area 3, never while
// another area's context is current. No lists are made while the recording
// back end is installed: tests see the drawing's own calls.
#ifndef VX_RENDER_DRAW_LIST_CACHE_H
#define VX_RENDER_DRAW_LIST_CACHE_H

#include <cstdint>

namespace vx {

class DrawListCache {
public:
    DrawListCache() = default;
    ~DrawListCache() { drop(); }
    DrawListCache(const DrawListCache&) = delete;
    DrawListCache& operator=(const DrawListCache&) = delete;

    // Calls the list when it holds the drawing for `key`; false otherwise.
    bool replay(uint64_t key) const;
    // Draws through `draw(context)`, compiling it into a list for `key`
    // when a list can be had (otherwise it just draws).
    void record(uint64_t key, void (*draw)(const void* context), const void* context);
    // Forgets the list (deleted at the next frame of area 3).
    void drop() {
        if (m_list != 0) {
            dropList();
            return;
        }
        m_generation = 0;
        m_key = 0;
    }
    void swap(DrawListCache& other) noexcept;

    bool holdsList() const { return m_list != 0; }

private:
    void dropList();

    uint32_t m_list = 0;
    uint32_t m_generation = 0;
    uint64_t m_key = 0;
};

// Deletes the lists dropped since the last call; area 3's context is
// current (the start of its frame).
void DeleteDroppedDrawLists();

// While one lives, area 3's context is current (its frame draws the scene):
// lists are made without asking the window system which context is current.
// Each one counts a frame (PerspectiveFrameNumber).
class PerspectiveFrameScope {
public:
    PerspectiveFrameScope();
    ~PerspectiveFrameScope();
    PerspectiveFrameScope(const PerspectiveFrameScope&) = delete;
    PerspectiveFrameScope& operator=(const PerspectiveFrameScope&) = delete;

private:
    uint32_t m_previous;
};
// The number of the perspective frame drawing now or drawn last.
uint32_t PerspectiveFrameNumber();

// Lists are made and replayed while this is on (the default); off, every
// drawing is issued call by call (tests and benchmarks compare the two).
extern bool g_drawListsEnabled;

// Lists compiled so far (tests and benchmarks check that a warm frame makes
// none).
extern uint64_t g_drawListCompiles;

// Key helpers: mixes a value into a running hash.
inline uint64_t HashMix(uint64_t h, uint64_t v) {
    h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
    return h * 0xFF51AFD7ED558CCDull;
}

}  // namespace vx

#endif
