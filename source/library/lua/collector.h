#pragma once

#include "library/lua/api.h"

#include <cstddef>

namespace qorda::lua {

/// Runs Lua's own incremental collector, paced as Lua paces it, but only where a script can be stopped.
/// Nothing interrupts a collection, and a chain of keys in tables with weak keys makes a single one last for
/// hours: Lua visits every such entry again for each link. So before it runs, the tables with weak keys are
/// looked at, and lose their weakness when there are too many entries, or when their metatable became weak
/// after it was given to them, which leaves them unknown.
class Collector {
public:
    /// Notes a table that is about to get a metatable. May raise an error.
    void watch(lua_State* state, int table, int metatable);
    /// Pushes the table, with weak keys, in which the finalized objects keep what finalizes them.
    void pushFinalizers(lua_State* state);

    /// Does the work that Lua's collector would do for `allocated`, the bytes allocated so far, as Lua's
    /// pause and step multiplier ask. Runs finalizers, and so may raise an error.
    void stepIfDue(lua_State* state, std::size_t allocated);
    /// A script's own requests, which may raise an error.
    void collect(lua_State* state);
    bool step(lua_State* state, int kibibytes);

    /// For a collection that Lua starts itself, when memory runs out. Needs no memory, so the allocator may
    /// call it.
    void prepare();

    /// Whether the collector runs by itself; a script may turn that off.
    bool isRunning = true;

private:
    class Busy;

    void prepareWorkspace(lua_State* state);
    void makeSafe();
    std::size_t loseLateWeakness();
    std::size_t entriesOfWeakTables(std::size_t stopAt);
    void loseWeakness();

    lua_State* m_workspace = nullptr; ///< A thread that never runs, so that its stack is free at any moment.
    bool m_isBusy = false;
    std::size_t m_allocatedAtStep = 0;
    std::size_t m_bytesPerStep = 0;
};

} // namespace qorda::lua
