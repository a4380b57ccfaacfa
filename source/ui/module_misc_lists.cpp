/*
 * Asks an item view for the height of its first row, and takes the default heights from two sample
 * lists, built once at the first request.
 */
#include "ui/module_misc_lists.h"

#include <QListWidget>
#include <QTreeWidget>

namespace qorda::misc {

int getRowHeight(const QWidget& control)
{
    const auto* list = qobject_cast<const QAbstractItemView*>(&control);
    // An empty view hints -1, which becomes 0.
    return list ? std::max(list->sizeHintForRow(0), 0) : 0;
}

int getDefaultRowHeight(ListKind kind)
{
    static const auto heights = [] {
        QListWidget singleColumn;
        singleColumn.addItem("test");
        QTreeWidget report;
        report.addTopLevelItem(new QTreeWidgetItem({"test"}));
        return std::pair(getRowHeight(singleColumn), getRowHeight(report));
    }();
    return kind == ListKind::singleColumn ? heights.first : heights.second;
}

} // namespace qorda::misc
