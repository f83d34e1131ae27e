// Vxc_DxfReader - reading the surface entities of a DXF drawing.
#include "exchange/dxf_reader.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <new>

#include "base/file.h"
#include "geometry/outline.h"
#include "geometry/polygon.h"
#include "base/state.h"
#include "base/boundary.h"

using namespace vx;

namespace {

// Reads the surface entities of a DXF drawing into a list that fill() later copies into outlines.
// read() loads the file and passes its text to readText(), which resets the state and starts
// run(); run() finds the ENTITIES section and hands each wanted entity to its own reader. All
// parsing goes through groups, a code line followed by a value line. An entity reader stops on a
// group it has not used up and leaves it in the shared Group for run() to examine. The text must
// stay unchanged meanwhile, because lines and group values are views into it.
constexpr std::size_t kChunk = 1 << 16;
// Points of one entity: the outline numbers them in 16 bits.
constexpr std::size_t kMaxEntityPoints = 0xFFFF;

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
        s.remove_suffix(1);
    return s;
}

// A whole line that is a decimal integer (blanks around it allowed).
bool ParseInt(std::string_view s, int32_t& out) {
    s = Trim(s);
    // from_chars accepts a minus sign but no plus sign, so a leading plus is removed by hand.
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    if (s.empty()) return false;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    // The number must fill the whole line and fit 32 bits. For "12a" the result is false although
    // out already holds 12, so callers must not use out after a failure.
    return ec == std::errc() && end == s.data() + s.size();
}

// A whole line that is a finite number, multiplied by factor, as a finite float.
bool ParseCoordinate(std::string_view s, double factor, float& out) {
    s = Trim(s);
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    if (s.empty()) return false;
    double v = 0.0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || end != s.data() + s.size()) return false;
    const double scaled = v * factor;
    // from_chars also accepts "inf" and "nan", which the finite test refuses. The bound lies just
    // below the largest float (about 3.4e38), so the cast below cannot overflow.
    if (!std::isfinite(scaled) || std::fabs(scaled) > 3.0e38) return false;
    out = static_cast<float>(scaled);
    return true;
}

// Flags of a 3D polygon mesh (16), closed in M (1) and/or in N (32). Older
// writers leave out the mesh bit of a mesh closed in N (32, 33).
bool IsMeshFlags(int32_t flags) {
    // The whole value is compared, not single bits: 49 = 32 + 16 + 1 is a mesh closed both ways,
    // while 20 = 16 + 4 is not taken.
    return flags == 16 || flags == 17 || flags == 48 || flags == 49 || flags == 32 || flags == 33;
}

}  // namespace

// ---- entities ---------------------------------------------------------------------

bool Vxc_DxfEntity::fill(Vxc_Outline& outline) const {
    // Points go in before corners and in file order, since a polyface's corner numbers count its
    // points from 1. On false the outline is left partly filled.
    outline.setEntityKind(kind);
    outline.setMeshCountM(meshM);
    outline.setMeshCountN(meshN);
    outline.setClosedInM(closedInM);
    outline.setClosedInN(closedInN);
    for (const vx::Vec3& p : points)
        if (outline.addPoint(p.x, p.y, p.z) == Vxc_Outline::kNoPoint) return false;
    for (const auto& rec : corners)
        for (int32_t c = 0; c < 4; ++c)
            if (!outline.addFaceCorner(c, rec[static_cast<std::size_t>(c)])) return false;
    return true;
}

// ---- the reader -----------------------------------------------------------------------

uint16_t Vxc_DxfReader::OptionWord(int32_t faces, int32_t polylines, int32_t meshes) {
    return static_cast<uint16_t>((meshes != 0 ? kTakeMeshes : 0) | (polylines != 0 ? kTakePolylines : 0) |
                                 (faces != 0 ? kTakeFaces : 0));
}

Vxc_DxfReader::Vxc_DxfReader(const char* fileName, uint16_t options, int32_t unit)
    : m_fileName(fileName ? fileName : ""), m_options(options), m_unit(unit) {
    // The factor converts from the drawing's unit to the engine's current one: a unit of 100 cm
    // read into one of 10 cm gives 10. The current unit is taken here, so a change between
    // construction and read() has no effect. Both indices are checked before either table lookup.
    const int32_t current = EngineState.unit;
    if (unit >= 0 && unit < kUnitCount && current >= 0 && current < kUnitCount)
        m_lengthFactor = UnitCentimetres[unit] / UnitCentimetres[current];
}

int32_t Vxc_DxfReader::read() {
    Vxc_File file(m_fileName.c_str(), "rb");
    if (!file.isOpen()) return ReturnError(VXE_DXF_BROKEN);
    m_text.clear();
    const bool loaded = TryAllocating([&] {
        std::string chunk(kChunk, '\0');
        for (;;) {
            // The length is not asked for in advance: pieces of up to 65,536 bytes are appended
            // until a read brings nothing more.
            const int32_t got = file.read(chunk.data(), 1, static_cast<int32_t>(kChunk), 1);
            if (got <= 0) break;
            m_text.append(chunk.data(), static_cast<std::size_t>(got));
        }
    });
    file.close();
    if (!loaded) return VXE_NOMEM;
    return readText(m_text);
}

int32_t Vxc_DxfReader::readText(std::string_view text) {
    // Everything from an earlier read is dropped first, so layer numbers start at 0 again and the
    // line ending is detected anew.
    m_input = text;
    m_pos = 0;
    m_lineEnd = kLineEndUnknown;
    m_taken = 0;
    m_entities.clear();
    m_layers.clear();
    m_layerIndex.clear();
    // A UTF-8 byte-order mark before the first group.
    if (m_input.substr(0, 3) == "\xEF\xBB\xBF") m_pos = 3;
    const int32_t rc = run();
    // The entity readers only return their codes; this is the one place where a parsing failure is
    // reported.
    if (rc < 0) return ReturnError(rc);
    return 0;
}

void Vxc_DxfReader::detectLineEnd() {
    // The first line break decides for the whole text. In "0\r\nSECTION" the search stops at the
    // CR, the next character is LF, and the text counts as CR LF.
    const std::size_t at = m_input.find_first_of("\r\n", m_pos);
    if (at == std::string_view::npos || m_input[at] == '\n')
        m_lineEnd = kLineEndLf;
    else if (at + 1 < m_input.size() && m_input[at + 1] == '\n')
        m_lineEnd = kLineEndCrLf;
    else
        m_lineEnd = kLineEndCr;
}

bool Vxc_DxfReader::nextLine(std::string_view& line) {
    if (m_pos >= m_input.size()) return false;
    if (m_lineEnd == kLineEndUnknown) detectLineEnd();
    const char end = m_lineEnd == kLineEndCr ? '\r' : '\n';
    const std::size_t at = m_input.find(end, m_pos);
    // A last line without a line break still counts. Moving m_pos to the end makes the next call
    // return false.
    if (at == std::string_view::npos) {
        line = m_input.substr(m_pos);
        m_pos = m_input.size();
    } else {
        line = m_input.substr(m_pos, at - m_pos);
        m_pos = at + 1;
    }
    // LF files with a CR LF here and there read the same.
    if (end == '\n' && !line.empty() && line.back() == '\r') line.remove_suffix(1);
    return true;
}

Vxc_DxfReader::Next Vxc_DxfReader::nextGroup(Group& g) {
    std::string_view codeLine;
    if (!nextLine(codeLine)) return Next::kEnd;
    if (!ParseInt(codeLine, g.code)) return Next::kBad;
    if (!nextLine(g.value)) {
        // The value line is missing: the file ends here.
        g.code = 999;
        // Code 999 is the DXF comment code, which no reader here acts on. The made-up group is
        // passed over and the next call reports the end, so a text cut off inside an entity still
        // fails.
        g.value = "NG_DATA";
    }
    return Next::kGroup;
}

// Returns the position of the name in m_layers, adding it when new: WALL, ROOF, WALL give 0, 1, 0.
// Names are compared exactly, including case. -1 means that memory ran out.
int32_t Vxc_DxfReader::layerIndex(std::string_view name) {
    int32_t index = -1;
    const bool ok = TryAllocating([&] {
        std::string key(name);
        const auto found = m_layerIndex.find(key);
        if (found != m_layerIndex.end()) {
            index = found->second;
            return;
        }
        const int32_t next = static_cast<int32_t>(m_layers.size());
        m_layers.push_back(key);
        try {
            m_layerIndex.emplace(std::move(key), next);
        } catch (...) {
            // The list and the map must agree. If the map cannot take the name, the list entry is
            // removed again before the exception goes on to TryAllocating.
            m_layers.pop_back();
            throw;
        }
        index = next;
    });
    return ok ? index : -1;
}

// The pointer holds only until the next entity is added, because the vector may move its elements.
Vxc_DxfEntity* Vxc_DxfReader::pushEntity(uint16_t kind, int32_t layer) {
    if (!TryAllocating([&] { m_entities.emplace_back(); })) return nullptr;
    Vxc_DxfEntity& e = m_entities.back();
    e.kind = kind;
    e.layer = layer;
    return &e;
}

int32_t Vxc_DxfReader::run() {
    Group g;
    // The ENTITIES section.
    for (;;) {
        if (nextGroup(g) != Next::kGroup) return VXE_DXF_BROKEN;
        // Groups of other sections are passed over one at a time until a SECTION followed by the
        // name ENTITIES turns up; reaching the end first is an error.
        if (g.code != 0 || Trim(g.value) != "SECTION") continue;
        if (nextGroup(g) != Next::kGroup) return VXE_DXF_BROKEN;
        if (g.code == 2 && Trim(g.value) == "ENTITIES") break;
    }
    Next n = nextGroup(g);
    for (;;) {
        // Only ENDSEC ends the section properly. A text that stops before it is refused, even if
        // complete entities were read.
        if (n != Next::kGroup) return VXE_DXF_BROKEN;
        if (g.code == 0) {
            const std::string_view type = Trim(g.value);
            if (type == "ENDSEC") return 0;
            // Each entity reader leaves in g the group after what it took,
            // which is looked at again.
            if (type == "3DFACE" && (m_options & kTakeFaces)) {
                if (int32_t rc = readFace(g); rc < 0) return rc;
                continue;
            }
            if (type == "POLYLINE" && (m_options & (kTakePolylines | kTakeMeshes))) {
                // 0 (not taken) and 1 (taken) are treated alike. After a refused polyline, its
                // VERTEX and SEQEND groups match no type here and are skipped.
                if (int32_t rc = readPolylineHeader(g); rc < 0) return rc;
                continue;
            }
        }
        n = nextGroup(g);
    }
}

int32_t Vxc_DxfReader::readFace(Group& g) {
    Vxc_DxfEntity* e = pushEntity(Vxc_DxfEntity::kFace, -1);
    if (!e) return VXE_NOMEM;
    const double factor = m_lengthFactor;
    // The four corners by their group codes: 10..13 x, 20..23 y, 30..33 z
    // of corners 0..3; a coordinate that does not come is 0.
    float xyz[4][3] = {};
    bool given[4] = {false, false, false, false};
    for (;;) {
        if (nextGroup(g) != Next::kGroup) return VXE_DXF_BROKEN;
        const int32_t code = g.code;
        if (code == 0) break;
        if (code == 8) {
            const int32_t layer = layerIndex(Trim(g.value));
            if (layer < 0) return VXE_NOMEM;
            e->layer = layer;
        } else if (code >= 10 && code <= 33 && code % 10 <= 3) {
            const int32_t corner = code % 10;
            // The last digit selects the corner and the tens digit the axis: code 21 gives corner
            // 1 and 21 / 10 - 1 = 1, which is y.
            if (!ParseCoordinate(g.value, factor, xyz[corner][code / 10 - 1])) return VXE_DXF_BROKEN;
            given[corner] = true;
        } else if (code == 70) {
            int32_t hidden = 0;
            if (!ParseInt(g.value, hidden)) return VXE_DXF_BROKEN;
            std::array<int32_t, 4> rec;
            // Bit i hides the edge that starts at corner i, shown by a negative number: 5 (bits 0
            // and 2) gives -1, 2, -3, 4.
            for (int32_t i = 0; i < 4; ++i) rec[static_cast<std::size_t>(i)] = (hidden >> i) & 1 ? -(i + 1) : i + 1;
            if (!TryAllocating([&] { e->corners.push_back(rec); })) return VXE_NOMEM;
        }
    }
    // Corners in their order; one without any group is left out.
    for (int32_t c = 0; c < 4; ++c)
        if (given[c] && !TryAllocating([&] { e->points.push_back({xyz[c][0], xyz[c][1], xyz[c][2]}); }))
            return VXE_NOMEM;
    ++m_taken;
    return 0;
}

// Returns 1 when the polyline was taken, 0 when it is to be skipped, or a negative code. The flags
// decide, so reading passes to readPolyline() as soon as they come.
int32_t Vxc_DxfReader::readPolylineHeader(Group& g) {
    int32_t layer = -1;
    int32_t counts[2] = {0, 0};  // mesh M and N when they come before the flags
    for (;;) {
        if (nextGroup(g) != Next::kGroup) return VXE_DXF_BROKEN;
        if (g.code == 0) return 0;  // no flags: a plain 2D polyline
        if (g.code == 8) {
            if ((layer = layerIndex(Trim(g.value))) < 0) return VXE_NOMEM;
        } else if (g.code == 71 || g.code == 72) {
            if (!ParseInt(g.value, counts[g.code - 71])) return VXE_DXF_BROKEN;
        } else if (g.code == 70) {
            int32_t flags = 0;
            if (!ParseInt(g.value, flags)) return VXE_DXF_BROKEN;
            uint16_t kind;
            // 9 = 8 + 1 is a closed 3D polyline; an open one (8) encloses no surface and is
            // skipped.
            if (flags == 9 && (m_options & kTakePolylines))
                kind = Vxc_DxfEntity::kPolyline;
            else if (IsMeshFlags(flags) && (m_options & kTakeMeshes))
                kind = Vxc_DxfEntity::kMesh;
            else if (flags == 64 && (m_options & kTakeMeshes))
                kind = Vxc_DxfEntity::kPolyface;
            else
                return 0;
            // The range is checked only for meshes, whose counts are stored in 16 bits; in a
            // polyface these groups are ignored.
            if (kind == Vxc_DxfEntity::kMesh)
                for (int32_t c : counts)
                    if (c < 0 || c > 0xFFFF) return VXE_DXF_BROKEN;
            const int32_t rc = readPolyline(g, kind, flags, layer, counts[0], counts[1]);
            return rc < 0 ? rc : 1;
        }
    }
}

int32_t Vxc_DxfReader::readPolyline(Group& g, uint16_t kind, int32_t flags, int32_t layer, int32_t meshM,
                                    int32_t meshN) {
    if (!pushEntity(kind, layer)) return VXE_NOMEM;
    const std::size_t index = m_entities.size() - 1;
    // The lambda gives all failures one exit, where the half-read entity is removed. The reference
    // e stays valid because no entity is added while it runs.
    const int32_t rc = [&]() -> int32_t {
        Vxc_DxfEntity& e = m_entities[index];
        e.closedInM = (flags & 1) ? 1 : 0;
        e.closedInN = (flags & 32) ? 1 : 0;
        if (kind == Vxc_DxfEntity::kMesh) {
            e.meshM = static_cast<uint16_t>(meshM);
            e.meshN = static_cast<uint16_t>(meshN);
        }
        // These are the vertex flags that mark a real point: 32 for a 3D polyline, 64 for a mesh,
        // and 192 = 128 + 64 for a polyface, where 128 alone marks a face record. Vertices with
        // other flags are dropped.
        const int32_t pointFlags = kind == Vxc_DxfEntity::kPolyline ? 32 : kind == Vxc_DxfEntity::kMesh ? 64 : 192;
        const double factor = m_lengthFactor;
        bool inVertex = false, anyVertex = false;
        int32_t vertexFlags = 0;
        float xyz[3] = {0.0f, 0.0f, 0.0f};
        std::array<int32_t, 4> face{};
        // A vertex ends at the next group 0: its point, or its face record.
        auto finishVertex = [&]() -> int32_t {
            if (vertexFlags == pointFlags) {
                if (e.points.size() >= kMaxEntityPoints) return VXE_DXF_BROKEN;
                if (!TryAllocating([&] { e.points.push_back({xyz[0], xyz[1], xyz[2]}); })) return VXE_NOMEM;
            } else if (kind == Vxc_DxfEntity::kPolyface && vertexFlags == 128) {
                if (e.corners.size() >= 0xFFFF) return VXE_DXF_BROKEN;
                if (!TryAllocating([&] { e.corners.push_back(face); })) return VXE_NOMEM;
            }
            return 0;
        };
        for (;;) {
            if (nextGroup(g) != Next::kGroup) return VXE_DXF_BROKEN;
            const int32_t code = g.code;
            if (code == 0) {
                // The first VERTEX has no predecessor to finish. Each later VERTEX, and SEQEND,
                // completes the one before it.
                if (inVertex)
                    if (int32_t r = finishVertex(); r < 0) return r;
                const std::string_view type = Trim(g.value);
                if (type == "SEQEND") {
                    if (!anyVertex) return VXE_DXF_BROKEN;
                    break;
                }
                // Anything but another vertex means the polyline is cut off.
                if (type != "VERTEX") return VXE_DXF_BROKEN;
                inVertex = anyVertex = true;
                // Cleared for each vertex, so a coordinate or corner that is not given becomes 0
                // instead of keeping the previous vertex's value.
                vertexFlags = 0;
                xyz[0] = xyz[1] = xyz[2] = 0.0f;
                face = {0, 0, 0, 0};
                continue;
            }
            int32_t value = 0;
            // Before the first VERTEX, groups still belong to the polyline's header, so a layer or
            // mesh count may also follow the flags and replaces an earlier one.
            if (!inVertex) {
                if (code == 8) {
                    if ((e.layer = layerIndex(Trim(g.value))) < 0) return VXE_NOMEM;
                } else if (kind == Vxc_DxfEntity::kMesh && (code == 71 || code == 72)) {
                    if (!ParseInt(g.value, value) || value < 0 || value > 0xFFFF) return VXE_DXF_BROKEN;
                    (code == 71 ? e.meshM : e.meshN) = static_cast<uint16_t>(value);
                }
            } else if (code == 10 || code == 20 || code == 30) {
                if (!ParseCoordinate(g.value, factor, xyz[code / 10 - 1])) return VXE_DXF_BROKEN;
            } else if (code == 70) {
                if (!ParseInt(g.value, vertexFlags)) return VXE_DXF_BROKEN;
            } else if (code >= 71 && code <= 74) {
                if (!ParseInt(g.value, value)) return VXE_DXF_BROKEN;
                face[static_cast<std::size_t>(code - 71)] = value;
            }
        }
        // The counts and point numbers must fit the points read.
        const int64_t points = static_cast<int64_t>(e.points.size());
        // A 4 by 3 mesh needs exactly 12 points. The product is formed in 64 bits, since 65,535
        // times 65,535 does not fit in 32.
        if (kind == Vxc_DxfEntity::kMesh && int64_t(e.meshM) * e.meshN != points) return VXE_DXF_BROKEN;
        if (kind == Vxc_DxfEntity::kPolyface)
            for (const auto& rec : e.corners)
                for (std::size_t c = 0; c < 4; ++c) {
                    // The sign only marks a hidden edge, so the magnitude is checked. Widening
                    // first keeps the absolute value of the smallest 32-bit integer from
                    // overflowing. 0 is allowed only as the fourth corner, which makes the face a
                    // triangle.
                    const int64_t number = std::llabs(int64_t(rec[c]));
                    if (number > points || (number == 0 && c < 3)) return VXE_DXF_BROKEN;
                }
        return 0;
    }();
    if (rc < 0) {
        m_entities.pop_back();
        return rc;
    }
    ++m_taken;
    return 0;
}
