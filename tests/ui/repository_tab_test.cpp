/*
 * Tests the online repository's tab: its list with filters and colours, what the buttons and the
 * pop-up menu offer, the dialog that picks files, and the notice about a newer build. Some tests
 * use the sample repository, others replace it with their own answers by calling publish() before
 * the program starts. Installs and download links run on beyond the click that began them, so
 * tests wait for a count or for a dialog before they check. Two tests also watch
 * windowMain::selectMutex, which is held while a file dialog is open.
 */
#include "foundation/files.h"
#include "library/module_mods_queue.h"
#include "online/module_windowMain_links.h"
#include "support/web_server.h"
#include "ui/fixture.h"

namespace qorda::test {
namespace {

class RepositoryTab : public WindowTest {
protected:
    // Separate from the constructor so that a test can publish its own repository first.
    void startOnTab()
    {
        start();
        window.showTab("Online Repository");
    }

    /// Has `server` stand in for the sample's, with one index.
    void publish(const QByteArray& mods, const QByteArray& program = "{}")
    {
        deploy("homeServer", server.url());
        // The index names a single list of mods, which the same server delivers. Both parameters
        // are pasted in as raw JSON: `program` must be a whole object, `mods` the inside of an
        // array, so several mods need commas between them and none at all gives [].
        server.serve("/repository/", R"({"repository": {"name": "Home"}, "QORDA": )" + program +
                                         R"(, "mods": [{"url": ")" + server.url("/mods").toUtf8() + "\"}]}");
        server.serve("/mods", R"({"repo_info": {"source": "doduze"}, "mods": [)" + mods + "]}");
    }

    static Window waitForSelectFiles()
    {
        // A link opens its dialog later, not within the call. Settling after the first one appears
        // gives a second the chance to open too, which the count of exactly one would then reveal.
        EXPECT_TRUE(waitUntil([] { return !Window::allNamed("selectFiles").isEmpty(); }));
        settle();
        EXPECT_EQ(Window::allNamed("selectFiles").size(), 1);
        return Window::named("selectFiles");
    }

    List repoList() const { return window.list("repoList"); }

    WebServer server;
};

TEST_F(RepositoryTab, ListsNewestFirstAndFilters)
{
    startOnTab();
    const QStringList all = repoList().column();
    ASSERT_EQ(all.size(), 12);
    EXPECT_EQ(all.first(), "Coastal Express");
    EXPECT_EQ(all.last(), "Stone Viaduct");
    EXPECT_THAT(repoList().cells("Valley Bus"), ElementsAre("Valley Bus", "Nia Okoro", "1.2"));

    repoList().select({"Timetable Tuner"});
    // Capitals, a double space and words from different fields must not matter: Marlow is the
    // author's name, not part of the title.
    window.type("repoFilterString", "MARLOW  script mod");
    EXPECT_THAT(repoList().column(), ElementsAre("Timetable Tuner"));
    window.click("repoFilterReset");
    EXPECT_EQ(repoList().column(), all);
    // The row was hidden and shown again, or at least filtered, and has to keep its selection.
    EXPECT_THAT(repoList().selected(), ElementsAre("Timetable Tuner"));

    window.choose("repoFilterTypes", "Map");
    EXPECT_THAT(repoList().column(), ElementsAre("Amber Fjord"));
    window.choose("repoFilterTypes", "All types");

    EXPECT_THAT(window.choices("repoFilterSources"), ElementsAre("All sources", "Doduze", "Workshop"));
    // The two filters add up: only entries of this source that are also not installed remain.
    window.choose("repoFilterSources", "Workshop");
    window.choose("repoFilterInstalled", "Not installed");
    EXPECT_THAT(repoList().column(),
                testing::UnorderedElementsAre("Old Ember", "Bakery Truck", "Country Station"));

    // The choice of source goes back to all sources. That 7 of the 12 rows show fits the "Not
    // installed" filter, which nothing here has reset.
    window.useMenu("Refresh Repository");
    waitForRepositories();
    EXPECT_EQ(window.text("repoFilterSources"), "All sources");
    EXPECT_EQ(repoList().column().size(), 7);
}

TEST_F(RepositoryTab, OffersWhatTheSelectedEntryAllows)
{
    startOnTab();
    const QStringList buttons = {"repoWebsite", "repoInstall"};
    // Nothing is selected yet, so neither button may work.
    EXPECT_THAT(window.enabledAmong(buttons), IsEmpty());

    // The right click also selects the row, so the buttons and the pop-up menu can be compared for
    // the same entry.
    repoList().rightClick("Amber Fjord");
    EXPECT_THAT(window.enabledAmong(buttons), ElementsAre("repoWebsite"));
    EXPECT_EQ(popupItems().size(), 1);
    // An open pop-up would catch the next click, so it is closed first.
    closePopup();

    repoList().rightClick("Coastal Express");
    EXPECT_EQ(window.enabledAmong(buttons), buttons);
    EXPECT_EQ(window.text("repoInstall"), "Install current version");
    EXPECT_THAT(popupItems(), ElementsAre("Install current version", "Show all mods by Ada Ferrin"));
    usePopup("Show all mods by Ada Ferrin");
    EXPECT_THAT(repoList().column(), ElementsAre("Coastal Express"));
    // The picture arrives after the selection, so the test waits for it.
    EXPECT_TRUE(waitUntil([&] { return !window.picture("repoPreviewImage").isNull(); }));

    // The filter hides the selected row, and the buttons must not go on acting on it.
    window.type("repoFilterString", "nothing");
    EXPECT_THAT(window.enabledAmong(buttons), IsEmpty());
}

TEST_F(RepositoryTab, InstallsASingleFileAtOnceByButtonOrReturn)
{
    startOnTab();
    repoList().select({"Valley Bus"});
    EXPECT_EQ(window.text("repoInstall"), "Load and install Mod");
    window.click("repoInstall");
    ASSERT_TRUE(waitForInstalls(1));
    EXPECT_THAT(modList().column(), Contains("Valley Bus"));
    EXPECT_EQ(repoList().colour("Valley Bus"), upToDateColour);
    EXPECT_EQ(window.text("repoInstall"), "Install current version");

    // This entry would bring up the file dialog, so an absent dialog proves that Return in the
    // filter field installs nothing. Selecting the next entry by a click moves the focus to the
    // list, where the same key does install.
    repoList().select({"Freight Wagons"});
    window.click("repoFilterString");
    window.press(Qt::Key_Return);
    EXPECT_THAT(Window::allNamed("selectFiles"), IsEmpty());

    repoList().select({"Old Ember"});
    window.press(Qt::Key_Return);
    // The number covers the whole test: Valley Bus was the first install, this is the second.
    ASSERT_TRUE(waitForInstalls(2));
    EXPECT_THAT(modList().column(), Contains("Old Ember"));
}

TEST_F(RepositoryTab, DropsTheInstalledMarkOfAnUninstalledMod)
{
    // No file names a folder, so only the mod's number marks the entry.
    publish(R"({"source": "doduze", "id": 1102, "name": "Tuner"})");
    startOnTab();
    // Number 1102 alone links the entry to the installed Timetable Tuner, although its name here
    // is just "Tuner".
    EXPECT_EQ(repoList().colour("Tuner"), upToDateColour);

    window.showTab("Modifications");
    mods::uninstall("marlow_timetable_tuner_2");
    finishJobs();
    window.showTab("Online Repository");

    // An invalid colour means that the list no longer sets one for this row.
    EXPECT_FALSE(repoList().colour("Tuner").isValid());
}

TEST_F(RepositoryTab, OffersOnlyTheFirstOfAbsurdlyManyFiles)
{
    publish(R"({"source": "doduze", "id": 1, "type": "mod", "files": [)" +
            QByteArray(R"({"url": "a"},)").repeated(5000) + "0]}");
    startOnTab();
    windowMain::handleDownloadLink("doduze/1");

    const Window dialog = waitForSelectFiles();
    // Even one widget for each of the 5000 files would exceed this limit.
    EXPECT_LT(dialog->findChildren<QWidget*>().size(), 1000);
    dialog.click("selectCancel");
}

TEST_F(RepositoryTab, InstallsTheFilesThatAreTickedInTheDialog)
{
    startOnTab();
    repoList().select({"Freight Wagons"});
    window.click("repoInstall");
    const Window dialog = Window::named("selectFiles");
    EXPECT_EQ(dialog.text("file-1"), "tank_wagons.zip");
    EXPECT_EQ(dialog->windowType(), Qt::Tool);
    EXPECT_FALSE(dialog->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));

    repoList().select({"Valley Bus"});
    EXPECT_THAT(repoList().selected(), ElementsAre("Freight Wagons")) << "the dialog is modal";

    // The file stays ticked when the next one is added, and download becomes possible again with
    // one that has an address.
    dialog.click("file-2");
    EXPECT_FALSE(dialog.isEnabled("selectDownload")) << "that file has no address";
    dialog.click("file-1");
    dialog.click("selectDownload");

    EXPECT_FALSE(dialog.isOpen());
    ASSERT_TRUE(waitForInstalls(1));
    EXPECT_TRUE(files::exists(folderOf("tessaly_tank_wagons_1")));
    // The box wagons are file-0 of this entry, which was never ticked.
    EXPECT_FALSE(files::exists(folderOf("tessaly_box_wagons_1")));
}

TEST_F(RepositoryTab, GivesLinksTheirDialogsOneAfterTheOther)
{
    startOnTab();
    repoList().select({"Freight Wagons"});
    window.click("repoInstall");
    // With the dialog from the button this makes four, one for each of the endings below.
    for (int link = 0; link < 3; ++link)
        windowMain::handleDownloadLink("doduze/1105");

    // Each way of closing has to release the mutex, or the next link would wait for ever and no
    // further dialog would come. Only the last one downloads, so the two files ticked in it are
    // the only installs.
    const std::function<void(const Window&)> endings[] = {
        [](const Window& dialog) { dialog.click("selectCancel"); },
        [](const Window& dialog) { dialog.close(); },
        [](const Window& dialog) { dialog.press(Qt::Key_Escape); },
        [](const Window& dialog) { dialog.click("selectDownload"); },
    };
    for (const auto& end : endings) {
        const Window dialog = waitForSelectFiles();
        dialog.click("file-0");
        dialog.click("file-1");
        // Fails to take the mutex as long as the dialog holds it. Once it is free, as at the end
        // of the test, the same call takes it.
        EXPECT_FALSE(windowMain::selectMutex.takeIfFree());
        end(dialog);
        EXPECT_FALSE(dialog.isOpen());
    }

    ASSERT_TRUE(waitForInstalls(2));
    EXPECT_THAT(modList().column(), testing::IsSupersetOf({"Box Wagons", "Tank Wagons"}));
    EXPECT_TRUE(windowMain::selectMutex.takeIfFree());
}

TEST_F(RepositoryTab, LetsALinkThatWasOnItsWayReplaceTheDialog)
{
    startOnTab();
    // Puts the test in the place of a link that already holds the mutex but has not yet shown its
    // dialog. The button opens one all the same.
    windowMain::selectMutex.take();
    repoList().select({"Freight Wagons"});
    window.click("repoInstall");
    const Window first = Window::named("selectFiles");

    // Now the link's dialog arrives. It has to close the first and keep the mutex, which only its
    // own end releases.
    windowMain::customEventSelectFiles.post(repository::getMod("doduze", 1105));
    settle();
    EXPECT_FALSE(first.isOpen());
    EXPECT_FALSE(windowMain::selectMutex.takeIfFree());

    Window::named("selectFiles").click("selectCancel");
    EXPECT_TRUE(windowMain::selectMutex.takeIfFree());
    // A click reaches the list again, so no modal dialog is left over from the replaced one.
    repoList().select({"Valley Bus"});
    EXPECT_THAT(repoList().selected(), ElementsAre("Valley Bus"));
}

TEST_F(RepositoryTab, ShowsAStrangersTextsAsTheyAreAndOpensOnlyWebPages)
{
    publish(R"({"source": "doduze", "id": 1, "name": "<i>Odd</i>\nname", "author": "R&D", "version": "1",
                "type": "mod", "url": "file:///etc/passwd",
                "files": [{"fileid": 1, "filename": "a&b.zip", "url": "http://a.example/"},
                          {"fileid": 2, "url": "http://b.example/"}]},
               {"source": "doduze", "id": 2, "name": "Plain", "url": "https://plain.example/"})");
    startOnTab();
    // The line break turns into a space and the tags stay visible as text.
    EXPECT_THAT(repoList().cells("Odd"), ElementsAre("<i>Odd</i> name", "R&D", "1"));

    for (const char* name : {"Plain", "Odd"}) {
        repoList().doubleClick(name);
        window.click("repoWebsite");
    }
    // Plain opens its page twice, by the double click and by the button. Odd has a file address,
    // which neither way may open.
    EXPECT_THAT(opened.all(), ElementsAre("https://plain.example/", "https://plain.example/"));

    repoList().rightClick("Odd");
    // A single "&" in a menu text marks a shortcut, and caption() would read "R&D" as "RD". The
    // name is found only if the menu doubled the sign. The same goes for the file's check box
    // below.
    EXPECT_THAT(popupItems(), Contains("Show all mods by R&D"));
    usePopup("Load and install Mod");
    EXPECT_EQ(Window::named("selectFiles").text("file-0"), "a&b.zip");
}

TEST_F(RepositoryTab, ShowsOnlyANoticeWhenANewerBuildIsDeclined)
{
    publish(R"({"source": "doduze", "id": 1, "name": "Mod"})", R"({"build": 2411})");
    // The tab is chosen later, because the question is modal and would block the click on it.
    start();
    EXPECT_THAT(message(), ElementsAre("Update Available", "New Version of QORDA available.\nDownload now?"));
    answer("No");
    EXPECT_EQ(exits, 0);

    window.showTab("Online Repository");
    // The notice contains no "x", so it must stay in spite of the filter. Double click and Return
    // on it must do nothing, as it stands for no mod.
    window.type("repoFilterString", "x");
    EXPECT_THAT(repoList().column(), ElementsAre("Please update QORDA to use the repository"));
    repoList().doubleClick("Please");
    window.press(Qt::Key_Return);
    EXPECT_THAT(window.enabledAmong({"repoWebsite", "repoInstall"}), IsEmpty());
    EXPECT_THAT(opened.all(), IsEmpty());
}

TEST_F(RepositoryTab, EndsTheProgramForANewerBuildWithoutOpeningAStrangeAddress)
{
    publish({}, R"({"build": 2411, "url": "file:///bin/sh"})");
    start();
    answer("Yes");

    // The given address is a local file, so the community page is opened in its place, and the
    // program still ends once.
    EXPECT_THAT(opened.all(), ElementsAre("https://community.velmora.example/qorda"));
    EXPECT_EQ(exits, 1);
}

} // namespace
} // namespace qorda::test
