// Reference vertex sharing of a face mesh: a plain search from the first
// vertex for one whose position and normal (and coordinate) are exactly
// equal. The engine's hashed lookup must number vertices the same way; the
// tests compare against this, the benchmark measures both.
#ifndef VX_TEST_LINEAR_MESH_H
#define VX_TEST_LINEAR_MESH_H

#include <cstdint>
#include <vector>

#include "base/vector.h"

struct LinearMesh {
    std::vector<vx::Vec3> p, n, t;  // t empty until the first coordinate
    std::vector<uint16_t> index;
    int32_t runStart = -1;

    int32_t append(const vx::Vec3& pos, const vx::Vec3& nrm) {
        p.push_back(pos);
        n.push_back(nrm);
        if (!t.empty()) t.push_back({0.0f, 0.0f, 0.0f});
        return static_cast<int32_t>(p.size()) - 1;
    }
    int32_t findOrAdd(const vx::Vec3& pos, const vx::Vec3& nrm) {
        for (std::size_t i = 0; i < p.size(); ++i)
            if (p[i] == pos && n[i] == nrm) return static_cast<int32_t>(i);
        return append(pos, nrm);
    }
    int32_t findOrAddNT(const vx::Vec3& pos, const vx::Vec3& nrm, const vx::Vec3& tex) {
        if (!t.empty())
            for (std::size_t i = 0; i < p.size(); ++i)
                if (p[i] == pos && n[i] == nrm && t[i] == tex) return static_cast<int32_t>(i);
        t.resize(p.size(), {0.0f, 0.0f, 0.0f});
        p.push_back(pos);
        n.push_back(nrm);
        t.push_back(tex);
        return static_cast<int32_t>(p.size()) - 1;
    }
    void beginRun() {
        runStart = static_cast<int32_t>(index.size());
        index.push_back(0);
    }
    void addIndex(int32_t v) {
        index.push_back(static_cast<uint16_t>(v));
        ++index[static_cast<std::size_t>(runStart)];
    }
    void addVertexN(const vx::Vec3& pos, const vx::Vec3& nrm) { addIndex(findOrAdd(pos, nrm)); }
};

#endif
