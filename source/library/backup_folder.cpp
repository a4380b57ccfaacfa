#include "library/backup_folder.h"

#include "foundation/files.h"
#include "foundation/json.h"
#include "library/module_archive.h"
#include "platform/system.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QHash>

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
        if (piece.isEmpty() || piece != other.read(pieceSize))
            return false;
    }
    return true;
}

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

backupInfo readAndComplete(const QString& folder, const QString& fileName)
{
    const auto description = json::parseFile(descriptionOf(folder + fileName)).root;
    const backupInfo stored = description ? json::to<backupInfo>(*description) : backupInfo();
    // The zip may have been renamed or copied; what the description calls it must never pick another file.
    backupInfo info = stored;
    info.filename = fileName;
    info = completed(folder, info);
    if (info != stored)
        describe(folder, info);
    return info;
}

void removeLeftovers(const QString& folder, const QStringList& fileNames)
{
    for (const QString& name : fileNames) {
        const bool orphan = belongsToZip(name, descriptionSuffix) &&
                            !files::hasContent(folder + name.chopped(descriptionSuffix.size()));
        if (orphan || belongsToZip(name, archive::unfinishedSuffix))
            files::remove(folder + name);
    }
}

void removeDuplicates(const QString& folder, QList<backupInfo>& backups)
{
    QList<backupInfo> newestFirst = backups;
    std::ranges::stable_sort(newestFirst, std::greater(), &backupInfo::time);

    QHash<QString, QStringList> keptByChecksum;
    for (const backupInfo& info : newestFirst) {
        QStringList& kept = keptByChecksum[info.checksum];
        const auto isCopy = [&](const QString& newer) {
            return areCopies(folder + newer, folder + info.filename);
        };
        if (std::ranges::any_of(kept, isCopy) && remove(folder, info.filename))
            backups.removeOne(info);
        else
            kept.append(info.filename);
    }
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
    if (!files::isPlainName(fileName) || !files::hasContent(zip) || !files::remove(zip))
        return false;
    files::remove(descriptionOf(zip));
    return true;
}

QList<backupInfo> tidy(const QString& folder)
{
    const QStringList fileNames = files::filesIn(folder);
    removeLeftovers(folder, fileNames);

    QList<backupInfo> backups;
    for (const QString& name : fileNames) {
        if (isZip(name) && files::hasContent(folder + name))
            backups.append(readAndComplete(folder, name));
    }
    removeDuplicates(folder, backups);
    return backups;
}

bool isBackupFile(const QString& fileName)
{
    return isZip(fileName) || fileName.endsWith(descriptionSuffix, Qt::CaseInsensitive);
}

} // namespace qorda::mods::backupFolder
