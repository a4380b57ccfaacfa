#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace qorda::platform {

/// Runs a program of the search path, without input or output, and waits for it. When the time is up, it is
/// killed with everything that it has started. True when it ended by itself and reported success.
bool runTool(const char* name, const std::vector<std::string>& arguments,
             std::chrono::milliseconds timeLimit);

} // namespace qorda::platform
