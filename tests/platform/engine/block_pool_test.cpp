#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/engine/BlockPool.h"

namespace sky {
namespace {

std::uintptr_t at(const void* p) {
    return reinterpret_cast<std::uintptr_t>(p);
}

// Blocks of one size are carved one after another, a freed block is the next one handed out, and sizes of no
// class (none, or too large) still get working memory from the heap.
TEST(BlockPool, BlocksOfASizeLieInOrderAndAFreedOneComesBackFirst) {
    struct Case {
        std::size_t size, stride;
    };
    const Case cases[] = {{1, 16},  {16, 16},   {17, 32},
                          {64, 64}, {200, 208}, {BlockPool::kLargest, BlockPool::kLargest}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        BlockPool pool;
        void* a = pool.allocate(c.size);
        void* b = pool.allocate(c.size);
        void* d = pool.allocate(c.size);
        for (void* p : {a, b, d}) {
            EXPECT_EQ(at(p) % BlockPool::kGrain, 0u);
            std::memset(p, 0x5a, c.size);
        }
        if (BlockPool::kPooling) {
            EXPECT_EQ(at(b) - at(a), c.stride);
            EXPECT_EQ(at(d) - at(b), c.stride);
            pool.release(b, c.size);
            EXPECT_EQ(pool.allocate(c.size), b);
        } else {
            pool.release(b, c.size);
            b = pool.allocate(c.size);
        }
        for (void* p : {a, b, d}) pool.release(p, c.size);
    }
    BlockPool pool;
    for (std::size_t size : {std::size_t{0}, BlockPool::kLargest + 1, std::size_t{100000}}) {
        void* p = pool.allocate(size);
        std::memset(p, 0x5a, size);
        pool.release(p, size);
    }
}

// Past the end of a chunk the pool carves a new, larger one; blocks over several chunks are all distinct.
TEST(BlockPool, ManyChunksOfBlocksNeverOverlap) {
    BlockPool pool;
    const std::size_t size = 48;
    const std::size_t n = BlockPool::kChunkBytes / size * 3 + 7;
    std::vector<char*> blocks;
    for (std::size_t i = 0; i < n; ++i) {
        blocks.push_back(static_cast<char*>(pool.allocate(size)));
        std::memset(blocks.back(), static_cast<int>(i & 0xff), size);
    }
    for (std::size_t i = 0; i < n; ++i)
        ASSERT_EQ(static_cast<unsigned char>(blocks[i][size - 1]), i & 0xff) << "block " << i << " was written over";
    for (char* b : blocks) pool.release(b, size);
}

}  // namespace
}  // namespace sky
