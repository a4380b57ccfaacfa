#include "library/lua/collector.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace qorda::lua {
namespace {

// Lua visits every entry of a table with weak keys once for each link of the longest chain, and the links
// cannot outnumber the entries of the tables that the scripts made weak.
constexpr std::size_t longestConvergence = 20'000'000;
// The bytes of debt that Lua's multiplier of a step applies to.
constexpr std::size_t stepMultiplierUnit = 200;
// A step amortises the look at the weak tables, which visits each of their entries.
constexpr std::size_t bytesPerVisitedEntry = 64;

// What lies on the workspace's stack: the metatables that were given to tables while their keys were strong,
// the tables that were given a metatable with weak keys, the finalizers by their objects, and the key of the
// mode.
constexpr int lateMetatables = 1;
constexpr int weakTables = 2;
constexpr int finalizers = 3;
constexpr int modeKey = 4;

// Lua gives a table weak keys and strong values, whose entries it visits again and again, for a mode with a
// "k" and no "v".
bool isWeakKeysOnly(lua_State* state, int metatable, int modeKeyIndex)
{
    lua_pushvalue(state, modeKeyIndex);
    const bool isText = lua_rawget(state, metatable) == LUA_TSTRING;
    const char* mode = isText ? lua_tolstring(state, -1, nullptr) : "";
    const bool weakKeysOnly = std::strchr(mode, 'k') && !std::strchr(mode, 'v');
    lua_pop(state, 1);
    return weakKeysOnly;
}

bool hasWeakKeysOnly(lua_State* workspace, int metatable)
{
    return isWeakKeysOnly(workspace, metatable, modeKey);
}

void removeMode(lua_State* state, int metatable)
{
    lua_pushvalue(state, modeKey);
    lua_pushnil(state);
    lua_rawset(state, metatable);
}

void pushWeakTable(lua_State* state, const char* mode)
{
    lua_newtable(state);
    lua_createtable(state, 0, 1);
    lua_pushstring(state, mode);
    lua_setfield(state, -2, "__mode");
    lua_setmetatable(state, -2);
}

std::size_t entriesOf(lua_State* state, int table, std::size_t stopAt)
{
    const int top = lua_gettop(state);
    std::size_t entries = 0;
    for (lua_pushnil(state); entries < stopAt && lua_next(state, table); lua_pop(state, 1))
        ++entries;
    lua_settop(state, top);
    return entries;
}

} // namespace

void Collector::watch(lua_State* state, int table, int metatable)
{
    table = lua_absindex(state, table);
    metatable = lua_absindex(state, metatable);
    prepareWorkspace(state);
    lua_pushvalue(m_workspace, modeKey);
    lua_xmove(m_workspace, state, 1);
    const bool isWeak = isWeakKeysOnly(state, metatable, lua_gettop(state));
    lua_pop(state, 1);

    lua_pushvalue(m_workspace, isWeak ? weakTables : lateMetatables);
    lua_xmove(m_workspace, state, 1);
    lua_pushvalue(state, isWeak ? table : metatable);
    lua_pushboolean(state, true);
    lua_rawset(state, -3);
    lua_pop(state, 1);
}

void Collector::pushFinalizers(lua_State* state)
{
    prepareWorkspace(state);
    lua_pushvalue(m_workspace, finalizers);
    lua_xmove(m_workspace, state, 1);
}

void Collector::prepareWorkspace(lua_State* state)
{
    if (m_workspace)
        return;
    lua_State* workspace = lua_newthread(state);
    lua_rawsetp(state, LUA_REGISTRYINDEX, this);
    // Neither of the first two has Lua visit its entries again and again.
    pushWeakTable(state, "kv");
    pushWeakTable(state, "kv");
    pushWeakTable(state, "k");
    lua_pushliteral(state, "__mode");
    lua_xmove(state, workspace, 4);
    m_workspace = workspace;
}

bool Collector::armIfDue(lua_State* state, std::size_t allocated, bool isRetry)
{
    if (!isRetry)
        m_failedTries = 0;
    if (m_isArmed || !isRunning || m_isBusy || allocated < m_dueAt)
        return false;
    const std::size_t bytes = allocated - m_allocatedAtStep - m_credit;
    // Only the next instruction runs before the step, and none that can allocate and check for a step
    // (making a table, a closure, a text) changes what is weak.
    makeSafe();
    // A restart leaves Lua a debt of the few bytes of that instruction, which it multiplies by this. So the
    // step does the work of all the bytes since the last one, as the script's multiplier asks.
    constexpr std::size_t fewestMultiplier = 40;
    constexpr std::size_t mostMultiplier = std::numeric_limits<int>::max();
    const std::size_t multiplier =
        std::clamp(bytes / stepMultiplierUnit * static_cast<std::size_t>(m_stepMultiplier), fewestMultiplier,
                   mostMultiplier);
    lua_gc(state, LUA_GCSETSTEPMUL, static_cast<int>(multiplier));
    lua_gc(state, LUA_GCRESTART, 0);
    m_isArmed = true;
    m_mayRun = true;
    m_armedThread = state;
    m_allocatedAtArming = allocated;
    m_bytesAtArming = bytes;
    return true;
}

bool Collector::disarm(lua_State* state, std::size_t allocated, const lua_State* event)
{
    // Lua runs a finalizer with its collector stopped, and afterwards starts it again if it was running, also
    // when the finalizer's hook has stopped it meanwhile. That is over by the next event in the thread that
    // took the step: Lua calls no hook of its own while it runs the thread's finalizers.
    if (m_mayRun) {
        if (lua_gc(state, LUA_GCISRUNNING, 0))
            lua_gc(state, LUA_GCSTOP, 0);
        m_mayRun = event != m_armedThread;
    }
    if (!m_isArmed)
        return false;
    m_isArmed = false;
    lua_gc(state, LUA_GCSETSTEPMUL, m_stepMultiplier);
    // Lua steps only after an allocation.
    if (allocated != m_allocatedAtArming) {
        m_allocatedAtStep = allocated;
        m_failedTries = 0;
        // Lua multiplied the bytes of the whole instruction, which may be far more than a few: a long text's
        // concatenation has it do the work of that many times the bytes, up to a whole cycle. A cycle visits
        // what the state holds, and pays for as many bytes, as Lua's own pause between cycles has it.
        const auto held = static_cast<std::size_t>(lua_gc(state, LUA_GCCOUNT, 0)) * 1024;
        m_credit = std::min((allocated - m_allocatedAtArming) / stepMultiplierUnit * m_bytesAtArming, held);
        updateDue();
    } else {
        ++m_failedTries;
    }
    return true;
}

void Collector::setStepMultiplier(int percent)
{
    constexpr int fewestPercent = 40;
    m_stepMultiplier = std::max(percent, fewestPercent);
}

void Collector::collect(lua_State* state)
{
    lua_pushcfunction(state, [](lua_State* caller) {
        lua_gc(caller, LUA_GCCOLLECT, 0);
        return 0;
    });
    runBusy(state, 0, 0);
}

bool Collector::step(lua_State* state, int kibibytes)
{
    lua_pushcfunction(state, [](lua_State* caller) {
        lua_pushboolean(caller, lua_gc(caller, LUA_GCSTEP, static_cast<int>(lua_tointeger(caller, 1))));
        return 1;
    });
    lua_pushinteger(state, kibibytes);
    runBusy(state, 1, 1);
    const bool isCycleDone = lua_toboolean(state, -1);
    lua_pop(state, 1);
    return isCycleDone;
}

void Collector::runBusy(lua_State* state, int arguments, int results)
{
    makeSafe();
    // A finalizer's error is raised once the collector is no longer busy.
    const bool wasBusy = m_isBusy;
    m_isBusy = true;
    const int status = lua_pcall(state, arguments, results, 0);
    m_isBusy = wasBusy;
    if (status != LUA_OK)
        lua_error(state);
}

void Collector::prepare()
{
    makeSafe();
}

void Collector::makeSafe()
{
    if (!m_workspace)
        return;
    const std::size_t metatables = loseLateWeakness();
    const std::size_t finalized = entriesOf(m_workspace, finalizers, longestConvergence);
    const std::size_t weak = entriesOfWeakTables(longestConvergence);
    if (weak * (weak + finalized) > longestConvergence)
        loseWeakness();
    m_bytesPerStep = (metatables + finalized + weak) * bytesPerVisitedEntry;
    updateDue();
}

void Collector::updateDue()
{
    m_dueAt = m_allocatedAtStep + std::max(fewestBytesPerStep, m_bytesPerStep) + m_credit;
}

std::size_t Collector::loseLateWeakness()
{
    constexpr int metatable = modeKey + 1;
    std::size_t metatables = 0;
    for (lua_pushnil(m_workspace); lua_next(m_workspace, lateMetatables);
         lua_settop(m_workspace, metatable)) {
        ++metatables;
        lua_pop(m_workspace, 1);
        if (hasWeakKeysOnly(m_workspace, metatable))
            removeMode(m_workspace, metatable);
    }
    return metatables;
}

std::size_t Collector::entriesOfWeakTables(std::size_t stopAt)
{
    constexpr int table = modeKey + 1;
    std::size_t entries = 0;
    for (lua_pushnil(m_workspace); entries < stopAt && lua_next(m_workspace, weakTables);
         lua_settop(m_workspace, table)) {
        lua_pop(m_workspace, 1);
        entries += entriesOf(m_workspace, table, stopAt - entries);
    }
    lua_settop(m_workspace, modeKey);
    return entries;
}

void Collector::loseWeakness()
{
    constexpr int table = modeKey + 1;
    constexpr int metatable = table + 1;
    for (lua_pushnil(m_workspace); lua_next(m_workspace, weakTables); lua_settop(m_workspace, table)) {
        lua_pop(m_workspace, 1);
        if (lua_getmetatable(m_workspace, table) && hasWeakKeysOnly(m_workspace, metatable))
            removeMode(m_workspace, metatable);
    }
}

} // namespace qorda::lua
