#pragma once

#include "foundation/layout.h"

#include <QMargins>

/// The attributes of a layout's elements as the values that they stand for.
namespace qorda::layout {

int number(const Node& node, const QString& attribute, int fallback = 0);
/// Whether the attribute is "yes".
bool flag(const Node& node, const QString& attribute);
/// From "left", "right", "center", "top" or "middle" (centred from top to bottom, as wide as there is room).
Qt::Alignment alignment(const Node& node, const QString& attribute, Qt::Alignment fallback = {});
QMargins margins(const Node& node);

/// The text of a language key, "group/key".
QString translated(const QString& key);
/// The translation of the node's `key`, else its `text`.
QString textOf(const Node& node);

} // namespace qorda::layout
