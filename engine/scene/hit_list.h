// Vxc_HitList - every face hit of the last pick, sorted by distance, with a
// cursor through which the main program steps to objects hidden behind the
// nearest one. One list per process, emptied at the start of every pick and
// filled by the shapes' ray picks (through vx::g_hitListInsert) and the
// sensor pick.
//
// Nodes live in one array that keeps its room from pick to pick, so a pick
// allocates nothing once the array is large enough. A pick may insert
// thousands of hits; they are appended as they come and put in order once,
// when the list is first read: the order is that of inserting each node
// before the first node strictly farther away (equal distances keep the
// order they were found in), and the cursor stands on the nearest node, as
// it would after such inserts.
#ifndef VX_SCENE_HIT_LIST_H
#define VX_SCENE_HIT_LIST_H

#include <cstdint>
#include <vector>

// One hit: for a face, the parts whose model holds the shape, the model,
// the shape, the face object's position in the shape's face array and the
// two sub-indices of the face's own ray pick; for a sensor, the sensor's
// index and zeros. The distance is in the coordinates of the parts that
// shows the model.
struct Vxc_HitNode {
    int32_t parts = 0;
    int32_t model = 0;
    int32_t shape = 0;
    int32_t face = 0;
    int32_t sub1 = 0;
    int32_t sub2 = 0;
    float distance = 0.0f;
    Vxc_HitNode* previous = nullptr;  // nearer neighbour
    Vxc_HitNode* next = nullptr;      // farther neighbour
};

class Vxc_HitList {
public:
    // The count is a 16-bit number: hits past 65535 are not recorded.
    static constexpr int32_t kMaxNodes = 0xFFFF;

    // No node; head and cursor none.
    void clear();
    // Records one hit (not recorded when the list is full or memory is out).
    void insert(int32_t parts, int32_t model, int32_t shape, int32_t face, int32_t sub1, int32_t sub2,
                float distance);
    int32_t count() const { return static_cast<int32_t>(m_nodes.size()); }
    // The nearest node, null for an empty list.
    const Vxc_HitNode* head();
    // The node last reported (the nearest after a pick), null when empty.
    const Vxc_HitNode* cursor();
    // Moves the cursor to the next node (from the last to the head) and
    // returns it; null for an empty list.
    const Vxc_HitNode* next();
    // Moves the cursor to the previous node (from the head to the last).
    const Vxc_HitNode* previous();

private:
    // Puts appended nodes in order and links them.
    void settle();

    std::vector<Vxc_HitNode> m_nodes;
    bool m_settled = true;
    int32_t m_cursor = -1;
};

// The process's hit list.
extern Vxc_HitList& g_hitList;  // never destroyed: its memory goes with the process

namespace vx {

// Points the shapes' hit hook at the hit list (engine start-up).
void LinkHitList();

}  // namespace vx

#endif
