#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <utility>

namespace qorda::lua {

/// The memory of one Lua state. Most of what a state allocates is small and short-lived, and all of it goes
/// when the state closes, so small blocks are carved, in steps of `step` bytes, out of one region that the
/// pool takes when it opens and hands back whole when it closes; a freed block waits for the next one of its
/// step. Whatever does not fit comes from the system's allocator. A few regions are kept for the states that
/// come next, which find them ready and touched.
///
/// A pool belongs to the thread of its state and takes no lock. Nothing here throws or raises an error.
class BlockPool {
public:
    static constexpr std::size_t step = 16;
    static constexpr std::size_t largestBlock = 1024;
    static constexpr std::size_t regionSize = 256 * 1024;

    BlockPool() = default;
    BlockPool(const BlockPool&) = delete;
    BlockPool& operator=(const BlockPool&) = delete;
    ~BlockPool() { close(); }

    /// Takes a region. Without one, every block comes from the system.
    void open();
    /// Hands the region back. Every block that it holds must have been freed.
    void close();

    /// Null when there is no memory.
    void* allocate(std::size_t size)
    {
        if (size == 0 || size > largestBlock)
            return std::malloc(size);
        FreeBlock*& first = m_freeBlocks[stepsOf(size) - 1];
        if (!first || isSanitized)
            return carve(size);
        return std::exchange(first, first->next);
    }
    /// `held` is the size that the block was last given. Null, with the block as it was, when there is no
    /// memory.
    void* resize(void* block, std::size_t held, std::size_t size);
    void free(void* block, std::size_t held)
    {
        if (!holds(block))
            std::free(block);
        else if (isSanitized)
            keepPoisoned(block, held);
        else {
            FreeBlock*& first = m_freeBlocks[stepsOf(held) - 1];
            first = new (block) FreeBlock{first};
        }
    }

private:
    struct FreeBlock {
        FreeBlock* next;
    };

    /// Then the blocks that are not in use are poisoned, so that the sanitizer sees their use.
#ifdef __SANITIZE_ADDRESS__
    static constexpr bool isSanitized = true;
#else
    static constexpr bool isSanitized = false;
#endif

    /// A block from those that are free or else from the unused part of the region; from the system when
    /// neither has one.
    void* carve(std::size_t size);
    void keepPoisoned(void* block, std::size_t held);

    static std::size_t stepsOf(std::size_t size)
    {
        return (size + step - 1) / step;
    }
    bool holds(const void* block) const
    {
        const auto address = reinterpret_cast<std::uintptr_t>(block);
        return address >= reinterpret_cast<std::uintptr_t>(m_region) &&
               address < reinterpret_cast<std::uintptr_t>(m_end);
    }

    std::byte* m_region = nullptr;
    std::byte* m_unused = nullptr; ///< Where the part of the region begins that no block has had yet.
    std::byte* m_end = nullptr;
    /// By the number of steps of the block, less one.
    std::array<FreeBlock*, largestBlock / step> m_freeBlocks{};
};

} // namespace qorda::lua
