#pragma once

#include <QString>
#include <QStringView>

#include <string>
#include <string_view>

/// Numbers and names in texts. Nothing here depends on the system's locale.
namespace qorda::text {

inline constexpr std::string_view utf8Mark = "\xEF\xBB\xBF";

/// The whole number at the start of a text, after any blanks: 0 when there is none, the nearest 64-bit
/// number when it is too large.
qint64 wholeNumber(QStringView text);

/// The decimal number at the start of a text, after any blanks: 0 when there is none. Reads all that
/// `fromDecimal` writes, and exponents.
double decimalNumber(QStringView text);

/// At most ten decimals and no trailing zeros: "3", "0.5", "0.3333333333"; "+Infinity", "-Infinity", "NaN".
QString fromDecimal(double value);

/// The largest number of its sign for an infinity, and 0 for not-a-number.
double nearestFinite(double value);

/// Field `index`, counted from 0, of a text split at `separator`; empty when there are fewer.
QStringView field(QStringView text, QChar separator, int index);

/// Whether the text begins with "http://" or "https://", in any letter case.
bool isWebAddress(QStringView text);

/// The text with A to Z lowered and every other character as it is.
QString lowerAscii(QString text);

/// Appends the text as Qt's comparisons without regard to case see it, as UTF-8: each character folded
/// alone. A lone surrogate becomes a blank. A word without blanks and surrogates, folded so, is found in it
/// exactly where `QString::contains` without regard to case finds the word in the text.
void appendFolded(std::string& folded, QStringView text);

QByteArray utf16LittleEndian(QStringView text);

/// 32 lower-case hexadecimal digits.
QString md5(const QByteArray& bytes);

} // namespace qorda::text
