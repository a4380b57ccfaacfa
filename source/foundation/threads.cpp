#include "foundation/threads.h"

#include "foundation/module_debugger.h"
#include "platform/faults.h"

#include <QScopeGuard>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

namespace qorda::threads {
namespace {

/// Work that waits for a thread, and the threads that wait for work. A thread that has done its work waits
/// for the next instead of ending: on Windows the end of a thread tears down the thread-local data of the
/// libraries in an order that can make Qt free a record that is already gone.
struct Pool {
    std::mutex mutex;
    std::condition_variable workArrived;
    std::deque<std::function<void()>> waiting;
    int idleThreads = 0;
};

Pool& pool()
{
    // Never destroyed: the end of the program cuts the threads off while they may still wait here.
    static auto* const instance = new Pool;
    return *instance;
}

std::atomic<int> unfinishedWork = 0;

[[noreturn]] void serve(std::function<void()> work)
{
    const platform::FaultStack faultStack;
    Pool& threads = pool();
    for (;;) {
        work();
        work = nullptr;
        std::unique_lock lock(threads.mutex);
        ++threads.idleThreads;
        --unfinishedWork;
        threads.workArrived.wait(lock, [&] { return !threads.waiting.empty(); });
        --threads.idleThreads;
        work = std::move(threads.waiting.front());
        threads.waiting.pop_front();
    }
}

} // namespace

bool start(std::function<void()> work)
{
    ++unfinishedWork;
    Pool& threads = pool();
    {
        std::scoped_lock lock(threads.mutex);
        if (threads.idleThreads > static_cast<int>(threads.waiting.size())) {
            threads.waiting.push_back(std::move(work));
            threads.workArrived.notify_one();
            return true;
        }
    }
    try {
        std::thread(serve, std::move(work)).detach();
        return true;
    } catch (const std::system_error& error) {
        --unfinishedWork;
        debugger::add("threads::start() - ERROR: ", error.what());
        return false;
    }
}

void runBeside(const std::function<void()>& aside, const std::function<void()>& here)
{
    Flag done;
    if (!start([&] {
            const auto tell = qScopeGuard([&] { done.set(); });
            aside();
        })) {
        aside();
        here();
        return;
    }
    // `aside` refers to what lives here: it must have ended before this returns, also after a throw.
    const auto waitForAside = qScopeGuard([&] { done.waitUntilSet(); });
    here();
}

int running()
{
    return unfinishedWork;
}

void Flag::set()
{
    const std::scoped_lock lock(m_mutex);
    m_set = true;
    m_changed.notify_all();
}

void Flag::clear()
{
    const std::scoped_lock lock(m_mutex);
    m_set = false;
}

bool Flag::isSet() const
{
    const std::scoped_lock lock(m_mutex);
    return m_set;
}

bool Flag::waitUntilSet(const std::stop_token& stop) const
{
    std::unique_lock lock(m_mutex);
    return m_changed.wait(lock, stop, [this] { return m_set; }) && !stop.stop_requested();
}

} // namespace qorda::threads
