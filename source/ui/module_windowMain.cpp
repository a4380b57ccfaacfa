/*
 * Creates the main window from its layout definition, has other modules fill its menus and tabs,
 * and handles what concerns the window as a whole: header, closing, dropped files, progress rows
 * and a timer that watches the game folder. `create` comes before any use of `control`, because
 * lookups go through `window`. Progress requests reach `applyProgress` through the binding made in
 * `bindWindowEvents`.
 */
#include "ui/module_windowMain.h"

#include "foundation/module_debugger.h"
#include "foundation/module_images.h"
#include "foundation/module_main.h"
#include "foundation/module_misc.h"
#include "foundation/window_requests.h"
#include "library/module_mods_queue.h"
#include "online/module_repository_loader.h"
#include "platform/system.h"
#include "repository/module_pack.h"
#include "ui/dialogs.h"
#include "ui/layout_builder.h"
#include "ui/module_windowMain_backups.h"
#include "ui/module_windowMain_menus.h"
#include "ui/module_windowMain_mods.h"
#include "ui/module_windowMain_repository.h"
#include "ui/module_windowMain_selectFiles.h"
#include "ui/module_windowPack.h"
#include "ui/module_windowSettings.h"
#include "ui/program_control.h"

#include <QEvent>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QTableView>
#include <QTimer>

namespace qorda::windowMain {
namespace {

constexpr std::chrono::milliseconds timerPeriod(100);

// The folder seen at the previous tick, kept so that an unchanged folder is not checked ten times
// a second.
QString lastGameDirectory;

void resizeHeader()
{
    auto* header = control<QLabel>("headerMain");
    widgets::showImage(header, images::images.value("headermain").scaled(window->width(), header->height()));
}

void close()
{
    window->hide();
    programControl.exit();
}

bool handleWindowEvent(QEvent& event)
{
    if (event.type() == QEvent::Resize)
        resizeHeader();
    else if (event.type() == QEvent::Close)
        close();
    return false;
}

void timerMain()
{
    const QString folder = main::gameDirectory.get();
    // `std::exchange` stores the new folder and returns the old one, so each change is checked
    // once. An empty folder at the first tick equals the initial value and also ends here.
    if (std::exchange(lastGameDirectory, folder) == folder ||
        misc::checkGameDirectory(folder) == misc::GameFolderCheck::usable)
        return;

    // Both are emptied together: the next tick compares empty with empty and does not open the
    // settings again.
    lastGameDirectory.clear();
    main::gameDirectory.set({});
    windowSettings::show();
}

void dropFiles(const QMimeData& dropped)
{
    debugger::add("dropped files:");
    for (const QString& path : widgets::localFiles(dropped)) {
        if (pack::isPackFile(path)) {
            packWindow::show(window);
            windowPack::packOpen(path);
        } else {
            mods::install(path);
        }
    }
}

/// A load reports progress for each of thousands of mods, and a search of the whole window for the bar and
/// its text each time would keep the window from painting.
template <class Control>
Control* progressControl(QPointer<Control>& kept, const QString& name)
{
    // A `QPointer` turns null when its widget is destroyed, so a control that is gone is looked up
    // anew.
    if (!kept)
        kept = control<Control>(name);
    return kept;
}

void applyProgress(const progressRequest& request)
{
    // Indexed by `isMod`: 0 is the repository's row, 1 the mods' row.
    static QPointer<QProgressBar> bars[2];
    static QPointer<QLabel> texts[2];
    const bool isMod = request.row == ProgressRow::mod;
    const QString row = isMod ? "progressMod" : "progressRepo";
    // Bar and text change independently. `keepBar` leaves value and visibility alone, `hideBar`
    // hides the bar, and a negative value is set as 0.
    if (request.value != keepBar) {
        auto* bar = progressControl(bars[isMod], row + "Bar");
        bar->setValue(std::max(request.value, 0));
        bar->setVisible(request.value != hideBar);
    }
    if (request.text != keepText)
        progressControl(texts[isMod], row + "Text")->setText(request.text);
}

void showTitleAndVersion()
{
    control<QLabel>("version")->setText(main::version);
    // Extends the title that the layout has set, so this must run once only; a second run would
    // append the suffix again.
    window->setWindowTitle(window->windowTitle() + " for " + QString::fromStdString(platform::systemName()) +
                           (main::testMode ? " (Test Mode Enabled)" : ""));
}

void bindWindowEvents()
{
    widgets::filterEvents(window, handleWindowEvent);
    widgets::acceptDrops(
        window, [](const QMimeData& data) { return !widgets::localFiles(data).isEmpty(); }, dropFiles);
    progressEvent.bind(applyProgress);

    auto* timer = new QTimer(window);
    QObject::connect(timer, &QTimer::timeout, window, timerMain);
    timer->start(timerPeriod);
}

} // namespace

void create()
{
    const auto xml = layout::load("main");
    // Relies on `dialogs::fatal` not returning, since `*xml` is read below.
    if (!xml)
        dialogs::fatal("Critical Error", "Could not read window definition!");
    window = new QMainWindow;
    if (!layout::build(*xml, "main", *window))
        dialogs::fatal("Critical Error", "Could not open main window!");

    // The layout is built by now, which the tabs need to find their controls by name. The loader
    // starts last, when `progressEvent` is already bound and the tabs exist.
    bindWindowEvents();
    showTitleAndVersion();
    createMenus();
    createModsTab();
    createRepositoryTab();
    createBackupsTab();
    prepareSelectFiles(*xml);
    repository::init();

    // Comes after the menus and tabs, because they add to the content that the window has to fit.
    layout::fitToContent(*window);
    window->resize(window->minimumSize());
    control("modList")->setFocus();
}

int getColumnWidth(int column)
{
    return control<QTableView>("modList")->columnWidth(column);
}

void setColumnWidths(const QList<int>& widths)
{
    for (int column = 0; column < widths.size(); ++column) {
        // Negative widths are skipped just like 0.
        if (widths[column] > 0)
            control<QTableView>("modList")->setColumnWidth(column, widths[column]);
    }
}

} // namespace qorda::windowMain
