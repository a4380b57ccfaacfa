#pragma once

#include <QString>

#include <simdjson.h>

#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qorda::json {

/// Goes through JSON text from front to back and builds nothing on the way. Qt's reader makes a tree first,
/// which for a large index takes more time and memory than the records themselves.
///
/// The text must have been found to be JSON (`isJson`). Each function that returns a value passes over
/// exactly one, of whatever kind it is; a value that is not asked for is passed over by the next step of the
/// loop around it.
class Reader {
public:
    /// One with no value, which gives nothing.
    Reader() = default;
    explicit Reader(simdjson::ondemand::value value) : m_value(value) {}

    /// What the records read so far have taken from the heap, as their readers count it with `spend`. Once it
    /// is over the budget, the reader reads nothing more.
    qint64 spent() const { return m_spent; }
    bool isOverBudget() const { return m_spent > m_budget || m_givenUp; }
    void setBudget(qint64 bytes) { m_budget = bytes; }
    void spend(qint64 bytes) { m_spent += bytes; }
    /// For a reader of records that has found them to take more than the budget on its own count.
    void giveUp() { m_givenUp = true; }

    /// Empty for anything but a string.
    QString text();
    /// A string as the document has it, which lasts as long as the document; none for a string with an escape
    /// and for anything but a string.
    std::optional<std::string_view> plainText();
    /// True and false are 1 and 0, and anything else that is no number is 0. A number beyond a double's range
    /// is the nearest that a double holds.
    double decimal();
    /// The same without the fraction, and exact to the last of 64 bits; 0 for a number beyond a double's
    /// range.
    qint64 integer();
    void skip() {}

    /// `readValue` is given each member's name, which lasts until the next. Only an object has members.
    void forEachMember(const auto& readValue)
    {
        simdjson::ondemand::object object;
        if (!m_value || m_value->get_object().get(object))
            return;
        std::string unescaped;
        for (auto member : object) {
            if (isOverBudget())
                return;
            const std::string_view name = nameOf(member, unescaped);
            if (member.value().get(*m_value))
                return;
            readValue(name);
        }
    }

    /// `readValue` is called once for each element. Only an array has elements.
    void forEachElement(const auto& readValue)
    {
        simdjson::ondemand::array array;
        if (m_value && !m_value->get_array().get(array))
            readElements(array, readValue);
    }

    /// The same, with `counted` told first how many elements follow, so that their list can be made as large
    /// as it will be. Counting them takes a pass of its own over the array.
    void forEachElement(const auto& counted, const auto& readValue)
    {
        simdjson::ondemand::array array;
        std::size_t count = 0;
        if (!m_value || m_value->get_array().get(array) || array.count_elements().get(count))
            return;
        counted(count);
        readElements(array, readValue);
    }

    /// The first character of what comes next: '{', '[', '"', 't' for true or false, 'n' for null and '0' for
    /// a number; NUL where there is nothing.
    char peek();

private:
    void readElements(simdjson::ondemand::array& array, const auto& readValue)
    {
        for (auto element : array) {
            if (isOverBudget() || element.get(*m_value))
                return;
            readValue();
        }
    }

    static std::string_view nameOf(simdjson::simdjson_result<simdjson::ondemand::field>& member,
                                   std::string& unescaped);

    std::optional<simdjson::ondemand::value> m_value;
    qint64 m_spent = 0;
    qint64 m_budget = std::numeric_limits<qint64>::max();
    bool m_givenUp = false;
};

/// The longest array among the members of a root object, by where it lies in the text, so that a reader can
/// take its elements in parts, with a parser for each part that is no larger than the part.
struct LongestList {
    std::string name; ///< Of its member, as a reader reads it, with its escapes undone.
    /// Whether no other member of the root has that name, however it is written.
    bool hasUniqueName = false;
    std::uint32_t opening = 0;         ///< Where its "[" is.
    std::uint32_t closing = 0;         ///< Where its "]" is.
    std::vector<std::uint32_t> starts; ///< Where each element begins.
};

/// What `isJson` found.
struct Checked {
    /// Null when the text is JSON.
    const char* error = nullptr;
    /// How many elements its arrays have together.
    qint64 elements = 0;
    /// None for a root that is no object, or whose members hold no array that has elements.
    std::optional<LongestList> longestList;
};

/// Goes through the whole text, and through every value in it, to tell whether it is JSON.
Checked isJson(simdjson::padded_string_view text);

/// Calls `read` with a reader on the root of a text that `isJson` accepted. A root that is neither an object
/// nor an array gives a reader with no value.
void readRoot(simdjson::padded_string_view text, const std::function<void(Reader&)>& read);
/// The same with a parser that is kept for the next text.
void readRoot(simdjson::ondemand::parser& parser, simdjson::padded_string_view text,
              const std::function<void(Reader&)>& read);

} // namespace qorda::json
