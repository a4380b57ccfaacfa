#include "library/lua/literals.h"

#include "foundation/text.h"

#include <QRegularExpression>

#include <algorithm>

namespace qorda::lua {
namespace {

constexpr QStringView keywords[] = {u"and",   u"break", u"do",       u"else", u"elseif", u"end",
                                    u"false", u"for",   u"function", u"goto", u"if",     u"in",
                                    u"local", u"nil",   u"not",      u"or",   u"repeat", u"return",
                                    u"then",  u"true",  u"until",    u"while"};

bool isName(const QString& text)
{
    static const QRegularExpression name(R"(\A[A-Za-z_][A-Za-z0-9_]*\z)");
    return name.match(text).hasMatch() && std::ranges::find(keywords, text) == std::end(keywords);
}

} // namespace

QString booleanLiteral(bool value)
{
    return value ? "true" : "false";
}

QString stringLiteral(QStringView text)
{
    QString literal(u'"');
    for (const QChar character : text) {
        const char16_t code = character.unicode();
        if (code == u'\\' || code == u'"') {
            literal.append(u'\\').append(character);
        } else if (code == u'\n' || code == u'\r') {
            literal.append(u'\\').append(code == u'\n' ? u'n' : u'r');
        } else if (code < u' ' || code == u'\x7F') {
            // With all three digits, a digit that follows is not taken for one of them.
            literal.append(u'\\');
            for (const int place : {100, 10, 1})
                literal.append(QChar(u'0' + code / place % 10));
        } else {
            literal.append(character);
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
