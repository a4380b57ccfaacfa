#include "library/lua/budget.h"

#include "library/lua/guard.h"
#include "platform/faults.h"
#include "platform/system.h"

#include <algorithm>
#include <condition_variable>
#include <system_error>
#include <thread>
#include <vector>

namespace qorda::lua {
namespace {

using namespace std::chrono_literals;

// A file is stopped once it has had both. The first keeps the wait short on a busy machine, and the second
// spares a script that was merely kept from running.
constexpr auto elapsedTimeLimit = 2s;
constexpr auto processorTimeLimit = 2s;

constexpr std::size_t memoryLimit = 128 * mebibyte;
constexpr std::size_t memoryForUnwinding = mebibyte;
constexpr std::size_t stringLimit = 16 * mebibyte;
constexpr std::size_t argumentsLimit = 2 * stringLimit;
constexpr std::size_t stackLimit = mebibyte / 2;
constexpr int memoryRefusalLimit = 8;
// Lua's hook is set without a lock. Should the script's thread have lost the interruption in a race with its
// own look for the hook, the watchdog sets it again after this.
constexpr auto reminderInterval = 100ms;

std::uintptr_t stackPosition()
{
    return reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
}

std::size_t bytesInArguments(lua_State* state)
{
    std::size_t bytes = 0;
    for (int index = lua_gettop(state); index > 0; --index) {
        if (lua_type(state, index) == LUA_TSTRING)
            bytes += lua_rawlen(state, index);
    }
    return bytes;
}

// Where Lua may take a step of its own before the hook hears of anything else: in the next instruction, or in
// a function of the library, which calls a script's code only through another call. Lua's functions change
// nothing that is weak before they allocate, except `setmetatable`, which is ours.
bool isBeforeAStep(lua_State* state, lua_Debug* event)
{
    if (event->event == LUA_HOOKCOUNT)
        return true;
    return event->event == LUA_HOOKCALL && lua_getinfo(state, "S", event) && event->what[0] == 'C';
}

/// The budgets of all states, which one thread watches for the whole life of the process: on Windows, a
/// thread that ends can fault in the teardown of its thread-local data.
struct Watch {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Budget*> budgets;
    std::chrono::steady_clock::time_point wakeAt = std::chrono::steady_clock::time_point::max();
    bool isStarted = false;
};

Watch& watch()
{
    // Never destroyed: the end of the program cuts the thread off while it may still wait here.
    static auto* const instance = new Watch;
    return *instance;
}

} // namespace

Budget::~Budget()
{
    stopWatching();
}

lua_State* Budget::newState()
{
    m_stateBlock = nullptr;
    m_blocks.open();
    m_state = lua_newstate(allocate, this);
    if (!m_state)
        return nullptr;
    // The collector takes its steps from the hook instead.
    lua_gc(m_state, LUA_GCSTOP, 0);
    m_running = m_state;
    setHook(m_state, false);
    if (!startWatching()) {
        lua_close(m_state);
        m_state = nullptr;
        return nullptr;
    }
    renew(0);
    return m_state;
}

Budget& Budget::of(lua_State* state)
{
    void* budget = nullptr;
    lua_getallocf(state, &budget);
    return *static_cast<Budget*>(budget);
}

void Budget::renew(std::size_t resultBytes)
{
    disarm();
    m_failure = nullptr;
    m_refusals = 0;
    m_memoryRefusals = 0;
    m_processorTimeAtStart = platform::threadProcessorTime();
    m_stackAtStart = stackPosition();
    m_resultBytes = resultBytes;
    setDeadline(Clock::now() + elapsedTimeLimit);
}

void Budget::check(lua_State* state)
{
    checkTime();
    if (m_failure)
        Error::ofBudget().raise(state);
}

void Budget::checkFromHost()
{
    checkTime();
    if (m_failure)
        throw Error::ofBudget();
}

void Budget::chargeResultFromHost(std::size_t bytes)
{
    if (bytes > m_resultBytes)
        fail("the script's result is too large");
    else
        m_resultBytes -= bytes;
    checkFromHost();
}

bool Budget::beginResume(lua_State* resumer, lua_State* coroutine)
{
    Budget& self = *this;
    // Lua's collector must not take steps in the coroutine, where the hook did not let it, nor afterwards in
    // the resumer.
    self.disarm();
    const bool isOutermost = resumer == self.m_state && coroutine != resumer;
    if (isOutermost) {
        // Still resuming: an error has jumped out of the coroutines since, and nothing has seen it land.
        self.regainMainThread();
        self.m_wasBusyBeforeResuming = self.m_collector.isBusy();
        self.m_isMainThreadResuming.store(true, std::memory_order_relaxed);
    }
    self.runs(coroutine);
    return isOutermost;
}

void Budget::endResume(lua_State* resumer, bool isOutermost)
{
    Budget& self = *this;
    self.disarm();
    if (isOutermost)
        self.m_isMainThreadResuming.store(false, std::memory_order_relaxed);
    self.runs(resumer);
}

void Budget::regainMainThread()
{
    // The main thread runs while it resumes only when an error has jumped out of the coroutines, past what
    // the C functions in between were to undo.
    if (!m_isMainThreadResuming.load(std::memory_order_relaxed))
        return;
    m_isMainThreadResuming.store(false, std::memory_order_relaxed);
    m_collector.restoreBusy(m_wasBusyBeforeResuming);
    disarm();
    runs(m_state);
    const std::scoped_lock lock(m_hookMutex);
    setHook(m_state, false);
}

void* Budget::allocate(void* budget, void* block, std::size_t oldSize, std::size_t size)
{
    Budget& self = *static_cast<Budget*>(budget);
    // For a new block, Lua passes the type of the object in place of a size.
    const bool isString = !block && oldSize == LUA_TSTRING;
    const std::size_t held = block ? oldSize : 0;
    if (size == 0) {
        self.release(block, held);
        return nullptr;
    }

    void* resized = nullptr;
    if (size <= held || self.grants(size, size - held, isString))
        resized = block ? self.m_blocks.resize(block, held, size) : self.m_blocks.allocate(size);
    // Lua answers a refusal with a collection.
    if (resized)
        self.account(resized, held, size);
    else
        self.m_collector.prepare();
    return resized;
}

inline void Budget::release(void* block, std::size_t held)
{
    // Lua keeps a thread right behind the space that it leaves for us. Should an error have jumped out of the
    // coroutine that runs, the main thread, which runs in its place, has not yet had a chance to say so.
    if (lua_State* running = m_running.load();
        running && running != m_state && block == lua_getextraspace(running)) {
        const std::scoped_lock lock(m_hookMutex);
        m_running.store(m_state);
    }
    const bool isLast = block && block == m_stateBlock;
    // The watchdog must not reach a state that is gone.
    if (isLast)
        stopWatching();
    m_blocks.free(block, held);
    m_memory -= held;
    if (isLast)
        m_blocks.close();
}

inline void Budget::account(void* block, std::size_t held, std::size_t size)
{
    m_memory += size - held;
    if (!m_stateBlock)
        m_stateBlock = block;
    if (size <= held)
        return;
    m_allocated += size - held;
    if (!m_isStepWanted && m_collector.isDue(m_allocated))
        requestStep();
}

inline bool Budget::grants(std::size_t size, std::size_t growth, bool isString)
{
    if (isString && size > stringLimit)
        return false;
    if (isString)
        m_longestString = std::max(m_longestString, size);

    if (!m_failure && m_isOverdue.load(std::memory_order_relaxed)) {
        checkTime();
        // Only a lack of memory stops a library function from within. Lua asks twice before it believes it.
        m_refusals = m_failure ? 2 : 0;
    }
    if (m_refusals > 0) {
        --m_refusals;
        return false;
    }
    if (growth <= memoryLimit && m_memory + growth <= memoryLimit + (m_failure ? memoryForUnwinding : 0))
        return true;
    // Lua answers each refusal with a collection of all garbage, which no hook can interrupt. A script that
    // stays at the limit, catching the errors, would have the whole state collected over and over.
    if (++m_memoryRefusals > memoryRefusalLimit)
        fail("not enough memory");
    return false;
}

void Budget::onEvent(lua_State* state, lua_Debug* event)
{
    Budget& self = of(state);
    if (state == self.m_state)
        self.regainMainThread();
    self.m_collector.disarm(self.m_state, self.m_allocated, state);
    if (self.m_failure || self.m_isOverdue.load(std::memory_order_relaxed))
        self.check(state);

    bool isArmed = false;
    const bool wantsStep = self.m_isStepWanted;
    if ((wantsStep || self.m_collector.wantsAnotherTry()) && isBeforeAStep(state, event)) {
        self.m_isStepWanted = false;
        isArmed = self.m_collector.armIfDue(state, self.m_allocated, !wantsStep);
    }
    // The hook was set for a need that has now been met.
    const std::scoped_lock lock(self.m_hookMutex);
    self.setHook(state, isArmed);
}

void Budget::checkCall(lua_State* state)
{
    // Lua's own limit on nested calls allows more than a thread has on some systems.
    if (stackPosition() + stackLimit < m_stackAtStart)
        fail("the script's calls are nested too deeply");
    // A function such as `string.format` would read the same long string a million times in one call.
    if (lua_gettop(state) * m_longestString > argumentsLimit && bytesInArguments(state) > argumentsLimit)
        fail("the script passes too much text to a function");
    if (m_failure)
        check(state);
}

void Budget::checkTime()
{
    if (m_failure || !m_isOverdue.load(std::memory_order_relaxed))
        return;
    // Before the look at the clock, so that the watchdog's next interruption is not lost.
    m_isOverdue.store(false);
    const Clock::time_point now = Clock::now();
    if (now < m_deadline)
        return;
    const auto remaining = processorTimeLimit - (platform::threadProcessorTime() - m_processorTimeAtStart);
    if (remaining > 0ns)
        setDeadline(now + remaining);
    else
        fail("the script runs too long");
}

void Budget::fail(const char* reason)
{
    if (!m_failure)
        m_failure = reason;
    const std::scoped_lock lock(m_hookMutex);
    hookWhatRuns();
}

void Budget::requestStep()
{
    m_isStepWanted = true;
    const std::scoped_lock lock(m_hookMutex);
    hookWhatRuns();
}

void Budget::runs(lua_State* thread)
{
    // Without a lock, which would cost a coroutine's yield a third more. Whatever the watchdog has done with
    // the thread that ran before, it is done with it once its interruption is over: only then may that thread
    // be freed.
    m_running.store(thread);
    if (m_isInterrupting.load()) {
        const std::scoped_lock awaitEnd(m_hookMutex);
    }
    // A coroutine takes its creator's hook when it is made, and keeps its own after that.
    if (needsEachInstruction()) {
        const std::scoped_lock lock(m_hookMutex);
        setHook(thread, false);
    }
}

bool Budget::needsEachInstruction() const
{
    return m_failure || m_isStepWanted || m_collector.wantsAnotherTry() || m_isOverdue.load();
}

void Budget::setHook(lua_State* thread, bool isArmed)
{
    // An armed collector is disarmed at the next instruction, or when the function of the library returns.
    if (isArmed)
        lua_sethook(thread, onEvent, LUA_MASKCALL | LUA_MASKCOUNT | LUA_MASKRET, 1);
    else if (needsEachInstruction())
        lua_sethook(thread, onEvent, LUA_MASKCALL | LUA_MASKCOUNT, 1);
    else
        lua_sethook(thread, nullptr, 0, 0);
}

void Budget::hookWhatRuns()
{
    // Each of them needs the hook by now.
    constexpr int events = LUA_MASKCALL | LUA_MASKCOUNT;
    if (lua_State* running = m_running.load())
        lua_sethook(running, onEvent, events, 1);
    // Lua raises an error of a thread that does not catch its errors (a lack of memory for the message of a
    // failed resume, among them) in the main thread, past every resumer in between, and tells nobody. While
    // the main thread resumes, its hook does nothing until it runs again, which is then the first that the
    // budget learns of it.
    if (m_isMainThreadResuming.load(std::memory_order_relaxed))
        lua_sethook(m_state, onEvent, events, 1);
}

// The watchdog's side, which runs with the watch locked.

void Budget::interrupt()
{
    const std::scoped_lock lock(m_hookMutex);
    m_isInterrupting.store(true);
    // Before the look at the running thread: one that starts to run afterwards sees it, and sets its own
    // hook.
    m_isOverdue.store(true);
    // Lua lets its hook be set at any moment, also while the thread runs, for this.
    hookWhatRuns();
    m_isInterrupting.store(false);
}

void Budget::watchOver()
{
    const platform::FaultStack faultStack;
    Watch& watched = watch();
    std::unique_lock lock(watched.mutex);
    for (;;) {
        const Clock::time_point now = Clock::now();
        watched.wakeAt = Clock::time_point::max();
        for (Budget* budget : watched.budgets) {
            const bool isOverdue = budget->m_isOverdue.load();
            const Clock::time_point due =
                isOverdue ? budget->m_interruptedAt + reminderInterval : budget->m_deadline;
            if (due <= now) {
                budget->interrupt();
                budget->m_interruptedAt = now;
                watched.wakeAt = std::min(watched.wakeAt, now + reminderInterval);
            } else {
                watched.wakeAt = std::min(watched.wakeAt, due);
            }
        }
        if (watched.wakeAt == Clock::time_point::max())
            watched.changed.wait(lock);
        else
            watched.changed.wait_until(lock, watched.wakeAt);
    }
}

bool Budget::startWatching()
{
    Watch& watched = watch();
    const std::scoped_lock lock(watched.mutex);
    if (!watched.isStarted) {
        try {
            std::thread(watchOver).detach();
        } catch (const std::system_error&) {
            return false;
        }
        watched.isStarted = true;
    }
    watched.budgets.push_back(this);
    m_isWatched = true;
    return true;
}

void Budget::stopWatching()
{
    Watch& watched = watch();
    const std::scoped_lock lock(watched.mutex);
    if (!m_isWatched)
        return;
    m_isWatched = false;
    std::erase(watched.budgets, this);
}

void Budget::setDeadline(Clock::time_point deadline)
{
    Watch& watched = watch();
    const std::scoped_lock lock(watched.mutex);
    m_deadline = deadline;
    m_isOverdue.store(false);
    if (deadline < watched.wakeAt)
        watched.changed.notify_one();
}

} // namespace qorda::lua
