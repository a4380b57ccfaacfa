#pragma once

#include "library/module_mods_model.h"
#include "platform/files.h"

/// The jobs that change the installed mods. They run on the work queue's worker and report to the mod
/// progress row and the log.
namespace qorda::mods {

/// Installs the mod in an archive, in place of any with its id but with that one's settings. A failure leaves
/// the installed mod as it was; the archive stays in either case.
bool doInstall(const Job& job, const QString& archive);

/// `doInstall` for a backup, which the player expects to be there and is told about when it is not.
bool doRestore(const Job& job, const QString& archive);

bool doUninstall(const Job& job, const QString& key);

/// Hands the mod's download link, empty if it has none, to `updateLinkHandler`.
void doUpdate(const Job& job, const QString& key);

/// Set at start-up. It is called on the worker and must return at once.
inline std::function<void(const QString& link)> updateLinkHandler;

/// The first folder at or below `folder` that holds a "mod.lua", depth first in name order.
std::optional<platform::Path> getModRoot(const platform::Path& folder);

} // namespace qorda::mods
