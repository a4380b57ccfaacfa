#pragma once

#include "library/lua/block_pool.h"
#include "library/lua/collector.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>

namespace qorda::lua {

inline constexpr std::size_t mebibyte = std::size_t{1024} * 1024;

/// The time, memory and stack that the scripts of one state may use. Work is measured in time, because one
/// instruction can cost a million times as much as another. Once the budget is spent, every further
/// instruction and call raises an error, so that catching it gains a script nothing.
///
/// While nothing is due, a script runs without a hook: Lua looks for its hook at each call, and at each
/// instruction while it has one that counts them. A watchdog thread, shared by all states, sets the hook when
/// a state's time is up, so that the script's next instruction or call looks at the clock; so does the
/// allocator when the collector is due for a step. The library functions that nest calls with large frames,
/// and those that can read an argument many times over, check the stack and their arguments themselves
/// (`checkCall`).
class Budget {
public:
    Budget() = default;
    Budget(const Budget&) = delete;
    Budget& operator=(const Budget&) = delete;
    ~Budget();

    /// The state that lives on this budget, and must be closed before it; null without memory or watchdog.
    lua_State* newState();
    /// Also takes a coroutine of that state.
    static Budget& of(lua_State* state);

    /// Grants the time for one file, and lets the host copy `resultBytes` out of its result.
    void renew(std::size_t resultBytes);

    /// Raises an error when the budget is spent. Every loop that a script can prolong has to call this.
    void check(lua_State* state);
    /// The same, for a loop whose steps are short: without a call while nothing is due.
    void checkIfDue(lua_State* state)
    {
        if (m_failure || m_isOverdue.load(std::memory_order_relaxed))
            check(state);
    }
    /// Raises an error when the calls are nested so deeply that the stack of a thread might not hold them
    /// (Lua's own limit counts calls, not bytes), or when a function would be given too much text to read.
    void checkCall(lua_State* state);
    /// For the host's C++ code: throws an `Error` where `check` raises one.
    void checkFromHost();
    /// Lets the host copy `bytes` more of the result, and throws an `Error` when it has copied too much or
    /// the budget is spent.
    void chargeResultFromHost(std::size_t bytes);

    /// Why the budget is spent; null while it is not.
    const char* failure() const { return m_failure; }

    Collector& collector() { return m_collector; }
    /// Stops Lua's collector if the hook let it take a step. Needs no memory.
    void disarm() { m_collector.disarm(m_state, m_allocated); }

    /// Around a `lua_resume`, which may raise an error, and nothing but it: the coroutine runs in place of
    /// its resumer, so that the watchdog interrupts the coroutine instead. Nothing is owned across the
    /// resume. `endResume` is given what `beginResume` answered. The resume is best made in the caller's own
    /// frame: from a function of the budget's it cost a yield a quarter more.
    bool beginResume(lua_State* resumer, lua_State* coroutine);
    void endResume(lua_State* resumer, bool isOutermost);
    /// Where the host's protected calls return, an error of a coroutine may have landed in the main thread:
    /// this has the watchdog watch the main thread again.
    void regainMainThread();

    /// The thread that the watchdog interrupts: the one that runs, or, until the budget has seen an error of
    /// the coroutines land in the main thread, the coroutine that the error left (the main thread is then
    /// interrupted too).
    lua_State* running() const { return m_running.load(); }

private:
    using Clock = std::chrono::steady_clock;

    static void* allocate(void* budget, void* block, std::size_t oldSize, std::size_t size);
    static void onEvent(lua_State* state, lua_Debug* event);
    [[noreturn]] static void watchOver();

    bool startWatching();
    void stopWatching();
    void interrupt();
    void runs(lua_State* thread);
    bool needsEachInstruction() const;
    void setHook(lua_State* thread, bool isArmed);
    /// Has the hook called at the next event of the thread that runs, whichever that is. Under `m_hookMutex`.
    void hookWhatRuns();
    void requestStep();

    void release(void* block, std::size_t held);
    void account(void* block, std::size_t held, std::size_t size);
    bool grants(std::size_t size, std::size_t growth, bool isString);
    void checkTime();
    void setDeadline(Clock::time_point deadline);
    void fail(const char* reason);

    lua_State* m_state = nullptr;
    const void* m_stateBlock = nullptr; ///< The memory of the main thread, the last that Lua frees.
    BlockPool m_blocks;
    Collector m_collector;
    const char* m_failure = nullptr;
    /// Written under the watchdog's lock, so that it sees every change.
    Clock::time_point m_deadline = Clock::time_point::max();
    Clock::time_point m_interruptedAt; ///< The watchdog's own.
    std::chrono::nanoseconds m_processorTimeAtStart{};
    std::uintptr_t m_stackAtStart = 0;
    std::size_t m_resultBytes = 0;
    std::size_t m_memory = 0;
    std::size_t m_allocated = 0; ///< Ever since the state was made.
    std::size_t m_longestString = 0;
    int m_refusals = 0;
    int m_memoryRefusals = 0;
    bool m_isStepWanted = false;
    bool m_wasBusyBeforeResuming = false;
    bool m_isWatched = false;

    /// Set by the watchdog once the deadline has passed, until the script has looked at the clock.
    std::atomic<bool> m_isOverdue = false;
    /// Keeps the watchdog and the script from setting a thread's hook at once, and the watchdog from reaching
    /// a coroutine after it has stopped running, when it may be freed.
    std::mutex m_hookMutex;
    std::atomic<lua_State*> m_running = nullptr; ///< Written by the script's thread only.
    /// Set by the watchdog, under `m_hookMutex`, while it may reach the thread that was running.
    std::atomic<bool> m_isInterrupting = false;
    /// From the main thread's resume of a coroutine until it returns, or until the main thread is found to
    /// run again after an error jumped out of the coroutines.
    std::atomic<bool> m_isMainThreadResuming = false;
};

} // namespace qorda::lua
