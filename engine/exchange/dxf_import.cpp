// DXF import: the entities of a DXF drawing become polygon-patch shapes of
// one new model, shown by a new child parts named after the file.
#include <algorithm>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "exchange/dxf_reader.h"
#include "geometry/outline.h"
#include "geometry/polygon.h"
#include "platform/cp932.h"
#include "base/boundary.h"
#include "scene/model.h"
#include "scene/model_index.h"
#include "scene/shape.h"
#include "vxeng_api.h"

using namespace vx;

namespace {

// A shape takes entities of one run until it holds more than this many faces.
constexpr int32_t kShapeFaces = 1000;
constexpr int32_t kPatchLimit = 0xFFFF;  // vertices and triangles of a patch

// The last component of a stored file name: after the last backslash (or
// slash), else after the last colon, else the whole name.
std::string BaseName(const char* fileName) {
    const std::string_view name = fileName ? fileName : "";
    std::size_t cut = std::string_view::npos;
    const std::size_t back = Cp932FindLast(name, '\\'), slash = Cp932FindLast(name, '/');
    if (back != std::string_view::npos) cut = back;
    if (slash != std::string_view::npos && (cut == std::string_view::npos || slash > cut)) cut = slash;
    if (cut == std::string_view::npos) cut = Cp932FindLast(name, ':');
    return std::string(cut == std::string_view::npos ? name : name.substr(cut + 1));
}

// Fills the model with the reader's entities; 0, or a negative code.
//
// One shape is open per (entity kind, layer): an entity joins the open shape
// of its kind and layer wherever it comes in the file, so entities that
// alternate between layers still fill one shape per layer. A shape that
// holds more than kShapeFaces faces is closed when its next entity comes,
// and a new one of the same kind and layer takes over.
class ShapeBuilder {
public:
    ShapeBuilder(const Vxc_DxfReader& reader, Vxc_Model& model) : m_reader(reader), m_model(model) {}

    int32_t run() {
        const auto& entities = m_reader.entities();
        // 3DFACEs of the same layer from each position to the end, for the
        // reservations: a shape makes room for the faces that will join it
        // (a drawing of one face per layer reserves one face per shape).
        std::vector<int32_t> facesAfter;
        if (!TryAllocating([&] {
                facesAfter.assign(entities.size(), 0);
                std::unordered_map<uint64_t, int32_t> later;
                for (std::size_t i = entities.size(); i-- > 0;)
                    if (entities[i].kind == Vxc_DxfEntity::kFace) facesAfter[i] = ++later[Key(entities[i])];
            }))
            return VXE_NOMEM;
        for (std::size_t i = 0; i < entities.size(); ++i) {
            const Vxc_DxfEntity& e = entities[i];
            Vxc_Outline outline;
            if (!e.fill(outline)) return VXE_NOMEM;
            if (e.kind == Vxc_DxfEntity::kPolyface)
                outline.triangulateFaces();
            else
                outline.triangulate();
            const int32_t triangles = outline.triangleCount();
            if (triangles == 0) continue;
            int32_t* open = nullptr;
            if (!TryAllocating([&] { open = &m_open.try_emplace(Key(e), -1).first->second; })) return VXE_NOMEM;
            if (needsNewShape(*open, triangles)) {
                finishShape(*open);
                const int32_t reserve = e.kind == Vxc_DxfEntity::kFace
                                            ? std::min(2 * facesAfter[i], kShapeFaces + 2)
                                            : triangles;
                if (int32_t rc = startShape(e, reserve, *open); rc < 0) return rc;
            }
            Vxc_Polygon& patch = polygon(*open);
            for (int32_t t = 0; t < triangles; ++t) {
                Vec3 a, b, c;
                outline.getTriangle(t, a, b, c);
                if (patch.addTriangle(a, b, c, outline.getTriangleEdges(t)) < 0)
                    return g_lastErrorCode < 0 ? g_lastErrorCode : VXE_NOMEM;
            }
        }
        // The shapes still open, in the order they were made.
        std::vector<int32_t> still;
        if (!TryAllocating([&] {
                for (const auto& [key, shape] : m_open)
                    if (shape >= 0) still.push_back(shape);
            }))
            return VXE_NOMEM;
        std::sort(still.begin(), still.end());
        for (int32_t& shape : still) finishShape(shape);
        // Shapes that received no face go; indices shift, so from the back.
        for (int32_t n = m_model.shapeCount(); n-- > 0;)
            if (polygon(n).faceCount() == 0) m_model.deleteShape(n);
        return 0;
    }

private:
    static uint64_t Key(const Vxc_DxfEntity& e) {
        return static_cast<uint64_t>(e.kind) << 32 | static_cast<uint32_t>(e.layer);
    }

    Vxc_Polygon& polygon(int32_t shape) const {
        return *static_cast<Vxc_Polygon*>(m_model.shape(shape)->primitive());
    }

    bool needsNewShape(int32_t shape, int32_t triangles) const {
        if (shape < 0) return true;
        const Vxc_Polygon& patch = polygon(shape);
        if (patch.faceCount() > kShapeFaces) return true;
        // A patch counts its vertices and triangles in 16 bits.
        return patch.faceCount() + triangles > kPatchLimit || patch.vertexCount() + 3 * triangles > kPatchLimit;
    }

    int32_t startShape(const Vxc_DxfEntity& e, int32_t triangles, int32_t& open) {
        g_lastErrorCode = 0;
        const int32_t n = m_model.addShape(kShapePolygon);
        if (n < 0) return g_lastErrorCode < 0 ? g_lastErrorCode : VXE_NOMEM;
        open = n;
        Vxc_Shape* shape = m_model.shape(n);
        if (e.layer >= 0 && !m_reader.layers()[static_cast<std::size_t>(e.layer)].empty())
            shape->setName(m_reader.layers()[static_cast<std::size_t>(e.layer)].c_str());
        const int32_t count = std::min(triangles, kPatchLimit);
        // Only room made in advance: a failure here is no failure of the import.
        polygon(n).reserve(std::min(3 * count, kPatchLimit), count);
        return 0;
    }

    // Fits a shape with faces to the unit box and builds it; the shape is
    // closed (shape becomes -1). Shapes without faces are removed at the end.
    void finishShape(int32_t& shape) {
        if (shape < 0) return;
        Vxc_Polygon& patch = polygon(shape);
        if (patch.faceCount() > 0) {
            patch.fitToUnitBox();
            Vxc_Shape* s = m_model.shape(shape);
            s->rebuild(3, Vxc_Shape::kFramePlaced, 0);
            s->rebuildMark = 0;
        }
        shape = -1;
    }

    const Vxc_DxfReader& m_reader;
    Vxc_Model& m_model;
    // The open shape of each (kind, layer), -1 when closed. The engine's
    // own hasher keeps the table's code inside the library.
    struct KeyHash {
        std::size_t operator()(uint64_t key) const noexcept { return std::hash<uint64_t>{}(key); }
    };
    std::unordered_map<uint64_t, int32_t, KeyHash> m_open;
};

}  // namespace

extern "C" {

VXEXPORT int32_t Vxi_DXFRead(const char* fileName, int32_t faces, int32_t polylines, int32_t meshes, int32_t unit,
                             int32_t parts) {
    if (unit < 0 || unit > 3) return ReturnError(VXE_UNIT);
    ErrorFileScope naming(fileName);
    Vxc_DxfReader reader(fileName, Vxc_DxfReader::OptionWord(faces, polylines, meshes), unit);
    // The reader has reported its failure (one message box, not two).
    if (int32_t rc = reader.read(); rc < 0) return rc;
    if (reader.takenCount() == 0) return ReturnError(VXE_DXF_NO_ENTITY);

    const int32_t child = Vxi_CreateChildParts(parts);
    if (child < 0) return child == VXE_BAD_INDEX ? VXE_BAD_INDEX : ReturnError(VXE_NOMEM);
    const std::string name = BaseName(fileName);
    const int32_t model = Vxi_CreateModel();
    int32_t rc = model;
    if (model >= 0) rc = Vxi_AddModel(child, model);
    if (rc >= 0) {
        Vxi_SetPartsName(child, name.c_str());
        Vxi_SetModelName(model, name.c_str());
        Vxc_Model* m = ModelAt(model);
        rc = ShapeBuilder(reader, *m).run();
        m->markChanged();
        // Nothing that could be drawn: no empty parts is left behind.
        if (rc >= 0 && m->shapeCount() == 0) rc = VXE_DXF_NO_ENTITY;
    }
    if (rc < 0) {
        // Nothing of a failed import stays in the scene.
        Vxi_DeleteParts(child);
        if (model >= 0 && ModelAt(model)) Vxi_DeleteModel(model);
        return ReturnError(rc);
    }
    return ReturnOk(child);
}

}  // extern "C"
