#pragma once

namespace qorda::windowMain {

/// The menu bar with its shortcuts.
void createMenus();

void showBackupFolder();

} // namespace qorda::windowMain
