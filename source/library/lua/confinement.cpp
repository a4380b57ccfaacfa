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

// Lua's own, but the budget has to know which thread runs. Moves the values that the coroutine yields or
// returns, or its error, and returns how many; -1 for an error.
int resumeWith(lua_State* state, lua_State* coroutine, int arguments)
{
    if (!lua_checkstack(coroutine, arguments)) {
        lua_pushliteral(state, "too many arguments to resume");
        return -1;
    }
    // Lua's resume would say so too, but in the coroutine, which may not be able to catch the error: one that
    // an error has jumped out of keeps its running calls, and with them a way back into C++ frames that are
    // gone.
    lua_Debug running;
    const bool isSuspended = lua_status(coroutine) == LUA_YIELD ||
                             (lua_status(coroutine) == LUA_OK && lua_getstack(coroutine, 0, &running) == 0);
    if (isSuspended && lua_status(coroutine) == LUA_OK && lua_gettop(coroutine) == 0) {
        lua_pushliteral(state, "cannot resume dead coroutine");
        return -1;
    }
    if (!isSuspended) {
        if (lua_status(coroutine) == LUA_OK)
            lua_pushliteral(state, "cannot resume non-suspended coroutine");
        else
            lua_pushliteral(state, "cannot resume dead coroutine");
        return -1;
    }
    lua_xmove(state, coroutine, arguments);
    Budget& budget = Budget::of(state);
    const bool isOutermost = budget.beginResume(state, coroutine);
    const int status = lua_resume(coroutine, state, arguments);
    budget.endResume(state, isOutermost);
    if (status != LUA_OK && status != LUA_YIELD) {
        lua_xmove(coroutine, state, 1);
        return -1;
    }
    const int results = lua_gettop(coroutine);
    if (!lua_checkstack(state, results + 1)) {
        lua_pop(coroutine, results);
        lua_pushliteral(state, "too many results to resume");
        return -1;
    }
    lua_xmove(coroutine, state, results);
    return results;
}

int resume(lua_State* state)
{
    lua_State* coroutine = lua_tothread(state, 1);
    if (!coroutine)
        return callOriginal(state);
    const int results = resumeWith(state, coroutine, lua_gettop(state) - 1);
    lua_pushboolean(state, results >= 0);
    lua_insert(state, results >= 0 ? -results - 1 : -2);
    return results >= 0 ? results + 1 : 2;
}

int callWrapped(lua_State* state)
{
    const int results = resumeWith(state, lua_tothread(state, lua_upvalueindex(1)), lua_gettop(state));
    if (results >= 0)
        return results;
    if (lua_type(state, -1) == LUA_TSTRING) {
        luaL_where(state, 1);
        lua_insert(state, -2);
        lua_concat(state, 2);
    }
    return lua_error(state);
}

// Takes the coroutine out of the function that Lua's own makes.
int wrap(lua_State* state)
{
    callOriginal(state);
    lua_getupvalue(state, -1, 1);
    lua_pushcclosure(state, callWrapped, 1);
    return 1;
}

// Lua's own finds the table `package` as its first upvalue, so it is called with this closure's.
int require(lua_State* state)
{
    Budget::of(state).checkCall(state);
    return lua_tocfunction(state, lua_upvalueindex(2))(state);
}

void confineRequire(lua_State* state)
{
    lua_getglobal(state, LUA_LOADLIBNAME);
    lua_getglobal(state, "require");
    lua_pushcclosure(state, require, 2);
    lua_setglobal(state, "require");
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

void openConfinedLibraries(lua_State* state, std::string_view gameFolder, std::string_view modFolder)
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
    confineRequire(state);
    // They read each of their arguments, however many there are.
    replaceFunctions(state, LUA_MATHLIBNAME, {{"max", callChecked}, {"min", callChecked}});
    replaceFunctions(
        state, LUA_BITLIBNAME,
        {{"band", callChecked}, {"bor", callChecked}, {"btest", callChecked}, {"bxor", callChecked}});
    replaceFunctions(state, LUA_UTF8LIBNAME, {{"char", callChecked}});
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

int callChecked(lua_State* state)
{
    Budget::of(state).checkCall(state);
    return callOriginal(state);
}

} // namespace qorda::lua
