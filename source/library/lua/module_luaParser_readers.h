#pragma once

#include "library/lua/budget.h"
#include "library/module_mods.h"

// What the readers of the three files need of each other.

namespace qorda::lua {

/// How much may be copied out of "mod.lua" or "settings.lua", whose values go on to the cache and the
/// windows.
inline constexpr std::size_t recordBytes = 8 * mebibyte;

/// Gives `_` the texts of a "strings.lua", if it exists. A failure is only logged.
void openStringsLua(lua_State* state, const QString& file);

} // namespace qorda::lua

namespace qorda::luaParser {

/// The valid definitions in the "settings" table of "mod.lua", in their order. May throw `lua::Error`.
QList<mods::modLuaSetting> modlua_iterateSettingsTable(lua_State* state, int table);

} // namespace qorda::luaParser
