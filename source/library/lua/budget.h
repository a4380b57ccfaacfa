#pragma once

#include "library/lua/collector.h"

#include <chrono>
#include <cstdint>

namespace qorda::lua {

inline constexpr std::size_t mebibyte = std::size_t{1024} * 1024;

/// The time, memory and stack that the scripts of one state may use. Work is measured in time, because one
/// instruction can cost a million times as much as another. Once the budget is spent, every further
/// instruction and call raises an error, so that catching it gains a script nothing.
class Budget {
public:
    Budget() = default;
    Budget(const Budget&) = delete;
    Budget& operator=(const Budget&) = delete;

    /// The state that lives on this budget, and must be closed before it; null without memory.
    lua_State* newState();
    /// Also takes a coroutine of that state.
    static Budget& of(lua_State* state);

    /// Grants the time for one file, and lets the host copy `resultBytes` out of its result.
    void renew(std::size_t resultBytes);

    /// Raises an error when the budget is spent. Every loop that a script can prolong has to call this.
    void check(lua_State* state);
    /// Raises an error when the host has copied too much.
    void chargeResult(lua_State* state, std::size_t bytes);

    /// Why the budget is spent; null while it is not.
    const char* failure() const { return m_failure; }

    Collector& collector() { return m_collector; }
    /// Stops Lua's collector if the hook let it take a step. Needs no memory.
    void disarm() { m_collector.disarm(m_state, m_allocated); }

private:
    static void* allocate(void* budget, void* block, std::size_t oldSize, std::size_t size);
    static void onEvent(lua_State* state, lua_Debug* event);

    bool grants(std::size_t size, std::size_t growth, bool isString);
    void inspectCall(lua_State* state);
    bool isCheckDue(int steps);
    void checkTime();
    void setStride(int stride);
    void fail(const char* reason);

    static constexpr int longestStride = 256;

    lua_State* m_state = nullptr;
    Collector m_collector;
    const char* m_failure = nullptr;
    std::chrono::steady_clock::time_point m_deadline = std::chrono::steady_clock::time_point::max();
    std::chrono::nanoseconds m_processorTimeAtStart{};
    std::uintptr_t m_stackAtStart = 0;
    std::size_t m_resultBytes = 0;
    std::size_t m_memory = 0;
    std::size_t m_allocated = 0; ///< Ever since the state was made.
    std::size_t m_longestString = 0;
    int m_stride = longestStride; ///< The instructions or allocations between two looks at the clock.
    int m_stepsToCheck = longestStride;
    int m_refusals = 0;
    int m_memoryRefusals = 0;
};

} // namespace qorda::lua
