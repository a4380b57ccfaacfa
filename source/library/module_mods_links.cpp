#include "library/module_mods_links.h"

#include "foundation/module_debugger.h"
#include "foundation/module_settings.h"
#include "foundation/text.h"

#include <QSet>

#include <algorithm>
#include <mutex>
#include <utility>

namespace qorda::mods {
namespace {

/// Field by field as whole numbers, so that 1.10 is newer than 1.9; a missing field is 0.
bool isNewerVersion(const QString& offered, const QString& installed)
{
    const QStringList offeredFields = offered.split(u'.');
    const QStringList installedFields = installed.split(u'.');
    for (qsizetype index = 0; index < offeredFields.size(); ++index) {
        const auto order =
            text::wholeNumber(offeredFields[index]) <=> text::wholeNumber(installedFields.value(index));
        if (std::is_neq(order))
            return std::is_gt(order);
    }
    return false;
}

/// Whether the mod was downloaded from this entry, and the entry is as it was then.
bool isUnchangedOrigin(const mod& record, const repository::mod& entry)
{
    const auto origin = repository::downloadRequest::fromLink(record.aux.installSource);
    return !origin.source.isEmpty() && origin.source == entry.source && origin.id == entry.id &&
           record.aux.repoTimeChanged != 0 && entry.timechanged <= record.aux.repoTimeChanged;
}

/// The keys of the mods whose lookup by link has been logged since the library was last loaded.
std::mutex loggedLookupsMutex;
QSet<QString> loggedLookups;

/// True only the first time for a key.
bool isFirstLookup(const QString& key)
{
    const std::scoped_lock lock(loggedLookupsMutex);
    const auto before = loggedLookups.size();
    loggedLookups.insert(key);
    return loggedLookups.size() != before;
}

} // namespace

QString getRepoLink(const mod& record)
{
    using repository::downloadRequest;
    const auto origin = downloadRequest::fromLink(record.aux.installSource);
    if (!origin.source.isEmpty() && origin.fileID != 0)
        return origin.link();
    if (!origin.source.isEmpty() && origin.id != 0)
        return origin.modLink();

    const bool preferWorkshop = origin.source == repository::workshopSource || record.aux.vlnetID == 0;
    if (preferWorkshop && record.aux.workshopID != 0)
        return downloadRequest{repository::workshopSource, record.aux.workshopID}.modLink();
    if (record.aux.vlnetID != 0)
        return downloadRequest{repository::communitySource, record.aux.vlnetID}.modLink();
    return {};
}

repository::ModRef getRepoMod(const mod& record)
{
    if (repository::ModRef entry = repository::getModByFoldername(record.vlm_id))
        return entry;
    if (!isFirstLookup(record.vlm_id))
        return repository::findModByLink(getRepoLink(record));

    repository::ModRef entry = repository::findModByID(getRepoLink(record));
    if (!entry)
        debugger::add("mods::getRepoMod() Could not find a mod for ", record.name, " in online repository");
    return entry;
}

void forgetLoggedLookups()
{
    const std::scoped_lock lock(loggedLookupsMutex);
    loggedLookups.clear();
}

bool canUpdate(const mod& record)
{
    return originOf(record.vlm_id) != Origin::workshop;
}

UpdateRule updateRule()
{
    return settings::getInteger("", "compareVersion") != 0 ? UpdateRule::byVersion : UpdateRule::byTime;
}

bool isUpdateAvailable(const mod& record, repository::ModRef entry, UpdateRule rule)
{
    if (!canUpdate(record))
        return false;
    if (!entry)
        entry = getRepoMod(record);
    if (!entry || isUnchangedOrigin(record, *entry))
        return false;

    if (rule == UpdateRule::byVersion && !entry->version.isEmpty())
        return !record.version.isEmpty() && isNewerVersion(entry->version, record.version);

    const auto changedSince = [&](qint64 time) { return time != 0 && entry->timechanged > time; };
    return changedSince(record.aux.repoTimeChanged) || changedSince(record.aux.installDate);
}

} // namespace qorda::mods

namespace qorda::repository {
namespace {

bool isInstalled(const mod& entry)
{
    // Of the files that name a folder, the last one decides.
    const auto named = std::find_if(entry.files.rbegin(), entry.files.rend(),
                                    [](const file& archive) { return !archive.foldername.isEmpty(); });
    return (named != entry.files.rend() && mods::isInstalled(named->foldername)) ||
           mods::isInstalledByRemote(entry.source, entry.id);
}

} // namespace

void updateInstalledState()
{
    const std::scoped_lock lock(repoMutex);
    const quint64 revision = mods::modelRevision();
    for (const IndexRef& index : loadedIndexes()) {
        // Most rebuilds of the list are for a keystroke, and find the marks as they should be.
        if (std::exchange(index->markedRevision, revision) == revision)
            continue;
        for (mod& entry : index->mods())
            entry.installed = isInstalled(entry);
    }
}

} // namespace qorda::repository
