/*
 * Runs each Lua script once to count its requests for more memory, then again for each of these
 * with that one refused, until a run fails the test. allocateOrRefuse() sits between Lua and the
 * budget's allocator and keeps its count in the global `refusal`, which runRefusing() sets anew
 * for each run. Whether the script itself succeeds does not matter: what counts is the state it
 * leaves behind and the time it takes to end.
 */
#include "library/lua/budget.h"
#include "library/lua/module_luaParser_state.h"
#include "library/lua/scripts.h"

#ifdef __SANITIZE_ADDRESS__
#include <sanitizer/lsan_interface.h>
#endif

namespace qorda::test {
namespace {

using namespace std::chrono_literals;

/// Refuses one request for more memory, the `refused`th, and Lua's second try at it after a collection, so
/// that Lua believes it. Everything else goes to the budget's allocator.
struct Refusal {
    lua_Alloc allocate = nullptr;
    // Counted from 1. With 0 nothing is refused, since `requests` is raised before the two are
    // compared.
    std::size_t refused = 0;
    std::size_t requests = 0;
    bool isRetryDue = false;
};

// Global because Lua hands an allocator just one pointer of its user's, and that one has to stay
// the budget.
Refusal refusal;

void* allocateOrRefuse(void* budget, void* block, std::size_t oldSize, std::size_t size)
{
    // For a new block, Lua passes the type of the object in place of a size.
    const std::size_t held = block ? oldSize : 0;
    // Freeing and shrinking always pass through: Lua relies on them not to fail.
    if (size > held) {
        // With `refused` at 3, requests 1 and 2 pass and the third is refused, which makes a retry
        // due. The next request is then refused without being counted, as `||` stops early, and
        // the flag is cleared, so that later ones pass again.
        const bool isRefused = refusal.isRetryDue || ++refusal.requests == refusal.refused;
        refusal.isRetryDue = !refusal.isRetryDue && isRefused;
        if (isRefused) {
            // As the budget's own refusals do, before Lua collects.
            static_cast<lua::Budget*>(budget)->collector().prepare();
            return nullptr;
        }
    }
    return refusal.allocate(budget, block, oldSize, size);
}

struct Script {
    const char* name;
    const char* source;
};

// Small, since each runs once for every request for memory that it makes.
// clang-format off
constexpr Script scripts[] = {
    {"Coroutines", R"lua(
        local co = coroutine.create(function(a) local b = coroutine.yield(a .. "!") error({b}) end)
        coroutine.resume(co, "x") coroutine.resume(co, 2) coroutine.resume(co)
        local inner = coroutine.wrap(function()
            coroutine.resume(coroutine.create(error))
            coroutine.resume(co)
            coroutine.yield(coroutine.resume(coroutine.create(function() coroutine.resume(co) end)))
        end)
        inner() pcall(inner) pcall(inner)
        local main = coroutine.running()
        coroutine.wrap(function() coroutine.resume(main) end)())lua"},
    {"CollectionInCoroutine", R"lua(
        local dead = coroutine.create(error)
        coroutine.resume(dead)
        coroutine.wrap(function()
            setmetatable({}, {__gc = function() coroutine.wrap(function() coroutine.resume(dead) end)() end})
            collectgarbage()
        end)()
        collectgarbage())lua"},
    {"Metamethods", R"lua(
        local mt = {__index = function(t, k) return k .. "?" end, __tostring = function() return "shown" end,
            __lt = function() return true end, __concat = function(a, b) return tostring(a) .. tostring(b) end}
        mt.__add = function(a) return setmetatable({}, mt) end
        local a = setmetatable({}, mt)
        local b = a + a
        local s = tostring(a) .. b.x .. (a .. "y") .. tostring(a < b))lua"},
    {"Sort", R"lua(
        local t = {} for i = 1, 30 do t[i] = tostring(i * 7 % 30) end
        table.sort(t) table.sort(t, function(x, y) return x > y end)
        table.sort(setmetatable({3, 1, 2}, {__index = rawget}))
        pcall(table.sort, {1, "x", 2}))lua"},
    {"Gsub", R"lua(
        local s = ("a1b2c3"):gsub("%a", {a = "A"}):gsub("%d", function(d) return d .. d end):gsub("(%w)(%w)", "%2%1")
        for w in ("x y z"):gmatch("%a") do s = s .. w end
        s = s .. ("abc"):find("b", 1, true) .. ("x"):rep(20, ","))lua"},
    {"Load", R"lua(
        load("return ...")(1)
        load("syntax error (")
        local parts, i = {"return ", "1"}, 0
        load(function() i = i + 1 return parts[i] end)()
        pcall(load, function() error({}) end))lua"},
    {"Require", R"lua(
        local helper = require "helper"
        pcall(require, "missing")
        pcall(require, "broken"))lua"},
    {"Finalizers", R"lua(
        local dead = coroutine.create(error)
        coroutine.resume(dead)
        for i = 1, 3 do
            setmetatable({}, {__gc = function() coroutine.wrap(function() coroutine.yield() end)() end})
        end
        collectgarbage()
        setmetatable({}, {__gc = function() coroutine.resume(dead) end})
        setmetatable({}, {__gc = function() error("late") end}))lua"},
};
// clang-format on

class ScriptWithoutMemory : public Scripts, public testing::WithParamInterface<Script> {
protected:
    /// Runs the script with the `refused`th request refused, and returns how many requests it made.
    std::size_t runRefusing(std::size_t refused)
    {
        const auto state = luaParser::newLuaState(folder, game, {});
        EXPECT_TRUE(state);
        // ASSERT_TRUE cannot be used in a function that returns a value. The 0 makes the test's
        // check of the count fail instead.
        if (!state)
            return 0;
        lua_State* lua = state->get();
        void* budget = nullptr;
        // Set after the state is built, so that building it is neither counted nor refused. The
        // assignment also puts the count and the retry flag back to their defaults.
        // lua_getallocf() fills in `budget`, which has to be handed on with the new allocator.
        refusal = {.allocate = lua_getallocf(lua, &budget), .refused = refused};
        lua_setallocf(lua, allocateOrRefuse, budget);

        const auto start = std::chrono::steady_clock::now();
        // The result is ignored, since a refused request may rightly end the script with an error.
        luaParser::runFile(lua, "test", folder + "script.lua", 0);
        // Wherever the script was cut short, even inside nested coroutines, the budget must name
        // the main thread as running again.
        EXPECT_EQ(lua::Budget::of(lua).running(), lua) << "refused request " << refused;
        EXPECT_FALSE(lua::Budget::of(lua).collector().isBusy()) << "refused request " << refused;
        // Closing is part of the timed run, and requests made during it are counted and refused
        // like the others.
        state->close("test");
        EXPECT_LT(std::chrono::steady_clock::now() - start, 2s) << "refused request " << refused;
        return refusal.requests;
    }
};

TEST_P(ScriptWithoutMemory, EndsInTimeWithTheWatchdogOnTheRunningThread)
{
    writeFile(folder + "script.lua", GetParam().source);
    writeFile(folder + "res/scripts/helper.lua", "return {value = ('h'):rep(10)}");
    writeFile(folder + "res/scripts/broken.lua", "return (");

    const std::size_t requests = runRefusing(0);
    // Guards against a script that did not run at all, for which the loop below would pass without
    // testing anything.
    ASSERT_GT(requests, 10U);
    for (std::size_t refused = 1; refused <= requests && !HasFailure(); ++refused)
        runRefusing(refused);

#ifdef __SANITIZE_ADDRESS__
    // The process ends without looking for leaks.
    EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0);
#endif
}

INSTANTIATE_TEST_SUITE_P(Scripts, ScriptWithoutMemory, testing::ValuesIn(scripts),
                         [](const auto& script) { return script.param.name; });

} // namespace
} // namespace qorda::test
