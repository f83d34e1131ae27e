// Vxc_Parts - one node of the scene hierarchy: a named, placed group that
// can show one model (a set of shapes) and holds child parts, known by its
// slot in the parts table (parts_index.h). It also carries what the
// walk-through needs: the running state of its model's action, action
// routes, proximity sensors, the display state that sensors switch, and
// cached bounds and matrices.
//
// Every walk over a subtree (drawing, bounds, matrices, sensors, content
// flags, saving, loading, copying, deleting) runs on an explicit stack, so
// the depth of a hierarchy is bounded by the table, never by the call stack.
//
// Models, sensors, the own view and the selection handles belong to other
// classes; the node reaches them through the narrow hooks of
// vx::PartsSeams, which their owners fill in. An empty hook means the
// feature is absent: no model drawn, no sensor kept, and so on.
#ifndef VX_SCENE_PARTS_H
#define VX_SCENE_PARTS_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "geometry/matrix.h"
#include "base/block_pool.h"
#include "base/vector.h"
#include "scene/engine_clock.h"
#include "geometry/offset.h"

class Vxc_File;
class Vxc_Sensor;
class Vxc_View;
class Vxc_VrmlFile;

namespace vx {

// Content-flag bits of parts and models.
enum : int32_t {
    kContentAttributeText = 0x01,
    kContentAttribute = 0x02,
    kContentAction = 0x04,
    kContentInline = 0x08,
    kContentAnchor = 0x10,
    kContentRoutes = 0x20,
    kContentSensors = 0x40,
};

// Action states of a parts.
enum : int32_t {
    kActionStopped = 0,
    kActionForward = 1,
    kActionHeld = 2,
    kActionBack = 3,
};

// Event sounds of an action.
enum : int32_t {
    kEventForwardStart = 0,
    kEventForwardEnd = 1,
    kEventReturnStart = 2,
    kEventReturnEnd = 3,
};

// What a parts needs of the classes around it.
struct PartsSeams {
    // ---- the model a parts shows (by model index) ----
    // Draws the model's shapes in the current matrix.
    void (*modelDraw)(int32_t model, int32_t translucent) = nullptr;
    // Number of shapes; with at least one, the model's bounds in min/max.
    int32_t (*modelBounds)(int32_t model, int32_t flag, Vec3& min, Vec3& max) = nullptr;
    // 1 when the model has an action.
    int32_t (*modelHasAction)(int32_t model) = nullptr;
    // Evaluates the action for a drawing: fills `offset`, applies it to the
    // current matrix and returns the new state.
    int32_t (*modelEvaluateAction)(int32_t model, double startTime, int32_t state, Vxc_Offset& offset) = nullptr;
    void (*modelPlayEventSound)(int32_t model, int32_t event) = nullptr;
    // The model's content-flag word (recomputed with 1).
    int32_t (*modelContentFlags)(int32_t model, int32_t recompute) = nullptr;
    // Draws the handles of the selected shape.
    void (*modelDrawHandles)(int32_t model) = nullptr;
    // Appends the outline points of the model's shapes moved by `world`.
    void (*modelCollectLines)(int32_t model, const Matrix4& world, std::vector<Vec3>& points) = nullptr;
    // Writes the model's record (v8 != 0: the version-8 form).
    int32_t (*modelSave)(int32_t model, Vxc_File& file, int32_t v8) = nullptr;
    // Reads a model record for the parts and makes the parts show it: the
    // model index, -1 for none, -2000 for a damaged record.
    int32_t (*modelLoad)(Vxc_File& file, int32_t parts) = nullptr;
    // The parts stops showing the model (deleting it when it was the last user).
    void (*modelRelease)(int32_t model, int32_t parts) = nullptr;
    // The model a copy of the parts shows: the same one (another user) or a
    // new deep copy, by copy mode; -1 on failure.
    int32_t (*modelForCopy)(int32_t model, int32_t copyParts, int32_t mode) = nullptr;

    // ---- proximity sensors ----
    Vxc_Sensor* (*sensorCreate)() = nullptr;  // with its defaults; null on failure
    void (*sensorDestroy)(Vxc_Sensor* sensor) = nullptr;
    void (*sensorSet)(Vxc_Sensor* sensor, const char* name, const Vec3& centre, const Vec3& size, int32_t kind,
                      int32_t target) = nullptr;
    void (*sensorGet)(const Vxc_Sensor* sensor, std::string& name, Vec3& centre, Vec3& size, int32_t& kind,
                      int32_t& target) = nullptr;
    int32_t (*sensorKind)(const Vxc_Sensor* sensor) = nullptr;
    void (*sensorSetKind)(Vxc_Sensor* sensor, int32_t kind) = nullptr;
    int32_t (*sensorTarget)(const Vxc_Sensor* sensor) = nullptr;
    void (*sensorSetTarget)(Vxc_Sensor* sensor, int32_t target) = nullptr;
    int32_t (*sensorInside)(const Vxc_Sensor* sensor) = nullptr;
    void (*sensorClearInside)(Vxc_Sensor* sensor) = nullptr;
    // 1 when the point crossed the box since the last check (flips the inside flag).
    int32_t (*sensorCrossed)(Vxc_Sensor* sensor, const Vec3& point) = nullptr;
    int32_t (*sensorSave)(const Vxc_Sensor* sensor, Vxc_File& file, int32_t v8) = nullptr;
    int32_t (*sensorLoad)(Vxc_Sensor* sensor, Vxc_File& file) = nullptr;

    // ---- the own view ----
    Vxc_View* (*viewClone)(const Vxc_View* view) = nullptr;  // null on failure
    void (*viewDestroy)(Vxc_View* view) = nullptr;

    // ---- selection handles ----
    void (*calcHandleFrame)(const Vec3& innerMin, const Vec3& innerMax, const Vxc_Offset& offset) = nullptr;
    void (*drawSelectionHandles)() = nullptr;
};

extern PartsSeams g_partsSeams;

}  // namespace vx

// A scene's parts come and go by the thousand: kept in the block pool.
class Vxc_Parts : public vx::PooledObject {
public:
    static constexpr int32_t kNameSize = 32;          // the name field
    static constexpr int32_t kMaxChildren = 65535;     // 16-bit child count
    static constexpr int32_t kDefaultHandleControl = 0x777;

    Vxc_Parts();
    ~Vxc_Parts();
    Vxc_Parts(const Vxc_Parts&) = delete;
    Vxc_Parts& operator=(const Vxc_Parts&) = delete;

    // ---- lifecycle and plain fields ------------------------------------------
    // Back to the defaults with the given own index; the display switches
    // and the action-offset switch stay.
    void reset(int32_t ownIndex);
    // Copies at most 30 bytes; null gives "ルート" for parts 0 and
    // "パーツ階層 %d" with the own index otherwise.
    void setName(const char* name);
    const char* name() const { return m_name; }
    int32_t ownIndex() const { return m_index; }
    void setOwnIndex(int32_t index) { m_index = index; }
    const std::string& text() const { return m_text; }  // "" for none
    void setText(const char* text) { m_text = text ? text : ""; }
    // -1 re-applies the stored switch; any other value is stored and applied.
    void setDisplay(int32_t value);
    int32_t display() const { return m_display; }
    void setEffectiveDisplay(int32_t value) { m_effectiveDisplay = value; }
    int32_t effectiveDisplay() const { return m_effectiveDisplay; }
    int32_t handleControl() const { return m_handleControl; }
    void setHandleControl(int32_t word) { m_handleControl = word; }
    int32_t layer() const { return m_layer; }
    void setLayer(int32_t value) { m_layer = value; }
    const Vxc_Offset& offset() const { return m_offset; }
    Vxc_Offset offsetCopy() const { return m_offset; }
    // Stores the offset and marks the bounds (and the ancestors') dirty.
    void setOffset(const Vxc_Offset& offset);
    int32_t modelIndex() const { return m_model; }
    // Shows a model (-1 none); marks the bounds dirty.
    void setModelIndex(int32_t model);
    int32_t copySource() const { return m_copySource; }

    // Copies the own data of `source` (not model, children, routes, sensors,
    // action, wizard, flags, matrix); remembers it as the copy source. 0, or
    // -16 when the text could not be copied.
    int32_t copyFrom(const Vxc_Parts& source);
    // Takes over the source's data (the restore of a backup); every owned
    // block ends with exactly one owner. Own index, model, children and
    // copy source stay.
    void moveFrom(Vxc_Parts& source);
    // Takes back what a copy of this parts holds (name, text, display
    // switches, offset, own view, handle-control word, layer switch) from
    // `backup`, which keeps its own data; routes, sensors, action, wizard
    // data, model, children and copy source stay. Bounds become dirty.
    // 0, or -16 with this parts unchanged.
    int32_t restoreFrom(const Vxc_Parts& backup);

    // ---- hierarchy and caches ---------------------------------------------
    int32_t childCount() const { return static_cast<int32_t>(m_children.size()); }
    int32_t child(int32_t position) const { return m_children[static_cast<std::size_t>(position)]; }
    const std::vector<int32_t>& children() const { return m_children; }
    // Appends a child index: its position, or -1 with -16 reported (no
    // memory, or already 65535 children). Marks the bounds dirty. Only the
    // list: the caller sets the table's parent entry.
    int32_t addChild(int32_t index);
    // Removes a child index: 0, or -2 reported when it is not a child.
    int32_t removeChild(int32_t index);
    // Dirty flag of this parts and every ancestor up to the root.
    void markBoundsDirty();
    int32_t boundsDirty() const { return m_boundsDirty; }
    // Selector 0 outer minimum, 1 outer maximum (parent's frame), 2 inner
    // minimum, 3 inner maximum (own frame); recomputed when dirty.
    vx::Vec3 getBoundVector(int32_t selector, int32_t flag);
    // Recomputes the bounds of the subtree where dirty; the number of
    // contributors (model and children) of this parts.
    int32_t computeBounds(int32_t flag);
    // World matrices of the subtree: the offset's matrix after the parent
    // matrix (none: the offset's alone).
    void calcOffsetMatrix(const vx::Matrix4* parentMatrix);
    // The last computed world matrix, null before the first.
    const vx::Matrix4* worldMatrix() const { return m_worldMatrix.get(); }
    // Outline points of the subtree's models, moved by the world matrices.
    void collectLines(std::vector<vx::Vec3>& points) const;
    // Copies the view into the own view (a clone) and keeps the words.
    void setOwnView(const Vxc_View* view, const int32_t words[4]);
    // The own view and its words; 1, or 0 when there is none.
    int32_t getOwnView(const Vxc_View** view, int32_t words[4]) const;

    // ---- actions, routes, sensors --------------------------------------------
    // -1 when no model or the model has no action, else the action state.
    int32_t actionStatus() const;
    int32_t actionState() const { return m_actionState; }
    void setActionState(int32_t state) { m_actionState = state; }
    int32_t actionOffsetSwitch() const { return m_actionOffsetSwitch; }
    void setActionOffsetSwitch(int32_t on) { m_actionOffsetSwitch = on; }
    const Vxc_Offset* actionOffset() const { return m_actionOffset.get(); }
    int32_t movedByAction() const { return m_moved; }
    double startTime() const { return m_startTime; }
    // Toggles the action of this parts after those of its route targets
    // (each parts at most once, so route cycles end).
    void toggleAction();
    // State 0 and action-offset switch 1 for this parts and every descendant.
    void stopAction();

    int32_t routeCount() const { return static_cast<int32_t>(m_routes.size()); }
    void clearRoutes() { m_routes.clear(); }
    int32_t addRoute(int32_t target);
    int32_t removeRoute(int32_t target);
    int32_t removeRouteAt(int32_t position);
    int32_t setRouteTarget(int32_t position, int32_t index);
    int32_t getRouteTarget(int32_t position) const;

    int32_t sensorCount() const { return static_cast<int32_t>(m_sensors.size()); }
    Vxc_Sensor* sensorAt(int32_t position) const;
    // The target of a sensor, -1 for none or a bad position.
    int32_t sensorTargetAt(int32_t position) const;
    // Inserts a new sensor at the position clamped to 0..count.
    void insertSensor(int32_t position);
    // Sets a sensor (a position past the end appends one); the count, 0 for
    // a negative position. Size components below 0.00001 become 0.00001.
    int32_t setSensor(int32_t position, const char* name, const vx::Vec3& centre, const vx::Vec3& size, int32_t kind,
                      int32_t target);
    // Inserts a new sensor at the position clamped to 0..count and sets it;
    // the count.
    int32_t addSensor(int32_t position, const char* name, const vx::Vec3& centre, const vx::Vec3& size, int32_t kind,
                      int32_t target);
    void getSensor(int32_t position, std::string& name, vx::Vec3& centre, vx::Vec3& size, int32_t& kind,
                   int32_t& target) const;
    // The new count, or -1 for a position outside the list.
    int32_t deleteSensor(int32_t position);
    int32_t swapSensors(int32_t a, int32_t b);
    // Switches off every sensor that targets the index and clears its target
    // (-1), so that no sensor names a slot that a later parts may reuse; the
    // number changed.
    int32_t clearSensorTarget(int32_t index);
    // Tests the viewer's point (in this parts' frame) against the sensors of
    // the subtree; mode 0 checks, mode 1 resets (stopping every action first).
    void checkSensors(const vx::Vec3& point, int32_t mode);
    // The sensor operations below need the sensor class and live with it
    // (parts_sensors.cpp).
    // Every sensor's mark is rebuilt before it is drawn next.
    void resetSensorMarks();
    // Stores the position as the engine's selected sensor; a sensor at a
    // position of 0 or more computes its handle frame.
    void selectSensor(int32_t position);
    // Ray pick of the sensor boxes (origin and direction in this parts'
    // frame, untransformed): every hit goes to the hit list hook as
    // (sensor, 0, 0, 0, 0, 0, distance); the position of the nearest hit
    // (the first one on a tie), or -1.
    int32_t pickSensor(const vx::Vec3& origin, const vx::Vec3& direction) const;
    // Draws every sensor box, the selected one (the engine's selected
    // sensor) last with its selection handles.
    void drawSensors();

    // With 1 recomputes the content-flag words of the subtree; the word.
    int32_t contentFlags(int32_t recompute);

    // ---- drawing ---------------------------------------------------------------
    // Draws the subtree; the number of parts whose action is running.
    int32_t draw(int32_t translucent);
    void prepareHandleFrame();
    void drawHandles();

    // ---- wizard data -----------------------------------------------------------
    // Stores the id, the name (null: "名称なし"), the text and the whole
    // content of the named file (none when it cannot be read).
    void setWizard(int32_t id, const char* name, const char* text, const char* fileName);
    // The id, name and text; writes the data to the named file (nothing when
    // the file cannot be written).
    void getWizard(int32_t& id, std::string& name, std::string& text, const char* fileName) const;
    int32_t wizardId() const { return m_wizardId; }
    const std::vector<char>& wizardData() const { return m_wizardData; }

    // Copies the subtree below `source` into new, detached parts; the copy's
    // index, or -1 (-16 or -2 reported) with nothing left behind. The model
    // hook decides by mode: 0 copies every model, 1 shares them, 2 copies
    // those that belong to the subtree alone.
    static int32_t copyTree(int32_t source, int32_t mode);

    // ---- VRML output (scene_vrml.cpp) -------------------------------------------------
    // The three passes over the subtree: nodes, then action scripts, then
    // the ROUTE lines between them. Every walk uses an explicit stack.
    void writeVrmlNodes(Vxc_VrmlFile& file);
    void writeVrmlActions(Vxc_VrmlFile& file);
    void writeVrmlRoutes(Vxc_VrmlFile& file);
    // 1 when index is negative or does not lie in the subtree of a.
    static int32_t isOutsideSubtree(int32_t a, int32_t index);
    // 1 when routes or sensors join the subtree of a with parts outside it
    // (below the exported parts `top`).
    static int32_t hasOutsideLinks(int32_t a, int32_t top);

    // ---- ray-trace and DirectX outputs ------------------------------------------
    // The polygons of the subtree for the ray-tracing renderer (text or
    // binary records). A parts hidden (effective display 0) is left out with
    // its subtree under parts display mode 2 and written translucent under
    // mode 1; translucent 1 makes the whole subtree translucent. With
    // compute 1 the output matrices of subtree `top` are computed first
    // (exportMatrices). 0 or the first failing code.
    int32_t writeRaytrace(Vxc_File& file, int32_t top, int32_t translucent, int32_t compute);
    int32_t writeRaytraceBinary(Vxc_File& file, int32_t top, int32_t translucent, int32_t compute);
    // World matrices for an output of the subtree of parts `index`: its own
    // becomes the identity, every descendant's its offset matrix after its
    // parent's. 0, or -2 (reported) for a free or out-of-range index.
    static int32_t exportMatrices(int32_t index);
    // S R T for row vectors: sizes, rotation (degrees), position in row 3.
    static vx::Matrix4 offsetMatrix4(const Vxc_Offset& offset);
    // Every shape of the subtree's models enters its textures in the
    // texture shading list (before a ray-trace or DirectX output).
    void prepareShapesForExport();
    // The subtree as nested DirectX frames "Frame part<index>", each with
    // the transform of its offset and its model's meshes, numbers in the
    // stream's fixed six-decimal form. 0 or the first failing code.
    int32_t writeXFrame(Vxc_File& file);

    // ---- scene file --------------------------------------------------------------
    // Writes the subtree: one level-9 record per parts with its children
    // nested. Returns 0 or the stream's code.
    int32_t saveFile(Vxc_File& file) const;
    // The version-8 form of the same.
    int32_t saveFileV8(Vxc_File& file) const;
    // Reads a parts record with its subtree: into the root with parent -1,
    // else into new parts attached under the parent at the end. Returns the
    // index, or a negative code (-2000 damaged record, -12 short file, -16)
    // with everything read by this call removed again.
    static int32_t loadFile(Vxc_File& file, int32_t parent);

private:
    friend class Vxc_PartsIndex;
    friend struct PartsFileIo;

    void freeOwned();
    void freeSensors();
    void computeOwnBounds(int32_t flag);
    void toggleOwnAction();
    void checkOwnSensors(const vx::Vec3& point, int32_t mode);
    // Appends a child and sets the table's parent entry without marking
    // bounds (fresh parts are dirty already); the child, or -1 (-16).
    static int32_t linkChild(int32_t parent, int32_t child);

    char m_name[kNameSize] = {0};
    int32_t m_index = -1;
    std::string m_text;
    int32_t m_display = 1;
    int32_t m_effectiveDisplay = 1;
    int32_t m_handleControl = kDefaultHandleControl;
    int32_t m_layer = 0;
    Vxc_Offset m_offset;
    int32_t m_actionState = 0;
    int32_t m_actionOffsetSwitch = 1;
    std::unique_ptr<Vxc_Offset> m_actionOffset;
    int32_t m_moved = 0;
    std::vector<int32_t> m_routes;
    std::vector<Vxc_Sensor*> m_sensors;  // owned
    double m_startTime = 0.0;
    int32_t m_model = -1;
    std::vector<int32_t> m_children;  // at most 65535
    int32_t m_boundsDirty = 1;
    int32_t m_contributors = 0;  // of the last bounds computation
    vx::Vec3 m_bounds[4] = {};
    Vxc_View* m_ownView = nullptr;  // owned
    int32_t m_ownViewWords[4] = {0, 0, 0, 0};
    int32_t m_contentFlags = 0;
    std::unique_ptr<vx::Matrix4> m_worldMatrix;
    int32_t m_wizardId = -1;
    std::string m_wizardName;
    std::string m_wizardText;
    std::vector<char> m_wizardData;
    int32_t m_copySource = -1;
};

namespace vx {

// Attaches `child` (detached) as the last child of `parent`: the table's
// parent entry and the child list, bounds marked dirty. The child's index,
// or -1 with -16 reported when the list is full.
int32_t AttachParts(int32_t parent, int32_t child);
// Detaches a parts from its parent, if it has one.
void DetachParts(int32_t index);
// Deletes a subtree: detaches it, releases each model and frees every slot,
// the children of a parts before the parts itself.
void DeletePartsTree(int32_t top);

}  // namespace vx

#endif
