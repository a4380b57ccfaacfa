/*
 * Packs mod folders into zips with a meta data file beside them, lists, tidies and deletes those
 * zips, and moves them to another folder. One mutex guards the backup folder: packing and moving
 * wait for it through RunningBackup, while listing and deleting try it once and give up when it is
 * taken. The folder's path is read from the settings after the lock has been taken, so a backup
 * that waited for a move writes to the new place. A finished zip is noted in the mod's record
 * through the job's commit.
 */
#include "library/module_mods_backups.h"

#include "foundation/files.h"
#include "foundation/module_debugger.h"
#include "foundation/module_locale.h"
#include "foundation/module_misc.h"
#include "foundation/module_settings.h"
#include "foundation/window_requests.h"
#include "library/module_archive.h"
#include "platform/system.h"

#include <QDateTime>

#include <algorithm>
#include <mutex>

namespace qorda::mods {
namespace {

// Not recursive: code that holds a RunningBackup must not call the functions here that lock it
// again.
std::mutex backupMutex;

/// Has the backup folder to itself for a long operation.
class RunningBackup {
public:
    // The lock member is initialised before this body runs and released after the destructor's
    // body. The flag is thus cleared while the mutex is still held, and cannot wipe out the true
    // that the next waiting operation sets.
    RunningBackup() { backupRunning = true; }
    ~RunningBackup() { backupRunning = false; }

private:
    const std::scoped_lock<std::mutex> m_lock{backupMutex};
};

QString zipName(const QString& key, qint64 localTime)
{
    QString name = originOf(key) == Origin::gameFolder ? key : key.sliced(1);
    // The same suffix that deriveId() gives a workshop id during an install.
    if (originOf(key) == Origin::workshop)
        name += "_1";
    // The time has been shifted to the local wall clock already, so it is formatted as UTC; local
    // formatting would shift it twice. 86400 gives "19700102-000000".
    return name + '.' + QDateTime::fromSecsSinceEpoch(localTime, Qt::UTC).toString("yyyyMMdd-HHmmss") +
           ".zip";
}

backupInfo planBackup(const QString& folder, const mod& record)
{
    qint64 time = platform::localWallClock(QDateTime::currentSecsSinceEpoch());
    // Names are exact to the second. If the one for 12:00:05 is taken, the backup gets 12:00:06,
    // and the stored time moves along so that it agrees with the name.
    while (files::exists(folder + zipName(record.vlm_id, time)))
        ++time;
    return {.name = record.name,
            .version = record.version,
            .author = getAuthorsString(record),
            .vlm_id = record.vlm_id,
            .filename = zipName(record.vlm_id, time),
            .time = time};
}

void noteLastBackup(const Job& job, const backupInfo& info)
{
    job.commit([&](Model& model) {
        // Looks the mod up in the model being committed to, where it may be gone by now; then
        // nothing is noted. The time noted is plain UTC seconds, unlike the wall clock time in the
        // info.
        if (const auto record = model.find(info.vlm_id); record != model.end())
            record->aux.backup = {QDateTime::currentSecsSinceEpoch(), info.filename};
    });
}

bool matches(const backupInfo& info, const QString& filter)
{
    // An empty filter occurs in any text and so lets all backups through.
    return std::ranges::any_of(
        std::array{info.name, info.vlm_id, info.filename, info.author},
        [&](const QString& text) { return text.contains(filter, Qt::CaseInsensitive); });
}

std::optional<QStringList> listForMove(const QString& folder)
{
    auto names = files::list(folder, platform::EntryKind::file);
    if (!names)
        debugger::add("mods::moveBackupFolder() - ERROR: failed to examine directory ", folder);
    return names;
}

/// Stops at the first file that cannot be moved, and returns those that were.
QStringList moveFiles(const QStringList& names, const QString& from, const QString& to)
{
    QStringList moved;
    for (const QString& name : names) {
        if (!platform::moveFile(files::toPath(from + name), files::toPath(to + name))) {
            debugger::add("mods::moveBackupFolder() - ERROR: failed to move file ", name);
            break;
        }
        moved.append(name);
    }
    return moved;
}

} // namespace

QString getBackupFolder(const GameFolder& game)
{
    if (!game.isSet())
        return {};
    const QString chosen = settings::getString("backup", "folder");
    return chosen.isEmpty() ? game.defaultBackups() : misc::path(chosen);
}

bool doBackup(const Job& job, const QString& key)
{
    if (job.mods.contains(key))
        return doBackup(job, job.mods.value(key));
    debugger::add("mods::doBackup(", key, ")");
    debugger::add("mods::doBackup() - ERROR: cannot find mod {", key, "}");
    return false;
}

bool doBackup(const Job& job, const mod& record)
{
    debugger::add("mods::doBackup(", record.vlm_id, ")");
    const RunningBackup running;

    const QString folder = getBackupFolder(job.game);
    if (!misc::CreateDirectory(folder)) {
        debugger::add("mods::doBackup() - ERROR: target directory does not exist {", folder, "}");
        return false;
    }
    const QString modFolder = job.game.modFolder(record.vlm_id, record.aux.type);
    if (!files::isFolder(modFolder)) {
        debugger::add("mods::doBackup() - ERROR: mod directory does not exist {", modFolder, "}");
        return false;
    }

    const backupInfo info = planBackup(folder, record);
    windowMain::progressMod(80, locale::getEx("progress", "backup_mod", {{"mod", record.name}}));
    if (!archive::pack(folder + info.filename, modFolder)) {
        debugger::add("mods::doBackup() - failed");
        windowMain::progressMod(windowMain::hideBar, locale::get("progress", "backup_fail"));
        return false;
    }

    debugger::add("mods::doBackup() - success");
    noteLastBackup(job, info);
    // The zip counts without its meta data: a failure here is logged, and the result stays true.
    if (!backupFolder::describe(folder, info))
        debugger::add("mods::doBackup() - ERROR: failed to create backup meta data file: ", folder,
                      info.filename, ".backup");
    windowMain::progressMod(windowMain::hideBar, locale::get("progress", "backup_fin"));
    return true;
}

std::optional<QList<backupInfo>> backupCleanFolder()
{
    debugger::add("mods::backupCleanFolder()");
    const std::unique_lock lock(backupMutex, std::try_to_lock);
    const QString folder = getBackupFolder();
    if (!lock || folder.isEmpty())
        return std::nullopt;
    return backupFolder::tidy(folder);
}

QList<backupListEntry> getBackupList(const QString& filter)
{
    debugger::add("mods::getBackupList()");
    QList<backupListEntry> entries;
    // A busy folder and one without backups both give an empty list here.
    for (const backupInfo& info : backupCleanFolder().value_or(QList<backupInfo>())) {
        if (matches(info, filter.trimmed()))
            entries.append({info, isInstalled(info.vlm_id)});
    }
    return entries;
}

bool deleteBackup(const QString& fileName)
{
    const std::unique_lock lock(backupMutex, std::try_to_lock);
    const QString folder = getBackupFolder();
    return lock && !folder.isEmpty() && backupFolder::remove(folder, fileName);
}

bool moveBackupFolder(const QString& newFolder)
{
    const RunningBackup running;
    const QString from = getBackupFolder();
    const QString to = misc::path(newFolder);

    if (to.startsWith(GameFolder::inUse().installs(), Qt::CaseInsensitive)) {
        debugger::add("mods::moveBackupFolder() - ERROR: target directory is cleared by installs");
        return false;
    }

    misc::CreateDirectory(to);
    const auto present = listForMove(to);
    if (!present)
        return false;
    // Also refuses the present backup folder as the target while it holds files.
    if (!present->isEmpty()) {
        debugger::add("mods::moveBackupFolder() - ERROR: target directory not empty");
        return false;
    }

    // Without an old folder there is nothing to move, and just the setting changes.
    auto names = files::exists(from) ? listForMove(from) : QStringList();
    if (!names)
        return false;
    names->removeIf(std::not_fn(backupFolder::isBackupFile));

    const QStringList moved = moveFiles(*names, from, to);
    // The moved names are a leading part of the list, so equality means that none failed. The
    // setting is stored last, as it must not point to a half-filled folder.
    if (moved == *names && settings::setString("backup", "folder", to))
        return true;
    // One call for each name, since moveFiles() stops at its first failure and the remaining files
    // should still go back.
    for (const QString& name : moved)
        moveFiles({name}, to, from);
    return false;
}

} // namespace qorda::mods
