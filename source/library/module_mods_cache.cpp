#include "library/module_mods_cache.h"

#include "foundation/files.h"
#include "foundation/json.h"
#include "foundation/module_debugger.h"
#include "foundation/module_misc.h"
#include "platform/system.h"

#include <QDateTime>

#include <mutex>

namespace qorda::json {

using namespace mods;

template <>
inline constexpr auto members<author> = std::tuple{
    Member{"name", &author::name},
    Member{"role", &author::role},
    Member{"text", &author::text},
    // The author's accounts.
    Member{"vlnetId", &author::vlnetId},
    Member{"steamId", &author::steamId},
    Member{"steamProfile", &author::steamProfile},
};

template <>
inline constexpr auto members<dependency> = std::tuple{
    Member{"mod", &dependency::mod},
    Member{"version", &dependency::version},
    Member{"steamId", &dependency::steamId},
    Member{"vlnetId", &dependency::vlnetId},
    Member{"exactMatch", &dependency::exactMatch},
};

template <>
inline constexpr auto members<tableValue> = std::tuple{
    Member{"text", &tableValue::text},
    Member{"value", &tableValue::value},
};

template <>
inline constexpr auto members<modLuaSetting> = std::tuple{
    Member{"key", &modLuaSetting::key},
    Member{"order", &modLuaSetting::order},
    Member{"type", &modLuaSetting::type},
    Member{"name", &modLuaSetting::name},
    Member{"Default", &modLuaSetting::Default},
    Member{"defaultLiteral", &modLuaSetting::defaultLiteral},
    Member{"tableDefaults", &modLuaSetting::tableDefaults},
    Member{"description", &modLuaSetting::description},
    Member{"image", &modLuaSetting::image},
    Member{"min", &modLuaSetting::min},
    Member{"max", &modLuaSetting::max},
    Member{"tableValues", &modLuaSetting::tableValues},
    Member{"multiSelect", &modLuaSetting::multiSelect},
    Member{"im", &modLuaSetting::im},
};

template <>
inline constexpr auto members<backup> = std::tuple{
    Member{"time", &backup::time},
    Member{"filename", &backup::filename},
};

template <>
inline constexpr auto members<aux> = std::tuple{
    Member{"type", &aux::type},
    Member{"isVanilla", &aux::isVanilla},
    Member{"luaDate", &aux::luaDate},
    Member{"luaLanguage", &aux::luaLanguage},
    Member{"installDate", &aux::installDate},
    Member{"repoTimeChanged", &aux::repoTimeChanged},
    Member{"vlnetID", &aux::vlnetID},
    Member{"workshopID", &aux::workshopID},
    Member{"installSource", &aux::installSource},
    Member{"sv", &aux::sv},
    Member{"hidden", &aux::hidden},
    Member{"backup", &aux::backup},
    Member{"luaParseError", &aux::luaParseError},
};

template <>
inline constexpr auto members<mod> = std::tuple{
    Member{"vlm_id", &mod::vlm_id},
    Member{"name", &mod::name},
    Member{"majorVersion", &mod::majorVersion},
    Member{"minorVersion", &mod::minorVersion},
    Member{"version", &mod::version},
    Member{"severityAdd", &mod::severityAdd},
    Member{"severityRemove", &mod::severityRemove},
    Member{"description", &mod::description},
    Member{"authors", &mod::authors},
    Member{"tags", &mod::tags},
    Member{"minGameVersion", &mod::minGameVersion},
    Member{"dependencies", &mod::dependencies},
    Member{"url", &mod::url},
    Member{"settings", &mod::settings},
    Member{"aux", &mod::aux},
};

} // namespace qorda::json

namespace qorda::mods {
namespace {

/// Far above what the records of any real library take. The file is the program's own, but whatever damaged
/// it may have made it large.
constexpr qint64 memoryForTheCache = qint64{256} * 1024 * 1024;

/// Held for a whole save, and before the model's lock.
std::mutex savingMutex;

QString cacheFile(const GameFolder& game)
{
    return game.qorda() + "mods.json";
}

} // namespace

void mergeCache(const GameFolder& game, Model& model)
{
    const QString file = cacheFile(game);
    const qint64 whileReading = json::heapWhileReading(files::size(file).value_or(0));
    if (whileReading > memoryForTheCache) {
        debugger::add("mods::doLoad() - ERROR: mods.json is too large");
        return;
    }
    const auto root = json::parseFile(file).root;
    if (!root)
        return;

    debugger::add("mods::doLoad() - load mods from json file");
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    qint64 spent = 0;
    auto read = json::to<Model>(*root, memoryForTheCache - whileReading, spent);
    if (!read) {
        debugger::add("mods::doLoad() - ERROR: mods.json is too large");
        return;
    }
    Model& cached = *read;
    for (auto [key, record] : cached.asKeyValueRange()) {
        if (key.isEmpty() || record.vlm_id != key) {
            debugger::add("mods::doLoad() - WARNING: drop damaged record {", key, "} of mods.json");
            continue;
        }
        if (record.aux.installDate == 0)
            record.aux.installDate = now;
        model[key] = std::move(record);
    }
    debugger::add("mods::doLoad() - loaded ", cached.size(), " mods from mods.json");
}

bool saveList()
{
    return saveList(GameFolder::inUse());
}

bool saveList(const GameFolder& game)
{
    if (!libraryLoaded.isSet())
        return false;
    if (!game.isSet()) {
        debugger::add("mods::saveList() - gameDirectory$ not defined - do not save list");
        return false;
    }

    // The worker saves after its jobs and the window at the end; an older model must not be the last written.
    const std::scoped_lock saving(savingMutex);
    const std::optional<QList<mod>> records = loadedModsOf(game);
    if (!records)
        return false;

    // Record by record: the tree of a large library took more memory than all else that a load of the
    // repositories meanwhile holds besides its index.
    QByteArray text = json::printMembers(records->size(), [&](qsizetype index) {
        const mod& record = records->at(index);
        return json::NamedValue(record.vlm_id, json::from(record));
    });

    misc::CreateDirectory(game.qorda());
    const bool written = files::replace(cacheFile(game), text);
    if (!written)
        debugger::add("mods::saveList() - ERROR: cannot write {", cacheFile(game), "}");
    // The text would stay with the allocator otherwise, as a load of the repositories that ends meanwhile has
    // given back what it freed already.
    text = {};
    platform::releaseFreedMemory();
    return written;
}

} // namespace qorda::mods
