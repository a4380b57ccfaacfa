/*
 * Exercises the main window as a player would, with shortcuts, menus, dropped files and dialogs,
 * and checks the effects on windows, settings and files. Tests that need the sample's mods call
 * `start`; the others call `openWindows` and have no game folder until they set one. Addresses and
 * files that the program opens are collected in `opened`, and attempts to end it are counted. The
 * last test goes through the windows once for each language, at their smallest size.
 */
#include "foundation/files.h"
#include "foundation/module_debugger.h"
#include "foundation/module_locale.h"
#include "foundation/module_main.h"
#include "foundation/module_settings.h"
#include "support/permissions.h"
#include "ui/fixture.h"
#include "ui/module_windowMain.h"

#include <QDir>
#include <QProgressBar>
#include <QTabWidget>

#include <thread>

namespace qorda::test {
namespace {

using MainWindow = WindowTest;

#ifdef _WIN32
const QString systemName = "Windows";
// Windows allows no line break in a name; in an address "#" and "%" mean something else.
const QString oddArchiveName = "two #lines%20.zip";
#else
const QString systemName = "Linux";
// A line break is allowed in a name here, so code that treats dropped paths as lines would tear
// this one apart.
const QString oddArchiveName = "two\nlines.zip";
#endif

TEST_F(MainWindow, AnswersItsShortcuts)
{
    main::testMode = true;
    start();
    EXPECT_EQ(window->windowTitle(), "QORDA for " + systemName + " (Test Mode Enabled)");

    window.press(Qt::Key_F1);
    EXPECT_THAT(opened.all(), ElementsAre(main::supportUrl));

    window.press(Qt::Key_L, Qt::ControlModifier);
    EXPECT_TRUE(message().value(1).startsWith("QORDA (" + main::version + ")\n"));
    answer("OK");

    window.press(Qt::Key_P, Qt::ControlModifier);
    Window::named("settings").click("cancel");

    // Leaving is only counted here, so the window is still there to be closed a second time.
    window.press(Qt::Key_F4, Qt::AltModifier);
    EXPECT_EQ(exits, 1);
    window.close();
    EXPECT_EQ(exits, 2);
}

TEST_F(MainWindow, TakesOnlyTheColumnWidthsThatAreSet)
{
    openWindows();
    const int authorWidth = windowMain::getColumnWidth(1);
    // A width of 0 means that none is set, so the author column keeps its own. The last column
    // stays at 0 although 77 is given.
    windowMain::setColumnWidths({300, 0, 0, 0, 0, 77});

    EXPECT_EQ(windowMain::getColumnWidth(0), 300);
    EXPECT_EQ(windowMain::getColumnWidth(1), authorWidth);
    EXPECT_EQ(windowMain::getColumnWidth(5), 0);
}

TEST_F(MainWindow, ShowsTheProgressOfOtherThreads)
{
    start();
    const auto& modBar = window.get<QProgressBar>("progressModBar");
    const auto& repoBar = window.get<QProgressBar>("progressRepoBar");
    EXPECT_FALSE(modBar.isVisible() || repoBar.isVisible());

    // The calls come from a thread that does not own the widgets. `join` ensures that all four
    // were made, and `settle` lets the window take them in.
    std::thread([] {
        windowMain::progressMod(10, "<b>working</b>");
        windowMain::progressMod(40);
        windowMain::progressRepo(70, "first");
        windowMain::progressRepo(windowMain::keepBar, "second");
    }).join();
    settle();
    EXPECT_TRUE(modBar.isVisible() && repoBar.isVisible());
    EXPECT_EQ(modBar.value(), 40);
    EXPECT_EQ(repoBar.value(), 70);
    EXPECT_EQ(window.text("progressRepoText"), "second");

    const QSize size = window->size();
    windowMain::progressMod(windowMain::hideBar);
    // A very long text must not widen the window, and keeping the bar must not change its value.
    windowMain::progressRepo(windowMain::keepBar, QString(2000, u'W'));
    settle();
    EXPECT_FALSE(modBar.isVisible());
    EXPECT_EQ(window.text("progressModText"), "<b>working</b>");
    EXPECT_EQ(window.get<QLabel>("progressModText").textFormat(), Qt::PlainText);
    EXPECT_EQ(window->size(), size);
}

TEST_F(MainWindow, InstallsDroppedArchivesAndOpensADroppedPack)
{
    start();
    const QString archive = makeArchive(oddArchiveName, inFolder("ada_bridge_1", modFiles("Bridge")));
    // The extension in capitals must be recognised too.
    const QString pack = root + "LOUD.VLMMP";
    writeFile(pack, readFile(installation.packFile()));

    EXPECT_EQ(window.dropFiles("modList", {pack, archive}), Qt::CopyAction);
    // A file dropped on the filter field is installed as well, not entered as text.
    EXPECT_EQ(window.dropFiles("modFilterString", {installation.archive("valley_bus")}), Qt::CopyAction);
    finishJobs();

    EXPECT_THAT(modList().column(), testing::IsSupersetOf({"Bridge", "Valley Bus"}));
    EXPECT_EQ(Window::named("pack").text("name"), "Starter Pack");

    QMimeData link;
    // Only local files are accepted; a web address is refused.
    link.setUrls({QUrl("https://elsewhere.example/mod.zip")});
    EXPECT_EQ(window.drop("modList", link), Qt::IgnoreAction);
}

TEST_F(MainWindow, InstallsTheChosenArchivesThatAreNotEmpty)
{
    start();
    const QString empty = root + "empty.zip";
    writeFile(empty, "");

    window.press(Qt::Key_O, Qt::ControlModifier);
    cancelDialog();
    EXPECT_EQ(settings::getString("", "last_file"), "");

    window.useMenu("Add New Modification");
    chooseFiles({empty, installation.archive("valley_bus"), installation.archive("old_ember")});
    finishJobs();

    EXPECT_THAT(modList().column(), testing::IsSupersetOf({"Old Ember", "Valley Bus"}));
    // The empty file is passed over without a word in the log, yet as the first one chosen it is
    // remembered as the last file.
    EXPECT_FALSE(logged(empty));
    EXPECT_EQ(settings::getString("", "last_file"), empty);
}

TEST_F(MainWindow, ExportsInTheFormatOfTheExtensionOrElseOfTheChosenType)
{
    // A folder already has the proposed name, which must still be offered as a file name.
    QDir().mkpath(home + "mods");
    start();
    // A known extension decides over the chosen type and keeps its spelling, as in "c.TXT". A
    // missing one is added from the type, and an unknown one is replaced by it: "b.doc" becomes
    // "b.txt".
    const struct {
        QString typed;
        QString type;
        QString file;
        bool isPage;
    } cases[] = {
        {"a", "HTML", "a.html", true},
        {"b.doc", "Text", "b.txt", false},
        {"c.TXT", "HTML", "c.TXT", false},
        {"d.html", "Text", "d.html", true},
    };
    for (const auto& [typed, type, file, isPage] : cases) {
        window.useMenu("Export Modification List");
        EXPECT_EQ(proposedFile(), home + "mods");
        chooseFile(home + typed, type);
        EXPECT_TRUE(readFile(home + file).contains("City Tram")) << file.toStdString();
        EXPECT_EQ(readFile(home + file).startsWith("<!DOCTYPE html>"), isPage);
        EXPECT_THAT(opened.all(), Contains(home + file));
    }
}

TEST_F(MainWindow, LeavesAnExistingExportWholeUnlessItMayAndCanReplaceIt)
{
    const QString file = home + "lists/mods.html";
    writeFile(file, "mine");
    // A privileged user could write in spite of the folder's permissions, and the failure expected
    // below would not occur.
    dropPrivileges();
    start();
    const auto exportAndAnswer = [&](const QString& button) {
        window.useMenu("Export Modification List");
        // The name is typed without its extension, so the question about overwriting must be about
        // the completed name.
        chooseFile(home + "lists/mods");
        EXPECT_THAT(message(), ElementsAre("Export Mod List", "Do you want to overwrite the current file?"));
        answer(button);
    };

    exportAndAnswer("No");
    {
        // Lasts until the end of the block, so the final export can write again.
        const Unwritable lists(home + "lists", "mods.html");
        exportAndAnswer("Yes");
        EXPECT_THAT(message(), Contains("Could not write '" + QDir::toNativeSeparators(file) + "'"));
        answer("OK");
    }
    EXPECT_EQ(readFile(file), "mine");
    EXPECT_THAT(opened.all(), IsEmpty());

    exportAndAnswer("Yes");
    EXPECT_TRUE(readFile(file).contains("City Tram"));
}

TEST_F(MainWindow, ShowsAPrivateCopyOfTheLogAndWritesThroughNoLink)
{
    openWindows();
    const QString copy = QDir::tempPath() + "/qorda-log.txt";
    writeFile(home + "precious", "mine");
    // The link waits where the log copy will be written. Writing through it would overwrite the
    // other file.
    makeLink(copy, home + "precious");
    debugger::add("Grüße");

    window.useMenu("Show debug log");

    EXPECT_EQ(readFile(home + "precious"), "mine");
    EXPECT_TRUE(readFile(copy).contains("Grüße"));
    EXPECT_FALSE(othersMayRead(copy));
    EXPECT_THAT(opened.all(), ElementsAre(copy));
}

TEST_F(MainWindow, ShowsTheDownloadFolderOfAGameFolderWithOrWithoutASeparator)
{
    openWindows();
    // Without a game folder these items must open nothing.
    for (const char* item : {"Show Download Folder", "Show Backup Folder", "Add New Modification"})
        window.useMenu(item);
    window.showTab("Mod Backups");
    EXPECT_THAT(window.enabledAmong({"backupTree", "backupFolder", "backupRestore"}), IsEmpty());
    EXPECT_THAT(opened.all(), IsEmpty());

    // The first path lacks its trailing separator, and both must lead to the same download folder.
    for (const QString& folder : {game.chopped(1), game}) {
        main::gameDirectory.set(folder);
        window.useMenu("Show Download Folder");
    }
    EXPECT_THAT(opened.all(), ElementsAre(game + "QORDA/download/", game + "QORDA/download/"));
    EXPECT_TRUE(files::isFolder(game + "QORDA/download"));
}

TEST_F(MainWindow, AsksForAnotherGameFolderWhenTheOneInUseFailsItsCheck)
{
    start();
    main::gameDirectory.set(home);

    // The test asks for no check itself, so it waits until the program has noticed the wrong
    // folder.
    EXPECT_TRUE(waitUntil([] { return !Window::allNamed("settings").isEmpty(); }));
    EXPECT_EQ(main::gameDirectory.get(), "");
}

class EveryWindow : public WindowTest, public testing::WithParamInterface<const char*> {
protected:
    static void expectWholeButtons(const Window& shown)
    {
        shown->resize(shown->minimumSize());
        auto* panel = shown->findChild<QTabWidget*>();
        // A window without tabs gets a single pass.
        for (int tab = 0; tab < (panel ? panel->count() : 1); ++tab) {
            if (panel)
                panel->setCurrentIndex(tab);
            settle();
            for (const auto* button : shown->findChildren<QAbstractButton*>()) {
                // Hidden buttons and those without a caption have no text that could be cut off.
                const bool hasCaption = button->isVisible() && !button->text().isEmpty();
                EXPECT_TRUE(!hasCaption || button->width() >= button->sizeHint().width())
                    << button->text().toStdString();
            }
        }
    }
};

TEST_P(EveryWindow, HasAllItsTextsAndRoomForThem)
{
    // The language is set before the windows are created, and labels are then looked up by key.
    // Texts missing from it are caught by the check in the fixture's destructor.
    ASSERT_TRUE(locale::use(GetParam()));
    start();
    const auto useMenu = [&](const char* key) { window.useMenu(locale::get("menu", key)); };
    const auto check = [](const char* name) {
        expectWholeButtons(Window::named(name));
        Window::named(name).close();
    };

    modList().select({GetParam() == QString("de") ? "Fahrplanhelfer" : "Timetable Tuner"});
    window.click("modInformation");
    check("modInfo");
    window.click("modSettings");
    check("modSettings");
    window.dropFiles("modList", {installation.packFile()});
    check("pack");
    useMenu("settings");
    check("settings");
    useMenu("repo_clear");
    answer("OK");

    window.showTab(locale::get("main", "repository"));
    window.list("repoList").rightClick("Freight Wagons");
    usePopup(locale::get("main", "install"));
    check("selectFiles");
    expectWholeButtons(window);
}

// The language becomes part of the test's name, so a failure shows which one it was.
INSTANTIATE_TEST_SUITE_P(Language, EveryWindow, testing::Values("en", "de"),
                         [](const auto& language) { return language.param; });

} // namespace
} // namespace qorda::test
