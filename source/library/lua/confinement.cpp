#include "library/lua/confinement.h"

#include "library/lua/budget.h"

namespace qorda::lua {
namespace {

constexpr luaL_Reg libraries[] = {
    {"_G", luaopen_base},
    {LUA_LOADLIBNAME, luaopen_package},
    {LUA_COLIBNAME, luaopen_coroutine},
    {LUA_TABLIBNAME, luaopen_table},
    {LUA_OSLIBNAME, luaopen_os},
    {LUA_STRLIBNAME, luaopen_string},
    {LUA_MATHLIBNAME, luaopen_math},
    {LUA_UTF8LIBNAME, luaopen_utf8},
    {LUA_BITLIBNAME, luaopen_bit32},
};

constexpr const char* forbiddenOsFunctions[] = {"execute", "exit",      "remove",
                                                "rename",  "setlocale", "tmpname"};

// The registry's table of the wardens by their objects.
constexpr const char* wardens = "qorda.wardens";

int doNothing(lua_State* /*state*/)
{
    return 0;
}

int createCoroutine(lua_State* state)
{
    return Budget::of(state).createCoroutine(state, callOriginal);
}

int handleMessage(lua_State* state)
{
    if (!Budget::of(state).failure()) {
        lua_pushvalue(state, lua_upvalueindex(1));
        lua_insert(state, 1);
        lua_call(state, lua_gettop(state) - 1, 1);
    }
    return 1;
}

// The handler of an error that the hook raises would run inside the hook, where nothing could stop it.
int xpcall(lua_State* state)
{
    luaL_checktype(state, 2, LUA_TFUNCTION);
    lua_pushvalue(state, 2);
    lua_pushcclosure(state, handleMessage, 1);
    lua_replace(state, 2);
    return callOriginal(state);
}

// Lua calls no hook in a finalizer, but it does in a coroutine that a finalizer resumes.
int finalize(lua_State* state)
{
    Budget& budget = Budget::of(state);
    lua_rawgeti(state, 1, 1);
    if (budget.failure() || luaL_getmetafield(state, 2, "__gc") != LUA_TFUNCTION)
        return 0;

    budget.createCoroutine(state, [](lua_State* creator) { return lua_newthread(creator) ? 1 : 0; });
    lua_State* coroutine = lua_tothread(state, -1);
    lua_pushvalue(state, 3);
    lua_pushvalue(state, 2);
    lua_xmove(state, coroutine, 2);
    if (const int status = lua_resume(coroutine, state, 1); status == LUA_OK || status == LUA_YIELD)
        return 0;
    lua_xmove(coroutine, state, 1);
    return lua_error(state);
}

// A warden dies with its object and is finalized in its stead.
void appointWarden(lua_State* state, int object)
{
    if (luaL_newmetatable(state, wardens)) {
        lua_createtable(state, 0, 1);
        lua_pushliteral(state, "k");
        lua_setfield(state, -2, "__mode");
        lua_setmetatable(state, -2);
        lua_pushcfunction(state, finalize);
        lua_setfield(state, -2, "__gc");
    }
    lua_pushvalue(state, object);
    if (lua_rawget(state, -2) != LUA_TNIL)
        return;

    lua_pushvalue(state, object);
    lua_createtable(state, 1, 0);
    lua_pushvalue(state, object);
    lua_rawseti(state, -2, 1);
    luaL_setmetatable(state, wardens);
    lua_rawset(state, -4);
}

int setmetatable(lua_State* state)
{
    if (!lua_istable(state, 1) || !lua_istable(state, 2))
        return callOriginal(state);
    if (luaL_getmetafield(state, 1, "__metatable") != LUA_TNIL)
        return luaL_error(state, "cannot change a protected metatable");

    constexpr int key = 3;
    constexpr int finalizer = 4;
    lua_settop(state, 2);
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

} // namespace

void openConfinedLibraries(lua_State* state, const QString& gameFolder, const QString& modFolder)
{
    for (const luaL_Reg& library : libraries) {
        luaL_requiref(state, library.name, library.func, true);
        lua_pop(state, 1);
    }

    lua_getglobal(state, LUA_OSLIBNAME);
    for (const char* name : forbiddenOsFunctions) {
        lua_pushnil(state);
        lua_setfield(state, -2, name);
    }
    lua_pop(state, 1);

    // Nobody reads what a script prints, and a full pipe would block it for ever.
    replaceFunctions(state, "_G", {{"print", doNothing}, {"setmetatable", setmetatable}, {"xpcall", xpcall}});
    replaceFunctions(state, LUA_COLIBNAME, {{"create", createCoroutine}, {"wrap", createCoroutine}});
    confineLoaders(state, gameFolder, modFolder);
    confineStrings(state);
    confineTables(state);

    // Files that are written for the game call these two.
    lua_register(state, "addFileFilter", doNothing);
    lua_register(state, "addModifier", doNothing);
}

void replaceFunctions(lua_State* state, const char* library, std::initializer_list<luaL_Reg> functions)
{
    lua_getglobal(state, library);
    for (const luaL_Reg& function : functions) {
        lua_getfield(state, -1, function.name);
        lua_pushcclosure(state, function.func, 1);
        lua_setfield(state, -2, function.name);
    }
    lua_pop(state, 1);
}

int callOriginal(lua_State* state)
{
    // Without a call of Lua's in between, an error message names the function and the script's line as usual.
    return lua_tocfunction(state, lua_upvalueindex(1))(state);
}

} // namespace qorda::lua
