#include "foundation/files.h"
#include "foundation/module_misc.h"
#include "foundation/text.h"
#include "library/lua/budget.h"
#include "library/lua/confinement.h"
#include "library/lua/guard.h"

#include <algorithm>

namespace qorda::lua {
namespace {

constexpr std::size_t scriptSizeLimit = 32 * mebibyte;
constexpr const char* textOnly = "t";
constexpr const char* eitherMode = "bt";

// The upvalues of the functions that search for modules.
constexpr int packageTable = lua_upvalueindex(1);
constexpr int knownFolders[] = {lua_upvalueindex(2), lua_upvalueindex(3)};

// Some source texts take quadratic time to compile, so the compiler has to come back often.
const char* nextPiece(lua_State* state, void* remainingSource, std::size_t* size)
{
    constexpr std::size_t pieceSize = 256;
    Budget::of(state).check(state);
    std::string_view& source = *static_cast<std::string_view*>(remainingSource);
    const std::string_view piece = source.substr(0, pieceSize);
    source.remove_prefix(piece.size());
    *size = piece.size();
    return piece.data();
}

// Lua refuses a chunk that the mode excludes; a precompiled one is refused whatever the mode. Raises no
// error: Lua catches those of the compiler.
bool compile(lua_State* state, std::string_view source, const char* name, const char* mode = textOnly)
{
    const bool isPrecompiled = source.starts_with(LUA_SIGNATURE[0]);
    return lua_load(state, nextPiece, &source, name, isPrecompiled ? textOnly : mode) == LUA_OK;
}

enum class Loaded { chunk, error, unreadable };

// Compiles the content of a file whose chunk name lies on top of the stack, and pushes the chunk or the
// error.
Loaded compileContent(lua_State* state, const std::optional<std::string>& content, const char* mode)
{
    if (!content)
        return Loaded::unreadable;
    std::string_view source = *content;
    if (source.starts_with(text::utf8Mark))
        source.remove_prefix(text::utf8Mark.size());
    if (source.starts_with('#'))
        source.remove_prefix(std::min(source.find('\n'), source.size()));
    return compile(state, source, lua_tolstring(state, -1, nullptr), mode) ? Loaded::chunk : Loaded::error;
}

// Leaves the chunk or an error message in the place of the chunk name.
bool finishLoading(lua_State* state, const char* file, Loaded loaded)
{
    if (loaded == Loaded::unreadable) {
        lua_pop(state, 1);
        lua_pushfstring(state, "cannot open %s", file);
        return false;
    }
    lua_remove(state, -2);
    return loaded == Loaded::chunk;
}

bool loadFile(lua_State* state, const char* file, const char* mode = textOnly)
{
    lua_pushfstring(state, "@%s", file);
    // The content is gone before any error can be raised.
    const Loaded loaded = contained(state, [&] { return compileContent(state, readScript(file), mode); });
    return finishLoading(state, file, loaded);
}

// What `load` and `loadfile` return; `environment` is the index of that argument, or 0 without one.
int loadResults(lua_State* state, bool loaded, int environment)
{
    if (!loaded) {
        lua_pushnil(state);
        lua_insert(state, -2);
        return 2;
    }
    if (environment != 0) {
        lua_pushvalue(state, environment);
        lua_setupvalue(state, -2, 1);
    }
    return 1;
}

int joinPieces(lua_State* state)
{
    luaL_Buffer source;
    luaL_buffinit(state, &source);
    for (;;) {
        lua_pushvalue(state, 1);
        lua_call(state, 0, 1);
        if (!lua_isnil(state, -1) && !lua_isstring(state, -1))
            return luaL_error(state, "reader function must return a string");
        if (lua_isnil(state, -1) || checkBytes(state, -1).empty())
            break;
        luaL_addvalue(&source);
    }
    lua_pop(state, 1);
    luaL_pushresult(&source);
    return 1;
}

int load(lua_State* state)
{
    Budget::of(state).checkCall(state);
    const int environment = lua_isnone(state, 4) ? 0 : 4;
    const bool isText = lua_isstring(state, 1);
    const char* name = luaL_optstring(state, 2, isText ? checkBytes(state, 1).data() : "=(load)");
    const char* mode = luaL_optstring(state, 3, eitherMode);
    if (!isText) {
        luaL_checktype(state, 1, LUA_TFUNCTION);
        lua_pushcfunction(state, joinPieces);
        lua_pushvalue(state, 1);
        if (lua_pcall(state, 1, 1, 0) != LUA_OK)
            return loadResults(state, false, environment);
        lua_replace(state, 1);
    }
    return loadResults(state, compile(state, checkBytes(state, 1), name, mode), environment);
}

// Unlike the usual ones, these two need a name: there is no standard input to read.
int loadfile(lua_State* state)
{
    const int environment = lua_isnone(state, 3) ? 0 : 3;
    const char* file = luaL_checkstring(state, 1);
    return loadResults(state, loadFile(state, file, luaL_optstring(state, 2, eitherMode)), environment);
}

int dofile(lua_State* state)
{
    lua_settop(state, 1);
    if (!loadFile(state, luaL_checkstring(state, 1)))
        return lua_error(state);
    const lua_KFunction results = [](lua_State* caller, int, lua_KContext) { return lua_gettop(caller) - 1; };
    lua_callk(state, 0, LUA_MULTRET, 0, results);
    return results(state, LUA_OK, 0);
}

// Takes the first template off `path` and pushes the file that it names. In the game's and the mod's folder,
// ";" and "?" are ordinary characters.
void pushCandidate(lua_State* state, std::string_view& path, const char* name)
{
    std::size_t literal = 0;
    for (const int folder : knownFolders) {
        if (const std::string_view bytes = checkBytes(state, folder); path.starts_with(bytes))
            literal = std::max(literal, bytes.size());
    }
    const std::size_t end = std::min(path.find(';', literal), path.size());
    pushBytes(state, path.substr(0, literal));
    pushBytes(state, path.substr(literal, end - literal));
    luaL_gsub(state, lua_tolstring(state, -1, nullptr), "?", name);
    lua_remove(state, -2);
    lua_concat(state, 2);
    path.remove_prefix(end);
}

// Pushes the name of the first file that exists; on false, the list of those that were tried.
bool findModule(lua_State* state, const char* name, std::string_view path)
{
    lua_pushliteral(state, "");
    for (std::size_t start = 0; (start = path.find_first_not_of(';')) != path.npos;) {
        Budget::of(state).check(state);
        path.remove_prefix(start);
        pushCandidate(state, path, name);
        const char* file = checkBytes(state, -1).data();
        if (contained(state, [&] { return files::size(file).has_value(); }))
            return true;
        lua_pushfstring(state, "\n\tno file '%s'", file);
        lua_remove(state, -2);
        lua_concat(state, 2);
    }
    return false;
}

int searchpath(lua_State* state)
{
    const char* name = luaL_checkstring(state, 1);
    const std::string_view path = checkBytes(state, 2);
    const char* separator = luaL_optstring(state, 3, ".");
    const char* replacement = luaL_optstring(state, 4, LUA_DIRSEP);
    constexpr std::size_t longestSeparator = 64;
    luaL_argcheck(state, std::string_view(separator).size() <= longestSeparator, 3, "too long");
    if (*separator != '\0')
        name = luaL_gsub(state, name, separator, replacement);
    return loadResults(state, findModule(state, name, path), 0);
}

int searchSourceFile(lua_State* state)
{
    const char* module = luaL_checkstring(state, 1);
    lua_getfield(state, packageTable, "path");
    if (!lua_isstring(state, -1))
        return luaL_error(state, "'package.path' must be a string");
    const std::string_view path = checkBytes(state, -1);
    if (!findModule(state, luaL_gsub(state, module, ".", LUA_DIRSEP), path))
        return 1;

    const char* file = checkBytes(state, -1).data();
    if (!loadFile(state, file)) {
        return luaL_error(state, "error loading module '%s' from file '%s':\n\t%s", module, file,
                          lua_tolstring(state, -1, nullptr));
    }
    lua_insert(state, -2);
    return 2;
}

} // namespace

std::optional<std::string> readScript(const QString& file)
{
    return platform::readFile(files::toPath(file), scriptSizeLimit);
}

bool loadScript(lua_State* state, const char* file, const std::optional<std::string>& content,
                const char* mode)
{
    lua_pushfstring(state, "@%s", file);
    return finishLoading(state, file, compileContent(state, content, mode));
}

std::string scriptFolder(const QString& folder)
{
    // By way of backslashes, a network path keeps both of its leading separators.
    return misc::path(folder, QStringLiteral("\\")).replace(u'\\', u'/').toStdString();
}

void confineLoaders(lua_State* state, std::string_view gameFolder, std::string_view modFolder)
{
    replaceFunctions(state, "_G", {{"load", load}, {"loadfile", loadfile}, {"dofile", dofile}});

    lua_getglobal(state, LUA_LOADLIBNAME);
    const int package = lua_gettop(state);
    const auto pushSearch = [&](lua_CFunction search) {
        lua_pushvalue(state, package);
        pushBytes(state, gameFolder);
        pushBytes(state, modFolder);
        lua_pushcclosure(state, search, 3);
    };

    for (const std::string_view piece :
         {gameFolder, std::string_view("res/config/?.lua;"), gameFolder,
          std::string_view("res/scripts/?.lua;"), modFolder, std::string_view("res/scripts/?.lua")})
        pushBytes(state, piece);
    lua_concat(state, 6);
    lua_setfield(state, package, "path");
    lua_pushnil(state);
    lua_setfield(state, package, "loadlib");
    pushSearch(searchpath);
    lua_setfield(state, package, "searchpath");

    // The first searcher looks into `package.preload`; the third and fourth would load native code.
    lua_getfield(state, package, "searchers");
    pushSearch(searchSourceFile);
    lua_rawseti(state, -2, 2);
    for (const int native : {4, 3}) {
        lua_pushnil(state);
        lua_rawseti(state, -2, native);
    }
    lua_settop(state, package - 1);
}

} // namespace qorda::lua
