/*
 * Keeps the installed mods in one map behind `modsMutex` and hands out copies, so that no
 * reference into it outlives the lock. A job copies the map in `Job::begin`, works on that copy
 * and brings its result back through `Job::commit`, which checks under the same lock that its game
 * folder is still in use. Commits and `freeAll` end in `noteChange`, which raises `revision` and
 * drops the remote ids derived from the map. Comparing two revisions therefore tells whether the
 * model was changed in between.
 */
#include "library/module_mods_model.h"

#include "foundation/module_debugger.h"
#include "repository/module_repository.h"

#include <QSet>

#include <mutex>

namespace qorda::mods {
namespace {

/// The repository items that the installed mods know themselves to be.
struct RemoteIds {
    QSet<qint64> doduze;
    QSet<qint64> vlnet; ///< An older key of the same site.
    QSet<qint64> workshop;

    // Null for a source it does not know, the empty one included, so callers have to check.
    QSet<qint64>* of(const QString& source)
    {
        if (source == repository::communitySource)
            return &doduze;
        if (source == repository::workshopSource)
            return &workshop;
        return source == u"vlnet" ? &vlnet : nullptr;
    }
};

std::mutex modsMutex;
Model mods;
/// Made on demand after each change; the repository list asks about every one of its entries.
std::optional<RemoteIds> remoteIds;
quint64 revision = 1;

// To be called with `modsMutex` held, after every change to `mods`; without it
// `isInstalledByRemote` would go on answering from the old sets.
void noteChange()
{
    remoteIds.reset();
    ++revision;
}

RemoteIds collectRemoteIds()
{
    RemoteIds ids;
    for (const mod& record : std::as_const(mods)) {
        // The two sets share this id, as they stand for one site. Records without an id put a 0
        // in, which `isInstalledByRemote` rules out.
        ids.doduze.insert(record.aux.vlnetID);
        ids.vlnet.insert(record.aux.vlnetID);
        ids.workshop.insert(record.aux.workshopID);

        // The link a mod was installed from can name an id that the two fields above lack.
        const auto origin = repository::downloadRequest::fromLink(record.aux.installSource);
        if (QSet<qint64>* ofSource = ids.of(origin.source))
            ofSource->insert(origin.id);
    }
    return ids;
}

} // namespace

std::optional<Job> Job::begin(const GameFolder& game)
{
    const std::scoped_lock lock(modsMutex);
    if (!game.isInUse())
        return std::nullopt;
    return Job{game, qorda::mods::mods};
}

void Job::commit(const std::function<void(Model&)>& change) const
{
    const std::scoped_lock lock(modsMutex);
    if (!game.isInUse())
        return;
    // Runs with `modsMutex` held, which is not recursive: a `change` that calls `findMod`,
    // `allMods` or the like would deadlock.
    change(qorda::mods::mods);
    noteChange();
}

std::optional<LoadedMods> loadedModsOf(const GameFolder& game)
{
    const std::scoped_lock lock(modsMutex);
    if (!libraryLoaded.isSet() || !game.isInUse())
        return std::nullopt;
    return LoadedMods{mods.values(), revision};
}

bool unloadUnlessChangedSince(quint64 seen)
{
    const std::scoped_lock lock(modsMutex);
    // Compared and cleared under one lock, so that no commit can slip in between. The revision
    // stays as it is, since the records do.
    if (revision != seen)
        return false;
    libraryLoaded.clear();
    return true;
}

mod& addToMap(Model& model, const QString& id, const QString& type)
{
    const auto next = model.lowerBound(id);
    if (next != model.end() && next.key() == id) {
        debugger::add("mods::addToMap() - WARNING: mod {", id,
                      "} already in hash table -> delete old mod and overwrite with new");
    }
    return addToMap(model, next, id, type);
}

mod& addToMap(Model& model, Model::iterator next, const QString& id, const QString& type)
{
    debugger::add("mods::addToMap() - add new mod {", id, "} to internal hash table");
    return *model.insert(next, id, {.vlm_id = id, .aux = {.type = type}});
}

std::optional<mod> findMod(const QString& key)
{
    const std::scoped_lock lock(modsMutex);
    const auto found = mods.constFind(key);
    return found == mods.constEnd() ? std::nullopt : std::optional(*found);
}

QList<mod> allMods()
{
    const std::scoped_lock lock(modsMutex);
    return mods.values();
}

bool isInstalled(const QString& id)
{
    const std::scoped_lock lock(modsMutex);
    return mods.contains(id);
}

bool isInstalledByRemote(const QString& source, qint64 id)
{
    const std::scoped_lock lock(modsMutex);
    // Collected at the first question after a change, then reused: a thousand entries asked about
    // in a row cost one pass over the mods.
    if (!remoteIds)
        remoteIds = collectRemoteIds();
    const QSet<qint64>* ids = remoteIds->of(source);
    return id != 0 && ids && ids->contains(id);
}

quint64 modelRevision()
{
    const std::scoped_lock lock(modsMutex);
    return revision;
}

void freeAll()
{
    debugger::add("mods::freeAll()");
    const std::scoped_lock lock(modsMutex);
    // An empty model that passed for loaded would be saved over the cache.
    libraryLoaded.clear();
    mods.clear();
    noteChange();
}

} // namespace qorda::mods
