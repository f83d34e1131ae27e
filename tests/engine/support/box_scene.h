// Scenes of boxes built through the engine's exports, for the picking,
// walking and camera tests and the picking benchmark. Call after
// Vxi_Initialize.
#ifndef VX_TEST_BOX_SCENE_H
#define VX_TEST_BOX_SCENE_H

#include <cstdint>
#include <random>

#include "base/vector.h"
#include "scene/shape.h"
#include "vxeng_api.h"

namespace box_scene {

// A box shape of `model` centred at `centre` with edge lengths `size`; its
// index (negative on failure).
inline int32_t AddBox(int32_t model, vx::Vec3 centre, vx::Vec3 size) {
    int32_t s = Vxi_CreateShape(model, vx::kShapeBox);
    if (s < 0) return s;
    const float p[3] = {centre.x, centre.y, centre.z}, r[3] = {0, 0, 0}, z[3] = {size.x, size.y, size.z};
    int32_t rc = Vxi_SetShapeOffset(model, s, p, r, z);
    return rc < 0 ? rc : s;
}

// A box from corner lo to corner hi.
inline int32_t AddBoxBetween(int32_t model, vx::Vec3 lo, vx::Vec3 hi) {
    return AddBox(model, vx::Vec3Midpoint(lo, hi), hi - lo);
}

// A new model shown by `parts`; the model's index.
inline int32_t ModelOf(int32_t parts) {
    int32_t m = Vxi_CreateModel();
    if (m >= 0 && Vxi_AddModel(parts, m) != 0) return -1;
    return m;
}

// A new child of `parent` placed at `position` (rotation in degrees).
inline int32_t ChildParts(int32_t parent, vx::Vec3 position = {0, 0, 0}, vx::Vec3 rotation = {0, 0, 0},
                          vx::Vec3 size = {1, 1, 1}) {
    int32_t p = Vxi_CreateChildParts(parent);
    if (p < 0) return p;
    const float a[3] = {position.x, position.y, position.z}, b[3] = {rotation.x, rotation.y, rotation.z},
                c[3] = {size.x, size.y, size.z};
    Vxi_SetPartsOffset(p, a, b, c);
    return p;
}

// A town of rooms under the root: a floor slab at z = 0 and rooms laid out
// on a grid of `rooms` x `rooms` cells of 10 x 10, each room a parts whose
// model holds four walls 3 high and `furniture` random boxes. Every box has
// six faces; the face count is 6 x (1 + rooms^2 x (4 + furniture)).
inline void BuildTown(int32_t rooms, int32_t furniture, uint32_t seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    const float extent = 10.0f * float(rooms);
    AddBoxBetween(ModelOf(0), {-1, -1, -0.2f}, {extent + 1, extent + 1, 0});
    for (int32_t i = 0; i < rooms; ++i)
        for (int32_t j = 0; j < rooms; ++j) {
            int32_t room = ChildParts(0, {10.0f * float(i), 10.0f * float(j), 0});
            int32_t m = ModelOf(room);
            // Walls with a doorway in the south and west walls.
            AddBoxBetween(m, {0, 0, 0}, {4, 0.2f, 3});
            AddBoxBetween(m, {6, 0, 0}, {10, 0.2f, 3});
            AddBoxBetween(m, {0, 9.8f, 0}, {10, 10, 3});
            AddBoxBetween(m, {0, 0, 0}, {0.2f, 10, 3});
            for (int32_t k = 0; k < furniture; ++k) {
                vx::Vec3 lo{1 + 7 * unit(rng), 1 + 7 * unit(rng), 0};
                vx::Vec3 size{0.3f + unit(rng), 0.3f + unit(rng), 0.2f + 1.5f * unit(rng)};
                AddBoxBetween(m, lo, lo + size);
            }
        }
}

}  // namespace box_scene

#endif
