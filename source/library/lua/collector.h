#pragma once

#include "library/lua/api.h"

#include <cstddef>

namespace qorda::lua {

/// Lets Lua's own incremental collector take its steps, paced as Lua paces them, but only where a script can
/// be stopped: the hook lets Lua take one at the next instruction. Nothing interrupts a collection, and a
/// chain of keys in tables with weak keys makes a single one last for hours: Lua visits every such entry
/// again for each link. So before a step, the tables with weak keys are looked at, and lose their weakness
/// when there are too many entries, or when their metatable became weak after it was given to them, which
/// leaves them unknown.
class Collector {
public:
    /// Notes a table that is about to get a metatable. May raise an error.
    void watch(lua_State* state, int table, int metatable);
    /// Pushes the table, with weak keys, in which the finalized objects keep what finalizes them.
    void pushFinalizers(lua_State* state);

    /// Whether `allocated`, the bytes allocated so far, call for a step. Needs no memory.
    bool isDue(std::size_t allocated) const
    {
        return allocated >= m_dueAt && isRunning && !m_isArmed && !m_isBusy;
    }
    /// Lets Lua take its own step in the next instruction when `allocated` calls for one: Lua's own steps
    /// know which registers of the running function are in use, and a step from the hook takes all of them
    /// for in use. True when it did; the next event of the hook, and every return from a coroutine, has to
    /// `disarm` it. `isRetry` for the instructions right after a try that did not allocate.
    bool armIfDue(lua_State* state, std::size_t allocated, bool isRetry);
    /// True when it was armed. `event` is the thread whose hook's event disarms it, if any.
    bool disarm(lua_State* state, std::size_t allocated, const lua_State* event = nullptr);
    bool wantsAnotherTry() const { return m_failedTries > 0 && m_failedTries < mostTries; }
    /// What a script sets as the pace of Lua's steps.
    void setStepMultiplier(int percent);

    /// A script's own requests, which may raise an error.
    void collect(lua_State* state);
    bool step(lua_State* state, int kibibytes);

    /// For a collection that Lua starts itself, when memory runs out. Needs no memory, so the allocator may
    /// call it.
    void prepare();

    /// Whether a collection that the script asked for is under way; an error that jumps past its end leaves
    /// this to be restored where it lands.
    bool isBusy() const { return m_isBusy; }
    void restoreBusy(bool wasBusy) { m_isBusy = wasBusy; }

    /// Whether the collector runs by itself; a script may turn that off.
    bool isRunning = true;

private:
    /// Calls the function below the arguments with the collector busy.
    void runBusy(lua_State* state, int arguments, int results);
    void prepareWorkspace(lua_State* state);
    void makeSafe();
    std::size_t loseLateWeakness();
    std::size_t entriesOfWeakTables(std::size_t stopAt);
    void loseWeakness();
    void updateDue();

    static constexpr int mostTries = 16;
    static constexpr std::size_t fewestBytesPerStep = 64 * 1024;

    lua_State* m_workspace = nullptr; ///< A thread that never runs, so that its stack is free at any moment.
    bool m_isBusy = false;
    bool m_isArmed = false;
    bool m_mayRun = false; ///< Whether Lua's collector may be running.
    const lua_State* m_armedThread = nullptr;
    int m_failedTries = 0;
    int m_stepMultiplier = 200;
    std::size_t m_allocatedAtStep = 0;
    std::size_t m_allocatedAtArming = 0;
    std::size_t m_bytesAtArming = 0;
    std::size_t m_credit = 0; ///< The bytes that the last step did the work of beyond its own.
    std::size_t m_bytesPerStep = 0;
    std::size_t m_dueAt = fewestBytesPerStep;
};

} // namespace qorda::lua
