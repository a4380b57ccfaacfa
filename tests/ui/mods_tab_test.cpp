/*
 * Works the tab with the list of mods as a player would: it filters, sorts and selects, then uses
 * the buttons and the popup menu. A test changes files of the sample before start() if the program
 * is to find them when it starts. Installs and uninstalls run on their own, so waitForInstalls or
 * finishJobs has to come before a look at their results. Many checks concern what has to survive
 * when the list is rebuilt, such as sort, selection and preview.
 */
#include "foundation/files.h"
#include "library/module_mods_queue.h"
#include "support/pictures.h"
#include "ui/fixture.h"

#include <QHeaderView>
#include <QTableView>

namespace qorda::test {
namespace {

using ModsTab = WindowTest;

// Expected sets of enabled buttons are compared as lists, so they have to keep this order.
const QStringList buttons = {"modInformation", "modSettings", "modUpdate", "modBackup", "modUninstall"};

TEST_F(ModsTab, FiltersByWordsFolderAndKind)
{
    start();
    // The order ignores case, which puts night_lights between Hilltop Airfield and Signal Box.
    // Hidden and vanilla mods are absent until their switches are used.
    const QStringList usual = {"City Tram",        "Coastal Express", "Grünwälder Bergbahn", "Harbour Ferry",
                               "Hilltop Airfield", "night_lights",    "Signal Box",          "Stone Viaduct",
                               "Timetable Tuner",  "townnames"};
    EXPECT_EQ(modList().column(), usual);

    // Case is ignored beyond ASCII too, and each word must match, though not in the same column:
    // "okoro" is an author and "tuner" part of a name. No mod has both "ferry" and "viaduct", and
    // a lone space filters nothing.
    const std::pair<QString, QStringList> searches[] = {
        {"GRÜNW", {"Grünwälder Bergbahn"}},
        {"okoro  tuner", {"Timetable Tuner"}},
        {"ship", {"Harbour Ferry"}},
        {"ferry viaduct", {}},
        {" ", usual},
    };
    for (const auto& [words, found] : searches) {
        window.type("modFilterString", words);
        EXPECT_EQ(modList().column(), found) << words.toStdString();
    }

    window.type("modFilterString", "nothing");
    window.click("modFilterReset");
    EXPECT_EQ(modList().column(), usual);
    // Resetting hands the focus back to the field, so that the next search can be typed at once.
    EXPECT_TRUE(window.get("modFilterString").hasFocus());

    window.choose("modFilterFolder", "Steam Workshop");
    EXPECT_THAT(modList().column(), ElementsAre("Hilltop Airfield"));
    window.choose("modFilterFolder", "Staging area");
    EXPECT_THAT(modList().column(), ElementsAre("Signal Box"));
    window.choose("modFilterFolder", "Mods folder");
    // These 8, the one from the Workshop and the one in the staging area make up the 10 of the
    // usual list.
    EXPECT_EQ(modList().column().size(), 8);

    // The two switches work separately: this one brings in Common Train Parts, while No Costs
    // needs the second.
    window.click("modFilterHidden");
    EXPECT_THAT(modList().column(), Contains("Common Train Parts"));
    EXPECT_THAT(modList().column(), Not(Contains("No Costs")));
    window.click("modFilterVanilla");
    EXPECT_THAT(modList().column(), Contains("No Costs"));
    EXPECT_THAT(modList().column(), Not(Contains("Desert Lines")));
}

TEST_F(ModsTab, ShowsEachModsStateAlsoAfterASort)
{
    start();
    window.click("modFilterHidden");
    modList().select({"Stone Viaduct"});
    // Sorting by version moves the rows, so colours and selection have to follow the mod and not
    // its row number.
    modList().clickHeader(3);
    modList().clickHeader(3);

    EXPECT_EQ(modList().column().first(), "City Tram");
    EXPECT_THAT(modList().selected(), ElementsAre("Stone Viaduct"));
    EXPECT_THAT(modList().cells("Timetable Tuner"),
                ElementsAre("Timetable Tuner", "Tobin Marlow, Nia Okoro", "script_mod, tool", "2.3", "✍"));
    EXPECT_EQ(modList().colour("Coastal Express"), updateColour);
    EXPECT_EQ(modList().colour("Stone Viaduct"), upToDateColour);
    EXPECT_EQ(modList().colour("Common Train Parts"), QColor(100, 100, 100));
    EXPECT_EQ(modList().colour("night_lights", Qt::BackgroundRole), QColor(255, 204, 204));
    // An invalid colour means that the model sets none and the view uses its usual one.
    EXPECT_FALSE(modList().colour("Hilltop Airfield").isValid());
}

TEST_F(ModsTab, KeepsTheSortOfItsArrowAndTheSelectionThroughEveryRebuild)
{
    start();
    // The list starts out sorted by name, and two clicks on that header turn it to descending.
    modList().clickHeader(0);
    modList().clickHeader(0);
    modList().select({"Stone Viaduct"});
    // Sorts a copy of what is listed and compares, so the check holds for whatever the filter lets
    // through. The header's arrow must agree with the real order.
    const auto expectDescending = [this] {
        QStringList descending = modList().column();
        std::ranges::sort(descending, [](const QString& one, const QString& other) {
            return one.compare(other, Qt::CaseInsensitive) > 0;
        });
        EXPECT_EQ(modList().column(), descending);
        const QHeaderView& header = *window.get<QTableView>("modList").horizontalHeader();
        EXPECT_EQ(header.sortIndicatorSection(), 0);
        EXPECT_EQ(header.sortIndicatorOrder(), Qt::DescendingOrder);
        EXPECT_THAT(modList().selected(), ElementsAre("Stone Viaduct"));
    };
    expectDescending();

    // Stone Viaduct contains a "t", so it stays listed and must stay selected.
    window.type("modFilterString", "t");
    expectDescending();
    // A finished install rebuilds the list while sort, selection and filter are in use.
    mods::install(installation.archive("valley_bus"));
    ASSERT_TRUE(waitForInstalls(1));
    window.click("modFilterReset");
    expectDescending();
    // The usual 10 and the newly installed one.
    EXPECT_EQ(modList().column().size(), 11);
}

TEST_F(ModsTab, OffersWhatTheSelectionAllows)
{
    start();
    // Lists the vanilla mods too, as one of the cases needs No Costs.
    window.click("modFilterVanilla");
    EXPECT_THAT(window.enabledAmong(buttons), IsEmpty());

    // With several mods selected, the buttons for a single mod go off and the popup uses the
    // plural. No Costs can be neither backed up nor uninstalled.
    const struct {
        QStringList selection;
        QStringList buttons;
        QStringList popup;
    } cases[] = {
        {{"Timetable Tuner"},
         buttons,
         {"Open mod folder", "Create Backup", "Uninstall Mod", "Add to mod pack", "Open website"}},
        {{"townnames"},
         {"modInformation", "modBackup", "modUninstall"},
         {"Open mod folder", "Create Backup", "Uninstall Mod", "Add to mod pack"}},
        {{"No Costs"}, {"modInformation"}, {"Open mod folder", "Add to mod pack"}},
        {{"Timetable Tuner", "Stone Viaduct"},
         {"modBackup", "modUninstall"},
         {"Create Backups", "Uninstall Mods", "Add to mod pack"}},
    };
    for (const auto& [selection, enabled, popup] : cases) {
        modList().select(selection);
        EXPECT_EQ(window.enabledAmong(buttons), enabled);
        // A right click on a mod of the selection must keep the others selected, or the popup
        // would offer the entries for one mod.
        modList().rightClick(selection.first());
        EXPECT_EQ(popupItems(), popup);
        closePopup();
    }
    // The last case leaves two mods selected, hence the plural.
    EXPECT_EQ(window.text("modUninstall"), "Uninstall Mods");

    window.press(Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(modList().selected(), modList().column());
}

TEST_F(ModsTab, KeepsTheFirstSelectedModAndItsPreviewWhileItIsListed)
{
    start();
    // With nothing selected the logo shows, so this picture stands for "no preview" below.
    const QImage logo = window.picture("modPreviewImage");
    modList().select({"townnames"});
    EXPECT_EQ(window.picture("modPreviewImage"), logo);
    // Two selected mods show the logo as well, even though City Tram has a preview of its own.
    modList().select({"Timetable Tuner", "City Tram"});
    EXPECT_EQ(window.picture("modPreviewImage"), logo);

    // Both names contain a "t", yet one mod stays selected. City Tram was named second but is
    // listed first, so the order of the list decides.
    window.type("modFilterString", "t");
    EXPECT_THAT(modList().selected(), ElementsAre("City Tram"));
    EXPECT_NE(window.picture("modPreviewImage"), logo);

    // Without a name, type adds to the focused field, which now holds "tuner". City Tram drops
    // out, and Timetable Tuner must not become selected again although it is listed.
    window.type("uner");
    EXPECT_THAT(modList().selected(), IsEmpty());
    EXPECT_THAT(window.enabledAmong(buttons), IsEmpty());
    EXPECT_EQ(window.picture("modPreviewImage"), logo);
}

TEST_F(ModsTab, TriesAPreviewThatDoesNotDecodeOnlyOnce)
{
    Tree files = modFiles("Blurred");
    // Has the name of a preview but no picture data, so reading works and decoding fails.
    files.insert("preview.png", "not a picture");
    addToSample("ada_blurred_1", files);
    start();
    const QImage logo = window.picture("modPreviewImage");
    modList().select({"Blurred"});
    EXPECT_EQ(window.picture("modPreviewImage"), logo);

    // Were it read again, the picture that it now is would show.
    writeFile(folderOf("ada_blurred_1") + "preview.png", encoded(filled(240, 135), "png"));
    // Selecting another mod in between makes the later selection of Blurred a real change. That
    // its picture differs from the logo shows that previews work at this point.
    modList().select({"City Tram"});
    EXPECT_NE(window.picture("modPreviewImage"), logo);
    modList().select({"Blurred"});
    EXPECT_EQ(window.picture("modPreviewImage"), logo);
}

TEST_F(ModsTab, UninstallsOnlyAfterAYes)
{
    start();
    window.click("modFilterVanilla");
    // No Costs cannot be uninstalled, so the question names City Tram alone, in the singular, and
    // No Costs is still listed at the end.
    modList().select({"City Tram", "No Costs"});

    window.click("modUninstall");
    EXPECT_THAT(message(), ElementsAre("Uninstall Mod", "Do you want to uninstall 'City Tram'?"));
    answer("No");
    window.click("modUninstall");
    cancelDialog();
    // An uninstall begun despite the "No" or the cancelled question would be done after this, so
    // the folder check would notice it.
    finishJobs();
    EXPECT_TRUE(files::exists(folderOf("okoro_city_tram_3")));

    window.click("modUninstall");
    answer("Yes");
    finishJobs();
    EXPECT_FALSE(files::exists(folderOf("okoro_city_tram_3")));
    EXPECT_THAT(modList().column(), Not(Contains("City Tram")));
    EXPECT_THAT(modList().column(), Contains("No Costs"));
}

TEST_F(ModsTab, UninstallsTheModsThatItAskedAboutWhateverBecomesOfTheList)
{
    start();
    window.type("modFilterString", "okoro");
    // Descending order, with the rows in other places than at the start, makes row numbers
    // unreliable for finding the mods again.
    modList().clickHeader(0);
    modList().clickHeader(0);
    modList().select({"Harbour Ferry", "City Tram"});
    window.click("modUninstall");
    EXPECT_THAT(message(), ElementsAre("Uninstall Mods", "Do you want to uninstall 2 modifications?"));

    // Installs a mod while the question is still open. The rebuilt list must not change which two
    // mods the "Yes" applies to.
    mods::install(installation.archive("valley_bus"));
    ASSERT_TRUE(waitForInstalls(1));
    answer("Yes");
    finishJobs();

    window.click("modFilterReset");
    // 10 usual mods and one installed, less the two uninstalled, make 9.
    EXPECT_EQ(modList().column().size(), 9);
    EXPECT_FALSE(files::exists(folderOf("okoro_city_tram_3")));
    EXPECT_FALSE(files::exists(folderOf("okoro_harbour_ferry_1")));
}

TEST_F(ModsTab, UpdatesAllThatAreOutOfDateOrTheSelectedOne)
{
    start();
    window.click("modUpdateAll");
    ASSERT_TRUE(waitForInstalls(1));
    EXPECT_EQ(modList().cells("Coastal Express").at(3), "1.4");
    EXPECT_EQ(modList().colour("Coastal Express"), upToDateColour);
    // One update was started, so mods that are up to date were left alone.
    EXPECT_EQ(timesLogged("mods::doUpdate("), 1);

    // The update replaces the folder instead of writing over it, so a file that the new copy does
    // not have must be gone. Stone Viaduct is already up to date, and the button still installs it
    // again.
    writeFile(folderOf("tessaly_stone_viaduct_1") + "stray", "of the old copy");
    modList().select({"Stone Viaduct"});
    window.click("modUpdate");
    ASSERT_TRUE(waitForInstalls(2));
    EXPECT_FALSE(files::exists(folderOf("tessaly_stone_viaduct_1") + "stray"));
}

TEST_F(ModsTab, LeavesWorkshopItemsToTheStoreEvenWhenTheirEntryIsNewer)
{
    const QString description = installation.gameFolder() + "../../workshop/content/0/70412/mod.lua";
    // Lowers the installed version before the start, so the known entry is newer than the copy on
    // disk and would call for an update.
    writeFile(description, readFile(description).replace("minorVersion = 1", "minorVersion = 0"));
    start();
    modList().select({"Hilltop Airfield"});
    EXPECT_FALSE(window.get("modUpdate").isEnabled());

    window.click("modUpdateAll");
    // The single install is that of Coastal Express. Finishing the jobs gives a second update time
    // to appear in the log.
    ASSERT_TRUE(waitForInstalls(1));
    finishJobs();
    EXPECT_EQ(timesLogged("mods::doUpdate("), 1);
    EXPECT_FALSE(files::exists(folderOf("venn_hilltop_airfield_1")));
    // The item keeps its lowered version, and no copy of it has appeared in the mods folder.
    EXPECT_EQ(modList().cells("Hilltop Airfield").at(3), "1.0");
}

TEST_F(ModsTab, OpensFoldersAndWebPagesButNoOtherAddress)
{
    // Gets an entry whose address names a local file instead of a web page.
    addToSample("stranger_trap_1", modFiles("Trap"));
    writeFile(installation.gameFolder() + "QORDA/mods.json",
              R"({"stranger_trap_1": {"vlm_id": "stranger_trap_1", "url": "file:///etc/passwd"}})");
    start();

    // Asks for the website of three mods, but the list of opened addresses below holds two pages:
    // the one of Trap is refused.
    for (const char* name : {"Trap", "Timetable Tuner", "Hilltop Airfield"}) {
        modList().rightClick(name);
        usePopup("Open website");
    }
    modList().rightClick("Trap");
    // Its folder still opens, so the refusal concerns the address and not the mod.
    usePopup("Open mod folder");

    EXPECT_THAT(opened.all(), ElementsAre("https://community.velmora.example/filebase/index.php/Entry/1102",
                                          "http://steamcommunity.com/sharedfiles/filedetails/?id=70412",
                                          folderOf("stranger_trap_1")));
}

TEST_F(ModsTab, ShowsLineFeedsAndMarkupOfANameAsText)
{
    // The line feed would break the row, the markup could be rendered, and the braces look like a
    // place to be filled in a message.
    addToSample("stranger_odd_1", modFiles("<b>Odd</b>\n{name} & Co", 4));
    start();

    // The line feed turns into a space, the rest stays as written.
    EXPECT_THAT(modList().cells("Odd"), ElementsAre("<b>Odd</b> {name} & Co", "stranger", "", "1.4", ""));
    modList().select({"Odd"});
    window.click("modUninstall");
    // The name is put into the question last, and its own {name} must come through as plain
    // characters.
    EXPECT_THAT(message(), Contains("Do you want to uninstall '<b>Odd</b> {name} & Co'?"));
}

} // namespace
} // namespace qorda::test
