#include "platform/session.h"

#include "platform/linux/descriptor.h"

#include <fcntl.h>

#include <array>
#include <csignal>

namespace qorda::platform {
namespace {

constexpr std::array endSignals = {SIGTERM, SIGHUP, SIGINT};

/// A signal handler may do next to nothing, so it writes a byte into this pipe, and a thread reads it.
std::array<int, 2> requests = {-1, -1};

extern "C" void noteEndRequest(int)
{
    const int saved = errno;
    const char request = 1;
    // A full pipe holds a request already.
    [[maybe_unused]] const auto written = ::write(requests[1], &request, 1);
    errno = saved;
}

bool handleEndSignals(void (*handler)(int))
{
    struct sigaction action {};
    action.sa_handler = handler;
    action.sa_flags = SA_RESTART;
    ::sigemptyset(&action.sa_mask);
    bool handled = true;
    for (const int signal : endSignals)
        handled = ::sigaction(signal, &action, nullptr) == 0 && handled;
    return handled;
}

} // namespace

bool catchEndRequests()
{
    if (requests[0] < 0 && ::pipe2(requests.data(), O_CLOEXEC) != 0)
        return false;
    // The handler must never block.
    return ::fcntl(requests[1], F_SETFL, O_NONBLOCK) == 0 && handleEndSignals(noteEndRequest);
}

void waitForEndRequest()
{
    char request = 0;
    if (uninterrupted([&] { return ::read(requests[0], &request, 1); }) != 1) {
        // No request can reach this thread any more.
        for (;;)
            ::pause();
    }
    handleEndSignals(SIG_DFL);
}

} // namespace qorda::platform
