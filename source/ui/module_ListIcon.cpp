/*
 * Keeps the rows of a table view in an item model, listState, which also sorts them and handles
 * edits. defineListGadget creates the model and has to run first; the other functions find it
 * again through the view and pass their work on. Rows are stored in the order shown, while each
 * remembers its place in the order of insertion. A header click records column and direction, and
 * later replacements of all rows are sorted by them.
 */
#include "ui/module_ListIcon.h"

#include "ui/module_ListIcon_sort.h"
#include "ui/widgets.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QHeaderView>
#include <QMimeData>
#include <QScrollBar>
#include <QTableView>

#include <algorithm>
#include <set>

namespace qorda::ListIcon {
namespace {

// Qt's header takes -1 as no section, so the same value clears its arrow.
constexpr int noColumn = -1;

// The view is the model's parent and deletes it. Each change to the rows is wrapped in the signals
// that Qt's views rely on, so m_items must not be altered outside these methods.
class listState : public QAbstractTableModel {
public:
    listState(QTableView* list, QList<Column> columns, ListFlags flags)
        : QAbstractTableModel(list), m_list(list), m_columns(std::move(columns)), m_flags(flags)
    {
    }

    int rowCount(const QModelIndex& parent = {}) const override
    {
        // Only the invisible root has rows; a cell has no children, as Qt expects of a table.
        return parent.isValid() ? 0 : static_cast<int>(m_items.size());
    }

    int columnCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : static_cast<int>(m_columns.size());
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        return orientation == Qt::Horizontal && role == Qt::DisplayRole ? m_columns.value(section).title
                                                                        : QVariant();
    }

    QVariant data(const QModelIndex& cell, int role) const override
    {
        const rowItem& item = m_items.at(cell.row());
        switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
            // A row may have fewer cells than there are columns; the missing ones read as empty.
            // An editor starts from the one-line form too.
            return widgets::singleLine(item.cells.value(cell.column()));
        case Qt::DecorationRole:
            return cell.column() == 0 && !item.image.isNull() ? item.image : QVariant();
        case Qt::ForegroundRole:
            return textColour(item);
        case Qt::BackgroundRole:
            return item.background.isValid() ? item.background : QVariant();
        default:
            return {};
        }
    }

    bool setData(const QModelIndex& cell, const QVariant& value, int /*role*/) override
    {
        // An editor's text takes the same path as setItemText, so the view is notified in both
        // cases. The row is not moved, even if the list is sorted by this column.
        setCell(cell.row(), cell.column(), value.toString());
        return true;
    }

    Qt::ItemFlags flags(const QModelIndex& cell) const override
    {
        // Editing needs the list's permission, and the column can still refuse it. Dragging is
        // allowed for each cell here, but starts only once enableDrag has set the view's drag
        // mode.
        const bool editable = m_flags.testFlag(ListFlag::editable) &&
                              !m_columnFlags.value(cell.column()).testFlag(ColumnFlag::notEditable);
        return (QAbstractTableModel::flags(cell) | Qt::ItemIsDragEnabled)
            .setFlag(Qt::ItemIsEditable, editable);
    }

    QMimeData* mimeData(const QModelIndexList& /*cells*/) const override
    {
        auto* dragged = new QMimeData;
        dragged->setData(m_dragType, {});
        return dragged;
    }

    void setDragType(const QString& mimeType) { m_dragType = mimeType; }
    void setColumnFlags(int column, ColumnFlags flags) { m_columnFlags.insert(column, flags); }
    ListFlags listFlags() const { return m_flags; }

    bool hasRow(int row) const { return row >= 0 && row < rowCount(); }
    QString keyOf(int row) const { return hasRow(row) ? m_items[row].data : QString(); }
    int rowOf(const QString& key) const
    {
        // This is a linear search in shown order, so with duplicate keys the result can change
        // after a sort.
        const auto found = std::ranges::find(m_items, key, &rowItem::data);
        return found == m_items.end() ? -1 : static_cast<int>(found - m_items.begin());
    }

    void insert(int position, rowItem item)
    {
        // A position that is not an existing row, such as atEnd, means the end.
        item.position = hasRow(position) ? position : rowCount();
        beginInsertRows({}, item.position, item.position);
        // Rows at or behind the new position move on by one, which keeps the numbers unique.
        // Inserting at 1 among the positions 0, 1, 2 turns the old 1 and 2 into 2 and 3.
        for (rowItem& other : m_items)
            other.position += other.position >= item.position ? 1 : 0;
        m_items.insert(m_items.begin() + item.position, item);
        endInsertRows();
    }

    void replaceAll(std::vector<rowItem> items)
    {
        beginResetModel();
        m_items = std::move(items);
        // The numbers record the order handed in, so they must be given before the sort below
        // changes it.
        for (int position = 0; auto& item : m_items)
            item.position = position++;
        // The header's arrow goes on promising its order, to the new rows too.
        if (m_sortedColumn != noColumn) {
            // sortedOrder only names rows and does not move them. It names each row once, so each
            // can be moved out without a copy.
            std::vector<rowItem> sorted;
            sorted.reserve(m_items.size());
            for (const int row :
                 sortedOrder(m_items, m_sortedColumn, headerSort(), m_columnFlags.value(m_sortedColumn)))
                sorted.push_back(std::move(m_items[row]));
            m_items = std::move(sorted);
        }
        endResetModel();
    }

    void change(int row, const std::function<void(rowItem&)>& edit)
    {
        if (!hasRow(row))
            return;
        edit(m_items[row]);
        // The whole row is reported, as a change of colour shows in all its cells.
        Q_EMIT dataChanged(index(row, 0), index(row, columnCount() - 1));
    }

    void setCell(int row, int column, const QString& text)
    {
        if (column < 0 || column >= columnCount())
            return;
        change(row, [&](rowItem& item) {
            // A short row is filled up with empty cells first, since writing beyond its end is not
            // allowed. With four columns, a row of one cell grows to four before column 2 is set.
            item.cells.resize(columnCount());
            item.cells[column] = text;
        });
    }

    void sortBy(int column, ListFlags flags)
    {
        // The signal must come before any row moves: the view and its selection answer it by
        // storing persistent indexes, which are translated below.
        Q_EMIT layoutAboutToBeChanged({}, VerticalSortHint);
        std::vector<rowItem> sorted;
        std::vector<int> newRowOf(m_items.size());
        for (const int oldRow : sortedOrder(m_items, column, flags, m_columnFlags.value(column))) {
            // This is the inverse of the order. If the sorted order is 2, 0, 1, then newRowOf
            // becomes 1, 2, 0: old row 0 is now row 1.
            newRowOf[oldRow] = static_cast<int>(sorted.size());
            sorted.push_back(std::move(m_items[oldRow]));
        }
        m_items = std::move(sorted);

        // Handing Qt the old and new indexes together makes selection and current cell follow
        // their rows. Without it they would stay at the same row numbers, on other rows.
        const QModelIndexList before = persistentIndexList();
        QModelIndexList after;
        for (const QModelIndex& cell : before)
            after.append(index(newRowOf[cell.row()], cell.column()));
        changePersistentIndexList(before, after);
        Q_EMIT layoutChanged({}, VerticalSortHint);
    }

    void headerClicked(int column)
    {
        if (!m_columnFlags.value(column).testFlag(ColumnFlag::noSort)) {
            // A new column starts ascending, and the same column again turns the direction. Three
            // clicks on column 2 give ascending, descending, ascending. A column that does not
            // sort leaves both fields alone.
            m_descending = column == m_sortedColumn && !m_descending;
            m_sortedColumn = column;
            sortBy(column, headerSort());
        }
        // The header has moved its arrow by itself, also to a column that does not sort.
        m_list->horizontalHeader()->setSortIndicator(m_sortedColumn,
                                                     m_descending ? Qt::DescendingOrder : Qt::AscendingOrder);
    }

private:
    /// The flags of the sort that the header's arrow shows.
    ListFlags headerSort() const
    {
        // Both direction flags are overwritten, whatever the list was defined with. Its other
        // flags, such as caseSensitive or byPosition, still apply to header sorts.
        return ListFlags(m_flags)
            .setFlag(ListFlag::descending, m_descending)
            .setFlag(ListFlag::ascending, !m_descending);
    }

    QVariant textColour(const rowItem& item) const
    {
        // With neither colour set, the empty result leaves the choice to the theme. If only one is
        // set, the other is filled in, with black for the text or the theme's base for the
        // background, so that readableOn has a pair to work on.
        if (!item.textColour.isValid() && !item.background.isValid())
            return {};
        // The theme's text colour may be as light as the row's own background.
        return widgets::readableOn(item.background.isValid() ? item.background
                                                             : m_list->palette().base().color(),
                                   item.textColour.isValid() ? item.textColour : Qt::black);
    }

    QTableView* m_list;
    QList<Column> m_columns;
    ListFlags m_flags;
    // A column without an entry counts as having no flags.
    QHash<int, ColumnFlags> m_columnFlags;
    std::vector<rowItem> m_items;
    // Header clicks alone set these two. A sort through sortItems leaves them and the arrow
    // unchanged, and the next replaceAll goes by them again.
    int m_sortedColumn = noColumn;
    bool m_descending = false;
    QString m_dragType;
};

listState* stateOf(const QTableView* list)
{
    // The result is null for a view without a model or with one of another class. The model must
    // be set on the view directly, as a proxy in between would hide it.
    return dynamic_cast<listState*>(list->model());
}

/// An editor commits when it loses the focus.
void endEdit(QTableView* list)
{
    // Cell editors are children of the viewport. The focus is taken only from there, so scrolling
    // by program does not steal it from another widget.
    if (list->viewport()->isAncestorOf(QApplication::focusWidget()))
        list->setFocus();
}

void enableEditing(QTableView* list)
{
    // An open edit is finished before the cells move under it. The press of a header comes before
    // its click, so the text reaches its row before the sort moves that row.
    const auto commit = [list] { endEdit(list); };
    list->setEditTriggers(QAbstractItemView::DoubleClicked);
    QObject::connect(list->horizontalScrollBar(), &QScrollBar::valueChanged, list, commit);
    QObject::connect(list->verticalScrollBar(), &QScrollBar::valueChanged, list, commit);
    QObject::connect(list->horizontalHeader(), &QHeaderView::sectionPressed, list, commit);
    QObject::connect(list->horizontalHeader(), &QHeaderView::sectionResized, list, commit);
}

} // namespace

void defineListGadget(QTableView* list, const QList<Column>& columns, ListFlags flags)
{
    auto* state = new listState(list, columns, flags);
    // The model has to be set before the loop, because widths apply only to existing columns and
    // setColumnFlags looks the model up.
    list->setModel(state);
    for (int index = 0; index < columns.size(); ++index) {
        list->setColumnWidth(index, columns[index].width);
        // Even empty flags matter here: the call applies the list-wide noResize to the column.
        setColumnFlags(list, index, {});
    }

    QHeaderView* header = list->horizontalHeader();
    header->setSortIndicator(noColumn, Qt::AscendingOrder);
    header->setSortIndicatorShown(true);
    // The second of two quick clicks arrives as a double click.
    for (const auto signal : {&QHeaderView::sectionClicked, &QHeaderView::sectionDoubleClicked})
        QObject::connect(header, signal, state, &listState::headerClicked);

    if (flags.testFlag(ListFlag::editable))
        enableEditing(list);
}

void setColumnFlags(QTableView* list, int column, ColumnFlags flags)
{
    listState* state = stateOf(list);
    if (!state || column < 0 || column >= state->columnCount())
        return;

    // The new flags replace the old ones altogether. Leaving out hidden shows the column again,
    // and leaving out noResize frees its width unless the whole list is fixed.
    state->setColumnFlags(column, flags);
    const bool fixed =
        flags.testFlag(ColumnFlag::noResize) || state->listFlags().testFlag(ListFlag::noResize);
    list->horizontalHeader()->setSectionResizeMode(column,
                                                   fixed ? QHeaderView::Fixed : QHeaderView::Interactive);
    list->setColumnHidden(column, flags.testFlag(ColumnFlag::hidden));
}

void enableDrag(QTableView* list, const QString& mimeType)
{
    if (listState* state = stateOf(list)) {
        state->setDragType(mimeType);
        // The list only gives rows away; it accepts no drops.
        list->setDragDropMode(QAbstractItemView::DragOnly);
    }
}

void addItem(QTableView* list, int position, rowItem item)
{
    if (listState* state = stateOf(list))
        state->insert(position, std::move(item));
}

void setItems(QTableView* list, std::vector<rowItem> items)
{
    if (listState* state = stateOf(list))
        state->replaceAll(std::move(items));
}

void clearItems(QTableView* list)
{
    // The header's sort survives, so rows set later are ordered by it again.
    setItems(list, {});
}

void setItemText(QTableView* list, int row, const QString& text, int column)
{
    // A bad column is rejected by setCell and a bad row by change, so neither needs a check here.
    if (listState* state = stateOf(list))
        state->setCell(row, column, text);
}

void setItemImage(QTableView* list, int row, const QIcon& image)
{
    if (listState* state = stateOf(list))
        state->change(row, [&](rowItem& item) { item.image = image; });
}

void setItemData(QTableView* list, int row, const QString& data)
{
    if (listState* state = stateOf(list))
        state->change(row, [&](rowItem& item) { item.data = data; });
}

QString getItemData(const QTableView* list, int row)
{
    const listState* state = stateOf(list);
    return state ? state->keyOf(row) : QString();
}

int findItemData(const QTableView* list, const QString& data)
{
    const listState* state = stateOf(list);
    return state ? state->rowOf(data) : -1;
}

QStringList selectedData(const QTableView* list)
{
    // After a sort the selection is thousands of ranges, and asking it about each row would take seconds.
    std::set<int> rows;
    // The selection may hold several ranges for one row, in no useful order. The set merges and
    // sorts them: ranges 5 to 6 and 2 to 2 give the rows 2, 5, 6.
    for (const QItemSelectionRange& range : list->selectionModel()->selection()) {
        for (int row = range.top(); row <= range.bottom(); ++row)
            rows.insert(row);
    }

    QStringList data;
    for (const int row : rows)
        data.append(getItemData(list, row));
    return data;
}

void sortItems(QTableView* list, int column, ListFlags flags)
{
    // With byPosition among the flags the column is ignored, and ascending order brings back the
    // order of insertion.
    if (listState* state = stateOf(list))
        state->sortBy(column, flags);
}

} // namespace qorda::ListIcon
