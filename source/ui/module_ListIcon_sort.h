#pragma once

#include "ui/module_ListIcon.h"

namespace qorda::ListIcon {

enum class UmlautMode { spelledOut, plainVowel };

QString replaceUmlauts(QString text, UmlautMode mode);
QString textSortKey(const QString& text, ListFlags flags, UmlautMode mode = UmlautMode::spelledOut);

/// The indexes of the rows in the order that sorting by a column gives them.
std::vector<int> sortedOrder(const std::vector<rowItem>& rows, int column, ListFlags flags,
                             ColumnFlags columnFlags);

} // namespace qorda::ListIcon
