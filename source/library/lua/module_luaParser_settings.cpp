/*
 * Turns the tables that a mod's Lua scripts return into Qt values: the definitions of its
 * settings, and the values stored for them. Both readers walk their table with `forEachEntry`,
 * which can throw `lua::Error`, so they have to run under `protect`. Stored values get a state of
 * their own: the texts for `_` go in first, then "settings.lua" runs, its table is read and the
 * state is closed. A failure in one of these last three steps discards all the values.
 */
#include "foundation/files.h"
#include "foundation/module_debugger.h"
#include "foundation/module_locale.h"
#include "foundation/module_main.h"
#include "foundation/module_misc.h"
#include "foundation/text.h"
#include "library/lua/module_luaParser.h"
#include "library/lua/module_luaParser_readers.h"
#include "library/lua/module_luaParser_state.h"
#include "library/lua/module_luaParser_values.h"

#include <QSet>

#include <algorithm>
#include <cmath>

namespace qorda::luaParser {
namespace {

using lua::lua_tostring;

constexpr QStringView settingTypes[] = {u"boolean", u"string", u"number", u"table"};
constexpr int doubleKeysLogged = 20;

// Booleans are handled first because `lua_tostring` has no text for them and would give an empty
// string, as it does for a function.
QString plainValue(lua_State* state, int value)
{
    if (lua_isboolean(state, value))
        return lua_toboolean(state, value) ? "1" : "0";
    return lua_tostring(state, value);
}

// The cache has no way to write an infinity.
double finiteNumber(lua_State* state, int value)
{
    return text::nearestFinite(lua_tonumber(state, value));
}

// `llrint` has no defined result beyond the range of 64 bits, so the number is first held within
// 9e18, just below the limit of about 9.22e18. Halves go to the even neighbour in the default
// rounding mode: 2.5 becomes 2.
qint64 nearestWhole(double number)
{
    constexpr double limit = 9e18;
    return std::llrint(std::clamp(number, -limit, limit));
}

QList<mods::tableValue> modLua_readSettingValues(lua_State* state, int table)
{
    QList<mods::tableValue> choices;
    forEachEntry(state, table, [&](std::string_view, int entry) {
        mods::tableValue choice;
        forEachEntry(state, entry, [&](std::string_view key, int value) {
            if (key == "text")
                choice.text = lua_tostring(state, value);
            else if (key == "value")
                choice.value = luaValueToLiteral(state, value);
        });
        if (!choice.text.isEmpty() && !choice.value.isEmpty())
            choices.append(choice);
    });
    return choices;
}

// Lua gives the fields in no fixed order, so none may depend on another: whether a default is a
// table is asked of the value itself, as "type" may not have been read yet.
void modLua_readSetting(lua_State* state, int table, mods::modLuaSetting& setting)
{
    forEachEntry(state, table, [&](std::string_view key, int value) {
        if (key == "type")
            setting.type = lua_tostring(state, value);
        else if (key == "default" && lua_istable(state, value))
            setting.tableDefaults = literalsOf(state, value);
        else if (key == "default") {
            setting.Default = plainValue(state, value);
            setting.defaultLiteral = foreignTextLiteral(state, value);
        } else if (key == "name")
            setting.name = lua_tostring(state, value);
        else if (key == "description")
            setting.description = lua_tostring(state, value);
        else if (key == "image")
            setting.image = lua_tostring(state, value);
        else if (key == "min")
            setting.min = finiteNumber(state, value);
        else if (key == "max")
            setting.max = finiteNumber(state, value);
        else if (key == "multiSelect")
            setting.multiSelect = lua_toboolean(state, value);
        else if (key == "values")
            setting.tableValues = modLua_readSettingValues(state, value);
        else if (key == "order")
            setting.order = nearestWhole(finiteNumber(state, value));
    });
}

bool isUsable(const mods::modLuaSetting& setting)
{
    return !setting.name.isEmpty() && std::ranges::find(settingTypes, setting.type) != std::end(settingTypes);
}

// Different Lua keys can have the same text, such as 1 and "1", and then share one element: a
// plain value replaces the earlier one, while the literals of tables add up.
void settingsLua_readValues(lua_State* state, int table, SettingValues& values)
{
    forEachEntry(state, table, [&](std::string_view key, int value) {
        settingValue& element = values[QString::fromUtf8(key)];
        if (lua_istable(state, value))
            element.values += literalsOf(state, value);
        else {
            element.value = plainValue(state, value);
            element.literal = foreignTextLiteral(state, value);
        }
    });
}

bool openSettingsLua(State& state, const QString& file, SettingValues& values)
{
    constexpr const char* procedure = "lua::openSettingsLua";
    const auto read = [&](const char*& step) {
        expectTable(state.get(), step);
        settingsLua_readValues(state.get(), -1, values);
    };
    // `values` may be half filled when a step fails, so the caller must not use it after a false
    // result.
    return runFile(state.get(), procedure, file, lua::recordBytes) &&
           readResult(state.get(), procedure, read) && state.close(procedure);
}

} // namespace

QList<mods::modLuaSetting> modlua_iterateSettingsTable(lua_State* state, int table)
{
    QList<mods::modLuaSetting> settings;
    QSet<QString> keys;
    qint64 position = 0;
    int doubleKeys = 0;
    forEachEntry(state, table, [&](std::string_view key, int value) {
        mods::modLuaSetting setting{.key = QString::fromUtf8(key), .order = position++};
        if (keys.contains(setting.key)) {
            if (++doubleKeys <= doubleKeysLogged)
                debugger::add("luaParser::modlua_iterateSettingsTable() - Error: double key value!");
            return;
        }
        modLua_readSetting(state, value, setting);
        // Only a usable definition claims its key, so an unusable one does not block a later entry
        // with the same key text.
        if (isUsable(setting)) {
            keys.insert(setting.key);
            settings.append(std::move(setting));
        }
    });
    // Being stable, the sort keeps table order among equals: three settings of which only the last
    // declares an order, 0, have the orders 0, 1, 0 and come out as first, third, second.
    std::ranges::stable_sort(settings, {}, &mods::modLuaSetting::order);
    return settings;
}

SettingValues parseModSettings(const QString& folder, const QString& language)
{
    debugger::add("luaParser::parseModSettings()");
    const QString modFolder = misc::path(folder);
    const QString file = modFolder + "settings.lua";
    if (!files::hasContent(file))
        return {};

    const auto state = newLuaState(modFolder, main::gameDirectory.get(),
                                   language.isEmpty() ? locale::getCurrentLocale() : language);
    if (!state)
        return {};
    lua::openStringsLua(state->get(), modFolder + "strings.lua");
    SettingValues values;
    return openSettingsLua(*state, file, values) ? values : SettingValues();
}

} // namespace qorda::luaParser
