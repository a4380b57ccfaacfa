#pragma once

#include "ui/widgets.h"

#include <QAbstractItemView>
#include <QMimeData>
#include <QPointer>
#include <QStringList>

#include <stdexcept>

/// What a player sees and does. Clicks, keys and drops enter where the desktop's do, so they have no effect
/// on a control that is hidden, disabled or behind a modal dialog. Asking for something that is not there
/// throws, which fails the test.
namespace qorda::test {

template <class Thing>
Thing& required(Thing* thing, const QString& description)
{
    if (!thing)
        throw std::runtime_error("there is no " + description.toStdString());
    return *thing;
}

/// Runs what has been posted to the window thread, and deletes the windows that have been closed.
void settle();

/// A table, tree or list. A row is named by a text that its first cell holds.
class List {
public:
    explicit List(QAbstractItemView& view) : m_view(&view) {}

    QAbstractItemView* operator->() const { return m_view; }

    /// From top to bottom, with the children of a tree's nodes whether or not they are expanded.
    QModelIndexList rows() const;
    QModelIndex row(const QString& text) const;
    QStringList column(int column = 0) const;
    QStringList cells(const QString& row) const;
    QStringList selected() const;
    QColor colour(const QString& row, Qt::ItemDataRole role = Qt::ForegroundRole) const;

    void click(const QModelIndex& cell, Qt::KeyboardModifiers keys = {}) const;
    void select(const QStringList& rows) const;
    void doubleClick(const QString& row, int column = 0, Qt::MouseButton button = Qt::LeftButton) const;
    void rightClick(const QString& row) const;
    void tick(const QString& row) const;
    void clickHeader(int column) const;
    void doubleClickHeader(int column) const;

private:
    QPoint reveal(const QModelIndex& cell) const;

    QAbstractItemView* m_view;
};

/// A window, whose controls are named as in its layout.
class Window {
public:
    explicit Window(QWidget* window = nullptr) : m_window(window) {}

    /// Those that are on the screen, oldest first.
    static QList<Window> allNamed(const QString& name);
    /// The newest of them.
    static Window named(const QString& name);

    QWidget* operator->() const { return &required(m_window.data(), "window any more"); }
    bool isOpen() const { return m_window && m_window->isVisible(); }

    template <class Control = QWidget>
    Control& get(const QString& name) const
    {
        return required(widgets::find<Control>(operator->(), name), "control " + name);
    }

    List list(const QString& name) const { return List(get<QAbstractItemView>(name)); }
    QString text(const QString& name) const;
    QImage picture(const QString& name) const;
    bool isEnabled(const QString& name) const { return get(name).isEnabled(); }
    QStringList enabledAmong(QStringList names) const;
    /// The entries of a combo box.
    QStringList choices(const QString& name) const;

    void click(const QString& name) const;
    /// Types over the text of a field.
    void type(const QString& name, const QString& text) const;
    /// Types into the control that has the focus.
    void type(const QString& text) const;
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) const;
    void choose(const QString& comboBox, const QString& entry) const;
    void showTab(const QString& title) const;
    void useMenu(const QString& item) const;
    /// As by the close box.
    void close() const;

    /// Offers to move or copy the data, and returns what the control has made of it.
    Qt::DropAction drop(const QString& name, const QMimeData& data) const;
    Qt::DropAction dropFiles(const QString& name, const QStringList& paths) const;

private:
    QPointer<QWidget> m_window;
};

/// The enabled items of the pop-up menu that is open.
QStringList popupItems();
void usePopup(const QString& item);
void closePopup();

/// The title and the text of the message box that is open; empty when there is none.
QStringList message();
void answer(const QString& button);

/// These answer the requester that is open. `type` is the beginning of one of its file types.
void chooseFile(const QString& path, const QString& type = {});
void chooseFiles(const QStringList& paths);
void chooseColour(const QColor& colour);
/// The folder that it shows, with a separator at the end.
QString requesterFolder();
/// The file that it proposes: that folder and the name in its field.
QString proposedFile();

/// Presses Escape in the message box or requester that is open.
void cancelDialog();

} // namespace qorda::test
