#pragma once

#include "platform/faults.h"

#include <cstddef>

/// What the fault handling of both systems has in common. Nothing here allocates.
namespace qorda::platform {

/// The room that the hook has on a thread whose own stack is used up.
inline constexpr std::size_t faultStackSize = std::size_t{256} * 1024;

/// Each half supplies this: it has the system's faults passed to `deliverFault`.
void catchSystemFaults();

/// Runs the hook for the first fault of the process. `thread` is the system's number of the calling thread.
[[noreturn]] void deliverFault(const Fault& fault, std::uint64_t thread) noexcept;

/// The message for a call of `abort`, which is also where an uncaught exception ends.
const char* abortMessage() noexcept;

/// The most that `startAnotherInstance` passes on.
inline constexpr std::size_t mostArguments = 8;

} // namespace qorda::platform
