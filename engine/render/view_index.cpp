// The view rows: current views, registered views and walk paths with their
// keys, path actions, playback by time, undo snapshot and scene-file record.
#include "render/view_index.h"

#include <algorithm>
#include <new>

#include "geometry/handle_frame.h"
#include "render/handle_draw.h"
#include "base/file.h"
#include "platform/cp932.h"
#include "base/boundary.h"

namespace vx {

PartsSaveNumberFn g_partsSaveNumber = nullptr;

int32_t CreateViewIndex(int32_t registeredCapacity) { return g_viewIndex.init(registeredCapacity, 1); }

void FreeViewIndex() { g_viewIndex.freeAll(); }

namespace {

// Name of the current view.
const std::string& CurrentViewName() {
    static const std::string name = Sjis("現在の視点");
    return name;
}

// Fewest bytes a view record takes in a file (an empty name, no markers).
constexpr int32_t kMinViewRecordBytes = 56;
// Bytes of one stored path action: parts number and time.
constexpr int32_t kPathActionBytes = 12;

// Reports and returns the code in one step. It also serves a row at its slot limit and capacities
// out of range, so a caller cannot tell these from a failed allocation.
int32_t NoMemory() { return SetLastErrorCode(VXE_NOMEM); }

}  // namespace
}  // namespace vx

using namespace vx;

Vxc_ViewIndex::~Vxc_ViewIndex() = default;

// ---- rows -------------------------------------------------------------------

int32_t Vxc_ViewIndex::init(int32_t registeredCapacity, int32_t currentCapacity) {
    // Installed before the range check, so the eye lookup is set even when init then fails.
    vx::SetPerspectiveEyeLookup(vx::CurrentPerspectiveEye);
    freeAll();
    if (registeredCapacity < 0 || registeredCapacity > kViewRowMaxSlots || currentCapacity < 1 ||
        currentCapacity > kViewRowMaxSlots)
        return NoMemory();
    try {
        m_registered.resize(static_cast<std::size_t>(registeredCapacity));
        m_current.resize(static_cast<std::size_t>(currentCapacity));
        // Two walk-path slots, both with exists false, so pathCount() is 0 and newLead() can fill
        // rows 2 and 3 before the slots have to grow.
        m_leads.resize(2);
    } catch (const std::bad_alloc&) {
        freeAll();
        return NoMemory();
    }
    if (placeNewView(m_current, 0) < 0) {
        freeAll();
        return NoMemory();
    }
    m_current[0]->setName(CurrentViewName().c_str());
    return 0;
}

// Destroys the views through their owning pointers, so a Vxc_View* obtained from view() or
// currentView() before this call must not be used afterwards. The name cursor is not reset;
// nameTop does that.
void Vxc_ViewIndex::freeAll() {
    m_registered.clear();
    m_current.clear();
    m_leads.clear();
}

// Maps row 2 to slot 0, row 3 to slot 1 and so on. A slot is returned even when it holds no path,
// so callers test exists as well. The pointer goes into m_leads and is invalid once newLead()
// grows that vector.
Vxc_ViewIndex::Lead* Vxc_ViewIndex::lead(int32_t row) {
    if (row < 2 || row - 2 >= static_cast<int32_t>(m_leads.size())) return nullptr;
    return &m_leads[static_cast<std::size_t>(row - 2)];
}

const Vxc_ViewIndex::Lead* Vxc_ViewIndex::lead(int32_t row) const {
    // The non-const overload only reads, and its result leaves here as const again.
    return const_cast<Vxc_ViewIndex*>(this)->lead(row);
}

// A walk-path slot without a key array reports 0, which makes isValid() refuse every column of
// that row.
int32_t Vxc_ViewIndex::capacity(int32_t row) const {
    if (row == 0) return static_cast<int32_t>(m_current.size());
    if (row == 1) return static_cast<int32_t>(m_registered.size());
    const Lead* l = lead(row);
    return l && l->exists ? static_cast<int32_t>(l->keys.size()) : 0;
}

bool Vxc_ViewIndex::isValid(int32_t row, int32_t column) const {
    if (row < 0 || column < 0) return false;
    return column < capacity(row);
}

Vxc_View* Vxc_ViewIndex::view(int32_t row, int32_t column) const {
    if (!isValid(row, column)) return nullptr;
    std::size_t c = static_cast<std::size_t>(column);
    if (row == 0) return m_current[c].get();
    if (row == 1) return m_registered[c].get();
    // lead() cannot be null here: isValid() passed, so capacity() found an existing path with more
    // than `column` key slots.
    return lead(row)->keys[c].get();
}

// Reuses the lowest gap before growing. A full row of 4 with step 3 grows to 7 and gives slot 4,
// the first of the new ones.
int32_t Vxc_ViewIndex::firstEmptySlot(std::vector<ViewPtr>& slots, int32_t step) {
    auto it = std::find(slots.begin(), slots.end(), nullptr);
    if (it != slots.end()) return static_cast<int32_t>(it - slots.begin());
    std::size_t old = slots.size();
    // Growth is cut at the limit: 65534 slots with step 3 become 65535, not 65537. A full row
    // already at 65535 gets grown == old and is refused below.
    std::size_t grown = std::min<std::size_t>(old + static_cast<std::size_t>(step), kViewRowMaxSlots);
    if (grown <= old) return NoMemory();
    try {
        slots.resize(grown);
    } catch (const std::bad_alloc&) {
        return NoMemory();
    }
    return static_cast<int32_t>(old);
}

// The column must already exist in `slots`; there is no range check here. If the allocation fails
// the slot keeps what it had, otherwise the new view replaces and destroys it.
int32_t Vxc_ViewIndex::placeNewView(std::vector<ViewPtr>& slots, int32_t column) {
    Vxc_View* v = new (std::nothrow) Vxc_View();
    if (!v) return NoMemory();
    v->id = column;
    slots[static_cast<std::size_t>(column)].reset(v);
    return column;
}

int32_t Vxc_ViewIndex::newCurrentView() {
    int32_t c = firstEmptySlot(m_current, 1);
    // When the row grew but the view could not be allocated, the added slot simply stays empty and
    // the next call finds it.
    return c < 0 ? c : placeNewView(m_current, c);
}

int32_t Vxc_ViewIndex::newRegisteredView() {
    int32_t c = firstEmptySlot(m_registered, 3);
    return c < 0 ? c : placeNewView(m_registered, c);
}

// Column 0 of row 0 is accepted too. After that currentView() is null until newCurrentView() or a
// load fills the slot again.
int32_t Vxc_ViewIndex::deleteView(int32_t row, int32_t column) {
    if ((row != 0 && row != 1) || !isValid(row, column)) return SetLastErrorCode(VXE_BAD_INDEX);
    (row == 0 ? m_current : m_registered)[static_cast<std::size_t>(column)].reset();
    return 0;
}

// ---- walk paths ----------------------------------------------------------------

int32_t Vxc_ViewIndex::newLead() {
    // With no free slot, `it` is the end and `slot` equals the old size, which is the first slot
    // added by the resize below.
    auto it = std::find_if(m_leads.begin(), m_leads.end(), [](const Lead& l) { return !l.exists; });
    std::size_t slot = static_cast<std::size_t>(it - m_leads.begin());
    try {
        if (it == m_leads.end()) {
            std::size_t grown = std::min<std::size_t>(m_leads.size() + 2, kViewRowMaxSlots);
            if (grown <= m_leads.size()) return NoMemory();
            m_leads.resize(grown);
        }
        // The path is built completely aside and moved in last, so a failed allocation cannot
        // leave a slot marked as existing without its arrays. The move also replaces the action
        // list a deleted path left in the slot.
        Lead fresh;
        fresh.keys.resize(2);
        fresh.actions.resize(2);
        fresh.exists = true;
        m_leads[slot] = std::move(fresh);
    } catch (const std::bad_alloc&) {
        return NoMemory();
    }
    return static_cast<int32_t>(slot) + 2;
}

int32_t Vxc_ViewIndex::deleteLead(int32_t row) {
    Lead* l = lead(row);
    if (!l) return SetLastErrorCode(VXE_BAD_INDEX);
    // Deleting an already free slot counts as success.
    if (!l->exists) return 0;
    // Swapping with a temporary destroys the keys and also gives back the array's memory, which
    // clear() would keep. The action list stays in the slot, but it is out of reach while exists
    // is false.
    std::vector<ViewPtr>().swap(l->keys);
    l->exists = false;
    return 0;
}

int32_t Vxc_ViewIndex::appendKey(int32_t row) {
    Lead* l = lead(row);
    if (!l || !l->exists) return SetLastErrorCode(VXE_BAD_INDEX);
    // Because the keys are packed, the first empty slot is the one right after the last key.
    int32_t c = firstEmptySlot(l->keys, 1);
    return c < 0 ? c : placeNewView(l->keys, c);
}

int32_t Vxc_ViewIndex::insertKey(int32_t row, int32_t column) {
    Lead* l = lead(row);
    if (!l || !l->exists || column < 0) return SetLastErrorCode(VXE_BAD_INDEX);
    // Inside the empty tail the key goes right after the last key.
    column = std::min(column, keyCount(row));
    if (l->keys.size() >= static_cast<std::size_t>(kViewRowMaxSlots)) return NoMemory();
    // The key is allocated before the array grows, so running out of memory at either step leaves
    // the path as it was.
    std::unique_ptr<Vxc_View> added(new (std::nothrow) Vxc_View());
    if (!added) return NoMemory();
    try {
        l->keys.emplace_back();
    } catch (const std::bad_alloc&) {
        return NoMemory();
    }
    // Shifts from the back so that no key is overwritten before it has moved. Inserting at 1 into
    // A, B, C moves C to 3, then B to 2, and leaves slot 1 empty for the new key. Empty tail slots
    // move along as nulls, hence the test before the id is set.
    for (std::size_t i = l->keys.size() - 1; i > static_cast<std::size_t>(column); --i) {
        l->keys[i] = std::move(l->keys[i - 1]);
        if (l->keys[i]) l->keys[i]->id = static_cast<int32_t>(i);
    }
    added->id = column;
    // The key before the column exists because the column was limited to the key count. Its time
    // is copied, not split, so the path gets longer: times 2, 3, 0 with a key inserted at 1 become
    // 2, 2, 3, 0 and pathTime() goes from 5 to 7. insertByTime() overwrites both times to avoid
    // this.
    if (column > 0)
        added->segmentTime = l->keys[static_cast<std::size_t>(column - 1)]->segmentTime;
    else if (l->keys.size() > 1 && l->keys[1])
        added->setName(l->keys[1]->name);
    l->keys[static_cast<std::size_t>(column)] = std::move(added);
    return column;
}

int32_t Vxc_ViewIndex::deleteKey(int32_t row, int32_t column) {
    if (row < 2 || !isValid(row, column)) return SetLastErrorCode(VXE_BAD_INDEX);
    std::vector<ViewPtr>& keys = lead(row)->keys;
    keys[static_cast<std::size_t>(column)].reset();
    // Moves the emptied slot to the end so the keys stay packed: A, empty, C becomes A, C, empty.
    // Deleting key 0 therefore gives the path the name of the key that follows it.
    std::rotate(keys.begin() + column, keys.begin() + column + 1, keys.end());
    return 0;
}

// Since the keys are packed, the result n also means that slots 0 to n - 1 are all occupied. The
// playback methods rely on this and dereference those slots without testing them.
int32_t Vxc_ViewIndex::keyCount(int32_t row) const {
    const Lead* l = lead(row);
    if (!l || !l->exists) return 0;
    return static_cast<int32_t>(std::count_if(l->keys.begin(), l->keys.end(), [](const ViewPtr& v) { return v != nullptr; }));
}

int32_t Vxc_ViewIndex::pathCount() const {
    return static_cast<int32_t>(std::count_if(m_leads.begin(), m_leads.end(), [](const Lead& l) { return l.exists; }));
}

// ---- path actions ---------------------------------------------------------------

int32_t Vxc_ViewIndex::newPathAction(int32_t row) {
    Lead* l = lead(row);
    if (!l || !l->exists) return SetLastErrorCode(VXE_BAD_INDEX);
    auto it = std::find_if(l->actions.begin(), l->actions.end(), [](const PathAction& a) { return a.parts == -1; });
    if (it != l->actions.end()) return static_cast<int32_t>(it - l->actions.begin());
    if (l->actions.size() >= static_cast<std::size_t>(kViewRowMaxSlots)) return NoMemory();
    try {
        l->actions.emplace_back();
    } catch (const std::bad_alloc&) {
        return NoMemory();
    }
    return static_cast<int32_t>(l->actions.size()) - 1;
}

int32_t Vxc_ViewIndex::pathActionCount(int32_t row) const {
    const Lead* l = lead(row);
    if (!l || !l->exists) return SetLastErrorCode(VXE_BAD_INDEX);
    return static_cast<int32_t>(l->actions.size());
}

// The pointer is good only until the action list grows through newPathAction() or the path's slot
// is replaced.
Vxc_ViewIndex::PathAction* Vxc_ViewIndex::pathAction(int32_t row, int32_t column) {
    Lead* l = lead(row);
    if (!l || !l->exists || column < 0 || static_cast<std::size_t>(column) >= l->actions.size()) return nullptr;
    return &l->actions[static_cast<std::size_t>(column)];
}

int32_t Vxc_ViewIndex::setupPathActions(int32_t row) {
    Lead* l = lead(row);
    if (!l || !l->exists) return SetLastErrorCode(VXE_BAD_INDEX);
    // With fewer than two keys the flags are left as they are. Free entries get armed as well,
    // which has no effect because dealWithPathActions() skips them.
    if (keyCount(row) >= 2)
        for (PathAction& a : l->actions) a.armed = 1;
    return 0;
}

int32_t Vxc_ViewIndex::dealWithPathActions(int32_t row, double tau, PartsToggleActionFn toggle) {
    Lead* l = lead(row);
    if (!l || !l->exists) return SetLastErrorCode(VXE_BAD_INDEX);
    // Written as a negated test so that a NaN becomes 0 too.
    if (!(tau > 0.0)) tau = 0.0;
    for (PathAction& a : l->actions) {
        // The test is "due by now", not "crossed since the last call", so a jump in time still
        // fires everything it passed. With times 1, 3 and 5 and tau 3, the first two fire. Due
        // entries fire in list order, not in order of time.
        if (a.time < 0.0 || a.parts == -1 || a.time > tau || !a.armed) continue;
        // Disarming keeps the entry from firing again on the next frame; setupPathActions() arms
        // it for another run. It happens even when `toggle` is null. The callback runs while the
        // list is being walked, so it must not add actions to this path or create or delete paths.
        a.armed = 0;
        if (toggle) toggle(a.parts);
    }
    return 0;
}

// ---- playback by time -----------------------------------------------------------

double Vxc_ViewIndex::pathTime(int32_t row) const {
    const Lead* l = lead(row);
    if (!l || !l->exists) return VXE_BAD_INDEX;
    int32_t n = keyCount(row);
    double total = 0.0;
    for (int32_t i = 0; i + 1 < n; ++i) total += l->keys[static_cast<std::size_t>(i)]->segmentTime;
    return total;
}

// On a negative result `where` is untouched and no error is reported.
int32_t Vxc_ViewIndex::findSegment(int32_t row, double tau, Segment& where) const {
    const Lead* l = lead(row);
    if (!l || !l->exists) return VXE_BAD_INDEX;
    int32_t n = keyCount(row);
    if (n == 0) return VXE_NONE;
    if (!(tau > 0.0)) tau = 0.0;  // negative, or not a number
    auto t = [&](int32_t i) { return l->keys[static_cast<std::size_t>(i)]->segmentTime; };
    int32_t i = 0;
    double end = t(0);
    // `end` is the arrival time at key i + 1. Take times 2, 3, 0: tau 4 passes end 2 and stops at
    // i = 1 with end 5, so local = 4 - (5 - 3) = 2 of length 3. Tau equal to an arrival stays in
    // the earlier segment with local equal to length. Tau 7 runs on to key 2, which sets atEnd,
    // and local is then the 2 past the last arrival. A single key is atEnd for every tau.
    while (end < tau && i < n - 1) {
        ++i;
        end += t(i);
    }
    where.index = i;
    where.atEnd = i == n - 1;
    where.length = t(i);
    where.local = tau - (end - t(i));
    return 0;
}

namespace {

// Eye and direction inside segment i of keys (n of them) at the segment's
// local time.
void SegmentCamera(const std::vector<std::unique_ptr<Vxc_View>>& keys, int32_t n,
                   const Vxc_ViewIndex::Segment& s, Vec3& eye, Vec3& direction, float& fraction) {
    // Must not be called with atEnd set, because key i + 1 is read without a test.
    const std::size_t i = static_cast<std::size_t>(s.index);
    const Vxc_View& a = *keys[i];
    const Vxc_View& b = *keys[i + 1];
    // A segment of practically no duration, or a NaN one, would make the division below
    // meaningless, so the camera stays on the segment's first key.
    if (!(s.length > 1e-7)) {
        eye = a.eye;
        direction = a.direction;
        fraction = 0.0f;
        return;
    }
    fraction = static_cast<float>(s.local / s.length);
    // The curve needs a neighbour on each side of the segment; at the ends of the path the
    // segment's own key stands in. With three keys, segment 0 uses keys 0, 0, 1, 2 and segment 1
    // uses keys 0, 1, 2, 2.
    const Vxc_View& before = *keys[i > 0 ? i - 1 : i];
    const Vxc_View& after = *keys[static_cast<int32_t>(i) + 2 < n ? i + 2 : i + 1];
    eye = CurveInterpolate(before.eye, a.eye, b.eye, after.eye, fraction);
    direction = Vec3Lerp(a.direction, b.direction, fraction);
}

}  // namespace

int32_t Vxc_ViewIndex::viewByTime(int32_t row, double tau, Vxc_View& out) const {
    Segment s;
    int32_t r = findSegment(row, tau, s);
    if (r < 0) return r;
    const std::vector<ViewPtr>& keys = lead(row)->keys;
    int32_t n = keyCount(row);
    // Handled apart because the last key has no key after it to interpolate towards. Both branches
    // leave the name, id and segment time of `out` alone.
    if (s.atEnd) {
        const Vxc_View& last = *keys[static_cast<std::size_t>(n - 1)];
        out.eye = last.eye;
        out.direction = last.direction;
        out.fieldOfView = last.fieldOfView;
        out.roll = last.roll;
        out.distance = last.distance;
        // The last real segment: 1 for three keys, and 0 for a single key, where n - 2 would be
        // -1.
        return std::max(n - 2, 0);
    }
    const Vxc_View& a = *keys[static_cast<std::size_t>(s.index)];
    const Vxc_View& b = *keys[static_cast<std::size_t>(s.index) + 1];
    float f = 0.0f;
    SegmentCamera(keys, n, s, out.eye, out.direction, f);
    out.fieldOfView = a.fieldOfView + (b.fieldOfView - a.fieldOfView) * f;
    out.roll = a.roll + (b.roll - a.roll) * f;
    out.distance = a.distance;
    return s.index;
}

int32_t Vxc_ViewIndex::insertByTime(int32_t row, double tau) {
    Segment s;
    int32_t r = findSegment(row, tau, s);
    if (r < 0) return r;
    if (!(tau > 0.0)) tau = 0.0;
    std::vector<ViewPtr>& keys = lead(row)->keys;
    int32_t n = keyCount(row);
    if (s.atEnd) {
        // Stays valid across appendKey(): growing the array moves the owning pointers, not the
        // views they own.
        Vxc_View* last = keys[static_cast<std::size_t>(n - 1)].get();
        // Taken before the append, since afterwards pathTime() would count the old last key's
        // segment time as well.
        double arrival = pathTime(row);
        int32_t c = appendKey(row);
        if (c < 0) return c;
        Vxc_View* added = keys[static_cast<std::size_t>(c)].get();
        added->eye = last->eye;
        added->direction = last->direction;
        added->fieldOfView = last->fieldOfView;
        added->roll = last->roll;
        added->distance = last->distance;
        added->segmentTime = 0.0;
        // The new key arrives at arrival + (tau - arrival) = tau. Times 2, 3, 0 with tau 7 become
        // 2, 3, 2, 0.
        last->segmentTime = tau - arrival;
        return c;
    }
    Vec3 eye, direction;
    float f = 0.0f;
    // Computed before the insertion, because the segment index, n and the neighbouring keys
    // describe the path without the new key.
    SegmentCamera(keys, n, s, eye, direction, f);
    int32_t c = insertKey(row, s.index + 1);
    if (c < 0) return c;
    Vxc_View* before = keys[static_cast<std::size_t>(s.index)].get();
    Vxc_View* added = keys[static_cast<std::size_t>(c)].get();
    added->eye = eye;
    added->setDirection(direction.x, direction.y, direction.z);
    added->fieldOfView = before->fieldOfView;
    added->roll = before->roll;
    added->distance = before->distance;
    // The two parts add up to the old length, so later keys keep their arrival times. Times 2, 3,
    // 0 with tau 4 become 2, 2, 1, 0 and the total stays 5. This replaces the time that
    // insertKey() copied.
    added->segmentTime = s.length - s.local;
    before->segmentTime = s.local;
    return c;
}

// ---- undo snapshot -----------------------------------------------------------------

int32_t Vxc_ViewIndex::savePath(int32_t row) {
    const Lead* l = lead(row);
    if (!l || !l->exists) return SetLastErrorCode(VXE_BAD_INDEX);
    // Filled aside and swapped in when complete. A failure drops the older snapshot as well, so
    // restorePath() can never bring back a state from before an earlier savePath(). Path actions
    // are not part of the snapshot.
    std::vector<Vxc_View> snapshot;
    try {
        snapshot.reserve(l->keys.size());
        for (const ViewPtr& key : l->keys) {
            if (key) {
                snapshot.push_back(*key);
            } else {
                // A placeholder keeps the slot positions and the array's capacity. restorePath()
                // recognises it by the id alone, so a real key must not carry id -1.
                snapshot.emplace_back();
                snapshot.back().id = -1;
            }
        }
    } catch (const std::bad_alloc&) {
        m_snapshot.clear();
        m_haveSnapshot = false;
        return NoMemory();
    }
    m_snapshot.swap(snapshot);
    m_haveSnapshot = true;
    return 0;
}

int32_t Vxc_ViewIndex::restorePath(int32_t row) {
    if (!m_haveSnapshot) return 0;
    int32_t result = 0;
    // The row that was saved is not remembered; the caller must pass the right one. For a row
    // without a slot nothing is restored, yet the snapshot is still dropped.
    if (Lead* l = lead(row)) {
        std::vector<ViewPtr> keys;
        try {
            keys.resize(m_snapshot.size());
            for (std::size_t i = 0; i < m_snapshot.size(); ++i)
                if (m_snapshot[i].id != -1) keys[i] = std::make_unique<Vxc_View>(m_snapshot[i]);
            // The swap comes after all copies succeeded, so a failed copy leaves the present keys
            // in place. The former keys are destroyed when the local array goes, which ends the
            // life of pointers to them.
            l->keys.swap(keys);
            // Brings back a path deleted since the snapshot. Its leftover actions are replaced by
            // two free entries, as newLead() would give it.
            if (!l->exists) {
                l->exists = true;
                l->actions.assign(2, PathAction{});
            }
        } catch (const std::bad_alloc&) {
            result = NoMemory();
        }
    }
    std::vector<Vxc_View>().swap(m_snapshot);
    m_haveSnapshot = false;
    return result;
}

// ---- name enumeration ------------------------------------------------------------

int32_t Vxc_ViewIndex::nameScan(int32_t kind, const char** name) {
    if (m_nameCursor < 0) m_nameCursor = 0;
    if (kind == 0 || kind == 1) {
        const std::vector<ViewPtr>& row = kind == 0 ? m_current : m_registered;
        // The cursor is one slot number shared by all kinds, so changing kind without nameTop()
        // continues in the middle of the other row. When nothing is found the cursor stays put and
        // a repeated call gives -1 again.
        for (int32_t c = m_nameCursor; c < static_cast<int32_t>(row.size()); ++c) {
            if (!row[static_cast<std::size_t>(c)]) continue;
            m_nameCursor = c + 1;
            // Points at the name held by the view, so it must not be used after that view is
            // deleted or replaced.
            if (name) *name = row[static_cast<std::size_t>(c)]->name;
            return c;
        }
        return VXE_NONE;
    }
    for (int32_t k = m_nameCursor; k < static_cast<int32_t>(m_leads.size()); ++k) {
        const Lead& l = m_leads[static_cast<std::size_t>(k)];
        if (!l.exists) continue;
        m_nameCursor = k + 1;
        if (name) *name = !l.keys.empty() && l.keys[0] ? l.keys[0]->name : nullptr;
        return k + 2;
    }
    return VXE_NONE;
}

int32_t Vxc_ViewIndex::nameTop(int32_t kind, const char** name) {
    m_nameCursor = 0;
    return nameScan(kind, name);
}

int32_t Vxc_ViewIndex::nameNext(int32_t kind, const char** name) { return nameScan(kind, name); }

// ---- scene file -------------------------------------------------------------------

namespace {

int32_t SaveView(const Vxc_View& v, Vxc_File& f, bool v8) { return v8 ? v.saveFileV8(f) : v.saveFile(f); }

}  // namespace

int32_t Vxc_ViewIndex::writeRows(Vxc_File& f, bool v8) const {
    auto occupied = [](const std::vector<ViewPtr>& row) {
        std::vector<const Vxc_View*> views;
        for (const ViewPtr& v : row)
            if (v) views.push_back(v.get());
        return views;
    };
    // Empty slots are not written, so columns are not preserved: registered views in columns 0 and
    // 3 load into an empty table as 0 and 1.
    std::vector<const Vxc_View*> registered = occupied(m_registered);
    f.writeInt32(static_cast<int32_t>(registered.size()));
    // The code from SaveView is dropped here; the caller learns of a failure only through the
    // status returned at the end.
    for (const Vxc_View* v : registered) SaveView(*v, f, v8);

    std::vector<const Vxc_View*> current = occupied(m_current);
    // Below version 7 only the first occupied current view is written.
    if (f.version() < 7 && current.size() > 1) current.resize(1);
    f.writeInt32(static_cast<int32_t>(current.size()));
    for (const Vxc_View* v : current) SaveView(*v, f, v8);

    // Without paths no count is written at all. The first -1 at the end then stands where
    // readRows() expects the path count, and the second is its closing value. With paths, both are
    // read after the path data.
    if (pathCount() > 0) {
        f.writeInt32(pathCount());
        for (const Lead& l : m_leads) {
            if (!l.exists) continue;
            std::vector<const Vxc_View*> keys = occupied(l.keys);
            f.writeInt32(static_cast<int32_t>(keys.size()));
            for (const Vxc_View* v : keys) SaveView(*v, f, v8);
            if (v8) continue;
            int32_t used = static_cast<int32_t>(
                std::count_if(l.actions.begin(), l.actions.end(), [](const PathAction& a) { return a.parts != -1; }));
            f.writeInt32(used);
            for (const PathAction& a : l.actions) {
                if (a.parts == -1) continue;
                f.writeInt32(g_partsSaveNumber ? g_partsSaveNumber(a.parts) : a.parts);
                f.writeDouble(a.time);
            }
        }
    }
    f.writeInt32(-1);
    f.writeInt32(-1);
    return f.status();
}

int32_t Vxc_ViewIndex::saveFile(Vxc_File& f) const {
    f.trace("Vxc_ViewIndex::saveFile1");
    f.beginRecord(9);
    writeRows(f, false);
    f.endRecord(9);
    f.trace("Vxc_ViewIndex::saveFile2");
    return f.status();
}

int32_t Vxc_ViewIndex::saveFileV8(Vxc_File& f) const { return writeRows(f, true); }

int32_t Vxc_ViewIndex::writeCurrent(Vxc_File& f, bool v8) const {
    // The same layout as writeRows() with no registered views and no paths, so readRows() loads it
    // unchanged.
    f.writeInt32(0);
    const Vxc_View* v = currentView();
    f.writeInt32(v ? 1 : 0);
    if (v) SaveView(*v, f, v8);
    f.writeInt32(-1);
    f.writeInt32(-1);
    return f.status();
}

int32_t Vxc_ViewIndex::currentSaveFile(Vxc_File& f) const {
    f.trace("Vxc_ViewIndex::currentSaveFile1");
    f.beginRecord(9);
    writeCurrent(f, false);
    f.endRecord(9);
    f.trace("Vxc_ViewIndex::currentSaveFile2");
    return f.status();
}

int32_t Vxc_ViewIndex::currentSaveFileV8(Vxc_File& f) const { return writeCurrent(f, true); }

namespace {

// A count of nested records read from the file: -2000 unless it is 0 to
// 65535 and that many records of at least minBytes can still follow.
int32_t ReadRecordCount(Vxc_File& f, int32_t& n, int32_t minBytes) {
    int32_t r = f.readObjectCount(n, minBytes);
    if (r < 0) return r;
    if (n > kViewRowMaxSlots) return SetLastErrorCode(VXE_DAMAGED);
    return 0;
}

}  // namespace

int32_t Vxc_ViewIndex::readRows(Vxc_File& f) {
    int32_t n = 0;
    int32_t r = ReadRecordCount(f, n, kMinViewRecordBytes);
    if (r < 0) return r;
    for (int32_t i = 0; i < n; ++i) {
        // Read into a local first, so a damaged view does not leave a half-filled slot in the row.
        Vxc_View read;
        if ((r = read.loadFile(f)) < 0) return r;
        int32_t c = newRegisteredView();
        if (c < 0) return c;
        *m_registered[static_cast<std::size_t>(c)] = read;
        // The copy brought the id from the record; it must match the column the view landed in.
        m_registered[static_cast<std::size_t>(c)]->id = c;
    }

    if ((r = ReadRecordCount(f, n, kMinViewRecordBytes)) < 0) return r;
    for (int32_t i = 0; i < n; ++i) {
        Vxc_View read;
        if ((r = read.loadFile(f)) < 0) return r;
        // Column 0 can be empty after deleteView(), or missing altogether after freeAll(). Each
        // further current view overwrites the one before it, so the last in the file wins.
        if (!currentView()) {
            if (m_current.empty() && firstEmptySlot(m_current, 1) < 0) return VXE_NOMEM;
            if (placeNewView(m_current, 0) < 0) return VXE_NOMEM;
        }
        Vxc_View& current = *m_current[0];
        current = read;
        current.id = 0;
        if (f.version() <= 6) current.setName(CurrentViewName().c_str());
    }

    int32_t paths = 0;
    if ((r = f.readInt32(paths)) < 0) return r;
    // Zero or a negative count means no paths. In that case the value just read was the first of
    // the two closing -1.
    if (paths > 0) {
        // Each walk path holds at least its key count.
        if (paths > kViewRowMaxSlots || static_cast<int64_t>(paths) * 4 > f.fileRemaining())
            return SetLastErrorCode(VXE_DAMAGED);
        for (int32_t p = 0; p < paths; ++p) {
            // The path exists from here on, so an error further down leaves it in the table with
            // the keys read so far.
            int32_t row = newLead();
            if (row < 0) return row;
            int32_t keys = 0;
            if ((r = ReadRecordCount(f, keys, kMinViewRecordBytes)) < 0) return r;
            for (int32_t k = 0; k < keys; ++k) {
                Vxc_View read;
                if ((r = read.loadFile(f)) < 0) return r;
                int32_t c = appendKey(row);
                if (c < 0) return c;
                // Never null: appendKey() has just filled this slot.
                Vxc_View& key = *view(row, c);
                key = read;
                key.id = c;
            }
            if (f.version() < 9) continue;
            int32_t actions = 0;
            if ((r = f.readCount(actions, kPathActionBytes)) < 0) return r;
            if (actions > kViewRowMaxSlots) return SetLastErrorCode(VXE_DAMAGED);
            for (int32_t a = 0; a < actions; ++a) {
                int32_t parts = -1;
                double time = 0.0;
                if ((r = f.readInt32(parts)) < 0 || (r = f.readDouble(time)) < 0) return r;
                int32_t c = newPathAction(row);
                if (c < 0) return c;
                PathAction& entry = *pathAction(row, c);
                // A stored -1 leaves the entry free, and the next action read takes the same
                // entry.
                entry.parts = parts;
                entry.time = time;
                // Loaded actions stay quiet until setupPathActions() arms them.
                entry.armed = 0;
            }
        }
        int32_t reserved = 0;
        if ((r = f.readInt32(reserved)) < 0) return r;
    }
    int32_t reserved = 0;
    return f.readInt32(reserved);
}

int32_t Vxc_ViewIndex::loadFile(Vxc_File& f) {
    f.trace("Vxc_ViewIndex::loadFile1");
    f.syncRecord(1);
    int32_t r = readRows(f);
    // Runs after a failed read too; the error in `r` is passed on only after that.
    f.syncRecord(1);
    f.trace("Vxc_ViewIndex::loadFile2");
    return r < 0 ? r : 0;
}
