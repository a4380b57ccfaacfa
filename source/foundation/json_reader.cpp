#include "foundation/json_reader.h"

#include <algorithm>
#include <charconv>
#include <optional>

namespace qorda::json {
namespace {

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

bool endsWord(char character)
{
    return character == ',' || character == '}' || character == ']' || isBlank(character);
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

bool isNumber(std::string_view word)
{
    if (word.starts_with('-'))
        word.remove_prefix(1);
    const bool hasLeadingZero = word.size() > 1 && word[0] == '0' && isDigit(word[1]);
    return !word.empty() && isDigit(word.front()) && !hasLeadingZero &&
           (toNumber<qint64>(word) || toNumber<double>(word));
}

double toDecimal(std::string_view word)
{
    return word == "true" ? 1 : toNumber<double>(word).value_or(0);
}

/// From the digits at the start of `text`, which follow a "\u".
std::optional<quint16> codeUnit(std::string_view text)
{
    constexpr int hexadecimal = 16;
    if (text.size() < codeUnitDigits)
        return std::nullopt;
    return toNumber<quint16>(text.substr(0, codeUnitDigits), hexadecimal);
}

bool hasEscapes(std::string_view quoted)
{
    return quoted.find('\\') != std::string_view::npos;
}

QString fromUtf8(std::string_view bytes)
{
    return QString::fromUtf8(bytes.data(), std::ssize(bytes));
}

QString unescape(std::string_view quoted)
{
    constexpr std::string_view letters = "bfnrt";
    constexpr std::string_view meanings = "\b\f\n\r\t";

    QString text;
    for (std::size_t escape = 0; (escape = quoted.find('\\')) != std::string_view::npos;) {
        text += fromUtf8(quoted.substr(0, escape));
        quoted.remove_prefix(escape + 1);
        if (quoted.starts_with('u')) {
            text += QChar(codeUnit(quoted.substr(1)).value());
            quoted.remove_prefix(1 + codeUnitDigits);
        } else if (const std::size_t letter = letters.find(quoted.front());
                   letter != std::string_view::npos) {
            text += QLatin1Char(meanings[letter]);
            quoted.remove_prefix(1);
        } else if (quoted.starts_with('\\')) {
            // Any other character stands for itself as well, but does not begin the next escape.
            text += u'\\';
            quoted.remove_prefix(1);
        }
    }
    return text + fromUtf8(quoted);
}

} // namespace

QString Reader::text()
{
    if (peek() != '"') {
        skip();
        return {};
    }
    const std::string_view content = quoted();
    if (content.empty())
        return {};
    return hasEscapes(content) ? unescape(content) : fromUtf8(content);
}

double Reader::decimal()
{
    return toDecimal(word());
}

qint64 Reader::integer()
{
    constexpr double largestExact = 0x1p63 - 1024;
    const std::string_view written = word();
    if (const auto exact = toNumber<qint64>(written))
        return *exact;
    return static_cast<qint64>(std::clamp(toDecimal(written), -largestExact, largestExact));
}

void Reader::skip()
{
    switch (peek()) {
    case '{':
        forEachMember([this](std::string_view) { skip(); });
        break;
    case '[':
        forEachElement([this] { skip(); });
        break;
    case '"':
        quoted();
        break;
    default:
        word();
    }
}

void Reader::expectEnd()
{
    peek();
    if (!m_rest.empty())
        fail("garbage at the end of the document");
}

char Reader::peek()
{
    while (!m_rest.empty() && isBlank(m_rest.front()))
        m_rest.remove_prefix(1);
    return m_rest.empty() ? '\0' : m_rest.front();
}

bool Reader::take(char character)
{
    if (peek() != character)
        return false;
    m_rest.remove_prefix(1);
    return true;
}

void Reader::fail(const char* error)
{
    if (!m_error)
        m_error = error;
    m_rest = {};
}

bool Reader::enter(char opening, char closing)
{
    if (!take(opening)) {
        skip();
        return false;
    }
    if (take(closing))
        return false;
    if (++m_depth > deepestNesting)
        fail("too deeply nested document");
    return !m_error;
}

bool Reader::goOn(char closing)
{
    if (take(','))
        return true;
    if (!take(closing))
        fail(closing == '}' ? "unterminated object" : "unterminated array");
    --m_depth;
    return false;
}

std::string_view Reader::memberName(std::string& unescaped)
{
    std::string_view name = quoted();
    if (hasEscapes(name))
        name = unescaped = unescape(name).toStdString();
    if (!take(':'))
        fail("missing name separator");
    return name;
}

std::string_view Reader::quoted()
{
    if (!take('"'))
        fail("missing member name");

    for (std::size_t end = 0; end < m_rest.size(); ++end) {
        if (m_rest[end] == '"') {
            const std::string_view content = m_rest.substr(0, end);
            m_rest.remove_prefix(end + 1);
            return content;
        }
        if (m_rest[end] == '\\' && m_rest.substr(++end).starts_with('u') && !codeUnit(m_rest.substr(end + 1)))
            fail("invalid escape sequence");
    }
    fail("unterminated string");
    return {};
}

std::string_view Reader::word()
{
    if (const char first = peek(); first == '{' || first == '[' || first == '"') {
        skip();
        return {};
    }
    const std::string_view written(m_rest.begin(), std::ranges::find_if(m_rest, endsWord));
    m_rest.remove_prefix(written.size());
    if (isNumber(written) || written == "true" || written == "false" || written == "null")
        return written;
    fail("illegal value");
    return {};
}

} // namespace qorda::json
