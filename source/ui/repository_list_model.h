#pragma once

#include "repository/module_repository_lookups.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QIcon>

#include <vector>

namespace qorda::repository {

/// A column that the window asks for.
struct column {
    /// "name", "author", "author_name", "version", "url" or "installed"; any other stays empty.
    QString name;
    int width = 0;
};

struct listColumn {
    QString title;
    int width = 0;
    QString (*cell)(const mod&) = nullptr;
};

/// The rows of the repository list. A cell's text is made only when it is on the screen.
class ListModel : public QAbstractTableModel {
public:
    ListModel(const QList<column>& requested, QObject* parent);

    const QList<listColumn>& columns() const { return m_columns; }

    void showMods(std::vector<ModRef> rows, const QColor& installedColour);
    /// A single row in place of the mods.
    void showNotice(const QString& text, const QColor& colour);

    /// Null for the notice and for a row that does not exist.
    ModRef modAt(int row) const;
    std::optional<int> rowOf(const ModRef& record) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    QVariant data(const QModelIndex& cell, int role) const override;

private:
    void reset(std::vector<ModRef> rows, const QString& notice, const QColor& colour);
    QString text(const ModRef& record, int column) const;

    QList<listColumn> m_columns;
    QHash<QString, QIcon> m_sourceIcons;
    std::vector<ModRef> m_rows;
    QString m_notice;
    QColor m_colour; ///< Of the notice or of the installed mods.
};

} // namespace qorda::repository
