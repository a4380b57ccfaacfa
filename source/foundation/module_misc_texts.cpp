#include "foundation/module_debugger.h"
#include "foundation/module_misc.h"

namespace qorda::misc {
namespace {

std::optional<int> hexDigit(QChar character)
{
    const qsizetype value = QStringView(u"0123456789abcdef").indexOf(character.toLower());
    return value < 0 ? std::nullopt : std::optional(static_cast<int>(value));
}

/// Reading stops at the first character that is no digit.
char hexByte(QChar first, QChar second)
{
    const auto high = hexDigit(first);
    const auto low = hexDigit(second);
    return static_cast<char>(high && low ? *high * 16 + *low : high.value_or(0));
}

} // namespace

QString printSize(qint64 bytes)
{
    constexpr std::pair<qint64, const char*> units[] = {
        {1LL << 40, " TIB"},
        {1LL << 30, " GiB"},
        {1LL << 20, " MiB"},
        {1LL << 10, " kiB"},
    };
    for (const auto& [unit, name] : units) {
        if (bytes > unit)
            return QString::number(static_cast<double>(bytes) / static_cast<double>(unit), 'f', 2) + name;
    }
    return QString::number(bytes) + " B";
}

std::optional<QByteArray> HexStrToMem(const QString& text)
{
    debugger::add("misc::HexStrToMem()");
    if (text.isEmpty() || text.size() % 2 != 0)
        return std::nullopt;

    QByteArray memory;
    for (qsizetype index = 0; index < text.size(); index += 2)
        memory += hexByte(text[index], text[index + 1]);
    return memory;
}

QString MemToHexStr(const QByteArray& memory)
{
    return QString::fromLatin1(memory.toHex().toUpper());
}

} // namespace qorda::misc
