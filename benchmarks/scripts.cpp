/*
 * Runs the same Lua sources in a plain state and through lua::parseModLua, and returns the
 * processor time of both in milliseconds, the plain one with "Plain" added to its name. The
 * sources are the small works below and, if QORDA_CORPORA is set, files of Lua's own test suite.
 * Each is written as the mod.lua of one temporary mod, so both kinds of run read the same file,
 * and the least of three runs counts.
 */
#include "foundation/files.h"
#include "library/lua/api.h"
#include "library/lua/module_lua.h"
#include "platform/system.h"
#include "rounds.h"
#include "timing.h"

#include <QDir>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <iostream>

namespace qorda::bench {
namespace {

// Some works are meant to be compared: sort and sortOdd differ by one element, and stringsBeside
// builds the same text as concatenations while a global table keeps 200,000 other strings alive.
struct Work {
    const char* name;
    const char* source;
};

// clang-format off
constexpr Work works[] = {
    {"arithmetic", "local x = 0 for i = 1, 3e7 do x = x + i % 7 end"},
    {"calls", "local function fib(n) if n < 2 then return n end return fib(n - 1) + fib(n - 2) end fib(27)"},
    {"sort", "local t = {} for i = 1, 1e5 do t[i] = math.random() end table.sort(t)"},
    {"sortOdd", "local t = {} for i = 1, 1e5 + 1 do t[i] = math.random() end table.sort(t)"},
    {"sortBy", "local t = {} for i = 1, 1e5 do t[i] = math.random() end table.sort(t, function(a, b) return a > b end)"},
    {"sortOddBy",
     "local t = {} for i = 1, 1e5 + 1 do t[i] = math.random() end table.sort(t, function(a, b) return a > b end)"},
    {"yields", "local co = coroutine.wrap(function() while true do coroutine.yield() end end) for i = 1, 3e5 do co() end"},
    {"strings", "local t = {} for i = 1, 2e5 do t[i] = ('%d:%s'):format(i, 'x') .. ',' end local s = table.concat(t)"},
    {"stringsBeside", "t = {} for i = 1, 2e5 do t[i] = ('%d:%s'):format(i, 'x') end local s = '' for i = 1, 2e4 do s = s .. i end"},
    {"concatenations", "local s = '' for i = 1, 2e4 do s = s .. i end"},
    {"afterCreate", "pcall(coroutine.create) local x = 0 for i = 1, 1e7 do x = x + i end"},
};
// clang-format on

// Of Lua's own test files, those that run in both without a change.
constexpr const char* suiteFiles[] = {"api.lua",  "big.lua",   "bitwise.lua", "bwcoercion.lua",
                                      "code.lua", "math.lua",  "nextvar.lua", "pm.lua",
                                      "sort.lua", "tpack.lua", "utf8.lua",    "vararg.lua"};

// A plain run executes this before the source, and a confined one has it as the mod's strings.lua.
// It supplies the data function, which none of the works defines.
constexpr const char* prelude = "_soft = true function data() return {} end";

double secondsOf(const std::function<void()>& work)
{
    // The clock is that of the calling thread, so waiting and the work of other threads do not
    // count.
    const auto start = platform::threadProcessorTime();
    work();
    return std::chrono::duration<double>(platform::threadProcessorTime() - start).count();
}

double plainSeconds(const QString& file, const std::string& name)
{
    return secondsOf([&] {
        // The state is created, given its libraries and closed within the timed lambda, so the
        // plain figure includes all of that.
        const std::unique_ptr<lua_State, decltype(&lua_close)> state(luaL_newstate(), lua_close);
        luaL_openlibs(state.get());
        require(luaL_dostring(state.get(), prelude) == LUA_OK &&
                    luaL_dofile(state.get(), qUtf8Printable(QDir::toNativeSeparators(file))) == LUA_OK,
                QString::fromStdString(name) + " to run in plain Lua");
    });
}

double confinedSeconds(const QString& folder, const QString& game, const std::string& name)
{
    return secondsOf([&] {
        mods::mod record;
        // A script that the confinement stops is reported, and its time up to there counts.
        if (!lua::parseModLua(folder, record, {}, game))
            std::cerr << name << " fails confined\n";
    });
}

} // namespace

Figures runScripts()
{
    const QTemporaryDir root;
    const QString game = root.path() + "/game/";
    const QString folder = game + "mods/bench_1/";
    require(QDir().mkpath(folder) && files::replace(folder + "strings.lua", prelude),
            "a script to be written");

    std::vector<std::pair<std::string, QByteArray>> sources;
    for (const auto& [name, source] : works)
        sources.emplace_back(name, source);
    // Without the variable only the works run and there is no suite figure. With it, a test file
    // that cannot be read fails the round.
    if (const QString corpora = qEnvironmentVariable("QORDA_CORPORA"); !corpora.isEmpty()) {
        for (const char* name : suiteFiles) {
            const auto content = files::read(corpora + "/lua/testes/" + name, std::int64_t{1} << 24);
            require(content.has_value(), QString("the test file ") + name);
            // The prefix sends the time to the common sum below, and keeps the suite's sort.lua
            // apart from the work called sort.
            sources.emplace_back(std::string("suite.") + name, *content);
        }
    }

    Figures figures;
    for (const auto& [name, source] : sources) {
        require(files::replace(folder + "mod.lua", source), "a script to be written");
        // Starts far above what a run takes, so the first round replaces it and later ones can
        // only lower it.
        double plain = 1e9;
        double confined = 1e9;
        // By turns, so that both meet the same load of a busy machine.
        for (int round = 0; round < 3; ++round) {
            plain = std::min(plain, plainSeconds(folder + "mod.lua", name));
            confined = std::min(confined, confinedSeconds(folder, game, name));
        }
        // Lua's test files are quick in the mode that they run in, so only their sum is shown.
        const std::string figure = name.starts_with("suite.") ? "suite" : name;
        // A new entry starts at 0, so a work simply gets its own time, while the twelve suite
        // files add up under one name.
        figures[figure] += confined * 1000;
        figures[figure + "Plain"] += plain * 1000;
    }
    return figures;
}

} // namespace qorda::bench
