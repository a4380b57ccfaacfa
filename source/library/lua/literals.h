#pragma once

#include <QString>

/// Values as Lua source text. Whatever goes in, the result loads and stays on one line.
namespace qorda::lua {

QString booleanLiteral(bool value);
QString stringLiteral(QStringView text);
/// The number text of `nearestFinite`.
QString numberLiteral(double value);
/// A key in a table constructor: a name as it is, anything else as a string in brackets.
QString keyLiteral(const QString& key);

/// The largest number of its sign for an infinity, and 0 for not-a-number.
double nearestFinite(double value);

} // namespace qorda::lua
