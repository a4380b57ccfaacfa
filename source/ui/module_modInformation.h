#pragma once

#include "library/module_mods.h"

class QWidget;

/// The window with the details of one mod. Window thread only.
namespace qorda::modInformation {

/// Reads the layout, at start-up. After a failure, which is logged, no window opens.
void loadLayout();

/// Opens another window, which does not block its parent and keeps showing the mod as it is now.
bool modInfoShow(const mods::mod& record, QWidget* parent);

} // namespace qorda::modInformation
