/*
 * Controls that work out their own size and paint themselves. The label and the link ask for the
 * width of their text up to a limit, and shorten the text while painting if they get less. The
 * scroll area derives its size from its content and the screen, and treats the direction in which
 * it scrolls differently from the other.
 */
#include "ui/widgets_controls.h"

#include "ui/widgets.h"

#include <QEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QStyleOptionFocusRect>
#include <QStylePainter>

#include <algorithm>

namespace qorda::widgets {

QSize ElidedLabel::sizeHint() const
{
    const QMargins margins = contentsMargins();
    // With the spare pixel, a text within the limit fits at its own size hint. A text of 80 pixels
    // with a limit of 60 asks for 60.
    const int textWidth = fontMetrics().horizontalAdvance(singleLine(text())) + 1;
    return QSize(std::min(textWidth, m_widthLimit), fontMetrics().height()).grownBy(margins);
}

QString ElidedLabel::shownText() const
{
    return fontMetrics().elidedText(singleLine(text()), Qt::ElideRight, contentsRect().width());
}

bool ElidedLabel::event(QEvent* event)
{
    // Decided just before the tool tip appears, so it follows the current width and text. A text
    // with line breaks differs from its single line and gets a tool tip even if it fits.
    if (event->type() == QEvent::ToolTip)
        setToolTip(shownText() == text() ? QString() : plainToolTip(text()));
    return QLabel::event(event);
}

void ElidedLabel::paintEvent(QPaintEvent* /*event*/)
{
    QStylePainter(this).drawItemText(contentsRect(), static_cast<int>(alignment()), palette(), isEnabled(),
                                     shownText(), foregroundRole());
}

Link::Link()
{
    QFont underlined = font();
    underlined.setUnderline(true);
    setFont(underlined);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

QSize Link::sizeHint() const
{
    constexpr int widthLimit = 400;
    return {std::min(fontMetrics().horizontalAdvance(text()) + 2, widthLimit), fontMetrics().height()};
}

void Link::paintEvent(QPaintEvent* /*event*/)
{
    QStylePainter painter(this);
    painter.setPen(readableOn(palette().window().color(), palette().link().color()));
    // Measuring and drawing both get the mnemonic flag, so they treat "&" alike.
    painter.drawText(rect(), Qt::AlignVCenter | Qt::TextShowMnemonic,
                     fontMetrics().elidedText(text(), Qt::ElideMiddle, width(), Qt::TextShowMnemonic));
    if (hasFocus()) {
        QStyleOptionFocusRect option;
        option.initFrom(this);
        painter.drawPrimitive(QStyle::PE_FrameFocusRect, option);
    }
}

void ColourButton::setColour(const QColor& colour)
{
    m_colour = colour;
    update();
}

void ColourButton::paintEvent(QPaintEvent* event)
{
    constexpr int border = 4;
    // The button is painted first and the colour on top, which leaves 4 pixels of the button
    // visible on every side.
    QPushButton::paintEvent(event);
    QPainter(this).fillRect(rect().adjusted(border, border, -border, -border), m_colour);
}

ScrollArea::ScrollArea(Qt::Orientation direction) : m_direction(direction)
{
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::NoFocus);
    if (direction == Qt::Vertical) {
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    } else {
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
}

QSize ScrollArea::sizeHint() const
{
    // The content has to be set before a layout asks for the size, as widget() is null until then.
    const QSize content = widget()->sizeHint();
    const QSize limit = screen()->availableSize() / 2;
    // Room for the scroll bar is included even while it is hidden. Content 900 high on a screen
    // with 1000 available asks for a height of 500.
    if (m_direction == Qt::Vertical)
        return {content.width() + verticalScrollBar()->sizeHint().width(),
                std::min(content.height(), limit.height())};
    return {std::min(content.width(), limit.width()),
            content.height() + horizontalScrollBar()->sizeHint().height()};
}

QSize ScrollArea::minimumSizeHint() const
{
    // Across the scrolling direction the minimum is the full hint, because content squeezed there
    // could not be scrolled into view.
    const QSize usual = QScrollArea::minimumSizeHint().boundedTo(sizeHint());
    return m_direction == Qt::Vertical ? QSize(sizeHint().width(), usual.height())
                                       : QSize(usual.width(), sizeHint().height());
}

} // namespace qorda::widgets
