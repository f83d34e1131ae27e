#include "scene/shape_batches.h"

#include <algorithm>

#include "geometry/face_texture.h"
#include "base/gl_context.h"
#include "base/gl_draw.h"
#include "base/gl_layer.h"
#include "base/state.h"
#include "scene/shape.h"
#include "platform/never_destroyed.h"

namespace vx {

uint64_t g_batchCompiles = 0;
uint64_t g_batchDirectDraws = 0;

namespace {

// A colour that draws opaque (a missing one draws the translucent default
// material).
bool Opaque(int32_t colour) { return g_shapeColorHooks.opaque && g_shapeColorHooks.opaque(colour); }

// The faces of the batch being drawn; never destroyed.
LitGeometry& Gathered() {
    static NeverDestroyed<LitGeometry> geometry;
    return *geometry;
}

void Gather(const Vxc_Shape* shapes, const int32_t* slotOf, int32_t slot, int32_t first, int32_t end) {
    LitGeometry& geometry = Gathered();
    geometry.clear();
    for (int32_t i = first; i < end; ++i)
        if (slotOf[i] == slot) shapes[i].appendLitGeometry(geometry);
}

// A batch of very large shapes leaves no large buffers behind.
void TrimBuffers() {
    constexpr std::size_t kKeep = std::size_t{1} << 20;
    if (Gathered().vertices.capacity() > kKeep) Gathered() = LitGeometry{};
}

// Into a list: vertex by vertex, which a list compiles much faster than a
// draw call over arrays (taken apart element by element).
void EmitGathered(const void*) {
    const LitGeometry& g = Gathered();
    if (g.vertices.empty()) return;
    gl::Begin(GL_TRIANGLES);
    for (std::size_t k = 0; k < g.vertices.size(); k += 3) {
        gl::Normal3fv(g.normals.data() + k);
        gl::Vertex3fv(g.vertices.data() + k);
    }
    gl::End();
}

void DrawGathered() {
    const LitGeometry& g = Gathered();
    if (g.vertices.empty()) return;
    gl::DisableClientState(GL_TEXTURE_COORD_ARRAY);
    gl::VertexPointer(3, GL_FLOAT, 0, g.vertices.data());
    gl::NormalPointer(GL_FLOAT, 0, g.normals.data());
    gl::DrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(g.vertexCount()));
}

// The compile budget of the perspective frame drawing now.
struct FrameBudget {
    uint32_t frame = 0;
    int64_t left = 0;
    int64_t drawnBefore = 0;  // batch vertices of the frame before
    int64_t drawn = 0;        // of this frame so far
} g_budget;

void StartFrameBudget() {
    const uint32_t frame = PerspectiveFrameNumber();
    if (g_budget.frame == frame) return;
    // A frame in between that drew no batch (an emptied scene before a
    // load) held none: the new scene's first frame starts from the least.
    g_budget.drawnBefore = frame == g_budget.frame + 1 ? g_budget.drawn : 0;
    g_budget.frame = frame;
    g_budget.drawn = 0;
    g_budget.left = std::max(ShapeBatches::kMinCompileVertices, g_budget.drawnBefore / 8);
}

}  // namespace

ShapeBatches::ShapeBatches() = default;
ShapeBatches::~ShapeBatches() = default;

bool ShapeBatches::apply(int32_t translucent) {
    const EngineStateBlock& st = EngineState;
    return translucent == 0 && st.currentWindow == kPerspectiveArea && st.shadingMode == 1 && g_drawListsEnabled &&
           !gl::ActiveRecorder() && GlAreaGeneration(kPerspectiveArea) != 0;
}

int32_t ShapeBatches::listCount() const {
    int32_t n = 0;
    for (const auto& [identity, b] : m_batches)
        if (b->list.holdsList()) ++n;
    return n;
}

void ShapeBatches::draw(Vxc_Shape* shapes, int32_t count) {
    ++m_frame;
    StartFrameBudget();
    m_slotOf.assign(static_cast<std::size_t>(count), -1);
    m_open.clear();
    m_order.clear();
    uint64_t segment = 0;
    int32_t block = -1;
    std::size_t blockOpen = 0;  // the current block's first batch in m_open
    for (int32_t i = 0; i < count; ++i) {
        Vxc_Shape& s = shapes[i];
        int32_t closed = 0;
        uint64_t key = 0;
        const bool opaque = Opaque(s.colour);
        if (!opaque || !s.batchable(closed, key)) {
            m_order.push_back(-1 - i);
            if (!opaque) {
                // Nothing drawn after it joins a batch drawn before it.
                ++segment;
                blockOpen = m_open.size();
            }
            continue;
        }
        s.dropFaceList();  // its faces live in the batch
        const int32_t b = i / kBlock;
        if (b != block) {
            block = b;
            blockOpen = m_open.size();
        }
        const uint64_t identity =
            HashMix(HashMix(HashMix(HashMix(segment, static_cast<uint32_t>(b)), static_cast<uint32_t>(s.colour)),
                            static_cast<uint32_t>(closed)),
                    0x5A17u);
        std::size_t slot = blockOpen;
        while (slot < m_open.size() && m_open[slot].identity != identity) ++slot;
        if (slot == m_open.size()) {
            m_open.push_back(Open{identity, identity, s.colour, closed, i, std::min(count, (b + 1) * kBlock)});
            m_order.push_back(static_cast<int32_t>(slot));
        }
        m_open[slot].key = HashMix(HashMix(m_open[slot].key, static_cast<uint32_t>(i)), key);
        m_slotOf[static_cast<std::size_t>(i)] = static_cast<int32_t>(slot);
    }

    SetMaterialListBypass(0);
    for (int32_t o : m_order) {
        if (o < 0) {
            shapes[-1 - o].draw(0);
            continue;
        }
        drawBatch(m_open[static_cast<std::size_t>(o)], shapes, o);
    }
    std::erase_if(m_batches, [this](const auto& entry) { return entry.second->frame != m_frame; });
}

void ShapeBatches::drawBatch(const Open& open, Vxc_Shape* shapes, int32_t slot) {
    std::unique_ptr<Batch>& b = m_batches[open.identity];
    if (!b) b = std::make_unique<Batch>();
    b->frame = m_frame;
    b->colour = open.colour;
    b->closed = open.closed;
    // The state of every member is set once, outside the list.
    TextureSeam().bindTexture(-1);
    if (g_shapeColorHooks.apply) g_shapeColorHooks.apply(open.colour, open.closed);
    if (b->list.replay(open.key)) {
        g_budget.drawn += b->vertices;
        return;
    }
    Gather(shapes, m_slotOf.data(), slot, open.first, open.end);
    b->vertices = static_cast<int64_t>(Gathered().vertexCount());
    g_budget.drawn += b->vertices;
    if (g_budget.left > 0) {
        g_budget.left -= b->vertices;
        ++g_batchCompiles;
        b->list.record(open.key, EmitGathered, nullptr);
        b->key = open.key;
    } else {
        // Compiled by a later frame; an old list no longer shows the batch.
        b->list.drop();
        ++g_batchDirectDraws;
        DrawGathered();
    }
    TrimBuffers();
}

}  // namespace vx
