/*
 * Installs mods from archives, restores and uninstalls them, and passes updates on to a handler.
 * An install extracts into a WorkFolder, finds the folder with "mod.lua", derives the id from it,
 * backs up what is about to be replaced, brings the player's settings along and swaps the new
 * folder into place. The model learns of a change on disk through the job's commit, after that
 * change has succeeded. An install that fails before the swap therefore leaves both the record and
 * the installed files as they were.
 */
#include "library/module_mods_install.h"

#include "foundation/files.h"
#include "foundation/module_debugger.h"
#include "foundation/module_locale.h"
#include "foundation/module_misc.h"
#include "foundation/module_settings.h"
#include "foundation/window_requests.h"
#include "library/folder_swap.h"
#include "library/module_archive.h"
#include "library/module_mods_backups.h"
#include "library/module_mods_links.h"
#include "library/module_mods_load.h"
#include "library/module_mods_queue.h"
#include "repository/module_repository_formats.h"

#include <QDateTime>

namespace qorda::mods {
namespace {

/// Ends a job: hides the bar, shows a text and passes the result on.
bool report(bool result, const char* group, const char* key)
{
    windowMain::progressMod(windowMain::hideBar, locale::get(group, key));
    return result;
}

bool fail(const char* progressKey)
{
    return report(false, "progress", progressKey);
}

bool isCompressedTar(const QString& archive)
{
    return QStringList{"gz", "tgz"}.contains(files::extension(archive));
}

/// The archive's name without its extension, or without both of ".tar.gz".
QString baseName(const QString& archive)
{
    const QString stem = files::stem(archive);
    // "a.tar.gz" and "a.tgz" both give "a", while "a.tar.zip" keeps its inner part and gives
    // "a.tar".
    return isCompressedTar(archive) && files::extension(stem) == "tar" ? files::stem(stem) : stem;
}

/// The folder that one install extracts into: empty at first, gone afterwards, and below "install" whatever
/// the archive is called.
class WorkFolder {
public:
    WorkFolder(const GameFolder& game, const QString& archive)
    {
        const QString name = baseName(archive);
        // The name becomes part of a path that is removed with all its content, so one that is not
        // plain, or that storing would alter, is replaced by "archive".
        const bool usable = files::isPlainName(name) && files::storableName(name) == name;
        m_path = misc::path(game.installs() + (usable ? name : "archive"));
        // Remains of an earlier install would mix with the new files. If they cannot be removed,
        // extract() refuses.
        m_isEmpty = files::remove(m_path);
    }
    // A copy would remove the folder at its own end, while the other object still uses it.
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;
    ~WorkFolder() { files::remove(m_path); }

    const QString& path() const { return m_path; }

    bool extract(const QString& archive) const
    {
        return m_isEmpty && archive::extract(archive, m_path) &&
               (!isCompressedTar(archive) || extractInnerTar());
    }

private:
    /// Compression wraps a single file, and 7-Zip undoes one layer at a time.
    bool extractInnerTar() const
    {
        const platform::Path folder = files::toPath(m_path);
        const auto entries = platform::listFolder(folder);
        // Anything but a single file is the mod's content already, and so is a lone "mod.lua". A
        // folder that cannot be listed passes too; getModRoot() then finds nothing in it and the
        // install fails there.
        if (!entries || entries->size() != 1 || entries->front().kind != platform::EntryKind::file ||
            entries->front().name == "mod.lua")
            return true;

        // The tar goes beside the work folder, "install/a/" giving "install/a.tar". That leaves
        // the work folder empty for the second extraction and keeps the tar out of the mod.
        const QString tar = m_path.chopped(1) + ".tar";
        files::remove(tar);
        const bool extracted = platform::rename(folder / entries->front().name, files::toPath(tar)) &&
                               archive::extract(tar, m_path);
        files::remove(tar);
        return extracted;
    }

    QString m_path;
    bool m_isEmpty = false;
};

std::optional<QString> deriveId(const platform::Path& root, const QString& archive)
{
    // Appending an empty part and taking the parent gives the last folder name whether or not the
    // path ends with a separator: "install/a" and "install/a/" both give "a". When "mod.lua" lies
    // at the top of the archive, this is the work folder's own name.
    QString id = files::fromPath((root / "").parent_path().filename());
    if (isWorkshopID(id))
        id += "_1";
    if (isValidID(id))
        return id;
    debugger::add("mods::doInstall() - folder name not valid id (", id, ")");

    id = baseName(archive);
    if (isValidID(id))
        return id;
    debugger::add("mods::doInstall() - archive name not valid id (", id, ")");
    return std::nullopt;
}

/// False only when the settings ask for a backup, there is something to back up, and that failed.
bool backUpIfAsked(const char* setting, const Job& job, const mod& record)
{
    // The folder is checked before doBackup() is called, because that treats a missing folder as a
    // failure, which would stop the install of a new mod.
    return settings::getInteger("backup", setting) == 0 ||
           !files::isFolder(job.game.modFolder(record.vlm_id, record.aux.type)) || doBackup(job, record);
}

bool backUpReplacedMod(const Job& job, const QString& id)
{
    if (job.mods.contains(id))
        debugger::add("mods::doInstall() - WARNING: mod {", id,
                      "} is already installed, overwrite with new mod");

    // A folder that was put there since the load is about to be replaced just the same.
    mod unlisted{.vlm_id = id, .aux = {.type = "mod"}};
    fillInfoFromID(unlisted);
    const mod listed = job.mods.value(id, unlisted);
    // The list may hold this id with another type while a folder of that id lies among the mods.
    // Then the folder among the mods is backed up, not the listed one.
    const bool shadowsDlc = listed.aux.type != unlisted.aux.type && files::isFolder(job.game.mods() + id);
    return backUpIfAsked("before_update", job, shadowsDlc ? unlisted : listed);
}

bool carryOverSettings(const QString& installedFolder, const platform::Path& newFolder)
{
    const QString installed = installedFolder + "settings.lua";
    // Without settings of the player's own, those that the archive brought stay in place.
    if (!files::hasContent(installed))
        return true;

    const platform::Path brought = newFolder / "settings.lua";
    const auto bytes = platform::readFile(files::toPath(installed));
    // The installed file has been read before anything is removed. Whatever the archive put under
    // this name goes first, so that the write meets no folder or link there. On failure the
    // install stops, as the swap would otherwise cost the player these settings.
    if (bytes && platform::removeTree(brought) && platform::replaceFile(brought, *bytes))
        return true;
    debugger::add("mods::doInstall() - ERROR: cannot carry over {", installed, "}");
    return false;
}

void takeOverMetaData(mod& record, const QString& archive)
{
    const auto meta = repository::readMetaFile(archive);
    if (!meta)
        return;

    record.aux.repoTimeChanged = meta->timechanged;
    record.aux.installSource = meta->installSource;
    // At most one of the two ids is set; a meta file from another source sets neither.
    if (meta->source == repository::communitySource)
        record.aux.vlnetID = meta->id;
    else if (meta->source == repository::workshopSource)
        record.aux.workshopID = meta->id;
}

void registerMod(const Job& job, const QString& id, const QString& archive)
{
    // The record is built in a model of its own, so the files are read before the commit and the
    // shared model receives a complete record. The reference points into this local model, to
    // which nothing more may be added while it is in use.
    Model added;
    mod& record = addToMap(added, id, "mod");
    loadInfo(job.game, record);
    record.aux.installDate = QDateTime::currentSecsSinceEpoch();
    takeOverMetaData(record, archive);
    job.commit([&](Model& model) { model.insert(id, record); });
}

/// The id of the installed mod.
std::optional<QString> installThrough(const WorkFolder& work, const Job& job, const QString& archive)
{
    const auto failure = [](const char* progressKey) {
        fail(progressKey);
        return std::nullopt;
    };

    if (!work.extract(archive)) {
        debugger::add("mods::doInstall() - ERROR - failed to extract files");
        return failure("install_fail");
    }

    windowMain::progressMod(40);
    const auto root = getModRoot(files::toPath(work.path()));
    if (!root) {
        debugger::add("mods::doInstall() - ERROR: getModRoot(", work.path(), ") failed!");
        return failure("install_fail");
    }
    auto id = deriveId(*root, archive);
    if (!id)
        return failure("install_fail_id");

    // The order matters: the backup and the settings are both taken from the installed folder,
    // which the swap replaces.
    if (!backUpReplacedMod(job, *id))
        return failure("backup_fail");
    if (!carryOverSettings(job.game.modFolder(*id, "mod"), *root))
        return failure("install_fail");

    windowMain::progressMod(60);
    if (!swapIntoPlace(job.game, *root, *id)) {
        debugger::add("mods::doInstall() - ERROR: MoveDirectory() failed!");
        return failure("install_fail");
    }

    windowMain::progressMod(80);
    registerMod(job, *id, archive);
    report(true, "progress", "installed");
    debugger::add("mods::doInstall() - finish installation...");
    return id;
}

} // namespace

bool doInstall(const Job& job, const QString& archive)
{
    debugger::add("mods::doInstall(", archive, ")");
    // Returns without a text on the progress bar, which doRestore() makes up for.
    if (!files::hasContent(archive)) {
        debugger::add("mods::install() - file {", archive, "} does not exist or is empty");
        return false;
    }

    windowMain::progressMod(20, locale::get("progress", "install"));
    // Comes before the backup and the swap, so that both meet mod folders that no earlier swap has
    // left halfway.
    finishInterruptedSwaps(job.game);
    // The temporary WorkFolder lives until the end of this statement, so the extracted files are
    // gone before the list is rebuilt.
    const auto id = installThrough(WorkFolder(job.game, archive), job, archive);
    if (!id)
        return false;

    windowMain::modListRebuild.post();
    debugger::add("mods::doInstall() - finished");
    // Queued as an action of its own: the result is true whatever becomes of that backup.
    if (settings::getInteger("backup", "after_install") != 0)
        addToQueue(Action::backup, *id, job.game);
    return true;
}

bool doRestore(const Job& job, const QString& archive)
{
    if (doInstall(job, archive))
        return true;
    // With a readable archive, installThrough() has already shown why it failed, and a second text
    // would hide that reason. A missing or empty archive has shown nothing yet.
    return files::hasContent(archive) ? false : fail("install_fail");
}

bool doUninstall(const Job& job, const QString& key)
{
    debugger::add("mods::doUninstall(", key, ")");
    if (!job.mods.contains(key)) {
        debugger::add("mods::doUninstall() - ERROR: cannot find *mod in list");
        return false;
    }
    const mod record = job.mods.value(key);
    if (!canUninstall(record)) {
        debugger::add("mods::doUninstall() - ERROR: can not uninstall {", key, "}");
        return false;
    }

    finishInterruptedSwaps(job.game);
    if (!backUpIfAsked("before_uninstall", job, record))
        return fail("backup_fail");

    const QString folder = job.game.modFolder(key, record.aux.type);
    debugger::add("mods::doUninstall() - delete {", folder, "} and all subfolders");
    // The record is removed after the folder. If the folder cannot be deleted, the mod stays
    // listed and can be uninstalled again.
    if (!files::remove(folder)) {
        debugger::add("mods::doUninstall() - ERROR: cannot delete {", folder, "}");
        return report(false, "management", "uninstall_fail");
    }

    job.commit([&](Model& model) { model.remove(key); });
    windowMain::modListRebuild.post();
    return report(true, "management", "uninstall_done");
}

void doUpdate(const Job& job, const QString& key)
{
    debugger::add("mods::doUpdate(", key, ")");
    // An unknown key yields a default record here instead of an error. Without a handler the link
    // is dropped and nothing is updated.
    const QString link = repository::currentLink(key, getRepoLink(job.mods.value(key)));
    if (updateLinkHandler)
        updateLinkHandler(link);
}

// Searches depth first and returns the first folder found to hold a "mod.lua" file, in the order
// of the listing. A folder that cannot be listed counts as empty.
std::optional<platform::Path> getModRoot(const platform::Path& folder)
{
    // The names come from the archive. They stay native paths, since a backslash in one is no separator here.
    for (const auto& entry : platform::listFolder(folder).value_or(std::vector<platform::FolderEntry>())) {
        // Following links could lead the search out of the extracted files or round in a circle.
        if (entry.isLink)
            continue;
        // The kind is tested before the name, so a folder called "mod.lua" is searched and not
        // taken for the file.
        if (entry.kind == platform::EntryKind::folder) {
            if (auto root = getModRoot(folder / entry.name))
                return root;
        } else if (entry.name == "mod.lua") {
            debugger::add("mods::getModRoot() - found mod.lua in: ", files::fromPath(folder / ""));
            return folder;
        }
    }
    return std::nullopt;
}

} // namespace qorda::mods
