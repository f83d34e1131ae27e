// vx::ShapeBuildBatch - the geometry of shapes built by the work pool
// (base/work_pool.h) while a file's reader reads on.
//
// While a batch lives on the engine's thread (the scene reader makes one
// around the parts tree), Vxc_Shape::loadFile hands the packed build of a
// shape whose kind allows it (Vxc_ShapeDef::facesBuiltAside: its faces are
// known before the build) and which has no texture to the batch instead of
// building it at once. The batch gathers such builds in chunks and posts
// each full chunk to the pool. finish() waits for them (taking back the
// chunks no thread started, and building those and the last, unposted one
// here) and puts each block into its shape, as the shape's rebuild would
// have built it (the blocks of a chunk that the pool finished while the
// reader went on are put in then already); a build that failed aside (a box of equal corners, memory
// short) is done again there by that rebuild. The blocks are the same
// bytes, their bounds the same bits (the serial number, a block's key,
// follows the order they are handed over).
//
// The memory of each block whose size its kind knows beforehand is taken by
// the engine's thread when the build is handed over, from its own blocks of
// the block pool (base/block_pool.h): the threads of the pool allocate
// nothing, and the blocks freed later on the engine's thread serve its next
// load. A chunk whose builds are all put in serves again for the next ones.
//
// A shape with a build in flight points at it (Vxc_Shape::m_aside) and the
// build back at the shape; moving the shape moves the pointers; destroying
// it, or rebuilding or unpacking its geometry, finishes the batch first.
// Without a pool (one processor) nothing is handed over.
#ifndef VX_SCENE_SHAPE_BUILD_BATCH_H
#define VX_SCENE_SHAPE_BUILD_BATCH_H

#include <cstdint>
#include <memory>
#include <vector>

#include "base/vector.h"

class Vxc_Shape;
class Vxc_ShapeDef;

namespace vx {

class PackedGeometry;
class WorkPool;
struct BuildChunk;

// False: every shape is built on the engine's thread (tests compare).
extern bool g_shapeBuildsAside;
// Builds handed over so far (tests).
extern uint64_t g_shapeBuildsHandedOver;
// True: each chunk handed over is waited for before the reader goes on, so
// that its builds are put in while it reads (tests).
extern bool g_shapeBuildsInStep;

class ShapeBuildBatch {
public:
    ShapeBuildBatch();
    // finish().
    ~ShapeBuildBatch();
    ShapeBuildBatch(const ShapeBuildBatch&) = delete;
    ShapeBuildBatch& operator=(const ShapeBuildBatch&) = delete;

    // The batch of the engine's thread, or null.
    static ShapeBuildBatch* current();
    // Hands the build of the fresh shape (its primitive read, no texture)
    // over: true, and the shape's geometry comes at finish(); false when it
    // must be built now (no pool, a kind that builds here, memory short).
    // `faces` is the count its kind gives (facesBuiltAside).
    bool add(Vxc_Shape& shape, int32_t faces);
    // Waits for every build handed over and puts them in. 0, or -16 when a
    // shape got fewer faces than its kind promised (memory short: the
    // records read after it were counted by the promise).
    int32_t finish();
    // A shape that goes away: its build is dropped (once no thread of the
    // pool is at it).
    void drop(Vxc_Shape& shape);

private:
    // Appends a chunk to fill (one put in before, or a new one); false when
    // memory is short.
    bool startChunk();
    // Waits until no thread of the pool has a build of this batch.
    void settle();
    // Puts a settled chunk's builds into their shapes.
    void putIn(BuildChunk& chunk);
    // Puts in the chunks that the pool has finished, oldest first, while
    // their shapes are still in the processor's caches.
    void putInFinished();

    WorkPool* m_pool = nullptr;
    std::vector<std::unique_ptr<BuildChunk>> m_chunks;
    // The chunks before it are settled (and put in, unless a build of
    // theirs failed aside).
    std::size_t m_putIn = 0;
    int32_t m_status = 0;
};

// A build handed over (see above). Filled in when it is handed over and
// when it is built (a chunk of them is made without clearing).
struct AsideBuild {
    Vxc_Shape* owner;  // the engine's thread only
    int32_t faces;     // as promised by the kind
    // Read, then written by the thread that builds it.
    uint32_t serial;  // the block's, drawn when handed over
    Vxc_ShapeDef* primitive;
    // The memory the block is made in when its size is known beforehand
    // (Vxc_ShapeDef::blockBytesBuiltAside), taken by the engine's thread,
    // which also frees it when no block was made there.
    void* room;
    uint32_t roomBytes;
    PackedGeometry* block;
    Vec3 lo, hi;
    // The block's own, noted by the thread that made it: the engine's
    // thread puts it in without reading it.
    uint32_t bytes;
    uint16_t faceCount, listCount;
};

}  // namespace vx

#endif
