/*
 * Measures the memory that a piece of work takes by running it in a forked copy of the process,
 * which sends one number back through a pipe. The number counts only when the copy sent it whole
 * and also exited with success; otherwise the caller gets no value. On Windows the work is not run
 * and there is never a value.
 */
#include "support/child_process.h"

#ifdef _WIN32

namespace qorda::test {

std::optional<qint64> peakGrowthInChild(const std::function<void()>&)
{
    return std::nullopt;
}

} // namespace qorda::test

#else

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

namespace qorda::test {
namespace {

qint64 residentBytes()
{
    std::ifstream statm("/proc/self/statm");
    qint64 pages = 0;
    // The second number of statm is the resident size, so the first is read and overwritten. It
    // counts pages: 2,500 pages of 4,096 bytes make 10,240,000 bytes.
    statm >> pages >> pages;
    return pages * sysconf(_SC_PAGESIZE);
}

} // namespace

std::optional<qint64> peakGrowthInChild(const std::function<void()>& work)
{
    constexpr qint64 kibibyte = 1024;
    int channel[2];
    if (pipe(channel) != 0)
        return std::nullopt;
    const pid_t child = fork();
    if (child == 0) {
        close(channel[0]);
        const qint64 before = residentBytes();
        work();
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        // Linux gives ru_maxrss in kibibytes, while `before` is in bytes: a peak of 50,000 becomes
        // 51,200,000 before the subtraction.
        const qint64 growth = usage.ru_maxrss * kibibyte - before;
        // Ends the copy without exit handlers or stdio flushing, which would otherwise run a
        // second time on state inherited from the parent.
        _exit(write(channel[1], &growth, sizeof growth) == sizeof growth ? EXIT_SUCCESS : EXIT_FAILURE);
    }
    // The parent must give up its own writing end, or read() would wait forever for a copy that
    // died without an answer.
    close(channel[1]);
    qint64 growth = 0;
    const bool told = read(channel[0], &growth, sizeof growth) == sizeof growth;
    close(channel[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (!told || !WIFEXITED(status) || WEXITSTATUS(status) != EXIT_SUCCESS)
        return std::nullopt;
    return growth;
}

} // namespace qorda::test

#endif
