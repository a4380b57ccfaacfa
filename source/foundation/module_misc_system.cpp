#include "foundation/module_debugger.h"
#include "foundation/module_misc.h"
#include "platform/desktop.h"
#include "platform/system.h"

#include <QFontInfo>
#include <QGuiApplication>

namespace qorda::misc {

QString getDefaultFontName()
{
    return QGuiApplication::font().family();
}

int getDefaultFontSize()
{
    return QFontInfo(QGuiApplication::font()).pointSize();
}

QString getOSVersion()
{
    return QString::fromStdString(platform::releaseName());
}

QString getProcessorName()
{
    const std::string name = platform::processorName();
    return name.empty() ? "Unknown CPU" : QString::fromStdString(name);
}

bool registerProtocolHandler(const QString& protocol, const QString& handler, const QString& description)
{
    debugger::add("misc::registerProtocolHandler(", protocol, ", ", handler, ", ", description, ")");
    const platform::Registration result = platform::registerUrlProtocol(
        {protocol.toStdString(), handler.toStdString(), description.toStdString()});

    switch (result) {
    case platform::Registration::done:
        debugger::add("misc::registerProtocolHandler() - Successful");
        break;
    case platform::Registration::fileNotCreated:
        debugger::add("misc::registerProtocolHandler() - Error: could not create file");
        break;
    case platform::Registration::refused:
        debugger::add("misc::registerProtocolHandler() - Error: Could not handle registry keys");
        break;
    }
    return result == platform::Registration::done;
}

} // namespace qorda::misc
