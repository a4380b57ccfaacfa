/*
 * Shows either a list of mods or a single notice as the rows of a Qt table. The columns are fixed
 * at construction, when the requested names are looked up in a table that supplies a title and a
 * function for the cell's text. Mods and notices both go through one reset, which swaps rows,
 * notice and colour together. A notice is stored as a null row, and the lookups for text and
 * colour branch on that.
 */
#include "ui/repository_list_model.h"

#include "ui/widgets.h"

#include <algorithm>

namespace qorda::repository {
namespace {

struct KnownColumn {
    const char* name;
    const char* title;
    QString (*cell)(const mod&);
};

constexpr KnownColumn knownColumns[] = {
    {"name", "Mod Name", [](const mod& entry) { return entry.name; }},
    {"author", "Author ID", [](const mod& entry) { return QString::number(entry.authorid); }},
    {"author_name", "Author", [](const mod& entry) { return entry.author; }},
    {"version", "Version", [](const mod& entry) { return entry.version; }},
    {"url", "URL", [](const mod& entry) { return entry.url.toString(); }},
    {"installed", "Status", [](const mod& entry) { return QString(entry.installed ? "1" : "0"); }},
};

listColumn makeColumn(const column& request)
{
    for (const auto& [name, title, cell] : knownColumns) {
        if (request.name == name)
            return {title, request.width, cell};
    }
    // An unknown name still takes up a column, without title, width or cell function, so the other
    // columns keep the places in which they were requested.
    return {};
}

} // namespace

ListModel::ListModel(const QList<column>& requested, QObject* parent)
    : QAbstractTableModel(parent), m_sourceIcons{{workshopSource, widgets::icon("icon_workshop")},
                                                 {communitySource, widgets::icon("icon_doduze")}}
{
    std::ranges::transform(requested, std::back_inserter(m_columns), makeColumn);
}

void ListModel::showMods(std::vector<ModRef> rows, const QColor& installedColour)
{
    reset(std::move(rows), {}, installedColour);
}

void ListModel::showNotice(const QString& text, const QColor& colour)
{
    // The null row makes the row count 1, so the view asks for its cells; text() then gives the
    // notice in column 0 and nothing in the rest.
    reset({nullptr}, text, colour);
}

void ListModel::reset(std::vector<ModRef> rows, const QString& notice, const QColor& colour)
{
    // The rows may change only between these two calls: views drop their indexes and selection
    // here and read everything anew afterwards.
    beginResetModel();
    m_rows = std::move(rows);
    m_notice = notice;
    m_colour = colour;
    endResetModel();
}

ModRef ListModel::modAt(int row) const
{
    return row >= 0 && row < rowCount() ? m_rows[row] : nullptr;
}

std::optional<int> ListModel::rowOf(const ModRef& record) const
{
    // A null record is turned away before the search, since it would otherwise match the row of a
    // notice.
    const auto found = record ? std::ranges::find(m_rows, record) : m_rows.end();
    return found == m_rows.end() ? std::nullopt : std::optional(static_cast<int>(found - m_rows.begin()));
}

int ListModel::rowCount(const QModelIndex& parent) const
{
    // Qt asks for the children of a cell through a valid parent; a table has none.
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int ListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_columns.size());
}

QVariant ListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    return orientation == Qt::Horizontal && role == Qt::DisplayRole ? m_columns.value(section).title
                                                                    : QVariant();
}

QString ListModel::text(const ModRef& record, int column) const
{
    if (!record)
        return column == 0 ? m_notice : QString();
    const auto cell = m_columns.at(column).cell;
    return cell ? widgets::singleLine(cell(*record)) : QString();
}

QVariant ListModel::data(const QModelIndex& cell, int role) const
{
    const ModRef& record = m_rows.at(cell.row());
    if (role == Qt::DisplayRole)
        return text(record, cell.column());
    if (role == Qt::ForegroundRole && (!record || record->installed))
        return m_colour;
    if (role == Qt::DecorationRole && cell.column() == 0 && record && m_sourceIcons.contains(record->source))
        return m_sourceIcons.value(record->source);
    return {};
}

} // namespace qorda::repository
