#include "ui/module_ListIcon_sort.h"

#include "foundation/text.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace qorda::ListIcon {
namespace {

/// "$" begins a hexadecimal number and "%" a binary one.
qint64 integerKey(const QString& cell)
{
    static const QRegularExpression hexadecimal(R"(\A\s*(-?)\$([[:xdigit:]]+))");
    static const QRegularExpression binary(R"(\A\s*(-?)%([01]+))");
    for (const auto& [pattern, base] : {std::pair(&hexadecimal, 16), std::pair(&binary, 2)}) {
        if (const QRegularExpressionMatch match = pattern->match(cell); match.hasMatch())
            return QString(match.captured(1) + match.captured(2)).toLongLong(nullptr, base);
    }
    return text::wholeNumber(cell);
}

double decimalKey(QString cell)
{
    const double value = text::decimalNumber(cell.replace(u',', u'.'));
    return std::isnan(value) ? 0 : value;
}

QString folded(const QString& text, ListFlags flags)
{
    return flags.testFlag(ListFlag::caseSensitive) ? text : text.toLower();
}

std::vector<int> orderBy(const std::vector<rowItem>& rows, ListFlags flags, const auto& keyOf)
{
    std::vector<decltype(keyOf(rows.front()))> keys;
    keys.reserve(rows.size());
    std::ranges::transform(rows, std::back_inserter(keys), keyOf);

    std::vector<int> order(rows.size());
    std::iota(order.begin(), order.end(), 0);
    const bool descending = flags.testFlag(ListFlag::descending);
    std::ranges::stable_sort(order, [&](int one, int other) {
        return descending ? keys[other] < keys[one] : keys[one] < keys[other];
    });
    return order;
}

} // namespace

QString replaceUmlauts(QString text, UmlautMode mode)
{
    constexpr std::pair<char16_t, const char*> umlauts[] = {
        {u'Ä', "Ae"}, {u'Ö', "Oe"}, {u'Ü', "Ue"}, {u'ä', "ae"}, {u'ö', "oe"}, {u'ü', "ue"},
    };
    for (const auto& [umlaut, spelling] : umlauts)
        text.replace(umlaut, QLatin1String(spelling, mode == UmlautMode::spelledOut ? 2 : 1));
    return text.replace(u'ß', QLatin1String("ss"));
}

QString textSortKey(const QString& text, ListFlags flags, UmlautMode mode)
{
    // Most texts have none of them, and one look for all saves one for each.
    constexpr char16_t firstUmlaut = u'Ä';
    const bool mayHaveUmlauts =
        std::ranges::any_of(text, [](QChar unit) { return unit.unicode() >= firstUmlaut; });
    return folded(mayHaveUmlauts ? replaceUmlauts(text, mode) : text, flags);
}

std::vector<int> sortedOrder(const std::vector<rowItem>& rows, int column, ListFlags flags,
                             ColumnFlags columnFlags)
{
    if (flags.testFlag(ListFlag::byPosition))
        return orderBy(rows, flags, [](const rowItem& row) { return row.position; });
    if (columnFlags.testFlag(ColumnFlag::integer))
        return orderBy(rows, flags, [=](const rowItem& row) { return integerKey(row.cells.value(column)); });
    if (columnFlags.testFlag(ColumnFlag::decimal))
        return orderBy(rows, flags, [=](const rowItem& row) { return decimalKey(row.cells.value(column)); });
    if (columnFlags.testFlag(ColumnFlag::sortTexts) || flags.testFlag(ListFlag::sortTexts))
        return orderBy(rows, flags, [=](const rowItem& row) { return folded(row.sortText, flags); });
    return orderBy(rows, flags,
                   [=](const rowItem& row) { return textSortKey(row.cells.value(column), flags); });
}

} // namespace qorda::ListIcon
