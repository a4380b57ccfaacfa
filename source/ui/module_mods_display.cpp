#include "ui/module_mods_display.h"

#include "foundation/module_debugger.h"
#include "foundation/module_images.h"
#include "foundation/module_locale.h"
#include "foundation/module_misc.h"
#include "foundation/module_settings.h"
#include "foundation/window_requests.h"
#include "library/module_mods_links.h"
#include "repository/module_repository_lookups.h"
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

constexpr std::pair<const char*, std::optional<Origin>> folderChoices[] = {
    {"filter_all", std::nullopt},
    {"filter_manual", Origin::gameFolder},
    {"filter_steam", Origin::workshop},
    {"filter_staging", Origin::staging},
};

Controls controls;

/// By the mod's folder; a null image for a mod without a preview that decodes.
QHash<QString, QImage> previews;

/// What the rows show besides their mods, which the settings and the language decide.
struct Looks {
    QString optionsMark = locale::get("main", "mod_options");
    UpdateRule updateRule = mods::updateRule();
    QColor hidden = settings::getColour("mod_hidden");
    QColor updateAvailable = settings::getColour("mod_update_available");
    QColor upToDate = settings::getColour("mod_up_to_date");
    QColor luaError = settings::getColour("mod_lua_error");

    bool operator==(const Looks&) const = default;
};

class RowMaker {
public:
    explicit RowMaker(Looks looks) : m_looks(std::move(looks)) {}

    ListIcon::rowItem operator()(const mod& record) const
    {
        return {.cells = {record.name, getAuthorsString(record), getTagsString(record), record.version,
                          record.settings.isEmpty() ? QString() : m_looks.optionsMark},
                .image = icon(record),
                .data = record.vlm_id,
                .textColour = textColour(record),
                .background = record.aux.luaParseError ? m_looks.luaError : QColor()};
    }

private:
    const QIcon& icon(const mod& record) const
    {
        if (originOf(record.vlm_id) == Origin::workshop)
            return m_workshopIcon;
        return record.aux.isVanilla ? m_officialIcon : m_modIcon;
    }

    QColor textColour(const mod& record) const
    {
        // Steam keeps workshop items up to date itself.
        if (const auto entry = getRepoMod(record); entry && originOf(record.vlm_id) != Origin::workshop)
            return isUpdateAvailable(record, entry, m_looks.updateRule) ? m_looks.updateAvailable
                                                                        : m_looks.upToDate;
        return record.aux.hidden ? m_looks.hidden : QColor();
    }

    Looks m_looks;
    QIcon m_workshopIcon = widgets::icon("icon_workshop");
    QIcon m_officialIcon = widgets::icon("icon_mod_official");
    QIcon m_modIcon = widgets::icon("icon_mod");
};

/// The rows of every mod that the list can show. They are made again only when the model, the repositories
/// or the looks have changed, so that a keystroke only picks rows.
struct Rows {
    quint64 modelRevision = 0;
    quint64 indexesRevision = 0;
    Looks looks;
    ListableMods mods;
    std::vector<ListIcon::rowItem> rows; ///< Of `mods`, position by position.
};

std::optional<Rows> madeRows;

const Rows& currentRows()
{
    Rows now{.modelRevision = modelRevision(), .indexesRevision = repository::indexesRevision()};
    if (madeRows && madeRows->modelRevision == now.modelRevision &&
        madeRows->indexesRevision == now.indexesRevision && madeRows->looks == now.looks)
        return *madeRows;

    now.mods = ListableMods(allMods());
    const RowMaker makeRow(now.looks);
    now.rows.reserve(now.mods.size());
    for (qsizetype position = 0; position < now.mods.size(); ++position)
        now.rows.push_back(makeRow(now.mods.at(position)));
    now.mods.keepOnlyWhatFiltersRead();
    return madeRows.emplace(std::move(now));
}

Filter readFilter()
{
    return {SearchWords(controls.search->text()), controls.hidden->isChecked(), controls.vanilla->isChecked(),
            folderChoices[controls.folder->currentData().toInt()].second};
}

void rebuild()
{
    const QString selectedKey = ListIcon::selectedData(controls.list).value(0);
    const Rows& all = currentRows();
    const std::vector<qsizetype> listed = all.mods.passing(readFilter());

    std::vector<ListIcon::rowItem> rows;
    rows.reserve(listed.size());
    for (const qsizetype position : listed)
        rows.push_back(all.rows[position]);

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

    const QSignalBlocker silence(controls.folder);
    controls.folder->clear();
    for (int number = 0; const auto& choice : folderChoices)
        controls.folder->addItem(locale::get("mods", choice.first), number++);
    windowMain::modListRebuild.bind(displayMods);
}

void displayMods()
{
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
    for (const char* name : {"image_00.tga", "workshop_preview.jpg", "preview.png"}) {
        if (const QImage picture = images::load(folder + name); !picture.isNull()) {
            preview = misc::resizeCenterImage(picture, previewSize.width(), previewSize.height());
            break;
        }
    }
    previews.insert(folder, preview);
    return preview;
}

} // namespace qorda::mods
