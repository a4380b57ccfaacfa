#include "library/lua/budget.h"
#include "library/lua/confinement.h"

namespace qorda::lua {
namespace {

// The name of the wardens' metatable in the registry.
constexpr const char* wardenType = "qorda.warden";

// Lua calls no hook in a finalizer, but it does in a coroutine that a finalizer resumes.
int finalize(lua_State* state)
{
    Budget& budget = Budget::of(state);
    lua_rawgeti(state, 1, 1);
    if (budget.failure() || luaL_getmetafield(state, 2, "__gc") != LUA_TFUNCTION)
        return 0;

    lua_State* coroutine = lua_newthread(state);
    lua_pushvalue(state, 3);
    lua_pushvalue(state, 2);
    lua_xmove(state, coroutine, 2);
    const bool isOutermost = budget.beginResume(state, coroutine);
    const int status = lua_resume(coroutine, state, 1);
    budget.endResume(state, isOutermost);
    if (status == LUA_OK || status == LUA_YIELD)
        return 0;
    lua_xmove(coroutine, state, 1);
    return lua_error(state);
}

// A warden dies with its object and is finalized in its stead.
void appointWarden(lua_State* state, int object)
{
    Budget::of(state).collector().pushFinalizers(state);
    lua_pushvalue(state, object);
    if (lua_rawget(state, -2) != LUA_TNIL)
        return;

    lua_pushvalue(state, object);
    lua_createtable(state, 1, 0);
    lua_pushvalue(state, object);
    lua_rawseti(state, -2, 1);
    luaL_newmetatable(state, wardenType);
    lua_pushcfunction(state, finalize);
    lua_setfield(state, -2, "__gc");
    lua_setmetatable(state, -2);
    lua_rawset(state, -4);
}

int setmetatable(lua_State* state)
{
    Budget::of(state).disarm();
    if (!lua_istable(state, 1) || !lua_istable(state, 2))
        return callOriginal(state);
    if (luaL_getmetafield(state, 1, "__metatable") != LUA_TNIL)
        return luaL_error(state, "cannot change a protected metatable");

    constexpr int key = 3;
    constexpr int finalizer = 4;
    lua_settop(state, 2);
    Budget::of(state).collector().watch(state, 1, 2);
    lua_pushliteral(state, "__gc");
    lua_pushvalue(state, key);
    const bool hasFinalizer = lua_rawget(state, 2) != LUA_TNIL;

    // Lua only finalizes an object whose metatable had a finalizer at the moment when it was set.
    if (hasFinalizer) {
        lua_pushvalue(state, key);
        lua_pushnil(state);
        lua_rawset(state, 2);
    }
    lua_pushvalue(state, 2);
    lua_setmetatable(state, 1);
    if (hasFinalizer) {
        lua_settop(state, finalizer);
        lua_rawset(state, 2);
        appointWarden(state, 1);
    }
    lua_settop(state, 1);
    return 1;
}

// Lua's own, but the collector runs only where a script can be stopped.
int collectgarbage(lua_State* state)
{
    Budget::of(state).disarm();
    constexpr const char* options[] = {"stop",     "restart",    "collect",   "count", "step",
                                       "setpause", "setstepmul", "isrunning", nullptr};
    const std::string_view option = options[luaL_checkoption(state, 1, "collect", options)];
    const auto argument = static_cast<int>(luaL_optinteger(state, 2, 0));
    Collector& collector = Budget::of(state).collector();
    if (option == "stop" || option == "restart") {
        collector.isRunning = option == "restart";
        lua_pushinteger(state, 0);
    } else if (option == "isrunning") {
        lua_pushboolean(state, collector.isRunning);
    } else if (option == "collect") {
        collector.collect(state);
        lua_pushinteger(state, 0);
    } else if (option == "step") {
        lua_pushboolean(state, collector.step(state, argument));
    } else {
        if (option == "setstepmul")
            collector.setStepMultiplier(argument);
        return callOriginal(state);
    }
    return 1;
}

} // namespace

void confineMetatables(lua_State* state)
{
    replaceFunctions(state, "_G", {{"collectgarbage", collectgarbage}, {"setmetatable", setmetatable}});
}

} // namespace qorda::lua
