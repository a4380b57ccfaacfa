#include "platform/fault_delivery.h"
#include "platform/windows/win32.h"

#include <array>
#include <csignal>
#include <cstdlib>

namespace qorda::platform {
namespace {

/// The code with which GCC's runtime throws a C++ exception.
constexpr DWORD thrownByGcc = 0x20474343;

struct FatalException {
    DWORD code;
    const char* message;
};

constexpr std::array fatalExceptions{
    FatalException{EXCEPTION_ACCESS_VIOLATION, "Invalid memory access"},
    FatalException{EXCEPTION_IN_PAGE_ERROR, "Page could not be read"},
    FatalException{EXCEPTION_DATATYPE_MISALIGNMENT, "Misaligned memory access"},
    FatalException{EXCEPTION_ILLEGAL_INSTRUCTION, "Illegal instruction"},
    FatalException{EXCEPTION_PRIV_INSTRUCTION, "Privileged instruction"},
    FatalException{EXCEPTION_INT_DIVIDE_BY_ZERO, "Arithmetic fault"},
    FatalException{EXCEPTION_INT_OVERFLOW, "Arithmetic fault"},
    FatalException{EXCEPTION_STACK_OVERFLOW, "Stack overflow"},
    FatalException{EXCEPTION_BREAKPOINT, "Breakpoint"},
    FatalException{thrownByGcc, "Uncaught exception"},
};

const char* messageOf(DWORD code)
{
    for (const auto& exception : fatalExceptions) {
        if (exception.code == code)
            return exception.message;
    }
    return "Unknown fault";
}

LONG WINAPI onException(EXCEPTION_POINTERS* pointers)
{
    const EXCEPTION_RECORD& record = *pointers->ExceptionRecord;
    const DWORD code = record.ExceptionCode;
    const bool hasTarget = code == EXCEPTION_ACCESS_VIOLATION || code == EXCEPTION_IN_PAGE_ERROR;
    deliverFault({.code = code,
                  .codeAddress = reinterpret_cast<std::uintptr_t>(record.ExceptionAddress),
                  .targetAddress = hasTarget ? record.ExceptionInformation[1] : 0,
                  .message = messageOf(code)},
                 ::GetCurrentThreadId());
}

void onAbort(int number)
{
    // The C library has just taken the handler away, and another thread may abort too.
    std::signal(SIGABRT, onAbort);
    // A signal's handler is told no context: the place in the C library that called it is the nearest to the
    // abort that it knows.
    const auto caller = reinterpret_cast<std::uintptr_t>(__builtin_return_address(0));
    deliverFault(
        {.code = static_cast<std::uint64_t>(number), .codeAddress = caller, .message = abortMessage()},
        ::GetCurrentThreadId());
}

} // namespace

void catchSystemFaults()
{
    ::SetUnhandledExceptionFilter(onException);
    std::signal(SIGABRT, onAbort);
}

FaultStack::FaultStack()
{
    // Windows sets the end of the thread's own stack aside, so there is no memory to keep.
    ULONG size = faultStackSize;
    ::SetThreadStackGuarantee(&size);

    // The overflow is raised when the guard page that moves down the stack as it grows meets that end. A
    // stack that is committed whole from the start, as Wine makes them, has its only guard page at the very
    // bottom, past the end that was set aside: it gets one where that end begins.
    char* const inUse = static_cast<char*>(__builtin_frame_address(0));
    MEMORY_BASIC_INFORMATION region{};
    SYSTEM_INFO system{};
    ::GetSystemInfo(&system);
    if (::VirtualQuery(inUse, &region, sizeof region) != sizeof region)
        return;
    char* const guard = static_cast<char*>(region.AllocationBase) + faultStackSize + 2 * system.dwPageSize;
    DWORD previous = 0;
    if (guard + system.dwPageSize < inUse && ::VirtualQuery(guard, &region, sizeof region) == sizeof region &&
        region.State == MEM_COMMIT && (region.Protect & PAGE_GUARD) == 0)
        ::VirtualProtect(guard, 1, region.Protect | PAGE_GUARD, &previous);
}

FaultStack::~FaultStack() = default;

} // namespace qorda::platform
