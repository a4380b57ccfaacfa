#pragma once

#include "platform/files.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

/// Facts about the computer, its user and this process. Texts are UTF-8.
namespace qorda::platform {

/// "Linux" or "Windows".
std::string systemName();

/// The Windows release, or the name of the Linux distribution.
std::string releaseName();

/// Without leading blanks; empty when the processor reports none.
std::string processorName();
int processorCount();
std::string computerName();
std::string userName();

/// The home folder that the environment names, else the one of the user's account.
Path homeFolder();

/// Where this program's executable is, or was when the program started.
Path executablePath();

/// The 7-Zip command-line program: the one in `privateFolder`, else the system's; empty without either.
Path findSevenZip(const Path& privateFolder);

/// A UTC time as the local clock showed it, both in seconds since 1970.
std::int64_t localWallClock(std::int64_t utc);

/// How long the calling thread has really run, without the time that it waited or the computer slept.
std::chrono::nanoseconds threadProcessorTime();

struct MemoryAmount {
    std::uint64_t available = 0; ///< Bytes.
    std::uint64_t total = 0;     ///< Bytes; 0 when the system has none or does not tell.
};

struct MemoryStatus {
    MemoryAmount physical;
    MemoryAmount virtualSpace;
    MemoryAmount swap;
};

/// May be called from a fault hook.
MemoryStatus memoryStatus() noexcept;

/// Gives the system the memory that the process has freed and its allocator still keeps, such as what a large
/// document took while it was read.
void releaseFreedMemory();

/// Has the allocator give each large block pages of its own, which go back to the system when it is freed.
/// Otherwise a large document that has been read and freed raises the size from which it does so, and the
/// next large list grows among the small blocks, which take its old places one by one.
void keepLargeBlocksApart();

/// Gives the system the pages that lie wholly inside this stretch of a block, which the process reads no
/// more. Where the system takes them, they read as zeros afterwards; the block is freed as usual.
void discardPages(char* start, std::size_t size) noexcept;

/// Ends the process at once with this exit code: no destructor, exit handler or clean-up of a library runs,
/// on any thread. May be called from a fault hook.
[[noreturn]] void endProcess(int code) noexcept;

/// Keeps child processes from inheriting a socket that a library has opened.
void keepFromChildren(std::intptr_t socket);

} // namespace qorda::platform
