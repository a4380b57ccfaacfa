#pragma once

#include <QColor>
#include <QString>

/// The user's settings. Every access goes to the file, under one lock, so any thread sees the last value
/// written. The empty group name is the top level; a key that is not stored has its built-in default.
namespace qorda::settings {

void setFilename(const QString& name);
/// The file as the player finds it.
QString filename();

QString getString(const QString& group, const QString& key);
qint64 getInteger(const QString& group, const QString& key);
/// Colours are the keys of the group "color".
QColor getColour(const QString& key);

/// False, with the file as it was, when it could not be read or replaced.
bool setString(const QString& group, const QString& key, const QString& value);
bool setInteger(const QString& group, const QString& key, qint64 value);
bool setColour(const QString& key, const QColor& colour);

} // namespace qorda::settings
