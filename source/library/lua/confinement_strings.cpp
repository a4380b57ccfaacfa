/*
 * Puts its own search and replacement functions, and a guarded `rep`, into Lua's string library. A
 * search builds a `Matcher` from the subject and the pattern and gets back a `Span`, zero-based
 * offsets with the end excluded, from which the Lua results are made. Work done outside the
 * matcher, such as the plain text search, is reported to it through `spend`. The text is handled
 * as views of strings in argument slots or upvalues, so these have to stay in place while a view
 * is in use.
 */
#include "library/lua/budget.h"
#include "library/lua/confinement.h"
#include "library/lua/matcher.h"

#include <algorithm>

namespace qorda::lua {
namespace {

using Span = Matcher::Span;

// Where `find` and `match` begin; none beyond the subject's end.
std::optional<std::size_t> startOfSearch(lua_State* state, std::string_view subject)
{
    const lua_Integer size = std::ssize(subject);
    const lua_Integer position = luaL_optinteger(state, 3, 1);
    // Turns Lua's one-based position into an offset. For "hello", 2 gives 1 and -2 gives 3, while
    // 0 and -9 are clamped to 0; 6 gives 5, where an empty match is still possible, and 7 gives
    // none.
    const lua_Integer start = std::max<lua_Integer>(position < 0 ? size + position : position - 1, 0);
    return start <= size ? std::optional<std::size_t>(start) : std::nullopt;
}

// Jumps between occurrences of the first byte and compares the whole text only there. An empty
// text has an empty head, which is found at `from` itself, so the result is an empty span.
std::optional<Span> findText(Matcher& matcher, std::string_view subject, std::string_view text,
                             std::size_t from)
{
    const std::string_view head = text.substr(0, 1);
    for (std::size_t at = subject.find(head, from); at != subject.npos; at = subject.find(head, at + 1)) {
        if (subject.substr(at).starts_with(text))
            return Span{at, at + text.size()};
        // A false start costs at most one comparison of the text's length; without this charge, a
        // subject full of false starts would be searched unaccounted.
        matcher.spend(text.size());
    }
    return std::nullopt;
}

int noMatch(lua_State* state)
{
    lua_pushnil(state);
    return 1;
}

int find(lua_State* state)
{
    const std::string_view subject = checkBytes(state, 1);
    const std::string_view pattern = checkBytes(state, 2);
    const auto start = startOfSearch(state, subject);
    if (!start)
        return noMatch(state);

    Matcher matcher(state, subject, pattern);
    const bool isPlain = lua_toboolean(state, 4) || pattern.find_first_of("^$*+?.([%-") == pattern.npos;
    const auto found = isPlain ? findText(matcher, subject, pattern, *start) : matcher.find(*start);
    if (!found)
        return noMatch(state);
    // Only the beginning needs the 1 added: an excluded zero-based end equals the included
    // one-based end. "ll" in "hello" is the span 2 to 4 and is returned as 3, 4.
    lua_pushinteger(state, static_cast<lua_Integer>(found->begin) + 1);
    lua_pushinteger(state, static_cast<lua_Integer>(found->end));
    return 2 + (matcher.hasCaptures() ? matcher.pushCaptures(*found) : 0);
}

int match(lua_State* state)
{
    const std::string_view subject = checkBytes(state, 1);
    Matcher matcher(state, subject, checkBytes(state, 2));
    const auto start = startOfSearch(state, subject);
    const auto found = start ? matcher.find(*start) : std::nullopt;
    return found ? matcher.pushCaptures(*found) : noMatch(state);
}

// The matcher is built anew for each step of the loop, so the third upvalue is all that carries
// over: nil before the first match, then the offset where the last one ended.
int nextMatch(lua_State* state)
{
    constexpr int subject = lua_upvalueindex(1);
    constexpr int pattern = lua_upvalueindex(2);
    constexpr int previousEnd = lua_upvalueindex(3);
    Matcher matcher(state, checkBytes(state, subject), checkBytes(state, pattern), Matcher::Caret::isLiteral);
    const auto found =
        lua_isnil(state, previousEnd) ? matcher.find(0) : matcher.next(lua_tointeger(state, previousEnd));
    if (!found)
        return 0;
    lua_pushinteger(state, static_cast<lua_Integer>(found->end));
    lua_replace(state, previousEnd);
    return matcher.pushCaptures(*found);
}

int gmatch(lua_State* state)
{
    // The results are dropped: these two calls are here so that an unsuitable argument is reported
    // by `gmatch` itself and not by the loop's first step.
    checkBytes(state, 1);
    checkBytes(state, 2);
    lua_settop(state, 2);
    lua_pushnil(state);
    lua_pushcclosure(state, nextMatch, 3);
    return 1;
}

void add(luaL_Buffer& result, std::string_view bytes)
{
    luaL_addlstring(&result, bytes.data(), bytes.size());
}

void addExpansion(lua_State* state, luaL_Buffer& result, Matcher& matcher, Span found, std::string_view whole)
{
    std::string_view rest = checkBytes(state, 3);
    for (std::size_t escape = 0; (escape = rest.find('%')) != rest.npos; rest.remove_prefix(escape + 2)) {
        matcher.spend(1);
        add(result, rest.substr(0, escape));
        // A "%" at the very end yields the zero byte and so ends in the error below. As
        // `luaL_error` does not return, the loop never removes two bytes where only one is left.
        const char name = escape + 1 < rest.size() ? rest[escape + 1] : '\0';
        if (name == '%' || name == '0') {
            add(result, name == '%' ? "%" : whole);
        } else if (name >= '1' && name <= '9') {
            matcher.pushCapture(name - '1', found);
            luaL_addvalue(&result);
        } else {
            luaL_error(state, "invalid use of '%%' in replacement string");
        }
    }
    add(result, rest);
}

// A table is asked for the first capture, a function gets all of them. A string or number replaces
// the match; nil or false keeps it as it was.
void addLookedUp(lua_State* state, luaL_Buffer& result, Matcher& matcher, Span found, std::string_view whole)
{
    if (lua_istable(state, 3)) {
        // The table may stand at the head of a long chain of others.
        constexpr std::size_t lookupSteps = 64;
        matcher.spend(lookupSteps);
        matcher.pushCapture(0, found);
        lua_gettable(state, 3);
    } else {
        lua_pushvalue(state, 3);
        lua_call(state, matcher.pushCaptures(found), 1);
    }

    if (lua_isstring(state, -1)) {
        luaL_addvalue(&result);
        return;
    }
    if (lua_toboolean(state, -1))
        luaL_error(state, "invalid replacement value (a %s)", luaL_typename(state, -1));
    // The buffer may keep its storage in a stack slot, so the rejected value has to go before more
    // is added.
    lua_pop(state, 1);
    add(result, whole);
}

int gsub(lua_State* state)
{
    Budget::of(state).checkCall(state);
    const std::string_view subject = checkBytes(state, 1);
    Matcher matcher(state, subject, checkBytes(state, 2));
    const lua_Integer limit = luaL_optinteger(state, 4, LUA_MAXINTEGER);
    const bool isText = lua_isstring(state, 3);
    luaL_argcheck(state, isText || lua_istable(state, 3) || lua_isfunction(state, 3), 3,
                  "string/function/table expected");
    const auto addReplacement = isText ? addExpansion : addLookedUp;

    luaL_Buffer result;
    luaL_buffinit(state, &result);
    std::size_t done = 0;
    lua_Integer count = 0;
    for (; count < limit; ++count) {
        // The count, not `done`, tells the first search apart, since an empty match at the start
        // leaves `done` at 0. Replacing "l" in "hello" finds 2 to 3, then 3 to 4, and the rest
        // from 4, "o", is added after the loop.
        const auto found = count == 0 ? matcher.find(0) : matcher.next(done);
        if (!found)
            break;
        add(result, subject.substr(done, found->begin - done));
        addReplacement(state, result, matcher, *found,
                       subject.substr(found->begin, found->end - found->begin));
        done = found->end;
    }
    add(result, subject.substr(done));
    luaL_pushresult(&result);
    lua_pushinteger(state, count);
    return 2;
}

// Any other repetition is stopped by the memory that it needs.
int rep(lua_State* state)
{
    const bool isEmpty = checkBytes(state, 1).empty();
    luaL_checkinteger(state, 2);
    if (!isEmpty || (!lua_isnoneornil(state, 3) && !checkBytes(state, 3).empty()))
        return callOriginal(state);
    constexpr lua_Integer repetitionLimit = 1LL << 31;
    // With nothing to repeat and nothing in between, the result is empty whatever the count, so
    // the argument itself is returned instead of counting through the repetitions. 2147483647 is
    // still accepted, 2147483648 is an error.
    if (lua_tointeger(state, 2) >= repetitionLimit)
        return luaL_error(state, "too many repetitions");
    lua_settop(state, 1);
    return 1;
}

} // namespace

void confineStrings(lua_State* state)
{
    // No name occurs in both lists, so the original that each function holds as its first upvalue
    // is the library's own and not another replacement.
    replaceFunctions(state, LUA_STRLIBNAME,
                     {{"find", find}, {"gmatch", gmatch}, {"gsub", gsub}, {"match", match}, {"rep", rep}});
    // They read each of their arguments, however many there are, and `format` calls `__tostring`.
    replaceFunctions(state, LUA_STRLIBNAME,
                     {{"char", callChecked}, {"format", callChecked}, {"pack", callChecked}});
}

} // namespace qorda::lua
