// Depth-first walks over a parts subtree on an explicit stack.
#ifndef VX_SCENE_PARTS_WALK_H
#define VX_SCENE_PARTS_WALK_H

#include <cstddef>
#include <utility>
#include <vector>

#include "scene/parts.h"
#include "scene/parts_index.h"

namespace vx {

// Depth-first walk of a subtree without recursion. enter(parts, depth) runs
// before the children and answers whether to visit them (false also skips
// the leave); leave(parts, depth) runs after them. Children are looked up in
// the parts table; slots that are free are passed over.
template <class Enter, class Leave>
void WalkTree(Vxc_Parts& top, Enter&& enter, Leave&& leave) {
    struct Step {
        Vxc_Parts* parts;
        int32_t next;
    };
    if (!enter(top, std::size_t{0})) return;
    std::vector<Step> stack;
    stack.push_back({&top, 0});
    while (!stack.empty()) {
        Step& s = stack.back();
        if (s.next < s.parts->childCount()) {
            Vxc_Parts* c = PartsAt(s.parts->child(s.next++));
            if (c && enter(*c, stack.size())) stack.push_back({c, 0});
        } else {
            Vxc_Parts* p = s.parts;
            stack.pop_back();
            leave(*p, stack.size());
        }
    }
}

template <class Enter>
void WalkTree(Vxc_Parts& top, Enter&& enter) {
    WalkTree(top, std::forward<Enter>(enter), [](Vxc_Parts&, std::size_t) {});
}

}  // namespace vx

#endif
