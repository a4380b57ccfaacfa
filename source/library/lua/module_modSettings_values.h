#pragma once

#include "library/module_mods.h"

#include <QImage>
#include <QList>
#include <QString>

/// What the mod settings window does with the values of a mod's settings, without its widgets.
namespace qorda::modSettings {

/// The state of one setting's control. Only the member for the setting's type has a meaning.
struct Value {
    /// Of a "boolean".
    bool ticked = false;
    /// Of a "string" or a "number".
    QString text;
    /// Of a "string" whose bytes `text` does not keep: the Lua literal that does, while the text is as it
    /// came.
    QString literal;
    /// Of a "table": rising indexes into `tableValues`; at most one without `multiSelect`.
    QList<qsizetype> selected;

    bool operator==(const Value&) const = default;
};

/// What the window opens with, one value for each setting: that of the folder's "settings.lua", else the
/// default.
QList<Value> initialValues(const QString& folder, const QList<mods::modLuaSetting>& settings);

/// What the default button makes of `current`. A number is not brought into its range, and a single choice
/// stays when none of the choices is a default.
Value defaultValue(const mods::modLuaSetting& setting, const Value& current);

/// What a control that was given `put` shows now, `shown`, with the bytes of `put` while its text is the
/// same.
Value keepingBytes(const Value& put, Value shown);

enum class Force { no, yes };

/// The text that a number field has to show in place of `typed`: the nearest number in the setting's range.
/// Unless forced, a text that already has that value stays as it was typed.
QString validateNumber(const mods::modLuaSetting& setting, const QString& typed, Force force);

/// The setting's picture at the size of a row; a null image when it has none, or the file is not really
/// inside `folder`.
QImage loadPicture(const QString& folder, const mods::modLuaSetting& setting);

/// Replaces the folder's "settings.lua"; `values` has one value for each setting. False, with a log line and
/// the old file in place, when that fails. A folder that is gone is not created again.
[[nodiscard]] bool writeSettingsLua(const QString& folder, const QList<mods::modLuaSetting>& settings,
                                    const QList<Value>& values);

} // namespace qorda::modSettings
