/*
 * Writes booleans, strings, numbers and table keys as Lua source text. Both string overloads put
 * the quotes on and pass each character through the same escaping; the one for bytes first splits
 * its input into well-formed UTF-8 sequences and stray bytes. A key reuses the string literal
 * unless it can stand as a bare name.
 */
#include "library/lua/literals.h"

#include "foundation/text.h"

#include <QRegularExpression>

#include <algorithm>

namespace qorda::lua {
namespace {

// Reserved words look like names, but a table constructor such as {end = 1} does not parse, so
// these keys need brackets.
constexpr QStringView keywords[] = {u"and",   u"break", u"do",       u"else", u"elseif", u"end",
                                    u"false", u"for",   u"function", u"goto", u"if",     u"in",
                                    u"local", u"nil",   u"not",      u"or",   u"repeat", u"return",
                                    u"then",  u"true",  u"until",    u"while"};

bool isName(const QString& text)
{
    // Ends in \z because $ would also accept a name followed by a line break.
    static const QRegularExpression name(R"(\A[A-Za-z_][A-Za-z0-9_]*\z)");
    return name.match(text).hasMatch() && std::ranges::find(keywords, text) == std::end(keywords);
}

void appendDecimalEscape(QString& literal, int code)
{
    // With all three digits, a digit that follows is not taken for one of them.
    literal.append(u'\\');
    // The code must fit in a byte, as Lua rejects decimal escapes above 255. Code 7 gives the
    // digits 0, 0 and 7, so \007.
    for (const int place : {100, 10, 1})
        literal.append(QChar(u'0' + code / place % 10));
}

void appendEscaped(QString& literal, QChar character)
{
    // Sees one UTF-16 unit at a time: the halves of a surrogate pair both reach the last branch
    // and stay next to each other.
    const char16_t code = character.unicode();
    if (code == u'\\' || code == u'"')
        literal.append(u'\\').append(character);
    else if (code == u'\n' || code == u'\r')
        literal.append(u'\\').append(code == u'\n' ? u'n' : u'r');
    else if (code < u' ' || code == u'\x7F')
        appendDecimalEscape(literal, code);
    else
        literal.append(character);
}

// How many bytes the sequence has that a byte begins; 0 for a byte that begins none.
std::size_t lengthAfterLead(unsigned char lead)
{
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF)
        return 2;
    if (lead >= 0xE0 && lead <= 0xEF)
        return 3;
    return lead >= 0xF0 && lead <= 0xF4 ? 4 : 0;
}

// The length of the well-formed UTF-8 sequence at the start of `bytes`; 0 when there is none.
std::size_t validSequenceLength(std::string_view bytes)
{
    const auto byte = [&](std::size_t index) { return static_cast<unsigned char>(bytes[index]); };
    const unsigned char lead = byte(0);
    const std::size_t length = lengthAfterLead(lead);
    if (length < 2)
        return length;
    // A sequence cut off by the end of the text is refused here, before its missing bytes are
    // read.
    if (bytes.size() < length)
        return 0;
    // The second byte also rules out overlong forms, surrogates and code points beyond U+10FFFF.
    const unsigned char lowest = lead == 0xE0 ? 0xA0 : lead == 0xF0 ? 0x90 : 0x80;
    const unsigned char highest = lead == 0xED ? 0x9F : lead == 0xF4 ? 0x8F : 0xBF;
    // ED A0 80 fails here, for instance: it would decode to the surrogate U+D800.
    if (byte(1) < lowest || byte(1) > highest)
        return 0;
    const auto isContinuation = [](char next) { return (static_cast<unsigned char>(next) & 0xC0) == 0x80; };
    // With a length of two the range is empty and the sequence passes, its second byte being
    // checked already.
    return std::all_of(bytes.begin() + 2, bytes.begin() + static_cast<std::ptrdiff_t>(length), isContinuation)
               ? length
               : 0;
}

} // namespace

QString booleanLiteral(bool value)
{
    return value ? "true" : "false";
}

QString stringLiteral(QStringView text)
{
    QString literal(u'"');
    for (const QChar character : text)
        appendEscaped(literal, character);
    return literal + u'"';
}

QString stringLiteral(std::string_view bytes)
{
    QString literal(u'"');
    while (!bytes.empty()) {
        if (const std::size_t length = validSequenceLength(bytes); length > 0) {
            for (const QChar character : QString::fromUtf8(bytes.substr(0, length)))
                appendEscaped(literal, character);
            bytes.remove_prefix(length);
        } else {
            // Only this one byte is given up, and the next round starts right behind it: C3 28
            // becomes \195 followed by a plain parenthesis.
            appendDecimalEscape(literal, static_cast<unsigned char>(bytes.front()));
            bytes.remove_prefix(1);
        }
    }
    return literal + u'"';
}

QString numberLiteral(double value)
{
    return text::fromDecimal(text::nearestFinite(value));
}

QString keyLiteral(const QString& key)
{
    return isName(key) ? key : '[' + stringLiteral(key) + ']';
}

} // namespace qorda::lua
