#include "foundation/json_reader.h"

#include <algorithm>
#include <charconv>
#include <limits>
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
    return toDecimal(word()).value_or(Decimal()).value;
}

qint64 Reader::integer()
{
    constexpr double largestExact = 0x1p63 - 1024;
    const std::string_view written = word();
    if (const auto exact = toNumber<qint64>(written))
        return *exact;
    // Beyond a double's range no integer is nearer than any other.
    const Decimal decimal = toDecimal(written).value_or(Decimal());
    return decimal.inRange ? static_cast<qint64>(std::clamp(decimal.value, -largestExact, largestExact)) : 0;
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
    constexpr std::string_view escapable = "\"\\/bfnrtu";
    constexpr unsigned char firstPrintable = 0x20;
    if (!take('"'))
        fail("missing member name");

    for (std::size_t end = 0; end < m_rest.size(); ++end) {
        const char character = m_rest[end];
        if (character == '"') {
            const std::string_view content = m_rest.substr(0, end);
            m_rest.remove_prefix(end + 1);
            return content;
        }
        if (static_cast<unsigned char>(character) < firstPrintable)
            fail("unescaped control character in a string");
        else if (character == '\\') {
            const std::string_view escape = m_rest.substr(++end);
            if (escape.empty() || escapable.find(escape.front()) == std::string_view::npos ||
                (escape.front() == 'u' && !codeUnit(escape.substr(1))))
                fail("invalid escape sequence");
        }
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
