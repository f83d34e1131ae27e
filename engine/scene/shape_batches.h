// vx::ShapeBatches - the shaded perspective drawing of a model's shapes
// with few display lists: the untextured, opaque shapes whose faces are
// built placed (all but the selected, textured and translucent ones) are
// merged, per colour and back-face mode, into one list for each block of
// kBlock consecutive shapes, so that a frame calls a list and sets a
// material per batch instead of per shape. The other shapes are drawn one
// by one in their place.
//
// A translucent shape blends with what was drawn before it: batches never
// reach across one, so the order of translucent and opaque shapes stays.
// Between two translucent shapes opaque ones may be drawn in another order
// (the depth test makes that invisible).
//
// What a batch shows is keyed by its members and their faces' keys; a
// change of one shape makes its batch's list anew and leaves the others.
// Batches no frame used any more are dropped at the end of the frame.
//
// Compiling a list costs several times drawing its triangles. So that no
// frame stalls (the first one after a load above all), a frame compiles
// lists for about an eighth of the vertices the scene's batches held in the
// frame before (none when a frame in between drew no batch, as the emptied
// scene before a load does), at least kMinCompileVertices and one batch; the
// batches left over are drawn straight from their triangles and compiled by
// the frames that follow.
#ifndef VX_SCENE_SHAPE_BATCHES_H
#define VX_SCENE_SHAPE_BATCHES_H

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "base/draw_list_cache.h"

class Vxc_Shape;

namespace vx {

// Lit faces gathered for drawing, as triangles: three floats of each
// vertex in the vertex array and three in the normal array. A polygon of n
// corners becomes the triangles (k + 1, k + 2, 0), k = 0 .. n - 3: the very
// triangles GL cuts it into, so that the picture stays the same.
struct LitGeometry {
    std::vector<float> vertices, normals;
    void clear() {
        vertices.clear();
        normals.clear();
    }
    std::size_t vertexCount() const { return vertices.size() / 3; }
};

class ShapeBatches {
public:
    // Shapes per block: the most a change of one shape compiles again.
    static constexpr int32_t kBlock = 64;
    static constexpr int64_t kMinCompileVertices = 1 << 16;

    ShapeBatches();
    ~ShapeBatches();
    ShapeBatches(const ShapeBatches&) = delete;
    ShapeBatches& operator=(const ShapeBatches&) = delete;

    // Whether batches draw the current frame's shapes: the perspective area
    // shaded, the opaque pass, lists on and a context to keep them in.
    static bool apply(int32_t translucent);
    // Draws the shapes (the model's array) as the frame of area 3 asks.
    void draw(Vxc_Shape* shapes, int32_t count);
    // Lists held now (tests).
    int32_t listCount() const;

private:
    struct Batch {
        int32_t colour = 0;
        int32_t closed = 0;
        uint64_t key = 0;
        uint32_t frame = 0;
        int64_t vertices = 0;  // of the triangles last gathered
        DrawListCache list;
    };
    // One batch of this frame: where its members lie and what they show.
    struct Open {
        uint64_t identity;
        uint64_t key;
        int32_t colour;
        int32_t closed;
        int32_t first;  // first member's index
        int32_t end;    // one past the block
    };
    void drawBatch(const Open& open, Vxc_Shape* shapes, int32_t slot);

    std::unordered_map<uint64_t, std::unique_ptr<Batch>> m_batches;
    uint32_t m_frame = 0;
    // Per frame: the batch slot of each shape (-1 drawn alone), the batches
    // opened and the drawing order (>= 0 a batch slot, < 0 shape -1 - i).
    std::vector<int32_t> m_slotOf;
    std::vector<Open> m_open;
    std::vector<int32_t> m_order;
};

// Batch lists compiled so far (tests check that an edit makes one), and
// batches drawn without a list.
extern uint64_t g_batchCompiles;
extern uint64_t g_batchDirectDraws;

}  // namespace vx

#endif
