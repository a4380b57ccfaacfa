#include "library/lua/collector.h"

#include <algorithm>

namespace qorda::lua {
namespace {

// So little memory holds no chain that is long enough to matter.
constexpr int harmlessKibibytes = 512;

// What lies on the workspace's stack.
constexpr int metatables = 1;
constexpr int modeKey = 2;

int kibibytesInUse(lua_State* state)
{
    return lua_gc(state, LUA_GCCOUNT, 0);
}

} // namespace

void Collector::watch(lua_State* state, int metatable)
{
    if (!m_workspace) {
        lua_State* workspace = lua_newthread(state);
        lua_rawsetp(state, LUA_REGISTRYINDEX, this);
        pushWeakKeyedTable(state);
        lua_pushliteral(state, "__mode");
        lua_xmove(state, workspace, 2);
        m_workspace = workspace;
    }
    lua_pushvalue(m_workspace, metatables);
    lua_xmove(m_workspace, state, 1);
    lua_pushvalue(state, metatable);
    lua_pushboolean(state, true);
    lua_rawset(state, -3);
    lua_pop(state, 1);
}

void Collector::collect(lua_State* state)
{
    prepare();
    lua_gc(state, LUA_GCCOLLECT, 0);
    m_kibibytesToCollect = std::max(fewestKibibytesToCollect, 2 * kibibytesInUse(state));
}

void Collector::collectIfDue(lua_State* state)
{
    if (isRunning && kibibytesInUse(state) >= m_kibibytesToCollect) {
        // A finalizer that runs meanwhile must not start the next collection at once.
        m_kibibytesToCollect = 2 * kibibytesInUse(state);
        collect(state);
    }
}

void Collector::prepare()
{
    if (!m_workspace || kibibytesInUse(m_workspace) <= harmlessKibibytes)
        return;
    constexpr int metatable = modeKey + 1;
    for (lua_pushnil(m_workspace); lua_next(m_workspace, metatables); lua_settop(m_workspace, metatable)) {
        lua_pushvalue(m_workspace, modeKey);
        if (lua_rawget(m_workspace, metatable) != LUA_TNIL) {
            lua_pushvalue(m_workspace, modeKey);
            lua_pushnil(m_workspace);
            lua_rawset(m_workspace, metatable);
        }
    }
}

} // namespace qorda::lua
