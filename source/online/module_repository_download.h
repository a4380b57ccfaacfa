#pragma once

#include <QString>

namespace qorda::repository {

/// Fetches a file of a loaded mod into the game's download folder and queues its install. File id 0 means the
/// mod's only file. Returns at once; downloads run one at a time and report to the repository progress row.
/// Any thread.
void download(const QString& source, qint64 id, qint64 fileId);

} // namespace qorda::repository
