/*
 * Keeps one set of deployment values, filled through a table that pairs each key with the member
 * it belongs to. load runs the table over the built-in document and then over an optional file,
 * and the page functions join a loaded site address with a path and a number.
 */
#include "foundation/deployment.h"

#include "foundation/files.h"
#include "foundation/ini.h"

namespace qorda::deployment {
namespace {

constexpr const char* fileName = "deployment.ini";

// A new member of Values needs a row here, or neither document can fill it.
constexpr std::pair<const char*, QString Values::*> keys[] = {
    // Our own servers.
    {"homeServer", &Values::homeServer},
    {"supportUrl", &Values::supportUrl},
    {"cipherKey", &Values::cipherKey},
    // The sites that have pages about mods.
    {"communitySite", &Values::communitySite},
    {"communityName", &Values::communityName},
    {"steamCommunity", &Values::steamCommunity},
    // The game in the stores.
    {"steamAppId", &Values::steamAppId},
    {"secondStore", &Values::secondStore},
    {"secondStoreProductId", &Values::secondStoreProductId},
};

Values loaded;

void take(const ini::Document& document)
{
    // A key that the document lacks keeps its earlier value: overrides that hold only "supportUrl"
    // leave the other eight as built in.
    for (const auto& [key, field] : keys)
        loaded.*field = document.value("", key).value_or(loaded.*field);
}

} // namespace

void load()
{
    take(ini::Document(files::builtIn(fileName)));
    if (const auto overrides = ini::Document::load(fileName))
        take(*overrides);
}

const Values& values()
{
    return loaded;
}

QString communityEntryPage(qint64 entry)
{
    // The path brings its own leading slash, so the site is configured without one at its end.
    return loaded.communitySite + "/filebase/index.php/Entry/" + QString::number(entry);
}

QString communityUserPage(qint64 user)
{
    return loaded.communitySite + "/index.php/User/" + QString::number(user);
}

QString workshopItemPage(qint64 item)
{
    return loaded.steamCommunity + "/sharedfiles/filedetails/?id=" + QString::number(item);
}

} // namespace qorda::deployment
