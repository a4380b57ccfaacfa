/*
 * Fetches authors' pictures on a thread per request, looking in a cache that lasts for the run
 * before it asks the server. A picture travels back to the window thread as a posted call; without
 * one, `show` is never called.
 */
#include "online/module_modInformation_avatars.h"

#include "foundation/deployment.h"
#include "foundation/http.h"
#include "foundation/module_images.h"
#include "foundation/threads.h"
#include "foundation/window_requests.h"

#include <mutex>

namespace qorda::modInformation {
namespace {

const QString browserAgent = "Mozilla/5.0 Gecko/41.0 Firefox/41.0";

std::mutex avatarMutex;
/// By address. A null image records an answer that was no picture.
QHash<QString, QImage> avatarCache;

QImage avatarThread(const QString& address)
{
    // The lock ends with this statement, so that a slow download does not hold up other lookups.
    if (const std::scoped_lock lock(avatarMutex); avatarCache.contains(address))
        return avatarCache.value(address);

    const QByteArray answer = http::get({address, browserAgent}).body;
    // Not cached, unlike an answer that cannot be decoded, so a later request asks again.
    if (answer.isEmpty())
        return {};

    QImage fitted = images::shrunk(images::decode(answer), avatarSize);
    const std::scoped_lock lock(avatarMutex);
    avatarCache.insert(address, fitted);
    return fitted;
}

} // namespace

void requestAvatar(const mods::author& author, std::function<void(const QImage&)> show)
{
    if (author.vlnetId == 0 && author.steamId == 0)
        return;

    // Also the cache key, so the same pair of ids finds the same picture.
    const QString address = deployment::values().homeServer +
                            "/repository/avatar/?vlnetId=" + QString::number(author.vlnetId) +
                            "&steamId=" + QString::number(author.steamId);
    threads::start([address, show = std::move(show)] {
        if (const QImage picture = avatarThread(address); !picture.isNull())
            windowThread::post([show, picture] { show(picture); });
    });
}

} // namespace qorda::modInformation
