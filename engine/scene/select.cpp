#include "scene/select.h"

#include <string>
#include <vector>

#include "geometry/intersect.h"
#include "geometry/matrix.h"
#include "base/state.h"
#include "scene/hit_list.h"
#include "scene/model.h"
#include "scene/model_index.h"
#include "geometry/offset.h"
#include "scene/parts.h"
#include "scene/parts_index.h"
#include "platform/never_destroyed.h"

namespace vx {

bool g_pickBoundsTests = true;

namespace {

// Which children of the starting parts are searched.
enum class Children { All, Only, AllBut };

struct Result {
    bool hit = false;
    PickHit value;
};

// One parts entered by the walker: the ray in its coordinates, the factors
// that carry a distance back into its parent's coordinates, the next child
// to look at and its result so far.
struct Frame {
    int32_t index;
    Vec3 origin, direction;
    float actionFactor;  // 0: no action offset passed
    float offsetFactor;
    std::size_t nextChild;
    Result result;
};

// The walker's stack, kept from pick to pick; never destroyed.
std::vector<Frame>& Stack() {
    static NeverDestroyed<std::vector<Frame>> stack;
    return *stack;
}

// The ray of the parent brought into the object's coordinates by the
// inverse of `offset`; the factor that carries a distance in the object's
// coordinates back (the new direction normalised, times the size).
float IntoOffset(const Vxc_Offset& offset, Vec3& origin, Vec3& direction) {
    const Matrix3 back = Matrix3Transpose(MakeRotationMatrix(offset.rotation));
    const Vec3 o = Vec3RotateByMatrix(origin - offset.position, back);
    const Vec3 d = Vec3RotateByMatrix(direction, back);
    const Vec3& s = offset.size;
    origin = {o.x / s.x, o.y / s.y, o.z / s.z};
    direction = {d.x / s.x, d.y / s.y, d.z / s.z};
    return Vec3Length(Vec3Scale(Vec3Normalized(direction), s));
}

bool HitsBox(const Vec3& origin, const Vec3& direction, const Vec3& lo, const Vec3& hi) {
    float distance = 0.0f;
    return RayHitBox(origin, direction, lo, hi, distance) != 0;
}

// Step 1 of the walker: the parts' own model.
void PickOwnModel(Vxc_Parts& parts, const Vec3& origin, const Vec3& direction, int32_t mask, int32_t skipModel,
                  int32_t skipShape, Result& result) {
    const int32_t m = parts.modelIndex();
    Vxc_Model* model = ModelAt(m);
    if (!model || model->shapeCount() < 1) return;
    if (mask != 0 && (model->contentFlags(0) & mask) == 0) return;
    if (g_pickBoundsTests && parts.movedByAction() == 0 &&
        !HitsBox(origin, direction, model->getBoundVector(0, 0), model->getBoundVector(1, 0)))
        return;
    PickHit h;
    h.parts = parts.ownIndex();
    h.model = m;
    if (model->pick(origin, direction, mask, h.parts, m == skipModel ? skipShape : -1, h.shape, h.face, h.sub1,
                    h.sub2, h.distance)) {
        result.hit = true;
        result.value = h;
    }
}

// Pushes the frame of a child when the ray may meet its subtree.
bool EnterChild(const Frame& parent, Vxc_Parts& child) {
    if (!CountsForPicking(child)) return false;
    Frame f{child.ownIndex(), parent.origin, parent.direction, 0.0f, 1.0f, 0, {}};
    const Vxc_Offset* action = child.actionOffset();
    if (child.actionState() != kActionStopped && action) {
        f.offsetFactor = IntoOffset(child.offset(), f.origin, f.direction);
        f.actionFactor = IntoOffset(*action, f.origin, f.direction);
    } else {
        if (g_pickBoundsTests && child.movedByAction() == 0 &&
            !HitsBox(parent.origin, parent.direction, child.getBoundVector(0, 0), child.getBoundVector(1, 0)))
            return false;
        f.offsetFactor = IntoOffset(child.offset(), f.origin, f.direction);
    }
    PickOwnModel(child, f.origin, f.direction, 0, -1, -1, f.result);
    Stack().push_back(f);
    return true;
}

// The walker from `start`: its own model with the mask (skipping one shape
// of one model), then the chosen children, each subtree searched whole
// without the mask.
bool PickFrom(Vxc_Parts& start, const Vec3& origin, const Vec3& direction, int32_t mask, Children which,
              int32_t special, int32_t skipModel, int32_t skipShape, PickHit& hit) {
    std::vector<Frame>& stack = Stack();
    stack.clear();
    stack.push_back({start.ownIndex(), origin, direction, 0.0f, 1.0f, 0, {}});
    PickOwnModel(start, origin, direction, mask, skipModel, skipShape, stack.back().result);
    while (true) {
        Frame& top = stack.back();
        Vxc_Parts* p = PartsAt(top.index);
        bool entered = false;
        while (p && !entered && top.nextChild < p->children().size()) {
            const int32_t c = p->child(static_cast<int32_t>(top.nextChild++));
            if (stack.size() == 1) {
                if (which == Children::Only && c != special) continue;
                if (which == Children::AllBut && c == special) continue;
            }
            if (Vxc_Parts* cp = PartsAt(c)) entered = EnterChild(top, *cp);  // may move `top`
        }
        if (entered) continue;
        Frame done = stack.back();
        stack.pop_back();
        if (stack.empty()) {
            if (done.result.hit) hit = done.result.value;
            return done.result.hit;
        }
        if (!done.result.hit) continue;
        // The distance back through the transforms passed, the action
        // offset first.
        float distance = done.result.value.distance;
        if (done.actionFactor != 0.0f) distance *= done.actionFactor;
        distance *= done.offsetFactor;
        Result& r = stack.back().result;
        if (!r.hit || distance < r.value.distance) {
            r.hit = true;
            r.value = done.result.value;
            r.value.distance = distance;
        }
    }
}

// The gate of the three gated forms: the parts checked, the hit list
// emptied, the parts' visibility and content flags tested.
int32_t Gate(int32_t parts, int32_t mask) {
    Vxc_Parts* p = PartsAt(parts);
    if (!p) return -2;
    g_hitList.clear();
    if (!CountsForPicking(*p)) return -1;
    if (mask != 0 && (p->contentFlags(0) & mask) == 0) return -1;
    return 0;
}

int32_t PickCurrent(Children which, int32_t special, int32_t mask, int32_t skipModel, int32_t skipShape,
                    const Vec3& origin, const Vec3& direction, PickHit& hit) {
    Vxc_Parts* current = PartsAt(EngineState.currentParts);
    if (!current) return -1;
    return PickFrom(*current, origin, direction, mask, which, special, skipModel, skipShape, hit) ? 0 : -1;
}

}  // namespace

bool CountsForPicking(const Vxc_Parts& parts) {
    return EngineState.partsDisplayMode != 2 || parts.effectiveDisplay() == 1;
}

int32_t PickSelect(int32_t parts, const Vec3& origin, const Vec3& direction, int32_t mask, PickHit& hit) {
    if (int32_t code = Gate(parts, mask)) return code;
    return PickFrom(*PartsAt(parts), origin, direction, mask, Children::All, -1, -1, -1, hit) ? 0 : -1;
}

int32_t PickSelectWithin(int32_t parts, const Vec3& origin, const Vec3& direction, int32_t mask, PickHit& hit) {
    if (int32_t code = Gate(parts, mask)) return code;
    return PickCurrent(Children::Only, parts, mask, -1, -1, origin, direction, hit);
}

int32_t PickSelectWithout(int32_t parts, const Vec3& origin, const Vec3& direction, int32_t mask, PickHit& hit) {
    if (int32_t code = Gate(parts, mask)) return code;
    return PickCurrent(Children::AllBut, parts, mask, -1, -1, origin, direction, hit);
}

int32_t PickSelectWithoutShape(int32_t model, int32_t shape, const Vec3& origin, const Vec3& direction,
                               int32_t mask, PickHit& hit) {
    g_hitList.clear();
    return PickCurrent(Children::All, -1, mask, model, shape, origin, direction, hit);
}

int32_t PickSensor(const Vec3& origin, const Vec3& direction) {
    g_hitList.clear();
    Vxc_Parts* current = PartsAt(EngineState.currentParts);
    if (!current || !g_partsSeams.sensorGet) return -1;
    int32_t best = -1;
    float bestDistance = 0.0f;
    std::string name;
    for (int32_t i = 0; i < current->sensorCount(); ++i) {
        const Vxc_Sensor* s = current->sensorAt(i);
        if (!s) continue;
        Vec3 centre{}, size{};
        int32_t kind = 0, target = -1;
        g_partsSeams.sensorGet(s, name, centre, size, kind, target);
        const Vec3 half = size * 0.5f;
        float distance = 0.0f;
        if (!RayHitBox(origin, direction, centre - half, centre + half, distance)) continue;
        g_hitList.insert(i, 0, 0, 0, 0, 0, distance);
        if (best < 0 || distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    return best;
}

}  // namespace vx
