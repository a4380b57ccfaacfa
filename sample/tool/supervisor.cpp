/*
 * Starts a program and stays until the last process of that name below it has ended. Signals are
 * not handled but blocked by `holdSignals`, which has to come first, and then fetched one at a
 * time in the loop of `supervise`. Each signal leads to a fresh look at `/proc`, the collection of
 * ended children and, if an end was requested, a signal to the instances left.
 */
#include "sample/tool/supervisor.h"

#include <QDir>
#include <QFile>

#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <set>
#include <system_error>
#include <vector>

namespace qorda::sample {
namespace {

sigset_t signalSet(std::initializer_list<int> numbers)
{
    sigset_t set;
    ::sigemptyset(&set);
    for (const int number : numbers)
        ::sigaddset(&set, number);
    return set;
}

// Used both for blocking and for waiting, which must agree. SIGCHLD is among them so that the end
// of a child wakes the loop.
const sigset_t awaitedSignals = signalSet({SIGINT, SIGTERM, SIGHUP, SIGCHLD});

/// Texts in the form in which a new process takes them.
class Words {
public:
    // The pointers lead into `m_bytes`, so they are valid only as long as this object. The null
    // pointer at the end marks where the list stops.
    explicit Words(const QStringList& texts)
    {
        for (const QString& text : texts)
            m_pointers.push_back(m_bytes.emplace_back(text.toLocal8Bit()).data());
        m_pointers.push_back(nullptr);
    }

    char* const* get() const { return m_pointers.data(); }

private:
    QByteArrayList m_bytes;
    std::vector<char*> m_pointers;
};

pid_t start(const QStringList& command, const QProcessEnvironment& environment)
{
    // A new process inherits blocked and ignored signals. Without this reset, the program would
    // not receive the SIGTERM that asks it to end.
    const sigset_t none = signalSet({});
    const sigset_t ignoredByTheServer = signalSet({SIGPIPE});
    posix_spawnattr_t attributes;
    ::posix_spawnattr_init(&attributes);
    ::posix_spawnattr_setsigmask(&attributes, &none);
    ::posix_spawnattr_setsigdefault(&attributes, &ignoredByTheServer);
    ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    const Words arguments(command);
    pid_t child = 0;
    // The error is the return value, not `errno`. The temporary with the environment lives until
    // the call has returned.
    const int error = ::posix_spawnp(&child, arguments.get()[0], nullptr, &attributes, arguments.get(),
                                     Words(environment.toStringList()).get());
    ::posix_spawnattr_destroy(&attributes);
    if (error != 0)
        throw std::system_error(error, std::generic_category(), "cannot start " + command[0].toStdString());
    return child;
}

/// The name that the system gives the instances which a program starts of itself.
QByteArray processName(const QString& program)
{
    // Linux keeps 15 bytes of a process name: "a-rather-long-name" becomes "a-rather-long-n". For
    // an existing file, links are followed first, so the name is that of the real program.
    constexpr qsizetype longestName = 15;
    const QFileInfo file(program);
    return QFileInfo(file.exists() ? file.canonicalFilePath() : program)
        .fileName()
        .toLocal8Bit()
        .left(longestName);
}

/// Those that have ended are among them until they are collected, so that none goes unseen.
std::set<pid_t> childrenNamed(const QByteArray& name)
{
    // The line ends are part of the match, so that parent 12 is not found in 123, nor a name in a
    // longer one.
    const QByteArray nameLine = "Name:\t" + name + '\n';
    const QByteArray parentLine = "\nPPid:\t" + QByteArray::number(::getpid()) + '\n';
    std::set<pid_t> children;
    for (const QString& process : QDir("/proc").entryList({"[0-9]*"}, QDir::Dirs)) {
        QFile file("/proc/" + process + "/status");
        // A process may vanish between the listing and this read; its empty status then matches
        // nothing.
        const QByteArray status = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        if (status.startsWith(nameLine) && status.contains(parentLine))
            children.insert(process.toInt());
    }
    return children;
}

int exitCodeOf(int state)
{
    constexpr int signalBase = 128;
    // Follows the shell's custom: exit code 3 stays 3, and an end by SIGTERM, number 15, gives
    // 143.
    return WIFEXITED(state) ? WEXITSTATUS(state) : signalBase + WTERMSIG(state);
}

} // namespace

// Threads started later inherit the block, so none of them takes a signal that `supervise` waits
// for.
void holdSignals()
{
    ::pthread_sigmask(SIG_BLOCK, &awaitedSignals, nullptr);
}

int supervise(const QStringList& command, const QProcessEnvironment& environment)
{
    // An instance that outlives the one that started it becomes a child of this process.
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
    const QByteArray name = processName(command.first());
    std::set instances{start(command, environment)};

    int exitCode = EXIT_SUCCESS;
    int requestsToEnd = 0;
    while (!instances.empty()) {
        // Several children that end close together may leave a single SIGCHLD, hence the inner
        // loop that collects until none is left.
        if (int signal = 0; ::sigwait(&awaitedSignals, &signal) == 0 && signal != SIGCHLD)
            ++requestsToEnd;

        int state = 0;
        // Looks before collecting, because an instance that has already ended disappears from
        // `/proc` once `waitpid` has returned it.
        instances.merge(childrenNamed(name));
        for (pid_t ended = 0; (ended = ::waitpid(-1, &state, WNOHANG)) > 0;) {
            // Other children are collected too, but only an instance sets the exit code, so the
            // last one collected decides.
            if (instances.erase(ended) != 0)
                exitCode = exitCodeOf(state);
        }
        // An instance whose parent has ended since the first look is a child only now. Without
        // this second look, the set could be empty while it still runs.
        instances.merge(childrenNamed(name));

        // Repeated on each turn after a request, so that instances found later are told as well.
        // The first request sends SIGTERM, and from the second on it is SIGKILL.
        if (requestsToEnd > 0) {
            for (const pid_t instance : instances)
                ::kill(instance, requestsToEnd == 1 ? SIGTERM : SIGKILL);
        }
    }
    return exitCode;
}

} // namespace qorda::sample
