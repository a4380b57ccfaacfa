/*
 * Checks the Linux side of processes, signals, sockets and time. Much of this would end or alter
 * the test process, so those parts run in children: death tests, a forked process under another
 * user, or a new instance of this program. Results come back as exit codes, as text on the error
 * stream, through pipes or in a file. `loopbackSocket` supplies the listeners and connections for
 * the ownership test.
 */
#include "host.h"
#include "platform/faults.h"
#include "platform/linux/descriptor.h"
#include "platform/linux/process.h"
#include "platform/session.h"
#include "platform/sockets.h"
#include "platform/system.h"
#include "sandbox.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>

#include <array>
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
        // The waiting happens in a second thread so that this one can send the signal.
        std::thread waiter([] {
            waitForEndRequest();
            std::cerr << "asked";
        });
        ::kill(::getpid(), signal);
        // Joining makes sure that the first request has been taken in before the second signal
        // goes out.
        waiter.join();
        ::kill(::getpid(), signal);
        // Reached only if the second signal did not kill the process at once; the normal exit
        // after it makes the expectation fail.
        std::this_thread::sleep_for(10s);
        std::_Exit(EXIT_SUCCESS);
    };
    for (const int signal : {SIGTERM, SIGHUP, SIGINT})
        EXPECT_EXIT(ending(signal), testing::KilledBySignal(signal), "^asked$") << signal;
}

/// A loopback listener of the calling process, or a connection to one, and its own end.
std::pair<Descriptor, SocketEnd> loopbackSocket(std::optional<std::uint16_t> connectTo)
{
    Descriptor socket(::socket(AF_INET, SOCK_STREAM, 0));
    // Without a port to connect to, 0 lets the system choose one for the listener.
    sockaddr_in address{.sin_family = AF_INET,
                        .sin_port = htons(connectTo.value_or(0)),
                        .sin_addr = {htonl(INADDR_LOOPBACK)}};
    const bool made =
        connectTo ? ::connect(socket.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) == 0
                  : ::bind(socket.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                        ::listen(socket.get(), 1) == 0;
    // Asked only after binding or connecting, as the socket has no port of its own before that.
    socklen_t size = sizeof address;
    ::getsockname(socket.get(), reinterpret_cast<sockaddr*>(&address), &size);
    SocketEnd end{.address = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 127, 0, 0, 1},
                  .port = ntohs(address.sin_port)};
    // A failure gives a descriptor of -1, which the child recognises by testing it as a condition.
    return {made ? std::move(socket) : Descriptor(-1), end};
}

TEST_F(LinuxSystem, TheSocketsOfAnotherUserAreHis)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "Only root can act as another user";
    constexpr uid_t nobody = 65534;
    // Made before the fork, so that the child already knows the port to connect to.
    const auto [listener, ourServer] = loopbackSocket(std::nullopt);
    std::array<int, 2> toChild{};
    std::array<int, 2> fromChild{};
    ASSERT_EQ(::pipe(toChild.data()), 0);
    ASSERT_EQ(::pipe(fromChild.data()), 0);

    const pid_t child = ::fork();
    // The group is changed first, because after `setuid` the process would no longer have the
    // right to do so.
    if (child == 0) {
        // Its listener, and a connection to ours, are held until the parent has looked.
        if (::setgid(nobody) != 0 || ::setuid(nobody) != 0)
            std::_Exit(EXIT_FAILURE);
        const auto [itsListener, itsServer] = loopbackSocket(std::nullopt);
        const auto [itsClient, itsClientEnd] = loopbackSocket(ourServer.port);
        // The port goes out only once the child's listener and its connection both exist, so the
        // parent's read also serves as the signal that it may look.
        if (!itsListener || !itsClient || ::write(fromChild[1], &itsServer.port, sizeof itsServer.port) != 2)
            std::_Exit(EXIT_FAILURE);
        char done = 0;
        // Blocks until the parent sends its byte. Ending earlier would close the sockets whose
        // owner is being asked for.
        std::_Exit(::read(toChild[0], &done, 1) == 1 ? EXIT_SUCCESS : EXIT_FAILURE);
    }
    std::uint16_t itsPort = 0;
    ASSERT_EQ(::read(fromChild[0], &itsPort, sizeof itsPort), 2);

    const auto [ourClient, ourClientEnd] = loopbackSocket(itsPort);
    // The child connected before it sent its port, so a connection is already queued and this does
    // not wait.
    const Descriptor accepted(::accept(listener.get(), nullptr, nullptr));
    sockaddr_in peer{};
    socklen_t size = sizeof peer;
    ::getpeername(accepted.get(), reinterpret_cast<sockaddr*>(&peer), &size);
    // Both ends have the loopback address, so copying our end and changing the port is enough.
    SocketEnd peerEnd = ourServer;
    peerEnd.port = ntohs(peer.sin_port);
    SocketEnd itsServer = ourServer;
    itsServer.port = itsPort;

    // The second argument is the end whose owner is asked for. Swapping the two in the last check
    // gives root, who holds the accepted socket.
    EXPECT_EQ(ownerOfFarEnd(ourClientEnd, itsServer), std::to_string(nobody)) << "a server of his";
    EXPECT_EQ(ownerOfFarEnd(ourServer, peerEnd), std::to_string(nobody)) << "a client of his";
    EXPECT_EQ(ownerOfFarEnd(peerEnd, ourServer), "0") << "our end";

    ::write(toChild[1], "x", 1);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == EXIT_SUCCESS);
    for (const int end : {toChild[0], toChild[1], fromChild[0], fromChild[1]})
        ::close(end);
}

TEST_F(LinuxSystem, TheWallClockFollowsSummerTime)
{
    constexpr std::int64_t inJanuary = 1'516'000'000;
    constexpr std::int64_t inJuly = 1'531'000'000;
    const auto offsets = [] {
        ::tzset();
        // `tzset` and the conversions run in the child, which inherits the variable set below.
        std::cerr << localWallClock(inJanuary) - inJanuary << " and " << localWallClock(inJuly) - inJuly;
        std::_Exit(EXIT_SUCCESS);
    };
    // In this notation -1 means one hour ahead of UTC, so January gives 3600 seconds. Summer time,
    // from the last Sunday in March to the last in October, adds an hour: 7200.
    setVariable("TZ", "CET-1CEST,M3.5.0,M10.5.0/3");

    EXPECT_EXIT(offsets(), testing::ExitedWithCode(EXIT_SUCCESS), "^3600 and 7200$");
}

TEST_F(LinuxSystem, AFaultHookStartsAnInstanceThatInheritsNothing)
{
    const auto crash = [] {
        // An ordinary socket and a blocked signal both survive `exec` unless something is done
        // about them, so the new instance would notice either.
        const Descriptor socket(::socket(AF_UNIX, SOCK_STREAM, 0));
        sigset_t blocked;
        ::sigemptyset(&blocked);
        ::sigaddset(&blocked, SIGTERM);
        ::sigprocmask(SIG_BLOCK, &blocked, nullptr);
        installFaultHook([](const Fault& fault) {
            const char* arguments[] = {"--report", fault.message, nullptr};
            // Leaving from within the hook replaces death by the abort signal with an exit code
            // that tells whether the start worked.
            std::_Exit(startAnotherInstance(arguments) ? EXIT_SUCCESS : EXIT_FAILURE);
        });
        std::abort();
    };

    EXPECT_EXIT(crash(), testing::ExitedWithCode(EXIT_SUCCESS), "");
    // The new instance may still be running, hence the wait. Had it found anything inherited, the
    // text would begin with `inherited `.
    EXPECT_EQ(awaitFile("report"), "<--report><Abnormal termination>");
}

TEST_F(LinuxSystem, ASocketIsKeptFromChildren)
{
    const Descriptor socket(::socket(AF_UNIX, SOCK_STREAM, 0));
    // The shell started by `system` looks for the same descriptor number among those it received.
    // The first run must find it, or the second would prove nothing.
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
    // As `sleep` is not the last command, the shell stays and waits for it as a child; the time
    // limit has to end the call long before the hour is over.
    EXPECT_FALSE(runTool("sh", {"-c", "sleep 3600; true"}, 50ms));
}

} // namespace
} // namespace qorda::platform
