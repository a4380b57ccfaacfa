#pragma once

#include "library/lua/api.h"

#include <QString>

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

/// The standard libraries as a stranger's script may have them: nothing reaches beyond reading files, and no
/// function can run on past the state's `Budget`. Everything here may raise an error.
namespace qorda::lua {

/// A folder as `openConfinedLibraries` takes it: with forward slashes, and one at the end.
std::string scriptFolder(const QString& folder);

/// `require` finds the modules of the two folders.
void openConfinedLibraries(lua_State* state, std::string_view gameFolder, std::string_view modFolder);

/// The bytes of a regular file that is not absurdly large.
std::optional<std::string> readScript(const QString& file);

/// Pushes the function that the source text of a file compiles to; on false, the reason why there is none.
/// `mode` is that of Lua's `load`, though a precompiled chunk is refused whatever it allows.
bool loadScript(lua_State* state, const char* file, const std::optional<std::string>& content,
                const char* mode = "t");

// The parts of `openConfinedLibraries`.
void confineLoaders(lua_State* state, std::string_view gameFolder, std::string_view modFolder);
void confineMetatables(lua_State* state);
void confineStrings(lua_State* state);
void confineTables(lua_State* state);

/// Puts other functions in the place of a library's own, which they reach through `callOriginal`.
void replaceFunctions(lua_State* state, const char* library, std::initializer_list<luaL_Reg> functions);
int callOriginal(lua_State* state);
/// Calls the original after `Budget::checkCall`.
int callChecked(lua_State* state);

} // namespace qorda::lua
