#include "platform/faults.h"
#include "platform/linux/descriptor.h"
#include "platform/linux/process.h"
#include "platform/session.h"
#include "platform/system.h"
#include "sandbox.h"

#include <sys/socket.h>

#include <csignal>
#include <thread>

namespace qorda::platform {
namespace {

using namespace std::chrono_literals;

using LinuxSystem = Sandbox;

TEST_F(LinuxSystem, ASignalToEndIsOnlyNotedAndASecondOneEndsTheProcess)
{
    const auto ending = [](int signal) {
        if (!catchEndRequests())
            std::_Exit(EXIT_FAILURE);
        std::thread waiter([] {
            waitForEndRequest();
            std::cerr << "asked";
        });
        ::kill(::getpid(), signal);
        waiter.join();
        ::kill(::getpid(), signal);
        std::this_thread::sleep_for(10s);
        std::_Exit(EXIT_SUCCESS);
    };
    for (const int signal : {SIGTERM, SIGHUP, SIGINT})
        EXPECT_EXIT(ending(signal), testing::KilledBySignal(signal), "^asked$") << signal;
}

TEST_F(LinuxSystem, TheWallClockFollowsSummerTime)
{
    constexpr std::int64_t inJanuary = 1'516'000'000;
    constexpr std::int64_t inJuly = 1'531'000'000;
    const auto offsets = [] {
        ::tzset();
        std::cerr << localWallClock(inJanuary) - inJanuary << " and " << localWallClock(inJuly) - inJuly;
        std::_Exit(EXIT_SUCCESS);
    };
    setVariable("TZ", "CET-1CEST,M3.5.0,M10.5.0/3");

    EXPECT_EXIT(offsets(), testing::ExitedWithCode(EXIT_SUCCESS), "^3600 and 7200$");
}

TEST_F(LinuxSystem, AFaultHookStartsAnInstanceThatInheritsNothing)
{
    const auto crash = [] {
        const Descriptor socket(::socket(AF_UNIX, SOCK_STREAM, 0));
        sigset_t blocked;
        ::sigemptyset(&blocked);
        ::sigaddset(&blocked, SIGTERM);
        ::sigprocmask(SIG_BLOCK, &blocked, nullptr);
        installFaultHook([](const Fault& fault) {
            const char* arguments[] = {"--report", fault.message, nullptr};
            std::_Exit(startAnotherInstance(arguments) ? EXIT_SUCCESS : EXIT_FAILURE);
        });
        std::abort();
    };

    EXPECT_EXIT(crash(), testing::ExitedWithCode(EXIT_SUCCESS), "");
    EXPECT_EQ(awaitFile("report"), "<--report><Abnormal termination>");
}

TEST_F(LinuxSystem, ASocketIsKeptFromChildren)
{
    const Descriptor socket(::socket(AF_UNIX, SOCK_STREAM, 0));
    const std::string isInherited = "test -e /proc/self/fd/" + std::to_string(socket.get());
    ASSERT_EQ(std::system(isInherited.c_str()), 0);

    keepFromChildren(socket.get());
    EXPECT_NE(std::system(isInherited.c_str()), 0);
}

TEST_F(LinuxSystem, AToolSucceedsOnlyByEndingWellInTime)
{
    EXPECT_TRUE(runTool("sh", {"-c", "exit 0"}, 60s));
    EXPECT_FALSE(runTool("sh", {"-c", "exit 1"}, 60s));
    EXPECT_FALSE(runTool("no-such-tool", {}, 60s));
    EXPECT_FALSE(runTool("sh", {"-c", "sleep 3600; true"}, 50ms));
}

} // namespace
} // namespace qorda::platform
