/*
 * Drives the mod pack editor through the real window as a player would, then checks the result in
 * the widgets, in the saved files, in the settings and in the log. The tests reach the editor by
 * menu, pop-up menu or drop, fetch it by its window name and end most saves in the file requester.
 * Packs that a test needs beforehand are written straight to the home folder, without the editor.
 * What was saved is read back from disk, so a check does not depend on what the editor still
 * shows.
 */
#include "foundation/files.h"
#include "foundation/module_settings.h"
#include "repository/module_pack.h"
#include "ui/fixture.h"

#include <QDir>

namespace qorda::test {
namespace {

class PackWindow : public WindowTest {
protected:
    // Every test finds the program already running, so files it needs at start-up would come too
    // late in a test's body.
    PackWindow() { start(); }

    // The editor is looked up only after the requester has closed. Window::named() throws if no
    // pack window came up.
    Window open(const QString& file) const
    {
        window.useMenu("Open a mod pack");
        chooseFile(file);
        return Window::named("pack");
    }

    // The name serves twice, as the pack's name and as the file's stem: "Twins" gives Twins.vlmmp
    // holding a pack called "Twins". The check on saving is an EXPECT because ASSERT cannot be
    // used in a function that returns a value.
    QString writePack(const QString& name, const QList<pack::packItem>& items) const
    {
        const QString file = home + name + ".vlmmp";
        EXPECT_TRUE(pack::save({name, "Ada", items}, file));
        return file;
    }

    static QList<pack::packItem> itemsIn(const QString& file)
    {
        // The temporary that owns the opened pack lives until the end of this statement, so the
        // raw pointer is valid while the items are read. A file that does not open throws with its
        // path.
        return pack::getItems(required(pack::open(file).get(), file));
    }
};

TEST_F(PackWindow, MakesAPackOfSelectedModsThatAnotherPlayerCanDownload)
{
    modList().select({"City Tram", "Stone Viaduct"});
    modList().rightClick("City Tram");
    usePopup("Add to mod pack");
    Window editor = Window::named("pack");
    // No field is named here, so this also shows that a new editor starts with the focus in its
    // name field.
    editor.type("My Line");
    editor.type("author", "Nia");

    modList().select({"Stone Viaduct", "Timetable Tuner"});
    // The model hands over a new object that the caller must delete, hence the unique_ptr.
    const std::unique_ptr<QMimeData> dragged(
        modList()->model()->mimeData(modList()->selectionModel()->selectedIndexes()));
    ASSERT_TRUE(modList()->dragEnabled());
    // The drop proposes a move, so a copy as the answer is the editor's own choice. Stone Viaduct
    // is dropped although it is already in the pack, and must still be listed once.
    EXPECT_EQ(editor.drop("items", *dragged), Qt::CopyAction);
    // Asking for a new pack while the editor is open must leave its three items alone.
    window.useMenu("Create new mod pack");
    EXPECT_THAT(editor.list("items").column(), ElementsAre("City Tram", "Stone Viaduct", "Timetable Tuner"));

    editor.click("save");
    EXPECT_EQ(proposedFile(), home + "My Line");
    // The path has no extension, yet the pack is read back from line.vlmmp.
    chooseFile(home + "line");
    EXPECT_FALSE(editor.isOpen());
    EXPECT_EQ(settings::getString("pack", "author"), "Nia");
    EXPECT_THAT(itemsIn(home + "line.vlmmp"),
                Contains(pack::packItem{"tessaly_stone_viaduct_1", "Stone Viaduct", "doduze/1103/1"}));

    // Timetable Tuner stays installed, which gives the "No", "No", "Yes" further down.
    modList().select({"City Tram", "Stone Viaduct"});
    window.click("modUninstall");
    answer("Yes");
    finishJobs();

    editor = open(home + "line.vlmmp");
    EXPECT_EQ(editor.text("name"), "My Line");
    EXPECT_THAT(editor.list("items").column(1), ElementsAre("No", "No", "Yes"));
    editor.click("download");
    EXPECT_FALSE(editor.isOpen());
    // Of three items one is installed and City Tram cannot be downloaded, so just one download
    // starts.
    ASSERT_TRUE(waitForInstalls(1));
    EXPECT_THAT(modList().column(), Contains("Stone Viaduct"));
    EXPECT_EQ(timesLogged("windowPack::dowload() - start download"), 1);
    EXPECT_TRUE(logged("windowPack::dowload() - cannot download City Tram"));
}

TEST_F(PackWindow, TellsWhatCanBeDownloadedAndFetchesAMissingModOnADoubleClick)
{
    // One item for each case: no link and none found, no link but still available, a folder name
    // that differs but a link that works, and a link that leads nowhere. The list stays usable
    // after the temporary Window is gone, as that only points to the widget.
    const List items = open(writePack("Mixed", {{"okoro_city_tram_3", "Tram", ""},
                                                {"okoro_valley_bus_1", "<b>Bus</b>\nline", ""},
                                                {"renamed_ember_1", "Ember", "workshop/70520/1"},
                                                {"pellam_cable_car_1", "Cable Car", "doduze/1999/1"}}))
                           .list("items");
    EXPECT_THAT(items.column(2), ElementsAre("No link", "Available", "Available", "Invalid"));
    EXPECT_THAT(items.cells("Bus"), ElementsAre("<b>Bus</b> line", "No", "Available"));

    // Neither an item without a link nor a double click of the right button may start anything.
    // This comes before the Bus, whose download would put the same words in the log.
    items.doubleClick("Tram");
    items.doubleClick("Ember", 0, Qt::RightButton);
    EXPECT_FALSE(logged("start download"));

    items.doubleClick("Bus");
    ASSERT_TRUE(waitForInstalls(1));
    EXPECT_THAT(modList().column(), Contains("Valley Bus"));
}

TEST_F(PackWindow, DeletesTheItemsOfTheSelectedRowsEvenAmongTwins)
{
    // The first two items share the folder name ada_twin_1, so a deletion that went by folder
    // instead of by row would take "First" along with "Second".
    const pack::packItem first{"ada_twin_1", "First", "doduze/1/1"};
    const pack::packItem last{"ada_last_1", "Last", ""};
    const Window editor =
        open(writePack("Twins", {first, {"ada_twin_1", "Second", "doduze/2/1"}, {"ada_x_1", "Third"}, last}));

    editor.list("items").select({"Second", "Third"});
    // The focus moves to the name field while two rows are selected. The first Delete must remove
    // those rows and spare the text. With them gone the second one reaches the field, where Home
    // has put the cursor before the "T", leaving "wins".
    editor.click("name");
    editor.press(Qt::Key_Home);
    editor.press(Qt::Key_Delete);
    EXPECT_THAT(editor.list("items").column(), ElementsAre("First", "Last"));
    EXPECT_EQ(editor.text("name"), "Twins");
    editor.press(Qt::Key_Delete);
    EXPECT_EQ(editor.text("name"), "wins");

    // Escape must not close the editor, or the save that follows would find no requester.
    editor.press(Qt::Key_Escape);
    editor.click("save");
    // An extension in capitals counts as one, so nothing is appended to it.
    chooseFile(home + "Kept.VLMMP");
    EXPECT_THAT(itemsIn(home + "Kept.VLMMP"), ElementsAre(first, last));
}

TEST_F(PackWindow, StaysOpenWithItsEditsWhenItMayNotOrCannotWrite)
{
    const Window editor = open(installation.packFile());
    editor.type("name", "Edited");

    writeFile(home + "taken.vlmmp", "mine");
    editor.click("save");
    // The question must come although "taken" itself does not exist, because the file to be
    // written is taken.vlmmp.
    chooseFile(home + "taken");
    EXPECT_THAT(message(), Contains("Do you want to overwrite the current file?"));
    answer("No");
    EXPECT_EQ(readFile(home + "taken.vlmmp"), "mine");
    // A declined save must not become the last file used.
    EXPECT_EQ(settings::getString("pack", "lastFile"), installation.packFile());

    // A folder of that name makes the write fail whatever rights the user has.
    QDir().mkpath(home + "folder.vlmmp");
    editor.click("save");
    chooseFile(home + "folder");
    EXPECT_THAT(message(),
                Contains("Could not write '" + QDir::toNativeSeparators(home + "folder.vlmmp") + "'"));
    answer("OK");

    editor.click("save");
    chooseFile(home + "taken");
    answer("Yes");
    EXPECT_FALSE(editor.isOpen());
    EXPECT_EQ(pack::getName(*pack::open(home + "taken.vlmmp")), "Edited");
    EXPECT_EQ(itemsIn(home + "taken.vlmmp").size(), 6);
}

TEST_F(PackWindow, ShowsTheLastDroppedPackAndNoRowsOfOneThatItNoLongerHolds)
{
    window.useMenu("Create new mod pack");
    const Window editor = Window::named("pack");
    const List items = editor.list("items");

    // Of the two packs the later one wins, and the archive among them must not be installed.
    // Finishing the jobs first gives a wrong install the time to show up.
    editor.dropFiles("items",
                     {writePack("Other", {}), installation.packFile(), installation.archive("old_ember")});
    finishJobs();
    EXPECT_EQ(editor.text("name"), "Starter Pack");
    EXPECT_FALSE(files::exists(folderOf("oakhollow_old_ember_1")));

    // The click gives the list the focus, so that Ctrl+A selects rows and not the text of a field.
    items.click(items.rows().first());
    editor.press(Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(items.selected().size(), 6);

    // A lone brace is no complete JSON. The six rows of the pack before it must go, and its name
    // too.
    writeFile(home + "broken.vlmmp", "{");
    editor.dropFiles("items", {home + "broken.vlmmp"});
    EXPECT_THAT(items.column(), IsEmpty());
    EXPECT_EQ(editor.text("name"), "");

    editor.type("name", "Unsaved");
    editor.close();
    window.useMenu("Create new mod pack");
    EXPECT_EQ(Window::named("pack").text("name"), "");
}

} // namespace
} // namespace qorda::test
