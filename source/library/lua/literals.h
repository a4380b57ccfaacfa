#pragma once

#include <QString>

#include <string_view>

/// Values as Lua source text. Whatever goes in, the result loads and stays on one line.
namespace qorda::lua {

QString booleanLiteral(bool value);
QString stringLiteral(QStringView text);
/// Keeps a script's own bytes: those that are not UTF-8 become decimal escapes.
QString stringLiteral(std::string_view bytes);
/// The number text of `text::nearestFinite`.
QString numberLiteral(double value);
/// A key in a table constructor: a name as it is, anything else as a string in brackets.
QString keyLiteral(const QString& key);

} // namespace qorda::lua
