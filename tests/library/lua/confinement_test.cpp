/*
 * Runs Lua scripts under the bounds on time, memory, call depth and amount of text, and checks
 * that hostile scripts end soon while ordinary ones behave as in plain Lua. A table of hostile
 * sources feeds one parameterised test, which reads them on a thread with a small stack and then
 * looks into the log and the folder. Ordinary scripts collect their results in a report, made once
 * confined and once in a plain state, and the two reports are compared line by line. The remaining
 * tests measure processor time, garbage collection and the stack that nested library calls take.
 */
#include "library/lua/budget.h"
#include "library/lua/module_luaParser_state.h"
#include "library/lua/scripts.h"
#include "platform/system.h"

#include <QDir>
#include <QThread>

namespace qorda::test {
namespace {

using namespace std::chrono_literals;

// One hostile script and the trace that it must leave. A new entry in the table becomes a test of
// its own without further code.
struct Attack {
    // Ends the name of the generated test, so it must be unique in the table and consist of
    // letters, digits and underscores, as GoogleTest demands.
    const char* name;
    // Looked for in the log, unless the time bound was logged instead.
    const char* logLine;
    // Lua code appended to the prelude, so it may use the helpers and globals defined there.
    const char* source;
};

// These texts are compared with what is logged, so whoever rewords a message of the program must
// change it here too.
constexpr const char* tooLong = "the script runs too long";
// This is Lua's own text for a refused allocation. An entry that expects it shows that the script
// met the memory bound and not the clock.
constexpr const char* noMemory = "not enough memory";
constexpr const char* tooDeep = "the script's calls are nested too deeply";
constexpr const char* tooLarge = "the script's result is too large";
constexpr const char* tooMuchText = "the script passes too much text";
// Lua ends its error for calling or indexing something missing with these words. The entries that
// use it thus show that a function such as `os.execute` does not exist for the script, and not
// merely that its call failed.
constexpr const char* absent = "a nil value";
// Lua raises this when the mode of a load admits text alone. The entries ask for mode 'b'
// explicitly where they can, so the refusal must hold even against the script's own wish.
constexpr const char* binary = "attempt to load a binary chunk";

// Each attack follows this, so that it would be a valid "mod.lua" if it came to an end.
constexpr const char* prelude = R"(
    function data() return {info = info, settings = settings} end
    function spin() while true do end end
    function times(count, value) local t = {} for i = 1, count do t[i] = value end return t end
    function endless(index) return setmetatable({}, {__len = function() return 1 << 30 end, __index = index}) end
    function chained(t) for _ = 1, 1900 do t = setmetatable({}, {__index = t}) end return t end
    function weakChain()
        local keys, mt = {}, {}
        for i = 1, 1e5 do local j = math.random(i) keys[i] = keys[j] keys[j] = {} end
        chain, first = setmetatable({}, mt), keys[1]
        for i = 2, #keys do chain[keys[i - 1]] = keys[i] end
        mt.__mode = "k"
    end
    function long(byte) return byte:rep(1000):rep(10000) end
)";

// clang-format off
constexpr Attack attacks[] = {
    {"Loop", tooLong, "spin()"},
    {"LoopInData", tooLong, "data = spin"},
    {"LoopAroundPcall", tooLong, "while true do pcall(spin) end"},
    {"LoopInHandler", tooLong, "while true do xpcall(spin, spin) end"},
    {"LoopInCoroutine", tooLong, "while true do coroutine.resume(coroutine.create(spin)) end"},
    {"LoopInFinalizer", tooLong, "setmetatable({}, {__gc = spin}) collectgarbage()"},
    {"LoopInLateFinalizer", tooLong, "mt = {__gc = true} kept = setmetatable({}, mt) mt.__gc = spin"},
    {"LoopInGlobals", tooLong, "data = nil setmetatable(_G, {__index = spin})"},
    {"LoopInFinalizerAtClose", tooLong, "kept = setmetatable({}, {__gc = function() coroutine.wrap(spin)() end})"},
    {"LoopInPcallInFinalizer", tooLong, "setmetatable({}, {__gc = function() pcall(spin) end}) collectgarbage()"},
    {"LoopInComparator", tooLong, "table.sort({3, 2, 1}, spin)"},
    {"LoopInLessThan", tooLong, "mt = {__lt = spin} table.sort({setmetatable({}, mt), setmetatable({}, mt)})"},
    {"LoopInGsubInCoroutine", tooLong, "coroutine.wrap(function() ('x'):gsub('x', spin) end)()"},
    {"LoopAfterDeadResumes", tooLong, "co = coroutine.create(error) for i = 1, 100 do coroutine.resume(co) end spin()"},
    {"LoopAfterNestedCoroutines", tooLong, "function f() coroutine.wrap(f)() end pcall(f) spin()"},
    {"LoopAfterMemoryInCoroutine", tooLong,
     "pcall(coroutine.wrap(function() t = {} while true do t[#t + 1] = long'x' .. #t end end)) t = nil spin()"},
    {"LoopOfDeadResumes", tooLong, "co = coroutine.create(error) while true do pcall(coroutine.resume, co) end"},
    {"LoopOfDeadResumesInCoroutine", tooLong,
     "co = coroutine.create(error) coroutine.wrap(function() while true do pcall(coroutine.resume, co) end end)()"},
    {"LoopOfDeadResumesInFinalizer", tooLong,
     "co = coroutine.create(error) setmetatable({}, {__gc = function() while true do coroutine.resume(co) end end}) "
     "collectgarbage()"},
    {"LoopOfPrints", tooLong, "s = long'x' while true do print(s) end"},
    {"LoopOfComparisons", tooLong, "local a, b = long'\\0', long'\\0' while a <= b do end"},
    {"LoopAfterCoroutines", tooLong, "coroutine.wrap(coroutine.yield)() pcall(coroutine.wrap(error)) spin()"},
    {"LoopInResumedCoroutine", tooLong, "co = coroutine.wrap(function() coroutine.yield() spin() end) co() co()"},
    {"LoopInResumer", tooLong, "coroutine.wrap(function() coroutine.wrap(coroutine.yield)() spin() end)()"},
    {"ComparisonsInOlderCoroutine", tooLong,
     "coroutine.wrap(function() local a, b = long'\\0', long'\\0' while a <= b do end end)()"},
    {"LoopOfConcatenations", tooLong, "local a = long'x' while true do local b = a .. 'y' end"},
    {"LoopOfConversions", tooLong, "local a = long' ' .. 1 while a + 1 do end"},
    {"LoopOfUtf8", tooLong, "s = long'x' while utf8.len(s) do end"},
    {"LoopOfVarargs", tooLong, "(function(...) while true do local t = {...} end end)(long'x':byte(1, 4e5))"},
    {"LoopOfCollections", tooLong,
     "t = {} for i = 1, 5e5 do t[i] = {} end collectgarbage('setpause', 0) collectgarbage('setstepmul', 1 << 30) "
     "while true do local garbage = {} end"},
    {"WeakChain", tooLong, "weakChain() while true do local garbage = {} end"},
    {"WeakChainCollected", tooLong, "weakChain() collectgarbage() spin()"},
    {"WeakChainFromCoroutine", tooLong, "coroutine.wrap(weakChain)() while true do local garbage = {} end"},
    {"WeakChainInCoroutine", tooLong,
     "coroutine.wrap(function() weakChain() while true do local garbage = {} end end)()"},
    {"WeakChainOutOfMemory", noMemory, "collectgarbage('stop') weakChain() local s = long'x' s = s .. s"},
    {"MemoryBomb", noMemory, "s = long'x' t = {} for i = 1, 14 do t[i] = s .. i end"},
    {"CaughtMemoryBomb", noMemory, "while true do pcall(function() while true do t = {t} end end) end"},
    {"Doubling", noMemory, "s = 'x' while true do s = s .. s end"},
    {"RepeatNothing", "too many repetitions", "(''):rep(1 << 60)"},
    {"RepeatSomething", noMemory, "('x'):rep(1 << 30)"},
    {"PackPadding", noMemory, "('c2000000000'):pack('')"},
    {"FormatOneText", tooMuchText, "('%.1s'):rep(1e5):format(table.unpack(times(1e5, long'x')))"},
    {"PackOneNumber", tooMuchText, "('b'):rep(1e5):pack(table.unpack(times(1e5, long' ' .. 1)))"},
    {"Backtracking", tooLong, "('a'):rep(100):find(('a*'):rep(30) .. 'b')"},
    {"BacktrackingInGmatch", tooLong, "for _ in ('a'):rep(100):gmatch(('.-'):rep(30) .. 'b') do end"},
    {"Balancing", tooLong, "long'(':match('%b()')"},
    {"PlainSearch", tooLong, "long'a':find(('a'):rep(5e6) .. 'b', 1, true)"},
    {"EmptyExpansions", tooLong, "long'a':gsub('', ('%0'):rep(1e6))"},
    {"Move", tooLong, "table.move({}, 1, 1 << 60, 2)"},
    {"Insert", tooLong, "table.insert(endless(), 1, 0)"},
    {"Remove", tooLong, "table.remove(endless(), 1)"},
    {"InsertIntoSparseTable", tooLong,
     "s = '' for i = 0, 50 do s = s .. '[' .. (1 << i) .. '] = 0,' end "
     "table.insert(load('return {' .. s .. '}')(), 1, 0)"},
    {"Concat", tooLong, "table.concat(endless(function() return '' end))"},
    {"Unpack", tooLong, "for _ = 1, 100 do table.unpack(chained{}, 1, 9e5) end"},
    {"SortLyingLength", tooLong, "table.sort(endless(rawlen))"},
    {"SortLongTexts", tooLong, "table.sort(times(1e4, long'\\0'))"},
    {"SortManyTextsLate", tooLong,
     "local t, c = times(4e6, ('\\0'):rep(4)), os.clock() while os.clock() - c < 1.5 do end table.sort(t)"},
    {"EndlessReader", tooLong, "while true do load(math.random) end"},
    {"SlowToCompile", tooLong, "load(('x = a' .. (' or a'):rep(6e4) .. ' '):rep(40))"},
    {"EndlessPath", noMemory, "package.path = ('?;'):rep(5e6) require 'x'"},
    {"Recursion", "stack overflow", "function f() return 1 + f() end f()"},
    {"RecursionInGsub", tooDeep, "function f() return ('x'):gsub('x', f) end f()"},
    {"RecursionInFormat", tooDeep,
     "t = setmetatable({}, {__tostring = function() return ('%s'):format(t) end}) tostring(t)"},
    {"RecursionInCoroutines", "stack overflow",
     "function f() error(select(2, coroutine.resume(coroutine.create(f))), 0) end f()"},
    {"SameTextOverAndOver", tooLarge, "info = {tags = times(1e6, long'x')}"},
    {"SameTableOverAndOver", tooLarge,
     "settings = times(1e4, {type = 'table', name = 'n', values = times(1e4, {text = 't', value = 1})})"},
    {"StandardInput", "bad argument #1 to 'dofile'", "dofile()"},
    {"Device", "cannot open /dev/zero", "dofile('/dev/zero')"},
    {"Pipe", "cannot open pipe", "assert(loadfile('pipe'))"},
    {"PipeAsModule", "module 'pipe' not found", "package.path = '?' package.searchpath('pipe', '?') require 'pipe'"},
    {"BinaryChunk", binary, "assert(load(string.dump(spin), 'chunk', 'b'))"},
    {"BinaryFile", binary, "assert(loadfile('binary', 'b'))"},
    {"BinaryModule", binary, "package.path = '?' require 'binary'"},
    {"Write", absent, "(io or package.loaded.io).open('canary', 'w')"},
    {"Debug", "module 'debug' not found", "(debug or require 'debug').sethook()"},
    {"Delete", absent, "require('os').remove('canary')"},
    {"Rename", absent, "os.rename('canary', 'gone')"},
    {"Execute", absent, "os.execute('rm canary')"},
    {"Exit", absent, "(os.exit or os.setlocale or os.tmpname)()"},
    {"NativeCode", absent, "(package.loadlib or package.searchers[3] or package.searchers[4])('libc.so.6', 'abort')"},
};
// clang-format on

class HostileScript : public Scripts, public testing::WithParamInterface<Attack> {};

// Passes if the script fails within the processor time allowed, leaves its line in the log, leaves
// the canary as it was, and does not keep the next script from being read. Scripts that would
// otherwise recurse, loop or allocate without end are all judged by these same checks, so an entry
// needs no code of its own.
TEST_P(HostileScript, FailsSoonAndHarmsNothing)
{
    // The canary is what the entries that write, delete, rename or execute aim at. `LUA_SIGNATURE`
    // is the mark at the start of precompiled chunks, so a file that holds nothing else is already
    // taken for a binary one.
    writeTree(".", {{"canary", "alive"}, {"binary", LUA_SIGNATURE}});
    // Windows keeps its pipes out of the folders, where the name is then simply missing.
#ifndef _WIN32
    run("mkfifo", {"pipe"});
#endif

    // A thread of its own serves two purposes: its stack size can be chosen, and its processor
    // time starts near zero, so the value read at the end is the cost of this one script. The
    // measurement must stay inside the lambda, because it concerns the thread that asks for it.
    const std::unique_ptr<QThread> reader(QThread::create([this] {
        EXPECT_FALSE(read(QByteArray(prelude) + ';' + GetParam().source));
        EXPECT_LT(platform::threadProcessorTime(), 3s);
    }));
    // Less than any thread of the program has.
    constexpr uint smallStack = 1024 * 1024;
    // Qt applies the stack size when the thread starts, so it must be set before `start()`.
    reader->setStackSize(smallStack);
    reader->start();
    // The checks below use the log, the folder and the fixture, which the thread uses as well, so
    // they must wait until it has ended.
    reader->wait();

    // On a slow machine, the time may run out before another bound is reached.
    EXPECT_TRUE(timesLogged(tooLong) > 0 || logged(GetParam().logLine));
    // The text is compared and not just the file's existence, so that opening the file for
    // writing, which would empty it, is noticed too.
    EXPECT_EQ(readFile("canary"), "alive");
    // Whatever the hostile script changed, such as `_G`, the collector's settings or a spent
    // budget, must not reach the next script read through the same fixture.
    EXPECT_TRUE(readData("info = {name = 'Next'}"));
}

// Turns the table into tests named after their entries, for example
// `Attacks/HostileScript.FailsSoonAndHarmsNothing/Loop`, so that one entry can be run alone with a
// filter.
INSTANTIATE_TEST_SUITE_P(Attacks, HostileScript, testing::ValuesIn(attacks),
                         [](const auto& attack) { return attack.param.name; });

// The script fills the memory in ever finer portions: texts of nearly 1 MiB until at most 4 MiB
// are left, then texts of 8 KiB, of which about 512 fit into 4 MiB, and at last one text measured
// to the remaining bytes. The slots of `hold` are made beforehand, so that storing a text does not
// enlarge the table and upset the sum. `LIMIT` must equal the memory bound of the program; after a
// change of that bound, the resume would no longer run out of memory and the test would prove
// nothing.
TEST_F(Scripts, KeepsItsTimeBoundAfterAResumeThatRanOutOfMemory)
{
    // Resuming a dead coroutine makes its message before Lua protects the resume, so the refused memory
    // raises the error in the main thread, past the resumer. Here it is left just too little for that.
    const QByteArray script = R"(
        function data() return {info = {name = RESULT}} end
        local LIMIT, hold, n = 128 * 1024 * 1024, {}, 0
        for i = 1, 40000 do hold[i] = false end
        local function used() return math.floor(collectgarbage("count") * 1024 + 0.5) end
        local co = coroutine.create(function() error("boom") end)
        coroutine.resume(co)
        collectgarbage()
        while LIMIT - used() > 4 * 2^20 do n = n + 1 hold[n] = ("x"):rep(2^20 - 64) collectgarbage() end
        collectgarbage()
        while LIMIT - used() - 125 > 8192 do n = n + 1 hold[n] = ("y"):rep(8192) end
        n = n + 1 hold[n] = ("z"):rep(LIMIT - used() - 35)
        local ok, message = pcall(coroutine.resume, co)
        hold = nil collectgarbage()
        RESULT = tostring(ok) .. "," .. tostring(message)
        local t0 = os.clock() while os.clock() - t0 < 10 do end
    )";
    // The last loop of the script would go on for 10 s of processor time. An end within 5 s
    // therefore means that the time bound still worked after the failed resume, and not that the
    // loop ran out.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(read(script));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
    EXPECT_TRUE(logged(tooLong));
}

// Scripts that stay within the bounds. Their results leave the confined state through the fields
// of `record`, mainly the description, since `data()` is what the program reads from a script.
class OrdinaryScript : public Scripts {
protected:
    /// Runs a script that reports calls with `try`, both confined and in a plain Lua state.
    void expectUsualBehaviour(const QByteArray& calls)
    {
        // `try` adds one line per call, with its number, whether it succeeded, and its results or
        // error. A first `try(string.rep, "ab", 3, "-")` gives `0: "true" "ab-ab-ab"`. `show`
        // reads tables with `rawget`, so that it does not call the metamethods under test, and
        // blanks functions, whose addresses differ between two states. It follows nested tables
        // without a limit, so a table that contains itself at one of the indices 0 to 6 must not
        // be reported.
        const QByteArray source = R"(
            report = {}
            function show(value)
                if type(value) ~= "table" then return ("%q"):format(tostring(value):gsub("^function.*", "")) end
                local shown = "{"
                for i = 0, 6 do shown = shown .. show(rawget(value, i)) end
                return shown
            end
            function try(...)
                local results = table.pack(pcall(function(f, ...) return f(...) end, ...))
                local line = #report .. ":"
                for i = 1, results.n do line = line .. " " .. show(results[i]) end
                report[#report + 1] = line
            end
            function data() return {info = {description = table.concat(report, "\n")}} end
        )" + calls;
        // This must come first, since it leaves the source in `mod.lua`, which the plain state
        // runs below. A failed assertion leaves just this helper, and the calling test goes on.
        ASSERT_TRUE(read(source));

        // The deleter closes the state on the early returns of the assertions as well.
        const std::unique_ptr<lua_State, decltype(&lua_close)> plain(luaL_newstate(), lua_close);
        luaL_openlibs(plain.get());
        // The program names a script by its native path, and so do the messages of its errors.
        ASSERT_FALSE(luaL_dofile(plain.get(), qPrintable(QDir::toNativeSeparators(folder + "mod.lua"))));
        // Leaves the description on top of the Lua stack, where the next statement takes it. The
        // macro returns false on success, hence the assertion.
        ASSERT_FALSE(luaL_dostring(plain.get(), "return data().info.description"));
        // Lua owns the text, so it is copied into a `QString` while the state is open. `%q` writes
        // zero bytes as escapes, so the conversion from a C string does not stop early at one from
        // a tested subject.
        const QStringList usual = QString(lua_tolstring(plain.get(), -1, nullptr)).split('\n');
        const QStringList confined = record.description.split('\n');
        // The sizes must agree before the loop may use one index for both lists.
        ASSERT_EQ(confined.size(), usual.size());
        // Stops at the first difference, as later lines often differ merely as a consequence. The
        // number that `try` put at the start of the line tells which call it was.
        for (qsizetype line = 0; line < usual.size(); ++line)
            ASSERT_EQ(confined[line], usual[line]);
    }
};

// Compares the pattern functions on random subjects and patterns, many of them malformed, so that
// error messages are compared as well as matches.
TEST_F(OrdinaryScript, SeesPatternsBehaveAsUsual)
{
    // `pick` is a small generator of its own, because both states must draw the same series. It
    // drops the low 8 bits, which repeat soonest in such a generator. From seed 1 the next state
    // is 1103527590; shifted it is 4310654, and modulo 8 that is 6, so the first subject is made
    // of the seventh count, 4 pieces. A run makes 4 * 500 + 2 = 2002 report lines. The last two
    // calls go beyond Lua's usual limits on the depth of a match and on captures, of which it
    // allows 32.
    const QByteArray calls = R"lua(
        local seed = %SEED%
        local function pick(list)
            seed = (seed * 1103515245 + 12345) % (1 << 31)
            return list[(seed >> 8) % #list + 1]
        end
        local function join(list)
            local text = ""
            for _ = 1, pick{0, 1, 2, 2, 3, 3, 4, 6} do text = text .. pick(list) end
            return text
        end
        local function all(...)
            local found = ""
            for a, b in string.gmatch(...) do found = found .. a .. "," .. tostring(b) .. ";" end
            return found
        end
        local bytes = {"a", "a", "ab", "b", "B", "1", " ", "(", ")", "]", "-", "^", "%", "\0", "ü", "."}
        local items = {"a", "b", ".", ".", "*", "+", "-", "?", "^", "$", "(", ")", "()", "(.)", "(a*)", "(.-)", "%",
            "%1", "%2", "%0", "%a", "%A", "%d", "%s", "%w+", "%p", "%l", "%u", "%x", "%c", "%g", "%z", "%.", "%b()",
            "%b", "%baa", "%f[%w]", "%f[^a]", "%f", "[", "]", "[^", "[a-c]", "[^%s]", "[]]", "[a-]", "[%]-]", "\0"}
        local replacements = {"", "x", "<%0>", "%1", "%2%1", "%%", "%", "%x", 7, {a = "A", b = false, [1] = 1, B = {}},
            function(a, b) return b end, string.upper, true}
        for _ = 1, 500 do
            local subject, pattern = join(bytes), join(items)
            try(string.find, subject, pattern, pick{1, 1, 0, 2, -2, -9, 5, math.mininteger}, pick{false, false, true})
            try(string.match, subject, pattern, pick{1, 1, 3, -1})
            try(all, subject, pattern)
            try(string.gsub, subject, pattern, pick(replacements), pick{99, 99, 1, 0})
        end
        try(string.match, ("a"):rep(300), ("a?"):rep(300))
        try(string.match, "a", ("()"):rep(33))
    )lua";
    // `replace` changes the array in place, so each round starts from a fresh copy that still has
    // the placeholder.
    for (int seed = 1; seed <= 10; ++seed)
        expectUsualBehaviour(QByteArray(calls).replace("%SEED%", QByteArray::number(seed)));
}

// Compares the rest of the library functions with plain Lua, in results, errors, effects on tables
// and the ability to yield.
TEST_F(OrdinaryScript, SeesTheOtherGuardedFunctionsBehaveAsUsual)
{
    // The scripts name these files relative to the working directory. The module returns the `x`
    // of its environment, which shows whether the environment given to `loadfile` arrives, and
    // yields if it can, which shows whether `dofile` still lets a coroutine yield through it. The
    // lone "=" is a syntax error.
    writeTree(".", {{"module.lua", "return x, coroutine.isyieldable() and coroutine.yield(1)"},
                    {"broken.lua", "="}});
    // `on` reports both the result and the table afterwards. With the third metatable, {3, 1, 2}
    // answers as a list of four whose last element is 9, so functions that respect metamethods
    // differ from those that read raw. The objects 1 to 3 get their metatable twice but must be
    // finalized once, in reverse order, while "kept" must not appear. `printWith` restores the
    // global `tostring` before it returns, because `show` needs it for the report. The closing
    // loop yields from inside library functions that do not allow it, so the errors must match
    // too.
    expectUsualBehaviour(R"lua(
        for _, mt in ipairs{false, {}, {__index = {[4] = 9}, __len = function() return 4 end}} do
            local function on(f, ...)
                local t = setmetatable({3, 1, 2}, mt or nil)
                try(f, t, ...)
                try(show, t)
            end
            on(table.insert, 5) on(table.insert, 2, 5) on(table.insert, 9, 5) on(table.remove) on(table.remove, 1)
            on(table.concat, "-") on(table.concat, "-", 2, 5) on(table.unpack) on(table.unpack, 2, 5)
            on(table.sort) on(table.sort, function(a, b) return a > b end) on(table.sort, 1)
            on(table.move, 1, 3, 2) on(table.move, 2, 4, 1) on(table.move, 1, 2, 2, {}) on(table.move, 3, 1, 1)
            on(table.move, 1, 2, math.maxinteger) on(table.move, -1, math.maxinteger, 1)
        end
        try(table.sort) try(table.sort, {1, "a"}) try(table.concat, nil) try(table.unpack, {})
        try(string.rep, "ab", 3, "-") try(string.rep, "", 3, "-") try(string.rep, "", 3) try(string.rep, "a")

        local pieces = ("return 1 + 2"):gmatch(".")
        try(load(pieces)) try(load("return x", "name", "t", {x = 1})) try(load, "=") try(load, "=", "=name")
        try(load, function() error("no", 0) end) try(load, true)
        try(load, "return 1", "text", "b") try(load("return 2", "text", "t")) try(load("return 3", "text", "bt"))
        try(load, "return 4", "text", "x") try(loadfile, "module.lua", "b") try(loadfile("module.lua", "t"))
        try(dofile, "module.lua") try(loadfile("module.lua", "t", {x = 2, coroutine = coroutine}))
        try(coroutine.wrap(dofile), "module.lua") try(loadfile, "broken.lua") try(dofile, "broken.lua")
        try(package.searchpath, "a.b", "?.x;;?/?") try(package.searchpath, "module", "?.x;?.lua")
        package.path = "?.lua"
        package.preload.early = function(name) return name end
        try(require, "early") try(require, "module") try(require, "broken")

        try(xpcall, error, string.upper, "message") try(xpcall, math.max, error, 1, 2) try(xpcall, error)
        try(coroutine.wrap(function() return xpcall(coroutine.yield, error, 1) end)) try(coroutine.create)
        try(setmetatable, setmetatable({}, {__metatable = 1}), {}) try(setmetatable, 1, {}) try(setmetatable, {})

        local finalized = {}
        local mt = {__gc = function(t) finalized[#finalized + 1] = t[1] end}
        local kept = setmetatable({"kept"}, mt)
        for i = 1, 3 do setmetatable(setmetatable({i}, mt), mt) end
        collectgarbage()
        try(table.unpack, finalized) try(rawequal, getmetatable(kept), mt) try(type, mt.__gc)
        local weak = setmetatable({[{}] = 1}, {__mode = "k"})
        for _, option in ipairs{"stop", "isrunning", "restart", "isrunning", "collect", "setpause", "unknown"} do
            try(collectgarbage, option, 200)
        end
        try(next, weak)
        local function printWith(tostring)
            local usual = _G.tostring
            _G.tostring = tostring
            local results = table.pack(pcall(print, 1))
            _G.tostring = usual
            return table.unpack(results)
        end
        try(printWith, nil) try(printWith, function() end)
        try(bit32.band, 6, 3) try(utf8.char, 252) try(os.difftime, 2, 1) try(os.date, "!%Y", 0)

        try(math.max, 1, "3", 2) try(math.min) try(math.min, "x") try(bit32.bor, 1, "2") try(bit32.bxor)
        try(bit32.btest, 1, {}) try(utf8.char, 72, -1) try(string.char, 72, "73") try(string.char, 256)
        try(string.format, "%d %s", "7", setmetatable({}, {__tostring = function() return "shown" end}))
        try(string.format, "%d", "x") try(string.pack, "i2 z", 1, "text") try(string.pack, "i2", "x")
        try(table.concat, {1, 2}, ",") try(require)

        local dead = coroutine.create(function() end)
        coroutine.resume(dead)
        try(coroutine.resume, dead) try(coroutine.resume, coroutine.running()) try(coroutine.resume, 1)
        try(coroutine.resume, coroutine.create(function(...) return ... end), 1, nil, 3)
        try(coroutine.resume, coroutine.create(error), {}) try(coroutine.wrap(error), "message")
        try(coroutine.wrap(error), {}) try(coroutine.wrap(function() coroutine.yield(1, 2) end))
        local twice = coroutine.wrap(function() end)
        twice()
        try(twice)
        for _, across in ipairs{
            function() return ("x"):gsub("x", coroutine.yield) end,
            function() return table.sort({1, 2, 3}, coroutine.yield) end,
            function() return ("%s"):format(setmetatable({}, {__tostring = coroutine.yield})) end,
            function() return load(coroutine.yield) end,
        } do
            try(coroutine.wrap(across))
        end
    )lua");
}

// Checks that collection goes on by itself in a confined state and that `collectgarbage` answers
// as usual, including its error for an unknown option.
TEST_F(OrdinaryScript, SeesLuasOwnCollector)
{
    // The loops that wait for a finalizer end only if allocation alone drives the collector;
    // otherwise the time bound stops the confined run and the read fails. The 100,000 live tables
    // make a cycle too long for one step. The number of steps may differ between the states, so
    // the report just says whether there was more than one. `setpause` returns the previous value,
    // so its second call must report 150.
    expectUsualBehaviour(R"lua(
        large = {} for i = 1, 1e5 do large[i] = {} end
        local cache, values = setmetatable({}, {__mode = "k"}), setmetatable({}, {__mode = "v"})
        cache[{}], values[1] = 1, {}
        local done = false
        coroutine.wrap(function() setmetatable({}, {__gc = function() done = true end}) end)()
        repeat u = {} until done
        -- The first object stays in the register of the call, which the loop does not use.
        local function awaitFinalizer()
            local u, finished
            u = setmetatable({}, {__gc = function() finished = true end})
            repeat u = {} until finished
            return finished
        end
        try(awaitFinalizer)
        try(next, cache) try(next, values) try(collectgarbage, "isrunning")
        local steps = 0
        repeat steps = steps + 1 until collectgarbage("step", 0)
        try(function() return steps > 1 end)
        try(collectgarbage, "stop") try(collectgarbage, "isrunning") try(collectgarbage, "restart")
        try(collectgarbage, "setpause", 150) try(collectgarbage, "setpause", 200) try(collectgarbage, "unknown")
    )lua");
}

// A long but harmless list must pass the bounds on time, memory and text, both when it is compiled
// and when its values are passed on.
TEST_F(OrdinaryScript, MayRequireALargeModule)
{
    // Each of the 20,000 entries holds two tables and a name of its own, so that the module is
    // costly to compile and to keep.
    QByteArray module = "return {\n";
    for (int index = 0; index < 20'000; ++index)
        module += "{name = 'vehicle " + QByteArray::number(index) + "', size = {1.5, 2, 3}},\n";
    // The file lies in the game's folder and not in the mod's, so `require` must also search
    // there.
    writeFile(game + "res/config/vehicles.lua", module + "}");
    // `table.unpack` hands all 20,000 numbers to `math.max` in one call, which needs a Lua stack
    // of that size. The greatest number comes back through `minorVersion`, a numeric field of the
    // record.
    ASSERT_TRUE(read(R"(
        local numbers = {}
        for _, vehicle in ipairs(require "vehicles") do table.insert(numbers, tonumber(vehicle.name:match("%d+"))) end
        function data() return {info = {minorVersion = math.max(table.unpack(numbers))}} end)"));
    // The names count from 0, so the last of the 20,000 is 19,999. A lower number would mean that
    // entries were lost on the way.
    EXPECT_EQ(record.minorVersion, 19'999);
}

// Shows that automatic collection works in a fresh state and still works after a finalizer has
// raised an error.
TEST_F(OrdinaryScript, HasItsGarbageCollected)
{
    // Also after a finalizer's error in a collection that the script asked for.
    for (const QByteArray before :
         {"", "setmetatable({}, {__gc = error}) pcall(collectgarbage)",
          "setmetatable({}, {__gc = error}) repeat until not pcall(collectgarbage, 'step')"}) {
        // The loop makes 1000 texts of 10,000 bytes, some 9,800 KB in all, while the count, which
        // is in KB, must stay below 4000. That is possible only if most of them were freed on the
        // way.
        EXPECT_TRUE(read(before + R"(
            for i = 1, 1000 do local garbage = ("0123456789"):rep(1000) end
            assert(collectgarbage("count") < 4000)
            function data() return {} end)"))
            << before.constData();
    }
}

// Compares the processor time of the same script, confined and plain, for kinds of work that the
// guards could slow down.
TEST_F(OrdinaryScript, CostsLittleMoreThanInPlainLua)
{
    // The hook's own code runs far slower under a sanitizer, and Lua's as usual. Windows counts a thread's
    // time in ticks of about 16 ms.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__) || defined(_WIN32)
    constexpr double slowestRatio = 2.5;
#else
    // If a script takes 100 ms in plain Lua, it may take just under 150 ms when confined.
    constexpr double slowestRatio = 1.5;
#endif
    // Keeps the shortest time seen so far, since disturbances by other work on the machine can
    // only lengthen a run. It measures the calling thread, so the work must not move to another
    // one.
    const auto timeOf = [](const std::function<bool()>& run, std::chrono::nanoseconds& fastest) {
        const auto start = platform::threadProcessorTime();
        EXPECT_TRUE(run());
        fastest = std::min(fastest, platform::threadProcessorTime() - start);
    };
    // Sorting with and without a comparison function, 100,000 switches between coroutines, ten
    // million rounds of a bare loop, and building texts. Random numbers may differ between runs,
    // but the amount of work stays about the same.
    const QByteArray heavyWork[] = {
        "local t = {} for i = 1, 200000 do t[i] = math.random() end table.sort(t)",
        "local t = {} for i = 1, 100000 do t[i] = tostring(math.random()) end table.sort(t)",
        "local t = {} for i = 1, 100000 do t[i] = math.random() end table.sort(t, function(a, b) return a > "
        "b end)",
        "local co = coroutine.wrap(function() while true do coroutine.yield() end end) for i = 1, 1e5 do "
        "co() end",
        "pcall(coroutine.create) local x = 0 for i = 1, 1e7 do x = x + i end",
        "t = {} for i = 1, 1e5 do t[i] = tostring(i) end local s = '' for i = 1, 1e4 do s = s .. i end",
    };
    for (const QByteArray& work : heavyWork) {
        // Written once for both sides, outside the timed calls.
        writeFile(folder + "mod.lua", work + " function data() return {} end");
        // By turns, so that both meet the same load of a busy machine.
        std::chrono::nanoseconds plain = std::chrono::hours(1);
        // Both begin at an hour, so that the first measurement replaces the value.
        std::chrono::nanoseconds confined = plain;
        // Five rounds give either side several chances of an undisturbed run, and the fastest one
        // counts.
        for (int round = 0; round < 5; ++round) {
            timeOf(
                [&] {
                    // The state is made and closed within the timed call, so that the plain time
                    // covers a whole run from nothing.
                    const std::unique_ptr<lua_State, decltype(&lua_close)> state(luaL_newstate(), lua_close);
                    luaL_openlibs(state.get());
                    return luaL_dofile(state.get(), qPrintable(folder + "mod.lua")) == LUA_OK;
                },
                plain);
            // Parses the file written above directly, without the fixture's `read()`, which would
            // count the writing of the file as well.
            timeOf([&] { return lua::parseModLua(folder, record, {}, game); }, confined);
        }
        EXPECT_LT(confined, slowestRatio * plain) << work.constData();
    }
}

// The budget must count the time in which the script's thread ran, and not the time that passed.
TEST_F(OrdinaryScript, IsNotChargedForTheTimeThatItCouldNotRun)
{
    // Declared before the state that it makes, so that the state is closed first, while its budget
    // still exists.
    lua::Budget budget;
    const std::unique_ptr<lua_State, decltype(&lua_close)> state(budget.newState(), lua_close);
    // Sleeping passes a second on the wall clock but takes next to no processor time, like a
    // thread that a busy machine does not let run.
    lua_register(state.get(), "suspend", [](lua_State*) {
        QThread::sleep(1);
        return 0;
    });
    // The loop keeps Lua busy after the pause, so that a check made while instructions run would
    // still come upon the lost second. The macro returns false if the script ended without an
    // error.
    EXPECT_FALSE(luaL_dostring(state.get(), "suspend() for i = 1, 10000 do end"));
}

namespace nesting {

// The lowest stack address seen by `note`. It is a global, like `levels`, because a plain C
// function registered with Lua carries no data of its own here.
std::uintptr_t deepest = 0;
// Counts the calls of `note`, which is one for each entry into `f`.
int levels = 0;

// Called by Lua at the start of each nested call. It records how far down the C stack has grown,
// on the premise that it grows towards lower addresses.
int note(lua_State* /*state*/)
{
    // Needed just for its address, which lies in the frame of this call.
    const char here = 0;
    deepest = std::min(deepest, reinterpret_cast<std::uintptr_t>(&here));
    ++levels;
    return 0;
}

} // namespace nesting

// One way in which a library function can call back into Lua. The code in `call` becomes part of
// the body of `f`, so that it re-enters itself through that function until some bound stops it.
struct Nesting {
    // Appears in the messages of failed checks.
    const char* name;
    const char* call; ///< Calls `f` from within a function of the library.
};

// clang-format off
constexpr Nesting nestings[] = {
    {"gsub", "string.gsub('x', 'x', f)"},
    {"gsubByTable", "string.gsub('x', 'x', setmetatable({}, {__index = f}))"},
    {"format", "string.format('%s', setmetatable({}, {__tostring = function() f() return '' end}))"},
    {"concat", "table.concat(setmetatable({}, {__len = function() return 1 end, __index = function() f() return '' end}))"},
    {"load", "local given load(function() if not given then given = true f() end end)"},
    {"require", "package.searchers = {f} require 'x'"},
    {"sort", "table.sort({1, 2, 3}, function(a, b) f() return a < b end)"},
    {"sortProxy", "table.sort(setmetatable({}, {__len = function() return 2 end, __index = function() f() return 1 end}))"},
    {"insert", "table.insert(setmetatable({}, {__newindex = f}), 1, 1)"},
    {"move", "table.move(setmetatable({}, {__index = f}), 1, 1, 1, {})"},
    {"tostring", "tostring(setmetatable({}, {__tostring = function() f() return '' end}))"},
    {"print", "print(setmetatable({}, {__tostring = function() f() return '' end}))"},
    {"pcall", "pcall(f)"},
    {"xpcall", "xpcall(f, print)"},
    {"index", "local _ = setmetatable({}, {__index = f}).x"},
    {"resume", "coroutine.resume(coroutine.create(f))"},
    {"wrap", "coroutine.wrap(f)()"},
    {"finalizer", "setmetatable({}, {__gc = f}) collectgarbage()"},
    // Up to the depth at which the functions that check it stop, and then as far as Lua allows.
    {"mixed", "n = (n or 0) + 1 if n < 50 then string.gsub('x', 'x', f) else setmetatable({}, {__gc = f}) "
              "collectgarbage() end"},
};
// clang-format on

TEST_F(OrdinaryScript, NestsCallsWithinTheStackOfAnyThread)
{
    // What a thread of the program has at least: Linux gives 2 MiB or more, and on Windows, where a thread
    // has what the executable asks for, the program asks for 8 MiB.
    constexpr std::uintptr_t leastStack = std::uintptr_t{2} * 1024 * 1024;
    // Each way is measured by itself, since the functions differ in the size of their frames and
    // in the bound that stops them.
    for (const auto& [name, call] : nestings) {
        // A fresh state for each way, because some leave globals or a replaced `package.searchers`
        // behind, and "mixed" counts its levels in the global `n`.
        const auto state = luaParser::newLuaState(folder, game, {});
        ASSERT_TRUE(state);
        // Must happen before the file runs, as `f` calls `note` first.
        lua_register(state->get(), "note", nesting::note);
        // For "pcall" the file reads `function f() note() pcall(f) end f()`. The first call starts
        // the recursion.
        writeFile(folder + "nest.lua", QByteArray("function f() note() ") + call + " end f()");
        // Marks where the stack stands before Lua is entered, and the use is measured from here.
        const char start = 0;
        // Both globals still hold the values of the previous way. With `start` as the initial
        // value, the minimum in `note` moves downwards from this frame.
        nesting::deepest = reinterpret_cast<std::uintptr_t>(&start);
        nesting::levels = 0;
        // Whether the run ends in an error is not checked, since a way such as `pcall` may catch
        // it. What counts is how deep the calls went before they stopped.
        luaParser::runFile(state->get(), "test", folder + "nest.lua", 0);

        const std::uintptr_t used = reinterpret_cast<std::uintptr_t>(&start) - nesting::deepest;
        // Without this, a way that failed at once would use hardly any stack and pass the next
        // check without having tested anything.
        EXPECT_GT(nesting::levels, 40) << name;
        // Half of the least stack, 1 MiB, is left to the frames that a thread already has when it
        // reads a script. For example, 200 levels of 5 KiB take 1000 KiB and still pass. The
        // message divides by `levels`, but it is built only on failure, and with no level at all
        // the use is 0 and the check passes.
        EXPECT_LT(used, leastStack / 2)
            << name << ": " << used / nesting::levels << " bytes in each of " << nesting::levels << " levels";
    }
}

} // namespace
} // namespace qorda::test
