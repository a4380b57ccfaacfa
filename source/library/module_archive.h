#pragma once

#include <QString>

/// Runs 7-Zip, which is looked for in the data folder's "7z" and then on the system. Both operations wait for
/// it, log what it says, and count anything but the exit code 0 as a failure.
namespace qorda::archive {

/// Makes the data folder's "7z" and writes into it each file of the copy of 7-Zip that the program carries,
/// where no file of that name is; a file that is there stays as it is. The Windows build carries the program
/// and its licence, the Linux build none. The data folder must be the current folder.
void writeBuiltInCopy();

/// Only plain files and folders that their owner may use come out; links are dropped. A failure may leave
/// part of the archive in `target`.
[[nodiscard]] bool extract(const QString& archive, const QString& target);

/// Makes a zip whose single top-level entry is the folder `source`, which may be a link to one. Of what is in
/// it, only what `extract` can give back is packed. The zip has its name only once it is whole.
[[nodiscard]] bool pack(const QString& archive, const QString& source);

/// What is appended to a zip's name while it is being packed. Such files are cleared away, so it must not be
/// what a browser appends to a download.
inline constexpr QLatin1String unfinishedSuffix(".qorda-part");

} // namespace qorda::archive
