#pragma once

#include "ui/repository_list_model.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QTableView;

/// The list of repository mods with its filters and its preview. The window hands its controls over once, in
/// the order below; from then on they are this module's to fill.
namespace qorda::repository {

/// The window over which a newer build is offered.
void registerWindow(QWidget* window);
void registerListGadget(QTableView* list, const QList<column>& columns);
void registerThumbGadget(QLabel* image);
void registerFilterGadgets(QLineEdit* search, QComboBox* type, QComboBox* source, QComboBox* installed);

/// Both work at once on the window thread, and soon from any other.
void displayMods();
void updateSourceFilter();

/// Null when no mod is selected.
ModRef selectedMod();
void openSelectedPage();

} // namespace qorda::repository
