#pragma once

#include <QFlags>
#include <QString>

#include <algorithm>
#include <cmath>
#include <concepts>

namespace qorda::misc {

enum class SortOption { descending = 1, ignoreCase = 2 };
using SortOptions = QFlags<SortOption>;

namespace detail {

/// By UTF-16 code units; only A to Z are folded.
inline bool isLess(const QString& one, const QString& other, bool ignoreCase)
{
    const auto unit = [ignoreCase](QChar character) {
        const bool fold = ignoreCase && character >= u'A' && character <= u'Z';
        return character.unicode() + (fold ? u'a' - u'A' : 0);
    };
    return std::ranges::lexicographical_compare(one, other, {}, unit, unit);
}

bool isLess(std::integral auto one, std::integral auto other, bool /*ignoreCase*/)
{
    return one < other;
}

/// NaN is less than every number.
bool isLess(std::floating_point auto one, std::floating_point auto other, bool /*ignoreCase*/)
{
    return std::isnan(one) ? !std::isnan(other) : one < other;
}

} // namespace detail

/// Sorts the elements `first` to `last` (-1 for the last of all) of a list of pointers, plain or smart, by
/// one field of the records that they point to. Equal elements keep their order.
template <class List, class Record, class Field>
void sortPointerList(List& list, SortOptions options, Field Record::*field, qsizetype first = 0,
                     qsizetype last = -1)
{
    const qsizetype end = last < 0 ? std::ssize(list) : std::min<qsizetype>(last + 1, std::ssize(list));
    if (end <= first)
        return;

    const bool descending = options.testFlag(SortOption::descending);
    const bool ignoreCase = options.testFlag(SortOption::ignoreCase);
    std::stable_sort(list.begin() + first, list.begin() + end, [=](const auto& one, const auto& other) {
        return descending ? detail::isLess((*other).*field, (*one).*field, ignoreCase)
                          : detail::isLess((*one).*field, (*other).*field, ignoreCase);
    });
}

} // namespace qorda::misc
