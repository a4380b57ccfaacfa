#include "foundation/module_settings.h"

#include "foundation/files.h"
#include "foundation/ini.h"
#include "foundation/module_debugger.h"
#include "foundation/text.h"
#include "platform/system.h"

#include <QFileInfo>

#include <mutex>

namespace qorda::settings {
namespace {

constexpr const char* colourGroup = "color";

/// One number, with red in its lowest byte.
QString stored(const QColor& colour)
{
    return QString::number(colour.red() | colour.green() << 8 | colour.blue() << 16);
}

const QHash<QString, QString> defaults = {
    {"/locale", "en"},
    {"/compareVersion", "1"},
    {"backup/after_install", "0"},
    {"backup/before_update", "1"},
    {"backup/before_uninstall", "0"},
    {"proxy/enabled", "0"},
    {"proxy/server", ""},
    {"proxy/user", ""},
    {"proxy/password", ""},
    {"integration/register_protocol", "1"},
    {"integration/register_context_menu", "1"},
    {"window/x", "-1"},
    {"window/y", "-1"},
    {"window/width", "-1"},
    {"window/height", "-1"},
    {"color/mod_up_to_date", stored({0, 102, 0})},
    {"color/mod_update_available", stored({255, 153, 0})},
    {"color/mod_lua_error", stored({255, 204, 204})},
    {"color/mod_hidden", stored({100, 100, 100})},
    {"pack/author", QString::fromStdString(platform::computerName())},
};

std::mutex settingsMutex;
QString fileName;

} // namespace

void setFilename(const QString& name)
{
    const std::scoped_lock lock(settingsMutex);
    fileName = name;
}

QString filename()
{
    const std::scoped_lock lock(settingsMutex);
    return QFileInfo(fileName).absoluteFilePath();
}

QString getString(const QString& group, const QString& key)
{
    const std::scoped_lock lock(settingsMutex);
    const ini::Document document = ini::Document::load(fileName).value_or(ini::Document());
    return document.value(group, key).value_or(defaults.value(group + '/' + key));
}

qint64 getInteger(const QString& group, const QString& key)
{
    return text::wholeNumber(getString(group, key));
}

QColor getColour(const QString& key)
{
    const qint64 number = getInteger(colourGroup, key);
    const auto channel = [number](int shift) { return static_cast<int>(number >> shift & 0xFF); };
    return {channel(0), channel(8), channel(16)};
}

bool setString(const QString& group, const QString& key, const QString& value)
{
    const std::scoped_lock lock(settingsMutex);
    auto document = files::exists(fileName) ? ini::Document::load(fileName) : ini::Document();
    if (document) {
        document->setValue(group, key, value);
        // The file holds the proxy password.
        if (files::replace(fileName, document->toBytes(), files::FileMode::ownerOnly))
            return true;
    }
    debugger::add("settings::setString() - ERROR: could not store {", group, "/", key, "} in {", fileName,
                  "}");
    return false;
}

bool setInteger(const QString& group, const QString& key, qint64 value)
{
    return setString(group, key, QString::number(value));
}

bool setColour(const QString& key, const QColor& colour)
{
    return setString(colourGroup, key, stored(colour));
}

} // namespace qorda::settings
