/*
 * Shows the repository's mods in a table that can be filtered by text, type, source and installed
 * state, with a thumbnail of the selected mod. The register functions store the window's controls
 * in file-level pointers that the other functions read. A changed filter leads to `displayMods`,
 * which moves to the window thread if needed and then lets `rebuild` read the filters, fill the
 * model and restore the selection. Selecting a row requests its picture, and a double click opens
 * its web page.
 */
#include "ui/module_repository_display.h"

#include "foundation/module_debugger.h"
#include "foundation/module_locale.h"
#include "foundation/module_main.h"
#include "foundation/module_settings.h"
#include "foundation/shell.h"
#include "foundation/text.h"
#include "library/module_mods_links.h"
#include "online/module_repository_loader.h"
#include "online/module_repository_thumbnails.h"
#include "ui/dialogs.h"
#include "ui/list_filters.h"
#include "ui/program_control.h"
#include "ui/widgets.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QTableView>

namespace qorda::repository {
namespace {

constexpr QColor noticeColour(160, 0, 0);

// One entry of the type box: `key` becomes the item's data and reaches the filter, the other two
// look up the text shown.
struct typeFilter {
    const char* key;
    const char* textGroup;
    const char* textKey;
};

constexpr typeFilter typeFilters[] = {
    {"", "repository", "all_types"},
    {"mod", "tags", "mod"},
    {"map", "tags", "map"},
    {"dlc", "tags", "dlc"},
};

// The box stores each entry's position as its data, and `readFilter` uses that number as an index
// into this array.
constexpr std::pair<const char*, std::optional<bool>> installedFilters[] = {
    {"installed_all", std::nullopt},
    {"installed_yes", true},
    {"installed_no", false},
};

QWidget* window = nullptr;
QTableView* listGadget = nullptr;
ListModel* listModel = nullptr;
QLabel* thumbGadget = nullptr;
QLineEdit* filterString = nullptr;
QComboBox* filterType = nullptr;
QComboBox* filterSource = nullptr;
QComboBox* filterInstalled = nullptr;

void updateEvent(const QString& updateUrl)
{
    // An address that is not a web address gives way to the support page. The program exits in
    // both cases.
    const auto fetchUpdate = [updateUrl] {
        shell::openWebPage(text::isWebAddress(updateUrl) ? updateUrl : main::supportUrl);
        programControl.exit();
    };
    dialogs::ask(window, locale::get("repository", "update"), locale::get("repository", "update_text"),
                 fetchUpdate, dialogs::Tone::information);
}

void previewSelectedMod()
{
    const ModRef record = selectedMod();
    // With nothing selected the previous picture stays in place.
    if (!record || !thumbGadget)
        return;

    // The picture is requested in device pixels and told its ratio on arrival, so it keeps its
    // size on a scaled screen: a label 200 wide at a ratio of 1.5 asks for 300 pixels.
    const double scale = thumbGadget->devicePixelRatio();
    requestThumbnail(record->thumbnail.toString(), qRound(thumbGadget->width() * scale),
                     [scale](QImage picture) {
                         picture.setDevicePixelRatio(scale);
                         widgets::showImage(thumbGadget, picture);
                     });
}

Filter readFilter()
{
    if (!filterString)
        return {};
    // A box without a current item gives an invalid variant, whose `toInt` is 0, so the installed
    // filter then falls back to the first entry.
    return {SearchWords(filterString->text()), filterType->currentData().toString(),
            filterSource->currentData().toString(),
            installedFilters[filterInstalled->currentData().toInt()].second};
}

QColor readable(const QColor& colour)
{
    return widgets::readableOn(listGadget->palette().base().color(), colour);
}

void rebuild()
{
    // A pending update replaces the whole list with one notice across all columns; filters and
    // selection play no part then.
    if (updateAvailable) {
        listModel->showNotice(locale::get("repository", "disabled_update"), readable(noticeColour));
        listGadget->setSpan(0, 0, 1, listModel->columnCount());
        return;
    }

    // Remembered as a mod and not as a row, because the new list may hold it elsewhere. If the
    // filters now leave it out, no row is selected again.
    const ModRef selected = selectedMod();
    updateInstalledState();
    listModel->showMods(listedMods(readFilter()), readable(settings::getColour("mod_up_to_date")));
    if (const auto row = listModel->rowOf(selected))
        widgets::selectRow(listGadget, *row);
}

} // namespace

void registerWindow(QWidget* registered)
{
    window = registered;
    customEventUpdate.bind(updateEvent);
    windowMain::repoListRebuild.bind(displayMods);
    windowMain::sourceFilterRebuild.bind(updateSourceFilter);
}

void registerListGadget(QTableView* list, const QList<column>& columns)
{
    debugger::add("repository::registerListGadget(", reinterpret_cast<quintptr>(list), ")");
    listGadget = list;
    // A null list is stored all the same; `displayMods` then logs an error instead of rebuilding.
    if (!list)
        return;

    debugger::add("repository::registerListGadget() - generate _columns");
    listModel = new ListModel(columns, list);
    list->setModel(listModel);
    list->horizontalHeader()->setSectionsClickable(false);
    for (int index = 0; const listColumn& shown : listModel->columns()) {
        // A width of 0 hides the column but keeps it in the model, so column numbers stay the same
        // in both.
        list->setColumnWidth(index, shown.width);
        list->setColumnHidden(index++, shown.width == 0);
    }
    // Must follow `setModel`, which gives the view a new selection model; a connection made
    // earlier would miss its signals.
    QObject::connect(list->selectionModel(), &QItemSelectionModel::selectionChanged, list,
                     previewSelectedMod);
    widgets::onDoubleClick(list, openSelectedPage);
}

void registerThumbGadget(QLabel* image)
{
    debugger::add("repository::registerThumbGadget(", reinterpret_cast<quintptr>(image), ")");
    thumbGadget = image;
}

void registerFilterGadgets(QLineEdit* search, QComboBox* type, QComboBox* source, QComboBox* installed)
{
    filterString = search;
    filterType = type;
    filterSource = source;
    filterInstalled = installed;

    // The boxes are filled before their signals are connected, as the first item added to an empty
    // box already changes its index and would start a rebuild.
    for (const auto& [key, textGroup, textKey] : typeFilters)
        type->addItem(locale::get(textGroup, textKey), key);
    updateSourceFilter();
    for (int number = 0; const auto& choice : installedFilters)
        installed->addItem(locale::get("repository", choice.first), number++);

    // Keys typed faster than the list can follow are answered by one rebuild, for the last of them.
    QObject::connect(search, &QLineEdit::textChanged, search, [] { windowMain::repoListRebuild.post(); });
    for (QComboBox* box : {type, source, installed})
        QObject::connect(box, &QComboBox::currentIndexChanged, box, displayMods);
}

void displayMods()
{
    // The posted request is bound to this same function by `registerWindow`, so the second call
    // arrives on the window thread and takes another branch.
    if (!windowThread::isCurrent())
        windowMain::repoListRebuild.post();
    else if (!window || !listGadget)
        debugger::add("repository::displayMods() - ERROR: window or gadget not valid");
    else
        rebuild();
}

void updateSourceFilter()
{
    if (!windowThread::isCurrent()) {
        windowMain::sourceFilterRebuild.post();
        return;
    }
    // Indexes may arrive before the filter boxes do; `registerFilterGadgets` calls this again once
    // they exist.
    if (!filterSource)
        return;

    // Back at "all sources" first, so that the list follows before the other entries change.
    filterSource->setCurrentIndex(0);
    // The list already shows all sources, so the index changes caused by clearing and refilling
    // must not rebuild it again.
    const QSignalBlocker silence(filterSource);
    filterSource->clear();
    filterSource->addItem(locale::get("repository", "all_sources"));
    for (const IndexRef& index : loadedIndexes())
        filterSource->addItem(widgets::singleLine(index->info().name), index->info().source);
}

ModRef selectedMod()
{
    // Needs a registered list, whose pointer is not checked here. Only the top row of the first
    // selected range counts.
    const QItemSelection selection = listGadget->selectionModel()->selection();
    return selection.isEmpty() ? nullptr : listModel->modAt(selection.first().top());
}

void openSelectedPage()
{
    if (const ModRef record = selectedMod())
        shell::openWebPage(record->url.toString());
}

} // namespace qorda::repository
