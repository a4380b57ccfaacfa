/*
 * Drives the backup tab through its widgets, over a folder of small archives that the fixture
 * writes before the window opens. The tests read the tree as row texts and as a string of tick
 * marks, then check what restoring and deleting do to the mod list and to the files on disk.
 * Restores run as jobs, so `finishJobs` has to come before their result is checked.
 */
#include "foundation/files.h"
#include "foundation/module_settings.h"
#include "library/backup_folder.h"
#include "ui/fixture.h"

#include <QDateTime>
#include <QTreeView>

namespace qorda::test {
namespace {

/// A backup folder of the player's choice with two backups of "Bridge" and one of "Tunnel".
class BackupsTab : public WindowTest {
protected:
    BackupsTab()
    {
        settings::setString("backup", "folder", folder);
        addBackup("Zora_tunnel_1", "Tunnel", 0, "2024-01-05T08:00Z");
        addBackup("ada_bridge_1", "Bridge", 1, "2024-03-09T17:05Z");
        addBackup("ada_bridge_1", "Bridge", 2, "2024-11-20T07:30Z");
        start();
        window.showTab("Mod Backups");
    }

    void addBackup(const QString& id, const QString& name, int minorVersion, const QString& time) const
    {
        // The minor version names the file and the version: 2 gives "Bridge2.zip" and "1.2". With
        // 0 the version stays empty, so the Tunnel row shows none.
        const QString zip = name + QString::number(minorVersion) + ".zip";
        writeFile(folder + zip, readFile(makeArchive(zip, inFolder(id, modFiles(name, minorVersion)))));
        mods::backupFolder::describe(
            folder, {.name = name,
                     .version = minorVersion ? "1." + QString::number(minorVersion) : QString(),
                     .vlm_id = id,
                     .filename = zip,
                     .time = QDateTime::fromString(time, Qt::ISODate).toSecsSinceEpoch(),
                     .size = 1536});
    }

    List tree() const { return window.list("backupTree"); }

    /// One character for each row: "x" when it is ticked, "-" when it is in between, else ".".
    QString ticks() const
    {
        QString marks;
        // The check state is the index: 0 is unticked, 1 partly ticked and 2 ticked. A row without
        // a state converts to 0 and reads as ".".
        for (const QModelIndex& row : tree().rows())
            marks += ".-x"[row.data(Qt::CheckStateRole).toInt()];
        return marks;
    }

    bool isExpanded(const QString& row) const
    {
        return window.get<QTreeView>("backupTree").isExpanded(tree().row(row));
    }

    const QString folder = root + "safe/";
    const QStringList actions = {"backupRestore", "backupDelete"};
};

TEST_F(BackupsTab, GroupsByModNewestFirstAndFilters)
{
    // A mod with several backups is headed by their number, one with a single backup by its name.
    // Children of collapsed rows are listed too, and 1536 bytes show as 1.50 kiB.
    EXPECT_THAT(tree().column(), ElementsAre("2 files", "[20.11. 07:30] Bridge v1.2 (1.50 kiB)",
                                             "[09.03. 17:05] Bridge v1.1 (1.50 kiB)", "Tunnel    (1.50 kiB)",
                                             "[05.01. 08:00] Tunnel (1.50 kiB)"));
    EXPECT_TRUE(isExpanded("2 files"));
    EXPECT_FALSE(isExpanded("Tunnel"));
    window.click("backupExpand");
    EXPECT_TRUE(isExpanded("Tunnel"));
    window.click("backupCollapse");
    EXPECT_FALSE(isExpanded("2 files"));

    // Of the details that `addBackup` describes, only the id "Zora_tunnel_1" holds this word, so
    // the filter looks at ids and ignores case. The mod's row stays along with its backup.
    window.type("backupFilter", "zora");
    EXPECT_EQ(tree().rows().size(), 2);
    window.click("backupFilterReset");
    EXPECT_EQ(tree().rows().size(), 5);

    window.click("backupFolder");
    EXPECT_THAT(opened.all(), ElementsAre(folder));
}

TEST_F(BackupsTab, PassesTicksBetweenAModAndItsBackups)
{
    EXPECT_THAT(window.enabledAmong(actions), IsEmpty());
    tree().tick("2 files");
    // The marks follow the rows: the Bridge mod, v1.2, v1.1, the Tunnel mod and its backup.
    // Unticking v1.1 below leaves the mod in between.
    EXPECT_EQ(ticks(), "xxx..");
    EXPECT_EQ(window.enabledAmong(actions), actions);
    tree().tick("v1.1");
    EXPECT_EQ(ticks(), "-x...");
    tree().tick("v1.1");
    EXPECT_EQ(ticks(), "xxx..");

    window.click("backupClear");
    EXPECT_EQ(ticks(), ".....");
    EXPECT_THAT(window.enabledAmong(actions), IsEmpty());
    window.click("backupCheck");
    EXPECT_EQ(ticks(), "xxxxx");
    EXPECT_EQ(window.enabledAmong(actions), actions);

    // Coming back to the tab starts with no ticks.
    window.showTab("Modifications");
    window.showTab("Mod Backups");
    EXPECT_EQ(ticks(), ".....");
    EXPECT_THAT(window.enabledAmong(actions), IsEmpty());
}

TEST_F(BackupsTab, RestoresTheNewestTickedBackupOfEachMod)
{
    window.click("backupCheck");
    window.click("backupRestore");
    finishJobs();
    EXPECT_EQ(modList().cells("Bridge").at(3), "1.2");
    EXPECT_THAT(modList().column(), Contains("Tunnel"));

    // The ticks outlast a restore, so this click takes the tick off v1.2 and leaves v1.1 as the
    // newest ticked one.
    tree().tick("v1.2");
    window.click("backupRestore");
    finishJobs();
    EXPECT_EQ(modList().cells("Bridge").at(3), "1.1");
}

TEST_F(BackupsTab, SaysSoWhenABackupHasVanished)
{
    tree().tick("Tunnel");
    // Removed after the tick, so the tree still offers a backup whose archive is gone.
    files::remove(folder + "Tunnel0.zip");
    window.click("backupRestore");
    finishJobs();

    EXPECT_EQ(window.text("progressModText"), "Failed to install mod");
}

TEST_F(BackupsTab, DeletesTheTickedBackupsAndNoOthers)
{
    tree().tick("v1.2");
    tree().tick("Tunnel");
    window.click("backupDelete");

    // The description beside an archive goes with it, so just the pair of v1.1 remains.
    EXPECT_THAT(readTree(folder).keys(), ElementsAre("Bridge1.zip", "Bridge1.zip.backup"));
    EXPECT_EQ(ticks(), "..");
    EXPECT_THAT(window.enabledAmong(actions), IsEmpty());
}

TEST_F(BackupsTab, BringsBackAModThatWasBackedUpAndThenLost)
{
    const Tree before = readTree(folderOf("okoro_city_tram_3"));
    window.showTab("Modifications");
    modList().select({"City Tram"});
    window.click("modBackup");
    finishJobs();
    // The folder goes without the program's help, so the backup alone can bring the files back.
    files::remove(folderOf("okoro_city_tram_3"));

    window.showTab("Mod Backups");
    tree().tick("City Tram v3.1");
    window.click("backupRestore");
    finishJobs();

    EXPECT_EQ(readTree(folderOf("okoro_city_tram_3")), before);
}

} // namespace
} // namespace qorda::test
