// Installs the program's crash handler in the current folder and commits the fault that its argument names.
// Started again as the crash notice, it prints what it was told instead of showing it.

#include "app/module_main_crash.h"
#include "foundation/module_debugger.h"
#include "foundation/module_main.h"
#include "foundation/threads.h"

#include <QCoreApplication>

#ifndef _WIN32
#include <sys/resource.h>
#endif

#include <atomic>
#include <csignal>
#include <iostream>
#include <map>
#include <thread>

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

[[noreturn]] void sleepForEver()
{
    for (;;)
        std::this_thread::sleep_for(std::chrono::hours(1));
}

// Only Linux can make the write to the log file itself raise a signal.
#ifndef _WIN32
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
        std::this_thread::yield();
    storeAtAddress4660();
}
#endif

const std::map<QString, void (*)()> faults = {
    {"access", storeAtAddress4660},
    {"accessOnWorker", [] { threads::start(storeAtAddress4660); }},
    {"overflowOnWorker", [] { threads::start(descend); }},
    {"abort", [] { std::abort(); }},
#ifndef _WIN32
    {"accessWhileAnotherThreadLogs", faultWhileAnotherThreadLogs},
    {"accessWhileLogging", insideTheLog<storeAtAddress4660>},
#endif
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
