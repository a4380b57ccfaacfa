#include "foundation/threads.h"

#include "foundation/module_debugger.h"
#include "platform/faults.h"

#include <QScopeGuard>

#include <atomic>
#include <system_error>
#include <thread>

namespace qorda::threads {
namespace {

std::atomic<int> runningThreads = 0;

} // namespace

bool start(std::function<void()> work)
{
    ++runningThreads;
    try {
        std::thread([work = std::move(work)] {
            const platform::FaultStack faultStack;
            work();
            --runningThreads;
        }).detach();
        return true;
    } catch (const std::system_error& error) {
        --runningThreads;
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
