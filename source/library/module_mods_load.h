#pragma once

#include "library/module_mods_model.h"

namespace qorda::mods {

/// Makes the model match the mod folders of the game. Other threads see it as before or as after, never
/// half loaded.
void doLoad(const Job& job);

/// Brings a record up to date with its folder, running "mod.lua" only when what the record has may be stale.
void loadInfo(const GameFolder& game, mod& record);

/// Whether a folder holds a mod: it has "res", or a "mod.lua" that is not empty.
bool checkMod(const QString& folder);

} // namespace qorda::mods
