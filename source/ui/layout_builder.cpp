#include "ui/layout_builder.h"

#include "foundation/module_locale.h"
#include "ui/widgets.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScreen>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QTreeWidget>

#include <algorithm>
#include <limits>

namespace qorda::layout {
namespace {

constexpr int defaultSpacing = 6;
constexpr const char* layoutMinimum = "layoutMinimum";

int number(const Node& node, const QString& attribute, int fallback = 0)
{
    return node.attributes.contains(attribute) ? node.attributes.value(attribute).toInt() : fallback;
}

bool flag(const Node& node, const QString& attribute)
{
    return node.attributes.value(attribute) == "yes";
}

QString translated(const QString& key)
{
    return locale::get(key.section(u'/', 0, 0), key.section(u'/', 1)).remove(u'\r');
}

QString textOf(const Node& node)
{
    return node.attributes.contains("key") ? translated(node.attributes.value("key"))
                                           : node.attributes.value("text");
}

Qt::Alignment alignment(const Node& node, const QString& attribute, Qt::Alignment fallback = {})
{
    static const QHash<QString, Qt::Alignment> names = {
        {"left", Qt::AlignLeft | Qt::AlignVCenter},
        {"right", Qt::AlignRight | Qt::AlignVCenter},
        {"center", Qt::AlignCenter},
        {"top", Qt::AlignTop | Qt::AlignHCenter},
    };
    return names.value(node.attributes.value(attribute), fallback);
}

QMargins margins(const Node& node)
{
    const QStringList sides = node.attributes.value("margin").split(u' ');
    const auto side = [&](int index) { return sides.value(index, sides.first()).toInt(); };
    return {side(0), side(1), side(2), side(3)};
}

QAbstractItemView::SelectionMode selectionMode(const Node& node)
{
    return node.attributes.value("select") == "several" ? QAbstractItemView::ExtendedSelection
                                                        : QAbstractItemView::SingleSelection;
}

QWidget* makeText(const Node& node)
{
    QLabel* label =
        node.attributes.contains("elide") ? new widgets::ElidedLabel(number(node, "elide")) : new QLabel;
    label->setTextFormat(Qt::PlainText);
    label->setText(textOf(node));
    label->setWordWrap(flag(node, "wrap"));
    label->setAlignment(alignment(node, "align", label->alignment()));
    label->setContentsMargins(number(node, "padding"), 0, number(node, "padding"), 0);
    return label;
}

QWidget* makeImage(const Node& node)
{
    auto* label = new QLabel;
    label->setAlignment(alignment(node, "align", Qt::AlignCenter));
    // The room is the layout's to give; a picture never resizes its window.
    const auto policy = [&](const char* side) {
        return node.attributes.contains(side) ? QSizePolicy::Fixed : QSizePolicy::Ignored;
    };
    label->setSizePolicy(policy("width"), policy("height"));
    return label;
}

template <class Button>
QWidget* makeButton(const Node& node)
{
    auto* button = new Button;
    const QString text = widgets::singleLine(textOf(node));
    const int widthLimit = number(node, "elide", QWIDGETSIZE_MAX);
    button->setText(widgets::literal(button->fontMetrics().elidedText(text, Qt::ElideMiddle, widthLimit)));
    if constexpr (std::derived_from<Button, QPushButton>) {
        button->setAutoDefault(false);
        button->setDefault(flag(node, "default"));
    }
    return button;
}

QWidget* makeString(const Node& node)
{
    auto* field = new QLineEdit(textOf(node));
    field->setMaxLength(std::numeric_limits<int>::max());
    field->setEchoMode(flag(node, "password") ? QLineEdit::Password : QLineEdit::Normal);
    // A file that is dropped here is meant for the window.
    field->setAcceptDrops(false);
    return field;
}

QWidget* makeEditor(const Node& /*node*/)
{
    auto* editor = new QPlainTextEdit;
    editor->setReadOnly(true);
    editor->setTabChangesFocus(true);
    editor->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Ignored);
    return editor;
}

QWidget* makeComboBox(const Node& /*node*/)
{
    constexpr int shortestText = 16;
    auto* box = new QComboBox;
    box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    box->setMinimumContentsLength(shortestText);
    // Scrolling through a long window must not change the choices that pass under the pointer.
    box->setFocusPolicy(Qt::StrongFocus);
    widgets::filterEvents(box, [box](QEvent& event) {
        const bool passOn = event.type() == QEvent::Wheel && !box->hasFocus();
        if (passOn)
            event.ignore();
        return passOn;
    });
    return box;
}

QWidget* makeProgressBar(const Node& /*node*/)
{
    auto* bar = new QProgressBar;
    bar->setValue(0);
    bar->setTextVisible(false);
    QSizePolicy policy = bar->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    bar->setSizePolicy(policy);
    return bar;
}

QWidget* makeChoiceList(const Node& /*node*/)
{
    auto* list = new QListWidget;
    list->setSelectionMode(QAbstractItemView::MultiSelection);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return list;
}

int rowHeight(const QFontMetrics& font)
{
    constexpr int iconHeight = 16;
    constexpr int padding = 6;
    return std::max(font.height(), iconHeight) + padding;
}

/// Gives the rows of all lists the same look.
class RowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& cell) const override
    {
        return {QStyledItemDelegate::sizeHint(option, cell).width(), rowHeight(option.fontMetrics)};
    }

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& cell) const override
    {
        QStyledItemDelegate::initStyleOption(option, cell);
        // Whole rows are selected, so a frame around the cell that has the focus would only confuse.
        option->state &= ~QStyle::State_HasFocus;
    }
};

QWidget* makeTable(const Node& node)
{
    constexpr int narrowestColumn = 6;
    auto* table = new QTableView;
    table->setSelectionMode(selectionMode(node));
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setItemDelegate(new RowDelegate(table));
    table->setTabKeyNavigation(false);
    table->setWordWrap(false);
    table->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    table->horizontalHeader()->setHighlightSections(false);
    table->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    table->horizontalHeader()->setMinimumSectionSize(narrowestColumn);
    table->verticalHeader()->hide();
    table->verticalHeader()->setMinimumSectionSize(0);
    table->verticalHeader()->setDefaultSectionSize(rowHeight(table->fontMetrics()));
    return table;
}

QWidget* makeTree(const Node& node)
{
    auto* tree = new QTreeWidget;
    tree->setSelectionMode(selectionMode(node));
    tree->setItemDelegate(new RowDelegate(tree));
    tree->setUniformRowHeights(true);
    tree->setHeaderHidden(node.children.empty());
    tree->setRootIsDecorated(node.children.empty());
    for (int index = 0; const Node& column : node.children) {
        tree->headerItem()->setText(index, textOf(column));
        tree->setColumnWidth(index,
                             std::max(number(column, "width"), tree->header()->sectionSizeHint(index)));
        ++index;
    }
    return tree;
}

const QHash<QString, QWidget* (*)(const Node&)> controls = {
    {"text", makeText},
    {"image", makeImage},
    {"button", makeButton<QPushButton>},
    {"toolbutton", makeButton<QToolButton>},
    {"checkbox", makeButton<QCheckBox>},
    {"link", makeButton<widgets::Link>},
    {"colorbutton", makeButton<widgets::ColourButton>},
    {"string", makeString},
    {"editor", makeEditor},
    {"combobox", makeComboBox},
    {"progressbar", makeProgressBar},
    {"choicelist", makeChoiceList},
    {"table", makeTable},
    {"tree", makeTree},
};

void applyCommonAttributes(const Node& node, QWidget& widget)
{
    widget.setObjectName(node.attributes.value("name"));
    widget.setToolTip(widgets::plainToolTip(translated(node.attributes.value("tip"))));
    widget.setMinimumSize(number(node, "minwidth"), number(node, "minheight"));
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
        for (qsizetype index = 1; index < m_tabStops.size(); ++index)
            QWidget::setTabOrder(m_tabStops[index - 1], m_tabStops[index]);
        return {m_error};
    }

private:
    static bool isBox(const Node& node)
    {
        return node.tag == "vbox" || node.tag == "hbox" || node.tag == "grid";
    }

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
        if (!node.attributes.contains("grow"))
            line->setAlignment(vertical ? Qt::AlignTop : Qt::AlignLeft);

        for (int position = 0; const Node& child : node.children) {
            const int stretch = grows(node, position++) ? 1 : 0;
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
        const int columns = std::max(number(node, "columns"), 1);
        auto* grid = new QGridLayout;
        grid->setHorizontalSpacing(number(node, "spacing", defaultSpacing));
        grid->setVerticalSpacing(number(node, "rowspacing", defaultSpacing));
        grid->setAlignment(Qt::AlignTop);
        for (int column = 0; column < columns; ++column)
            grid->setColumnStretch(column, grows(node, column) ? 1 : 0);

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
        QWidget* widget = controls.contains(node.tag) ? makeControl(node) : makeContainer(node);
        applyCommonAttributes(node, *widget);
        return widget;
    }

    QWidget* makeControl(const Node& node)
    {
        QWidget* control = controls.value(node.tag)(node);
        if (control->focusPolicy() != Qt::NoFocus)
            m_tabStops.append(control);
        return control;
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
    if (auto* mainWindow = qobject_cast<QMainWindow*>(&window))
        mainWindow->setCentralWidget(builder.fill(new QWidget, *definition));
    else
        builder.fill(&window, *definition);

    window.setObjectName(name);
    window.setWindowTitle(textOf(*definition));
    window.setProperty(layoutMinimum,
                       QSize(number(*definition, "minwidth"), number(*definition, "minheight")));
    return builder.finish();
}

void fitToContent(QWidget& window)
{
    window.ensurePolished();
    window.layout()->activate();
    // A longer language or a larger font needs more than the layout's minimum, and must not be clipped.
    window.setMinimumSize(window.minimumSizeHint().expandedTo(window.property(layoutMinimum).toSize()));
    window.resize(window.sizeHint().boundedTo(window.screen()->availableSize()));
    if (const QWidget* owner = window.parentWidget())
        window.setGeometry(centredOver(*owner, window.size()));
}

} // namespace qorda::layout
