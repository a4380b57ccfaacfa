#pragma once

#include "library/module_mods.h"

#include <QImage>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QTableView;
class QWidget;

/// The list of installed mods. Each row carries its mod's key.
namespace qorda::mods {

struct Controls {
    QWidget* window = nullptr;
    QTableView* list = nullptr;
    QLineEdit* search = nullptr;
    QCheckBox* hidden = nullptr;
    QCheckBox* vanilla = nullptr;
    QComboBox* folder = nullptr;
};

/// Also fills the folder filter, and answers the workers' rebuild requests from now on.
void registerControls(const Controls& controls);

/// Rebuilds the list from the model and the filters: at once on the window thread, soon from any other.
void displayMods();

/// 240 x 135 pixels, or a null image. Window thread only.
QImage getPreviewImage(const mod& record);

} // namespace qorda::mods
