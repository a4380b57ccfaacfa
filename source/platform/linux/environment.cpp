#include "platform/linux/environment.h"

#include "platform/system.h"
#include "platform/text.h"

#include <unistd.h>

#include <cstdlib>

namespace qorda::platform {
namespace {

Path baseFolder(const char* variable, const char* belowHome)
{
    const Path named = environmentValue(variable);
    return named.is_absolute() ? named : homeFolder() / belowHome;
}

} // namespace

std::string environmentValue(const char* variable)
{
    const char* value = std::getenv(variable);
    return value ? value : "";
}

Path userDataFolder()
{
    return baseFolder("XDG_DATA_HOME", ".local/share");
}

Path userConfigFolder()
{
    return baseFolder("XDG_CONFIG_HOME", ".config");
}

Path programIn(const Path& folder, std::string_view name)
{
    std::error_code error;
    const Path program = absolute(folder / name, error);
    return is_regular_file(program, error) && ::access(program.c_str(), X_OK) == 0 ? program : Path();
}

Path findProgram(std::string_view name)
{
    const std::string searchPath = environmentValue("PATH");
    for (const Path folder :
         split(searchPath.empty() ? std::string_view("/usr/bin:/bin") : searchPath, ':')) {
        if (Path program = programIn(folder, name); folder.is_absolute() && !program.empty())
            return program;
    }
    return {};
}

} // namespace qorda::platform
