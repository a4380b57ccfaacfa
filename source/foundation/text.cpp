#include "foundation/text.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <limits>

namespace qorda::text {
namespace {

constexpr double infinity = std::numeric_limits<double>::infinity();
constexpr QStringView plusInfinity = u"+Infinity";
constexpr QStringView minusInfinity = u"-Infinity";
constexpr QStringView notANumber = u"NaN";

bool isDigit(QChar character)
{
    return character >= u'0' && character <= u'9';
}

} // namespace

qint64 wholeNumber(QStringView text)
{
    text = text.trimmed();
    const bool negative = text.startsWith(u'-');
    if (negative || text.startsWith(u'+'))
        text = text.sliced(1);

    using Limits = std::numeric_limits<qint64>;
    qint64 magnitude = 0;
    for (const QChar character : text) {
        if (!isDigit(character))
            break;
        const int digit = character.unicode() - u'0';
        if (magnitude > (Limits::max() - digit) / 10)
            return negative ? Limits::min() : Limits::max();
        magnitude = magnitude * 10 + digit;
    }
    return negative ? -magnitude : magnitude;
}

double decimalNumber(QStringView text)
{
    text = text.trimmed();
    if (text == plusInfinity)
        return infinity;
    if (text == minusInfinity)
        return -infinity;
    if (text == notANumber)
        return std::numeric_limits<double>::quiet_NaN();

    static const QRegularExpression number(R"(\A[+-]?([0-9]+\.?[0-9]*|\.[0-9]+)([eE][+-]?[0-9]+)?)");
    return number.match(text.toString()).captured().toDouble();
}

QString fromDecimal(double value)
{
    if (std::isnan(value))
        return notANumber.toString();
    if (std::isinf(value))
        return (value > 0 ? plusInfinity : minusInfinity).toString();

    QString digits = QString::number(value, 'f', 10);
    while (digits.endsWith(u'0'))
        digits.chop(1);
    if (digits.endsWith(u'.'))
        digits.chop(1);
    return digits == "-0" ? "0" : digits;
}

double nearestFinite(double value)
{
    constexpr double largest = std::numeric_limits<double>::max();
    return std::isnan(value) ? 0 : std::clamp(value, -largest, largest);
}

QStringView field(QStringView text, QChar separator, int index)
{
    for (const QStringView candidate : text.tokenize(separator)) {
        if (index-- == 0)
            return candidate;
    }
    return {};
}

bool isWebAddress(QStringView text)
{
    const QString start = lowerAscii(text.left(QStringView(u"https://").size()).toString());
    return start.startsWith("http://") || start.startsWith("https://");
}

QString lowerAscii(QString text)
{
    for (QChar& character : text) {
        if (character >= u'A' && character <= u'Z')
            character = character.toLower();
    }
    return text;
}

void appendFolded(std::string& folded, QStringView text)
{
    constexpr char32_t lastOfOneByte = 0x7F;
    constexpr char32_t lastOfTwoBytes = 0x7FF;
    constexpr char32_t lastOfThreeBytes = 0xFFFF;
    constexpr char32_t continuation = 0x80;
    constexpr char32_t sixBits = 0x3F;
    const auto append = [&folded](char32_t code) { folded.push_back(static_cast<char>(code)); };

    for (qsizetype index = 0; index < text.size(); ++index) {
        char32_t code = text[index].unicode();
        if (code <= lastOfOneByte) {
            append(code >= u'A' && code <= u'Z' ? code + (u'a' - u'A') : code);
            continue;
        }
        if (QChar::isSurrogate(code)) {
            const bool isPair =
                QChar::isHighSurrogate(code) && index + 1 < text.size() && text[index + 1].isLowSurrogate();
            if (!isPair) {
                append(u' ');
                continue;
            }
            code = QChar::surrogateToUcs4(text[index].unicode(), text[index + 1].unicode());
            ++index;
        }

        // A few fold into ASCII, such as the Kelvin sign.
        code = QChar::toCaseFolded(code);
        if (code <= lastOfOneByte) {
            append(code);
            continue;
        }
        if (code <= lastOfTwoBytes) {
            append(0xC0 | code >> 6);
        } else if (code <= lastOfThreeBytes) {
            append(0xE0 | code >> 12);
            append(continuation | (code >> 6 & sixBits));
        } else {
            append(0xF0 | code >> 18);
            append(continuation | (code >> 12 & sixBits));
            append(continuation | (code >> 6 & sixBits));
        }
        append(continuation | (code & sixBits));
    }
}

QByteArray utf16LittleEndian(QStringView text)
{
    QByteArray bytes(text.size() * qsizetype{sizeof(char16_t)}, Qt::Uninitialized);
    if (!text.isEmpty())
        qToLittleEndian<char16_t>(text.utf16(), text.size(), bytes.data());
    return bytes;
}

QString md5(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}

} // namespace qorda::text
