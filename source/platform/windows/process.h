#pragma once

#include <chrono>
#include <initializer_list>

namespace qorda::platform {

/// Runs a program of the system folder, hidden and in the current folder, and waits for it; when the time is
/// up, it is ended. True when it ended by itself and reported success. The arguments are UTF-8.
bool runSystemTool(const char* name, std::initializer_list<const char*> arguments,
                   std::chrono::milliseconds timeLimit);

} // namespace qorda::platform
