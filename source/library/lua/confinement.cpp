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

constexpr const char* forbiddenOsFunctions[] = {
    "execute", "exit", "remove", "rename", "setlocale", "tmpname",
};

int doNothing(lua_State* /*state*/)
{
    return 0;
}

// Lua's own, without the output: nobody reads what a script prints, and a full pipe would block it for ever.
int print(lua_State* state)
{
    const int arguments = lua_gettop(state);
    lua_getglobal(state, "tostring");
    for (int argument = 1; argument <= arguments; ++argument) {
        lua_pushvalue(state, -1);
        lua_pushvalue(state, argument);
        lua_call(state, 1, 1);
        if (!lua_isstring(state, -1))
            return luaL_error(state, "'tostring' must return a string to 'print'");
        lua_pop(state, 1);
    }
    return 0;
}

int resume(lua_State* state)
{
    lua_State* coroutine = lua_tothread(state, 1);
    if (!coroutine)
        return callOriginal(state);
    const Budget::Resumption resumption(state, coroutine);
    return callOriginal(state);
}

// Lua's own function, which finds the coroutine as its first upvalue, so it is called with this closure's.
int callWrapped(lua_State* state)
{
    const Budget::Resumption resumption(state, lua_tothread(state, lua_upvalueindex(1)));
    return lua_tocfunction(state, lua_upvalueindex(2))(state);
}

int wrap(lua_State* state)
{
    callOriginal(state);
    lua_getupvalue(state, -1, 1);
    lua_pushvalue(state, -2);
    lua_pushcclosure(state, callWrapped, 2);
    return 1;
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

    lua_register(state, "print", print);
    replaceFunctions(state, "_G", {{"xpcall", xpcall}});
    replaceFunctions(state, LUA_COLIBNAME, {{"resume", resume}, {"wrap", wrap}});
    confineLoaders(state, gameFolder, modFolder);
    confineMetatables(state);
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
