#include "library/lua/budget.h"

#include "platform/system.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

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
constexpr std::size_t largeBlock = 4096;
constexpr int memoryRefusalLimit = 8;

constexpr int hookedEvents = LUA_MASKCALL | LUA_MASKCOUNT;

std::uintptr_t stackPosition()
{
    return reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
}

// One instruction can compare the longest string or collect all garbage, so the more there is of either, the
// fewer instructions may pass unwatched.
std::size_t safeStride(std::size_t longestString, std::size_t memory)
{
    constexpr std::size_t bytesPerStride = 4 * mebibyte;
    constexpr std::size_t collectorAdvantage = 8;
    return std::max<std::size_t>(1, bytesPerStride / (1 + longestString + memory / collectorAdvantage));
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

} // namespace

lua_State* Budget::newState()
{
    m_state = lua_newstate(allocate, this);
    // The collector takes its steps from the hook instead.
    if (m_state)
        lua_gc(m_state, LUA_GCSTOP, 0);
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
    m_deadline = std::chrono::steady_clock::now() + elapsedTimeLimit;
    m_processorTimeAtStart = platform::threadProcessorTime();
    m_stackAtStart = stackPosition();
    m_resultBytes = resultBytes;
    setStride(static_cast<int>(std::min<std::size_t>(longestStride, safeStride(m_longestString, m_memory))));
}

void Budget::check(lua_State* state)
{
    checkTime();
    if (m_failure) {
        // A message would need memory. The host asks for `failure` instead.
        lua_pushnil(state);
        lua_error(state);
    }
}

void Budget::chargeResult(lua_State* state, std::size_t bytes)
{
    if (bytes > m_resultBytes)
        fail("the script's result is too large");
    else
        m_resultBytes -= bytes;
    if (m_failure)
        check(state);
}

void* Budget::allocate(void* budget, void* block, std::size_t oldSize, std::size_t size)
{
    Budget& self = *static_cast<Budget*>(budget);
    // For a new block, Lua passes the type of the object in place of a size.
    const bool isString = !block && oldSize == LUA_TSTRING;
    const std::size_t held = block ? oldSize : 0;

    void* resized = nullptr;
    if (size == 0)
        std::free(block);
    else if (size <= held || self.grants(size, size - held, isString))
        resized = block ? std::realloc(block, size) : std::malloc(size);

    // Lua answers a refusal with a collection.
    if (resized || size == 0) {
        self.m_memory += size - held;
        self.m_allocated += size > held ? size - held : 0;
    } else
        self.m_collector.prepare();
    return resized;
}

bool Budget::grants(std::size_t size, std::size_t growth, bool isString)
{
    if (isString && size > stringLimit)
        return false;
    if (isString)
        m_longestString = std::max(m_longestString, size);

    if (!m_failure && isCheckDue(size < largeBlock ? 1 : longestStride)) {
        if (const std::size_t stride = safeStride(m_longestString, m_memory + growth);
            std::cmp_less(stride, m_stride))
            setStride(static_cast<int>(stride));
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
    self.disarm();
    // A coroutine takes its creator's hook, and is out of reach when the stride changes.
    const int steps = lua_gethookcount(state);
    if (steps != self.m_stride || lua_gethookmask(state) != hookedEvents)
        lua_sethook(state, onEvent, hookedEvents, self.m_stride);
    const bool isCount = event->event == LUA_HOOKCOUNT;
    if (event->event == LUA_HOOKCALL || event->event == LUA_HOOKTAILCALL)
        self.inspectCall(state);
    const bool isDue = self.isCheckDue(isCount ? steps : 1) || self.m_failure;
    if (isDue)
        self.check(state);
    if ((isDue || self.m_collector.wantsAnotherTry()) && isBeforeAStep(state, event) &&
        self.m_collector.armIfDue(state, self.m_allocated, !isDue))
        lua_sethook(state, onEvent, hookedEvents | LUA_MASKRET, 1);
}

void Budget::inspectCall(lua_State* state)
{
    // Lua's own limit on nested calls allows more than a thread has on some systems.
    if (stackPosition() + stackLimit < m_stackAtStart)
        fail("the script's calls are nested too deeply");
    // A function such as `string.format` would read the same long string a million times in one call.
    if (lua_gettop(state) * m_longestString > argumentsLimit && bytesInArguments(state) > argumentsLimit)
        fail("the script passes too much text to a function");
}

bool Budget::isCheckDue(int steps)
{
    m_stepsToCheck -= steps;
    if (m_stepsToCheck > 0)
        return false;
    m_stepsToCheck = m_stride;
    return true;
}

void Budget::checkTime()
{
    if (m_failure || std::chrono::steady_clock::now() < m_deadline)
        return;
    const auto remaining = processorTimeLimit - (platform::threadProcessorTime() - m_processorTimeAtStart);
    if (remaining > 0ns)
        m_deadline = std::chrono::steady_clock::now() + remaining;
    else
        fail("the script runs too long");
}

void Budget::setStride(int stride)
{
    m_stride = stride;
    m_stepsToCheck = std::min(m_stepsToCheck, stride);
    if (m_state)
        lua_sethook(m_state, onEvent, hookedEvents, stride);
}

void Budget::fail(const char* reason)
{
    if (!m_failure)
        m_failure = reason;
    setStride(1);
}

} // namespace qorda::lua
