#include "platform/system.h"

#include "platform/desktop.h"
#include "platform/text.h"
#include "platform/windows/win32.h"

#include <lmcons.h>
#include <malloc.h>
#include <shlobj.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdlib>

namespace qorda::platform {
namespace {

struct Release {
    DWORD major;
    DWORD minor;
    const char* workstation;
    const char* server;
};

constexpr std::array releases{
    Release{5, 1, "Windows XP", "Windows"},
    Release{5, 2, "Windows XP", "Windows Server 2003"},
    Release{6, 0, "Windows Vista", "Windows Server 2008"},
    Release{6, 1, "Windows 7", "Windows Server 2008 R2"},
    Release{6, 2, "Windows 8", "Windows Server 2012"},
    Release{6, 3, "Windows 8.1", "Windows Server 2012 R2"},
    Release{10, 0, "Windows 10", "Windows"},
};

/// `GetVersionEx` would tell no more than the executable's manifest claims to know.
OSVERSIONINFOEXW trueVersion()
{
    using Query = LONG(WINAPI*)(OSVERSIONINFOEXW*);
    OSVERSIONINFOEXW version{.dwOSVersionInfoSize = sizeof version};
    if (const FARPROC query = ::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "RtlGetVersion"))
        std::bit_cast<Query>(query)(&version);
    return version;
}

std::wstring environmentValue(const wchar_t* variable)
{
    std::wstring value(longestText, L'\0');
    value.resize(::GetEnvironmentVariableW(variable, value.data(), longestText));
    return value;
}

/// Where the installer of 7-Zip says that it is, where it usually is, and the search path.
std::vector<Path> systemSevenZipFolders()
{
    std::vector<Path> folders;
    for (const auto root : {RegistryRoot::currentUser, RegistryRoot::localMachine})
        folders.emplace_back(toWide(readRegistryString(root, R"(SOFTWARE\7-Zip)", "Path")));
    for (const wchar_t* variable : {L"ProgramFiles", L"ProgramFiles(x86)"})
        folders.push_back(Path(environmentValue(variable)) / "7-Zip");
    const std::string searchPath = toUtf8(environmentValue(L"PATH"));
    for (const auto folder : split(searchPath, ';'))
        folders.emplace_back(toWide(folder));

    std::erase_if(folders, [](const Path& folder) { return !folder.is_absolute(); });
    return folders;
}

} // namespace

std::string systemName()
{
    return "Windows";
}

std::string releaseName()
{
    const OSVERSIONINFOEXW version = trueVersion();
    for (const Release& release : releases) {
        if (release.major == version.dwMajorVersion && release.minor == version.dwMinorVersion)
            return version.wProductType == VER_NT_WORKSTATION ? release.workstation : release.server;
    }
    return systemName();
}

std::string processorName()
{
    const std::string key = R"(HARDWARE\DESCRIPTION\System\CentralProcessor\0)";
    return std::string(trimmed(readRegistryString(RegistryRoot::localMachine, key, "ProcessorNameString")));
}

int processorCount()
{
    return std::max(1, static_cast<int>(::GetActiveProcessorCount(ALL_PROCESSOR_GROUPS)));
}

std::string computerName()
{
    std::array<wchar_t, MAX_COMPUTERNAME_LENGTH + 1> name{};
    DWORD size = name.size();
    return ::GetComputerNameW(name.data(), &size) ? toUtf8(name.data()) : "";
}

std::string userName()
{
    std::array<wchar_t, UNLEN + 1> name{};
    DWORD size = name.size();
    return ::GetUserNameW(name.data(), &size) ? toUtf8(name.data()) : "";
}

Path homeFolder()
{
    if (Path named = environmentValue(L"USERPROFILE"); !named.empty())
        return named;
    std::array<wchar_t, MAX_PATH> profile{};
    ::SHGetFolderPathW(nullptr, CSIDL_PROFILE, nullptr, SHGFP_TYPE_CURRENT, profile.data());
    return profile.data();
}

Path findSevenZip(const Path& privateFolder)
{
    std::vector<Path> folders = systemSevenZipFolders();
    folders.insert(folders.begin(), privateFolder);
    for (const Path& folder : folders) {
        const Path program = folder / "7z.exe";
        if (std::error_code error; platform::status(program).value_or(FileStatus{}).kind == EntryKind::file)
            return absolute(program, error);
    }
    return {};
}

std::int64_t localWallClock(std::int64_t utc)
{
    // The dynamic form of the zone has the rules of past years too, and is slow to get. Wine lacks the call
    // that takes it, and Linux players run Windows programs there too: then this year's rules serve.
    using Conversion = BOOL(WINAPI*)(const DYNAMIC_TIME_ZONE_INFORMATION*, const SYSTEMTIME*, SYSTEMTIME*);
    static const Conversion convertWithHistory = std::bit_cast<Conversion>(
        ::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "SystemTimeToTzSpecificLocalTimeEx"));
    static const DYNAMIC_TIME_ZONE_INFORMATION dynamicZone = [] {
        DYNAMIC_TIME_ZONE_INFORMATION current{};
        if (convertWithHistory)
            ::GetDynamicTimeZoneInformation(&current);
        return current;
    }();
    static const TIME_ZONE_INFORMATION zone = [] {
        TIME_ZONE_INFORMATION current{};
        if (!convertWithHistory)
            ::GetTimeZoneInformation(&current);
        return current;
    }();

    FILETIME stamp = toFileTime(utc);
    SYSTEMTIME universal{};
    SYSTEMTIME local{};
    if (!::FileTimeToSystemTime(&stamp, &universal))
        return utc;
    const bool converted = convertWithHistory ? convertWithHistory(&dynamicZone, &universal, &local)
                                              : ::SystemTimeToTzSpecificLocalTime(&zone, &universal, &local);
    return converted && ::SystemTimeToFileTime(&local, &stamp) ? toSeconds(stamp) : utc;
}

std::chrono::nanoseconds threadProcessorTime()
{
    FILETIME created{}, ended{}, kernel{}, user{};
    ::GetThreadTimes(::GetCurrentThread(), &created, &ended, &kernel, &user);
    constexpr std::chrono::nanoseconds tick(100);
    return (std::bit_cast<std::int64_t>(kernel) + std::bit_cast<std::int64_t>(user)) * tick;
}

void releaseFreedMemory()
{
    ::_heapmin();
}

void keepLargeBlocksApart()
{
    // The system's heap gives large blocks pages of their own by itself.
}

void discardPages(char* /*start*/, std::size_t /*size*/) noexcept
{
    // The heap's pages stay its own until the block is freed.
}

void endProcess(int code) noexcept
{
    // Even `_Exit` lets the loaded libraries clean up: they take their locks, and the C++ library destroys
    // the objects of the calling thread, whose destructors may end the process once more with another code.
    ::TerminateProcess(::GetCurrentProcess(), static_cast<UINT>(code));
    std::_Exit(code);
}

MemoryStatus memoryStatus() noexcept
{
    MEMORYSTATUSEX memory{.dwLength = sizeof memory};
    if (!::GlobalMemoryStatusEx(&memory))
        return {};
    return {
        .physical = {memory.ullAvailPhys, memory.ullTotalPhys},
        .virtualSpace = {memory.ullAvailVirtual, memory.ullTotalVirtual},
        .swap = {memory.ullAvailPageFile, memory.ullTotalPageFile},
    };
}

} // namespace qorda::platform
