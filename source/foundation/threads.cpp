#include "foundation/threads.h"

#include "foundation/module_debugger.h"
#include "platform/faults.h"

#include <atomic>
#include <deque>
#include <system_error>
#include <thread>

namespace qorda::threads {
namespace {

std::atomic<int> runningThreads = 0;

#ifdef _WIN32
/// Threads that have done their work and wait for more. On Windows a thread of ours never ends: MinGW frees a
/// thread's thread-local storage before it runs the destructors of what lies there, such as Qt's stack for
/// regular expressions, which then reads memory that is gone and faults.
class Idlers {
public:
    /// False when no thread is waiting; the work then stays with the caller.
    bool hand(std::function<void()>& work)
    {
        const std::scoped_lock lock(m_mutex);
        if (m_waiting == 0)
            return false;
        --m_waiting;
        m_work.push_back(std::move(work));
        m_arrived.notify_one();
        return true;
    }

    std::function<void()> next()
    {
        std::unique_lock lock(m_mutex);
        ++m_waiting;
        m_arrived.wait(lock, [this] { return !m_work.empty(); });
        std::function<void()> work = std::move(m_work.front());
        m_work.pop_front();
        return work;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_arrived;
    std::deque<std::function<void()>> m_work;
    int m_waiting = 0;
};

/// Never destroyed, as its threads outlive everything else.
Idlers& idlers = *new Idlers;
#endif

} // namespace

bool start(std::function<void()> work)
{
    ++runningThreads;
#ifdef _WIN32
    if (idlers.hand(work))
        return true;
#endif
    try {
        std::thread([work = std::move(work)]() mutable {
            const platform::FaultStack faultStack;
            for (;;) {
                work();
                // What the work holds goes now, not with the next work.
                work = nullptr;
                --runningThreads;
#ifdef _WIN32
                work = idlers.next();
#else
                return;
#endif
            }
        }).detach();
        return true;
    } catch (const std::system_error& error) {
        --runningThreads;
        debugger::add("threads::start() - ERROR: ", error.what());
        return false;
    }
}

int running()
{
    return runningThreads;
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
