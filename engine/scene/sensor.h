// Vxc_Sensor - a proximity sensor: a named box on a parts (centre and edge
// lengths in the parts' own coordinates) that reacts to the viewer during
// the walk-through. When the eye enters or leaves the box the sensor toggles
// the action of its target parts, or shows or hides the target while the eye
// is inside. The parts owns its sensors in a list (parts.h) and walks them;
// this class keeps one box, its inside state, its drawing outline and its
// record in the scene file.
//
// Kinds: 0 off, 1 toggle the target's action, 2 show the target while the
// eye is inside, 3 hide it while the eye is inside. Target: a parts index,
// or -1 for the sensor's own parts.
#ifndef VX_SCENE_SENSOR_H
#define VX_SCENE_SENSOR_H

#include <cstdint>

#include "base/vector.h"

class Vxc_File;

class Vxc_Sensor {
public:
    static constexpr int32_t kNameSize = 32;  // the name field: at most 31 bytes kept
    static constexpr float kMinSize = 0.00001f;

    enum : int32_t { kKindOff = 0, kKindToggle = 1, kKindShow = 2, kKindHide = 3 };

    // Empty name, centre 0, size 1, kind 0, target -1, outside, dirty.
    Vxc_Sensor() = default;

    // ---- fields ---------------------------------------------------------------------
    // At most 31 bytes (never half a character); null or "" gives "センサー".
    void setName(const char* name);
    const char* name() const { return m_name; }
    void setCentre(float x, float y, float z);
    void setSize(float x, float y, float z);
    const vx::Vec3& centre() const { return m_centre; }
    const vx::Vec3& size() const { return m_size; }
    int32_t kind() const { return m_kind; }
    void setKind(int32_t kind) { m_kind = kind; }
    int32_t target() const { return m_target; }
    void setTarget(int32_t target) { m_target = target; }
    int32_t inside() const { return m_inside; }
    void clearInside() { m_inside = 0; }
    int32_t dirty() const { return m_dirty; }
    // The outline and bounds are rebuilt before their next use.
    void markDirty() { m_dirty = 1; }

    // ---- the box -----------------------------------------------------------------------
    // 1 when, on every axis, the point lies at most half the size from the
    // centre (the faces belong to the box).
    int32_t contains(const vx::Vec3& point) const;
    // 1 when the point crossed the box since the last test: the inside flag
    // flips when contains() disagrees with it.
    int32_t crossed(const vx::Vec3& point);
    // When dirty: the corners centre -/+ size/2, the twelve edges and the
    // bounds; the dirty flag is cleared.
    void rebuild();
    // Rebuilds, then the minimum corner (selector 0) or the maximum (other).
    vx::Vec3 bound(int32_t selector);
    // The twelve edges as 24 points (valid after rebuild()).
    const vx::Vec3* outline() const { return m_outline; }

    // ---- drawing ---------------------------------------------------------------------------
    // The outline as line segments in the colour of the kind (kind 0 dark
    // grey, 1 yellow, 2 blue, 3 green; another kind keeps the current colour).
    void draw();
    // The selection handle frame of the box, and the engine's handle-control
    // word 0x707 (move and resize, no rotation).
    void select();
    // The box selected: its frame computed again and the handles drawn.
    void drawSelected();

    // ---- scene file ------------------------------------------------------------------------
    // The record: name, centre, size, target (-1 for the own parts, else the
    // target's save number; -1 and kind 0 when the target has none), kind
    // and two reserved -1 words; framed as a level-9 record in the keyed
    // stream. 0 or the stream's code.
    int32_t saveFile(Vxc_File& file) const;
    int32_t saveFileV8(Vxc_File& file) const;
    // Reads either form: the name keeps its first 31 bytes, centre and size
    // are converted when the stream converts units, sizes below the minimum
    // are raised, the target stays a save number (ResolveLoadedSensorTargets).
    // The sensor is dirty and outside afterwards. 0 or a negative code.
    int32_t loadFile(Vxc_File& file);

private:
    int32_t save(Vxc_File& file, bool v8) const;

    char m_name[kNameSize] = {0};
    vx::Vec3 m_centre{0.0f, 0.0f, 0.0f};
    vx::Vec3 m_size{1.0f, 1.0f, 1.0f};
    int32_t m_kind = kKindOff;
    int32_t m_target = -1;
    int32_t m_inside = 0;
    vx::Vec3 m_outline[24] = {};
    int32_t m_dirty = 1;
    vx::Vec3 m_bounds[2] = {};
};

namespace vx {

// Connects sensors to the parts nodes (their list hooks); part of the
// start-up, which also gives the frame the sensor marks below.
void InstallSensorHooks();
// The sensor marks of a parts subtree drawn, or forgotten so that they are
// made again (the frame's sensor hooks, render/frame.h).
void DrawSensorMarks(int32_t parts);
void RefreshSensorMarks(int32_t parts);

// After a parts subtree was read from a file: turns the sensor targets of
// every parts of the subtree from the file's save numbers into parts
// indices through the parts table's load-number map. A target with no
// entry (a parts that was not in the file) is cleared to -1 and the sensor
// switched off, so it can never act on its own parts by accident.
void ResolveLoadedSensorTargets(int32_t top);

}  // namespace vx

#endif
