#include "foundation/module_registry.h"

#include "foundation/deployment.h"
#include "foundation/files.h"

namespace qorda::registry {

QString readString(Root root, const QString& key, const QString& value)
{
    return QString::fromStdString(platform::readRegistryString(root, key.toStdString(), value.toStdString()));
}

QString findGameFolder()
{
    const deployment::Values& deployed = deployment::values();
    const QString steamEntry =
        R"(Microsoft\Windows\CurrentVersion\Uninstall\Steam App )" + deployed.steamAppId;
    const QString storeEntry = deployed.secondStore + R"(\Games\)" + deployed.secondStoreProductId;
    const std::pair<QString, QString> places[] = {
        {R"(SOFTWARE\)" + steamEntry, "InstallLocation"},
        {R"(SOFTWARE\Wow6432Node\)" + steamEntry, "InstallLocation"},
        {R"(SOFTWARE\)" + storeEntry, "PATH"},
        {R"(SOFTWARE\WOW6432Node\)" + storeEntry, "PATH"},
    };

    for (const auto& [key, value] : places) {
        if (QString folder = readString(Root::localMachine, key, value); files::isFolder(folder))
            return folder;
    }
    return {};
}

} // namespace qorda::registry
