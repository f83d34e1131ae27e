#include "scene/shape_build_batch.h"

#include <atomic>
#include <new>
#include <thread>

#include "base/block_pool.h"
#include "base/boundary.h"
#include "base/work_pool.h"
#include "geometry/packed_geometry.h"
#include "geometry/shape_def.h"
#include "scene/shape.h"

namespace vx {

bool g_shapeBuildsAside = true;
uint64_t g_shapeBuildsHandedOver = 0;
bool g_shapeBuildsInStep = false;

namespace {

// Builds per posting: a box takes about a microsecond, so that the pool's
// hand-over costs little beside the work.
constexpr int32_t kChunkBuilds = 256;

ShapeBuildBatch* g_currentBatch = nullptr;

}  // namespace

// Builds are claimed one by one (next), by the thread of the pool that has
// the chunk and by the engine's thread once it wants them all: a thread of
// the pool that the system stops half way holds up one build, not a chunk.
struct BuildChunk final : WorkPool::Task {
    // kPutIn: settled, and its builds are in their shapes.
    enum State { kFilling, kPosted, kSettled, kPutIn };
    AsideBuild builds[kChunkBuilds];
    int32_t count = 0;  // fixed once posted
    std::atomic<int32_t> next{0};
    std::atomic<int32_t> finished{0};
    State state = kFilling;  // the engine's thread only

    // Builds the builds nobody claimed yet, on whichever thread runs it, each
    // thread with its own builder, set aside. A build that memory stops is
    // left to the engine's thread (no block).
    void run() override {
        PackedBuilder* builder = nullptr;
        try {
            thread_local PackedBuilder aside;
            aside.setAside(true);
            builder = &aside;
        } catch (const std::bad_alloc&) {
        }
        for (int32_t i; (i = next.fetch_add(1, std::memory_order_relaxed)) < count;) {
            AsideBuild& b = builds[i];
            b.lo = b.hi = Vec3{0.0f, 0.0f, 0.0f};
            b.block = nullptr;
            try {
                if (builder) {
                    builder->giveRoom(b.room, b.roomBytes);
                    if (b.primitive->buildPacked(*builder, b.primitive->transform))
                        b.block = builder->finish(b.lo, b.hi);
                }
            } catch (const std::bad_alloc&) {
                b.block = nullptr;
            }
            if (builder) builder->giveRoom(nullptr, 0);
            if (b.block) {
                PackedBuilder::stamp(b.block, b.serial);
                b.bytes = static_cast<uint32_t>(b.block->bytes());
                b.faceCount = b.block->faceCount();
                b.listCount = b.block->listCount();
            }
            finished.fetch_add(1, std::memory_order_release);
        }
    }
};

ShapeBuildBatch::ShapeBuildBatch() {
    if (g_currentBatch) return;  // the outer one serves
    g_currentBatch = this;
    if (g_shapeBuildsAside) m_pool = WorkPool::shared();
}

ShapeBuildBatch::~ShapeBuildBatch() {
    if (g_currentBatch != this) return;
    finish();
    g_currentBatch = nullptr;
}

ShapeBuildBatch* ShapeBuildBatch::current() { return g_currentBatch; }

bool ShapeBuildBatch::add(Vxc_Shape& shape, int32_t faces) {
    if (!m_pool || g_currentBatch != this || faces < 0 || !shape.m_primitive || shape.m_aside) return false;
    // The block's memory is taken here, from this thread's blocks: the
    // threads of the pool take none of their own, so they neither grow
    // memory areas of their own nor keep the blocks that this thread frees.
    const std::size_t roomBytes = shape.m_primitive->blockBytesBuiltAside();
    void* room = roomBytes > 0 ? PoolAllocate(roomBytes) : nullptr;
    if (roomBytes > 0 && !room) return false;
    if ((m_chunks.empty() || m_chunks.back()->state != BuildChunk::kFilling) && !startChunk()) {
        PoolFree(room, roomBytes);
        return false;
    }
    BuildChunk& c = *m_chunks.back();
    AsideBuild& b = c.builds[c.count++];
    b.room = room;
    b.roomBytes = static_cast<uint32_t>(roomBytes);
    // What the shape's rebuild sets before it builds.
    shape.m_primitive->hasTransparentTexture = shape.hasTransparentTexture();
    b.owner = &shape;
    b.faces = faces;
    b.serial = PackedBuilder::drawSerial();
    b.primitive = shape.m_primitive;
    shape.m_aside = &b;
    ++g_shapeBuildsHandedOver;
    if (c.count == kChunkBuilds) {
        c.state = BuildChunk::kPosted;
        m_pool->post(&c);
        if (g_shapeBuildsInStep) WorkPool::wait(&c);
        putInFinished();
    }
    return true;
}

bool ShapeBuildBatch::startChunk() {
    // The oldest chunk serves again once its builds are in their shapes:
    // a load goes through a few chunks, whose memory stays in the caches.
    if (m_putIn > 0 && m_chunks.front()->state == BuildChunk::kPutIn) {
        std::unique_ptr<BuildChunk> c = std::move(m_chunks.front());
        m_chunks.erase(m_chunks.begin());
        --m_putIn;
        c->count = 0;
        c->next.store(0, std::memory_order_relaxed);
        c->finished.store(0, std::memory_order_relaxed);
        c->state = BuildChunk::kFilling;
        m_chunks.push_back(std::move(c));
        return true;
    }
    BuildChunk* c = new (std::nothrow) BuildChunk;
    if (!c) return false;
    try {
        m_chunks.emplace_back(c);
    } catch (const std::bad_alloc&) {
        delete c;
        return false;
    }
    return true;
}

void ShapeBuildBatch::putInFinished() {
    for (; m_putIn < m_chunks.size(); ++m_putIn) {
        BuildChunk& c = *m_chunks[m_putIn];
        if (c.state != BuildChunk::kPosted || !c.done()) return;
        c.state = BuildChunk::kSettled;
        // A shape whose build failed aside builds anew: a chunk with one is
        // put in by finish(), as before.
        bool failed = false;
        for (int32_t i = 0; i < c.count && !failed; ++i) failed = !c.builds[i].block && c.builds[i].owner;
        if (failed) continue;
        putIn(c);
        c.state = BuildChunk::kPutIn;
    }
}

void ShapeBuildBatch::putIn(BuildChunk& c) {
    for (int32_t i = 0; i < c.count; ++i) {
        AsideBuild& b = c.builds[i];
        if (b.block) PackedBuilder::countAdopted(b.bytes);
        // Memory taken for a block that was not made there.
        if (b.room && static_cast<void*>(b.block) != b.room) PoolFree(b.room, b.roomBytes);
        Vxc_Shape* s = b.owner;
        if (!s) {
            PackedGeometry::destroy(b.block);
            continue;
        }
        s->m_aside = nullptr;
        s->takeAsideBuild(b);
        if (s->faceCount() != b.faces && m_status == 0) m_status = SetLastErrorCode(VXE_NOMEM);
    }
}

void ShapeBuildBatch::settle() {
    for (auto& c : m_chunks) {
        if (c->state == BuildChunk::kSettled || c->state == BuildChunk::kPutIn) continue;
        if (c->state == BuildChunk::kFilling || m_pool->withdraw(c.get())) {
            c->run();
        } else {
            // A thread has it: the builds it has not begun are built here,
            // then its last ones are waited for, then its letting go.
            c->run();
            while (c->finished.load(std::memory_order_acquire) < c->count) std::this_thread::yield();
            WorkPool::wait(c.get());
        }
        c->state = BuildChunk::kSettled;
    }
}

void ShapeBuildBatch::drop(Vxc_Shape& shape) {
    if (!shape.m_aside) return;
    settle();
    shape.m_aside->owner = nullptr;
    shape.m_aside = nullptr;
}

int32_t ShapeBuildBatch::finish() {
    if (g_currentBatch != this) return 0;
    settle();
    // Taken out first: putting a build in may finish the batch again.
    std::vector<std::unique_ptr<BuildChunk>> chunks;
    chunks.swap(m_chunks);
    m_putIn = 0;
    for (auto& c : chunks)
        if (c->state != BuildChunk::kPutIn) putIn(*c);
    const int32_t status = m_status;
    m_status = 0;
    return status;
}

}  // namespace vx

// ---- the shape's side ----------------------------------------------------------------------

void Vxc_Shape::finishAsideBuild() const {
    if (vx::ShapeBuildBatch* b = vx::ShapeBuildBatch::current()) b->finish();
}

void Vxc_Shape::dropAsideBuild() {
    if (vx::ShapeBuildBatch* b = vx::ShapeBuildBatch::current()) b->drop(*this);
    m_aside = nullptr;
}
