#include "library/module_mods_cache.h"

#include "foundation/files.h"
#include "foundation/json.h"
#include "foundation/module_debugger.h"
#include "foundation/module_misc.h"
#include "platform/system.h"

#include <QDateTime>
#include <QSet>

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

/// What reading the cache may take. The program writes about 5 KB for a mod with a description of 4 KB, and a
/// library of 20,000 such mods must come back; the file is the program's own, but whatever damaged it may
/// have made it larger.
constexpr qint64 memoryForTheCache = qint64{1280} * 1024 * 1024;

/// Held for a whole save, and before the model's lock.
std::mutex savingMutex;

/// Caches that were not read and could not be put aside, which no save may write over.
std::mutex unreadMutex;
QSet<QString> unreadCaches;

QString cacheFile(const GameFolder& game)
{
    return game.qorda() + "mods.json";
}

void noteUnread(const QString& file, bool isUnread)
{
    const std::scoped_lock lock(unreadMutex);
    if (isUnread)
        unreadCaches.insert(file);
    else
        unreadCaches.remove(file);
}

bool isUnread(const QString& file)
{
    const std::scoped_lock lock(unreadMutex);
    return unreadCaches.contains(file);
}

/// Only the cache remembers where and when a mod was installed from, so one that was not read is given a name
/// of its own, where the player or a later version may still read it.
void keepUnread(const GameFolder& game)
{
    constexpr int names = 1000;
    const QString file = cacheFile(game);
    for (int number = 1; number <= names; ++number) {
        const QString kept = game.qorda() + (number == 1 ? QString("mods.unread.json")
                                                         : QString("mods.unread.%1.json").arg(number));
        if (files::rename(file, kept)) {
            debugger::add("mods::doLoad() - mods.json is kept as {", kept, "}");
            return;
        }
        if (!files::exists(kept))
            break;
    }
    debugger::add("mods::doLoad() - ERROR: mods.json cannot be kept aside, and is not written over");
    noteUnread(file, true);
}

/// None when the file is not read.
std::optional<Model> readCache(const QString& file)
{
    const qint64 whileReading = json::heapWhileReading(files::size(file).value_or(0));
    if (whileReading > memoryForTheCache) {
        debugger::add("mods::doLoad() - ERROR: mods.json is too large");
        return std::nullopt;
    }
    const json::Parsed parsed = json::parseFile(file);
    if (!parsed.root) {
        debugger::add("mods::doLoad() - ERROR: mods.json is no JSON (", parsed.error, ")");
        return std::nullopt;
    }

    debugger::add("mods::doLoad() - load mods from json file");
    qint64 spent = 0;
    std::optional<Model> read = json::to<Model>(*parsed.root, memoryForTheCache - whileReading, spent);
    if (!read)
        debugger::add("mods::doLoad() - ERROR: mods.json is too large");
    return read;
}

bool write(const GameFolder& game, const QList<mod>& records)
{
    if (isUnread(cacheFile(game))) {
        debugger::add("mods::saveList() - ERROR: {", cacheFile(game),
                      "} was not read and is not written over");
        return false;
    }

    // Record by record: the tree of a large library took more memory than all else that a load of the
    // repositories meanwhile holds besides its index.
    QByteArray text = json::printMembers(records.size(), [&](qsizetype index) {
        const mod& record = records.at(index);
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

enum class Save : bool { any, last };

bool save(const GameFolder& game, Save which)
{
    if (!libraryLoaded.isSet())
        return false;
    if (!game.isSet()) {
        debugger::add("mods::saveList() - gameDirectory$ not defined - do not save list");
        return false;
    }

    // The worker saves after its jobs and the window at the end; an older model must not be the last written.
    const std::scoped_lock saving(savingMutex);
    for (;;) {
        const std::optional<LoadedMods> loaded = loadedModsOf(game);
        if (!loaded)
            return false;
        if (!write(game, loaded->records))
            return false;
        // A job that commits meanwhile waits for this save to end before it saves, and at the end it never
        // would: the program ends first.
        if (which == Save::any || unloadUnlessChangedSince(loaded->revision))
            return true;
    }
}

} // namespace

void mergeCache(const GameFolder& game, Model& model)
{
    const QString file = cacheFile(game);
    noteUnread(file, false);
    if (!files::exists(file))
        return;
    std::optional<Model> read = readCache(file);
    if (!read) {
        keepUnread(game);
        return;
    }

    const qint64 now = QDateTime::currentSecsSinceEpoch();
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
    return save(game, Save::any);
}

bool saveListAtTheEnd()
{
    return save(GameFolder::inUse(), Save::last);
}

} // namespace qorda::mods
