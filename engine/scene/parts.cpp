/*
 * Implements a node of the scene's parts tree: its placement, cached bounds, actions, routes,
 * sensors, drawing, copying and file records. Parts refer to each other by index through
 * g_partsIndex, while models, sensors and views are reached through hooks that are tested for null
 * before use. WalkTree carries work over a subtree, with a step on the way down and, where results
 * come from the children, one on the way up. Changes of offset, model or children mark the bounds
 * dirty up to the root. contentFlags(1) must run before checkSensors, and calcOffsetMatrix before
 * collectLines, as the later call uses stored results.
 */
#include "scene/parts.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>
#include <utility>

#include "base/file.h"
#include "platform/cp932.h"
#include "base/gl_layer.h"
#include "base/state.h"
#include "base/boundary.h"
#include "scene/parts_index.h"
#include "scene/parts_walk.h"

using vx::EngineState;
using vx::g_partsSeams;
using vx::PartsAt;
using vx::Vec3;
using vx::WalkTree;

namespace vx {
// CreateModelTable fills in the model hooks. While a hook is not set, the code here leaves out the
// work, returns a neutral value such as 0 or -1 or, when loading, refuses a record that needs it.
PartsSeams g_partsSeams;
}  // namespace vx

namespace {

// setSensor raises each side of a sensor box to at least this value, so a zero or negative size
// still gives a box with some thickness.
constexpr float kMinSensorSize = 0.00001f;
constexpr int32_t kMaxSensors = 65535;  // handed out as a 16-bit count
// Fewest bytes a sensor record takes (name length, centre, size, target,
// kind, two reserved words); bounds a stored sensor count by the file.
constexpr int32_t kMinSensorRecordBytes = 4 + 12 + 12 + 4 + 4 + 8;
// Fewest bytes a parts record can take (save number, name, text, display,
// offset, route count, model, child count, sensor count); bounds a stored
// child count by the size of the file.
constexpr int32_t kMinPartsRecordBytes = 4 + 4 + 4 + 4 + 44 + 4 + 4 + 2 + 4;

// The string is built on the first call and not during static initialization, so the conversion
// does not depend on the order in which source files are initialized. The two functions below work
// the same way.
const std::string& RootName() {
    static const std::string name = vx::Sjis("ルート");
    return name;
}

const std::string& DefaultNamePrefix() {
    static const std::string format = vx::Sjis("パーツ階層 ");
    return format;
}

const std::string& NoWizardName() {
    static const std::string name = vx::Sjis("名称なし");
    return name;
}

}  // namespace

// ---- lifecycle ------------------------------------------------------------------

Vxc_Parts::Vxc_Parts() = default;

Vxc_Parts::~Vxc_Parts() { freeOwned(); }

// The list holds raw pointers owned by this parts. Sensors come from the sensorCreate hook and go
// back through sensorDestroy; clearing the list alone would leak them.
void Vxc_Parts::freeSensors() {
    for (Vxc_Sensor* s : m_sensors)
        if (s && g_partsSeams.sensorDestroy) g_partsSeams.sensorDestroy(s);
    m_sensors.clear();
}

// Nulls the view pointer after destroying the view, so that a second call, as by reset and later
// by the destructor, does not destroy it again. The model and the children are not released here:
// DeletePartsTree gives up the use of the model before the parts is deleted.
void Vxc_Parts::freeOwned() {
    freeSensors();
    if (m_ownView && g_partsSeams.viewDestroy) g_partsSeams.viewDestroy(m_ownView);
    m_ownView = nullptr;
    m_text.clear();
    m_actionOffset.reset();
    m_routes.clear();
    m_worldMatrix.reset();
    m_wizardName.clear();
    m_wizardText.clear();
    m_wizardData.clear();
}

// Puts the parts back to start values under the given index. The model becomes -1 without being
// released, so a parts that is still a user of a model has to go through the modelRelease hook
// first. The bounds start dirty, which makes the first query compute them.
void Vxc_Parts::reset(int32_t ownIndex) {
    freeOwned();
    m_name[0] = 0;
    m_index = ownIndex;
    m_handleControl = kDefaultHandleControl;
    m_layer = 0;
    m_offset.reset();
    m_actionState = vx::kActionStopped;
    m_moved = 0;
    m_startTime = 0.0;
    m_model = -1;
    m_children.clear();
    m_boundsDirty = 1;
    for (Vec3& b : m_bounds) b = {0.0f, 0.0f, 0.0f};
    for (int32_t& w : m_ownViewWords) w = 0;
    m_contentFlags = 0;
    m_wizardId = -1;
    m_copySource = -1;
}

// Null selects a default that depends on the index: parts 0 gets the root name, and parts 7 the
// prefix with the number 7. The index must therefore be set before this call.
void Vxc_Parts::setName(const char* name) {
    if (name) {
        vx::StrCopyBounded(m_name, name, kNameSize - 1);
    } else if (m_index == 0) {
        vx::StrCopyBounded(m_name, RootName().c_str(), kNameSize - 1);
    } else {
        vx::StrCopyNumbered(m_name, DefaultNamePrefix(), m_index, kNameSize - 1);
    }
}

// With -1 the stored value stays and the effective one returns to it. If a sensor hid a parts
// whose stored display is 1, its effective display is 0, and setDisplay(-1) makes it 1 again.
void Vxc_Parts::setDisplay(int32_t value) {
    if (value != -1) m_display = value;
    m_effectiveDisplay = m_display;
}

void Vxc_Parts::setOffset(const Vxc_Offset& offset) {
    m_offset = offset;
    markBoundsDirty();
}

void Vxc_Parts::setModelIndex(int32_t model) {
    m_model = model;
    markBoundsDirty();
}

// Copies the data of the parts alone. Children, model, routes, sensors, action state and wizard
// data are not taken over; copyTree adds the children and the model. When the text cannot be
// allocated, the parts is left reset with the new name, and copyTree then deletes it.
int32_t Vxc_Parts::copyFrom(const Vxc_Parts& source) {
    int32_t from = source.m_index;
    reset(m_index);
    m_copySource = from;
    setName(source.m_name);
    try {
        m_text = source.m_text;
    } catch (const std::bad_alloc&) {
        return vx::SetLastErrorCode(vx::VXE_NOMEM);
    }
    m_display = source.m_display;
    m_effectiveDisplay = source.m_effectiveDisplay;
    m_offset = source.m_offset;
    for (int i = 0; i < 4; ++i) m_bounds[i] = source.m_bounds[i];
    // A failed clone does not fail the copy. The parts then has no own view, and the words keep
    // the zeros from reset.
    if (source.m_ownView && g_partsSeams.viewClone) {
        m_ownView = g_partsSeams.viewClone(source.m_ownView);
        if (m_ownView) std::memcpy(m_ownViewWords, source.m_ownViewWords, sizeof m_ownViewWords);
    }
    m_handleControl = source.m_handleControl;
    m_layer = source.m_layer;
    return 0;
}

// Transfers the data of a parts but not its index, model, children or copy source. load depends on
// this: it sets the root's data aside in a temporary parts and handles the root's model and
// children separately. Plain fields are copied and keep their values in the source, while owned
// data leaves it.
void Vxc_Parts::moveFrom(Vxc_Parts& source) {
    if (&source == this) return;
    std::memcpy(m_name, source.m_name, sizeof m_name);
    m_text = std::move(source.m_text);
    // A moved-from string is valid but its value is unspecified, so the source is cleared
    // explicitly.
    source.m_text.clear();
    m_display = source.m_display;
    m_effectiveDisplay = source.m_effectiveDisplay;
    m_offset = source.m_offset;
    m_actionState = source.m_actionState;
    m_actionOffsetSwitch = source.m_actionOffsetSwitch;
    m_actionOffset = std::move(source.m_actionOffset);
    m_moved = source.m_moved;
    m_routes = std::move(source.m_routes);
    source.m_routes.clear();
    // The current sensors go back through the hook before the list is replaced, because assignment
    // would only drop the raw pointers.
    freeSensors();
    m_sensors = std::move(source.m_sensors);
    source.m_sensors.clear();
    m_startTime = source.m_startTime;
    m_boundsDirty = source.m_boundsDirty;
    for (int i = 0; i < 4; ++i) m_bounds[i] = source.m_bounds[i];
    if (m_ownView && g_partsSeams.viewDestroy) g_partsSeams.viewDestroy(m_ownView);
    // The source gives up its pointer, so the view has one owner and is destroyed once.
    m_ownView = std::exchange(source.m_ownView, nullptr);
    std::memcpy(m_ownViewWords, source.m_ownViewWords, sizeof m_ownViewWords);
    m_contentFlags = source.m_contentFlags;
    m_worldMatrix = std::move(source.m_worldMatrix);
    m_wizardId = source.m_wizardId;
    m_wizardName = std::move(source.m_wizardName);
    source.m_wizardName.clear();
    m_wizardText = std::move(source.m_wizardText);
    source.m_wizardText.clear();
    m_wizardData = std::move(source.m_wizardData);
    source.m_wizardData.clear();
    m_handleControl = source.m_handleControl;
    m_layer = source.m_layer;
}

// Does what can fail first, into locals: the copy of the text and the clone of the view. A return
// with VXE_NOMEM therefore leaves this parts as it was. Model, children, routes, sensors and
// action state are not restored.
int32_t Vxc_Parts::restoreFrom(const Vxc_Parts& backup) {
    if (&backup == this) return 0;
    std::string text;
    Vxc_View* view = nullptr;
    try {
        text = backup.m_text;
    } catch (const std::bad_alloc&) {
        return vx::SetLastErrorCode(vx::VXE_NOMEM);
    }
    if (backup.m_ownView && g_partsSeams.viewClone) {
        view = g_partsSeams.viewClone(backup.m_ownView);
        if (!view) return vx::SetLastErrorCode(vx::VXE_NOMEM);
    }
    std::memcpy(m_name, backup.m_name, sizeof m_name);
    m_text.swap(text);
    m_display = backup.m_display;
    m_effectiveDisplay = backup.m_effectiveDisplay;
    m_offset = backup.m_offset;
    if (m_ownView && g_partsSeams.viewDestroy) g_partsSeams.viewDestroy(m_ownView);
    m_ownView = view;
    std::memcpy(m_ownViewWords, backup.m_ownViewWords, sizeof m_ownViewWords);
    // The backup's words belong to its view. When no view was taken over, they go back to zero.
    if (!view) std::memset(m_ownViewWords, 0, sizeof m_ownViewWords);
    m_handleControl = backup.m_handleControl;
    m_layer = backup.m_layer;
    markBoundsDirty();
    return 0;
}

// ---- hierarchy and caches ---------------------------------------------------------

int32_t Vxc_Parts::addChild(int32_t index) {
    if (childCount() >= kMaxChildren) {
        vx::SetLastErrorCode(vx::VXE_NOMEM);
        return -1;
    }
    // Marking before the insertion does no harm if the insertion fails: the bounds are just
    // computed once more.
    markBoundsDirty();
    try {
        m_children.push_back(index);
    } catch (const std::bad_alloc&) {
        vx::SetLastErrorCode(vx::VXE_NOMEM);
        return -1;
    }
    return childCount() - 1;
}

int32_t Vxc_Parts::removeChild(int32_t index) {
    markBoundsDirty();
    auto it = std::find(m_children.begin(), m_children.end(), index);
    if (it == m_children.end()) return vx::SetLastErrorCode(vx::VXE_BAD_INDEX);
    m_children.erase(it);
    if (m_children.empty()) m_children.shrink_to_fit();
    return 0;
}

// Marks this parts and its ancestors up to the root. The climb must not stop at an ancestor that
// is already dirty, because a parts without content stays dirty while its parent may be clean.
// When such an empty parts receives a child, the clean parent above it still has to be marked.
void Vxc_Parts::markBoundsDirty() {
    m_boundsDirty = 1;
    // At most one step per slot, so a damaged parent array cannot loop.
    int32_t at = m_index;
    for (int32_t steps = g_partsIndex.size(); steps > 0; --steps) {
        Vxc_Parts* p = PartsAt(g_partsIndex.parent(at));
        if (!p) break;
        p->m_boundsDirty = 1;
        at = p->m_index;
    }
}

// Joins the box of the model with the boxes of the children. Entries 2 and 3 of m_bounds hold the
// result in the parts' own space, and entries 0 and 1 hold it after the offset, as the parent
// needs it. On one axis, a model from 0 to 1 and a child from 2 to 3 give 0 to 3 in entries 2 and
// 3. The children must be up to date first, which computeBounds ensures by calling this on the way
// up.
void Vxc_Parts::computeOwnBounds(int32_t flag) {
    int32_t n = 0;
    Vec3 lo{0.0f, 0.0f, 0.0f}, hi{0.0f, 0.0f, 0.0f};
    if (m_model >= 0 && g_partsSeams.modelBounds) {
        Vec3 a, b;
        if (g_partsSeams.modelBounds(m_model, flag, a, b) > 0) {
            lo = a;
            hi = b;
            n = 1;
        }
    }
    for (int32_t c : m_children) {
        const Vxc_Parts* cp = PartsAt(c);
        // A child still dirty after its own computation has no contributor.
        if (!cp || cp->m_boundsDirty) continue;
        const Vec3& a = cp->m_bounds[0];
        const Vec3& b = cp->m_bounds[1];
        // The first contributor replaces the start values instead of being merged with them.
        // Otherwise the zeros would pull the origin into the box, and a single child from 5 to 6
        // would give 0 to 6.
        if (n == 0) {
            lo = a;
            hi = b;
        } else {
            lo = {std::min(lo.x, a.x), std::min(lo.y, a.y), std::min(lo.z, a.z)};
            hi = {std::max(hi.x, b.x), std::max(hi.y, b.y), std::max(hi.z, b.z)};
        }
        ++n;
    }
    m_contributors = n;
    if (n == 0) {
        for (Vec3& b : m_bounds) b = {0.0f, 0.0f, 0.0f};
        // Staying dirty is how a parts without content tells its parent to leave it out, since its
        // zero box would look like a real one at the origin. It also means that an empty parts is
        // computed again at each query.
        m_boundsDirty = 1;
        return;
    }
    m_bounds[2] = lo;
    m_bounds[3] = hi;
    vx::TransformBoxBounds(lo, hi, m_offset.position, m_offset.rotation, m_offset.size, m_bounds[0], m_bounds[1]);
    m_boundsDirty = 0;
}

// Recomputes the top parts even when it is clean. The result counts what contributed to it
// directly: 1 for a model with shapes and 1 for each child with bounds. A parts with such a model
// and two such children returns 3, and 0 means there is no box.
int32_t Vxc_Parts::computeBounds(int32_t flag) {
    // Clean children keep their bounds; dirty ones are computed first.
    WalkTree(
        *this, [](Vxc_Parts& p, std::size_t depth) { return depth == 0 || p.m_boundsDirty != 0; },
        [flag](Vxc_Parts& p, std::size_t) { p.computeOwnBounds(flag); });
    return m_contributors;
}

// Selectors 0 and 1 give the low and high corner after the parts' offset, 2 and 3 the same corners
// before it, and other values a zero vector. The flag has an effect only while the bounds are
// dirty; clean bounds are returned as they were computed earlier.
Vec3 Vxc_Parts::getBoundVector(int32_t selector, int32_t flag) {
    if (m_boundsDirty) computeBounds(flag);
    if (selector < 0 || selector > 3) return {0.0f, 0.0f, 0.0f};
    return m_bounds[selector];
}

// Stores a world matrix in each parts the walk reaches. path holds the matrices from the top down
// to the current depth. They are separate heap objects owned by the parts, so resizing the vector
// leaves the pointers valid.
void Vxc_Parts::calcOffsetMatrix(const vx::Matrix4* parentMatrix) {
    std::vector<const vx::Matrix4*> path;
    WalkTree(*this, [&](Vxc_Parts& p, std::size_t depth) {
        if (!p.m_worldMatrix) {
            p.m_worldMatrix.reset(new (std::nothrow) vx::Matrix4);
            if (!p.m_worldMatrix) {
                vx::SetLastErrorCode(vx::VXE_NOMEM);
                // Returning false keeps the walk out of the children, which would have no parent
                // matrix to build on.
                return false;
            }
        }
        // The parent was entered before this child, so its matrix is finished. The top uses the
        // caller's matrix, or its own offset alone when that is null.
        const vx::Matrix4* parent = depth == 0 ? parentMatrix : path[depth - 1];
        vx::Matrix4 own = p.m_offset.matrix();
        *p.m_worldMatrix = parent ? vx::Matrix4Multiply(own, *parent) : own;
        path.resize(depth + 1);
        path[depth] = p.m_worldMatrix.get();
        return true;
    });
}

// The cast is needed because WalkTree hands out mutable parts; the step itself changes none of
// them. The lines follow the stored world matrices, so calcOffsetMatrix has to run after a change
// of offset. A parts without a stored matrix uses the identity.
void Vxc_Parts::collectLines(std::vector<Vec3>& points) const {
    WalkTree(const_cast<Vxc_Parts&>(*this), [&](Vxc_Parts& p, std::size_t) {
        if (p.m_model >= 0 && g_partsSeams.modelCollectLines)
            g_partsSeams.modelCollectLines(p.m_model, p.m_worldMatrix ? *p.m_worldMatrix : vx::Matrix4Identity(),
                                           points);
        return true;
    });
}

// Keeps a private clone of the view. The clone is made before the old view is destroyed, so a
// failure keeps the old one, and passing in the pointer obtained from getOwnView works too. A null
// view changes nothing.
void Vxc_Parts::setOwnView(const Vxc_View* view, const int32_t words[4]) {
    if (!view || !g_partsSeams.viewClone) return;
    Vxc_View* copy = g_partsSeams.viewClone(view);
    if (!copy) {
        vx::SetLastErrorCode(vx::VXE_NOMEM);
        return;
    }
    if (m_ownView && g_partsSeams.viewDestroy) g_partsSeams.viewDestroy(m_ownView);
    m_ownView = copy;
    for (int i = 0; i < 4; ++i) m_ownViewWords[i] = words ? words[i] : 0;
}

int32_t Vxc_Parts::getOwnView(const Vxc_View** view, int32_t words[4]) const {
    if (!m_ownView) return 0;
    // The caller gets a borrowed pointer. It ends with the next change of this parts' view, or
    // with the parts itself.
    if (view) *view = m_ownView;
    if (words)
        for (int i = 0; i < 4; ++i) words[i] = m_ownViewWords[i];
    return 1;
}

// ---- actions --------------------------------------------------------------------

int32_t Vxc_Parts::actionStatus() const {
    // -1 means that there is no action to report: no model, a model without an action, or no hook
    // to ask.
    if (m_model < 0 || !g_partsSeams.modelHasAction || !g_partsSeams.modelHasAction(m_model)) return -1;
    return m_actionState;
}

// Advances the action of this parts alone: stopped starts forward, forward and back stop, and held
// starts back. Both starts store the engine clock, which draw later passes to the model to compute
// the current offset. The switch is set even when the parts has no action.
void Vxc_Parts::toggleOwnAction() {
    m_actionOffsetSwitch = 1;
    if (m_model < 0 || !g_partsSeams.modelHasAction || !g_partsSeams.modelHasAction(m_model)) return;
    int32_t event = -1;
    switch (m_actionState) {
    case vx::kActionStopped:
        m_actionState = vx::kActionForward;
        m_startTime = vx::g_engineClock;
        event = vx::kEventForwardStart;
        break;
    case vx::kActionForward:
    case vx::kActionBack:
        m_actionState = vx::kActionStopped;
        event = vx::kEventReturnEnd;
        break;
    case vx::kActionHeld:
        m_actionState = vx::kActionBack;
        m_startTime = vx::g_engineClock;
        event = vx::kEventReturnStart;
        break;
    default:
        break;
    }
    if (event >= 0 && g_partsSeams.modelPlayEventSound) g_partsSeams.modelPlayEventSound(m_model, event);
}

void Vxc_Parts::toggleAction() {
    // Route targets are toggled before the parts that leads to them, each
    // parts once: a loop of routes (possible in a damaged file) ends.
    struct Step {
        Vxc_Parts* parts;
        int32_t next;
    };
    std::vector<char> seen(static_cast<std::size_t>(g_partsIndex.size()), 0);
    auto mark = [&](const Vxc_Parts* p) {
        if (p->m_index >= 0 && p->m_index < g_partsIndex.size()) seen[static_cast<std::size_t>(p->m_index)] = 1;
    };
    // next is the route to follow when a parts comes to the top again, so a parts is toggled once
    // its routes are used up. With a route from 1 to 2 and one from 2 to 3, a start at 1 toggles
    // 3, then 2, then 1.
    std::vector<Step> stack{{this, 0}};
    mark(this);
    while (!stack.empty()) {
        Step& s = stack.back();
        if (s.next < s.parts->routeCount()) {
            int32_t t = s.parts->m_routes[static_cast<std::size_t>(s.next++)];
            Vxc_Parts* tp = PartsAt(t);
            // The null test has to come first: it rules out a target index that seen has no entry
            // for.
            if (!tp || seen[static_cast<std::size_t>(t)]) continue;
            // The mark is set on pushing and not on toggling, so a route back to a parts still on
            // the stack is skipped. With routes from 1 to 2 and from 2 to 1, a start at 1 toggles
            // 2, then 1, and ends.
            mark(tp);
            stack.push_back({tp, 0});
        } else {
            Vxc_Parts* p = s.parts;
            stack.pop_back();
            p->toggleOwnAction();
        }
    }
}

void Vxc_Parts::stopAction() {
    WalkTree(*this, [](Vxc_Parts& p, std::size_t) {
        p.m_actionState = vx::kActionStopped;
        p.m_actionOffsetSwitch = 1;
        return true;
    });
}

// ---- routes ---------------------------------------------------------------------

int32_t Vxc_Parts::addRoute(int32_t target) {
    // A target already in the list is not added twice. The result is the route count in each case,
    // so a duplicate and a failed allocation both show as an unchanged count.
    if (std::find(m_routes.begin(), m_routes.end(), target) != m_routes.end()) return routeCount();
    try {
        m_routes.push_back(target);
    } catch (const std::bad_alloc&) {
        vx::SetLastErrorCode(vx::VXE_NOMEM);
    }
    return routeCount();
}

int32_t Vxc_Parts::removeRoute(int32_t target) {
    auto it = std::find(m_routes.begin(), m_routes.end(), target);
    if (it != m_routes.end()) m_routes.erase(it);
    return routeCount();
}

int32_t Vxc_Parts::removeRouteAt(int32_t position) {
    if (position >= 0 && position < routeCount()) m_routes.erase(m_routes.begin() + position);
    return routeCount();
}

int32_t Vxc_Parts::setRouteTarget(int32_t position, int32_t index) {
    if (position >= 0 && position < routeCount()) m_routes[static_cast<std::size_t>(position)] = index;
    return routeCount();
}

int32_t Vxc_Parts::getRouteTarget(int32_t position) const {
    return position >= 0 && position < routeCount() ? m_routes[static_cast<std::size_t>(position)] : -1;
}

// ---- sensors --------------------------------------------------------------------

Vxc_Sensor* Vxc_Parts::sensorAt(int32_t position) const {
    return position >= 0 && position < sensorCount() ? m_sensors[static_cast<std::size_t>(position)] : nullptr;
}

int32_t Vxc_Parts::sensorTargetAt(int32_t position) const {
    Vxc_Sensor* s = sensorAt(position);
    return s && g_partsSeams.sensorTarget ? g_partsSeams.sensorTarget(s) : -1;
}

// Inserts a sensor that has no values yet. There is no return value: addSensor, setSensor and
// readTail compare the sensor count to learn whether the insertion worked.
void Vxc_Parts::insertSensor(int32_t position) {
    position = std::clamp(position, 0, sensorCount());
    Vxc_Sensor* s = nullptr;
    if (sensorCount() < kMaxSensors && g_partsSeams.sensorCreate) s = g_partsSeams.sensorCreate();
    if (!s) {
        vx::SetLastErrorCode(vx::VXE_NOMEM);
        return;
    }
    try {
        m_sensors.insert(m_sensors.begin() + position, s);
    } catch (const std::bad_alloc&) {
        // The list did not take the pointer, so nothing else would destroy this sensor.
        if (g_partsSeams.sensorDestroy) g_partsSeams.sensorDestroy(s);
        vx::SetLastErrorCode(vx::VXE_NOMEM);
    }
}

int32_t Vxc_Parts::setSensor(int32_t position, const char* name, const Vec3& centre, const Vec3& size, int32_t kind,
                             int32_t target) {
    if (position < 0) return 0;
    // A position past the end appends one sensor and fills no gap: with two sensors, position 9
    // becomes position 2. If the insertion fails, the old count is returned and no sensor is
    // changed.
    if (position >= sensorCount()) {
        int32_t before = sensorCount();
        insertSensor(before);
        if (sensorCount() == before) return before;
        position = before;
    }
    Vec3 s{std::max(size.x, kMinSensorSize), std::max(size.y, kMinSensorSize), std::max(size.z, kMinSensorSize)};
    if (g_partsSeams.sensorSet) g_partsSeams.sensorSet(sensorAt(position), name, centre, s, kind, target);
    return sensorCount();
}

int32_t Vxc_Parts::addSensor(int32_t position, const char* name, const Vec3& centre, const Vec3& size, int32_t kind,
                             int32_t target) {
    // The new sensor is the one set: the position is clamped as the
    // insertion clamps it (a position outside the list must not leave an
    // unset sensor behind), and nothing is set when the insertion failed.
    position = std::clamp(position, 0, sensorCount());
    int32_t before = sensorCount();
    insertSensor(position);
    if (sensorCount() == before) return before;
    return setSensor(position, name, centre, size, kind, target);
}

void Vxc_Parts::getSensor(int32_t position, std::string& name, Vec3& centre, Vec3& size, int32_t& kind,
                          int32_t& target) const {
    Vxc_Sensor* s = sensorAt(position);
    if (s && g_partsSeams.sensorGet) g_partsSeams.sensorGet(s, name, centre, size, kind, target);
}

// Returns the number of sensors left, or -1 for a position outside the list. Later sensors move
// down by one, so positions held by a caller have to be looked up again.
int32_t Vxc_Parts::deleteSensor(int32_t position) {
    Vxc_Sensor* s = sensorAt(position);
    if (!s) return -1;
    if (g_partsSeams.sensorDestroy) g_partsSeams.sensorDestroy(s);
    m_sensors.erase(m_sensors.begin() + position);
    if (m_sensors.empty()) m_sensors.shrink_to_fit();
    return sensorCount();
}

int32_t Vxc_Parts::swapSensors(int32_t a, int32_t b) {
    if (!sensorAt(a) || !sensorAt(b)) return -1;
    std::swap(m_sensors[static_cast<std::size_t>(a)], m_sensors[static_cast<std::size_t>(b)]);
    return 0;
}

int32_t Vxc_Parts::clearSensorTarget(int32_t index) {
    if (index < 0 || !g_partsSeams.sensorTarget || !g_partsSeams.sensorSetKind || !g_partsSeams.sensorSetTarget)
        return 0;
    int32_t changed = 0;
    for (Vxc_Sensor* s : m_sensors) {
        if (g_partsSeams.sensorTarget(s) == index) {
            // Setting the target to -1 is not enough, because checkOwnSensors takes -1 as the
            // parts that owns the sensor. Kind 0 is what makes it skip the sensor.
            g_partsSeams.sensorSetKind(s, 0);
            g_partsSeams.sensorSetTarget(s, -1);
            ++changed;
        }
    }
    return changed;
}

// Expects the point in the space of this parts; checkSensors converts it on the way down. Mode 1
// is the reset, which also brings the targets of sensors that are not crossed into a defined
// state.
void Vxc_Parts::checkOwnSensors(const Vec3& point, int32_t mode) {
    const vx::PartsSeams& h = g_partsSeams;
    if (!h.sensorKind || !h.sensorCrossed || !h.sensorTarget || !h.sensorInside || !h.sensorClearInside) return;
    int32_t n = sensorCount();
    for (int32_t i = 0; i < n; ++i) {
        // A reset goes through the list backwards. When several sensors set the display of one
        // target, the first in the list is then applied last and decides.
        Vxc_Sensor* s = m_sensors[static_cast<std::size_t>(mode == 1 ? n - 1 - i : i)];
        int32_t kind = h.sensorKind(s);
        if (kind == 0) continue;
        // This comes before the crossing test and before the inside state is read, so that neither
        // starts from what an earlier check left behind.
        if (mode == 1) h.sensorClearInside(s);
        bool crossed = h.sensorCrossed(s, point) != 0;
        int32_t target = h.sensorTarget(s);
        // A stored target of -1 stands for the parts that owns the sensor. Other values are parts
        // indexes, and one that leads to no parts makes the sensor do nothing.
        Vxc_Parts* t = PartsAt(target == -1 ? m_index : target);
        if (!t) continue;
        int32_t inside = h.sensorInside(s);
        if (crossed) {
            // Kind 1 toggles the target's action on each crossing, in either direction. Kind 2
            // shows the target while the point is inside and hides it outside, and kind 3 does the
            // opposite. Only the effective display changes, so setDisplay(-1) can bring back the
            // stored one.
            if (kind == 1) t->toggleAction();
            else if (kind == 2) t->setEffectiveDisplay(inside ? 1 : 0);
            else if (kind == 3) t->setEffectiveDisplay(inside ? 0 : 1);
        } else if (mode == 1) {
            // Without a crossing, a reset puts the target into its outside state: hidden for kind
            // 2, shown for kind 3. Kind 1 has no such state and does nothing here.
            if (kind == 2) t->setEffectiveDisplay(0);
            else if (kind == 3) t->setEffectiveDisplay(1);
        }
    }
}

void Vxc_Parts::checkSensors(const Vec3& point, int32_t mode) {
    // Uses the flags stored by the last contentFlags(1). A sensor added since then is not noticed
    // until the flags are computed again.
    if (!(m_contentFlags & vx::kContentSensors)) return;
    // A reset starts from every action stopped (once, before any sensor
    // may start one again).
    if (mode == 1)
        if (Vxc_Parts* root = PartsAt(0)) root->stopAction();
    std::vector<Vec3> points;
    WalkTree(*this, [&](Vxc_Parts& p, std::size_t depth) {
        if (!(p.m_contentFlags & vx::kContentSensors)) return false;
        Vec3 local = point;
        // The caller gives the point in the space of the top parts, so conversion starts with its
        // children.
        if (depth > 0) {
            local = p.m_offset.toLocal(points[depth - 1]);
            // The action's offset is undone after the parts' own offset. Sensors thus move along
            // with a parts that its action has displaced.
            if (p.actionStatus() != 0 && p.m_actionOffset) local = p.m_actionOffset->toLocal(local);
        }
        points.resize(depth + 1);
        points[depth] = local;
        p.checkOwnSensors(local, mode);
        return true;
    });
}

// Returns the stored flags unless recompute is exactly 1. A recomputation runs on the way up, so a
// parent joins the fresh flags of its children without looking deeper. A bit set in a parts tells
// that it or something below it has that content, which lets checkSensors skip whole branches.
int32_t Vxc_Parts::contentFlags(int32_t recompute) {
    if (recompute != 1) return m_contentFlags;
    WalkTree(
        *this, [](Vxc_Parts&, std::size_t) { return true; },
        [](Vxc_Parts& p, std::size_t) {
            int32_t w = 0;
            if (p.m_model >= 0 && g_partsSeams.modelContentFlags) w = g_partsSeams.modelContentFlags(p.m_model, 1);
            if (!p.m_routes.empty()) w |= vx::kContentRoutes;
            if (!p.m_sensors.empty()) w |= vx::kContentSensors;
            for (int32_t c : p.m_children)
                if (const Vxc_Parts* cp = PartsAt(c)) w |= cp->m_contentFlags;
            p.m_contentFlags = w;
        });
    return m_contentFlags;
}

// ---- drawing --------------------------------------------------------------------

int32_t Vxc_Parts::draw(int32_t translucent) {
    struct Frame {
        int32_t translucent;
        int32_t running;
        int32_t moved;
        int32_t selected;        // the inside-selection flag was set for it
        int32_t insideBefore;
    };
    // Holds one frame for each depth of the current path. A sibling reuses the entry of the one
    // drawn before it, whose results have already been added to the parent's frame.
    std::vector<Frame> frames;
    int32_t total = 0;
    vx::EngineStateBlock& st = EngineState;
    WalkTree(
        *this,
        [&](Vxc_Parts& p, std::size_t depth) {
            // In display mode 2 a hidden parts is left out together with its children. This
            // happens before PushMatrix, so there is no matrix to pop for it.
            if (p.m_effectiveDisplay == 0 && st.partsDisplayMode == 2) return false;
            // Translucency is handed down: once a parts is drawn translucent, everything below it
            // is too. In display mode 1 a hidden parts starts this itself, even when the caller
            // passed 0.
            int32_t from = depth == 0 ? translucent : frames[depth - 1].translucent;
            Frame f{(from == 1 || (p.m_effectiveDisplay == 0 && st.partsDisplayMode == 1)) ? 1 : 0, 0, 0, 0,
                    st.drawingSelectedParts};
            // The flag covers the selected parts and what lies below it. The frame has already
            // kept the previous value, which the way up puts back.
            if (depth > 0 && p.m_index == st.selectedParts) {
                f.selected = 1;
                st.drawingSelectedParts = 1;
            }
            vx::gl::PushMatrix();
            // The current parts is drawn without its own offset, so it and its children appear in
            // its own space.
            if (p.m_index != st.currentParts) p.m_offset.applyGL();
            if (p.m_model >= 0) {
                // The action is evaluated before the model is drawn, and the old offset is dropped
                // first. If the action ends here or no memory is left, the parts has no action
                // offset until the next evaluation.
                if (p.m_actionOffsetSwitch == 1 && p.m_actionState != vx::kActionStopped) {
                    p.m_actionOffset.reset();
                    if (g_partsSeams.modelEvaluateAction) {
                        std::unique_ptr<Vxc_Offset> o(new (std::nothrow) Vxc_Offset);
                        if (o) {
                            p.m_actionState =
                                g_partsSeams.modelEvaluateAction(p.m_model, p.m_startTime, p.m_actionState, *o);
                            if (p.m_actionState != vx::kActionStopped) {
                                p.m_actionOffset = std::move(o);
                                f.moved = 1;
                                // A held action keeps its offset and counts as moved, but not as
                                // running, since it no longer changes with time.
                                if (p.m_actionState != vx::kActionHeld) ++f.running;
                            }
                        }
                    }
                }
                if (g_partsSeams.modelDraw) g_partsSeams.modelDraw(p.m_model, f.translucent);
            }
            // The frame is stored after the model is drawn and before the children are entered,
            // which read its translucency.
            frames.resize(depth + 1);
            frames[depth] = f;
            return true;
        },
        [&](Vxc_Parts& p, std::size_t depth) {
            Frame f = frames[depth];
            // The moved mark is complete only now, after the children have added theirs. It is
            // therefore set when this parts or one below it is displaced by an action.
            p.m_moved = f.moved;
            vx::gl::PopMatrix();
            if (f.selected) st.drawingSelectedParts = f.insideBefore;
            if (depth == 0) {
                total = f.running;
            } else {
                // The sum climbs level by level: a parts with one running action and two children
                // with one each passes on 3. The top's sum becomes the result of draw, so 0 means
                // no action is in progress.
                frames[depth - 1].running += f.running;
                frames[depth - 1].moved |= f.moved;
            }
        });
    return total;
}

void Vxc_Parts::prepareHandleFrame() {
    // Selectors 2 and 3 give the box before the parts' offset, because the offset is passed to the
    // hook separately and would otherwise count twice.
    Vec3 lo = getBoundVector(2, 0);
    Vec3 hi = getBoundVector(3, 0);
    if (g_partsSeams.calcHandleFrame) g_partsSeams.calcHandleFrame(lo, hi, m_offset);
}

void Vxc_Parts::drawHandles() {
    const vx::EngineStateBlock& st = EngineState;
    // A selected parts shows its own handles and ends the search here. Otherwise the model's shape
    // handles are tried, and then the selected parts among the direct children, so the recursion
    // goes at most one level down.
    if (m_index == st.selectedParts) {
        if (g_partsSeams.drawSelectionHandles) g_partsSeams.drawSelectionHandles();
        return;
    }
    if (m_model >= 0 && st.selectedShape >= 0 && g_partsSeams.modelDrawHandles) g_partsSeams.modelDrawHandles(m_model);
    for (int32_t c : m_children) {
        if (c != st.selectedParts) continue;
        if (Vxc_Parts* cp = PartsAt(c)) cp->drawHandles();
        break;
    }
}

// ---- wizard data ------------------------------------------------------------------

void Vxc_Parts::setWizard(int32_t id, const char* name, const char* text, const char* fileName) {
    m_wizardId = id;
    m_wizardName = name ? name : NoWizardName();
    m_wizardText = text ? text : "";
    // The old data goes first, so each early return below leaves the wizard data empty and not
    // mixed with the new id and name.
    m_wizardData.clear();
    if (!fileName) return;
    Vxc_File f(fileName, "rb");
    if (!f.isOpen()) return;
    int64_t size = f.fileRemaining();
    // readBytes takes a 32-bit length, so a larger file is not read at all.
    if (size <= 0 || size > std::numeric_limits<int32_t>::max()) return;
    std::vector<char> data;
    try {
        data.resize(static_cast<std::size_t>(size));
    } catch (const std::bad_alloc&) {
        vx::SetLastErrorCode(vx::VXE_NOMEM);
        return;
    }
    // The data is taken over only after a complete read; a partly filled buffer is dropped.
    if (f.readBytes(data.data(), static_cast<int32_t>(size)) == 0) m_wizardData.swap(data);
}

void Vxc_Parts::getWizard(int32_t& id, std::string& name, std::string& text, const char* fileName) const {
    id = m_wizardId;
    name = m_wizardName;
    text = m_wizardText;
    if (!fileName) return;
    Vxc_File f(fileName, "wb");
    if (!f.isOpen()) return;
    if (!m_wizardData.empty()) f.writeBytes(m_wizardData.data(), static_cast<int32_t>(m_wizardData.size()));
    f.close();
}

// ---- subtrees -------------------------------------------------------------------

int32_t Vxc_Parts::linkChild(int32_t parent, int32_t child) {
    // Links both directions without marking any bounds, unlike AttachParts. load and copyTree
    // build subtrees with it; load marks the bounds once at the end, directly for the root or
    // through AttachParts.
    Vxc_Parts* p = PartsAt(parent);
    if (!p || !PartsAt(child)) return -1;
    if (p->childCount() >= kMaxChildren) {
        vx::SetLastErrorCode(vx::VXE_NOMEM);
        return -1;
    }
    try {
        p->m_children.push_back(child);
    } catch (const std::bad_alloc&) {
        vx::SetLastErrorCode(vx::VXE_NOMEM);
        return -1;
    }
    g_partsIndex.setParent(child, parent);
    return child;
}

namespace vx {

// Expects a child that has no parent yet, because an older parent's child list is not changed
// here. The child list is extended first, so a refused insertion leaves the parent entry alone.
int32_t AttachParts(int32_t parent, int32_t child) {
    Vxc_Parts* p = PartsAt(parent);
    Vxc_Parts* c = PartsAt(child);
    if (!p || !c) return SetLastErrorCode(VXE_BAD_INDEX);
    if (p->addChild(child) < 0) return -1;
    g_partsIndex.setParent(child, parent);
    // Runs after setParent, so that the climb goes through the new parent.
    c->markBoundsDirty();
    return child;
}

// Takes a parts out of its parent's list and clears the parent entry; the parts and its subtree
// stay alive. A parts without a parent is left as it is.
void DetachParts(int32_t index) {
    Vxc_Parts* p = PartsAt(g_partsIndex.parent(index));
    if (!p) return;
    p->removeChild(index);
    g_partsIndex.setParent(index, -1);
}

void DeletePartsTree(int32_t top) {
    Vxc_Parts* t = PartsAt(top);
    if (!t) return;
    // Detaching comes first, so the parent no longer lists an index that is about to be freed.
    DetachParts(top);
    // The indexes are collected before anything is deleted, because the walk needs the child lists
    // of parts that are still alive.
    std::vector<int32_t> doomed;
    WalkTree(*t, [&](Vxc_Parts& p, std::size_t) {
        doomed.push_back(p.ownIndex());
        return true;
    });
    for (int32_t i : doomed) {
        Vxc_Parts* p = PartsAt(i);
        // The model is released while the parts still exists, since ReleaseModel looks it up to
        // clear its model index. A model whose last user goes away is deleted with it.
        if (p->modelIndex() >= 0 && g_partsSeams.modelRelease) g_partsSeams.modelRelease(p->modelIndex(), i);
    }
    // These three entries remember parts by index. Left alone, they would point to whatever parts
    // takes the freed slot next.
    for (auto& special : {&g_partsIndex.buffer, &g_partsIndex.hidden, &g_partsIndex.backup})
        if (std::find(doomed.begin(), doomed.end(), *special) != doomed.end()) *special = -1;
    g_partsIndex.deleteParts(doomed);
}

}  // namespace vx

// Copies a subtree and returns the index of its top, which has no link to a parent yet. The mode
// goes to the modelForCopy hook and decides whether models are shared or duplicated. On failure,
// the parts and models made so far are removed again.
int32_t Vxc_Parts::copyTree(int32_t source, int32_t mode) {
    auto copyOne = [mode](const Vxc_Parts& src) -> int32_t {
        int32_t n = g_partsIndex.newParts();
        if (n < 0) return -1;
        Vxc_Parts* c = PartsAt(n);
        if (c->copyFrom(src) != 0) {
            g_partsIndex.deleteParts(n);
            return -1;
        }
        if (src.m_model >= 0 && g_partsSeams.modelForCopy) {
            int32_t m = g_partsSeams.modelForCopy(src.m_model, n, mode);
            if (m < 0) {
                // The copy's model index is still -1 here and it has no children, so deleting the
                // parts alone is enough.
                g_partsIndex.deleteParts(n);
                return -1;
            }
            // Assigned directly because modelForCopy has already recorded the copy as a user of
            // the model.
            c->m_model = m;
        }
        return n;
    };

    Vxc_Parts* src = PartsAt(source);
    if (!src) return vx::SetLastErrorCode(vx::VXE_BAD_INDEX);
    int32_t top = copyOne(*src);
    if (top < 0) return -1;
    struct Step {
        const Vxc_Parts* source;
        int32_t copy;
        int32_t next;
    };
    // Each step pairs a source parts with its copy, and next is the child to copy when the step is
    // on top again. Children are linked in source order, so the copy keeps that order.
    std::vector<Step> stack{{src, top, 0}};
    while (!stack.empty()) {
        Step& s = stack.back();
        if (s.next >= s.source->childCount()) {
            stack.pop_back();
            continue;
        }
        const Vxc_Parts* child = PartsAt(s.source->child(s.next++));
        if (!child) continue;
        int32_t c = copyOne(*child);
        if (c < 0 || linkChild(s.copy, c) < 0) {
            // This child was copied but could not be linked, so deleting the top would not reach
            // it and it has to be removed by itself.
            if (c >= 0) vx::DeletePartsTree(c);
            vx::DeletePartsTree(top);
            return -1;
        }
        stack.push_back({child, c, 0});
    }
    return top;
}

// ---- scene file -----------------------------------------------------------------

struct PartsFileIo {
    // Fields up to the child count, opening the record.
    static void writeHead(const Vxc_Parts& p, Vxc_File& f, bool v8) {
        // A record is nested: the head is written before the children and the tail after them, so
        // the child records lie inside the parent's. readHead and readTail take the fields in the
        // same order, and a change on one side needs the matching change on the other.
        f.trace("Vxc_Parts::saveFile1");
        if (!v8) f.beginRecord(9);
        f.writeInt32(g_partsIndex.saveNumber(p.m_index));
        f.writeString(p.m_name);
        f.writeString(p.m_text);
        f.writeInt32(p.m_display);
        if (v8)
            p.m_offset.saveFileV8(f);
        else
            p.m_offset.saveFile(f);
        // Routes go out as save numbers; targets outside the saved
        // subtree have none and are left out.
        std::vector<int32_t> targets;
        // Routes to parts 5, 9 and 12 with save numbers 2, -1 and 4 are written as the count 2
        // followed by 2 and 4.
        for (int32_t t : p.m_routes)
            if (int32_t n = g_partsIndex.saveNumber(t); n != -1) targets.push_back(n);
        f.writeInt32(static_cast<int32_t>(targets.size()));
        if (!targets.empty()) f.writeInt32s(targets.data(), static_cast<int32_t>(targets.size()));
        if (p.m_model >= 0 && g_partsSeams.modelSave) {
            g_partsSeams.modelSave(p.m_model, f, v8 ? 1 : 0);
        } else if (v8) {
            f.writeInt32(-1);
        } else {
            f.trace("Vxc_Parts::saveFile1_special");
            f.beginRecord(9);
            f.writeInt32(-1);
            f.endRecord(9);
            f.trace("Vxc_Parts::saveFile2_special");
        }
        f.writeUInt16(static_cast<uint16_t>(p.childCount()));
    }

    // Fields after the children, closing the record.
    static void writeTail(const Vxc_Parts& p, Vxc_File& f, bool v8) {
        f.writeInt32(p.sensorCount());
        for (const Vxc_Sensor* s : p.m_sensors)
            if (g_partsSeams.sensorSave) g_partsSeams.sensorSave(s, f, v8 ? 1 : 0);
        if (v8) {
            // The reader takes these four values as no wizard, unchanged handle control, layer 0
            // and the reserved word.
            for (int i = 0; i < 4; ++i) f.writeInt32(-1);
        } else {
            f.writeInt32(p.m_wizardId);
            // Name, text and data follow only for an id above 0. The reader applies the same test,
            // so both sides agree on where the handle control begins.
            if (p.m_wizardId > 0) {
                f.writeString(p.m_wizardName);
                f.writeString(p.m_wizardText);
                f.writeInt32(static_cast<int32_t>(p.m_wizardData.size()));
                if (!p.m_wizardData.empty())
                    f.writeBytes(p.m_wizardData.data(), static_cast<int32_t>(p.m_wizardData.size()));
            }
            f.writeInt32(p.m_handleControl);
            f.writeInt32(p.m_layer);
            f.writeInt32(-1);
            f.endRecord(9);
        }
        f.trace("Vxc_Parts::saveFile2");
        ++g_partsIndex.saveCounter;
    }

    static int32_t save(const Vxc_Parts& top, Vxc_File& f, bool v8) {
        // Writing the head on the way down and the tail on the way up produces the nesting. The
        // cast is there for WalkTree alone, as both functions take the parts as const.
        WalkTree(
            const_cast<Vxc_Parts&>(top),
            [&](Vxc_Parts& p, std::size_t) {
                writeHead(p, f, v8);
                return true;
            },
            [&](Vxc_Parts& p, std::size_t) { writeTail(p, f, v8); });
        return f.status();
    }

    // A failed read: the stream's hard failure (-12 at the end of the file,
    // -2000 for a damaged count or text), else -2000 (the record ended
    // before its fields did).
    static int32_t failed(Vxc_File& f) { return f.status() < 0 ? f.status() : vx::VXE_DAMAGED; }

    // Reads the fields up to the child count into p.
    static int32_t readHead(Vxc_File& f, Vxc_Parts& p, int32_t& childCount) {
        f.trace("Vxc_Parts::loadFile1");
        f.syncRecord(1);
        int32_t number = -1;
        if (f.readInt32(number) != 0) return failed(f);
        // Maps the number in the file to the index the parts has now, which may differ. Routes are
        // stored as such numbers.
        g_partsIndex.setSaveNumber(number, p.m_index);

        char name[Vxc_Parts::kNameSize];
        std::string text;
        int32_t display = 1;
        if (f.readString(name, Vxc_Parts::kNameSize) != 0) return failed(f);
        if (f.readString(text, std::numeric_limits<int32_t>::max()) != 0) return failed(f);
        if (f.readInt32(display) != 0) return failed(f);
        std::memcpy(p.m_name, name, sizeof name);
        p.m_text.swap(text);
        p.m_display = p.m_effectiveDisplay = display;

        if (p.m_offset.loadFile(f) != 0) return failed(f);
        int32_t fileUnit = f.fileUnit(), unit = EngineState.unit;
        if (f.convertUnits() && fileUnit >= 0 && fileUnit < vx::kUnitCount && unit >= 0 && unit < vx::kUnitCount) {
            // If one unit in the file is 100 cm and one in the engine is 1 cm, the factor is 100
            // and a position of 2 becomes 200. Only the position of the offset is scaled.
            float factor = vx::UnitCentimetres[fileUnit] / vx::UnitCentimetres[unit];
            p.m_offset.position = p.m_offset.position * factor;
        }

        if (f.version() <= 3) {
            // Versions up to 3 have three words here in place of the route list. They are read to
            // reach the next field and then dropped.
            int32_t dropped[3];
            if (f.readInt32s(dropped, 3) != 0) return failed(f);
        } else {
            int32_t k = 0;
            if (f.readCount(k, 4) != 0) return failed(f);
            std::vector<int32_t> routes(static_cast<std::size_t>(k));
            if (k > 0 && f.readInt32s(routes.data(), k) != 0) return failed(f);
            // These are still the save numbers from the file. A target may belong to a record that
            // has not been read yet, so it cannot be looked up here.
            p.m_routes.swap(routes);
        }

        int32_t model = -1;
        if (g_partsSeams.modelLoad) {
            model = g_partsSeams.modelLoad(f, p.m_index);
            // -1 is the normal result for a parts without a model, so only values below it are
            // failures.
            if (model < -1) return model == vx::VXE_DAMAGED || f.status() == 0 ? vx::VXE_DAMAGED : f.status();
        } else {
            // Without models only the empty model record can be read.
            f.syncRecord(1);
            if (f.readInt32(model) != 0) return failed(f);
            f.syncRecord(1);
            if (model != -1) return vx::VXE_DAMAGED;
        }
        p.m_model = model;

        uint16_t n = 0;
        if (f.readUInt16(n) != 0) return failed(f);
        // Each child needs at least 74 bytes, so a count of 100 is refused when fewer than 7400
        // bytes are left. This stops a damaged count before any parts are made for it.
        if (int64_t{n} * kMinPartsRecordBytes > f.fileRemaining()) return vx::VXE_DAMAGED;
        childCount = n;
        return 0;
    }

    // Reads the fields after the children and closes the record. Fields
    // from the wizard id on that a short record lacks keep their defaults.
    static int32_t readTail(Vxc_File& f, Vxc_Parts& p) {
        int32_t n = 0;
        if (f.readInt32(n) != 0) return failed(f);
        if (n > 0) {
            // Each sensor takes at least 44 bytes, so a count of 10 needs 440 bytes left in the
            // file. The product is formed in 64 bits, so that a large count cannot overflow it.
            if (n > kMaxSensors || int64_t{n} * kMinSensorRecordBytes > f.fileRemaining() ||
                !g_partsSeams.sensorCreate ||
                !g_partsSeams.sensorLoad)
                return vx::VXE_DAMAGED;
            for (int32_t i = 0; i < n; ++i) {
                p.insertSensor(p.sensorCount());
                // insertSensor reports failure only through an unchanged count, and without this
                // test the next line would load into an older sensor or an empty list.
                if (p.sensorCount() != i + 1) return vx::VXE_NOMEM;
                if (g_partsSeams.sensorLoad(p.m_sensors.back(), f) != 0) return failed(f);
            }
        }

        int32_t rc = readWizardAndSwitches(f, p);
        if (rc != 0) return rc;
        f.syncRecord(1);
        f.trace("Vxc_Parts::loadFile2");
        ++g_partsIndex.saveCounter;
        return 0;
    }

    static int32_t readWizardAndSwitches(Vxc_File& f, Vxc_Parts& p) {
        // A soft end of the record (status still 0) means an older record.
        auto soft = [&f](int32_t r) { return r != 0 && f.status() == 0; };
        int32_t id = -1;
        int32_t r = f.readInt32(id);
        if (soft(r)) return 0;
        if (r != 0) return failed(f);
        if (id > 0) {
            std::string name, text;
            int32_t size = 0;
            if (f.readString(name, std::numeric_limits<int32_t>::max()) != 0 ||
                f.readString(text, std::numeric_limits<int32_t>::max()) != 0 || f.readCount(size, 1) != 0)
                return failed(f);
            // The wizard fields are read into locals and taken over together, so a failure halfway
            // leaves the parts' wizard data as it was.
            std::vector<char> data(static_cast<std::size_t>(size));
            if (size > 0 && f.readBytes(data.data(), size) != 0) return failed(f);
            p.m_wizardId = id;
            p.m_wizardName.swap(name);
            p.m_wizardText.swap(text);
            p.m_wizardData.swap(data);
        }
        int32_t handle = -1, layer = 0, reserved = 0;
        r = f.readInt32(handle);
        if (soft(r)) return 0;
        if (r != 0) return failed(f);
        // A negative value means that none was stored, and the default handle control stays.
        if (handle >= 0) p.m_handleControl = handle;
        r = f.readInt32(layer);
        if (soft(r)) return 0;
        if (r != 0) return failed(f);
        p.m_layer = layer == 1 ? 1 : 0;
        r = f.readInt32(reserved);
        if (r != 0 && !soft(r)) return failed(f);
        return 0;
    }

    // Reads a subtree and returns the index of its top. With parent -1 the record replaces the
    // root's own data, and its children are added behind those the root has already. Otherwise a
    // new parts is filled and joined to the parent only after the whole subtree has been read, so
    // a failed load never shows up below the parent.
    static int32_t load(Vxc_File& f, int32_t parent) {
        const bool intoRoot = parent == -1;
        if (!intoRoot && !PartsAt(parent)) return vx::SetLastErrorCode(vx::VXE_BAD_INDEX);
        int32_t top = intoRoot ? 0 : g_partsIndex.newParts();
        Vxc_Parts* topParts = PartsAt(top);
        if (!topParts) return intoRoot ? vx::SetLastErrorCode(vx::VXE_BAD_INDEX) : vx::VXE_NOMEM;
        const int32_t childrenBefore = topParts->childCount();
        const int32_t modelBefore = topParts->m_model;
        // The root's own data are replaced by the record; kept aside until
        // the whole subtree has been read.
        Vxc_Parts rootBefore;
        if (intoRoot) rootBefore.moveFrom(*topParts);

        // Everything read so far hangs below `top`; a failure removes it.
        auto undo = [&](int32_t code) {
            if (intoRoot) {
                // Children are removed from the end until the old count is reached. With 3
                // children before and 5 now, the last two go and the first three stay.
                while (topParts->childCount() > childrenBefore)
                    vx::DeletePartsTree(topParts->child(topParts->childCount() - 1));
                // The test against modelBefore matters when the failure came before the model was
                // read: the root then still has its old model, which must not be released.
                if (topParts->m_model >= 0 && topParts->m_model != modelBefore && g_partsSeams.modelRelease)
                    g_partsSeams.modelRelease(topParts->m_model, 0);
                // moveFrom does not carry the model index, so it is put back separately.
                topParts->m_model = modelBefore;
                topParts->moveFrom(rootBefore);
                topParts->markBoundsDirty();
            } else {
                vx::DeletePartsTree(top);
            }
            return code;
        };

        struct Step {
            int32_t index;
            int32_t left;
        };
        int32_t count = 0;
        int32_t rc = readHead(f, *topParts, count);
        if (rc != 0) return undo(rc);
        // left counts the child records still to be read for a parts. Its tail follows the last of
        // them, so readTail runs when the count reaches 0, which matches the order in which save
        // writes.
        std::vector<Step> stack{{top, count}};
        while (!stack.empty()) {
            Step& s = stack.back();
            if (s.left > 0) {
                --s.left;
                int32_t owner = s.index;
                int32_t c = g_partsIndex.newParts();
                if (c < 0) return undo(vx::VXE_NOMEM);
                if (Vxc_Parts::linkChild(owner, c) < 0) {
                    // The new parts could not be linked, so undo would not reach it through the
                    // tree.
                    g_partsIndex.deleteParts(c);
                    return undo(vx::VXE_NOMEM);
                }
                rc = readHead(f, *PartsAt(c), count);
                if (rc != 0) return undo(rc);
                stack.push_back({c, count});
            } else {
                rc = readTail(f, *PartsAt(s.index));
                if (rc != 0) return undo(rc);
                stack.pop_back();
            }
        }
        if (intoRoot) {
            // linkChild did not mark any bounds, so the root is marked here once for all the new
            // children.
            topParts->markBoundsDirty();
        } else if (vx::AttachParts(parent, top) < 0) {
            return undo(vx::VXE_NOMEM);
        }
        return top;
    }
};

int32_t Vxc_Parts::saveFile(Vxc_File& f) const { return PartsFileIo::save(*this, f, false); }

int32_t Vxc_Parts::saveFileV8(Vxc_File& f) const { return PartsFileIo::save(*this, f, true); }

int32_t Vxc_Parts::loadFile(Vxc_File& f, int32_t parent) { return PartsFileIo::load(f, parent); }
