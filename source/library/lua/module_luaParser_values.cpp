#include "library/lua/module_luaParser_values.h"

#include "library/lua/budget.h"
#include "library/lua/guard.h"
#include "library/lua/literals.h"

namespace qorda::lua {
namespace {

int toText(lua_State* state)
{
    lua_tolstring(state, 1, nullptr);
    return 1;
}

// Lua needs memory for the text of a number.
void turnNumberIntoText(lua_State* state, int index)
{
    index = lua_absindex(state, index);
    if (!lua_checkstack(state, 2))
        throw Error("stack overflow");
    lua_pushcfunction(state, toText);
    lua_pushvalue(state, index);
    callThrowing(state, 1, 1);
    lua_replace(state, index);
}

} // namespace

std::string_view textBytes(lua_State* state, int index)
{
    if (lua_type(state, index) == LUA_TNUMBER)
        turnNumberIntoText(state, index);
    const char* bytes = lua_tolstring(state, index, nullptr);
    const std::string_view text = bytes ? bytes : "";
    Budget::of(state).chargeResultFromHost(text.size());
    return text;
}

QString lua_tostring(lua_State* state, int index)
{
    return QString::fromUtf8(textBytes(state, index));
}

} // namespace qorda::lua

namespace qorda::luaParser {

QString luaValueToLiteral(lua_State* state, int index)
{
    if (lua_isboolean(state, index))
        return lua::booleanLiteral(lua_toboolean(state, index));
    const QString literal = lua_isnumber(state, index) ? lua::numberLiteral(lua_tonumber(state, index))
                                                       : lua::stringLiteral(lua::textBytes(state, index));
    lua::Budget::of(state).chargeResultFromHost(literal.size());
    return literal;
}

QString foreignTextLiteral(lua_State* state, int index)
{
    if (lua_type(state, index) != LUA_TSTRING)
        return {};
    const std::string_view bytes = lua::textBytes(state, index);
    const QString text = QString::fromUtf8(bytes);
    QString literal = lua::stringLiteral(bytes);
    // A replacement character that the text holds of its own keeps its literal too: without one, a cached
    // text could not be told from one whose bytes were lost.
    if (!text.contains(QChar::ReplacementCharacter) && literal == lua::stringLiteral(text))
        return {};
    lua::Budget::of(state).chargeResultFromHost(literal.size());
    return literal;
}

QStringList literalsOf(lua_State* state, int table)
{
    QStringList literals;
    forEachEntry(state, table,
                 [&](std::string_view, int value) { literals.append(luaValueToLiteral(state, value)); });
    return literals;
}

void forEachEntry(lua_State* state, int table,
                  const std::function<void(std::string_view key, int value)>& visit)
{
    constexpr std::size_t bytesPerEntry = 64;
    constexpr int slotsPerWalk = 4;
    // Each entry is charged to the result, which bounds the walk; the clock need not be read for every one.
    constexpr unsigned entriesPerCheck = 32;
    if (!lua_istable(state, table))
        return;

    lua::Budget& budget = lua::Budget::of(state);
    table = lua_absindex(state, table);
    if (!lua_checkstack(state, slotsPerWalk))
        throw lua::Error("stack overflow");
    unsigned walked = 0;
    for (lua_pushnil(state); lua_next(state, table); lua_pop(state, 2)) {
        if (walked++ % entriesPerCheck == 0)
            budget.checkFromHost();
        budget.chargeResultFromHost(bytesPerEntry);
        // The walk goes on from the key, so only a copy may be turned into a text.
        lua_pushvalue(state, -2);
        visit(lua::textBytes(state, -1), lua_absindex(state, -2));
    }
}

} // namespace qorda::luaParser
