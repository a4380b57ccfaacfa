#pragma once

#include "library/lua/api.h"

namespace qorda::lua {

/// Collects a state's garbage in the place of Lua's automatic collector. Nothing can interrupt a collection,
/// and a chain of keys in a weak table makes a single one last for hours. So the tables of a large state lose
/// their weakness before it is collected, which takes knowing when that happens.
class Collector {
public:
    /// Notes a table that is about to become a metatable. May raise an error.
    void watch(lua_State* state, int metatable);

    /// Runs finalizers, and so may raise an error.
    void collect(lua_State* state);
    void collectIfDue(lua_State* state);

    /// For a collection that Lua starts itself. Needs no memory, so the allocator may call it.
    void prepare();

    /// Whether `collectIfDue` collects; a script may turn that off.
    bool isRunning = true;

private:
    static constexpr int fewestKibibytesToCollect = 1024;

    lua_State* m_workspace = nullptr; ///< A thread that never runs, so that its stack is free at any moment.
    int m_kibibytesToCollect = fewestKibibytesToCollect;
};

} // namespace qorda::lua
