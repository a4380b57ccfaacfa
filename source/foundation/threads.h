#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <stop_token>

namespace qorda::threads {

/// Runs `work` on a thread that nobody waits for, one that has finished earlier work or a new one; the end of
/// the program cuts it off. All of our threads start here, so that a stack overflow on any of them is
/// reported. False when the system has no thread left.
bool start(std::function<void()> work);

/// Runs `aside` on another of those threads while `here` runs on this one, and returns once both have ended.
/// Where no thread can be had, both run here.
void runBeside(const std::function<void()>& aside, const std::function<void()>& here);

/// How many pieces of work that were started have not ended yet.
int running();

/// A flag that threads can wait for.
class Flag {
public:
    void set();
    void clear();
    bool isSet() const;
    /// False when the wait was stopped.
    bool waitUntilSet(const std::stop_token& stop = {}) const;

private:
    mutable std::mutex m_mutex;
    mutable std::condition_variable_any m_changed;
    bool m_set = false;
};

} // namespace qorda::threads
