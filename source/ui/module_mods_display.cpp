/*
 * Fills the main window's table with the mods that pass the filter controls, and supplies their
 * preview images. registerControls() takes over the controls and binds the rebuild request to
 * displayMods(), which posts that request when called from another thread instead of touching a
 * control there. Each rebuild makes all rows anew and then selects the earlier mod again if it is
 * still listed.
 */
#include "ui/module_mods_display.h"

#include "foundation/module_debugger.h"
#include "foundation/module_images.h"
#include "foundation/module_locale.h"
#include "foundation/module_misc.h"
#include "foundation/module_settings.h"
#include "foundation/window_requests.h"
#include "library/module_mods_links.h"
#include "ui/list_filters.h"
#include "ui/module_ListIcon.h"
#include "ui/module_windowMain_mods.h"
#include "ui/widgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTableView>

namespace qorda::mods {
namespace {

constexpr QSize previewSize(240, 135);

// The position in this table is the item data of the combo box, and readFilter() uses it as an
// index back: "filter_steam" is stored as 2, which gives Origin::workshop.
constexpr std::pair<const char*, std::optional<Origin>> folderChoices[] = {
    {"filter_all", std::nullopt},
    {"filter_manual", Origin::gameFolder},
    {"filter_steam", Origin::workshop},
    {"filter_staging", Origin::staging},
};

Controls controls;

/// By the mod's folder; a null image for a mod without a preview that decodes.
QHash<QString, QImage> previews;

/// Makes the rows of one rebuild, reading the settings and texts that they share only once.
class RowMaker {
public:
    ListIcon::rowItem operator()(const mod& record) const
    {
        return {.cells = {record.name, getAuthorsString(record), getTagsString(record), record.version,
                          record.settings.isEmpty() ? QString() : m_optionsMark},
                .image = icon(record),
                .data = record.vlm_id,
                .textColour = textColour(record),
                .background = record.aux.luaParseError ? m_luaError : QColor()};
    }

private:
    const QIcon& icon(const mod& record) const
    {
        // The origin is asked first, so a workshop mod gets this icon whatever its isVanilla says.
        if (originOf(record.vlm_id) == Origin::workshop)
            return m_workshopIcon;
        return record.aux.isVanilla ? m_officialIcon : m_modIcon;
    }

    // An entry from getRepoMod() outranks the hidden flag: a hidden mod that has one gets an
    // update colour, unless it comes from the workshop.
    QColor textColour(const mod& record) const
    {
        // Steam keeps workshop items up to date itself.
        if (const auto entry = getRepoMod(record); entry && originOf(record.vlm_id) != Origin::workshop)
            return isUpdateAvailable(record, entry, m_updateRule) ? m_updateAvailable : m_upToDate;
        return record.aux.hidden ? m_hidden : QColor();
    }

    // Read when the object is made, so a changed colour or language shows at the next rebuild.
    QString m_optionsMark = locale::get("main", "mod_options");
    UpdateRule m_updateRule = updateRule();
    QColor m_hidden = settings::getColour("mod_hidden");
    QColor m_updateAvailable = settings::getColour("mod_update_available");
    QColor m_upToDate = settings::getColour("mod_up_to_date");
    QColor m_luaError = settings::getColour("mod_lua_error");
    QIcon m_workshopIcon = widgets::icon("icon_workshop");
    QIcon m_officialIcon = widgets::icon("icon_mod_official");
    QIcon m_modIcon = widgets::icon("icon_mod");
};

Filter readFilter()
{
    // Without a current item the data converts to 0, the choice that names no origin.
    return {SearchWords(controls.search->text()), controls.hidden->isChecked(), controls.vanilla->isChecked(),
            folderChoices[controls.folder->currentData().toInt()].second};
}

void rebuild()
{
    // Taken before the rows are replaced, and by key, since a row number may belong to another mod
    // afterwards. Of several selected mods, only the first is kept.
    const QString selectedKey = ListIcon::selectedData(controls.list).value(0);
    const std::vector<mod> listed = listedMods(readFilter());

    std::vector<ListIcon::rowItem> rows;
    rows.reserve(listed.size());
    std::ranges::transform(listed, std::back_inserter(rows), RowMaker());

    windowMain::setBusy(true);
    ListIcon::setItems(controls.list, std::move(rows));
    if (const int row = ListIcon::findItemData(controls.list, selectedKey); row >= 0)
        widgets::selectRow(controls.list, row);
    windowMain::setBusy(false);
}

} // namespace

void registerControls(const Controls& registered)
{
    debugger::add("mods::register()");
    controls = registered;

    // Clearing and filling change the current index, which would otherwise signal a choice that
    // the player did not make.
    const QSignalBlocker silence(controls.folder);
    controls.folder->clear();
    for (int number = 0; const auto& choice : folderChoices)
        controls.folder->addItem(locale::get("mods", choice.first), number++);
    windowMain::modListRebuild.bind(displayMods);
}

void displayMods()
{
    // Comes first, as the checks below already read the controls.
    if (!windowThread::isCurrent())
        windowMain::modListRebuild.post();
    else if (!controls.window)
        debugger::add("mods::displayMods() - ERROR: window not valid");
    else if (!controls.list)
        debugger::add("mods::displayMods() - ERROR: #gadget not valid");
    else
        rebuild();
}

QImage getPreviewImage(const mod& record)
{
    const QString folder = getModFolder(record.vlm_id, record.aux.type);
    if (const auto known = previews.constFind(folder); known != previews.cend())
        return *known;

    // A mod without a preview that decodes is not read again at every selection either.
    QImage preview;
    // The first name that decodes wins, and the later ones are not read. The names are appended
    // directly, so the folder has to end in a separator.
    for (const char* name : {"image_00.tga", "workshop_preview.jpg", "preview.png"}) {
        if (const QImage picture = images::load(folder + name); !picture.isNull()) {
            preview = misc::resizeCenterImage(picture, previewSize.width(), previewSize.height());
            break;
        }
    }
    // Entries stay for the rest of the run, so a picture replaced on disk shows only after a
    // restart.
    previews.insert(folder, preview);
    return preview;
}

} // namespace qorda::mods
