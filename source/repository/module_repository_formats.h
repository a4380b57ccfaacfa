#pragma once

#include "foundation/json.h"
#include "repository/module_repository.h"

#include <optional>

namespace qorda::repository {

/// As the whole address.
void read(json::Reader& reader, Address& field);
QJsonValue from(const Address& field);

main_json readMainIndex(const json::Document& document);

/// The index with its mods newest first, their addresses given their bases and their tags translated. What
/// its records take from the heap, as counted while they are made, is subtracted from `memoryLeft`; none when
/// that is not left, beside what reading takes for a while. A long list of mods is read in parts, and the
/// text of each is given back to the system once read: the document is of no further use.
std::optional<repo_mods> readModIndex(json::Document& document, qint64& memoryLeft);

/// What the archive of a mod is called when its index gives no usable name.
QString defaultArchiveName(qint64 modId);

/// The file beside a downloaded archive that tells the installer where it came from.
QString metaFileOf(const QString& archive);
bool writeMetaFile(const QString& archive, const mod& record);
std::optional<mod> readMetaFile(const QString& archive);

} // namespace qorda::repository
