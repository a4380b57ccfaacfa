/*
 * Converts a mod's settings between the literals and texts of its Lua files and the `Value` that
 * is shown and edited, and writes them back as "settings.lua". Stored values and declared defaults
 * take the same path through `initialValue`; `literalOf` is the way back. Choices are held as
 * indices into `tableValues`, not as literals. The lists of settings and values belong together by
 * position, so both must keep the same order and length.
 */
#include "library/lua/module_modSettings_values.h"

#include "foundation/files.h"
#include "foundation/module_debugger.h"
#include "foundation/module_images.h"
#include "foundation/module_misc.h"
#include "foundation/text.h"
#include "library/lua/literals.h"
#include "library/lua/module_luaParser.h"

#include <QSet>

#include <algorithm>
#include <cmath>

namespace qorda::modSettings {
namespace {

using mods::modLuaSetting;

constexpr QSize pictureBox(55, 20);

// The result follows the order of the declared choices, and literals that match none are left out:
// with choices a, b, c, the stored values c, x, a give 0 and 2.
QList<qsizetype> choicesAmong(const modLuaSetting& setting, const QStringList& literals)
{
    const QSet<QString> wanted(literals.begin(), literals.end());
    QList<qsizetype> selected;
    for (qsizetype index = 0; index < setting.tableValues.size(); ++index) {
        if (wanted.contains(setting.tableValues[index].value))
            selected.append(index);
    }
    return selected;
}

double nearestInRange(const modLuaSetting& setting, double number)
{
    // A mod may declare a minimum above its maximum, which `std::clamp` does not allow.
    return std::isnan(number) || number > setting.max ? setting.max : std::max(number, setting.min);
}

luaParser::settingValue declaredDefault(const modLuaSetting& setting)
{
    return {.value = setting.Default, .values = setting.tableDefaults, .literal = setting.defaultLiteral};
}

Value initialValue(const modLuaSetting& setting, const luaParser::settingValue& stored)
{
    if (setting.type == "boolean")
        return {.ticked = text::wholeNumber(stored.value) != 0};
    if (setting.type == "table") {
        // Where one choice is allowed but 0 and 2 are stored, only 2 is kept. `last(1)` needs a
        // list that is not empty, hence the check before it.
        const QList<qsizetype> selected = choicesAmong(setting, stored.values);
        return {.selected = setting.multiSelect || selected.isEmpty() ? selected : selected.last(1)};
    }
    if (setting.type == "number") {
        if (const double number = text::decimalNumber(stored.value);
            number > setting.max || number < setting.min)
            return {.text = text::fromDecimal(nearestInRange(setting, number))};
    }
    return {.text = stored.value, .literal = setting.type == "string" ? stored.literal : QString()};
}

QString literalOf(const modLuaSetting& setting, const Value& value)
{
    if (setting.type == "boolean")
        return lua::booleanLiteral(value.ticked);
    if (setting.type == "number")
        return lua::numberLiteral(nearestInRange(setting, text::decimalNumber(value.text)));
    if (setting.type != "table")
        return value.literal.isEmpty() ? lua::stringLiteral(value.text) : value.literal;

    // Lua allows a comma after the last value, so a list of several choices may end in one. A
    // single choice gets no separator, so `selected` may then hold one index at most.
    QString choices;
    for (const qsizetype index : value.selected)
        choices += setting.tableValues.at(index).value + (setting.multiSelect ? ", " : "");
    return '{' + choices + '}';
}

// The file that `name` leads to from `folder`, with every link resolved; none when that lies elsewhere.
std::optional<QString> resolveInside(const QString& folder, QString name)
{
    std::error_code error;
    const platform::Path root = std::filesystem::canonical(files::toPath(folder), error);
    if (error)
        return std::nullopt;
    const platform::Path file =
        std::filesystem::canonical(files::toPath(misc::path(folder) + name.replace(u'\\', u'/')), error);
    // Paths are compared by component, so for the root /mods/a the file /mods/ab/x.png lies
    // outside, as does /mods/b/x.png reached through "..". A file that does not exist has already
    // set `error`.
    if (error || std::ranges::mismatch(root, file).in1 != root.end())
        return std::nullopt;
    return files::fromPath(file);
}

} // namespace

// A key in the file wins over the default even when its kind does not fit: a plain value stored
// for a table setting selects nothing.
QList<Value> initialValues(const QString& folder, const QList<modLuaSetting>& settings)
{
    const luaParser::SettingValues stored = luaParser::parseModSettings(folder);
    QList<Value> values;
    for (const modLuaSetting& setting : settings)
        values.append(initialValue(setting, stored.value(setting.key, declaredDefault(setting))));
    return values;
}

Value defaultValue(const modLuaSetting& setting, const Value& current)
{
    if (setting.type == "number")
        return {.text = text::fromDecimal(text::decimalNumber(setting.Default))};
    if (setting.type != "table" || setting.multiSelect)
        return initialValue(setting, declaredDefault(setting));
    const QList<qsizetype> selected = choicesAmong(setting, setting.tableDefaults);
    return selected.isEmpty() ? current : Value{.selected = selected.first(1)};
}

// Equal text counts as unedited, so the literal with the original bytes is carried over; kept
// after an edit, it would be written in place of the new text.
Value keepingBytes(const Value& put, Value shown)
{
    if (shown.text == put.text)
        shown.literal = put.literal;
    return shown;
}

// Unforced, text whose number survives the range unchanged is returned as typed; with a maximum of
// 10, "12" becomes "10" either way.
QString validateNumber(const modLuaSetting& setting, const QString& typed, Force force)
{
    const double number = text::decimalNumber(typed);
    const QString valid = text::fromDecimal(nearestInRange(setting, number));
    return force == Force::no && text::decimalNumber(valid) == number ? typed : valid;
}

QImage loadPicture(const QString& folder, const modLuaSetting& setting)
{
    const auto file = setting.image.isEmpty() ? std::nullopt : resolveInside(folder, setting.image);
    const QImage picture = file ? images::load(*file) : QImage();
    return images::scaled(picture, images::fittingFactor(picture, pictureBox));
}

// The file is written anew as a whole, so stored keys without a definition in `settings` are gone
// afterwards.
bool writeSettingsLua(const QString& folder, const QList<modLuaSetting>& settings, const QList<Value>& values)
{
    QString content = "return {\r\n";
    for (qsizetype index = 0; index < settings.size(); ++index) {
        const modLuaSetting& setting = settings[index];
        content +=
            "  " + lua::keyLiteral(setting.key) + " = " + literalOf(setting, values.at(index)) + ",\r\n";
    }
    content += "}\r\n";

    const QString file = misc::path(folder) + "settings.lua";
    if (files::isFolder(folder) && files::replace(file, content.toUtf8()))
        return true;
    debugger::add("modSettings::save() - ERROR: could not create ", file);
    return false;
}

} // namespace qorda::modSettings
