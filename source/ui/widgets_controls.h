#pragma once

#include <QColor>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>

/// The few controls that Qt lacks.
namespace qorda::widgets {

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
