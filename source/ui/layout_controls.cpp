/*
 * Builds the Qt widget for one layout element. makeControl looks the element's tag up in a table
 * of maker functions, and the maker found there creates the widget, sets it up from the node where
 * it has something to read, and returns it without a parent. The makers keep no state between
 * calls, so elements can be built in any order. Tables and trees share a selection rule, a row
 * delegate and a row height, which keep them alike.
 */
#include "ui/layout_controls.h"

#include "ui/layout_attributes.h"
#include "ui/widgets.h"
#include "ui/widgets_controls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QToolButton>
#include <QTreeWidget>

#include <algorithm>
#include <limits>

namespace qorda::layout {
namespace {

// Nothing but the exact value "several" allows more than one row; a missing or different value
// gives single selection.
QAbstractItemView::SelectionMode selectionMode(const Node& node)
{
    return node.attributes.value("select") == "several" ? QAbstractItemView::ExtendedSelection
                                                        : QAbstractItemView::SingleSelection;
}

QWidget* makeText(const Node& node)
{
    QLabel* label =
        node.attributes.contains("elide") ? new widgets::ElidedLabel(number(node, "elide")) : new QLabel;
    // Qt's automatic format would render a text that looks like markup; as plain text its
    // characters are shown as written.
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
        // A side with an attribute keeps to its size hint, and one without takes whatever it is
        // given. With only a width set, the picture is fixed across and free in height.
        return node.attributes.contains(side) ? QSizePolicy::Fixed : QSizePolicy::Ignored;
    };
    label->setSizePolicy(policy("width"), policy("height"));
    return label;
}

template <class Button>
QWidget* makeButton(const Node& node)
{
    auto* button = new Button;
    // The text becomes one line first and is then cut in the middle, so that its start and end
    // stay readable. It goes through literal last, so whatever that changes is not counted against
    // the width limit.
    const QString text = widgets::singleLine(textOf(node));
    const int widthLimit = number(node, "elide", QWIDGETSIZE_MAX);
    button->setText(widgets::literal(button->fontMetrics().elidedText(text, Qt::ElideMiddle, widthLimit)));
    // Tool buttons and checkboxes have no such setters, so for them this branch must not even be
    // compiled.
    if constexpr (std::derived_from<Button, QPushButton>) {
        // Qt lets a push button in a dialog become the default when it gets the focus. With that
        // turned off, Enter stays with the button that the layout marks.
        button->setAutoDefault(false);
        button->setDefault(flag(node, "default"));
    }
    return button;
}

QWidget* makeString(const Node& node)
{
    auto* field = new QLineEdit(textOf(node));
    // Qt's own limit of 32767 characters would cut a longer text that is set or pasted later.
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
    // The height hint is ignored, so the editor takes the height that the layout has left and
    // never asks for more.
    editor->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Ignored);
    return editor;
}

QWidget* makeComboBox(const Node& /*node*/)
{
    constexpr int shortestText = 16;
    auto* box = new QComboBox;
    // The width follows the 16 characters below and not the longest entry, so filling the box
    // cannot widen the window.
    box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    box->setMinimumContentsLength(shortestText);
    // Scrolling through a long window must not change the choices that pass under the pointer.
    box->setFocusPolicy(Qt::StrongFocus);
    // The focus policy only stops the wheel from giving the box the focus; an unfocused box would
    // still change its choice. Ignoring the event lets Qt offer it to the parent, which can scroll
    // instead.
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
    // A hidden bar keeps its room, so the widgets around it do not jump when it comes and goes.
    policy.setRetainSizeWhenHidden(true);
    bar->setSizePolicy(policy);
    return bar;
}

QWidget* makeChoiceList(const Node& /*node*/)
{
    auto* list = new QListWidget;
    // Each click toggles one item, with no modifier key needed.
    list->setSelectionMode(QAbstractItemView::MultiSelection);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return list;
}

int rowHeight(const QFontMetrics& font)
{
    // An icon must fit even beside a small font: a font 13 pixels high gives max(13, 16) + 6 = 22,
    // one of 20 gives 26.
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
    // The view does not take ownership of a delegate, so the table is made its parent to have it
    // deleted.
    table->setItemDelegate(new RowDelegate(table));
    table->setTabKeyNavigation(false);
    table->setWordWrap(false);
    table->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    table->horizontalHeader()->setHighlightSections(false);
    table->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    table->horizontalHeader()->setMinimumSectionSize(narrowestColumn);
    table->verticalHeader()->hide();
    // A table takes its row heights from the vertical header and not from the delegate's size
    // hint. The header therefore gets the same height although it is hidden.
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
    // Without columns this is a plain tree with expanders and no header; with columns it is a flat
    // list under a header.
    tree->setHeaderHidden(node.children.empty());
    tree->setRootIsDecorated(node.children.empty());
    for (int index = 0; const Node& column : node.children) {
        // Setting the text adds the column to the header, so it has to come before the width. A
        // column given 40 pixels whose title needs 55 gets 55.
        tree->headerItem()->setText(index, textOf(column));
        tree->setColumnWidth(index,
                             std::max(number(column, "width"), tree->header()->sectionSizeHint(index)));
        ++index;
    }
    return tree;
}

// Tags are matched exactly. The five button tags share one template, and a new control needs an
// entry here to be reachable.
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

} // namespace

QWidget* makeControl(const Node& node)
{
    // An unknown tag yields a null function pointer, which becomes the null result.
    const auto make = controls.value(node.tag);
    return make ? make(node) : nullptr;
}

} // namespace qorda::layout
