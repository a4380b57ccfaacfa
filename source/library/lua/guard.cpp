#include "library/lua/guard.h"

namespace qorda::lua {

void Error::raise(lua_State* state) const
{
    if (m_isOnStack)
        lua_error(state);
    if (m_message)
        luaL_error(state, "%s", m_message);
    // A message would need memory. The host asks the budget instead.
    lua_pushnil(state);
    lua_error(state);
    // Lua's header does not say that it never returns.
    __builtin_unreachable();
}

void callThrowing(lua_State* state, int arguments, int results)
{
    if (lua_pcall(state, arguments, results, 0) != LUA_OK)
        throw Error::onStack();
}

} // namespace qorda::lua
