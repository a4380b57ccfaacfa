/*
 * Runs short Lua scripts through the readers of "mod.lua", "strings.lua" and "settings.lua", and
 * compares the record, the values and the log with what is expected. The ModLua tests write a
 * script with read() or readData(), which parse it into the fixture's `record`. That record lives
 * as long as the test, so a second read shows which fields a script replaces and which it leaves.
 * The SettingsLua tests write their files themselves and look at what parseModSettings() returns.
 */
#include "foundation/files.h"
#include "foundation/text.h"
#include "library/lua/module_luaParser.h"
#include "library/lua/scripts.h"

#include <QDir>

namespace qorda::test {
namespace {

using namespace std::chrono_literals;
using ModLua = Scripts;
using SettingsLua = Scripts;

TEST_F(ModLua, FillsTheRecord)
{
    ASSERT_TRUE(readData(R"(info = {
        name = "Brücke\0hidden", description = 5.0, minorVersion = "3", visible = false, vlnetId = 7.0, workshop = 8,
        authors = {{name = "Ann", role = "CREATOR", text = "t", steamProfile = "ann", steamId = 1, vlnetId = 2.5},
                   "skipped", {}},
        tags = {"a", "", 5, true}}, runFn = addModifier(addFileFilter(1, 2)))"));

    // Values are converted where they can be: the name ends at its zero byte, the float 5.0
    // becomes the text "5.0" and the text "3" the number 3.
    mods::mod expected{.name = "Brücke", .minorVersion = 3, .description = "5.0"};
    // An author that is no table is skipped, an empty table still counts as one, and the
    // fractional vlnetId 2.5 ends as 0.
    expected.authors = {{"Ann", "CREATOR", "t", 0, 1, "ann"}, {}};
    expected.tags = QStringList{"a", "5"};
    expected.aux = {.luaDate = files::localModificationTime(folder + "mod.lua"),
                    .luaLanguage = "en",
                    .vlnetID = 7,
                    .workshopID = 8,
                    .hidden = true};
    EXPECT_EQ(record, expected);
    EXPECT_TRUE(logged("lua::parseModLua() - read {en} from {" + folder + "}"));

    // Lists of the wrong type and a vlnetId of 0 leave what the first script set. `visible = 0`
    // does count: in Lua 0 is true, so the mod is no longer hidden.
    ASSERT_TRUE(readData("info = {authors = 'Bob', tags = 1, vlnetId = 0, visible = 0}, settings = 1"));
    expected.aux.hidden = false;
    expected.aux.luaDate = record.aux.luaDate;
    EXPECT_EQ(record, expected);
    EXPECT_TRUE(logged("lua::getAuthors() - lua_istable ERROR: not a table"));
    EXPECT_TRUE(logged("lua::modlua_getTags() - lua_istable ERROR: not a table"));

    // Unlike a value of the wrong type, an empty table clears the old list.
    ASSERT_TRUE(readData("info = {authors = {}, tags = {}}"));
    EXPECT_TRUE(record.authors.isEmpty() && record.tags.isEmpty());
}

TEST_F(ModLua, ThatFailsIsLoggedAndLeavesTheRecord)
{
    const QString file = QDir::toNativeSeparators(folder + "mod.lua");
    // Each script is paired with text that the log must hold. Level 0 keeps the position out of
    // Lua's message, so "sly" and "late" stand alone. The last script holds one string of
    // 3,000,000 bytes but names it three times, which makes 9,000,000 once copied out.
    const std::pair<QByteArray, QString> failures[] = {
        {"", "lua::parseModLua() - Error: {" + file + "} not found"},
        {"\n= 1", "mod.lua:2: unexpected symbol near '='} in file {" + file + "}"},
        {"error(42)", "lua::openModLua() - lua_dofile ERROR: {42} in file"},
        {"error({})", "lua::openModLua() - lua_dofile ERROR: {(error object is a table value)} in file"},
        {"error()", "lua::openModLua() - lua_dofile ERROR: {(error object is a nil value)} in file"},
        {"data = setmetatable({}, {__call = print})",
         "lua::openModLua() - lua_isfunction ERROR: data is not a function"},
        {"setmetatable(_G, {__index = function() error('sly', 0) end})",
         "lua::openModLua() - lua_getglobal ERROR: sly"},
        {"function data() error('late', 0) end", "lua::openModLua() - lua_pcall ERROR: late"},
        {"function data() error(true) end",
         "lua::openModLua() - lua_pcall ERROR: (error object is a boolean value)"},
        {"function data() return _({}) end", "bad argument #1 to '_' (string expected, got table)"},
        {"function data() return 'text' end", "lua::openModLua() - lua_istable ERROR: not a table"},
        {"s = ('x'):rep(3e6) function data() return {info = {name = 'New', tags = {s, s, s}}} end",
         "lua::openModLua() - lua_next ERROR: the script's result is too large"},
    };
    record = {.name = "Old", .tags = {"old"}};
    const mods::mod before = record;
    for (const auto& [source, line] : failures) {
        EXPECT_FALSE(read(source)) << source.data();
        EXPECT_TRUE(logged(line));
        EXPECT_EQ(record, before);
    }
    // The empty source is reported as not found instead, so 12 failures give 11 of these lines.
    EXPECT_EQ(timesLogged("lua::parseModLua() - Error: could not read mod.lua"), std::ssize(failures) - 1);

    EXPECT_FALSE(lua::parseModLua("", record, {}, game));
    EXPECT_TRUE(logged("lua::parseModLua() - Error: {} not found"));
}

TEST_F(ModLua, IsTranslatedWithEnglishAsTheFallback)
{
    writeFile(folder + "strings.lua", R"(function data()
        return {en = {a = "A", b = "B", [5] = 6}, de = {a = "Ä", b = ""}, fr = "skipped"} end)");
    const QByteArray entries =
        "info = {tags = {_'a', _'b', _'c', _(5), _('c', 'a'), coroutine.wrap(_)('a')}}";
    ASSERT_TRUE(readData(entries, "de"));
    // In "de" b is empty, so the English B is taken; 5 is only in English; c is in neither and
    // stays the key itself.
    EXPECT_EQ(record.tags.join(' '), "Ä B c 6 Ä Ä");

    EXPECT_TRUE(read("-- The function of the other file stands in."));

    writeFile(folder + "strings.lua", "while true do end");
    ASSERT_TRUE(readData(entries, "de"));
    EXPECT_EQ(record.tags.join(' '), "a b c 5 a a");
    EXPECT_TRUE(logged("lua::openStringsLua() - lua_dofile ERROR: {the script runs too long}"));
}

TEST_F(ModLua, LosesItsByteOrderMark)
{
    const QString source = "function data() return {info = {name = 'Grün'}} end\r\n";
    // This byte is not valid UTF-8, so it survives only if what follows the mark is kept byte for
    // byte.
    const QByteArray latin1Comment = "-- \xFC";
    EXPECT_TRUE(read("\xEF\xBB\xBF" + source.toUtf8() + latin1Comment));
    EXPECT_EQ(readFile(folder + "mod.lua"), source.toUtf8() + latin1Comment);
    EXPECT_TRUE(read("\xFF\xFE" + text::utf16LittleEndian(source)));
    EXPECT_EQ(readFile(folder + "mod.lua"), source.toUtf8());

    // A file without a mark must not be written again, which would replace the hour-old date by
    // the present one.
    setAge(folder + "mod.lua", 1h);
    const qint64 date = files::localModificationTime(folder + "mod.lua");
    EXPECT_TRUE(lua::parseModLua(folder, record, {}, game));
    EXPECT_EQ(record.aux.luaDate, date);

    // Big-endian UTF-16 and UTF-32 are refused and left as they are, though the latter begins with
    // the two bytes of little-endian UTF-16. The sizes are given because a zero byte would
    // otherwise end the text.
    for (const QByteArray& other : {QByteArray("\xFE\xFF\0x", 4), QByteArray("\xFF\xFE\0\0x\0\0\0", 8)}) {
        EXPECT_FALSE(read(other));
        EXPECT_EQ(readFile(folder + "mod.lua"), other);
    }
}

TEST_F(ModLua, RequiresModulesWhateverTheFoldersAreCalled)
{
    // In Lua's search path ";" parts the entries and "?" stands for the module's name, so a search
    // that took the path apart would miss these folders.
    game = root + storable("it's; a ?ü]]/");
    folder = game + storable("mods/a;?_1/");
    // Both folders have a "first", and the one in "config" wins. "second" returns the name that
    // `require` passes to it, once its mark and its "#" line are skipped.
    writeTree(game, {{"res/config/first.lua", "return 'config'"},
                     {"res/scripts/first.lua", "return 'scripts'"},
                     {"res/scripts/deep/second.lua", "\xEF\xBB\xBF#!lua\nreturn ..."}});
    writeFile(folder + "res/scripts/third.lua", "return _'own'");
    ASSERT_TRUE(readData(
        "info = {name = package.path, tags = {require 'first', require 'deep.second', require 'third'}}"));
    EXPECT_EQ(record.tags.join(' '), "config deep.second own");
    EXPECT_EQ(record.name,
              game + "res/config/?.lua;" + game + "res/scripts/?.lua;" + folder + "res/scripts/?.lua");

    game = R"(\\server\games\\Velmora)";
    ASSERT_TRUE(readData("info = {name = package.path}"));
    EXPECT_TRUE(record.name.startsWith("//server/games/Velmora/res/config/?.lua;"));
}

TEST_F(ModLua, DeclaresSettings)
{
    ASSERT_TRUE(readData(R"(settings = {
        {type = "color", name = "Dropped"}, {type = "string"}, "dropped",
        {type = "number", name = "Speed", default = 2.5, min = "none", max = 9, description = "d", image = "i.png"},
        {type = "boolean", name = "Fast", default = true, order = 2.5, multiSelect = 0},
        {type = "table", name = "Mode", order = 1.5, multiSelect = false, default = {1, "7", {}, 1/3, true},
         values = {{text = "A", value = 1}, {text = "B", value = 'a"b\\c\n\0011'}, {text = "C"}, {value = 2}, 3}},
        ["4"] = {type = "string", name = "Double"}})"));

    // Sorted by order, where halves round to the even number: 2.5 and 1.5 both become 2. Speed
    // names no order and gets 3. Choices that lack a text or a value are dropped. The control
    // character is written with three digits, so that the 1 after it is not read as part of it.
    const QList<mods::modLuaSetting> expected = {
        {.key = "5", .order = 2, .type = "boolean", .name = "Fast", .Default = "1"},
        {.key = "6",
         .order = 2,
         .type = "table",
         .name = "Mode",
         .tableDefaults = {"1", "7", "\"\"", "0.3333333333", "true"},
         .tableValues = {{"A", "1"}, {"B", R"("a\"b\\c\n\0011")"}},
         .multiSelect = false},
        {.key = "4",
         .order = 3,
         .type = "number",
         .name = "Speed",
         .Default = "2.5",
         .description = "d",
         .image = "i.png",
         .min = 0,
         .max = 9},
    };
    EXPECT_EQ(record.settings, expected);
    // Lua tells the number 4 from the text "4", but as keys of settings they are the same, and
    // Speed keeps it.
    EXPECT_EQ(timesLogged("luaParser::modlua_iterateSettingsTable() - Error: double key value!"), 1);

    ASSERT_TRUE(readData(""));
    EXPECT_EQ(record.settings, expected);
    ASSERT_TRUE(readData("settings = {}"));
    EXPECT_TRUE(record.settings.isEmpty());
}

TEST_F(SettingsLua, GivesTheValuesOfItsLastResult)
{
    writeTree(folder, {{"strings.lua", "function data() return {en = {x = 'X'}} end"},
                       {"settings.lua",
                        "return 1, {fast = true, mode = {1, 'b'}, speed = 2.0, label = _'x', none = {}}"}});
    // The last of several results counts, so the 1 is passed over. Texts inside a table are
    // quoted, while single ones are not.
    const luaParser::SettingValues expected = {
        {"fast", {"1"}}, {"mode", {"", {"1", "\"b\""}}}, {"speed", {"2.0"}}, {"label", {"X"}}, {"none", {}}};
    EXPECT_EQ(luaParser::parseModSettings(folder), expected);
}

TEST_F(SettingsLua, ThatFailsGivesNoValues)
{
    for (const char* source : {"", "return {a = 1}, 5", "a = 1", "return {a = ", "repeat until false"}) {
        writeFile(folder + "settings.lua", source);
        EXPECT_TRUE(luaParser::parseModSettings(folder).isEmpty()) << source;
    }
    // These two are the script whose last result is 5 and the one that returns nothing. The
    // cut-off table and the endless loop make up the next sum, and the empty file is in neither.
    EXPECT_EQ(timesLogged("lua::openSettingsLua() - lua_istable ERROR: not a table"), 2);
    EXPECT_EQ(timesLogged("lua::openSettingsLua() - lua_dofile ERROR: {"), 2);
}

} // namespace
} // namespace qorda::test
