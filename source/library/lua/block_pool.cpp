#include "library/lua/block_pool.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

#ifdef __SANITIZE_ADDRESS__
#include <sanitizer/asan_interface.h>
#endif

namespace qorda::lua {
namespace {

// As many as there are threads that read scripts at once, mostly: the worker's and the window's.
constexpr int regionsKept = 4;

// Lua's blocks need the alignment that the system's allocator gives, which the region has too.
static_assert(BlockPool::step % alignof(std::max_align_t) == 0 && BlockPool::step >= sizeof(void*));

// So that AddressSanitizer sees a block's bounds, and its use after it is freed, as it would with the
// system's allocator.
void poison([[maybe_unused]] const void* bytes, [[maybe_unused]] std::size_t size)
{
#ifdef __SANITIZE_ADDRESS__
    ASAN_POISON_MEMORY_REGION(bytes, size);
#endif
}

void unpoison([[maybe_unused]] const void* bytes, [[maybe_unused]] std::size_t size)
{
#ifdef __SANITIZE_ADDRESS__
    ASAN_UNPOISON_MEMORY_REGION(bytes, size);
#endif
}

/// Never destroyed: a thread may still close a state when the program ends.
std::array<std::atomic<std::byte*>, regionsKept>& keptRegions()
{
    static auto* const kept = new std::array<std::atomic<std::byte*>, regionsKept>{};
    return *kept;
}

std::byte* takeRegion()
{
    for (std::atomic<std::byte*>& kept : keptRegions()) {
        if (std::byte* region = kept.exchange(nullptr, std::memory_order_acquire))
            return region;
    }
    return static_cast<std::byte*>(std::malloc(BlockPool::regionSize));
}

void handBack(std::byte* region)
{
    for (std::atomic<std::byte*>& kept : keptRegions()) {
        std::byte* empty = nullptr;
        if (kept.compare_exchange_strong(empty, region, std::memory_order_release, std::memory_order_relaxed))
            return;
    }
    std::free(region);
}

} // namespace

void BlockPool::open()
{
    close();
    m_region = takeRegion();
    m_unused = m_region;
    m_end = m_region ? m_region + regionSize : nullptr;
    poison(m_region, m_region ? regionSize : 0);
}

void BlockPool::close()
{
    if (m_region) {
        unpoison(m_region, regionSize);
        handBack(m_region);
    }
    m_region = m_unused = m_end = nullptr;
    m_freeBlocks.fill(nullptr);
}

void* BlockPool::carve(std::size_t size)
{
    const std::size_t steps = stepsOf(size);
    void* block = nullptr;
    if (FreeBlock*& first = m_freeBlocks[steps - 1]) {
        unpoison(first, sizeof(FreeBlock));
        block = std::exchange(first, first->next);
    } else if (static_cast<std::size_t>(m_end - m_unused) >= steps * step) {
        block = std::exchange(m_unused, m_unused + steps * step);
    } else {
        return std::malloc(size);
    }
    unpoison(block, size);
    return block;
}

void* BlockPool::resize(void* block, std::size_t held, std::size_t size)
{
    if (!holds(block))
        return std::realloc(block, size);
    // A block that shrinks keeps its place, and is later freed as a block of its new size, which it has room
    // for.
    if (const std::size_t room = stepsOf(held) * step; size <= room) {
        unpoison(block, size);
        poison(static_cast<std::byte*>(block) + size, room - size);
        return block;
    }
    void* moved = allocate(size);
    if (moved) {
        std::memcpy(moved, block, held);
        free(block, held);
    }
    return moved;
}

void BlockPool::keepPoisoned(void* block, std::size_t held)
{
    const std::size_t steps = stepsOf(held);
    FreeBlock*& first = m_freeBlocks[steps - 1];
    unpoison(block, sizeof(FreeBlock));
    first = new (block) FreeBlock{first};
    poison(block, steps * step);
}

} // namespace qorda::lua
