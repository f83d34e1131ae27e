// Vxc_ViewIndex - the engine's one table of cameras, kept in rows:
//   row 0      the current views; column 0 is the camera of the perspective
//              window that drawing, walking and the camera moves work on;
//   row 1      the registered views (named viewpoints);
//   row k + 2  walk path k: its keys (views whose segment time is the
//              duration of the segment to the next key) and its path actions
//              (a parts index, an armed flag and a time on the path).
// Keys of a path are packed at the front of its key array; the name of a
// path is the name of its key 0. Slot counts are 16-bit: a row never grows
// past 65535 slots (the growth is refused with -16).
#ifndef VX_RENDER_VIEW_INDEX_H
#define VX_RENDER_VIEW_INDEX_H

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <vector>

#include "render/view.h"

class Vxc_File;
class Vxc_VrmlFile;

namespace vx {

// Most slots of one row (the counts are 16-bit).
inline constexpr int32_t kViewRowMaxSlots = 0xFFFF;

// The save number the parts writer gave a parts entry in the file being
// written (-1 when it has none). Without a hook the parts index is written.
using PartsSaveNumberFn = int32_t (*)(int32_t partsIndex);
extern PartsSaveNumberFn g_partsSaveNumber;

// Starts or stops the action of a parts entry (the click toggle).
using PartsToggleActionFn = void (*)(int32_t partsIndex);

}  // namespace vx

class Vxc_ViewIndex {
public:
    // One entry of a walk path's action list.
    struct PathAction {
        int32_t parts = -1;  // -1: free entry
        int32_t armed = 0;   // 1 while it may still fire
        double time = 0.0;   // on the path's timeline
    };

    // Where a time falls on a walk path (see findSegment).
    struct Segment {
        int32_t index = 0;    // segment i: from key i to key i + 1
        bool atEnd = false;   // at or beyond the last key's arrival
        double local = 0.0;   // time since key i
        double length = 0.0;  // the segment's time t_i
    };

    Vxc_ViewIndex() = default;
    ~Vxc_ViewIndex();
    Vxc_ViewIndex(const Vxc_ViewIndex&) = delete;
    Vxc_ViewIndex& operator=(const Vxc_ViewIndex&) = delete;

    // Empties the table, then makes row 0 with the current view
    // "現在の視点" (id 0) and currentCapacity - 1 empty slots, row 1 with
    // registeredCapacity empty slots and two free walk-path slots. 0, or -16
    // (reported, table emptied) when memory runs out or a capacity is not
    // 1..65535 (0 for the registered row).
    int32_t init(int32_t registeredCapacity, int32_t currentCapacity);
    // Releases every view, key and action list; no walk path is left. The
    // snapshot stays.
    void freeAll();

    // True for a slot that exists (it may be empty): row 0 and 1 within their
    // capacity, row r >= 2 a walk path with a key array and the column within
    // its key capacity.
    bool isValid(int32_t row, int32_t column) const;
    // The view in a slot, or null (empty or invalid slot).
    Vxc_View* view(int32_t row, int32_t column) const;
    // The current view (row 0, column 0), or null.
    Vxc_View* currentView() const { return view(0, 0); }

    // A default view with id = column in the first empty slot of row 0 (the
    // row grows by 1) or row 1 (grows by 3); its column, or -16.
    int32_t newCurrentView();
    int32_t newRegisteredView();
    // Releases a view of row 0 or 1; nothing moves. 0, or -2 for an invalid
    // slot.
    int32_t deleteView(int32_t row, int32_t column);

    // A walk path in the first free walk-path slot (the slots grow by 2),
    // with two empty key slots and two free action entries; its row, or -16.
    int32_t newLead();
    // Releases a walk path's keys and key array; its slot becomes free. 0;
    // -2 for a row that is not a walk-path slot.
    int32_t deleteLead(int32_t row);
    // A default key (id = column) in the first empty key slot, the array
    // growing by 1; its column, or -2 / -16.
    int32_t appendKey(int32_t row);
    // A default key at `column`: the array grows by 1, keys from the column
    // on move up and take their new column as id. At column 0 the new key
    // takes the name of the key now in column 1 (the path keeps its name),
    // elsewhere the segment time of the key before it. A column past the
    // last key puts the new key right after it, so the keys stay packed.
    // Returns the new key's column, or -2 / -16.
    int32_t insertKey(int32_t row, int32_t column);
    // Releases a key; the keys after it move down one place, the capacity
    // stays. 0, or -2.
    int32_t deleteKey(int32_t row, int32_t column);
    // Occupied key slots of a walk path (0 for a row that is none).
    int32_t keyCount(int32_t row) const;
    // Walk-path slots with a key array.
    int32_t pathCount() const;
    // True when `row` holds a walk path (it may have no keys).
    bool isLead(int32_t row) const {
        const Lead* l = lead(row);
        return l && l->exists;
    }
    // Number of walk-path slots.
    int32_t leadSlots() const { return static_cast<int32_t>(m_leads.size()); }
    // Slots of a row (its capacity), 0 for a row that does not exist.
    int32_t capacity(int32_t row) const;

    // Path actions. newPathAction takes the first free entry (the list grows
    // by 1); its column or -2 / -16. The others need an existing entry.
    int32_t newPathAction(int32_t row);
    int32_t pathActionCount(int32_t row) const;  // entries, free ones included; -2
    PathAction* pathAction(int32_t row, int32_t column);  // null when none
    // Arms every entry when the path has two keys or more.
    int32_t setupPathActions(int32_t row);
    // Fires every armed entry whose time (not negative) is at or before tau
    // (a negative tau counts as 0): disarms it and toggles its parts' action.
    int32_t dealWithPathActions(int32_t row, double tau, vx::PartsToggleActionFn toggle);

    // Timeline of a walk path: the sum of the segment times of all keys but
    // the last (0 with fewer than two keys, -2 for no walk path).
    double pathTime(int32_t row) const;
    // Where tau falls among a path's keys (tau < 0 counts as 0): -2 for no
    // walk path, -1 for a path without keys, else 0 and `where` filled.
    int32_t findSegment(int32_t row, double tau, Segment& where) const;
    // The camera that playback shows at tau: eye on the smooth curve through
    // the keys, direction, field of view and roll linear between the two
    // keys of the segment, the distance of the segment's first key. At or
    // beyond the last key's arrival: the last key. Fills eye, direction,
    // fieldOfView, roll and distance of `out`; returns the segment index
    // (n - 2 beyond the end, 0 for a single key), -1 for a path without keys,
    // -2 for no walk path.
    int32_t viewByTime(int32_t row, double tau, Vxc_View& out) const;
    // A new key that reproduces the camera at tau, placed so that every later
    // key keeps its arrival time: inside segment i after key i (which keeps
    // the part of its time before tau); at or past the end appended, the last
    // key's time stretched to reach tau. Returns the new key's column, -1 for
    // a path without keys, -2 / -16.
    int32_t insertByTime(int32_t row, double tau);

    // Undo snapshot of one walk path. savePath copies every key slot (an
    // empty one as a default record with id -1); restorePath gives the
    // walk path at `row` (row >= 2) the saved keys, then drops the snapshot.
    int32_t savePath(int32_t row);
    int32_t restorePath(int32_t row);
    int32_t snapshotCount() const { return static_cast<int32_t>(m_snapshot.size()); }
    bool hasSnapshot() const { return m_haveSnapshot; }

    // Name enumeration for kind 0 (current views), 1 (registered views) or
    // any other value (walk paths): nameTop starts at the first slot, nameNext
    // goes on from the shared cursor. The column (for walk paths the row) of
    // the next occupied entry and its name (a walk path's key 0 name, null
    // when key 0 is empty), or -1 when none is left.
    int32_t nameTop(int32_t kind, const char** name);
    int32_t nameNext(int32_t kind, const char** name);

    // Scene file: a level-9 record with the registered views, the current
    // views, the walk paths with their keys and path actions, and two
    // reserved -1. 0 or the stream's code.
    int32_t saveFile(Vxc_File& file) const;
    // VRML Viewpoints: the current view and the registered views, or the
    // current view alone.
    void writeVrml(Vxc_VrmlFile& file) const;
    void writeVrmlCurrent(Vxc_VrmlFile& file) const;
    // Version-8 stream: the same without record markers and path actions.
    int32_t saveFileV8(Vxc_File& file) const;
    // Parts files: only the current view.
    int32_t currentSaveFile(Vxc_File& file) const;
    int32_t currentSaveFileV8(Vxc_File& file) const;
    // Reads either form into the table (registered views and walk paths are
    // added, current views read into column 0). A damaged record (counts
    // that cannot be in the file or do not fit 16 bits, a damaged view)
    // gives a negative code; what was read before stays.
    int32_t loadFile(Vxc_File& file);

    // The "#VIEW" blocks of the ray-tracing renderer's files: every occupied
    // current view, then every occupied registered view, in column order
    // (writeRayText, writeRayBinary), or the current view alone under the
    // name "現在の視点" (the ...Current forms, for a parts subtree).
    void writeRayText(std::ostream& out, int32_t width, int32_t height) const;
    void writeRayTextCurrent(std::ostream& out, int32_t width, int32_t height) const;
    void writeRayBinary(Vxc_File& file, int32_t width, int32_t height) const;
    void writeRayBinaryCurrent(Vxc_File& file, int32_t width, int32_t height) const;
    // Occupied slots of the current and registered rows.
    int32_t countViews() const;

private:
    using ViewPtr = std::unique_ptr<Vxc_View>;
    struct Lead {
        bool exists = false;        // has a key array
        std::vector<ViewPtr> keys;  // the key array
        std::vector<PathAction> actions;
    };

    Lead* lead(int32_t row);
    const Lead* lead(int32_t row) const;
    // First empty slot of a row of views, growing it by `step`; -16 when it
    // cannot grow.
    static int32_t firstEmptySlot(std::vector<ViewPtr>& slots, int32_t step);
    // A default view with id = column placed in an empty slot; -16.
    static int32_t placeNewView(std::vector<ViewPtr>& slots, int32_t column);
    // The rows as saveFile and saveFileV8 write them (v8: plain view records,
    // no path actions).
    int32_t writeRows(Vxc_File& file, bool v8) const;
    int32_t writeCurrent(Vxc_File& file, bool v8) const;
    int32_t readRows(Vxc_File& file);
    int32_t nameScan(int32_t kind, const char** name);

    int32_t m_nameCursor = 0;
    std::vector<Vxc_View> m_snapshot;
    bool m_haveSnapshot = false;
    std::vector<ViewPtr> m_registered;
    std::vector<ViewPtr> m_current;
    std::vector<Lead> m_leads;
};

namespace vx {

// The engine's view rows.
extern Vxc_ViewIndex& g_viewIndex;  // never destroyed: its memory goes with the process

// Start-up step: the view rows with `registeredCapacity` registered-view
// slots and the current view; 0, or nonzero after reporting -16.
int32_t CreateViewIndex(int32_t registeredCapacity);
// Shut-down step.
void FreeViewIndex();

}  // namespace vx

#endif
