#include "foundation/json_reader.h"

#include <QScopeGuard>

#include <algorithm>
#include <charconv>
#include <limits>
#include <utility>

namespace qorda::json {
namespace {

namespace ondemand = simdjson::ondemand;

constexpr int deepestNesting = 1024;
constexpr std::size_t codeUnitDigits = 4;

bool isDigit(char character)
{
    return character >= '0' && character <= '9';
}

bool isBlank(char character)
{
    return character == ' ' || character == '\n' || character == '\r' || character == '\t';
}

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

/// None unless the whole text is such a number.
template <class Number>
std::optional<Number> toNumber(std::string_view text, auto... base)
{
    Number number{};
    const char* const end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, number, base...);
    return error == std::errc() && stop == end ? std::optional(number) : std::nullopt;
}

std::size_t digitsAt(std::string_view text, std::size_t at)
{
    std::size_t end = at;
    while (end < text.size() && isDigit(text[end]))
        ++end;
    return end - at;
}

/// Whether the whole word is a number as JSON writes it: no "+", no leading zero, digits on both sides of
/// the point and after the "e".
bool isNumber(std::string_view word)
{
    std::size_t at = word.starts_with('-') ? 1 : 0;
    const std::size_t whole = digitsAt(word, at);
    if (whole == 0 || (whole > 1 && word[at] == '0'))
        return false;
    at += whole;
    if (at < word.size() && word[at] == '.') {
        const std::size_t fraction = digitsAt(word, at + 1);
        if (fraction == 0)
            return false;
        at += 1 + fraction;
    }
    if (at < word.size() && (word[at] == 'e' || word[at] == 'E')) {
        at += word.substr(at + 1).starts_with('+') || word.substr(at + 1).starts_with('-') ? 2 : 1;
        const std::size_t exponent = digitsAt(word, at);
        if (exponent == 0)
            return false;
        at += exponent;
    }
    return at == word.size();
}

/// For a number that a double cannot hold: whether it is too large rather than too close to 0.
bool isTooLarge(std::string_view number)
{
    constexpr qint64 farEnough = qint64{1} << 40;
    if (number.starts_with('-'))
        number.remove_prefix(1);
    const std::size_t exponentAt = std::min(number.find_first_of("eE"), number.size());
    const std::string_view written = number.substr(exponentAt);
    const bool isNegative = written.find('-') != std::string_view::npos;
    qint64 exponent = 0;
    for (const char digit : written)
        if (isDigit(digit))
            exponent = std::min(exponent * 10 + (digit - '0'), farEnough);

    // The power of ten just above the number as it stands before its exponent.
    const std::string_view digits = number.substr(0, exponentAt);
    const std::size_t point = std::min(digits.find('.'), digits.size());
    const std::size_t first = digits.find_first_not_of("0.");
    const qint64 order = first == std::string_view::npos ? 0
                         : first < point                 ? qint64(point - first)
                                                         : -qint64(first - point - 1);
    return order + (isNegative ? -exponent : exponent) > 0;
}

/// A number as a double: its own value, or where it lies beyond a double's range, the nearest that a double
/// can hold.
struct Decimal {
    double value = 0;
    bool inRange = true;
};

/// None for a word that is no number.
std::optional<Decimal> toDecimal(std::string_view word)
{
    if (word == "true")
        return Decimal{1};
    if (!isNumber(word))
        return std::nullopt;
    double value = 0;
    if (std::from_chars(word.data(), word.data() + word.size(), value).ec == std::errc())
        return Decimal{value};
    const double nearest = isTooLarge(word) ? std::numeric_limits<double>::max() : 0;
    return Decimal{word.starts_with('-') ? -nearest : nearest, false};
}

/// From the digits at the start of `text`, which follow a "\\u".
std::optional<quint16> codeUnit(std::string_view text)
{
    constexpr int hexadecimal = 16;
    if (text.size() < codeUnitDigits)
        return std::nullopt;
    return toNumber<quint16>(text.substr(0, codeUnitDigits), hexadecimal);
}

/// What stands between the quotes of a string from after its first, as it is written; none when it does not
/// end before `end`.
std::optional<std::string_view> contentOf(const char* begin, const char* end)
{
    for (const char* at = begin; at < end; ++at) {
        if (*at == '"')
            return std::string_view(begin, at - begin);
        if (*at == '\\')
            ++at;
    }
    return std::nullopt;
}

/// The text between a string's quotes, straight from the document, when it has no escape; none when it has.
/// The parser's own copy of each string and name would take as much memory again while an index is read.
std::optional<std::string_view> plainContentOf(const char* afterQuote, const char* end)
{
    for (const char* at = afterQuote; at < end; ++at) {
        if (*at == '"')
            return std::string_view(afterQuote, at - afterQuote);
        if (*at == '\\')
            return std::nullopt;
    }
    return std::nullopt;
}

/// Whether the text between a string's quotes holds neither a control character nor an escape that JSON
/// lacks.
bool isSoundString(std::string_view content)
{
    constexpr std::string_view escapable = "\"\\/bfnrtu";
    constexpr unsigned char firstPrintable = 0x20;
    for (std::size_t at = 0; at < content.size(); ++at) {
        if (static_cast<unsigned char>(content[at]) < firstPrintable)
            return false;
        if (content[at] == '\\') {
            const std::string_view escape = content.substr(++at);
            if (escape.empty() || escapable.find(escape.front()) == std::string_view::npos ||
                (escape.front() == 'u' && !codeUnit(escape.substr(1))))
                return false;
        }
    }
    return true;
}

QString fromUtf8(std::string_view bytes)
{
    return QString::fromUtf8(bytes.data(), std::ssize(bytes));
}

/// A code unit of half a pair that stands alone is kept as it is, as other readers keep it.
QString unescape(std::string_view content)
{
    constexpr std::string_view letters = "bfnrt";
    constexpr std::string_view meanings = "\b\f\n\r\t";

    QString text;
    for (std::size_t escape = 0; (escape = content.find('\\')) != std::string_view::npos;) {
        text += fromUtf8(content.substr(0, escape));
        content.remove_prefix(escape + 1);
        // Whatever the check found, an escape cut short ends the text here and not beyond.
        if (content.empty())
            break;
        if (content.starts_with('u')) {
            text += QChar(codeUnit(content.substr(1)).value_or(0));
            content.remove_prefix(std::min(content.size(), 1 + codeUnitDigits));
        } else if (const std::size_t letter = letters.find(content.front());
                   letter != std::string_view::npos) {
            text += QLatin1Char(meanings[letter]);
            content.remove_prefix(1);
        } else if (content.starts_with('\\')) {
            // A quote and a slash stand for themselves as well, but a backslash does not begin the next
            // escape.
            text += u'\\';
            content.remove_prefix(1);
        }
    }
    return text + fromUtf8(content);
}

/// The end of the text that a reader goes through, which no string may pass.
thread_local const char* textEnd = nullptr;

/// A number, true, false or null as it is written.
bool isWord(std::string_view word)
{
    return isNumber(word) || word == "true" || word == "false" || word == "null";
}

class Checker {
public:
    Checked check(simdjson::padded_string_view text)
    {
        m_begin = text.data();
        m_end = text.data() + text.size();
        ondemand::parser parser;
        ondemand::document document;
        if (const auto error = parser.iterate(text).get(document))
            return {simdjson::error_message(error)};
        m_document = &document;
        ondemand::json_type type{};
        if (const auto error = document.type().get(type))
            return {simdjson::error_message(error)};

        if (type == ondemand::json_type::object || type == ondemand::json_type::array) {
            ondemand::value root;
            if (const auto error = document.get_value().get(root))
                return {simdjson::error_message(error)};
            checkValue(root, 0);
            if (!m_error && document.current_location().error() != simdjson::OUT_OF_BOUNDS)
                m_error = "garbage at the end of the document";
        } else {
            const std::string_view whole = trimmed({text.data(), text.size()});
            const bool isString =
                whole.size() > 1 && whole.starts_with('"') &&
                contentOf(whole.data() + 1, whole.data() + whole.size()) == whole.substr(1, whole.size() - 2);
            if (isString ? !isSoundString(whole.substr(1, whole.size() - 2)) : !isWord(whole))
                m_error = "illegal value";
        }
        if (m_error || text.size() > std::numeric_limits<std::uint32_t>::max())
            m_longest.reset();
        return {m_error, m_elements, std::move(m_longest)};
    }

private:
    void checkValue(ondemand::value value, int depth)
    {
        if (depth > deepestNesting) {
            fail("too deeply nested document");
            return;
        }
        ondemand::json_type type{};
        if (fail(value.type().get(type)))
            return;
        // Numbers go by the grammar alone: a double's range is no condition of JSON.
        if (type == ondemand::json_type::object)
            checkObject(value, depth);
        else if (type == ondemand::json_type::array)
            checkArray(value, depth);
        else if (type == ondemand::json_type::string)
            checkString(value);
        else if (!isWord(trimmed(value.raw_json_token())))
            fail("illegal value");
    }

    // The checks of each kind of value are inlined into `checkValue`: as calls of their own they made the
    // check of a large index half as slow again.
    [[gnu::always_inline]] void checkObject(ondemand::value value, int depth)
    {
        ondemand::object object;
        if (fail(value.get_object().get(object)))
            return;
        for (auto member : object) {
            ondemand::raw_json_string name;
            ondemand::value inner;
            if (fail(member.key().get(name)) || !checkString(name.raw()) || fail(member.value().get(inner)))
                return;
            if (depth == 0)
                m_rootNames.push_back(contentOf(name.raw(), m_end).value_or(std::string_view()));
            checkValue(inner, depth + 1);
            if (m_error)
                return;
            if (depth != 0)
                continue;
            if (m_list.starts.size() > (m_longest ? m_longest->starts.size() : 0)) {
                m_list.name = m_rootNames.back();
                m_longest = std::move(m_list);
            }
            m_list = {};
        }
        if (depth == 0 && m_longest)
            m_longest->hasUniqueName = std::ranges::count(m_rootNames, m_longest->name) == 1;
    }

    [[gnu::always_inline]] void checkArray(ondemand::value value, int depth)
    {
        // The members of a root object are at the depth of 1, and the root itself at 0.
        const bool isListInRoot = depth == 1 && !m_rootNames.empty();
        if (isListInRoot)
            m_list.opening = offsetOf(value.raw_json_token().data());
        ondemand::array array;
        if (fail(value.get_array().get(array)))
            return;
        for (auto element : array) {
            ondemand::value inner;
            if (fail(element.get(inner)))
                return;
            ++m_elements;
            if (isListInRoot)
                m_list.starts.push_back(offsetOf(inner.raw_json_token().data()));
            checkValue(inner, depth + 1);
            if (m_error)
                return;
            // Before the step to the next element, the document stands at the comma or the bracket.
            const char* next = nullptr;
            if (isListInRoot && !m_document->current_location().get(next))
                m_list.closing = offsetOf(next);
        }
    }

    std::uint32_t offsetOf(const char* at) const { return static_cast<std::uint32_t>(at - m_begin); }

    [[gnu::always_inline]] void checkString(ondemand::value value)
    {
        // Taken as it is written, which moves the parser past it: a string left behind would be skipped by
        // the next step, which takes a string before a ":" for a name, and would then go through another
        // document than the readers. The library's copy of each string would only take time, and memory as
        // large as the strings.
        ondemand::raw_json_string written;
        if (fail(value.get_raw_json_string().get(written)) || plainContentOf(written.raw(), m_end))
            return;
        checkString(written.raw());
    }

    bool checkString(const char* afterQuote)
    {
        const auto content = contentOf(afterQuote, m_end);
        if (!content)
            fail("unterminated string");
        else if (!isSoundString(*content))
            fail("invalid string");
        return !m_error;
    }

    bool fail(simdjson::error_code error)
    {
        if (error != simdjson::SUCCESS && !m_error)
            m_error = simdjson::error_message(error);
        return m_error != nullptr;
    }

    bool fail(const char* error)
    {
        if (!m_error)
            m_error = error;
        return true;
    }

    const char* m_begin = nullptr;
    const char* m_end = nullptr;
    ondemand::document* m_document = nullptr;
    const char* m_error = nullptr;
    qint64 m_elements = 0;
    std::vector<std::string_view> m_rootNames;
    LongestList m_list; ///< Of the member being checked.
    std::optional<LongestList> m_longest;
};

/// A number, true, false or null as it stands; empty for a value of another kind.
std::string_view wordOf(ondemand::value& value)
{
    ondemand::json_type type{};
    if (value.type().get(type) || type == ondemand::json_type::object || type == ondemand::json_type::array ||
        type == ondemand::json_type::string)
        return {};
    return trimmed(value.raw_json_token());
}

} // namespace

QString Reader::text()
{
    if (!m_value)
        return {};
    const std::string_view written = m_value->raw_json_token();
    std::string_view string;
    if (!written.starts_with('"'))
        return {};
    if (const auto plain = plainContentOf(written.data() + 1, written.data() + written.size()))
        return fromUtf8(*plain);
    if (!m_value->get_string().get(string))
        return fromUtf8(string);
    // What the library refuses and JSON allows: half of a pair of code units.
    return unescape(
        contentOf(written.data() + 1, written.data() + written.size()).value_or(std::string_view()));
}

std::optional<std::string_view> Reader::plainText()
{
    if (!m_value)
        return std::nullopt;
    const std::string_view written = m_value->raw_json_token();
    if (!written.starts_with('"'))
        return std::nullopt;
    return plainContentOf(written.data() + 1, written.data() + written.size());
}

std::string_view Reader::nameOf(simdjson::simdjson_result<ondemand::field>& member, std::string& unescaped)
{
    // The library's own unescaping consumes the name as it is written.
    ondemand::raw_json_string written;
    std::string_view name;
    if (member.key().get(written))
        return name;
    if (const auto plain = plainContentOf(written.raw(), textEnd))
        return *plain;
    if (!member.unescaped_key().get(name))
        return name;
    unescaped = unescape(contentOf(written.raw(), textEnd).value_or(std::string_view())).toStdString();
    return unescaped;
}

double Reader::decimal()
{
    double decimal = 0;
    if (!m_value || !m_value->get_double().get(decimal))
        return decimal;
    return toDecimal(wordOf(*m_value)).value_or(Decimal()).value;
}

qint64 Reader::integer()
{
    constexpr double largestExact = 0x1p63 - 1024;
    int64_t integer = 0;
    if (!m_value || !m_value->get_int64().get(integer))
        return integer;
    const std::string_view written = wordOf(*m_value);
    if (const auto exact = toNumber<qint64>(written))
        return *exact;
    // Beyond a double's range no integer is nearer than any other.
    const Decimal decimal = toDecimal(written).value_or(Decimal());
    return decimal.inRange ? static_cast<qint64>(std::clamp(decimal.value, -largestExact, largestExact)) : 0;
}

char Reader::peek()
{
    ondemand::json_type type{};
    if (!m_value || m_value->type().get(type))
        return '\0';
    switch (type) {
    case ondemand::json_type::object:
        return '{';
    case ondemand::json_type::array:
        return '[';
    case ondemand::json_type::string:
        return '"';
    case ondemand::json_type::boolean:
        return 't';
    case ondemand::json_type::null:
        return 'n';
    default:
        return '0';
    }
}

Checked isJson(simdjson::padded_string_view text)
{
    return Checker().check(text);
}

void readRoot(simdjson::padded_string_view text, const std::function<void(Reader&)>& read)
{
    ondemand::parser parser;
    readRoot(parser, text, read);
}

void readRoot(ondemand::parser& parser, simdjson::padded_string_view text,
              const std::function<void(Reader&)>& read)
{
    const char* const outerEnd = std::exchange(textEnd, text.data() + text.size());
    const auto restore = qScopeGuard([&] { textEnd = outerEnd; });
    ondemand::document document;
    ondemand::value root;
    if (parser.iterate(text).get(document) || document.get_value().get(root)) {
        Reader nothing;
        read(nothing);
        return;
    }
    Reader reader(root);
    read(reader);
}

} // namespace qorda::json
