#include "ui/module_ListIcon_sort.h"

#include "foundation/text.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <string_view>

namespace qorda::ListIcon {
namespace {

/// Each spelled out; the first letter alone is the plain vowel.
constexpr std::pair<char16_t, const char*> umlauts[] = {
    {u'Ä', "Ae"}, {u'Ö', "Oe"}, {u'Ü', "Ue"}, {u'ä', "ae"}, {u'ö', "oe"}, {u'ü', "ue"},
};
constexpr char16_t sharpS = u'ß';
constexpr const char* sharpSSpelling = "ss";

/// Of an umlaut or the sharp s, in full; null for any other unit.
const char* spellingOf(char16_t unit)
{
    if (unit == sharpS)
        return sharpSSpelling;
    const auto* found = std::ranges::find(umlauts, unit, &std::pair<char16_t, const char*>::first);
    return found == std::end(umlauts) ? nullptr : found->second;
}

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

/// The sort keys of texts in one buffer: most texts are ASCII but for umlauts, whose key is made here without
/// a string of its own, and the others take `textSortKey`'s way.
class TextKeys {
    /// A key compares as QString does, by its UTF-16 units. Its first units, as one number, decide most
    /// comparisons without reading the text.
    struct Entry {
        static constexpr std::size_t packedUnits = 4;

        std::uint64_t head;
        std::u16string_view key;
        int row;

        static Entry of(std::u16string_view key, int row)
        {
            std::uint64_t head = 0;
            for (std::size_t index = 0; index < packedUnits; ++index)
                head = (head << 16U) | (index < key.size() ? key[index] : 0U);
            return {head, key, row};
        }

        bool isBefore(const Entry& other) const
        {
            return head != other.head ? head < other.head : key < other.key;
        }
    };

public:
    explicit TextKeys(std::size_t count) { m_spans.reserve(count); }

    void add(const QString& text, ListFlags flags, bool replacesUmlauts)
    {
        const auto start = static_cast<qsizetype>(m_units.size());
        const bool plain = std::ranges::all_of(text, [&](QChar unit) {
            return unit.unicode() < 0x80 || (replacesUmlauts && spellingOf(unit.unicode()));
        });
        if (plain) {
            const bool lowers = !flags.testFlag(ListFlag::caseSensitive);
            const auto append = [&](char16_t code) {
                m_units.push_back(lowers && code >= u'A' && code <= u'Z'
                                      ? static_cast<char16_t>(code + (u'a' - u'A'))
                                      : code);
            };
            for (const QChar unit : text) {
                if (const char* spelling = spellingOf(unit.unicode()))
                    std::ranges::for_each(std::string_view(spelling), append);
                else
                    append(unit.unicode());
            }
        } else {
            const QString key = replacesUmlauts ? textSortKey(text, flags) : folded(text, flags);
            m_units.insert(m_units.end(), key.utf16(), key.utf16() + key.size());
        }
        m_spans.emplace_back(start, static_cast<qsizetype>(m_units.size()) - start);
    }

    /// Stable: rows of equal keys keep their order, in either direction.
    std::vector<int> order(ListFlags flags) const
    {
        std::vector<Entry> entries;
        entries.reserve(m_spans.size());
        for (int row = 0; const auto& [start, length] : m_spans)
            entries.push_back(Entry::of(std::u16string_view(m_units.data() + start, length), row++));

        const bool descending = flags.testFlag(ListFlag::descending);
        std::ranges::stable_sort(entries, [&](const Entry& one, const Entry& other) {
            return descending ? other.isBefore(one) : one.isBefore(other);
        });
        std::vector<int> rows;
        rows.reserve(entries.size());
        std::ranges::transform(entries, std::back_inserter(rows), &Entry::row);
        return rows;
    }

private:
    std::vector<char16_t> m_units;
    std::vector<std::pair<qsizetype, qsizetype>> m_spans; ///< Of each row's key in `m_units`.
};

std::vector<int> orderByText(const std::vector<rowItem>& rows, ListFlags flags, bool replacesUmlauts,
                             const auto& textOf)
{
    // The texts lie all over the heap, and waiting for them is most of the work: each is asked for a few rows
    // ahead, where it is known, and its letters then where it has come.
    constexpr std::size_t ahead = 8;
    TextKeys keys(rows.size());
    for (std::size_t index = 0; index < rows.size(); ++index) {
        if (index + ahead < rows.size())
            __builtin_prefetch(&textOf(rows[index + ahead]));
        if (index + ahead / 2 < rows.size())
            __builtin_prefetch(textOf(rows[index + ahead / 2]).constData());
        keys.add(textOf(rows[index]), flags, replacesUmlauts);
    }
    return keys.order(flags);
}

} // namespace

QString replaceUmlauts(QString text, UmlautMode mode)
{
    for (const auto& [umlaut, spelling] : umlauts)
        text.replace(umlaut, QLatin1String(spelling, mode == UmlautMode::spelledOut ? 2 : 1));
    return text.replace(sharpS, QLatin1String(sharpSSpelling));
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
        return orderByText(rows, flags, false,
                           [](const rowItem& row) -> const QString& { return row.sortText; });
    static const QString noCell;
    return orderByText(rows, flags, true, [=](const rowItem& row) -> const QString& {
        return column >= 0 && column < row.cells.size() ? row.cells.at(column) : noCell;
    });
}

} // namespace qorda::ListIcon
