#pragma once

#include <QList>
#include <QString>

/// The files of a backup folder: a zip for each backup, with a hidden description beside it. Folders end in a
/// separator, and the caller keeps these operations apart.
namespace qorda::mods {

struct backupInfo {
    QString name;
    QString version;
    QString author;
    QString vlm_id;
    QString filename; ///< Of the zip, without its folder.
    qint64 time = 0;  ///< As the local clock showed it, in seconds since 1970.
    qint64 size = 0;
    QString checksum; ///< MD5.

    bool operator==(const backupInfo&) const = default;
};

namespace backupFolder {

/// Writes the description of the zip `info.filename`, completed from the zip itself.
bool describe(const QString& folder, const backupInfo& info);

/// Deletes a zip and its description. False when `fileName` is not the plain name of a file with content.
bool remove(const QString& folder, const QString& fileName);

/// Deletes what is left of unfinished or vanished backups, completes the descriptions, and keeps only the
/// newest of several zips with the same bytes, which takes over what an older one's description says of the
/// mod when its own says nothing. Returns the backups that remain, in name order.
QList<backupInfo> tidy(const QString& folder);

/// Whether a file is one that moves with the backup folder.
bool isBackupFile(const QString& fileName);

} // namespace backupFolder
} // namespace qorda::mods
