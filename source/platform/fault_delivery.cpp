/*
 * Hands the first fault to the installed hook, then ends the process.
 */
#include "platform/fault_delivery.h"

#include "platform/system.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <exception>
#include <thread>

namespace qorda::platform {
namespace {

constexpr std::uint64_t noThread = 0;

std::atomic<FaultHook> installedHook;
std::atomic<std::uint64_t> threadInHook = noThread;
std::atomic<bool> exceptionEscaped;

void noteUncaughtExceptions()
{
    // Static, so set only once: a second call would get this handler back as `printAndAbort`,
    // which would then call itself without end.
    static const std::terminate_handler printAndAbort = std::set_terminate([] {
        exceptionEscaped = std::current_exception() != nullptr;
        printAndAbort();
    });
}

} // namespace

void installFaultHook(FaultHook hook)
{
    thread_local const FaultStack stack;
    installedHook = hook;
    noteUncaughtExceptions();
    catchSystemFaults();
}

void deliverFault(const Fault& fault, std::uint64_t thread) noexcept
{
    std::uint64_t first = noThread;
    // On failure `first` becomes the thread already in the hook. If that is this one, the hook
    // itself faulted and the process ends; others sleep so the hook can finish.
    if (threadInHook.compare_exchange_strong(first, thread)) {
        installedHook.load()(fault);
    } else if (first != thread) {
        for (;;)
            std::this_thread::sleep_for(std::chrono::hours(1));
    }
    endProcess(EXIT_FAILURE);
}

const char* abortMessage() noexcept
{
    return exceptionEscaped ? "Uncaught exception" : "Abnormal termination";
}

} // namespace qorda::platform
