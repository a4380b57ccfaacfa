#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

namespace qorda::luaParser {

/// What "settings.lua" holds for one setting.
struct settingValue {
    QString value;      ///< Of anything but a table. A boolean is "1" or "0".
    QStringList values; ///< The Lua literals of a table's values.
    QString literal;    ///< Of a text whose bytes are not UTF-8: the Lua literal that keeps them.

    bool operator==(const settingValue&) const = default;
};

using SettingValues = QHash<QString, settingValue>;

/// Runs the "settings.lua" of a mod's folder, confined, and returns its values by their keys. An empty
/// language is that of the user interface. Without the file there are no values, nor after a failure, which
/// is logged. May run on any thread.
SettingValues parseModSettings(const QString& folder, const QString& language = {});

} // namespace qorda::luaParser
