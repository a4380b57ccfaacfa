/*
 * Measures how long the lists of the window take to show what typing, selecting, sorting and
 * opening a tab have changed. A round has the Workbench set up a collection, then sends simulated
 * keys and clicks to controls found by name and times them through millisecondsToPaint. Filter
 * texts, the selection and the current tab stay in the window from one step to the next, so steps
 * clear what would disturb a later one.
 */
#include "library/module_mods_backups.h"
#include "rounds.h"
#include "timing.h"
#include "ui/module_windowMain.h"
#include "workbench.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTreeWidget>

namespace qorda::bench {
namespace {

using windowMain::control;

// The values are the positions of the pages in the panel, since they are passed to
// setCurrentIndex.
enum Tab { modsTab, repositoryTab, backupsTab };

constexpr int backupCount = 1'000;

/// From an input to the end of the paint that shows its result in a list.
double millisecondsToPaint(const QAbstractItemView* list, const std::function<void()>& input)
{
    class PaintWatch : public QObject {
    public:
        bool painted = false;

        bool eventFilter(QObject* /*watched*/, QEvent* event) override
        {
            // The filter sees the event before the viewport does, and returning false lets the
            // painting go ahead.
            painted |= event->type() == QEvent::Paint;
            return false;
        }
    } watch;

    // Events left from earlier steps are handled first, so that their cost is not charged to the
    // input.
    QCoreApplication::processEvents();
    list->viewport()->installEventFilter(&watch);
    return millisecondsOf([&] {
        input();
        // Paints made during input() itself do not count, so the input must leave a repaint to
        // come, or the loop waits until something else paints. The flag is tested after
        // processEvents() returns, when the viewport has finished painting.
        watch.painted = false;
        while (!watch.painted)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    });
}

void showTab(Tab tab)
{
    control<QTabWidget>("panel")->setCurrentIndex(tab);
    Workbench::settle();
}

/// Types a letter that nearly all rows have, words that few have and a word that none has, and clears the
/// field after each.
double slowestKeystroke(Tab tab, const QString& listName, const QString& fieldName)
{
    showTab(tab);
    const auto* list = control<QTableView>(listName);
    auto* field = control<QLineEdit>(fieldName);
    // This is the count that each cleared search must come back to, so the field has to be empty
    // on entry.
    const int allRows = list->model()->rowCount();
    double slowest = 0;
    const auto press = [&](auto key) {
        slowest = std::max(slowest, millisecondsToPaint(list, [&] { QTest::keyClick(field, key); }));
    };

    for (const std::string_view search : {"e", "old tram", "qxz"}) {
        std::ranges::for_each(search, press);
        require((list->model()->rowCount() == 0) == (search == "qxz"), "the list to follow the search");
        field->selectAll();
        // With the text selected, one key empties the field, so the way back to the full list is
        // timed as a single keystroke. With the 12 letters typed, that makes 15 timed keys.
        press(Qt::Key_Backspace);
        require(list->model()->rowCount() == allRows, "the list to be full again");
    }
    return slowest;
}

/// Has a burst of keys wait in the queue together, as when they come faster than the list can follow, and
/// counts the rebuilds that answer them.
int rebuildsForABurst(Tab tab, const QString& listName, const QString& fieldName)
{
    showTab(tab);
    const auto* list = control<QTableView>(listName);
    auto* field = control<QLineEdit>(fieldName);
    const QString burst = "old tram";

    int rebuilds = 0;
    const auto counting =
        QObject::connect(list->model(), &QAbstractItemModel::modelReset, [&rebuilds] { ++rebuilds; });
    for (const QChar character : burst) {
        const auto key = Qt::Key(character.toUpper().unicode());
        // Posted and not sent, so that all sixteen events are queued before settle() delivers the
        // first. The queue takes ownership and deletes them.
        QCoreApplication::postEvent(field, new QKeyEvent(QEvent::KeyPress, key, {}, character));
        QCoreApplication::postEvent(field, new QKeyEvent(QEvent::KeyRelease, key, {}, character));
    }
    Workbench::settle();
    // The lambda refers to the local counter, which must not be touched after the return, and the
    // rebuild that follows clear() is not part of the burst.
    QObject::disconnect(counting);
    require(field->text() == burst, "the field to take the burst");

    field->clear();
    Workbench::settle();
    return rebuilds;
}

void clickTitle(const QTableView* list, int column)
{
    const QHeaderView* header = list->horizontalHeader();
    const QPoint title(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                       header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, title);
}

double slowestSort(const QTableView* list)
{
    double slowest = 0;
    for (int column = 0; column < list->horizontalHeader()->count(); ++column)
        slowest = std::max(slowest, millisecondsToPaint(list, [&] { clickTitle(list, column); }));
    return slowest;
}

} // namespace

Figures typeInBothTabs(Size size)
{
    Workbench::get().use(size);
    Figures figures{{"repository", slowestKeystroke(repositoryTab, "repoList", "repoFilterString")},
                    {"mods", slowestKeystroke(modsTab, "modList", "modFilterString")}};
    // A number of model resets, not a time: that of the tab which needed more.
    figures["burst"] = std::max(rebuildsForABurst(repositoryTab, "repoList", "repoFilterString"),
                                rebuildsForABurst(modsTab, "modList", "modFilterString"));
    return figures;
}

Figures selectAndSort()
{
    Workbench::get().use(fullSize);
    showTab(modsTab);
    auto* list = control<QTableView>("modList");
    const auto selectAll = [&] { QTest::keyClick(list, Qt::Key_A, Qt::ControlModifier); };

    // Entries in braces are evaluated as written, although the map then sorts them by name.
    // sortSelected depends on this, as it needs the selection that selectAll has just made.
    Figures figures{{"sort", slowestSort(list)},
                    {"selectAll", millisecondsToPaint(list, selectAll)},
                    {"sortSelected", slowestSort(list)}};
    list->clearSelection();
    // By names, the costliest order to keep, which then holds through every rebuild of the list.
    clickTitle(list, 0);
    figures["keystroke"] = slowestKeystroke(modsTab, "modList", "modFilterString");
    return figures;
}

Figures browseBackups()
{
    Workbench::get().use(fullSize);
    writeBackups(mods::getBackupFolder(), backupCount);
    const auto* tree = control<QTreeWidget>("backupTree");
    const auto open = [] { control<QTabWidget>("panel")->setCurrentIndex(backupsTab); };
    const auto tickAll = [] { QTest::mouseClick(control("backupCheck"), Qt::LeftButton); };

    Figures figures{{"open", millisecondsToPaint(tree, open)},
                    {"tickAll", millisecondsToPaint(tree, tickAll)}};
    const auto type = [] { QTest::keyClick(control("backupFilter"), 'e'); };
    figures["keystroke"] = millisecondsToPaint(tree, type);
    // The 1,000 backups are of 334 mods, so a tree with one top-level item for each mod passes the
    // bound of 250 too.
    require(tree->topLevelItemCount() > backupCount / 4, "the backups to be listed");
    control<QLineEdit>("backupFilter")->clear();
    // Leaves the backups tab for the next round: setting the index that is already current changes
    // nothing, so "open" would have no paint to wait for.
    showTab(modsTab);
    return figures;
}

} // namespace qorda::bench
