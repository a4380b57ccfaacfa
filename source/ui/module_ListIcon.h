#pragma once

#include <QColor>
#include <QFlags>
#include <QIcon>
#include <QStringList>

#include <vector>

class QTableView;

/// Report lists that sort themselves when a header is clicked, and whose cells can be edited in place. The
/// rows are the list's item model. An operation on a row that does not exist, or on a list that was never
/// defined, does nothing. Window thread only.
namespace qorda::ListIcon {

enum class ListFlag {
    sortTexts = 0x01, ///< Sort by the rows' sort texts, not their cells.
    caseSensitive = 0x02,
    ascending = 0x08,
    descending = 0x10,
    byPosition = 0x20, ///< A sort only restores or reverses the order of insertion.
    editable = 0x400,
    noResize = 0x800,
};
using ListFlags = QFlags<ListFlag>;

enum class ColumnFlag {
    sortTexts = 0x01,
    noSort = 0x20,
    notEditable = 0x40,
    integer = 0x100,
    decimal = 0x200, ///< A "," counts as the decimal point too.
    noResize = 0x800,
    hidden = 0x1000,
};
using ColumnFlags = QFlags<ColumnFlag>;

struct Column {
    QString title;
    int width = 0;
};

struct rowItem {
    QStringList cells;
    QString sortText;
    QIcon image;
    QString data;      ///< The owner's key for the row.
    QColor textColour; ///< Not valid for the theme's.
    QColor background; ///< Not valid for the theme's.
    int position = 0;  ///< In the order of insertion; kept by the list.
};

inline constexpr int atEnd = -1;

void defineListGadget(QTableView* list, const QList<Column>& columns, ListFlags flags = {});
void setColumnFlags(QTableView* list, int column, ColumnFlags flags);

/// Lets the selected rows be dragged, as data of that type without content.
void enableDrag(QTableView* list, const QString& mimeType);

void addItem(QTableView* list, int position, rowItem item);
/// Replaces all rows in one step. Once a header has been clicked, they take the order of its arrow.
void setItems(QTableView* list, std::vector<rowItem> items);
void clearItems(QTableView* list);

void setItemText(QTableView* list, int row, const QString& text, int column);
void setItemImage(QTableView* list, int row, const QIcon& image);
void setItemData(QTableView* list, int row, const QString& data);
QString getItemData(const QTableView* list, int row);
/// The first row whose data that is; -1 when there is none.
int findItemData(const QTableView* list, const QString& data);

/// The data of the selected rows, in list order.
QStringList selectedData(const QTableView* list);

/// Stable in both directions; the selection goes with its rows.
void sortItems(QTableView* list, int column, ListFlags flags);

} // namespace qorda::ListIcon
