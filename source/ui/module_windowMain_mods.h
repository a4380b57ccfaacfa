#pragma once

#include "library/module_mods.h"

/// The modifications tab.
namespace qorda::windowMain {

/// Mods dragged from the list have this type; they are those of `getSelectedMods`.
inline const QString draggedMods = QStringLiteral("application/x-qorda-selected-mods");

void createModsTab();

/// In list order, without those that have been uninstalled since the list was made.
QList<mods::mod> getSelectedMods();

/// While the list is rebuilt its buttons are left alone; afterwards they are brought up to date.
void setBusy(bool busy);

} // namespace qorda::windowMain
