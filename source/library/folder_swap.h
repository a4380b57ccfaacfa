#pragma once

#include "library/game_folder.h"
#include "platform/files.h"

/// Replaces a mod's folder so that, wherever the process is cut off, the old or the new mod is left whole.
///
/// A swap has a folder of its own, "QORDA/swap/<id>.<number>", and is three renames: the new mod to "new" in
/// there, the installed one to "old", and "new" into the mods folder. What is in the swap's folder therefore
/// tells how far it got: "old" is the player's only copy exactly while "new" lies beside it.
namespace qorda::mods {

/// Makes `newFolder` the folder `id` of the mods folder. On failure the old one is back in its place, or will
/// be put there by `finishInterruptedSwaps`.
[[nodiscard]] bool swapIntoPlace(const GameFolder& game, const platform::Path& newFolder, const QString& id);

/// Undoes the swaps that did not get to their last rename, and clears away what the others left.
void finishInterruptedSwaps(const GameFolder& game);

} // namespace qorda::mods
