/*
 * Runs confined Lua code so that an error inside it reaches C++ as a message or a false result.
 * Work given to `protect` goes through `lua_pcall` to `runWork`, which calls it inside the
 * protected call. A read makes a state, calls `runFile`, which leaves one value on the stack,
 * takes that value out with `readResult` and closes the state. The state's extra space holds a
 * pointer to its `stateEntry`, through which `_` finds the language and the texts from within a
 * script.
 */
#include "library/lua/module_luaParser_state.h"

#include "foundation/files.h"
#include "foundation/module_debugger.h"
#include "foundation/text.h"
#include "library/lua/confinement.h"
#include "library/lua/guard.h"

#include <QStringDecoder>

namespace qorda::luaParser {
namespace {

using namespace std::string_view_literals;

constexpr std::string_view utf16Mark = "\xFF\xFE";
// The suffix keeps the two zero bytes; as a plain C string the mark would end after two bytes and
// equal that of UTF-16.
constexpr std::string_view utf32Mark = "\xFF\xFE\0\0"sv;
constexpr std::size_t longestMessage = 4096;

stateEntry*& entrySlot(lua_State* state)
{
    // Every coroutine starts with a copy of the main thread's extra space.
    return *static_cast<stateEntry**>(lua_getextraspace(state));
}

int runWork(lua_State* state)
{
    const auto& work = *static_cast<const std::function<void()>*>(lua_touserdata(state, -1));
    lua_pop(state, 1);
    lua::contained(state, work);
    return lua_gettop(state);
}

// Turning a number into a text needs memory, so it has to happen while errors are still caught.
int prepareMessage(lua_State* state)
{
    lua_tolstring(state, 1, nullptr);
    return 1;
}

// The budget is asked first, because a spent one can follow a call that ended normally, when the
// top of the stack is no error object.
QString messageOf(lua_State* state)
{
    if (const char* failure = lua::Budget::of(state).failure())
        return failure;
    // As Lua's own interpreter says it; a number is a text by now.
    if (lua_type(state, -1) != LUA_TSTRING)
        return QStringLiteral("(error object is a %1 value)")
            .arg(QLatin1StringView(luaL_typename(state, -1)));
    return QString::fromUtf8(std::string_view(lua_tolstring(state, -1, nullptr)).substr(0, longestMessage));
}

} // namespace

// The entry and the budget are declared before the state and so outlive it, since finalizers run
// by `lua_close` may still allocate or call `_`. The state keeps the address of the entry, so this
// object must not move.
State::State() : m_state(m_budget.newState(), lua_close)
{
    if (m_state)
        entrySlot(get()) = &m_entry;
}

stateEntry& State::entryOf(lua_State* state)
{
    return *entrySlot(state);
}

bool State::close(const char* procedure)
{
    const bool wasSpent = m_budget.failure();
    m_state.reset();
    if (m_budget.failure() && !wasSpent)
        debugger::add(procedure, "() - lua_close ERROR: ", m_budget.failure());
    return !m_budget.failure();
}

std::unique_ptr<State> newLuaState(const QString& modFolder, const QString& gameFolder,
                                   const QString& language)
{
    auto made = std::make_unique<State>();
    lua_State* state = made->get();
    const std::string game = lua::scriptFolder(gameFolder);
    const std::string mod = lua::scriptFolder(modFolder);
    const auto furnish = [&] {
        lua::openConfinedLibraries(state, game, mod);
        lua_register(state, "_", lua::lua_translate);
    };
    if (!state || protect(state, furnish)) {
        debugger::add("luaParser::newLuaState() - ERROR: could not create a Lua state");
        return nullptr;
    }
    State::entryOf(state).language = language.toUtf8();
    return made;
}

// With a and b on the stack, the handler h and `runWork` r are pushed and rotated below them: a b
// h r becomes h r a b. The pointer to `work` follows, so `lua_pcall` takes three arguments and
// finds its handler at index 1. Removing h afterwards leaves just the results.
std::optional<QString> protect(lua_State* state, const std::function<void()>& work)
{
    const int values = lua_gettop(state);
    lua_pushcfunction(state, prepareMessage);
    lua_pushcfunction(state, runWork);
    lua_rotate(state, 1, 2);
    lua_pushlightuserdata(state, const_cast<std::function<void()>*>(&work));
    const int status = lua_pcall(state, values + 1, LUA_MULTRET, 1);
    lua::Budget::of(state).regainMainThread();
    if (status == LUA_OK && !lua::Budget::of(state).failure()) {
        lua_remove(state, 1);
        return std::nullopt;
    }
    const QString message = messageOf(state);
    lua_settop(state, 0);
    return message;
}

std::optional<std::string> removeBOM(const QString& file)
{
    return removeBOM(file, lua::readScript(file));
}

// Little-endian UTF-32 begins with the UTF-16 mark too and is returned unchanged, like content
// without a mark; the file is not written then. The UTF-16 bytes FF FE 61 00 become the single
// byte 61.
std::optional<std::string> removeBOM(const QString& file, std::optional<std::string> content)
{
    if (!content)
        return std::nullopt;

    if (content->starts_with(text::utf8Mark))
        content->erase(0, text::utf8Mark.size());
    else if (content->starts_with(utf16Mark) && !content->starts_with(utf32Mark))
        content = QString(QStringDecoder(QStringDecoder::Utf16LE)(*content)).toStdString();
    else
        return content;
    // A file that cannot be replaced stays as it is, and is read all the same.
    std::ignore = files::replace(file, QByteArray::fromStdString(*content));
    return content;
}

bool runFile(lua_State* state, const char* procedure, const QString& file, std::size_t resultBytes)
{
    return runFile(state, procedure, file, removeBOM(file), resultBytes);
}

bool runFile(lua_State* state, const char* procedure, const QString& file,
             const std::optional<std::string>& content, std::size_t resultBytes)
{
    lua::Budget::of(state).renew(resultBytes);
    const QByteArray name = file.toUtf8();
    const auto error = protect(state, [&] {
        lua_settop(state, 0);
        // The nil covers a script that returns nothing. After `return 1, 2` the stack is nil, 1,
        // 2; the last value is copied over the nil and the rest is cut off, leaving 2.
        lua_pushnil(state);
        if (!lua::loadScript(state, name.constData(), content))
            throw lua::Error::onStack();
        lua::callThrowing(state, 0, LUA_MULTRET);
        lua_copy(state, -1, 1);
        lua_settop(state, 1);
    });
    if (error)
        debugger::add(procedure, "() - lua_dofile ERROR: {", *error, "} in file {", file, "}");
    return !error;
}

bool readResult(lua_State* state, const char* procedure, const std::function<void(const char*& step)>& read)
{
    const char* step = "lua_pcall";
    const auto error = protect(state, [&] { read(step); });
    lua_settop(state, 0);
    if (error)
        debugger::add(procedure, "() - ", step, " ERROR: ", *error);
    return !error;
}

void expectTable(lua_State* state, const char*& step)
{
    step = "lua_istable";
    if (!lua_istable(state, -1))
        throw lua::Error("not a table");
    step = "lua_next";
}

} // namespace qorda::luaParser

namespace qorda::lua {

int lua_translate(lua_State* state)
{
    // Without arguments the index is still 1, so that Lua reports a missing argument. That error
    // may leave the function by a jump, so no object with a destructor may exist yet.
    const std::string_view argument = luaL_checkstring(state, std::max(lua_gettop(state), 1));
    // The text stays where the state's entry keeps it.
    const std::string_view text = contained(state, [&] {
        static const QByteArray english(luaParser::fallbackLanguage.data(),
                                        std::ssize(luaParser::fallbackLanguage));
        luaParser::stateEntry& entry = luaParser::State::entryOf(state);
        if (entry.language.isEmpty()) {
            debugger::add("lua::lua_translate() - no language set, fallback to english");
            entry.language = english;
        }
        const QByteArray key = QByteArray::fromRawData(argument.data(), std::ssize(argument));
        const auto find = [&](const QByteArray& language) -> const QByteArray* {
            const auto texts = entry.languages.constFind(language);
            if (texts == entry.languages.cend())
                return nullptr;
            const auto found = texts->constFind(key);
            return found == texts->cend() ? nullptr : &*found;
        };
        // If the language is "de", an absent or empty text leads to the English one, which counts
        // even when empty; failing that, the argument itself is returned.
        const QByteArray* found = find(entry.language);
        if (!found || found->isEmpty())
            found = find(english);
        return found ? std::string_view(found->constData(), found->size()) : argument;
    });
    pushBytes(state, text);
    return 1;
}

} // namespace qorda::lua
