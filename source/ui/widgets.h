#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QLabel>
#include <QPushButton>

#include <functional>

class QAbstractItemView;
class QMimeData;

/// What the windows have in common.
namespace qorda::widgets {

/// The control with that name in the window's layout. The windows that it owns, which may use the same
/// names, are left out.
template <class Control = QWidget>
Control* find(const QWidget* window, const QString& name)
{
    for (Control* control : window->findChildren<Control*>(name)) {
        if (control->window() == window)
            return control;
    }
    return nullptr;
}

void onClick(const QWidget* window, const QString& button, const std::function<void()>& handler);

/// Of the left button only.
void onDoubleClick(QAbstractItemView* list, const std::function<void()>& handler);

/// `handler` gets the place on the screen where the menu belongs.
void onContextMenu(QAbstractItemView* list, const std::function<void(const QPoint&)>& handler);

/// Lets `filter` see the events of `target` first; it returns true for those that it has dealt with.
void filterEvents(QObject* target, std::function<bool(QEvent&)> filter);

/// Lets things be dropped on `target`, always as a copy.
void acceptDrops(QWidget* target, const std::function<bool(const QMimeData&)>& accepts,
                 const std::function<void(const QMimeData&)>& drop);
QStringList localFiles(const QMimeData& data);

/// For buttons, tabs, frames and menus, where "&" would mark a mnemonic.
QString literal(QString text);
/// For tool tips, which would be taken for HTML.
QString plainToolTip(const QString& text);
/// For cells and labels that have room for one line. What could never be seen there is dropped.
QString singleLine(const QString& text);
/// Ends a text of more than `longest` characters in "…". Laying out a stranger's megabytes takes minutes.
QString shortened(const QString& text, qsizetype longest);

/// The default face in bold, at a multiple of the default size.
QFont headingFont(double factor);

/// A text colour that was chosen for a light background, lightened as far as a dark one needs.
QColor readableOn(const QColor& background, QColor text);

/// A built-in picture.
QIcon icon(const QString& key);
void showImage(QLabel* label, const QImage& image);

/// Makes a row the current and only selected one, whatever keys are held down.
void selectRow(QAbstractItemView* list, int row);

} // namespace qorda::widgets
