/*
 * Puts lua::BlockPool through a long run of random allocations, resizes and frees, and checks that
 * no block loses its bytes or runs into another. Each block is filled with a pattern from its own
 * mark, which is checked before the block is resized or freed, and again after a resize.
 */
#include "library/lua/block_pool.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <vector>

namespace qorda::test {
namespace {

using lua::BlockPool;

struct Block {
    unsigned char* bytes = nullptr;
    std::size_t size = 0;
    unsigned char mark = 0;
};

// The bytes count up from the mark and wrap at 256: with mark 250 the seventh byte is 0.
void fill(const Block& block)
{
    for (std::size_t index = 0; index < block.size; ++index)
        block.bytes[index] = static_cast<unsigned char>(block.mark + index);
}

// Takes the size separately, because after a resize only the part common to both sizes is kept.
bool isIntact(const Block& block, std::size_t size)
{
    for (std::size_t index = 0; index < size; ++index) {
        if (block.bytes[index] != static_cast<unsigned char>(block.mark + index))
            return false;
    }
    return true;
}

// Sizes around the steps, around the largest pooled block, and beyond, as Lua asks for them.
std::size_t anySize(QRandomGenerator& random)
{
    constexpr std::size_t nearSteps[] = {1, 15, 16, 17, 31, 32, 33, 1000, 1023, 1024, 1025, 1040, 4000};
    if (random.bounded(4) == 0)
        return nearSteps[random.bounded(static_cast<int>(std::size(nearSteps)))];
    // From 1 to largestBlock + 200, so a size of 0 is never asked for.
    return 1 + random.bounded(static_cast<int>(BlockPool::largestBlock + 200));
}

// Enough blocks at once that the region runs out, and the rest comes from the system.
TEST(BlockPool, KeepsEveryBlockApartAndWholeThroughResizes)
{
    // A pool that was never opened has to serve blocks just the same.
    for (const bool isOpen : {true, false}) {
        BlockPool pool;
        if (isOpen)
            pool.open();
        // A fixed seed, so that a failure can be repeated.
        QRandomGenerator random(7);
        std::vector<Block> blocks;
        std::size_t held = 0;
        for (int operation = 0; operation < 60'000; ++operation) {
            const int choice = blocks.empty() ? 0 : random.bounded(10);
            // Of ten choices five allocate, three resize and two free. Once twice the region is
            // held, the first five resize as well.
            if (choice < 5 && held < 2 * BlockPool::regionSize) {
                Block block{nullptr, anySize(random), static_cast<unsigned char>(random.bounded(256))};
                block.bytes = static_cast<unsigned char*>(pool.allocate(block.size));
                ASSERT_NE(block.bytes, nullptr);
                fill(block);
                blocks.push_back(block);
                held += block.size;
                continue;
            }
            const std::size_t index = random.bounded(static_cast<quint32>(blocks.size()));
            Block& block = blocks[index];
            ASSERT_TRUE(isIntact(block, block.size)) << "block " << index << " of " << block.size << " bytes";
            if (choice < 8) {
                const std::size_t size = anySize(random);
                block.bytes = static_cast<unsigned char*>(pool.resize(block.bytes, block.size, size));
                ASSERT_NE(block.bytes, nullptr);
                // block.size is still the old size here.
                ASSERT_TRUE(isIntact(block, std::min(size, block.size)));
                held = held - block.size + size;
                block.size = size;
                fill(block);
            } else {
                pool.free(block.bytes, block.size);
                held -= block.size;
                // The last block fills the gap, as their order does not matter.
                block = blocks.back();
                blocks.pop_back();
            }
        }
        for (const Block& block : blocks) {
            ASSERT_TRUE(isIntact(block, block.size));
            pool.free(block.bytes, block.size);
        }
    }
}

} // namespace
} // namespace qorda::test
