// Installs the program's crash handler in the current folder and commits the fault that its argument names.
// Started again as the crash notice, it prints what it was told instead of showing it.

#include "app/module_main_crash.h"
#include "foundation/module_debugger.h"
#include "foundation/module_main.h"
#include "foundation/threads.h"

#include <QCoreApplication>

#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <iostream>
#include <map>

namespace qorda {
namespace {

// The faults are meant, so neither the optimiser nor a sanitizer may get in their way.
[[gnu::noinline, gnu::no_sanitize("address", "thread", "undefined")]] void storeAtAddress4660()
{
    static int* volatile nowhere = reinterpret_cast<int*>(4660);
    *nowhere = 0;
}

[[gnu::noinline, gnu::no_sanitize("address", "thread", "undefined")]] void descend()
{
    static void (*volatile deeper)() = descend;
    deeper();
    deeper();
}

void limitFileSize(rlim_t bytes)
{
    const rlimit limit{.rlim_cur = bytes, .rlim_max = RLIM_INFINITY};
    ::setrlimit(RLIMIT_FSIZE, &limit);
}

/// Has a worker do something while it holds the log's lock: its write to the log file raises a signal.
template <void (*action)()>
void insideTheLog()
{
    std::signal(SIGXFSZ, [](int) {
        limitFileSize(RLIM_INFINITY);
        action();
    });
    limitFileSize(0);
    debugger::setLogFile("qorda.log");
    threads::start([] { debugger::add(std::string(2'000'000, 'x').c_str()); });
}

[[noreturn]] void sleepForEver()
{
    for (;;)
        ::pause();
}

std::atomic<bool> workerIsStuck = false;

void getStuck()
{
    workerIsStuck = true;
    sleepForEver();
}

void faultWhileAnotherThreadLogs()
{
    insideTheLog<getStuck>();
    while (!workerIsStuck)
        ::sched_yield();
    storeAtAddress4660();
}

const std::map<QString, void (*)()> faults = {
    {"access", storeAtAddress4660},
    {"accessOnWorker", [] { threads::start(storeAtAddress4660); }},
    {"overflowOnWorker", [] { threads::start(descend); }},
    {"abort", [] { std::abort(); }},
    {"accessWhileAnotherThreadLogs", faultWhileAnotherThreadLogs},
    {"accessWhileLogging", insideTheLog<storeAtAddress4660>},
};

} // namespace
} // namespace qorda

int main(int argc, char** argv)
{
    using namespace qorda;
    const QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments().sliced(1);
    if (qorda::main::isCrashNotice(arguments)) {
        std::cout << arguments.sliced(1).join('\n').toStdString() << std::endl;
        program::end();
    }

    qorda::main::prepareGlobals();
    qorda::main::installCrashHandler();
    debugger::add("first line");
    debugger::add("Grünwald");
    faults.at(arguments.value(0))();
    sleepForEver();
}
