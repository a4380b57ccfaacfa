#pragma once

#include "library/backup_folder.h"
#include "library/module_mods_model.h"

#include <atomic>

/// Backups of mod folders. Making one and moving the folder wait for each other; listing and deleting, which
/// the window thread does, never wait but refuse while either is under way.
namespace qorda::mods {

struct backupListEntry : backupInfo {
    bool installed = false;
};

/// Set while a backup or a move runs.
inline std::atomic<bool> backupRunning = false;

/// With a separator at its end; empty without a game folder.
QString getBackupFolder(const GameFolder& game = GameFolder::inUse());

/// True when the zip was made. Worker only.
bool doBackup(const Job& job, const QString& key);
bool doBackup(const Job& job, const mod& record);

/// Tidies the folder and returns the backups in it; none when it is busy or there is no game folder.
std::optional<QList<backupInfo>> backupCleanFolder();

/// The backups in whose name, id, file name or author the filter occurs, after tidying the folder.
QList<backupListEntry> getBackupList(const QString& filter);

bool deleteBackup(const QString& fileName);

/// Moves all backups into a folder that holds no files, and stores it in the settings. A failure leaves the
/// backups where they were. May take long.
bool moveBackupFolder(const QString& newFolder);

} // namespace qorda::mods
