#include "platform/linux/process.h"

#include "platform/fault_delivery.h"
#include "platform/linux/descriptor.h"
#include "platform/linux/environment.h"
#include "platform/system.h"

#include <fcntl.h>
#include <sys/wait.h>

#include <array>
#include <climits>
#include <csignal>
#include <thread>

namespace qorda::platform {
namespace {

/// Read before `main`: once the executable has been replaced or deleted, the system's link no longer names
/// it. It has no destructor, so a fault during the exit still finds it.
const auto ownExecutable = [] {
    std::array<char, PATH_MAX> path{};
    if (::readlink("/proc/self/exe", path.data(), path.size() - 1) < 0)
        path.front() = '\0';
    return path;
}();

enum class Role { instance, tool };

void resetSignals()
{
    ::signal(SIGPIPE, SIG_DFL);
    sigset_t none;
    ::sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
}

/// Runs in the new process. A byte on `failurePipe` tells the parent that the program could not be started.
[[noreturn]] void becomeProgram(const char* const* command, Role role, int failurePipe)
{
    constexpr int keptPipe = STDERR_FILENO + 1;
    ::dup2(failurePipe, keptPipe);
    ::fcntl(keptPipe, F_SETFD, FD_CLOEXEC);

    const int nowhere = ::open("/dev/null", O_RDWR);
    ::dup2(nowhere, STDIN_FILENO);
    if (role == Role::tool) {
        ::dup2(nowhere, STDOUT_FILENO);
        ::dup2(nowhere, STDERR_FILENO);
        ::setpgid(0, 0);
    }
    ::closefrom(keptPipe + 1);
    resetSignals();

    ::execv(command[0], const_cast<char* const*>(command));
    uninterrupted([] { return ::write(keptPipe, "!", 1); });
    ::_exit(EXIT_FAILURE);
}

int waitFor(pid_t child, int& state, int options = 0)
{
    return uninterrupted([&] { return ::waitpid(child, &state, options); });
}

/// Safe in a signal handler.
std::optional<pid_t> start(const char* const* command, Role role)
{
    std::array<int, 2> ends{};
    if (::pipe2(ends.data(), O_CLOEXEC) != 0)
        return std::nullopt;
    const Descriptor failure(ends[0]);

    // Unlike `fork`, this does not take the heap's locks, which a thread that faulted may hold.
    const pid_t child = ::_Fork();
    if (child == 0)
        becomeProgram(command, role, ends[1]);
    ::close(ends[1]);
    if (child < 0)
        return std::nullopt;

    char byte = 0;
    if (uninterrupted([&] { return ::read(failure.get(), &byte, 1); }) <= 0)
        return child;
    int state = 0;
    waitFor(child, state);
    return std::nullopt;
}

bool succeedsWithin(pid_t child, std::chrono::milliseconds timeLimit)
{
    constexpr std::chrono::milliseconds pollInterval(2);
    const auto deadline = std::chrono::steady_clock::now() + timeLimit;
    int state = 0;
    while (std::chrono::steady_clock::now() < deadline) {
        if (const pid_t ended = waitFor(child, state, WNOHANG); ended != 0)
            return ended == child && WIFEXITED(state) && WEXITSTATUS(state) == EXIT_SUCCESS;
        std::this_thread::sleep_for(pollInterval);
    }
    ::kill(-child, SIGKILL);
    waitFor(child, state);
    return false;
}

} // namespace

Path executablePath()
{
    return ownExecutable.data();
}

bool startAnotherInstance(const char* const* arguments) noexcept
{
    std::array<const char*, 1 + mostArguments + 1> command{ownExecutable.data()};
    for (std::size_t index = 0; arguments[index]; ++index) {
        if (index == mostArguments)
            return false;
        command[1 + index] = arguments[index];
    }
    return start(command.data(), Role::instance).has_value();
}

bool runTool(const char* name, const std::vector<std::string>& arguments, std::chrono::milliseconds timeLimit)
{
    const Path program = findProgram(name);
    std::vector command{program.c_str()};
    for (const auto& argument : arguments)
        command.push_back(argument.c_str());
    command.push_back(nullptr);

    const auto child = program.empty() ? std::nullopt : start(command.data(), Role::tool);
    return child && succeedsWithin(*child, timeLimit);
}

void keepFromChildren(std::intptr_t socket)
{
    ::fcntl(static_cast<int>(socket), F_SETFD, FD_CLOEXEC);
}

} // namespace qorda::platform
