#include "platform/fault_delivery.h"

#include <ucontext.h>
#include <unistd.h>

#include <array>
#include <csignal>
#include <cstdlib>

namespace qorda::platform {
namespace {

struct FatalSignal {
    int number;
    const char* message;
};

constexpr std::array fatalSignals{
    FatalSignal{SIGSEGV, "Invalid memory access"},
    FatalSignal{SIGBUS, "Bus error"},
    FatalSignal{SIGILL, "Illegal instruction"},
    FatalSignal{SIGFPE, "Arithmetic fault"},
    FatalSignal{SIGTRAP, "Breakpoint"},
    FatalSignal{SIGSYS, "Bad system call"},
};

struct Registers {
    std::uint64_t instruction = 0;
    std::uint64_t stack = 0;
};

Registers registersOf([[maybe_unused]] const mcontext_t& machine)
{
#if defined(__x86_64__)
    return {static_cast<std::uint64_t>(machine.gregs[REG_RIP]),
            static_cast<std::uint64_t>(machine.gregs[REG_RSP])};
#elif defined(__aarch64__)
    return {machine.pc, machine.sp};
#else
    return {};
#endif
}

/// Memory next to the stack pointer is only ever out of reach when the stack is used up.
bool isNextToStack(std::uint64_t address, std::uint64_t stack)
{
    constexpr std::uint64_t largeFrame = std::uint64_t{64} * 1024;
    return stack != 0 && (address > stack ? address - stack : stack - address) < largeFrame;
}

const char* messageOf(int number)
{
    for (const auto& signal : fatalSignals) {
        if (signal.number == number)
            return signal.message;
    }
    return abortMessage();
}

void onSignal(int number, siginfo_t* details, void* context)
{
    const Registers registers = registersOf(static_cast<const ucontext_t*>(context)->uc_mcontext);
    // A signal that a process has sent carries no address.
    const bool fromKernel = details->si_code > 0;
    const auto target = fromKernel ? reinterpret_cast<std::uintptr_t>(details->si_addr) : 0;
    const bool overflowed = number == SIGSEGV && isNextToStack(target, registers.stack);

    deliverFault({.code = static_cast<std::uint64_t>(number),
                  .codeAddress = registers.instruction,
                  .targetAddress = target,
                  .message = overflowed ? "Stack overflow" : messageOf(number)},
                 ::gettid());
}

stack_t currentSignalStack()
{
    stack_t current{};
    ::sigaltstack(nullptr, &current);
    return current;
}

} // namespace

void catchSystemFaults()
{
    struct sigaction action {};
    action.sa_sigaction = onSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;
    for (const auto& signal : fatalSignals)
        ::sigaction(signal.number, &action, nullptr);
    ::sigaction(SIGABRT, &action, nullptr);
}

FaultStack::FaultStack()
{
    if (currentSignalStack().ss_size >= faultStackSize)
        return;
    m_memory = std::make_unique_for_overwrite<char[]>(faultStackSize);
    const stack_t stack{.ss_sp = m_memory.get(), .ss_size = faultStackSize};
    ::sigaltstack(&stack, nullptr);
}

FaultStack::~FaultStack()
{
    if (!m_memory || currentSignalStack().ss_sp != m_memory.get())
        return;
    // This fails while a hook that ends the process is running on the stack, which must then stay.
    const stack_t none{.ss_flags = SS_DISABLE};
    if (::sigaltstack(&none, nullptr) != 0)
        static_cast<void>(m_memory.release());
}

} // namespace qorda::platform
