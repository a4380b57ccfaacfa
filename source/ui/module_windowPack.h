#pragma once

class QString;
class QWidget;

/// The window in which one mod pack at a time is put together, saved, opened and downloaded. It does not
/// block the main window. Window thread only.
namespace qorda::packWindow {

/// Opens the window with an empty pack; false when it is open already. A failure ends the program.
bool show(QWidget* owner);

} // namespace qorda::packWindow

/// These need the window to be open.
namespace qorda::windowPack {

/// Replaces the window's pack by that of a file; with the empty path, asks for the file first.
void packOpen(const QString& file);

/// Adds the mods that are selected in the main window.
void addSelectedMods();

} // namespace qorda::windowPack
