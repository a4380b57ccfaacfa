#pragma once

class QWidget;

namespace qorda::misc {

enum class ListKind { singleColumn, report };

/// The height of the first row of a list that has one; 0 for other controls.
int getRowHeight(const QWidget& control);

/// Measured once, in lists that are never shown.
int getDefaultRowHeight(ListKind kind);

} // namespace qorda::misc
