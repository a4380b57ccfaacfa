#pragma once

#include "library/lua/api.h"

#include <QString>
#include <QStringList>

#include <functional>

// Takes values out of a state. All of it is charged to the state's budget, and throws `lua::Error` in place
// of raising a Lua error.

namespace qorda::lua {

/// A text or a number as UTF-8, up to the first zero byte; empty for any other value. A number is turned into
/// a text where it stands. Valid while the value is on the stack.
std::string_view textBytes(lua_State* state, int index);
QString lua_tostring(lua_State* state, int index);

} // namespace qorda::lua

namespace qorda::luaParser {

/// The value as Lua source text. A text that reads as a number is a number, and what has no text is "".
QString luaValueToLiteral(lua_State* state, int index);

/// A text whose bytes are not UTF-8, or that holds a replacement character, as the literal that keeps them;
/// "" for anything else, which `lua_tostring` gives whole.
QString foreignTextLiteral(lua_State* state, int index);

/// The literals of a table's values.
QStringList literalsOf(lua_State* state, int table);

/// Visits each entry with the text of its key and the stack index of its value. What is not a table has no
/// entries.
void forEachEntry(lua_State* state, int table,
                  const std::function<void(std::string_view key, int value)>& visit);

} // namespace qorda::luaParser
