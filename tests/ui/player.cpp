/*
 * Turns what a test says in a player's words into Qt events, and reads back what the widgets show.
 * Most mouse, key and drop events go to the native window, not to the control, so that Qt itself
 * decides who receives them. Nearly every action ends in settle(), after which its effects can be
 * checked and closed windows may be gone. Lookups go through required(), so something missing
 * throws with its description instead of passing as an empty result.
 */
#include "ui/player.h"

#include "support/sandbox.h"

#include <QApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTabBar>
#include <QTableView>
#include <QTest>

namespace qorda::test {
namespace {

// An active window returns at once; for another the activation has to be waited for, since the
// window system grants it later. Keys go to the active window's focus, so press() calls this as
// well.
void activate(QWidget& window)
{
    if (window.isActiveWindow())
        return;
    window.activateWindow();
    ASSERT_TRUE(waitUntil([&] { return window.isActiveWindow(); }));
}

// The place is given in the control's coordinates and mapped to its window, where the event
// enters. Sent to the control directly, it would skip Qt's own search for the receiver, and a
// covering modal dialog would not stop it.
void useMouse(QTest::MouseAction action, QWidget& control, QPoint place,
              Qt::MouseButton button = Qt::LeftButton, Qt::KeyboardModifiers keys = {})
{
    QWidget& window = *control.window();
    activate(window);
    QTest::mouseEvent(action, window.windowHandle(), button, keys, control.mapTo(&window, place));
    settle();
}

// A control 20 pixels high is clicked at (5, 10), whatever its width.
void clickOn(QWidget& control)
{
    // Of a check box that is wider than its text, only the left part answers.
    useMouse(QTest::MouseClick, control, {control.height() / 4, control.height() / 2});
}

// Works for tables only, as a tree keeps its header elsewhere; another view throws. The position
// already allows for horizontal scrolling: a section that starts at 100 and is 60 wide is hit at
// 130.
void useHeader(QTest::MouseAction action, QAbstractItemView* list, int column)
{
    QHeaderView& header = *required(qobject_cast<QTableView*>(list), "table").horizontalHeader();
    useMouse(action, header,
             {header.sectionViewportPosition(column) + header.sectionSize(column) / 2, header.height() / 2});
}

/// The text as it is painted, without a shortcut and with one "&" for two.
QString caption(const QString& text)
{
    // "&Save\tCtrl+S" becomes "Save". The expression consumes the character after each "&", so
    // "R&&D" becomes "R&D" and its second "&" is not taken for another mark.
    return text.section(u'\t', 0, 0).replace(QRegularExpression("&(.)"), "\\1");
}

// The first match wins when several have the same caption. The text has to be equal, unlike in
// List::row(), where a part is enough.
template <class Captioned>
Captioned& withCaption(const QList<Captioned*>& candidates, const QString& text)
{
    const auto found =
        std::ranges::find(candidates, text, [](const Captioned* one) { return caption(one->text()); });
    return required(found == candidates.end() ? nullptr : *found, '"' + text + '"');
}

// The active pop-up can also be the list of a combo box, which is no QMenu and therefore throws.
QMenu& popup()
{
    return required(qobject_cast<QMenu*>(QApplication::activePopupWidget()), "pop-up menu");
}

template <class Dialog>
Dialog& modal()
{
    return required(qobject_cast<Dialog*>(QApplication::activeModalWidget()),
                    Dialog::staticMetaObject.className());
}

// The parameter is a QDialog because QFileDialog makes its accept() protected, while the base
// class leaves it public. The dialog may be deleted by settle(), so the caller must not touch it
// afterwards.
void confirm(QDialog& dialog)
{
    dialog.accept();
    settle();
}

} // namespace

void settle()
{
    deliverRequests();
    QCoreApplication::processEvents();
    // Calling processEvents() does not carry out deleteLater(), so those events are sent by hand,
    // and last, to include windows that closed just before. Any plain reference to a widget may
    // dangle from here on, which is why Window holds a QPointer.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QModelIndexList List::rows() const
{
    const QAbstractItemModel& model = *m_view->model();
    // The hits are cells of the first column, since the search starts there; other columns are
    // reached from them as siblings. The -1 lifts the limit on their number.
    return model.match(model.index(0, 0), Qt::DisplayRole, "", -1, Qt::MatchContains | Qt::MatchRecursive);
}

// Part of the text is enough, in the right case, and the topmost match wins: "Bus" finds
// "<b>Bus</b> line". The failure message lists all rows.
QModelIndex List::row(const QString& text) const
{
    // Kept in a variable because the pointer given to required() points into it.
    const QModelIndexList all = rows();
    const auto found = std::ranges::find_if(
        all, [&](const QModelIndex& cell) { return cell.data().toString().contains(text); });
    return required(found == all.end() ? nullptr : &*found, "row " + text + " in " + column().join(" | "));
}

// A column that the model lacks gives empty texts, not a failure.
QStringList List::column(int column) const
{
    QStringList texts;
    for (const QModelIndex& first : rows())
        texts.append(first.siblingAtColumn(column).data().toString());
    return texts;
}

QStringList List::cells(const QString& name) const
{
    QStringList texts;
    // Past the last column the sibling is invalid, which ends the loop: a row of three columns
    // gives three texts.
    for (QModelIndex cell = row(name); cell.isValid(); cell = cell.siblingAtColumn(cell.column() + 1))
        texts.append(cell.data().toString());
    return texts;
}

// In the order of the rows, not of the clicks, and judged by the first cell of each row.
QStringList List::selected() const
{
    QStringList texts;
    for (const QModelIndex& first : rows()) {
        if (m_view->selectionModel()->isSelected(first))
            texts.append(first.data().toString());
    }
    return texts;
}

// Where the model sets no colour the result is an invalid QColor, which tests can ask for with
// isValid().
QColor List::colour(const QString& name, Qt::ItemDataRole role) const
{
    return row(name).data(role).value<QColor>();
}

QPoint List::reveal(const QModelIndex& cell) const
{
    // Scrolling has to come first, because it changes the rectangle that is read next.
    m_view->scrollTo(cell);
    return m_view->visualRect(cell).center();
}

void List::click(const QModelIndex& cell, Qt::KeyboardModifiers keys) const
{
    useMouse(QTest::MouseClick, *m_view->viewport(), reveal(cell), Qt::LeftButton, keys);
}

void List::select(const QStringList& names) const
{
    // The first click comes without a key and so replaces the old selection; exchange() then
    // leaves Ctrl for the later ones, which add to it. A name given twice would be deselected
    // again, and an empty list changes nothing.
    for (Qt::KeyboardModifiers keys; const QString& name : names)
        click(row(name), std::exchange(keys, Qt::ControlModifier));
}

void List::doubleClick(const QString& name, int column, Qt::MouseButton button) const
{
    useMouse(QTest::MouseDClick, *m_view->viewport(), reveal(row(name).siblingAtColumn(column)), button);
}

void List::rightClick(const QString& name) const
{
    useMouse(QTest::MouseClick, *m_view->viewport(), reveal(row(name)), Qt::RightButton);
}

void List::tick(const QString& name) const
{
    // Calls reveal() before the left edge is read, so both belong to the same scroll position.
    // With the row starting at 4 and an indicator of 16 the click lands at x = 12, inside the box
    // and not on the text.
    const int middle = reveal(row(name)).y();
    const int left = m_view->visualRect(row(name)).left();
    useMouse(QTest::MouseClick, *m_view->viewport(),
             {left + m_view->style()->pixelMetric(QStyle::PM_IndicatorWidth) / 2, middle});
}

void List::clickHeader(int column) const
{
    useHeader(QTest::MouseClick, m_view, column);
}

void List::doubleClickHeader(int column) const
{
    useHeader(QTest::MouseDClick, m_view, column);
}

QList<Window> Window::allNamed(const QString& name)
{
    QList<Window> windows;
    for (const QWidget* owner : QApplication::topLevelWidgets()) {
        // Only windows that have another window as their direct parent are found. The test for
        // isWindow() leaves out ordinary child widgets of the same name.
        for (QWidget* owned : owner->findChildren<QWidget*>(name, Qt::FindDirectChildrenOnly)) {
            if (owned->isWindow() && owned->isVisible())
                windows.emplaceBack(owned);
        }
    }
    return windows;
}

Window Window::named(const QString& name)
{
    const QList<Window> windows = allNamed(name);
    return required(windows.isEmpty() ? nullptr : &windows.last(), "window " + name);
}

QString Window::text(const QString& name) const
{
    const QWidget& control = get(name);
    // Buttons come first, as their text property would still contain the shortcut marks.
    if (const auto* button = qobject_cast<const QAbstractButton*>(&control))
        return caption(button->text());
    // A property that a control does not have is invalid and leads on to the next, whereas an
    // empty text is valid and is returned as it is.
    for (const char* property : {"text", "currentText", "plainText"}) {
        if (const QVariant text = control.property(property); text.isValid())
            return text.toString();
    }
    return {};
}

QImage Window::picture(const QString& name) const
{
    return get<QLabel>(name).pixmap().toImage();
}

QStringList Window::enabledAmong(QStringList names) const
{
    names.removeIf([this](const QString& name) { return !isEnabled(name); });
    return names;
}

QStringList Window::choices(const QString& name) const
{
    return List(*get<QComboBox>(name).view()).column();
}

void Window::click(const QString& name) const
{
    clickOn(get(name));
}

// The click sets the focus and Ctrl+A selects the old text, which the first character then
// replaces. An empty text sends no character, so Backspace has to remove the old one.
void Window::type(const QString& name, const QString& text) const
{
    click(name);
    press(Qt::Key_A, Qt::ControlModifier);
    if (text.isEmpty())
        press(Qt::Key_Backspace);
    type(text);
}

void Window::type(const QString& text) const
{
    // Qt's key codes for letters are those of the capitals, so "a" is sent as Key_A with the text
    // "a".
    for (const QChar character : text)
        QTest::sendKeyEvent(QTest::Click, (*this)->windowHandle(), Qt::Key(character.toUpper().unicode()),
                            character, {});
    settle();
}

void Window::press(Qt::Key key, Qt::KeyboardModifiers modifiers) const
{
    activate(*(*this)->window());
    // A key may close the window, and then there is none for its release.
    QTest::sendKeyEvent(QTest::Press, (*this)->windowHandle(), key, QString(), modifiers);
    if (isOpen())
        QTest::sendKeyEvent(QTest::Release, (*this)->windowHandle(), key, QString(), modifiers);
    settle();
}

// Sets the entry without opening the list, so the box reports a changed index but no activated
// entry. An entry that is not there throws.
void Window::choose(const QString& comboBox, const QString& entry) const
{
    auto& box = get<QComboBox>(comboBox);
    box.setCurrentIndex(List(*box.view()).row(entry).row());
    settle();
}

void Window::showTab(const QString& title) const
{
    QTabBar& bar = required((*this)->findChild<QTabBar*>(), "tab bar");
    for (int tab = 0; tab < bar.count(); ++tab) {
        if (bar.tabText(tab) == title)
            useMouse(QTest::MouseClick, bar, bar.tabRect(tab).center());
    }
    // Fails both when no tab has the title and when the click did not switch to it.
    ASSERT_EQ(bar.tabText(bar.currentIndex()), title);
}

// Triggers the action without opening its menu. A disabled action ignores this, so the item has no
// effect then, as for a player.
void Window::useMenu(const QString& item) const
{
    withCaption((*this)->findChildren<QAction*>(), item).trigger();
    settle();
}

void Window::close() const
{
    (*this)->windowHandle()->close();
    settle();
}

Qt::DropAction Window::drop(const QString& name, const QMimeData& data) const
{
    const QPoint place = get(name).mapTo(m_window, get(name).rect().center());
    const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction;
    // With Shift the desktop proposes a move.
    QDragEnterEvent enter(place, offered, &data, Qt::LeftButton, Qt::ShiftModifier);
    QDropEvent drop(place, offered, &data, Qt::LeftButton, Qt::ShiftModifier);
    QCoreApplication::sendEvent(m_window->windowHandle(), &enter);
    // A control that refuses the drag never gets a drop, just as on the desktop.
    if (!enter.isAccepted())
        return Qt::IgnoreAction;
    QCoreApplication::sendEvent(m_window->windowHandle(), &drop);
    settle();
    // The event starts out with the proposed action, so without asking isAccepted() a refused drop
    // would look like a move.
    return drop.isAccepted() ? drop.dropAction() : Qt::IgnoreAction;
}

Qt::DropAction Window::dropFiles(const QString& name, const QStringList& paths) const
{
    QList<QUrl> urls;
    std::ranges::transform(paths, std::back_inserter(urls), QUrl::fromLocalFile);
    QMimeData data;
    data.setUrls(urls);
    return drop(name, data);
}

QStringList popupItems()
{
    QStringList items;
    for (const QAction* item : popup().actions()) {
        if (item->isEnabled() && !item->isSeparator())
            items.append(caption(item->text()));
    }
    return items;
}

void usePopup(const QString& item)
{
    QMenu& menu = popup();
    // Return goes to the highlighted item, so that has to be set first; the key then triggers it
    // and closes the menu as well.
    menu.setActiveAction(&withCaption(menu.actions(), item));
    QTest::keyPress(&menu, Qt::Key_Return);
    settle();
}

void closePopup()
{
    popup().close();
    settle();
}

// Unlike the other lookups this one does not throw, so a test can check that no box is open. Each
// reading also checks that the box shows its text as plain text, so markup in a name is not
// rendered.
QStringList message()
{
    const auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box)
        return {};
    EXPECT_EQ(box->textFormat(), Qt::PlainText);
    return {box->windowTitle(), box->text()};
}

void answer(const QString& button)
{
    clickOn(withCaption(modal<QMessageBox>().buttons(), button));
}

void chooseFile(const QString& path, const QString& type)
{
    auto& requester = modal<QFileDialog>();
    // A type that matches none yields an empty filter through value(0) instead of an access out of
    // range. The path is filled in after the filter, so it is the last thing to change the field.
    if (!type.isEmpty())
        requester.selectNameFilter(requester.nameFilters().filter(type).value(0));
    Window(&requester).get<QLineEdit>("fileNameEdit").setText(path);
    confirm(requester);
}

// The field takes several files as quoted names with a space between them: /x/a and /x/b become
// "/x/a" "/x/b".
void chooseFiles(const QStringList& paths)
{
    chooseFile('"' + paths.join("\" \"") + '"');
}

void chooseColour(const QColor& colour)
{
    modal<QColorDialog>().setCurrentColor(colour);
    confirm(modal<QColorDialog>());
}

void cancelDialog()
{
    Window(&modal<QDialog>()).press(Qt::Key_Escape);
}

QString requesterFolder()
{
    return modal<QFileDialog>().directory().absolutePath() + '/';
}

QString proposedFile()
{
    return requesterFolder() + Window(&modal<QFileDialog>()).get<QLineEdit>("fileNameEdit").text();
}

} // namespace qorda::test
