#include "platform/system.h"

#include "platform/linux/descriptor.h"
#include "platform/linux/environment.h"
#include "platform/text.h"

#include <fcntl.h>
#include <malloc.h>
#include <pwd.h>
#include <sys/mman.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <ctime>
#include <fstream>

namespace qorda::platform {
namespace {

/// The value in the first line of the form key, separator, value.
std::string valueInFile(const char* file, std::string_view key, char separator)
{
    std::ifstream lines(file);
    for (std::string buffer; std::getline(lines, buffer);) {
        const std::string_view line = buffer;
        if (const auto end = line.find(separator); end != line.npos && trimmed(line.substr(0, end)) == key)
            return std::string(trimmed(line.substr(end + 1)));
    }
    return {};
}

std::string accountField(char* passwd::*field)
{
    std::string buffer(std::size_t{16} * 1024, '\0');
    passwd account{};
    passwd* found = nullptr;
    ::getpwuid_r(::geteuid(), &account, buffer.data(), buffer.size(), &found);
    return found ? account.*field : "";
}

std::uint64_t bytesInTable(std::string_view table, std::string_view label)
{
    const auto digits = table.find_first_of("0123456789", table.find(label));
    std::uint64_t kibibytes = 0;
    if (digits != table.npos)
        std::from_chars(table.data() + digits, table.data() + table.size(), kibibytes);
    return kibibytes * 1024;
}

} // namespace

std::string systemName()
{
    return "Linux";
}

std::string releaseName()
{
    for (const char* file : {"/etc/os-release", "/usr/lib/os-release"}) {
        std::string name = valueInFile(file, "PRETTY_NAME", '=');
        if (name.size() >= 2 && (name.front() == '"' || name.front() == '\''))
            name = name.substr(1, name.size() - 2);
        if (!name.empty())
            return name;
    }
    return systemName();
}

std::string processorName()
{
    return valueInFile("/proc/cpuinfo", "model name", ':');
}

int processorCount()
{
    return std::max(1, static_cast<int>(::sysconf(_SC_NPROCESSORS_ONLN)));
}

std::string computerName()
{
    utsname names{};
    ::uname(&names);
    return names.nodename;
}

std::string userName()
{
    const std::string name = accountField(&passwd::pw_name);
    return name.empty() ? environmentValue("USER") : name;
}

Path homeFolder()
{
    const std::string named = environmentValue("HOME");
    return named.empty() ? accountField(&passwd::pw_dir) : named;
}

Path findSevenZip(const Path& privateFolder)
{
    constexpr std::array names{"7z", "7zz", "7za"};
    for (const char* name : names) {
        if (Path program = programIn(privateFolder, name); !program.empty())
            return program;
    }
    for (const char* name : names) {
        if (Path program = findProgram(name); !program.empty())
            return program;
    }
    return {};
}

std::int64_t localWallClock(std::int64_t utc)
{
    // Unlike `localtime` and `mktime`, this does not look at the time zone's file again on every call.
    const std::time_t time = utc;
    std::tm local{};
    return ::localtime_r(&time, &local) ? utc + local.tm_gmtoff : utc;
}

void endProcess(int code) noexcept
{
    ::_exit(code);
}

std::chrono::nanoseconds threadProcessorTime()
{
    timespec time{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &time);
    return std::chrono::seconds(time.tv_sec) + std::chrono::nanoseconds(time.tv_nsec);
}

void releaseFreedMemory()
{
    ::malloc_trim(0);
}

void keepLargeBlocksApart()
{
    constexpr int largeBlock = 1024 * 1024;
    ::mallopt(M_MMAP_THRESHOLD, largeBlock);
}

void discardPages(char* start, std::size_t size) noexcept
{
    const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const auto begin = reinterpret_cast<std::uintptr_t>(start);
    const std::uintptr_t first = (begin + page - 1) / page * page;
    const std::uintptr_t end = (begin + size) / page * page;
    if (first < end)
        ::madvise(reinterpret_cast<void*>(first), end - first, MADV_DONTNEED);
}

MemoryStatus memoryStatus() noexcept
{
    std::array<char, 4096> buffer{};
    const Descriptor file(::open("/proc/meminfo", O_RDONLY | O_CLOEXEC));
    const ssize_t size = file ? ::read(file.get(), buffer.data(), buffer.size()) : 0;
    const std::string_view table(buffer.data(), std::max<ssize_t>(size, 0));
    return {
        .physical = {bytesInTable(table, "MemAvailable:"), bytesInTable(table, "MemTotal:")},
        .swap = {bytesInTable(table, "SwapFree:"), bytesInTable(table, "SwapTotal:")},
    };
}

} // namespace qorda::platform
