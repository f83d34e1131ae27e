#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "base/block_pool.h"
#include "base/gl_layer.h"
#include "geometry/shape_def.h"
#include "scene/model.h"
#include "scene/model_index.h"
#include "scene/parts.h"
#include "scene/parts_index.h"
#include "scene/shape.h"
#include "vxeng_api.h"

using namespace vx;

namespace {

struct Block {
    unsigned char* at;
    std::size_t size;
    unsigned char mark;
};

void Fill(Block& b, unsigned char mark) {
    b.mark = mark;
    std::memset(b.at, mark, b.size);
}

// True when every byte of the block still holds its mark.
bool Intact(const Block& b) {
    for (std::size_t i = 0; i < b.size; ++i)
        if (b.at[i] != b.mark) return false;
    return true;
}

Block Take(std::size_t size, unsigned char mark) {
    Block b{static_cast<unsigned char*>(PoolAllocate(size)), size, 0};
    if (b.at) Fill(b, mark);
    return b;
}

// Blocks of every size the pool keeps (and beyond it) do not overlap,
// freed in any order; a freed block of the pool's sizes is given out again
// for a request of the same size step, and what the others hold stays.
TEST(BlockPool, BlocksStayApartAndFreedOnesAreGivenOutAgain) {
    std::mt19937 random(7);
    for (std::size_t size : {std::size_t{1}, std::size_t{16}, std::size_t{17}, std::size_t{80}, std::size_t{392},
                             kPoolMostBytes, kPoolMostBytes + 1, std::size_t{4000}}) {
        SCOPED_TRACE(size);
        std::vector<Block> live;
        // More than one slab's worth of the small sizes.
        const int32_t count = size <= 80 ? 1500 : 300;
        for (int32_t i = 0; i < count; ++i) {
            live.push_back(Take(size, static_cast<unsigned char>(i)));
            ASSERT_NE(live.back().at, nullptr);
            EXPECT_EQ(reinterpret_cast<uintptr_t>(live.back().at) % 16, 0u);
        }
        std::shuffle(live.begin(), live.end(), random);
        std::set<unsigned char*> freed;
        for (int32_t i = 0; i < count / 2; ++i) {
            freed.insert(live.back().at);
            PoolFree(live.back().at, size);
            live.pop_back();
        }
        for (const Block& b : live) ASSERT_TRUE(Intact(b));
        for (int32_t i = 0; i < count / 2; ++i) {
            live.push_back(Take(size, static_cast<unsigned char>(0x80 + i)));
            ASSERT_NE(live.back().at, nullptr);
            if (size <= kPoolMostBytes) {
                EXPECT_EQ(freed.count(live.back().at), 1u) << i;
            }
        }
        for (const Block& b : live) ASSERT_TRUE(Intact(b));
        // The step of 16 bytes: a freed block serves the other sizes of its step.
        if (size % 16 == 1 && size <= kPoolMostBytes) {
            unsigned char* at = live.back().at;
            PoolFree(at, size);
            live.pop_back();
            void* again = PoolAllocate(size + 15);
            EXPECT_EQ(again, at);
            PoolFree(again, size + 15);
        }
        for (Block& b : live) PoolFree(b.at, b.size);
    }
}

// A block freed on another thread than the one that took it serves the
// thread that freed it; the blocks of the two threads stay apart.
TEST(BlockPool, ABlockFreedOnAnotherThreadServesThatThread) {
    std::vector<Block> mine;
    for (int32_t i = 0; i < 200; ++i) mine.push_back(Take(80, static_cast<unsigned char>(i)));
    std::vector<Block> theirs;
    std::set<unsigned char*> handed;
    for (int32_t i = 0; i < 100; ++i) {
        handed.insert(mine.back().at);
        theirs.push_back(mine.back());
        mine.pop_back();
    }
    std::vector<Block> made;
    std::thread other([&] {
        for (Block& b : theirs) PoolFree(b.at, b.size);
        for (int32_t i = 0; i < 150; ++i) made.push_back(Take(80, static_cast<unsigned char>(0xC0 + i)));
    });
    other.join();
    for (int32_t i = 0; i < 100; ++i) EXPECT_EQ(handed.count(made[static_cast<std::size_t>(i)].at), 1u) << i;
    for (const Block& b : made) EXPECT_TRUE(Intact(b));
    for (const Block& b : mine) EXPECT_TRUE(Intact(b));
    // Freed here, the other thread's blocks serve this one.
    for (Block& b : made) PoolFree(b.at, b.size);
    for (Block& b : mine) PoolFree(b.at, b.size);
}

// Sizes go in steps of 16 bytes up to 512, then in eight steps per
// doubling: a freed block serves every size of its step and none of the
// next one.
TEST(BlockPool, AFreedBlockServesTheSizesOfItsStepAndNoOther) {
    struct Step {
        std::size_t least, most;
    };
    for (const Step s : {Step{1, 16}, Step{17, 32}, Step{497, 512}, Step{513, 576}, Step{961, 1024},
                         Step{1025, 1152}, Step{2049, 2304}, Step{4097, 4608}, Step{7681, 8192}}) {
        SCOPED_TRACE(s.least);
        Block a = Take(s.least, 0x11);
        ASSERT_NE(a.at, nullptr);
        PoolFree(a.at, s.least);
        Block b = Take(s.most, 0x22);
        EXPECT_EQ(b.at, a.at);
        Block c = Take(s.most + 1, 0x33);  // the next step, or the heap
        Block d = Take(s.least, 0x44);
        ASSERT_NE(c.at, nullptr);
        ASSERT_NE(d.at, nullptr);
        EXPECT_TRUE(Intact(b) && Intact(c));
        PoolFree(b.at, s.most);
        PoolFree(c.at, s.most + 1);
        // Freed, the block of the step serves its least size again; the
        // next step's block does not.
        Block e = Take(s.least, 0x55);
        EXPECT_EQ(e.at, b.at);
        EXPECT_NE(e.at, c.at);
        PoolFree(d.at, s.least);
        PoolFree(e.at, s.least);
    }
}

class PooledPrimitives : public ::testing::Test {
protected:
    void SetUp() override {
        Vxi_SetMessageHandler([](const char*, const char*, void*) {}, nullptr);
        ASSERT_EQ(Vxi_Initialize(), 0);
        gl::InstallRecordingBackend();
    }
    void TearDown() override {
        Vxi_Terminate();
        gl::InstallRealBackend();
        Vxi_SetMessageHandler(nullptr, nullptr);
    }
};

// The primitives of every kind (each its own size) live in the pool: many
// shapes deleted in any order, copied into another model and deleted there,
// keep their own kind and values to the last.
TEST_F(PooledPrimitives, ShapesDeletedInAnyOrderAndCopiedBetweenModelsKeepTheirPrimitives) {
    const int32_t a = g_modelIndex.newModel(), b = g_modelIndex.newModel();
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    Vxc_Model& from = *g_modelIndex.at(a);
    Vxc_Model& to = *g_modelIndex.at(b);
    // What each shape of a model should be: kind and a mark in its position.
    std::vector<std::pair<int32_t, float>> wantFrom, wantTo;
    for (int32_t i = 0; i < 600; ++i) {
        const int32_t kind = i % kShapeKindCount;
        const int32_t n = from.addShape(kind);
        ASSERT_EQ(n, i);
        from.shape(n)->primitive()->transform.position.x = static_cast<float>(i);
        wantFrom.push_back({kind, static_cast<float>(i)});
    }
    auto check = [](const Vxc_Model& m, const std::vector<std::pair<int32_t, float>>& want) {
        ASSERT_EQ(m.shapeCount(), static_cast<int32_t>(want.size()));
        for (int32_t i = 0; i < m.shapeCount(); ++i) {
            const Vxc_ShapeDef* p = m.shape(i)->primitive();
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(p->typeId(), want[static_cast<std::size_t>(i)].first) << i;
            EXPECT_EQ(p->transform.position.x, want[static_cast<std::size_t>(i)].second) << i;
        }
    };
    std::mt19937 random(11);
    while (from.shapeCount() > 0) {
        const int32_t n = static_cast<int32_t>(random() % static_cast<uint32_t>(from.shapeCount()));
        if (random() % 3 == 0) {
            ASSERT_GE(to.appendCopy(*from.shape(n)), 0);
            wantTo.push_back(wantFrom[static_cast<std::size_t>(n)]);
        }
        from.deleteShape(n);
        wantFrom.erase(wantFrom.begin() + n);
        // New shapes take the freed blocks meanwhile.
        if (random() % 4 == 0) {
            const int32_t kind = static_cast<int32_t>(random() % kShapeKindCount);
            const int32_t m = to.addShape(kind);
            ASSERT_GE(m, 0);
            to.shape(m)->primitive()->transform.position.x = -1.0f - static_cast<float>(m);
            wantTo.push_back({kind, -1.0f - static_cast<float>(m)});
        }
        if (from.shapeCount() % 50 == 0) {
            check(from, wantFrom);
            check(to, wantTo);
        }
    }
    check(to, wantTo);
    while (to.shapeCount() > 0) {
        const int32_t n = static_cast<int32_t>(random() % static_cast<uint32_t>(to.shapeCount()));
        to.deleteShape(n);
        wantTo.erase(wantTo.begin() + n);
        if (to.shapeCount() % 40 == 0) check(to, wantTo);
    }
}

// Models and parts live in the pool too: many of them made and deleted in
// any order, each keeps its own name to the last.
TEST_F(PooledPrimitives, ModelsAndPartsMadeAndDeletedInAnyOrderKeepTheirNames) {
    std::mt19937 random(5);
    std::vector<int32_t> models, parts;
    auto check = [&] {
        for (int32_t m : models) ASSERT_EQ(std::string(g_modelIndex.at(m)->name()), "m" + std::to_string(m));
        for (int32_t p : parts) ASSERT_EQ(std::string(g_partsIndex.at(p)->name()), "p" + std::to_string(p));
    };
    for (int32_t round = 0; round < 4; ++round) {
        for (int32_t i = 0; i < 150; ++i) {
            const int32_t m = g_modelIndex.newModel(), p = g_partsIndex.newParts();
            ASSERT_GE(m, 0);
            ASSERT_GE(p, 0);
            g_modelIndex.at(m)->setName(("m" + std::to_string(m)).c_str());
            g_partsIndex.at(p)->setName(("p" + std::to_string(p)).c_str());
            models.push_back(m);
            parts.push_back(p);
        }
        std::shuffle(models.begin(), models.end(), random);
        std::shuffle(parts.begin(), parts.end(), random);
        for (int32_t i = 0; i < 100; ++i) {
            g_modelIndex.deleteModel(models.back());
            models.pop_back();
            g_partsIndex.deleteParts(parts.back());
            parts.pop_back();
        }
        check();
    }
}

}  // namespace
