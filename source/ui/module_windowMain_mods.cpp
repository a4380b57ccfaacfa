/*
 * Runs the tab with the installed mods: the list, its buttons, its context menu and its filters.
 * Rows carry keys and not records, so an action looks up the records through `mods::findMod` when
 * it runs and passes over keys without one. A new selection or the end of a busy phase leads to
 * `updateModButtons`, which sets the buttons and menu entries together and shows the preview.
 * `createModsTab` must therefore have built list and menu before that function first runs.
 */
#include "ui/module_windowMain_mods.h"

#include "foundation/module_debugger.h"
#include "foundation/module_images.h"
#include "foundation/module_locale.h"
#include "foundation/shell.h"
#include "library/module_mods_links.h"
#include "library/module_mods_queue.h"
#include "ui/dialogs.h"
#include "ui/module_ListIcon.h"
#include "ui/module_modInformation.h"
#include "ui/module_modSettings.h"
#include "ui/module_mods_display.h"
#include "ui/module_windowMain.h"
#include "ui/module_windowPack.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QTableView>

#include <algorithm>

namespace qorda::windowMain {
namespace {

bool busy = false;
// Null until `createPopupMenu`; `popupItem` uses it unchecked, so the buttons cannot be updated
// earlier.
QMenu* modPopupMenu = nullptr;

QTableView* modList()
{
    return control<QTableView>("modList");
}

// Lets an action work on part of a mixed selection: of three selected mods, two of which qualify,
// it returns those two in their order.
QList<mods::mod> selectedModsThat(bool (*qualifies)(const mods::mod&))
{
    QList<mods::mod> selected = getSelectedMods();
    selected.removeIf(std::not_fn(qualifies));
    return selected;
}

void withSelectedMod(const std::function<void(const mods::mod&)>& action)
{
    // `value(0)` gives a default string when nothing is selected, where `first()` would need an
    // entry. With several rows selected the first one counts, and a key without a record ends the
    // call.
    if (const auto record = mods::findMod(ListIcon::selectedData(modList()).value(0)))
        action(*record);
}

QAction* popupItem(const QString& key)
{
    // Finds the action by the object name set in `createPopupMenu`. An unknown key gives null, and
    // the callers do not check for it, so keys must match `popupItems`.
    return modPopupMenu->findChild<QAction*>(key);
}

/// The text of an action on `count` mods.
QString countedText(const QString& key, qsizetype count)
{
    // 0 takes the singular like 1, so a disabled button reads "backup"; from 2 on the key is
    // "backup_pl".
    return locale::get("main", count < 2 ? key : key + "_pl");
}

// Keeps a button and its twin in the context menu in step: same text, and both enabled as soon as
// one selected mod qualifies.
void offerFor(qsizetype count, const QString& button, const QString& key)
{
    const QString text = widgets::literal(countedText(key, count));
    control<QPushButton>(button)->setText(text);
    control(button)->setEnabled(count > 0);
    popupItem(key)->setText(text);
    popupItem(key)->setEnabled(count > 0);
}

void updateModButtons()
{
    if (busy)
        return;

    const QList<mods::mod> selected = getSelectedMods();
    // Counts the mods that qualify, not those selected, to match what the handlers will process.
    // Four selected mods with one that can be backed up give the singular text.
    offerFor(std::ranges::count_if(selected, mods::canBackup), "modBackup", "backup");
    offerFor(std::ranges::count_if(selected, mods::canUninstall), "modUninstall", "uninstall");
    popupItem("add_to_pack")->setEnabled(!selected.isEmpty());

    // Points into `selected`, so it is valid only within this function. It is null for an empty
    // selection as well as for several mods, which turns off everything that concerns one mod.
    const mods::mod* single = selected.size() == 1 ? &selected.first() : nullptr;
    control("modInformation")->setEnabled(single != nullptr);
    control("modSettings")->setEnabled(single && !single->settings.isEmpty());
    // The null check comes first, since the other two conditions dereference `single`.
    control("modUpdate")->setEnabled(single && mods::canUpdate(*single) && mods::getRepoMod(*single));
    popupItem("open_folder")->setEnabled(single != nullptr);
    popupItem("mod_website")->setEnabled(single && !mods::getWebPage(*single).isEmpty());

    const QImage preview = single ? mods::getPreviewImage(*single) : QImage();
    // The logo stands in when no single mod is selected and when the mod has no preview.
    widgets::showImage(control<QLabel>("modPreviewImage"),
                       preview.isNull() ? images::images.value("logo") : preview);
}

void GadgetButtonInformation()
{
    withSelectedMod([](const mods::mod& record) { modInformation::modInfoShow(record, window); });
}

void GadgetButtonSettings()
{
    withSelectedMod([](const mods::mod& record) { modSettings::modSettingsShow(record, window); });
}

void modUpdate()
{
    debugger::add("windowMain::modUpdate()");
    // `getSelectedMods` returns copies, so the loop does not depend on the selection staying as it
    // is.
    for (const mods::mod& record : getSelectedMods())
        mods::update(record.vlm_id);
}

void modUpdateAll()
{
    debugger::add("windowMain::modUpdateAll()");
    // Read once, so that all rows are judged by the same rule.
    const mods::UpdateRule rule = mods::updateRule();
    const QTableView* list = modList();
    // Walks the rows of the list and not the installed mods, so mods that the filters leave out
    // are not updated.
    for (int row = 0; row < list->model()->rowCount(); ++row) {
        const auto record = mods::findMod(ListIcon::getItemData(list, row));
        if (record && mods::isUpdateAvailable(*record, nullptr, rule))
            mods::update(record->vlm_id);
    }
}

void GadgetButtonBackup()
{
    debugger::add("windowMain::GadgetButtonBackup()");
    for (const mods::mod& record : selectedModsThat(mods::canBackup))
        mods::backupMod(record.vlm_id);
}

void GadgetButtonUninstall()
{
    debugger::add("windowMain::GadgetButtonUninstall()");
    const QList<mods::mod> doomed = selectedModsThat(mods::canUninstall);
    // Also guards `first()` below, and spares the user a question about no mods.
    if (doomed.isEmpty())
        return;

    // The question names what will really be removed: with five mods selected, three of which can
    // be uninstalled, it gives the count 3. A single mod is asked about by name.
    const QString question =
        doomed.size() == 1
            ? locale::getEx("management", "uninstall1", {{"name", widgets::singleLine(doomed.first().name)}})
            : locale::getEx("management", "uninstall2", {{"count", QString::number(doomed.size())}});
    // The list may be rebuilt while the question is open; the answer is about these mods.
    dialogs::ask(window, countedText("uninstall", doomed.size()), question, [doomed] {
        for (const mods::mod& record : doomed)
            mods::uninstall(record.vlm_id);
    });
}

void menuOpenModFolder()
{
    withSelectedMod([](const mods::mod& record) {
        shell::openLocal(mods::getModFolder(record.vlm_id, record.aux.type));
    });
}

void menuModWebsite()
{
    withSelectedMod([](const mods::mod& record) { shell::openWebPage(mods::getWebPage(record)); });
}

void menuAddToPack()
{
    packWindow::show(window);
    windowPack::addSelectedMods();
}

void GadgetModFilterReset()
{
    // Clearing emits `textChanged`, which rebuilds the list through the connection made in
    // `connectFilters`. The other filters keep their state.
    control<QLineEdit>("modFilterString")->clear();
    control("modFilterString")->setFocus();
}

constexpr std::pair<const char*, void (*)()> buttons[] = {
    {"modInformation", GadgetButtonInformation},
    {"modSettings", GadgetButtonSettings},
    {"modUpdate", modUpdate},
    {"modUpdateAll", modUpdateAll},
    {"modBackup", GadgetButtonBackup},
    {"modUninstall", GadgetButtonUninstall},
    {"modFilterReset", GadgetModFilterReset},
};

// One entry of the context menu. `key` is both the text key and the object name by which
// `popupItem` finds the action.
struct PopupItem {
    const char* key = nullptr; ///< None for a separator.
    void (*handler)() = nullptr;
    const char* image = "";
};

constexpr PopupItem popupItems[] = {
    {"open_folder", menuOpenModFolder},
    {"backup", GadgetButtonBackup, "icon_backup"},
    {"uninstall", GadgetButtonUninstall, "no"},
    {},
    {"add_to_pack", menuAddToPack, "share"},
    {},
    {"mod_website", menuModWebsite},
};

void createPopupMenu()
{
    modPopupMenu = new QMenu(window);
    modPopupMenu->setObjectName("modPopupMenu");
    for (const auto& [key, handler, image] : popupItems) {
        if (!key) {
            modPopupMenu->addSeparator();
            continue;
        }
        const QString text = widgets::literal(locale::get("main", key));
        modPopupMenu->addAction(widgets::icon(image), text, window, handler)->setObjectName(key);
    }
}

void createList()
{
    QTableView* list = modList();
    // This order fixes the numbers that `getColumnWidth` and `setColumnWidths` take: 0 is the
    // name, 4 the options.
    ListIcon::defineListGadget(list, {{locale::get("main", "name"), 240},
                                      {locale::get("main", "author"), 90},
                                      {locale::get("main", "category"), 90},
                                      {locale::get("main", "version"), 60},
                                      {locale::get("main", "mod_options"), 25}});
    ListIcon::enableDrag(list, draggedMods);

    // A view has no selection model before it has a model, so the list must be defined first.
    QObject::connect(list->selectionModel(), &QItemSelectionModel::selectionChanged, list, updateModButtons);
    widgets::onDoubleClick(list, GadgetButtonInformation);
    // The menu pointer is read at the click and not here, so the menu may be created after the
    // list.
    widgets::onContextMenu(list, [](const QPoint& position) { modPopupMenu->popup(position); });
}

void connectFilters()
{
    // The values follow the order of the fields in `mods::Controls`. The two check boxes have the
    // same type, so swapping them would still compile and exchange the filters.
    const mods::Controls controls{window,
                                  modList(),
                                  control<QLineEdit>("modFilterString"),
                                  control<QCheckBox>("modFilterHidden"),
                                  control<QCheckBox>("modFilterVanilla"),
                                  control<QComboBox>("modFilterFolder")};
    // Fills the folder box, and so comes before the connections; otherwise filling it would
    // already rebuild the list.
    mods::registerControls(controls);
    QObject::connect(controls.search, &QLineEdit::textChanged, window, mods::displayMods);
    QObject::connect(controls.hidden, &QCheckBox::toggled, window, mods::displayMods);
    QObject::connect(controls.vanilla, &QCheckBox::toggled, window, mods::displayMods);
    QObject::connect(controls.folder, &QComboBox::currentIndexChanged, window, mods::displayMods);
}

} // namespace

void createModsTab()
{
    createList();
    createPopupMenu();
    connectFilters();
    for (const auto& [name, handler] : buttons)
        widgets::onClick(window, name, handler);
    // Comes last because it reaches into the list and the context menu. It sets the state for an
    // empty selection, as no signal has done so yet.
    updateModButtons();
}

QList<mods::mod> getSelectedMods()
{
    QList<mods::mod> selected;
    for (const QString& key : ListIcon::selectedData(modList())) {
        // A key without a record is dropped, so the result can be shorter than the selection, or
        // empty although rows are selected.
        if (const auto record = mods::findMod(key))
            selected.append(*record);
    }
    return selected;
}

void setBusy(bool isBusy)
{
    // Set before the update, which returns at once while busy and so leaves the controls as they
    // were. When the flag is cleared, the same call brings them in line with the current
    // selection.
    busy = isBusy;
    updateModButtons();
}

} // namespace qorda::windowMain
