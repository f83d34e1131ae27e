// Picking: which face of the scene a ray meets first. The walkers go down
// the parts tree from a starting parts, bring the ray into the coordinates
// of every parts they enter (by the inverse of its offset, and of its action
// offset while an action displaces it), skip subtrees and models whose
// bounding box the ray misses, and ask each model for its shape hits. Every
// face hit met on the way goes to the hit list (scene/hit_list.h); the
// nearest comes back with its distance carried back into the coordinates of
// the starting parts.
//
// These routines report nothing; the selection exports (vxeng_api.h) and
// the walking code call them.
#ifndef VX_SCENE_SELECT_H
#define VX_SCENE_SELECT_H

#include <cstdint>

#include "base/vector.h"

class Vxc_Parts;

namespace vx {

// The seven values of a pick result.
struct PickHit {
    int32_t parts = 0;
    int32_t model = 0;
    int32_t shape = 0;
    int32_t face = 0;
    int32_t sub1 = 0;
    int32_t sub2 = 0;
    float distance = 0.0f;
};

// Bounding-box tests of parts subtrees and models (on). Switched off only
// to compare the pruned search with a full one.
extern bool g_pickBoundsTests;

// 1 when the parts takes part in picking under the parts display mode
// (mode 2: only parts whose display switch is on).
bool CountsForPicking(const Vxc_Parts& parts);

// Each returns 0 with the hit, -1 when nothing is hit or the gate refused,
// -2 for a parts index that is no used slot (the hit list then stays as it
// was). Origin and direction are in the coordinates of the starting parts
// (for the Within and Without forms, of the engine's current parts).
//
// The subtree of `parts`.
int32_t PickSelect(int32_t parts, const Vec3& origin, const Vec3& direction, int32_t mask, PickHit& hit);
// The current parts' own model and, when `parts` is a child of it, that
// child's subtree.
int32_t PickSelectWithin(int32_t parts, const Vec3& origin, const Vec3& direction, int32_t mask, PickHit& hit);
// The current parts' own model and every child subtree but that of `parts`.
int32_t PickSelectWithout(int32_t parts, const Vec3& origin, const Vec3& direction, int32_t mask, PickHit& hit);
// The current parts' own model (without shape `shape` when it is `model`)
// and every child subtree; no gate. 0 or -1.
int32_t PickSelectWithoutShape(int32_t model, int32_t shape, const Vec3& origin, const Vec3& direction,
                               int32_t mask, PickHit& hit);
// The sensor boxes of the current parts, the ray untransformed; the hit
// list gets every sensor hit. The nearest sensor's index, or -1.
int32_t PickSensor(const Vec3& origin, const Vec3& direction);

}  // namespace vx

#endif
