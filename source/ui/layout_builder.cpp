/*
 * Builds a window by walking its node tree: `fill` puts one box into a widget, and the box makers
 * call `makeWidget`, which comes back to `fill` for a container. An error does not stop the walk;
 * the widget concerned stays empty and the last message ends up in the `Outcome`. Tab stops are
 * collected on the way and linked at the end. `fitToContent` then sizes the built window, using
 * the minimum that `build` stored on it.
 */
#include "ui/layout_builder.h"

#include "ui/layout_attributes.h"
#include "ui/layout_controls.h"
#include "ui/widgets.h"
#include "ui/widgets_controls.h"

#include <QBoxLayout>
#include <QGroupBox>
#include <QMainWindow>
#include <QScreen>
#include <QTabWidget>

#include <algorithm>

namespace qorda::layout {
namespace {

constexpr int defaultSpacing = 6;
constexpr const char* layoutMinimum = "layoutMinimum";

void applyCommonAttributes(const Node& node, QWidget& widget)
{
    widget.setObjectName(node.attributes.value("name"));
    widget.setToolTip(widgets::plainToolTip(translated(node.attributes.value("tip"))));
    widget.setMinimumSize(number(node, "minwidth"), number(node, "minheight"));
    // Comes after the minimum size, because a fixed width sets both minimum and maximum and so
    // wins over `minwidth`.
    if (node.attributes.contains("width"))
        widget.setFixedWidth(number(node, "width"));
    if (node.attributes.contains("height"))
        widget.setFixedHeight(number(node, "height"));
    widget.setDisabled(flag(node, "disabled"));
    if (flag(node, "invisible"))
        widget.hide();
}

class Builder {
public:
    /// Lays the single box that `node` holds out in `widget`.
    QWidget* fill(QWidget* widget, const Node& node)
    {
        if (node.children.size() == 1 && isBox(node.children.front()))
            widget->setLayout(makeBox(node.children.front()));
        else
            m_error = '<' + node.tag + "> must hold one box";
        return widget;
    }

    Outcome finish() const
    {
        // Qt links only widgets of the same window, and children get their parent when the
        // finished layout is set on its widget, so this has to wait until the tree is complete.
        for (qsizetype index = 1; index < m_tabStops.size(); ++index)
            QWidget::setTabOrder(m_tabStops[index - 1], m_tabStops[index]);
        return {m_error};
    }

private:
    static bool isBox(const Node& node)
    {
        return node.tag == "vbox" || node.tag == "hbox" || node.tag == "grid";
    }

    // `position` counts from 0 and `grow` from 1: "2" picks position 1. A missing `grow` reads as
    // 0 and picks none.
    static bool grows(const Node& box, int position)
    {
        return box.attributes.value("grow") == "equal" || number(box, "grow") == position + 1;
    }

    QLayout* makeBox(const Node& node)
    {
        QLayout* box = node.tag == "grid" ? makeGrid(node) : makeLine(node);
        box->setContentsMargins(margins(node));
        return box;
    }

    QLayout* makeLine(const Node& node)
    {
        const bool vertical = node.tag == "vbox";
        auto* line = new QBoxLayout(vertical ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
        line->setSpacing(number(node, "spacing", defaultSpacing));
        // With no child to take the extra room, the line keeps to its start instead of spreading
        // its children out.
        if (!node.attributes.contains("grow"))
            line->setAlignment(vertical ? Qt::AlignTop : Qt::AlignLeft);

        for (int position = 0; const Node& child : node.children) {
            const int stretch = grows(node, position++) ? 1 : 0;
            // Of a widget's `place` only the part across the line is kept: in a `vbox`, "left"
            // loses its vertical centring, and "middle" leaves nothing, so the widget fills its
            // cell.
            if (isBox(child))
                line->addLayout(makeBox(child), stretch);
            else
                line->addWidget(makeWidget(child), stretch,
                                alignment(child, "place") &
                                    (vertical ? Qt::AlignHorizontal_Mask : Qt::AlignVertical_Mask));
        }
        return line;
    }

    QLayout* makeGrid(const Node& node)
    {
        // At least 1, since the cell number is divided by it.
        const int columns = std::max(number(node, "columns"), 1);
        auto* grid = new QGridLayout;
        grid->setHorizontalSpacing(number(node, "spacing", defaultSpacing));
        grid->setVerticalSpacing(number(node, "rowspacing", defaultSpacing));
        grid->setAlignment(Qt::AlignTop);
        for (int column = 0; column < columns; ++column)
            grid->setColumnStretch(column, grows(node, column) ? 1 : 0);

        // Cells are numbered row by row. With 3 columns and spans 1, 2 and 1 the children start at
        // cells 0, 1 and 3, so the last one opens row 1. A span is not wrapped and has to fit in
        // the rest of its row.
        for (int cell = 0; const Node& child : node.children) {
            const int span = number(child, "span", 1);
            if (isBox(child))
                grid->addLayout(makeBox(child), cell / columns, cell % columns, 1, span);
            else
                grid->addWidget(makeWidget(child), cell / columns, cell % columns, 1, span,
                                alignment(child, "place"));
            cell += span;
        }
        return grid;
    }

    QWidget* makeWidget(const Node& node)
    {
        QWidget* widget = makeControl(node);
        if (!widget)
            widget = makeContainer(node);
        else if (widget->focusPolicy() != Qt::NoFocus)
            m_tabStops.append(widget);
        applyCommonAttributes(node, *widget);
        return widget;
    }

    QWidget* makeContainer(const Node& node)
    {
        if (node.tag == "frame")
            return fill(new QGroupBox(widgets::literal(textOf(node))), node);
        if (node.tag == "container")
            return fill(new QWidget, node);
        if (node.tag == "panel")
            return makePanel(node);
        if (node.tag == "scrollarea")
            return makeScrollArea(node);
        if (node.tag != "empty")
            m_error = "unknown element <" + node.tag + '>';
        return new QWidget;
    }

    QWidget* makePanel(const Node& node)
    {
        auto* panel = new QTabWidget;
        // Added before the pages are filled, so that the tab bar comes ahead of the controls in
        // them.
        m_tabStops.append(panel);
        for (const Node& tab : node.children)
            panel->addTab(fill(new QWidget, tab), widgets::literal(textOf(tab)));
        return panel;
    }

    QWidget* makeScrollArea(const Node& node)
    {
        auto* area = new widgets::ScrollArea(
            node.attributes.value("direction") == "vertical" ? Qt::Vertical : Qt::Horizontal);
        area->setWidget(fill(new QWidget, node));
        // `QScrollArea` turns background filling on in `setWidget`, so this must follow it.
        area->widget()->setAutoFillBackground(false);
        area->viewport()->setAutoFillBackground(false);
        return area;
    }

    QString m_error;
    QWidgetList m_tabStops;
};

/// As near to the middle of `owner` as its screen allows.
QRect centredOver(const QWidget& owner, QSize size)
{
    constexpr int roomForTitle = 32;
    const QRect screen = owner.screen()->availableGeometry().adjusted(0, roomForTitle, 0, 0);
    QRect place({}, size);
    place.moveCenter(owner.geometry().center());
    // The bottom right goes first, so that a window larger than the screen keeps its top left
    // corner in sight. Centred at x 1900 on a screen whose right edge is 1919, a width of 400 is
    // moved back to start at 1520.
    place.moveBottomRight(
        {std::min(place.right(), screen.right()), std::min(place.bottom(), screen.bottom())});
    place.moveTopLeft({std::max(place.left(), screen.left()), std::max(place.top(), screen.top())});
    return place;
}

} // namespace

Outcome build(const Node& document, const QString& name, QWidget& window)
{
    const Node* definition = document.find("name", name);
    if (!definition || definition->tag != "window")
        return {"there is no window " + name};

    Builder builder;
    // A `QMainWindow` already has a layout of its own, so the content goes into a central widget.
    if (auto* mainWindow = qobject_cast<QMainWindow*>(&window))
        mainWindow->setCentralWidget(builder.fill(new QWidget, *definition));
    else
        builder.fill(&window, *definition);

    window.setObjectName(name);
    window.setWindowTitle(textOf(*definition));
    if (flag(*definition, "tool")) {
        // No button to minimise it: with its owner, the desktop would hide the whole program.
        window.setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                              Qt::WindowCloseButtonHint);
    }
    window.setProperty(layoutMinimum,
                       QSize(number(*definition, "minwidth"), number(*definition, "minheight")));
    return builder.finish();
}

void fitToContent(QWidget& window)
{
    // The style and its fonts must be applied and the layout brought up to date before the size
    // hints are read.
    window.ensurePolished();
    window.layout()->activate();
    // A longer language or a larger font needs more than the layout's minimum, and must not be clipped.
    window.setMinimumSize(window.minimumSizeHint().expandedTo(window.property(layoutMinimum).toSize()));
    // Qt raises the size to the minimum just set: a hint of 500 by 400 with a minimum of 640 by
    // 350 ends as 640 by 400.
    window.resize(window.sizeHint().boundedTo(window.screen()->availableSize()));
    if (const QWidget* owner = window.parentWidget())
        window.setGeometry(centredOver(*owner, window.size()));
}

} // namespace qorda::layout
