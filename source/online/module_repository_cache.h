#pragma once

#include "repository/module_repository.h"

#include <optional>

/// The copies of indexes in the data folder, as their servers sent them.
namespace qorda::repository {

inline const QString cacheFolder = QStringLiteral("repositories/");

/// The cache file of an index.
QString getRepoFile(const QString& address);

/// None, with a log line, when the file is not a main index with a name, or is absurdly large.
std::optional<main_json> readMainIndexFile(const QString& file);

/// None, with a log line, when the file is not a mod index. One that is not even JSON is deleted, and so is
/// one that needs more than `memoryLeft`, which shrinks as in `readModIndex`.
std::optional<repo_mods> readModIndexFile(const QString& file, const QString& enc, qint64& memoryLeft);

/// Deletes the copy of a mod index when it is older than its link allows.
void dropStaleCache(const repo_link& link);

void removeCachedIndexes();

} // namespace qorda::repository
