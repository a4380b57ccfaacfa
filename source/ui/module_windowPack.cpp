/*
 * Runs the window in which a mod pack is put together from selected or dropped mods, opened, saved
 * and downloaded. create() sets `window` and `currentPack`, close() clears both, and the functions
 * between use them without a test, so they may run only while the window is open. A change of the
 * items goes to the pack and to the list in the same step, which keeps their positions equal.
 * Saving and downloading end with accept(), whose finished signal runs close() before accept()
 * returns.
 */
#include "ui/module_windowPack.h"

#include "foundation/files.h"
#include "foundation/module_debugger.h"
#include "foundation/module_locale.h"
#include "foundation/module_settings.h"
#include "library/module_mods_links.h"
#include "online/module_windowMain_links.h"
#include "repository/module_pack.h"
#include "ui/dialogs.h"
#include "ui/layout_builder.h"
#include "ui/module_windowMain_mods.h"
#include "ui/widgets.h"

#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QShortcut>
#include <QTreeWidget>

namespace qorda::windowPack {
namespace {

/// Both are null while the window is closed. Row n of the list always shows item n of the pack.
QDialog* window = nullptr;
pack::Handle currentPack;

QTreeWidget* itemList()
{
    return widgets::find<QTreeWidget>(window, "items");
}

QLineEdit* field(const QString& name)
{
    return widgets::find<QLineEdit>(window, name);
}

dialogs::FileType packFiles()
{
    return {locale::get("pack", "pack_file"), "*." + QString(pack::fileExtension)};
}

QString linkOf(const pack::packItem& item)
{
    return repository::currentLink(item.id, item.download);
}

// Returns a key of the locale group "pack", not a text to show. An item without a link is
// "undefined"; one whose link leads to no known mod is "invalid".
const char* linkState(const pack::packItem& item)
{
    const QString link = linkOf(item);
    if (link.isEmpty())
        return "undefined";
    return repository::findModByID(link) ? "available" : "invalid";
}

// Appends at the bottom, so it may be called only for the item that comes next in the pack's
// order.
void displayItem(const pack::packItem& item)
{
    itemList()->addTopLevelItem(new QTreeWidgetItem(
        {widgets::singleLine(item.name), locale::get("pack", mods::isInstalled(item.id) ? "yes" : "no"),
         locale::get("pack", linkState(item))}));
}

void updateItems()
{
    debugger::add("packWindow::updateItems()");
    itemList()->clear();
    for (const pack::packItem& item : pack::getItems(*currentPack))
        displayItem(item);
}

void freeCurrentPack()
{
    if (pack::isPack(currentPack))
        pack::free(currentPack);
    // Emptied so that the freed handle is not taken for a pack again; openFile() puts a new one in
    // its place.
    currentPack = nullptr;
}

void nameChange()
{
    pack::setName(*currentPack, field("name")->text());
}

void authorChange()
{
    pack::setAuthor(*currentPack, field("author")->text());
}

void addModToPack(const mods::mod& record)
{
    debugger::add("windowPack::addModToPack()");
    const pack::packItem item{record.vlm_id, record.name,
                              repository::currentLink(record.vlm_id, mods::getRepoLink(record))};
    // A row is added only when the pack has taken the item. A row for a refused one would shift
    // the rows after it against the pack, and remove() would then delete the wrong items.
    if (pack::addItem(*currentPack, item))
        displayItem(item);
}

void openFile(const QString& file)
{
    settings::setString("pack", "lastFile", file);
    freeCurrentPack();
    currentPack = pack::open(file);
    // A file that cannot be opened leaves an empty pack with the author from the field, because
    // the handlers dereference `currentPack` and need one to be there.
    if (!currentPack)
        currentPack = pack::create({}, field("author")->text());

    // The fields report changes through textEdited, which setText() does not emit. The pack
    // therefore learns the shown texts only through the two direct calls below.
    field("name")->setText(widgets::singleLine(pack::getName(*currentPack)));
    field("author")->setText(widgets::singleLine(pack::getAuthor(*currentPack)));
    // What is shown is what a save proposes as a file name and stores in the settings.
    nameChange();
    authorChange();
    updateItems();
}

void drop(const QMimeData& dropped)
{
    if (dropped.hasFormat(windowMain::draggedMods))
        addSelectedMods();
    // Each pack file replaces the one before: after dropping two of them, the second is the pack
    // that stays open.
    for (const QString& file : widgets::localFiles(dropped)) {
        if (pack::isPackFile(file))
            packOpen(file);
    }
}

void gadgetItems()
{
    debugger::add("windowPack::gadgetItems() - double click");
    // value() returns a default item for a row outside the pack, such as the -1 of an invalid
    // index, where at() must not be used.
    const pack::packItem item = pack::getItems(*currentPack).value(itemList()->currentIndex().row());
    if (mods::isInstalled(item.id))
        return;
    // An item that is shown as available through its id alone has no link of its own.
    const QString link = item.download.isEmpty() ? linkOf(item) : item.download;
    debugger::add("windowPack::gadgetItems() - start download of mod ", item.name, ": ", link);
    windowMain::handleDownloadLink(link);
}

// Items that are installed or have no link are passed over, and the window closes even if some
// were.
void dowload()
{
    debugger::add("windowPack::dowload()");
    for (const pack::packItem& item : pack::getItems(*currentPack)) {
        if (mods::isInstalled(item.id))
            continue;
        if (const QString link = linkOf(item); link.isEmpty()) {
            debugger::add("windowPack::dowload() - cannot download ", item.name);
        } else {
            debugger::add("windowPack::dowload() - start download of mod ", item.name, ": ", link);
            windowMain::handleDownloadLink(link);
        }
    }
    // Has to stay last: close() runs inside this call, frees the pack and sets `window` to null.
    window->accept();
}

/// False when no row was selected.
bool remove()
{
    QTreeWidget* list = itemList();
    bool removed = false;
    // Goes from the bottom up because a removal moves the rows below it. With rows 1 and 3
    // selected, 3 goes first and 1 is still row 1; from the top, the old row 3 would have become
    // row 2 and be missed. Pack and list use the same row number, so both must lose it in the same
    // pass.
    for (int row = list->topLevelItemCount() - 1; row >= 0; --row) {
        if (list->topLevelItem(row)->isSelected()) {
            pack::removeItemAt(*currentPack, row);
            // takeTopLevelItem() hands the item over to the caller, who has to delete it.
            delete list->takeTopLevelItem(row);
            removed = true;
        }
    }
    return removed;
}

/// Delete is for the selected rows wherever the focus is; without any it is the focused field's.
bool removeOnDeleteKey(QEvent& event)
{
    // The order of the tests matters: the cast is valid only for a key event, and remove() changes
    // the pack, so it may be reached only for the Delete key.
    return event.type() == QEvent::KeyPress && static_cast<QKeyEvent&>(event).key() == Qt::Key_Delete &&
           remove();
}

// The folder and the author are remembered even if the write fails; create() offers that author in
// the next window. After a failure the window stays open with its pack, so another place can be
// tried.
void writePack(const QString& file)
{
    settings::setString("pack", "lastFile", file);
    settings::setString("pack", "author", pack::getAuthor(*currentPack));
    if (pack::save(*currentPack, file))
        window->accept();
    else
        dialogs::reportUnwritable(window, locale::get("pack", "save"), file);
}

void save()
{
    const QString lastFile = settings::getString("pack", "lastFile");
    // The name may come from a stranger's pack, and must not choose the folder.
    const QString name = files::name(pack::getName(*currentPack));
    const dialogs::FileRequest request{
        locale::get("pack", "save"), files::parent(lastFile) + name, {packFiles()}};

    dialogs::saveFile(window, request, [](const QString& chosen, qsizetype /*typeIndex*/) {
        // The extension is added before the question about overwriting, so the question concerns
        // the file that will really be written and not the name as typed.
        const QString file = pack::isPackFile(chosen) ? chosen : chosen + '.' + pack::fileExtension;
        dialogs::confirmOverwrite(window, locale::get("management", "overwrite_file"), file,
                                  [file] { writePack(file); });
    });
}

// Called from the window's own finished signal, hence deleteLater() instead of delete. `window`
// becomes null at once, so show() can open a new window before the old one is gone.
void close()
{
    debugger::add("windowPack::close()");
    freeCurrentPack();
    std::exchange(window, nullptr)->deleteLater();
}

void bindEvents()
{
    QObject::connect(window, &QDialog::finished, window, close, Qt::SingleShotConnection);
    QObject::connect(field("name"), &QLineEdit::textEdited, window, nameChange);
    QObject::connect(field("author"), &QLineEdit::textEdited, window, authorChange);
    widgets::onDoubleClick(itemList(), gadgetItems);
    widgets::onClick(window, "save", save);
    widgets::onClick(window, "download", dowload);

    // Key presses go to the focused widget first, and a line edit would use Delete for its own
    // text, so a filter on the window alone would come too late.
    for (QWidget* receiver : QWidgetList{window, field("name"), field("author"), itemList()})
        widgets::filterEvents(receiver, removeOnDeleteKey);
    // Escape would close the window and drop the unsaved pack.
    new QShortcut(Qt::Key_Escape, window);

    // While something is dragged, any URL is welcome; drop() later picks out the local pack files.
    const auto isWelcome = [](const QMimeData& data) {
        return data.hasFormat(windowMain::draggedMods) || data.hasUrls();
    };
    widgets::acceptDrops(itemList()->viewport(), isWelcome, drop);
}

void create(QWidget* owner)
{
    const auto xml = layout::load("pack");
    if (!xml)
        dialogs::fatal("Critical Error", "Could not read xml!");
    window = new QDialog(owner);
    if (const layout::Outcome built = layout::build(*xml, "pack", *window); !built)
        dialogs::fatal("Critical Error", "Could not open dialog!\r\n" + built.error);

    // The author is filled in before the pack is created from the fields, and the events are bound
    // after that, since their handlers need a pack.
    field("author")->setText(settings::getString("pack", "author"));
    currentPack = pack::create(field("name")->text(), field("author")->text());
    bindEvents();
    layout::fitToContent(*window);
    window->show();
    field("name")->setFocus();
}

} // namespace

void packOpen(const QString& file)
{
    debugger::add("windowPack::packOpen()");
    if (!file.isEmpty()) {
        openFile(file);
        return;
    }
    const dialogs::FileRequest request{locale::get("pack", "open"),
                                       settings::getString("pack", "lastFile"),
                                       {packFiles(), {locale::get("management", "files_all"), "*"}}};
    dialogs::openFile(window, request, openFile);
}

void addSelectedMods()
{
    for (const mods::mod& record : windowMain::getSelectedMods())
        addModToPack(record);
}

} // namespace qorda::windowPack

bool qorda::packWindow::show(QWidget* owner)
{
    debugger::add("packWindow::show()");
    // `window` and `currentPack` can serve one window only, so a second request leaves the open
    // one and its pack as they are.
    if (windowPack::window) {
        debugger::add("packWindow::show() - window already open - cancel");
        return false;
    }
    windowPack::create(owner);
    return true;
}
