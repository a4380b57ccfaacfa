/*
 * Reads the memory and the processor time of a process from what Linux keeps about it, and
 * converts them to megabytes of a million bytes and to milliseconds.
 */
#include "process.h"

#include "timing.h"

#include <malloc.h>

#include <ctime>
#include <fstream>

namespace qorda::bench::process {
namespace {

double statusMegabytes(qint64 id, std::string_view label)
{
    std::ifstream status("/proc/" + std::to_string(id) + "/status");
    std::string word;
    // If the process is gone or the label is absent, the stream ends up failed, so the read below
    // fails as well and is reported.
    while (status >> word && word != label) {
    }
    double kibibytes = 0;
    require(static_cast<bool>(status >> kibibytes), "the process to be running");
    return kibibytes * 1024 / 1e6;
}

} // namespace

double residentMegabytes(qint64 id)
{
    return statusMegabytes(id, "VmRSS:");
}

double peakMegabytes(qint64 id)
{
    return statusMegabytes(id, "VmHWM:");
}

double processorMilliseconds(qint64 id)
{
    clockid_t clock = 0;
    timespec used{};
    require(clock_getcpuclockid(static_cast<pid_t>(id), &clock) == 0 && clock_gettime(clock, &used) == 0,
            "the process to be running");
    return static_cast<double>(used.tv_sec) * 1e3 + static_cast<double>(used.tv_nsec) / 1e6;
}

void resetOwnPeak()
{
    constexpr int resetPeak = 5;
    // The new peak starts at the current resident size, so freed memory has to go back to the
    // system first.
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << resetPeak;
}

} // namespace qorda::bench::process
