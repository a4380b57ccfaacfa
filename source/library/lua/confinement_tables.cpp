#include "library/lua/budget.h"
#include "library/lua/confinement.h"

#include <ctime>
#include <limits>

namespace qorda::lua {
namespace {

using Index = unsigned int;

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

// Lua's own sort, which is a single call that no hook reaches: a comparison of two long texts by the rules of
// the player's language takes thousands of times as long as one of two numbers. So the budget is looked at
// before each comparison, and a comparison stays the only thing that can take long.
class Sorter {
public:
    explicit Sorter(lua_State* state) : m_state(state), m_budget(Budget::of(state)) {}

    void sort(Index first, Index last, unsigned int randomness = 0)
    {
        while (first < last) {
            orderPair(first, last);
            if (last - first == 1)
                return;
            const Index middle = last - first < randomPivotSize || randomness == 0
                                     ? first + (last - first) / 2
                                     : pivotWithin(first, last, randomness);
            // The median of the first, the middle and the last element is the pivot.
            push(middle);
            push(first);
            if (isLess(-2, -1)) {
                swapInto(middle, first);
            } else {
                lua_pop(m_state, 1);
                push(last);
                if (isLess(-1, -2))
                    swapInto(middle, last);
                else
                    lua_pop(m_state, 2);
            }
            if (last - first == 2)
                return;
            push(middle);
            lua_pushvalue(m_state, -1);
            push(last - 1);
            swapInto(middle, last - 1);
            const Index pivot = partition(first, last);
            // The shorter part first, so that the nesting stays within the logarithm of the length.
            Index shorter = 0;
            if (pivot - first < last - pivot) {
                sort(first, pivot - 1, randomness);
                shorter = pivot - first;
                first = pivot + 1;
            } else {
                sort(pivot + 1, last, randomness);
                shorter = last - pivot;
                last = pivot - 1;
            }
            if ((last - first) / imbalance > shorter)
                randomness = randomSeed();
        }
    }

private:
    static constexpr Index randomPivotSize = 100;
    static constexpr Index imbalance = 128;

    void push(Index index) { lua_geti(m_state, 1, index); }

    // Stores the value on top at `first`, and the one below it at `second`.
    void swapInto(Index first, Index second)
    {
        lua_seti(m_state, 1, first);
        lua_seti(m_state, 1, second);
    }

    bool isLess(int left, int right)
    {
        m_budget.checkIfDue(m_state);
        if (lua_isnil(m_state, 2))
            return lua_compare(m_state, left, right, LUA_OPLT) != 0;
        lua_pushvalue(m_state, 2);
        lua_pushvalue(m_state, left - 1);
        lua_pushvalue(m_state, right - 2);
        lua_call(m_state, 2, 1);
        const bool isLess = lua_toboolean(m_state, -1) != 0;
        lua_pop(m_state, 1);
        return isLess;
    }

    void orderPair(Index first, Index last)
    {
        push(first);
        push(last);
        if (isLess(-1, -2))
            swapInto(first, last);
        else
            lua_pop(m_state, 2);
    }

    // With the pivot on top of the stack and at `last - 1`, moves the smaller elements before it and the
    // larger ones after it, and returns where it is then.
    Index partition(Index first, Index last)
    {
        Index low = first;
        Index high = last - 1;
        for (;;) {
            for (push(++low); isLess(-1, -2); push(++low)) {
                if (low == last - 1)
                    luaL_error(m_state, "invalid order function for sorting");
                lua_pop(m_state, 1);
            }
            for (push(--high); isLess(-3, -1); push(--high)) {
                if (high < low)
                    luaL_error(m_state, "invalid order function for sorting");
                lua_pop(m_state, 1);
            }
            if (high < low) {
                lua_pop(m_state, 1);
                swapInto(last - 1, low);
                return low;
            }
            swapInto(low, high);
        }
    }

    static Index pivotWithin(Index first, Index last, unsigned int randomness)
    {
        const Index quarter = (last - first) / 4;
        return randomness % (quarter * 2) + first + quarter;
    }

    static unsigned int randomSeed()
    {
        return static_cast<unsigned int>(std::clock()) + static_cast<unsigned int>(std::time(nullptr));
    }

    lua_State* m_state;
    Budget& m_budget;
};

int sort(lua_State* state)
{
    Budget::of(state).checkCall(state);
    // Anything else raises Lua's own errors.
    if (!lua_istable(state, 1))
        return callOriginal(state);
    const lua_Integer length = luaL_len(state, 1);
    if (length > 1) {
        luaL_argcheck(state, length < std::numeric_limits<int>::max(), 1, "array too big");
        if (!lua_isnoneornil(state, 2))
            luaL_checktype(state, 2, LUA_TFUNCTION);
        lua_settop(state, 2);
        Sorter(state).sort(1, static_cast<Index>(length));
    }
    return 0;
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
