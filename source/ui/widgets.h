#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>

#include <functional>

class QAbstractItemView;
class QMimeData;

/// The few controls that Qt lacks, and what the windows have in common.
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

/// One line of plain text that asks for no more than a given width, and ends in "…" when it does not fit.
class ElidedLabel : public QLabel {
public:
    explicit ElidedLabel(int widthLimit) : m_widthLimit(widthLimit) {}

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QString shownText() const;

    int m_widthLimit;
};

/// A button that looks like a hyperlink.
class Link : public QAbstractButton {
public:
    Link();

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

class ColourButton : public QPushButton {
public:
    QColor colour() const { return m_colour; }
    void setColour(const QColor& colour);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_colour;
};

/// Scrolls in one direction, and only when its content would take too much of the screen.
class ScrollArea : public QScrollArea {
public:
    explicit ScrollArea(Qt::Orientation direction);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

private:
    Qt::Orientation m_direction;
};

} // namespace qorda::widgets
