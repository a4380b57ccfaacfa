// Installs the program's crash handler in the current folder and commits the fault that its argument names.
// Started again as the crash notice, it prints what it was told instead of showing it.

#include "app/module_main_crash.h"
#include "foundation/module_debugger.h"
#include "foundation/module_main.h"
#include "foundation/threads.h"

#include <QCoreApplication>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <future>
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

/// Returns a worker that is stuck inside the log's lock, writing more to a pipe than that can take.
pthread_t blockWorkerInLog()
{
    static std::promise<pthread_t> worker;
    ::mkfifo("pipe", S_IRWXU);
    debugger::setLogFile("pipe");
    threads::start([] {
        worker.set_value(::pthread_self());
        debugger::add(QString(2'000'000, u'x'));
    });

    char first = 0;
    if (::read(::open("pipe", O_RDONLY), &first, 1) != 1)
        program::end();
    return worker.get_future().get();
}

const std::map<QString, void (*)()> faults = {
    {"access", storeAtAddress4660},
    {"accessOnWorker", [] { threads::start(storeAtAddress4660); }},
    {"overflowOnWorker", [] { threads::start(descend); }},
    {"abort", [] { std::abort(); }},
    {"accessWhileAnotherThreadLogs",
     [] {
         blockWorkerInLog();
         storeAtAddress4660();
     }},
    {"signalWhileLogging", [] { ::pthread_kill(blockWorkerInLog(), SIGILL); }},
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
    for (;;)
        ::pause();
}
