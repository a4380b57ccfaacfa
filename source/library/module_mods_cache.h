#pragma once

#include "library/module_mods_model.h"

/// "mods.json": saves running the scripts of unchanged mods, and is the only place that remembers where and
/// when a mod was installed from.
namespace qorda::mods {

/// Puts the sound records of a game folder's cache into `model`.
void mergeCache(const GameFolder& game, Model& model);

/// Writes the model into the cache of the game folder in use. False, with the file as it was, while the
/// library is not loaded, without a game folder, and when it cannot be written. Any thread; saves follow one
/// another, each with the model as it is when it begins.
bool saveList();
/// The same for `game`, which must still be the folder in use.
bool saveList(const GameFolder& game);

/// The save on the way out: writes the newest model, with whatever a job committed while it wrote, and leaves
/// the library unloaded, so that no later save writes the model as it then is over it.
bool saveListAtTheEnd();

} // namespace qorda::mods
