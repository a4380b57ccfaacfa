#include "host.h"

#include "platform/windows/win32.h"

#include <shellapi.h>

namespace qorda::platform::host {

const char* const homeVariable = "USERPROFILE";
const char* const sevenZipName = "7z.exe";

std::vector<std::string> arguments(int, char**)
{
    int count = 0;
    wchar_t** values = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    std::vector<std::string> result;
    for (int index = 1; index < count; ++index)
        result.push_back(toUtf8(values[index]));
    ::LocalFree(values);
    return result;
}

void setVariable(const std::string& name, const std::optional<std::string>& value)
{
    ::SetEnvironmentVariableW(toWide(name).c_str(), value ? toWide(*value).c_str() : nullptr);
}

void protect(const Path& path)
{
    ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN);
}

Path otherVolume()
{
    const wchar_t* folder = ::_wgetenv(L"QORDA_TEST_OTHER_VOLUME");
    return folder ? folder : L"";
}

void prepareOverflow()
{
    // Windows moves a guard page down the stack, and raises the overflow when that meets the reserve. So does
    // Wine, but it starts with the page at the very end, past the reserve.
    constexpr std::size_t belowWhatIsInUse = std::size_t{256} * 1024;
    DWORD previous = 0;
    ::VirtualProtect(static_cast<char*>(__builtin_frame_address(0)) - belowWhatIsInUse, 1,
                     PAGE_READWRITE | PAGE_GUARD, &previous);
}

bool hasInheritedAnything()
{
    return false;
}

} // namespace qorda::platform::host
