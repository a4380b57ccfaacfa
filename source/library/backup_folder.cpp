/*
 * Tidies a folder of zips and the JSON descriptions beside them. `tidy` lists the files once,
 * clears leftovers, then reads the descriptions and fills their gaps, and last deletes copies,
 * which needs the times and checksums completed before. A checksum only narrows the search; the
 * bytes decide whether a zip may go. No lock is held here, so two calls on one folder must not
 * overlap.
 */
#include "library/backup_folder.h"

#include "foundation/files.h"
#include "foundation/json.h"
#include "library/module_archive.h"
#include "platform/system.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <algorithm>

namespace qorda {

template <>
inline constexpr auto json::members<mods::backupInfo> = std::tuple{
    // The mod.
    Member{"name", &mods::backupInfo::name},
    Member{"version", &mods::backupInfo::version},
    Member{"author", &mods::backupInfo::author},
    Member{"vlm_id", &mods::backupInfo::vlm_id},
    // Its zip.
    Member{"filename", &mods::backupInfo::filename},
    Member{"time", &mods::backupInfo::time},
    Member{"size", &mods::backupInfo::size},
    Member{"checksum", &mods::backupInfo::checksum},
};

} // namespace qorda

namespace qorda::mods::backupFolder {
namespace {

constexpr QLatin1String descriptionSuffix(".backup");

QString descriptionOf(const QString& zip)
{
    return zip + descriptionSuffix;
}

bool isZip(const QString& fileName)
{
    return files::extension(fileName) == "zip";
}

/// Whether a name is that of a zip followed by `suffix`.
bool belongsToZip(const QString& fileName, QLatin1String suffix)
{
    return fileName.endsWith(suffix, Qt::CaseInsensitive) && isZip(fileName.chopped(suffix.size()));
}

// Empty when the zip cannot be read, which leaves the field open for the next completion to try
// again.
QString checksumOf(const QString& zip)
{
    QFile file(zip);
    QCryptographicHash digest(QCryptographicHash::Md5);
    if (!file.open(QIODevice::ReadOnly) || !digest.addData(&file))
        return {};
    return QString::fromLatin1(digest.result().toHex());
}

/// Whether two separate files hold the same bytes; a link and its target are one file.
bool areCopies(const QString& onePath, const QString& otherPath)
{
    constexpr qint64 pieceSize = qint64{1024} * 1024;
    QFile one(onePath);
    QFile other(otherPath);
    if (QFileInfo(one).isSymLink() || QFileInfo(other).isSymLink() || !one.open(QIODevice::ReadOnly) ||
        !other.open(QIODevice::ReadOnly) || one.size() != other.size())
        return false;

    while (!one.atEnd()) {
        const QByteArray piece = one.read(pieceSize);
        // A failed or short read counts as a difference, so that no zip is deleted for bytes that
        // could not be compared.
        if (piece.isEmpty() || piece != other.read(pieceSize))
            return false;
    }
    return true;
}

// Fills only fields that are empty or 0 and keeps the rest as given. The ID comes before the name,
// which falls back on it: "abc.1.2.zip" without a description gets "abc" for both.
backupInfo completed(const QString& folder, backupInfo info)
{
    const QString zip = folder + info.filename;
    if (info.vlm_id.isEmpty())
        info.vlm_id = info.filename.section(u'.', 0, 0);
    if (info.name.isEmpty())
        info.name = info.vlm_id;
    if (info.size == 0)
        info.size = files::size(zip).value_or(0);
    if (info.time == 0)
        info.time = platform::localWallClock(platform::creationTime(files::toPath(zip)));
    if (info.checksum.isEmpty())
        info.checksum = checksumOf(zip);
    return info;
}

/// A zip of the folder, and whether its own description says which mod it holds.
struct Backup {
    backupInfo info;
    bool describesMod = false;
};

Backup readAndComplete(const QString& folder, const QString& fileName)
{
    const auto description = json::parseFile(descriptionOf(folder + fileName)).root;
    const backupInfo stored = description ? json::to<backupInfo>(*description) : backupInfo();
    // The zip may have been renamed or copied; what the description calls it must never pick another file.
    backupInfo info = stored;
    info.filename = fileName;
    info = completed(folder, info);
    // A description that was already complete is not written again.
    if (info != stored)
        describe(folder, info);
    // Judged by what was stored, as `completed` takes an ID and a name from the file name even
    // where nothing described the mod.
    const bool describesMod = !stored.name.isEmpty() || !stored.version.isEmpty() ||
                              !stored.author.isEmpty() || !stored.vlm_id.isEmpty();
    return {info, describesMod};
}

/// What a copy that goes knew about the mod stays with the zip that is kept, unless that one knows it itself.
/// It is written before the copy goes.
void takeOverDescription(const QString& folder, Backup& kept, const Backup& copy)
{
    if (kept.describesMod || !copy.describesMod)
        return;
    kept.info.name = copy.info.name;
    kept.info.version = copy.info.version;
    kept.info.author = copy.info.author;
    kept.info.vlm_id = copy.info.vlm_id;
    // Stays false when the writing fails, so that the next older copy with a description is tried.
    kept.describesMod = describe(folder, kept.info);
}

void removeLeftovers(const QString& folder, const QStringList& fileNames)
{
    for (const QString& name : fileNames) {
        // "a.zip.backup" is an orphan when "a.zip" is gone or empty; "notes.backup" does not
        // belong to a zip and stays.
        const bool orphan = belongsToZip(name, descriptionSuffix) &&
                            !files::hasContent(folder + name.chopped(descriptionSuffix.size()));
        if (orphan || belongsToZip(name, archive::unfinishedSuffix))
            files::remove(folder + name);
    }
}

void removeDuplicates(const QString& folder, QList<Backup>& backups)
{
    // These point into `backups`, which must not change its size before the loop below is done;
    // hence the removal at the end.
    QList<Backup*> newestFirst;
    for (Backup& backup : backups)
        newestFirst.append(&backup);
    // The first of several copies that the loop meets is the one that stays: of the times 10, 30
    // and 20 it is 30. Equal times keep the order of `backups`.
    std::ranges::stable_sort(newestFirst, std::greater(),
                             [](const Backup* backup) { return backup->info.time; });

    // A list for each checksum, as zips with equal checksums but different bytes are all kept.
    QHash<QString, QList<Backup*>> keptByChecksum;
    QSet<QString> removed;
    for (Backup* backup : newestFirst) {
        QList<Backup*>& kept = keptByChecksum[backup->info.checksum];
        const auto original = std::ranges::find_if(kept, [&](const Backup* newer) {
            return areCopies(folder + newer->info.filename, folder + backup->info.filename);
        });
        if (original != kept.end())
            takeOverDescription(folder, **original, *backup);
        // A copy that cannot be deleted joins the kept ones, so that the result still names it.
        if (original != kept.end() && remove(folder, backup->info.filename))
            removed.insert(backup->info.filename);
        else
            kept.append(backup);
    }
    backups.removeIf([&](const Backup& backup) { return removed.contains(backup.info.filename); });
}

} // namespace

bool describe(const QString& folder, const backupInfo& info)
{
    return files::replace(descriptionOf(folder + info.filename),
                          json::print(json::from(completed(folder, info))), files::FileMode::hidden);
}

bool remove(const QString& folder, const QString& fileName)
{
    const QString zip = folder + fileName;
    // The zip goes first: if that fails, its description is still there, and if only the
    // description stays behind, the next `tidy` clears it as an orphan.
    if (!files::isPlainName(fileName) || !files::hasContent(zip) || !files::remove(zip))
        return false;
    files::remove(descriptionOf(zip));
    return true;
}

QList<backupInfo> tidy(const QString& folder)
{
    const QStringList fileNames = files::filesIn(folder);
    removeLeftovers(folder, fileNames);

    QList<Backup> backups;
    for (const QString& name : fileNames) {
        if (isZip(name) && files::hasContent(folder + name))
            backups.append(readAndComplete(folder, name));
    }
    removeDuplicates(folder, backups);

    QList<backupInfo> remaining;
    for (const Backup& backup : std::as_const(backups))
        remaining.append(backup.info);
    return remaining;
}

bool isBackupFile(const QString& fileName)
{
    // Looser than `belongsToZip`: a description counts whatever name stands before the suffix, so
    // "notes.backup" is one too.
    return isZip(fileName) || fileName.endsWith(descriptionSuffix, Qt::CaseInsensitive);
}

} // namespace qorda::mods::backupFolder
