#include "foundation/module_main.h"

#include "foundation/deployment.h"
#include "foundation/files.h"
#include "foundation/http.h"
#include "foundation/module_aes.h"
#include "foundation/module_debugger.h"
#include "foundation/module_misc.h"
#include "foundation/module_settings.h"
#include "foundation/text.h"
#include "platform/system.h"

namespace qorda::main {
namespace {

QString fingerprint()
{
    const QString computer = QString::fromStdString(platform::computerName());
    const QString user = QString::fromStdString(platform::userName());
    return text::md5(QString(misc::getProcessorName() + '/' + computer + '/' + user).toUtf8());
}

} // namespace

GameDirectory::Snapshot GameDirectory::snapshot() const
{
    const std::scoped_lock lock(m_mutex);
    return m_current;
}

void GameDirectory::set(const QString& path)
{
    const std::scoped_lock lock(m_mutex);
    m_current = {path, m_current.generation + 1};
}

void prepareGlobals()
{
    deployment::load();
    supportUrl = deployment::values().supportUrl;
    // Servers read the " Win", so it stays on every system.
    userAgent = version + " b" + QString::number(buildNumber) + " Win {" + fingerprint() + '}';
}

void initProxy()
{
    http::Proxy proxy;
    if (settings::getInteger("proxy", "enabled") != 0) {
        proxy = {settings::getString("proxy", "server"), settings::getString("proxy", "user"),
                 aes::decryptString(settings::getString("proxy", "password"))};
    }
    if (!proxy.server.isEmpty())
        debugger::add("initProxy() - ", proxy.server, " user:", proxy.user);
    http::setProxy(proxy);
}

void updateDesktopIntegration()
{
    if (settings::getInteger("integration", "register_protocol") != 0)
        misc::registerProtocolHandler("qorda", files::fromPath(platform::executablePath()),
                                      "Velmora Mod Link");
    else
        misc::registerProtocolHandler("qorda", {}, {});
}

} // namespace qorda::main

void qorda::program::end(Outcome outcome) noexcept
{
    // Workers are still running, so the destructors of the objects that they use must not.
    platform::endProcess(static_cast<int>(outcome));
}
