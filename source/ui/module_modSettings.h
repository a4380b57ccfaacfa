#pragma once

#include "library/game_folder.h"
#include "library/module_mods.h"

class QWidget;

/// The window in which the player edits a mod's "settings.lua". Window thread only.
namespace qorda::modSettings {

/// Opens another window, which does not block its parent and stays with this record and this game folder.
/// False for a mod without settings.
bool modSettingsShow(const mods::mod& record, QWidget* parent,
                     const mods::GameFolder& game = mods::GameFolder::inUse());

} // namespace qorda::modSettings
