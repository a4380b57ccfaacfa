#pragma once

// The one way to Lua's headers, which no header outside this folder may reach. Lua is built as C, whose
// errors are jumps: whatever may raise one must run inside `luaParser::protect`, and keep to the rules of
// guard.h.
#include <lua.hpp>

#include <string_view>

// The name belongs to `lua::lua_tostring`.
#undef lua_tostring

namespace qorda::lua {

/// The bytes of an argument that must be a text or a number. A zero byte follows them.
inline std::string_view checkBytes(lua_State* state, int argument)
{
    std::size_t size = 0;
    const char* bytes = luaL_checklstring(state, argument, &size);
    return {bytes, size};
}

inline void pushBytes(lua_State* state, std::string_view bytes)
{
    lua_pushlstring(state, bytes.data(), bytes.size());
}

} // namespace qorda::lua
