/*
 * Builds the menu bar from a constant table and holds the handlers behind its entries.
 * `createMenus` walks the table, and `addItem` turns each entry into a separator or an action with
 * translated text, an object name and perhaps a shortcut. Handlers take no arguments and work
 * through the shared window and the other modules. `showBackupFolder` is public because the
 * backups tab has a button for it.
 */
#include "ui/module_windowMain_menus.h"

#include "foundation/deployment.h"
#include "foundation/files.h"
#include "foundation/module_debugger.h"
#include "foundation/module_locale.h"
#include "foundation/module_misc.h"
#include "foundation/module_settings.h"
#include "foundation/shell.h"
#include "library/module_mods_backups.h"
#include "library/module_mods_queue.h"
#include "online/module_repository_loader.h"
#include "online/module_repository_thumbnails.h"
#include "ui/dialogs.h"
#include "ui/module_mods_exportDialog.h"
#include "ui/module_windowMain.h"
#include "ui/module_windowPack.h"
#include "ui/module_windowSettings.h"
#include "ui/program_control.h"

#include <QDate>
#include <QDir>
#include <QMenuBar>

namespace qorda::windowMain {
namespace {

void menuSettings()
{
    windowSettings::show();
}

void menuClose()
{
    programControl.exit();
}

void menuModAdd()
{
    // Without an existing game folder the file dialog does not open at all.
    if (!files::isFolder(main::gameDirectory.get()))
        return;

    const dialogs::FileRequest request{
        locale::get("management", "select_mod"),
        settings::getString("", "last_file"),
        {{locale::get("management", "files_archive"), "*.zip *.rar *.7z *.gz *.tar"},
         {locale::get("management", "files_all"), "*"}}};
    dialogs::openFiles(window, request, [](const QStringList& archives) {
        // The first archive is the starting point of the next dialog. `first()` needs a list that
        // is not empty, so the callback may only be called with a choice made.
        settings::setString("", "last_file", archives.first());
        for (const QString& archive : archives) {
            // Files without content are passed over silently, and the others are still installed.
            if (files::hasContent(archive))
                mods::install(archive);
        }
    });
}

void menuModExport()
{
    mods::exportList(window);
}

void createAndShowFolder(const QString& folder)
{
    misc::CreateDirectory(folder);
    shell::openLocal(folder);
}

void menuShowDownloadFolder()
{
    // With no game folder set there is no download folder to create, and the entry does nothing.
    if (const auto game = mods::GameFolder::inUse(); game.isSet())
        createAndShowFolder(game.downloads());
}

void menuPackNew()
{
    packWindow::show(window);
}

void menuPackOpen()
{
    packWindow::show(window);
    windowPack::packOpen({});
}

void menuRepoRefresh()
{
    repository::clearCache();
}

void menuRepoClearCache()
{
    // Drops the thumbnails only; the repository's other cache is cleared by `menuRepoRefresh`.
    repository::clearThumbCache();
    dialogs::inform(window, locale::get("main", "repo_clear_title"), locale::get("main", "repo_clear_text"));
}

void menuHomepage()
{
    shell::openWebPage(main::supportUrl);
}

void menuAbout()
{
    const QStringList lines = {
        "QORDA (" + main::version + ')',
        "© 2014 – " + QString::number(QDate::currentDate().year()) + " The QORDA authors",
        deployment::values().homeServer,
        main::supportUrl,
        "",
        "QORDA runs or loads:",
        "7-Zip (GNU LGPL) with unRAR",
        "Lua (MIT licence)",
        "Qt (GNU LGPL)",
        "libcurl (curl licence)",
        "OpenSSL (Apache licence)",
        "Expat (MIT licence)",
        "stb_image (MIT licence)",
    };
    dialogs::inform(window, "About", lines.join("\r\n"));
}

void menuShowLog()
{
    // Other users can write to the temporary folder, and the log names the player's files.
    const QString copy = misc::path(QDir::tempPath()) + "qorda-log.txt";
    // The name is fixed, so each call replaces the previous copy. If writing fails, nothing is
    // opened, not even an older copy.
    if (files::replace(copy, debugger::getLog().toUtf8(), files::FileMode::ownerOnly))
        shell::openLocal(copy);
}

// One line of a menu. `key` looks up the text and also forms the action's object name.
struct MenuItem {
    const char* key = nullptr; ///< None for a separator.
    void (*handler)() = nullptr;
    // Written with spaces, as the menu shows it; `addItem` removes them for the key sequence.
    const char* shortcut = nullptr;
};

// A menu's title key and its entries from top to bottom. The vector lets menus differ in length.
struct Menu {
    const char* key;
    std::vector<MenuItem> items;
};

// clang-format off
const Menu menus[] = {
    {"file", {
        {"settings", menuSettings, "Ctrl + P"},
        {"close", menuClose, "Alt + F4"},
    }},
    {"mods", {
        {"mod_add", menuModAdd, "Ctrl + O"},
        {"mod_export", menuModExport},
        {},
        {"show_backups", showBackupFolder},
        {"show_downloads", menuShowDownloadFolder},
    }},
    {"pack", {
        {"pack_new", menuPackNew},
        {"pack_open", menuPackOpen},
    }},
    {"repository", {
        {"repo_refresh", menuRepoRefresh},
        {"repo_clear", menuRepoClearCache},
    }},
    {"about", {
        {"homepage", menuHomepage, "F1"},
        {"license", menuAbout, "Ctrl + L"},
        {"log", menuShowLog},
    }},
};
// clang-format on

void addItem(QMenu* menu, const MenuItem& item)
{
    if (!item.key) {
        menu->addSeparator();
        return;
    }

    // With `window` as the receiver, the connection ends when the window is destroyed.
    QAction* action = menu->addAction(widgets::literal(locale::get("menu", item.key)), window, item.handler);
    // Gives names such as "menu/mod_add". The prefix keeps them apart from controls of the window,
    // which are looked up by plain names.
    action->setObjectName(QString("menu/") + item.key);
    if (item.shortcut) {
        // A menu shows what follows a tab in its shortcut column. So "Ctrl + O" is displayed while
        // "Ctrl+O" is the sequence bound below.
        action->setText(action->text() + '\t' + item.shortcut);
        // Portable text is parsed with the English key names whatever the user's language, which
        // suits the fixed strings of the table.
        action->setShortcut(QKeySequence(QString(item.shortcut).remove(u' '), QKeySequence::PortableText));
    }
}

} // namespace

void createMenus()
{
    // Menus and entries appear in the order of the table.
    for (const auto& [key, items] : menus) {
        QMenu* menu = window->menuBar()->addMenu(widgets::literal(locale::get("menu", key)));
        for (const MenuItem& item : items)
            addItem(menu, item);
    }
}

void showBackupFolder()
{
    // Before the first backup there is no folder yet for the desktop to show.
    if (const QString folder = mods::getBackupFolder(); !folder.isEmpty())
        createAndShowFolder(folder);
}

} // namespace qorda::windowMain
