#pragma once

#include <QString>

#include <string>
#include <string_view>

namespace qorda::json {

/// Goes through JSON text from front to back and builds nothing on the way. Qt's reader makes a tree first,
/// which for a large index takes more time and memory than the records themselves.
///
/// Each function that returns a value passes over exactly one, of whatever kind it is. After the first error
/// the text counts as ended.
class Reader {
public:
    /// The text, in UTF-8, must outlive the reader.
    explicit Reader(std::string_view text) : m_rest(text) {}

    /// Null while all that was read is JSON.
    const char* error() const { return m_error; }
    /// How many elements of arrays have been read or passed over.
    qint64 elements() const { return m_elements; }

    /// Empty for anything but a string.
    QString text();
    /// True and false are 1 and 0, and anything else that is no number is 0.
    double decimal();
    /// The same without the fraction, and exact to the last of 64 bits.
    qint64 integer();
    void skip();
    void expectEnd();

    /// `readValue` is given each member's name and must pass over its value. Only an object has members.
    void forEachMember(const auto& readValue)
    {
        std::string unescaped;
        for (bool more = enter('{', '}'); more; more = goOn('}'))
            readValue(memberName(unescaped));
    }

    /// `readValue` must pass over one value each time. Only an array has elements.
    void forEachElement(const auto& readValue)
    {
        for (bool more = enter('[', ']'); more; more = goOn(']')) {
            ++m_elements;
            readValue();
        }
    }

    /// The first character of what comes next; NUL at the end.
    char peek();

private:
    bool take(char character);
    void fail(const char* error);

    /// These two tell whether there is an entry to be read.
    bool enter(char opening, char closing);
    bool goOn(char closing);

    std::string_view memberName(std::string& unescaped);
    /// What stands between the quotes.
    std::string_view quoted();
    /// A number, true, false or null, as it is written; empty for a value of another kind.
    std::string_view word();

    std::string_view m_rest;
    const char* m_error = nullptr;
    int m_depth = 0;
    qint64 m_elements = 0;
};

} // namespace qorda::json
