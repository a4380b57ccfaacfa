#pragma once

#include "platform/files.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

/// The platform's file operations for paths that are texts; "platform/files.h" has their guarantees.
namespace qorda::files {

using platform::FileMode;

platform::Path toPath(const QString& path);
QString fromPath(const platform::Path& path);

/// What follows the last separator.
QString name(const QString& path);
/// What comes before the name, with its separator.
QString parent(const QString& path);
/// The name up to its last ".".
QString stem(const QString& path);
/// What follows the last "." of the name, in lower case.
QString extension(const QString& path);
/// Whether `name` can only mean an entry of the folder that it is appended to.
bool isPlainName(const QString& name);
QString storableName(const QString& name);

bool exists(const QString& path);
bool isFolder(const QString& path);
/// The size of a regular file; none for anything else.
std::optional<qint64> size(const QString& path);
/// Whether `path` is a regular file of at least one byte.
bool hasContent(const QString& path);
/// The time of the last change as the local clock showed it, in seconds since 1970; 0 for a missing file.
qint64 localModificationTime(const QString& path);
/// All of the above from one look; none for a missing entry.
std::optional<platform::FileStatus> status(const QString& path);
/// What `hasContent` tells of an entry that has been looked at.
bool hasContent(const platform::FileStatus& status);
/// A time of `platform::FileStatus` as `localModificationTime` gives it.
qint64 localTime(std::int64_t modified);

/// The names of a folder's entries of one kind, in name order; none when it cannot be listed.
std::optional<QStringList> list(const QString& folder, platform::EntryKind kind);
/// The same where a folder that cannot be listed is as good as an empty one.
QStringList filesIn(const QString& folder);
QStringList foldersIn(const QString& folder);

std::optional<QByteArray> read(const QString& file, qint64 sizeLimit = INT64_MAX);
/// A file below "resources/" that is built into the program.
QByteArray builtIn(const QString& name);

[[nodiscard]] bool replace(const QString& file, const QByteArray& bytes, FileMode mode = FileMode::usual);
[[nodiscard]] bool replaceWith(const QString& file, const QString& finished);
[[nodiscard]] bool rename(const QString& from, const QString& to);
/// Deletes a file, a link or a whole folder.
bool remove(const QString& path);

} // namespace qorda::files
