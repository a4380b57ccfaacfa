#include "corpus.h"
#include "library/lua/module_lua.h"
#include "support/sandbox.h"

#include <QFile>

#include <utility>
#include <vector>

// Lua's own test suite, each file run as a mod's "mod.lua" through the confinement. The files run in the
// suite's quick mode, as it offers. What needs the parts that the confinement takes away (`io`, `debug`,
// `os.setlocale`, precompiled chunks) is taken out as blank lines, so that the line numbers stay; a file that
// is all about them fails where it first needs them.

namespace qorda::test {
namespace {

struct SuiteFile {
    const char* name;
    std::vector<std::pair<int, int>> removedLines; ///< First and last, both included.
    const char* failure = nullptr;                 ///< Where the file stops; none when it runs to its end.
    const char* variant = nullptr;                 ///< Tells apart two runs of one file.
};

// clang-format off
const SuiteFile suite[] = {
    {"api.lua", {}},
    // Without the modules in files of its own that it writes, and the native ones.
    {"attrib.lua", {{9, 9}, {14, 14}, {53, 307}}},
    {"big.lua", {}},
    {"bitwise.lua", {}},
    {"bwcoercion.lua", {}},
    {"calls.lua", {{6, 6}, {240, 240}, {257, 291}, {308, 346}, {365, 398}}},
    {"closure.lua", {{207, 247}}},
    {"code.lua", {}},
    {"constructs.lua", {{6, 6}, {226, 226}}},
    {"coroutine.lua", {{6, 6}, {182, 183}, {668, 675}}},
    {"db.lua", {}, "mod.lua:6: module 'debug' not found"},
    {"errors.lua", {{6, 6}, {140, 146}, {149, 149}, {152, 152}, {154, 154}, {157, 157}, {162, 162}, {165, 178},
                    {228, 228}, {428, 428}}},
    {"events.lua", {{6, 6}, {188, 188}, {403, 433}}},
    {"files.lua", {}, "mod.lua:4: module 'debug' not found"},
    // Its closing test of dates and times needs no file.
    {"files.lua", {{4, 4}, {8, 14}, {26, 674}, {779, 779}, {789, 791}}, nullptr, "DatesAndTimes"},
    {"gc.lua", {{6, 6}}},
    {"goto.lua", {{134, 134}, {163, 196}}},
    {"literals.lua", {{6, 6}, {33, 38}, {40, 47}, {205, 223}, {265, 288}}},
    {"locals.lua", {{6, 6}, {71, 78}, {80, 80}, {144, 144}}},
    {"main.lua", {}, "mod.lua:14: attempt to call a nil value (field 'execute')"},
    {"math.lua", {}},
    {"nextvar.lua", {}},
    {"pm.lua", {}},
    {"sort.lua", {}},
    {"strings.lua", {{337, 366}}},
    {"tpack.lua", {}},
    {"utf8.lua", {}},
    {"vararg.lua", {}},
    {"verybig.lua", {}},
};
// clang-format on

QByteArray edited(const QByteArray& source, const SuiteFile& file)
{
    QList<QByteArray> lines = source.split('\n');
    for (const auto& [first, last] : file.removedLines) {
        for (int line = first; line <= last; ++line)
            lines[line - 1].clear();
    }
    return lines.join('\n');
}

class LuaSuite : public Sandbox, public testing::WithParamInterface<SuiteFile> {};

TEST_P(LuaSuite, RunsConfinedAsInPlainLua)
{
    QORDA_REQUIRE_CORPORA();
    const SuiteFile& file = GetParam();
    QFile original(corporaFolder() + "/lua/testes/" + file.name);
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));

    const QString game = root + "game/";
    const QString folder = game + "mods/lua_suite_1/";
    writeFile(folder + "mod.lua", edited(original.readAll(), file));
    // Runs first, in the same state.
    writeFile(folder + "strings.lua", "_soft = true function data() return {} end");
    mods::mod record;
    const bool ranToItsEnd = lua::parseModLua(folder, record, {}, game);

    if (!file.failure) {
        EXPECT_TRUE(ranToItsEnd);
        EXPECT_FALSE(logged("lua_dofile ERROR"));
    } else {
        EXPECT_FALSE(ranToItsEnd);
        EXPECT_TRUE(logged(file.failure));
    }
}

INSTANTIATE_TEST_SUITE_P(Testes, LuaSuite, testing::ValuesIn(suite), [](const auto& file) {
    const std::string name = file.param.name;
    return name.substr(0, name.find('.')) + (file.param.variant ? file.param.variant : "");
});

} // namespace
} // namespace qorda::test
