/*
 * Causes real faults in child processes and tells from exit code and error output whether the
 * installed hook ran. The usual hook prints what it was told and exits with 42, so that code
 * stands for a hook that ran to its end. The last tests hand arguments to another instance of the
 * program instead.
 */
#include "host.h"
#include "platform/faults.h"
#include "sandbox.h"

#include <atomic>
#include <cinttypes>
#include <thread>

namespace qorda::platform {
namespace {

using namespace std::chrono_literals;
using testing::ExitedWithCode;

constexpr int hookExitCode = 42;

// The faults are meant, so neither the optimiser nor a sanitizer may get in their way.
[[gnu::noinline, gnu::no_sanitize("address", "thread", "undefined")]] void writeToNowhere()
{
    // Being volatile, the address is unknown to the compiler, which must therefore emit the write.
    // The hook has to report the same number as its target.
    volatile std::uintptr_t address = 4660;
    *reinterpret_cast<volatile int*>(address) = 1;
}

[[gnu::noinline, gnu::no_sanitize("address", "thread", "undefined")]] void recurse()
{
    // The volatile pointer hides the recursion from the compiler. The second call keeps the first
    // from being a tail call, which could reuse the frame and never fill the stack.
    void (*volatile again)() = recurse;
    again();
    again();
}

void overflowTheStack()
{
    host::prepareOverflow();
    recurse();
}

void printAndExit(const Fault& fault)
{
    std::fprintf(stderr, "%s, target %" PRIu64 ", %s.", fault.message, fault.targetAddress,
                 fault.code != 0 && fault.codeAddress != 0 ? "located" : "somewhere");
    // _Exit() flushes no streams and runs no destructors, which could hang or fault again in a
    // broken process.
    std::fflush(stderr);
    std::_Exit(hookExitCode);
}

void onWorker(void (*work)(), FaultHook hook = printAndExit)
{
    installFaultHook(hook);
    std::thread([work] {
        // Has to outlive the work, since an overflowing thread has no room left on its own stack
        // for the hook.
        const FaultStack stack;
        work();
    }).join();
}

TEST(Faults, OnAWorkerReachTheHook)
{
    // The patterns need to match only a part of the output. Lambdas fit in here because they
    // capture nothing and so convert to function pointers.
    const std::pair<void (*)(), const char*> cases[] = {
        {writeToNowhere, "Invalid memory access, target 4660, located"},
        {overflowTheStack, "Stack overflow"},
        {[] { __builtin_trap(); }, "located"},
        {[] { std::abort(); }, "Abnormal termination, target 0"},
        {[] { throw std::runtime_error("nobody catches this"); }, "Uncaught exception"},
    };
    for (const auto& [fault, report] : cases)
        EXPECT_EXIT(onWorker(fault), ExitedWithCode(hookExitCode), report);
}

TEST(Faults, AStackOverflowOfTheInstallingThreadReachesTheHook)
{
    const auto overflow = [] {
        installFaultHook(printAndExit);
        {
            // Created and destroyed on the installing thread: its end must not take away the stack
            // that the hook still needs there.
            const FaultStack second;
        }
        overflowTheStack();
    };
    EXPECT_EXIT(overflow(), ExitedWithCode(hookExitCode), "Stack overflow");
}

TEST(Faults, InsideTheHookEndTheProcessWithAFailure)
{
    // A fault in the hook must neither call the hook again without end nor hang. The first line
    // accepts any kind of failure, the second asks for EXIT_FAILURE.
    EXPECT_DEATH(onWorker(writeToNowhere, [](const Fault&) { writeToNowhere(); }), "");
    EXPECT_EXIT(onWorker(writeToNowhere, [](const Fault&) { std::abort(); }), ExitedWithCode(EXIT_FAILURE),
                "");
}

TEST(Faults, OfASecondThreadLetTheHookFinish)
{
    // Static, because a hook is a plain function pointer and cannot capture.
    static std::atomic<int> hookCalls;
    static std::atomic<bool> secondIsFaulting;
    const auto faultTwice = [] {
        std::thread([] {
            while (hookCalls == 0)
                std::this_thread::yield();
            secondIsFaulting = true;
            writeToNowhere();
        }).detach();
        writeToNowhere();
    };
    const auto slowHook = [](const Fault&) {
        // The first call waits until the second thread is about to fault, then sleeps and exits
        // with 42. Were the hook entered again meanwhile, that call would end the process with
        // EXIT_FAILURE first.
        if (++hookCalls > 1)
            std::_Exit(EXIT_FAILURE);
        while (!secondIsFaulting)
            std::this_thread::yield();
        // That nothing happens cannot be waited for; a pause that is too short only makes the test lenient.
        std::this_thread::sleep_for(100ms);
        std::_Exit(hookExitCode);
    };
    EXPECT_EXIT(onWorker(faultTwice, slowHook), ExitedWithCode(hookExitCode), "");
}

using AnotherInstance = Sandbox;

TEST_F(AnotherInstance, GetsItsArgumentsUnchanged)
{
    // Each argument is hard to pass in its own way: spaces, nothing at all, a quote after a
    // backslash, a backslash at the end, and non-ASCII text with a line break.
    const char* arguments[] = {"--report", "two words", "", R"(a\"b")", R"(C:\a b\)", "Jörg\r\n$%", nullptr};

    ASSERT_TRUE(startAnotherInstance(arguments));
    EXPECT_EQ(awaitFile("report"), R"(<--report><two words><><a\"b"><C:\a b\>)"
                                   "<Jörg\r\n$%>");
}

TEST_F(AnotherInstance, IsNotStartedWithTooManyArguments)
{
    // Nine arguments are over the limit, and the start is refused rather than made with some of
    // them missing.
    const char* arguments[] = {"--report", "2", "3", "4", "5", "6", "7", "8", "9", nullptr};
    EXPECT_FALSE(startAnotherInstance(arguments));
}

} // namespace
} // namespace qorda::platform
