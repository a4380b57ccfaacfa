#pragma once

#include <cstdint>
#include <memory>

namespace qorda::platform {

struct Fault {
    std::uint64_t code = 0;          ///< The signal number or exception code.
    std::uint64_t codeAddress = 0;   ///< The instruction that faulted.
    std::uint64_t targetAddress = 0; ///< The address that it tried to reach.
    const char* message = "";        ///< A short English phrase.
};

/// Runs on the thread that faulted, in a process whose heap and locks may be in any state: it may only make
/// calls that are safe in a signal handler. It must end the process.
using FaultHook = void (*)(const Fault&);

/// Sends fatal faults of every thread to `hook`: bad memory accesses, illegal instructions, arithmetic
/// faults, stack overflows, aborts and uncaught exceptions. Only the first fault gets there: a second thread
/// that faults waits for the end, and a fault inside the hook ends the process with a failure.
/// The calling thread gets its `FaultStack`.
void installFaultHook(FaultHook hook);

/// Reserves the stack on which the hook runs after the thread that owns this object has overflowed its own.
/// Every thread keeps one for as long as it runs.
class FaultStack {
public:
    FaultStack();
    FaultStack(const FaultStack&) = delete;
    FaultStack& operator=(const FaultStack&) = delete;
    ~FaultStack();

private:
    std::unique_ptr<char[]> m_memory;
};

/// Starts this program's executable again, in the current folder and with these arguments (UTF-8, at most
/// eight, ended by a null pointer), and does not wait for it. The new process inherits none of our files,
/// sockets or blocked signals. May be called from a fault hook.
bool startAnotherInstance(const char* const* arguments) noexcept;

} // namespace qorda::platform
