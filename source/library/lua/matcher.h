#pragma once

#include "library/lua/api.h"

#include <array>
#include <optional>

namespace qorda::lua {

/// Matches Lua's patterns within the state's `Budget`; Lua's own matcher cannot be interrupted, and a short
/// pattern keeps it busy for years. Raises the usual errors for a malformed pattern.
class Matcher {
public:
    struct Span {
        std::size_t begin;
        std::size_t end;
    };

    /// What a "^" at the start of the pattern means.
    enum class Caret { anchors, isLiteral };

    /// The two texts must outlive the matcher.
    Matcher(lua_State* state, std::string_view subject, std::string_view pattern,
            Caret caret = Caret::anchors);

    /// The first match that begins at `from` or later.
    std::optional<Span> find(std::size_t from);
    /// The match that follows another.
    std::optional<Span> next(std::size_t previousEnd);

    bool hasCaptures() const { return m_captureCount > 0; }
    /// Of the latest match. Without captures, the whole match stands for the first.
    void pushCapture(int index, Span match) const;
    int pushCaptures(Span match) const;

    /// Accounts for work, in bytes looked at.
    void spend(std::size_t steps);

private:
    /// Where a match ends in the subject; none when there is no match.
    using End = std::optional<std::size_t>;

    struct Capture {
        enum class Kind { open, text, position } kind;
        Span span;
    };

    End attempt(std::size_t at, std::string_view pattern);
    End matchItems(std::size_t at, std::string_view pattern);
    End openCapture(std::size_t at, std::string_view rest);
    End closeCapture(std::size_t at, std::string_view rest);
    End matchLongest(std::size_t at, std::string_view item, std::string_view rest);
    End matchShortest(std::size_t at, std::string_view item, std::string_view rest);

    // These take their item off the pattern.
    End matchBalanced(std::size_t at, std::string_view& pattern);
    End matchFrontier(std::size_t at, std::string_view& pattern);
    End matchCaptured(std::size_t at, std::string_view& pattern);
    std::string_view takeItem(std::string_view& pattern);

    bool accepts(std::string_view item, std::size_t at);
    std::string_view textOf(Span span) const { return m_subject.substr(span.begin, span.end - span.begin); }

    lua_State* m_state;
    std::string_view m_subject;
    std::string_view m_pattern;
    bool m_anchored;
    std::array<Capture, 32> m_captures;
    int m_captureCount = 0;
    int m_depth = 0;
    std::size_t m_uncheckedSteps = 0;
};

} // namespace qorda::lua
