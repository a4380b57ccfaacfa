/*
 * Connects the repository tab's controls to the repository module and keeps its buttons in step
 * with the selected mod. createRepositoryTab() registers the list, the thumbnail and the filters
 * first and connects signals afterwards; a changed selection and a rebuilt list both lead to
 * updateRepoButtons(). The handlers keep no record between calls but ask repository::selectedMod()
 * again, so they act on what is selected at that moment. Installing starts a download at once or
 * goes through the file selection dialog, depending on the number canDownloadMod() returns.
 */
#include "ui/module_windowMain_repository.h"

#include "foundation/module_locale.h"
#include "online/module_repository_download.h"
#include "online/module_windowMain_links.h"
#include "ui/module_repository_display.h"
#include "ui/module_windowMain.h"
#include "ui/module_windowMain_selectFiles.h"

#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QShortcut>
#include <QTabWidget>
#include <QTableView>

namespace qorda::windowMain {
namespace {

QString installText(const repository::ModRef& record)
{
    return widgets::literal(locale::get("main", record && record->installed ? "install_update" : "install"));
}

void updateRepoButtons()
{
    const repository::ModRef record = repository::selectedMod();
    const bool downloadable = repository::canDownloadMod(record) > 0;
    // A mod that cannot be downloaded is passed as null, so the disabled button reads "install"
    // even when that mod is installed.
    control<QPushButton>("repoInstall")->setText(installText(downloadable ? record : nullptr));
    control("repoInstall")->setEnabled(downloadable);
    control("repoWebsite")->setEnabled(record != nullptr);
}

// Return and Enter come here too, whatever the state of the button, so a mod with no choices has
// to fall through without effect.
void GadgetButtonInstall()
{
    const repository::ModRef record = repository::selectedMod();
    const int choices = repository::canDownloadMod(record);
    if (choices == 1) {
        repository::download(record->source, record->id,
                             repository::firstDownloadableFile(record).value().fileid);
        // The Return and Enter shortcuts work only while the list has the focus, which a click on
        // the button takes away.
        control("repoList")->setFocus();
    } else if (choices > 1) {
        // A dialog returns the token when it closes. If none opens, nothing else would return the
        // one taken here.
        const bool tookToken = selectMutex.takeIfFree();
        if (!selectFilesDialog(record) && tookToken)
            selectMutex.giveBack();
    }
}

void GadgetRepoWebsite()
{
    repository::openSelectedPage();
}

void searchFor(const QString& text)
{
    control<QLineEdit>("repoFilterString")->setText(text);
    control("repoFilterString")->setFocus();
}

void GadgetRepoFilterReset()
{
    searchFor({});
}

void repoListRightClick(const QPoint& position)
{
    const repository::ModRef record = repository::selectedMod();
    if (!record)
        return;

    auto* menu = new QMenu(window);
    menu->setObjectName("repoPopupMenu");
    // popup() returns at once, so the menu must outlive this function; without this attribute each
    // right click would leave one more menu with the window.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addAction(installText(record), window, GadgetButtonInstall)
        ->setEnabled(repository::canDownloadMod(record) > 0);
    menu->addSeparator();

    constexpr int widestName = 300;
    const QString author = widgets::singleLine(record->author);
    const QString shownAuthor = menu->fontMetrics().elidedText(author, Qt::ElideRight, widestName);
    // Searches for the full name, although the entry shows it cut to 300 pixels.
    const auto menuRepoMoreAuthor = [author] { searchFor(author); };
    menu->addAction(widgets::literal(locale::getEx("repository", "more_author", {{"author", shownAuthor}})),
                    window, menuRepoMoreAuthor);
    menu->popup(position);
}

/// Mods are installed and uninstalled while this tab is shown or not; its marks follow when it is seen.
void keepInstalledMarksCurrent(QTableView* list)
{
    const auto rebuildIfShown = [list] {
        if (list->isVisible())
            repoListRebuild.post();
    };
    QObject::connect(control<QTabWidget>("panel"), &QTabWidget::currentChanged, list, rebuildIfShown);
    QObject::connect(control<QTableView>("modList")->model(), &QAbstractItemModel::modelReset, list,
                     rebuildIfShown);
}

} // namespace

void createRepositoryTab()
{
    auto* list = control<QTableView>("repoList");
    repository::registerWindow(window);
    repository::registerListGadget(list, {{"name", 320}, {"author_name", 100}, {"version", 60}});
    repository::registerThumbGadget(control<QLabel>("repoPreviewImage"));
    repository::registerFilterGadgets(
        control<QLineEdit>("repoFilterString"), control<QComboBox>("repoFilterTypes"),
        control<QComboBox>("repoFilterSources"), control<QComboBox>("repoFilterInstalled"));

    QObject::connect(list->selectionModel(), &QItemSelectionModel::selectionChanged, list, updateRepoButtons);
    // A model reset clears the selection without selectionChanged, so the buttons would otherwise
    // keep the state of the mod selected before.
    QObject::connect(list->model(), &QAbstractItemModel::modelReset, list, updateRepoButtons);
    widgets::onContextMenu(list, repoListRightClick);
    // Return and the keypad's Enter are separate keys. Auto-repeat is off so that a held key does
    // not start the install again and again.
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter})
        (new QShortcut(key, list, GadgetButtonInstall, Qt::WidgetShortcut))->setAutoRepeat(false);
    keepInstalledMarksCurrent(list);

    widgets::onClick(window, "repoInstall", GadgetButtonInstall);
    widgets::onClick(window, "repoWebsite", GadgetRepoWebsite);
    widgets::onClick(window, "repoFilterReset", GadgetRepoFilterReset);
    updateRepoButtons();
}

} // namespace qorda::windowMain
