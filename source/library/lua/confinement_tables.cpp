#include "library/lua/budget.h"
#include "library/lua/confinement.h"

namespace qorda::lua {
namespace {

constexpr int realTable = lua_upvalueindex(1);

int getElement(lua_State* state)
{
    lua_gettable(state, realTable);
    return 1;
}

int setElement(lua_State* state)
{
    lua_settable(state, realTable);
    return 0;
}

int getLength(lua_State* state)
{
    lua_len(state, realTable);
    return 1;
}

// Puts a proxy in the place of the first argument. Each access to it is a call, which the budget sees.
void watchTable(lua_State* state)
{
    constexpr luaL_Reg accessors[] = {
        {"__index", getElement},
        {"__newindex", setElement},
        {"__len", getLength},
        {},
    };
    lua_newtable(state);
    luaL_newlibtable(state, accessors);
    lua_pushvalue(state, 1);
    luaL_setfuncs(state, accessors, 1);
    lua_setmetatable(state, -2);
    lua_replace(state, 1);
}

// A metatable can claim any length and make each access slow, and a few well-placed keys make a plain table
// as long as they like.
bool mayTakeLong(lua_State* state)
{
    constexpr std::size_t harmlessLength = 100'000;
    if (lua_isnone(state, 1))
        return false;
    if (!lua_getmetatable(state, 1))
        return lua_istable(state, 1) && lua_rawlen(state, 1) > harmlessLength;
    lua_pop(state, 1);
    return true;
}

int visitElements(lua_State* state)
{
    if (mayTakeLong(state))
        watchTable(state);
    return callOriginal(state);
}

// Without a position, these two touch a single element.
int insert(lua_State* state)
{
    return lua_gettop(state) > 2 ? visitElements(state) : callOriginal(state);
}

int remove(lua_State* state)
{
    return lua_gettop(state) > 1 ? visitElements(state) : callOriginal(state);
}

int concat(lua_State* state)
{
    Budget::of(state).checkCall(state);
    const bool hasOwnEnd = !lua_isnoneornil(state, 4);
    if (mayTakeLong(state) || (hasOwnEnd && lua_istable(state, 1)))
        watchTable(state);
    return callOriginal(state);
}

int isLess(lua_State* state)
{
    lua_pushboolean(state, lua_compare(state, 1, 2, LUA_OPLT));
    return 1;
}

// Comparing numbers, or texts that are short taken together, costs too little to be watched. The elements are
// looked at first, since a few well-placed keys make a plain table claim any length.
bool holdsOnlyCheapElements(lua_State* state)
{
    constexpr std::size_t textLimit = 16 * mebibyte;
    constexpr lua_Integer elementsPerCheck = 4096;
    if (!lua_istable(state, 1) || !lua_isnoneornil(state, 2))
        return false;
    if (lua_getmetatable(state, 1)) {
        lua_pop(state, 1);
        return false;
    }
    const auto length = static_cast<lua_Integer>(lua_rawlen(state, 1));
    std::size_t textBytes = 0;
    for (lua_Integer index = 1; index <= length; ++index) {
        if (index % elementsPerCheck == 0)
            Budget::of(state).check(state);
        const int type = lua_rawgeti(state, 1, index);
        if (type == LUA_TSTRING)
            textBytes += lua_rawlen(state, -1);
        lua_pop(state, 1);
        if ((type != LUA_TNUMBER && type != LUA_TSTRING) || textBytes > textLimit)
            return false;
    }
    return true;
}

// With a function of the script's to compare by, each comparison is a call, which the budget's hook sees once
// the time is up, and a plain table has nothing else that could take long.
bool comparesByCalls(lua_State* state)
{
    if (!lua_istable(state, 1) || lua_isnoneornil(state, 2))
        return false;
    const bool hasMetatable = lua_getmetatable(state, 1) != 0;
    lua_pop(state, hasMetatable ? 1 : 0);
    return !hasMetatable;
}

// Otherwise each comparison is made a call, which the budget sees.
int sort(lua_State* state)
{
    Budget::of(state).checkCall(state);
    if (holdsOnlyCheapElements(state) || comparesByCalls(state))
        return callOriginal(state);
    if (!lua_isnone(state, 1) && lua_isnoneornil(state, 2)) {
        lua_settop(state, 1);
        lua_pushcfunction(state, isLess);
    }
    return visitElements(state);
}

int move(lua_State* state)
{
    const lua_Integer first = luaL_checkinteger(state, 2);
    const lua_Integer last = luaL_checkinteger(state, 3);
    const lua_Integer to = luaL_checkinteger(state, 4);
    const int target = lua_isnoneornil(state, 5) ? 1 : 5;
    luaL_checktype(state, 1, LUA_TTABLE);
    luaL_checktype(state, target, LUA_TTABLE);

    if (first <= last) {
        luaL_argcheck(state, first > 0 || last < LUA_MAXINTEGER + first, 3, "too many elements to move");
        const lua_Integer span = last - first;
        luaL_argcheck(state, to <= LUA_MAXINTEGER - span, 4, "destination wrap around");
        const bool backwards = to > first && to <= last && lua_rawequal(state, 1, target);
        for (lua_Integer step = 0; step <= span; ++step) {
            Budget::of(state).check(state);
            const lua_Integer offset = backwards ? span - step : step;
            lua_geti(state, 1, first + offset);
            lua_seti(state, target, to + offset);
        }
    }
    lua_pushvalue(state, target);
    return 1;
}

} // namespace

void confineTables(lua_State* state)
{
    replaceFunctions(state, LUA_TABLIBNAME,
                     {{"concat", concat},
                      {"insert", insert},
                      {"move", move},
                      {"remove", remove},
                      {"sort", sort},
                      {"unpack", visitElements}});
}

} // namespace qorda::lua
