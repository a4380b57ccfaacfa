#include "host.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>

namespace qorda::platform::host {

const char* const homeVariable = "HOME";
const char* const sevenZipName = "7z";

std::vector<std::string> arguments(int count, char** values)
{
    return {values + 1, values + count};
}

void setVariable(const std::string& name, const std::optional<std::string>& value)
{
    if (value)
        ::setenv(name.c_str(), value->c_str(), 1);
    else
        ::unsetenv(name.c_str());
}

void protect(const Path& path)
{
    permissions(path, std::filesystem::perms::none);
}

Path otherVolume()
{
    const Path memory = "/dev/shm";
    struct stat here {};
    struct stat there {};
    ::stat(std::filesystem::temp_directory_path().c_str(), &here);
    return ::stat(memory.c_str(), &there) == 0 && there.st_dev != here.st_dev ? memory : Path();
}

void prepareOverflow() {}

bool hasInheritedAnything()
{
    for (int descriptor = STDERR_FILENO + 1; descriptor < 256; ++descriptor) {
        if (::fcntl(descriptor, F_GETFD) >= 0)
            return true;
    }
    sigset_t blocked;
    ::sigemptyset(&blocked);
    ::sigprocmask(SIG_BLOCK, nullptr, &blocked);
    return ::sigisemptyset(&blocked) == 0;
}

} // namespace qorda::platform::host
