#pragma once

#include "platform/files.h"
#include "platform/sockets.h"

/// The kernel's own table of TCP sockets, as Linux shows it to its programs. The Linux half reads it, and so
/// does the Windows half when it runs under Wine, where it is the only one that tells Unix users apart.
namespace qorda::platform {

/// What ownerOfFarEnd tells, read from the tables "net/tcp" and "net/tcp6" of the folder where the system's
/// process information is mounted. Each entry names the user id of the socket's creator.
std::optional<Account> ownerInKernelTables(const Path& processInfo, const SocketEnd& ours,
                                           const SocketEnd& theirs);

/// The effective user id in a process's "status" file; empty when the file cannot be read or names none.
Account effectiveUserIn(const Path& status);

} // namespace qorda::platform
