/*
 * Reads a mod's "strings.lua" and "mod.lua" by running them in a Lua state and copying the table
 * that their `data` function returns. Both files go through `readData`, which leaves the table on
 * the stack for a reader to walk entry by entry. The texts from "strings.lua" are stored in the
 * state's entry and have to be there before "mod.lua" runs in the same state. The two
 * `parseModLua` overloads differ in what they check and end in `runModFolder`, which changes the
 * caller's record only on success.
 */
#include "library/lua/module_lua.h"

#include "foundation/files.h"
#include "foundation/module_debugger.h"
#include "foundation/module_locale.h"
#include "foundation/module_misc.h"
#include "library/lua/confinement.h"
#include "library/lua/guard.h"
#include "library/lua/module_luaParser_readers.h"
#include "library/lua/module_luaParser_state.h"
#include "library/lua/module_luaParser_values.h"

namespace qorda::lua {
namespace {

using luaParser::forEachEntry;

constexpr std::size_t stringsBytes = 64 * mebibyte;

// Runs a file, calls its function `data` and hands the stack index of the resulting table to `read`.
bool readData(lua_State* state, const char* procedure, const QString& file,
              const std::optional<std::string>& content, std::size_t resultBytes,
              const std::function<void(int table)>& read)
{
    // Running the file only defines `data`; the table comes from the call further down.
    if (!luaParser::runFile(state, procedure, file, content, resultBytes))
        return false;
    return luaParser::readResult(state, procedure, [&](const char*& step) {
        // `step` is set ahead of the operation it names, so it still names the right one when an
        // `Error` leaves this function.
        step = "lua_getglobal";
        // Looking up a global can run a metamethod and raise an error. Inside a function called
        // through `callThrowing`, that error arrives as a C++ exception and does not jump over the
        // frames here.
        lua_pushcfunction(state, [](lua_State* caller) {
            lua_getglobal(caller, "data");
            return 1;
        });
        lua::callThrowing(state, 0, 1);
        if (!lua_isfunction(state, -1)) {
            step = "lua_isfunction";
            throw lua::Error("data is not a function");
        }
        step = "lua_pcall";
        // The call consumes the function and leaves one result in its place, nil if `data` returns
        // nothing.
        lua::callThrowing(state, 0, 1);
        luaParser::expectTable(state, step);
        // An absolute index, which stays right while the reader pushes more values.
        read(lua_gettop(state));
    });
}

QByteArray toByteArray(std::string_view bytes)
{
    // Makes a copy, because the bytes belong to Lua and may be collected. The explicit size keeps
    // zero bytes inside the text.
    return {bytes.data(), std::ssize(bytes)};
}

// Without `texts`, the language is only walked through, which costs the budget as much.
void stringsLua_readLanguage(lua_State* state, int table, QHash<QByteArray, QByteArray>* texts)
{
    forEachEntry(state, table, [&](std::string_view key, int value) {
        // The text is fetched before `texts` is tested, so a language that is not kept goes
        // through the same work. Entries with an empty key or text are dropped.
        if (const std::string_view text = textBytes(state, value); texts && !key.empty() && !text.empty())
            texts->insert(toByteArray(key), toByteArray(text));
    });
}

// Of a file's languages, `_` can only ever use the state's own and its fallback.
void stringsLua_iterateLanguages(lua_State* state, int table)
{
    const QByteArray& wanted = luaParser::State::entryOf(state).language;
    // Collected on the side and moved into the entry at the end, so an error halfway leaves the
    // entry's languages as they were.
    decltype(luaParser::stateEntry::languages) languages;
    forEachEntry(state, table, [&](std::string_view language, int texts) {
        if (language.empty())
            return;
        const bool isUsed = language == luaParser::fallbackLanguage ||
                            language == std::string_view(wanted.constData(), wanted.size());
        // The pointer into the hash is good for this call only, since adding the next language may
        // move the values.
        stringsLua_readLanguage(state, texts, isUsed ? &languages[toByteArray(language)] : nullptr);
    });
    luaParser::State::entryOf(state).languages = std::move(languages);
}

mods::author getAuthor(lua_State* state, int table)
{
    // Starts from an empty author, so keys that the table lacks keep their defaults. An id that is
    // no integer becomes 0.
    mods::author author;
    forEachEntry(state, table, [&](std::string_view key, int value) {
        if (key == "name")
            author.name = lua_tostring(state, value);
        else if (key == "role")
            author.role = lua_tostring(state, value);
        else if (key == "text")
            author.text = lua_tostring(state, value);
        else if (key == "steamProfile")
            author.steamProfile = lua_tostring(state, value);
        else if (key == "steamId")
            author.steamId = lua_tointeger(state, value);
        else if (key == "vlnetId")
            author.vlnetId = lua_tointeger(state, value);
    });
    return author;
}

void getAuthors(lua_State* state, int table, QList<mods::author>& authors)
{
    // A value of the wrong type is logged and leaves the list as it is, while a table replaces the
    // list, even with nothing.
    if (!lua_istable(state, table)) {
        debugger::add("lua::getAuthors() - lua_istable ERROR: not a table");
        return;
    }
    authors.clear();
    forEachEntry(state, table, [&](std::string_view, int value) {
        if (lua_istable(state, value))
            authors.append(getAuthor(state, value));
    });
}

void modlua_getTags(lua_State* state, int table, QStringList& tags)
{
    if (!lua_istable(state, table)) {
        debugger::add("lua::modlua_getTags() - lua_istable ERROR: not a table");
        return;
    }
    tags.clear();
    forEachEntry(state, table, [&](std::string_view, int value) {
        // `lua_tostring` gives null for anything but a string or a number, which makes an empty
        // tag and is skipped here.
        if (const QString tag = lua_tostring(state, value); !tag.isEmpty())
            tags.append(tag);
    });
}

void readId(lua_State* state, int value, qint64& id)
{
    // `lua_tointeger` gives 0 for what is no integer, so a missing or unreadable id does not wipe
    // out one that the record already has.
    if (const qint64 given = lua_tointeger(state, value); given != 0)
        id = given;
}

void modLua_iterateInfo(lua_State* state, int table, mods::mod& record)
{
    // Only keys that occur in the table touch the record; the rest keeps its earlier values.
    // "visible" is stored inverted, and by Lua's rules only false hides the mod: a 0 counts as
    // true. Of "steamId" and "workshop", the one visited last wins if it is not 0.
    forEachEntry(state, table, [&](std::string_view key, int value) {
        if (key == "name")
            record.name = lua_tostring(state, value);
        else if (key == "description")
            record.description = lua_tostring(state, value);
        else if (key == "minorVersion")
            record.minorVersion = lua_tointeger(state, value);
        else if (key == "authors")
            getAuthors(state, value, record.authors);
        else if (key == "tags")
            modlua_getTags(state, value, record.tags);
        else if (key == "visible")
            record.aux.hidden = !lua_toboolean(state, value);
        else if (key == "vlnetId")
            readId(state, value, record.aux.vlnetID);
        else if (key == "steamId" || key == "workshop")
            readId(state, value, record.aux.workshopID);
    });
}

void modLua_iterateData(lua_State* state, int table, mods::mod& record)
{
    forEachEntry(state, table, [&](std::string_view key, int value) {
        // Settings that are not a table are passed over and leave those of the record in place.
        if (key == "info")
            modLua_iterateInfo(state, value, record);
        else if (key == "settings" && lua_istable(state, value))
            record.settings = luaParser::modlua_iterateSettingsTable(state, value);
    });
}

bool openModLua(luaParser::State& state, const QString& file, mods::mod& record)
{
    constexpr const char* procedure = "lua::openModLua";
    const auto read = [&](int table) { modLua_iterateData(state.get(), table, record); };
    // The state is closed only after a successful read, and a failed close makes the whole call
    // fail. The record may be partly or fully filled by then, so the caller has to pass one that
    // it can throw away.
    return readData(state.get(), procedure, file, luaParser::removeBOM(file), recordBytes, read) &&
           state.close(procedure);
}

// The folder ends with its separator, and its "mod.lua" has content.
bool runModFolder(const QString& modFolder, mods::mod& record, const QString& language,
                  const QString& gameFolder, qint64 modified)
{
    // All reading goes into this copy, and the caller's record is replaced in one go at the end.
    mods::mod filled = record;
    const auto state = luaParser::newLuaState(modFolder, gameFolder, language);
    if (state)
        openStringsLua(state->get(), modFolder + "strings.lua");
    // Nothing is reported back from "strings.lua": a mod without texts, or with broken ones, still
    // gets its "mod.lua" read.
    if (!state || !openModLua(*state, modFolder + "mod.lua", filled)) {
        debugger::add("lua::parseModLua() - Error: could not read mod.lua");
        return false;
    }
    filled.aux.luaDate = modified;
    filled.aux.luaLanguage = locale::getCurrentLocale();
    record = std::move(filled);
    return true;
}

} // namespace

void openStringsLua(lua_State* state, const QString& file)
{
    // A file that cannot be read is looked at again: only one that is missing or empty goes unmentioned.
    std::optional<std::string> content = lua::readScript(file);
    // Content that was read decides by itself; without any, the file is asked. One that has
    // content but could not be read goes on to `readData` with no content.
    if (content ? content->empty() : !files::hasContent(file))
        return;
    const auto read = [&](int table) { stringsLua_iterateLanguages(state, table); };
    readData(state, "lua::openStringsLua", file, luaParser::removeBOM(file, std::move(content)), stringsBytes,
             read);
}

bool parseModLua(const QString& folder, mods::mod& record, const QString& language, const QString& gameFolder)
{
    if (!files::isFolder(folder)) {
        debugger::add("lua::parseModLua() - Error: {", folder, "} not found");
        return false;
    }
    // An empty language stands for the current locale.
    const QString readLanguage = language.isEmpty() ? locale::getCurrentLocale() : language;
    debugger::add("lua::parseModLua() - read {", readLanguage, "} from {", folder, "}");

    // `runModFolder` appends file names directly, so it needs the path in this form.
    const QString modFolder = misc::path(folder);
    const QString file = modFolder + "mod.lua";
    // Checked here because `runModFolder` expects a "mod.lua" with content.
    if (!files::hasContent(file)) {
        debugger::add("lua::parseModLua() - Error: {", file, "} not found");
        return false;
    }
    return runModFolder(modFolder, record, readLanguage, gameFolder, files::localModificationTime(file));
}

// For a caller that already knows the folder and the file's modification time. Nothing is checked
// here, so `modFolder` must end with its separator and hold a "mod.lua" with content. `modified`
// is stored in the record as given.
bool parseModLua(const QString& modFolder, const QString& gameFolder, qint64 modified, mods::mod& record)
{
    const QString language = locale::getCurrentLocale();
    debugger::add("lua::parseModLua() - read {", language, "} from {", modFolder, "}");
    return runModFolder(modFolder, record, language, gameFolder, modified);
}

} // namespace qorda::lua
