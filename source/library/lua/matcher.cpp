/*
 * Matches Lua patterns by backtracking over string views of the subject and the pattern. `find`
 * tries one start after another through `attempt`, which runs `matchItems`; that walks plain items
 * in a loop and hands captures and repetitions to helpers, which call `attempt` again for the rest
 * of the pattern. A helper that fails puts the captures back as they were, so the next alternative
 * starts clean. The captures of a successful match stay in the matcher until the next search, so
 * they have to be pushed before it. All paths report their work to `spend`, which asks the budget
 * from time to time.
 */
#include "library/lua/matcher.h"

#include "library/lua/budget.h"

#include <algorithm>
#include <cctype>

namespace qorda::lua {
namespace {

// Bounds the C++ stack, since each level of `attempt` is a real nested call. Plain items add no
// level, but each parenthesis does, and so does a repetition that goes on to the rest of the
// pattern.
constexpr int depthLimit = 200;
constexpr std::size_t stepsPerCheck = 4096;

// Removes the character from the front of the caller's pattern only if it is there, so a failed
// test leaves the pattern as it was and tests can be chained.
bool take(std::string_view& pattern, char character)
{
    const bool found = pattern.starts_with(character);
    pattern.remove_prefix(found ? 1 : 0);
    return found;
}

// Whether the byte belongs to "%" followed by `name`.
bool isInClass(unsigned char byte, unsigned char name)
{
    const bool isComplement = name >= 'A' && name <= 'Z';
    // Flips the answer for an upper-case name: for "%D" and the byte "7", both sides are true and
    // the result is false.
    const auto answer = [isComplement](bool isMember) { return isMember != isComplement; };
    // clang-format off
    switch (isComplement ? name - 'A' + 'a' : name) {
    case 'a': return answer(std::isalpha(byte));
    case 'c': return answer(std::iscntrl(byte));
    case 'd': return answer(std::isdigit(byte));
    case 'g': return answer(std::isgraph(byte));
    case 'l': return answer(std::islower(byte));
    case 'p': return answer(std::ispunct(byte));
    case 's': return answer(std::isspace(byte));
    case 'u': return answer(std::isupper(byte));
    case 'w': return answer(std::isalnum(byte));
    case 'x': return answer(std::isxdigit(byte));
    case 'z': return answer(byte == 0);
    // Anything that is no class letter stands for itself, which is how "%." matches a dot.
    default: return byte == name;
    }
    // clang-format on
}

// `set` comes with its brackets.
bool isInSet(unsigned char byte, std::string_view set)
{
    set.remove_prefix(1);
    const bool isComplement = take(set, '^');
    // The closing bracket stays in the view as its last byte, so one byte left means that no
    // members are left.
    while (set.size() > 1) {
        const unsigned char first = set[0];
        const bool isClass = first == '%';
        // A range needs its two ends, the dash and the closing bracket, four bytes in all. In
        // "[a-]" only three are left at the "a", so the dash is an ordinary member.
        const bool isRange = !isClass && set.size() > 3 && set[1] == '-';
        const unsigned char last = isRange ? set[2] : first;
        if (isClass ? isInClass(byte, set[1]) : first <= byte && byte <= last)
            return !isComplement;
        set.remove_prefix(isRange ? 3 : isClass ? 2 : 1);
    }
    return isComplement;
}

} // namespace

// The caret is taken off `m_pattern` while `m_anchored` is initialised, so `m_pattern` must stay
// declared before it.
Matcher::Matcher(lua_State* state, std::string_view subject, std::string_view pattern, Caret caret)
    : m_state(state), m_subject(subject), m_pattern(pattern),
      m_anchored(caret == Caret::anchors && take(m_pattern, '^'))
{
}

std::optional<Matcher::Span> Matcher::find(std::size_t from)
{
    // The end of the subject is a valid start too, since an empty match can lie there. An anchored
    // pattern gets a single try, at `from`.
    for (std::size_t at = from; at <= (m_anchored ? from : m_subject.size()); ++at) {
        // Drops the captures that an earlier successful match left behind.
        m_captureCount = 0;
        if (const End end = attempt(at, m_pattern))
            return Span{at, *end};
    }
    return std::nullopt;
}

std::optional<Matcher::Span> Matcher::next(std::size_t previousEnd)
{
    if (m_anchored)
        return std::nullopt;
    // An empty match right behind the previous one does not count.
    const auto match = find(previousEnd);
    // With "a*" on "baac", the matches are 0-0, 1-3 and 4-4: at 3 the empty match touches the
    // previous end, so the search moves on to 4. Past the end of the subject `find` has no start
    // left and returns nothing.
    return match && match->end == previousEnd ? find(previousEnd + 1) : match;
}

void Matcher::pushCapture(int index, Span match) const
{
    // Index 0 is valid even without captures, as it then means the whole match.
    if (index >= std::max(m_captureCount, 1))
        luaL_error(m_state, "invalid capture index %%%d", index + 1);
    const Capture capture = hasCaptures() ? m_captures[index] : Capture{Capture::Kind::text, match};
    if (capture.kind == Capture::Kind::open)
        luaL_error(m_state, "unfinished capture");
    // Lua counts positions from one, the span from zero.
    if (capture.kind == Capture::Kind::position)
        lua_pushinteger(m_state, static_cast<lua_Integer>(capture.span.begin) + 1);
    else
        pushBytes(m_state, textOf(capture.span));
}

int Matcher::pushCaptures(Span match) const
{
    const int count = std::max(m_captureCount, 1);
    // Room for all values is made before the first is pushed, since a C function is sure of only a
    // few free stack slots.
    luaL_checkstack(m_state, count, "too many captures");
    for (int index = 0; index < count; ++index)
        pushCapture(index, match);
    return count;
}

void Matcher::spend(std::size_t steps)
{
    m_uncheckedSteps += steps;
    if (m_uncheckedSteps >= stepsPerCheck) {
        m_uncheckedSteps = 0;
        Budget::of(m_state).check(m_state);
    }
}

Matcher::End Matcher::attempt(std::size_t at, std::string_view pattern)
{
    // An error leaves the depth raised, while each normal return lowers it again.
    if (++m_depth > depthLimit)
        luaL_error(m_state, "pattern too complex");
    spend(1);
    const End end = matchItems(at, pattern);
    --m_depth;
    return end;
}

// NOLINTNEXTLINE(readability-function-cognitive-complexity): one flat branch for each kind of item
Matcher::End Matcher::matchItems(std::size_t at, std::string_view pattern)
{
    End reached = at;
    // Running out of pattern is success, and an empty `reached` is failure. Here `at` never
    // exceeds the length of the subject, because `accepts` refuses its end.
    while (reached && !pattern.empty()) {
        at = *reached;
        if (take(pattern, '('))
            return openCapture(at, pattern);
        if (take(pattern, ')'))
            return closeCapture(at, pattern);
        // A "$" is an anchor only as the very last byte; elsewhere it falls through to `takeItem`
        // and matches itself.
        if (pattern == "$")
            return at == m_subject.size() ? reached : std::nullopt;

        const char escaped = pattern.size() > 1 && pattern[0] == '%' ? pattern[1] : '\0';
        if (escaped == 'b') {
            reached = matchBalanced(at, pattern);
        } else if (escaped == 'f') {
            reached = matchFrontier(at, pattern);
        } else if (escaped >= '0' && escaped <= '9') {
            reached = matchCaptured(at, pattern);
        } else if (const std::string_view item = takeItem(pattern); !accepts(item, at)) {
            // The item does not match here, which is fine if it may occur zero times: the loop
            // goes on behind the suffix from the same place. A "+" is not among these, as it needs
            // one occurrence.
            if (!take(pattern, '*') && !take(pattern, '-') && !take(pattern, '?'))
                return std::nullopt;
        } else if (take(pattern, '*')) {
            return matchLongest(at, item, pattern);
        } else if (take(pattern, '+')) {
            // The one occurrence that "+" demands has just been accepted, so only the further ones
            // are optional.
            return matchLongest(at + 1, item, pattern);
        } else if (take(pattern, '-')) {
            return matchShortest(at, item, pattern);
        } else if (!take(pattern, '?')) {
            reached = at + 1;
        } else if (const End end = attempt(at + 1, pattern)) {
            // If the rest fails after the optional item was used, the loop carries on with
            // `reached` unchanged, as though the item were absent.
            return end;
        }
    }
    return reached;
}

Matcher::End Matcher::openCapture(std::size_t at, std::string_view rest)
{
    if (m_captureCount == std::ssize(m_captures))
        luaL_error(m_state, "too many captures");
    m_captures[m_captureCount++] = {take(rest, ')') ? Capture::Kind::position : Capture::Kind::open,
                                    {at, at}};
    const End end = attempt(at, rest);
    // Captures opened further in have already undone themselves, so lowering the count by one
    // removes exactly this one.
    if (!end)
        --m_captureCount;
    return end;
}

Matcher::End Matcher::closeCapture(std::size_t at, std::string_view rest)
{
    // Searches backwards from the latest capture, because a closing parenthesis belongs to the
    // innermost one that is still open.
    const auto innermost = std::make_reverse_iterator(m_captures.begin() + m_captureCount);
    const auto capture = std::ranges::find(innermost, m_captures.rend(), Capture::Kind::open, &Capture::kind);
    if (capture == m_captures.rend())
        luaL_error(m_state, "invalid pattern capture");
    capture->kind = Capture::Kind::text;
    capture->span.end = at;
    const End end = attempt(at, rest);
    // Reopened so that another alternative can close it elsewhere. The stale end does no harm, as
    // the span of an open capture is not read.
    if (!end)
        capture->kind = Capture::Kind::open;
    return end;
}

Matcher::End Matcher::matchLongest(std::size_t at, std::string_view item, std::string_view rest)
{
    std::size_t stop = at;
    while (accepts(item, stop))
        ++stop;
    // Gives back one byte at a time: "a*ab" on "aaab" first runs to 3, fails there, and succeeds
    // from 2 with the end at 4.
    End end = attempt(stop, rest);
    while (!end && stop > at)
        end = attempt(--stop, rest);
    return end;
}

Matcher::End Matcher::matchShortest(std::size_t at, std::string_view item, std::string_view rest)
{
    End end = attempt(at, rest);
    // Tries the rest before taking a byte: "a-b" on "aab" tests it at 0, 1 and 2.
    while (!end && accepts(item, at))
        end = attempt(++at, rest);
    return end;
}

Matcher::End Matcher::matchBalanced(std::size_t at, std::string_view& pattern)
{
    if (pattern.size() < 4)
        luaL_error(m_state, "malformed pattern (missing arguments to '%%b')");
    const char opening = pattern[2];
    const char closing = pattern[3];
    pattern.remove_prefix(4);
    if (!m_subject.substr(at).starts_with(opening))
        return std::nullopt;

    for (int unclosed = 1; ++at < m_subject.size();) {
        spend(1);
        // The closing byte is tested first, so when both bytes are the same, as in a pair of
        // quotes, the second one ends the match.
        if (m_subject[at] != closing)
            unclosed += m_subject[at] == opening ? 1 : 0;
        else if (--unclosed == 0)
            return at + 1;
    }
    return std::nullopt;
}

Matcher::End Matcher::matchFrontier(std::size_t at, std::string_view& pattern)
{
    pattern.remove_prefix(2);
    if (!pattern.starts_with('['))
        luaL_error(m_state, "missing '[' after '%%f' in pattern");
    const std::string_view set = takeItem(pattern);
    // Both edges of the subject count as a zero byte, so "%f[%w]" also matches before a word that
    // starts the subject. The match itself is empty.
    const char before = at > 0 ? m_subject[at - 1] : '\0';
    const char after = at < m_subject.size() ? m_subject[at] : '\0';
    return !isInSet(before, set) && isInSet(after, set) ? End(at) : std::nullopt;
}

Matcher::End Matcher::matchCaptured(std::size_t at, std::string_view& pattern)
{
    // "%1" gives index 0, and "%0" gives -1, which is refused below. So is a capture that is still
    // open, having no end yet.
    const int index = pattern[1] - '1';
    pattern.remove_prefix(2);
    if (index < 0 || index >= m_captureCount || m_captures[index].kind == Capture::Kind::open)
        luaL_error(m_state, "invalid capture index %%%d", index + 1);
    const std::string_view text = textOf(m_captures[index].span);
    // The comparison may read the whole captured text, so its length is paid for up front.
    spend(1 + text.size());
    const bool repeats =
        m_captures[index].kind == Capture::Kind::text && m_subject.substr(at).starts_with(text);
    return repeats ? End(at + text.size()) : std::nullopt;
}

std::string_view Matcher::takeItem(std::string_view& pattern)
{
    std::size_t size = 1;
    if (pattern[0] == '%' && ++size > pattern.size())
        luaL_error(m_state, "malformed pattern (ends with '%%')");
    if (pattern[0] == '[') {
        // A "]" that comes first is a member of the set.
        const std::size_t firstMember = pattern.starts_with("[^") ? 2 : 1;
        size = firstMember;
        while (size < pattern.size() && (size == firstMember || pattern[size] != ']'))
            size += pattern[size] == '%' ? 2 : 1;
        // Counts the closing bracket and catches each way of missing it, including a "%" at the
        // very end that made the loop step past the pattern: "[a%" arrives at 5 with a length of
        // 3.
        if (++size > pattern.size())
            luaL_error(m_state, "malformed pattern (missing ']')");
    }
    spend(size);
    const std::string_view item = pattern.substr(0, size);
    pattern.remove_prefix(size);
    return item;
}

bool Matcher::accepts(std::string_view item, std::size_t at)
{
    // A set may be read through to its end for a single byte, so a test costs the length of its
    // item.
    spend(item.size());
    if (at >= m_subject.size())
        return false;
    if (item.size() == 1)
        return item[0] == '.' || item[0] == m_subject[at];
    return item[0] == '%' ? isInClass(m_subject[at], item[1]) : isInSet(m_subject[at], item);
}

} // namespace qorda::lua
