#pragma once

#include "library/lua/budget.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace qorda::luaParser {

/// The language whose texts `_` falls back on.
inline constexpr std::string_view fallbackLanguage = "en";

/// What `_` translates with. All texts are UTF-8.
struct stateEntry {
    QByteArray language;
    QHash<QByteArray, QHash<QByteArray, QByteArray>> languages; ///< By language, then by key.
};

/// The confined Lua state of one read. It shares nothing with other states, and stays on its thread.
class State {
public:
    State();

    /// Null when there was no memory, and once closed.
    lua_State* get() const { return m_state.get(); }
    /// Also takes a coroutine of the state.
    static stateEntry& entryOf(lua_State* state);

    /// Runs the finalizers that are left. False, with a log line, when they spent the budget.
    bool close(const char* procedure);

private:
    stateEntry m_entry;
    lua::Budget m_budget;
    std::unique_ptr<lua_State, decltype(&lua_close)> m_state;
};

/// Null, with a log line, when no state can be made.
std::unique_ptr<State> newLuaState(const QString& modFolder, const QString& gameFolder,
                                   const QString& language);

/// Runs `work` so that an error ends only `work`, and returns the error's message. The stack passes through:
/// `work` finds what is on it, and what `work` leaves stays. After an error it is empty.
std::optional<QString> protect(lua_State* state, const std::function<void()>& work);

/// Rewrites a file that begins with the mark of UTF-8 or little-endian UTF-16 as UTF-8 without a mark, and
/// returns the content to load; none when it cannot be read.
std::optional<std::string> removeBOM(const QString& file);
/// The same for the content of `file` as it has been read.
std::optional<std::string> removeBOM(const QString& file, std::optional<std::string> content);

/// Runs a file on a fresh budget and leaves only the last value that it returned, or nil, on the stack. A
/// failure is logged in the name of `procedure`.
bool runFile(lua_State* state, const char* procedure, const QString& file, std::size_t resultBytes);
/// The same for the content of `file` as `removeBOM` gives it.
bool runFile(lua_State* state, const char* procedure, const QString& file,
             const std::optional<std::string>& content, std::size_t resultBytes);

/// Reads a file's result under `protect` and empties the stack. `read` keeps the name of its current step in
/// its argument, for the log line of a failure.
bool readResult(lua_State* state, const char* procedure, const std::function<void(const char*& step)>& read);

/// Raises an error unless the value at the top of the stack is a table. For use within `readResult`.
void expectTable(lua_State* state, const char*& step);

} // namespace qorda::luaParser

namespace qorda::lua {

/// The scripts' function `_`.
int lua_translate(lua_State* state);

} // namespace qorda::lua
