// The parts tree's part of the ray-trace and DirectX outputs: output
// matrices, texture registration, the polygons of the models, and the
// nested DirectX frames.
#include <new>
#include <string>
#include <vector>

#include "base/file.h"
#include "base/state.h"
#include "base/boundary.h"
#include "geometry/number_text.h"
#include "scene/model.h"
#include "scene/model_index.h"
#include "scene/parts.h"
#include "scene/parts_index.h"
#include "scene/parts_walk.h"

using vx::EngineState;

namespace {

// Both tests must hold. In display mode 1 the same undisplayed parts is still written, but as
// translucent.
bool LeftOut(const Vxc_Parts& p) { return p.effectiveDisplay() == 0 && EngineState.partsDisplayMode == 2; }

// The ray-trace walk of both forms: each parts' model with its output
// matrix and translucent switch, children after it.
template <class WriteModel>
int32_t WriteRaytraceTree(Vxc_Parts& self, Vxc_File& file, int32_t top, int32_t translucent, int32_t compute,
                          WriteModel writeModel) {
    // The index top serves only this refresh; the walk below starts at self. With compute 0 the
    // models get the matrices that are already stored.
    if (compute) {
        int32_t rc = Vxc_Parts::exportMatrices(top);
        if (rc < 0) return rc;
    }
    // One switch for each depth of the current path, so a parts finds its parent's at depth - 1.
    std::vector<int32_t> translucentAt;
    vx::WalkTree(self, [&](Vxc_Parts& p, std::size_t depth) {
        if (file.status() < 0 || LeftOut(p)) return false;
        int32_t from = depth == 0 ? translucent : translucentAt[depth - 1];
        // Translucency passes down: in mode 1 an undisplayed parts at depth 1 gets 1, and its
        // child at depth 2 gets 1 even if displayed. A starting value other than 1 counts as 0.
        int32_t t = (from == 1 || (p.effectiveDisplay() == 0 && EngineState.partsDisplayMode == 1)) ? 1 : 0;
        if (Vxc_Model* m = vx::ModelAt(p.modelIndex())) writeModel(*m, p.worldMatrix(), t);
        // Drops deeper entries left by an earlier branch: back at depth 1 after depth 3, two
        // entries remain.
        translucentAt.resize(depth + 1);
        translucentAt[depth] = t;
        return true;
    });
    return file.status();
}

}  // namespace

vx::Matrix4 Vxc_Parts::offsetMatrix4(const Vxc_Offset& offset) { return offset.matrix(); }

// Matrices are relative to the top, whose own offset is left out. For a chain A, B, C from top A,
// A gets identity, B its offset matrix, and C its offset matrix times B's result.
int32_t Vxc_Parts::exportMatrices(int32_t index) {
    Vxc_Parts* top = vx::PartsAt(index);
    if (!top) return vx::SetLastErrorCode(vx::VXE_BAD_INDEX);
    std::vector<const vx::Matrix4*> path;
    bool ok = true;
    vx::WalkTree(*top, [&](Vxc_Parts& p, std::size_t depth) {
        // Allocated on first use and overwritten by later runs. The nothrow form turns a failed
        // allocation into the error code returned at the end.
        if (!p.m_worldMatrix) p.m_worldMatrix.reset(new (std::nothrow) vx::Matrix4);
        if (!p.m_worldMatrix) {
            ok = false;
            return false;
        }
        *p.m_worldMatrix = depth == 0 ? vx::Matrix4Identity()
                                      : vx::Matrix4Multiply(offsetMatrix4(p.m_offset), *path[depth - 1]);
        path.resize(depth + 1);
        path[depth] = p.m_worldMatrix.get();
        return true;
    });
    return ok ? 0 : vx::SetLastErrorCode(vx::VXE_NOMEM);
}

int32_t Vxc_Parts::writeRaytrace(Vxc_File& file, int32_t top, int32_t translucent, int32_t compute) {
    return WriteRaytraceTree(*this, file, top, translucent, compute,
                             [&file](Vxc_Model& m, const vx::Matrix4* world, int32_t t) {
                                 return m.writeRaytrace(file, world, t);
                             });
}

int32_t Vxc_Parts::writeRaytraceBinary(Vxc_File& file, int32_t top, int32_t translucent, int32_t compute) {
    return WriteRaytraceTree(*this, file, top, translucent, compute,
                             [&file](Vxc_Model& m, const vx::Matrix4* world, int32_t t) {
                                 return m.writeRaytraceBinary(file, world, t);
                             });
}

// Display switches are not looked at here, and a model shown by several parts is prepared once for
// each.
void Vxc_Parts::prepareShapesForExport() {
    vx::WalkTree(*this, [](Vxc_Parts& p, std::size_t) {
        if (Vxc_Model* m = vx::ModelAt(p.modelIndex())) m->prepareExport();
        return true;
    });
}

// Each frame holds only its own offset, the top's included, because nesting combines them; models
// therefore get no matrix. Children are written before the closing brace.
int32_t Vxc_Parts::writeXFrame(Vxc_File& file) {
    std::string s;
    vx::WalkTree(
        *this,
        [&](Vxc_Parts& p, std::size_t) {
            if (file.status() < 0) return false;
            // Every number ends with its separator: "," inside the matrix,
            // ";;" after the last one.
            vx::Matrix4 m = offsetMatrix4(p.m_offset);
            s = "Frame part" + std::to_string(p.m_index) + " {\nFrameTransformMatrix {\n";
            for (int32_t k = 0; k < 16; ++k) {
                vx::AppendFixed(s, m.m[k]);
                // The test for 15 comes first because 15 % 4 is also 3: k = 3 ends a row with a
                // comma, k = 15 ends the matrix.
                s += k == 15 ? ";;\n" : k % 4 == 3 ? ",\n" : ",";
            }
            s += "}\n";
            if (file.printText(s.c_str()) < 0) return false;
            if (Vxc_Model* model = vx::ModelAt(p.m_model)) model->writeX(file, nullptr);
            return file.status() >= 0;
        },
        [&](Vxc_Parts&, std::size_t) {
            if (file.status() >= 0) file.printText("}\n");
        });
    return file.status();
}
