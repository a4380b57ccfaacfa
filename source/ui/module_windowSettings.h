#pragma once

class QComboBox;
class QString;
class QWidget;

/// The modal settings window. Window thread only.
namespace qorda::windowSettings {

/// Builds the window, hidden. A failure ends the program.
void create(QWidget* owner);

/// Fills the window from the settings and opens it. Closing it without a usable game folder ends the program.
void show();

} // namespace qorda::windowSettings

namespace qorda::locale {

/// Fills a list with the available languages, each with its code as item data, and selects the current one.
bool listAvailable(QComboBox& list, const QString& current);

} // namespace qorda::locale
