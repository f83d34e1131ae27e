// Vxc_DxfReader - reads the three-dimensional surface entities of a DXF
// drawing: 3DFACE entities, closed 3D polylines, polygon meshes and polyface
// meshes. Only the ENTITIES section is read; every other entity type is
// skipped.
//
// The file is read as text, two lines per group (the group code, then the
// value). Lines may end in LF, CR LF or CR (the first line end decides) and
// may be of any length. Coordinates are multiplied by the length factor:
// the centimetres of the drawing's unit over those of the current unit.
//
// Each entity read is kept as a Vxc_DxfEntity: its points, its face-corner
// records, its mesh counts and closed flags, and the index of its layer in
// the reader's layer table. Vxc_DxfEntity::fill hands them to a Vxc_Outline
// for triangulation.
#ifndef VX_FILES_DXF_READER_H
#define VX_FILES_DXF_READER_H

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/vector.h"

class Vxc_Outline;

namespace vx {

// Error codes of the DXF import.
enum : int32_t {
    VXE_DXF_BROKEN = -2400,    // cannot open, or an entity is cut off or damaged
    VXE_DXF_NO_ENTITY = -2401, // no entity of the chosen kinds
};

}  // namespace vx

struct Vxc_DxfEntity {
    // Entity kinds (the outline's kinds).
    enum : uint16_t { kFace = 0, kPolyline = 1, kMesh = 2, kPolyface = 3 };

    uint16_t kind = kFace;
    int32_t layer = -1;  // index in the layer table, -1 none
    uint16_t closedInM = 0;
    uint16_t closedInN = 0;
    uint16_t meshM = 0;
    uint16_t meshN = 0;
    std::vector<vx::Vec3> points;
    // Face-corner records: 1-based point numbers, negative hides the edge
    // from that corner to the next (3DFACE: the four corners' visibility).
    std::vector<std::array<int32_t, 4>> corners;

    // Gives the points, corner records, mesh counts, closed flags and kind
    // to a fresh outline. False after -16 (the outline is then incomplete).
    bool fill(Vxc_Outline& outline) const;
};

class Vxc_DxfReader {
public:
    // Option bits: which entities are taken.
    enum : uint16_t {
        kTakeFaces = 0x001,      // 3DFACE
        kTakePolylines = 0x010,  // POLYLINE with flags 9 (closed 3D polyline)
        kTakeMeshes = 0x100,     // POLYLINE with flags 16, 17, 32, 33 (polygon mesh) or 64 (polyface mesh)
    };
    // Line-end modes.
    enum : int32_t { kLineEndUnknown = 0, kLineEndLf = 1, kLineEndCrLf = 2, kLineEndCr = 3 };

    // (meshes << 8) | (polylines << 4) | faces, each switch counted as 0 or 1.
    static uint16_t OptionWord(int32_t faces, int32_t polylines, int32_t meshes);

    // unit: the drawing's unit (0 mm, 1 cm, 2 m, 3 inch), converted to the
    // current unit of the engine state.
    Vxc_DxfReader(const char* fileName, uint16_t options, int32_t unit);
    Vxc_DxfReader(const Vxc_DxfReader&) = delete;
    Vxc_DxfReader& operator=(const Vxc_DxfReader&) = delete;

    // Reads the file: 0, or -2400 (cannot open, no ENTITIES section ended by
    // ENDSEC, an entity cut off or damaged) or -16 when memory ran out; the
    // code is also reported. The entities read so far are kept either way.
    int32_t read();
    // The same on text in memory (the file's whole content).
    int32_t readText(std::string_view text);

    // Entities taken (3DFACEs and polylines counted by the reading).
    int32_t takenCount() const { return m_taken; }
    const std::vector<Vxc_DxfEntity>& entities() const { return m_entities; }
    const std::vector<std::string>& layers() const { return m_layers; }
    int32_t lineEndMode() const { return m_lineEnd; }
    float lengthFactor() const { return m_lengthFactor; }
    uint16_t options() const { return m_options; }

private:
    struct Group {
        int32_t code = 0;
        std::string_view value;  // the value line as it stands
    };
    enum class Next { kGroup, kEnd, kBad };

    // Reads the next group; kEnd at the end of the text (a group whose value
    // line is missing included), kBad for a code line that is no number.
    Next nextGroup(Group& g);
    bool nextLine(std::string_view& line);
    void detectLineEnd();
    // The index of a layer name in the table (appended when new), -1 after -16.
    int32_t layerIndex(std::string_view name);
    // Each reads one entity; g is the group after it (to be looked at again).
    // 0, or a negative code.
    int32_t readFace(Group& g);
    // meshM, meshN: counts of a polygon mesh given in the header (0..65535).
    int32_t readPolyline(Group& g, uint16_t kind, int32_t flags, int32_t layer, int32_t meshM, int32_t meshN);
    // Skips the rest of a polyline header; 1 when the polyline was taken and
    // read, 0 when it is not taken (g: the group to look at again), or a
    // negative code.
    int32_t readPolylineHeader(Group& g);
    int32_t run();
    // A new entity at the end of the array; null after -16.
    Vxc_DxfEntity* pushEntity(uint16_t kind, int32_t layer);

    std::string m_fileName;
    std::string m_text;        // the file's content
    std::string_view m_input;  // what is read
    std::size_t m_pos = 0;
    int32_t m_lineEnd = kLineEndUnknown;
    uint16_t m_options = 0;
    int32_t m_unit = 0;
    float m_lengthFactor = 1.0f;
    int32_t m_taken = 0;
    std::vector<Vxc_DxfEntity> m_entities;
    std::vector<std::string> m_layers;
    // The engine's own hasher keeps the table's code inside the library
    // (a table of standard types alone would be exported from it).
    struct LayerNameHash {
        std::size_t operator()(const std::string& name) const noexcept { return std::hash<std::string>{}(name); }
    };
    std::unordered_map<std::string, int32_t, LayerNameHash> m_layerIndex;  // name -> position in m_layers
};

#endif
