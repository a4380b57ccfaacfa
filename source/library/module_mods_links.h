#pragma once

#include "library/module_mods.h"
#include "repository/module_repository_lookups.h"

/// What ties installed mods and repository entries together. Any thread.
namespace qorda::mods {

/// The download link that the record itself knows of; empty when it knows none.
QString getRepoLink(const mod& record);

/// By the mod's folder name, else by its link. Null when there is none. A mod that has to be looked up by its
/// link is logged once per load of the library, since every rebuild of the list asks about every mod.
repository::ModRef getRepoMod(const mod& record);

/// Lets `getRepoMod` log each mod once more. For a new load of the library.
void forgetLoggedLookups();

/// False for a workshop item: the store keeps those up to date itself.
bool canUpdate(const mod& record);

enum class UpdateRule { byVersion, byTime };
/// The rule that the settings ask for. It reads the file, so ask once for a whole list.
UpdateRule updateRule();

/// Without an entry, the mod's own is looked up. An entry that has no version is judged by time, and the
/// entry that the mod was downloaded from is no update until it changes.
bool isUpdateAvailable(const mod& record, repository::ModRef entry = nullptr, UpdateRule rule = updateRule());

} // namespace qorda::mods

namespace qorda::repository {

/// Computes the `installed` mark of every loaded entry afresh. Window thread only.
void updateInstalledState();

} // namespace qorda::repository
