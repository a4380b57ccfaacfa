#pragma once

#include "platform/files.h"

/// The places that the environment names.
namespace qorda::platform {

/// Empty when the variable is not set.
std::string environmentValue(const char* variable);

/// The user's base folders of the XDG convention.
Path userDataFolder();
Path userConfigFolder();

/// The full path of the program `name` in `folder`; empty when there is none that may be run.
Path programIn(const Path& folder, std::string_view name);

/// The same for the first folder of the search path that has it. Relative folders are passed over.
Path findProgram(std::string_view name);

} // namespace qorda::platform
