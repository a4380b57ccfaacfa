#pragma once

#include "ui/widgets.h"

#include <QList>
#include <QMainWindow>

/// The main window. Window thread only; workers reach it through "foundation/window_requests.h".
namespace qorda::windowMain {

/// From `create` to the end of the program.
inline QMainWindow* window = nullptr;

/// Builds the window, hidden, and starts the repository loader. A failure ends the program.
void create();

/// 0 for a column that the mod list does not have.
int getColumnWidth(int column);
/// A width of 0 leaves its column as it is.
void setColumnWidths(const QList<int>& widths);

template <class Control = QWidget>
Control* control(const QString& name)
{
    return widgets::find<Control>(window, name);
}

} // namespace qorda::windowMain
