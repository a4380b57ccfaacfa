/*
 * Takes mod backups through creation, restore, listing, deletion and a move of their folder, on
 * real files. A test adds mods or writes zips with their descriptions into `backups`, calls the
 * library, and compares the folder's content, the listing or the log. Listing changes the folder
 * too: it removes older copies and stray descriptions and completes missing ones, so the order of
 * listing and looking at the folder matters.
 */
#include "foundation/files.h"
#include "foundation/module_main.h"
#include "foundation/module_settings.h"
#include "foundation/text.h"
#include "foundation/threads.h"
#include "library/fixture.h"
#include "library/module_archive.h"
#include "library/module_mods_backups.h"
#include "library/module_mods_queue.h"
#include "support/permissions.h"

#include <QDateTime>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>

#include <future>
#include <memory>

namespace qorda::test {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

class Backups : public LibraryTest {
protected:
    // Writes a zip and its JSON description, which lies beside it under the zip's full name plus
    // ".backup". The bytes need not form a real archive as long as the test does not restore it.
    void addBackup(const QString& name, const QByteArray& bytes, const QByteArray& description) const
    {
        writeTree(backups, {{name, bytes}, {name + ".backup", description}});
    }

    const QString id = "ann_bridge_1";
    const Tree bridge = modFiles("Bridge", 4, R"(authors = { { name = "Ann" }, { name = "Bob" } })");
    // Not created here, so a move to it has to make both levels, with a space in each name.
    const QString elsewhere = root + "other disk/my backups/";
};

TEST_F(Backups, GiveBackTheSameBytesAfterAnUninstall)
{
    // Names that a 7-Zip command line could take for a switch ("-x"), a list file ("@x") or a
    // wildcard ("*"), beside quotes, non-ASCII letters and a backslash. The byte array gives its
    // length because it starts with a zero byte.
    const Tree files =
        storable(with(bridge, {{"res/große \"Brücke\"/it's 橋.txt", QByteArray("\0\xFF\r\n", 4)},
                               {"settings.lua", "mine"},
                               {".hidden", {}},
                               {"-x", "x"},
                               {"@x", "x"},
                               {"*", "x"},
                               {R"(back\slash)", "x"}}));
    const QStringList ids = {id, "-x_1"};
    for (const QString& each : ids)
        addMod(each, files);
    loadLibrary();
    // Makes the uninstall create the backup, so the loop below restores one that it never asked
    // for itself.
    settings::setInteger("backup", "before_uninstall", 1);

    for (const QString& each : ids) {
        EXPECT_EQ(uninstall(each), uninstalled);
        EXPECT_FALSE(files::exists(game + "mods/" + each));
        EXPECT_EQ(restore(backups + listedBackups(each).value(0)), installed);
        EXPECT_EQ(filesOf(each), files);
    }
}

TEST_F(Backups, HoldTheFilesOfALinkedModAndNothingThatWouldKeepThemFromBeingRestored)
{
    QORDA_REQUIRE_SYMBOLIC_LINKS();
    const QString project = root + "my project/";
    const Tree files = with(bridge, {{"res/door.txt", "x"}, {"res/res/door", "x"}});
    writeTree(project, files);
    // This link leads out of the project and resembles the real files "res/door.txt" and
    // "res/res/door", which a loose exclusion would drop along with it. The next one leads
    // nowhere, and its name, taken as a wildcard, would match everything in "res".
    makeLink(project + "res/door", "../../..");
    makeLink(project + "res/*", "nowhere");
    // Opening a pipe that nobody writes to blocks, so a backup that tried to read it would hang.
    run("mkfifo", {project + "pipe"});
    makeLink(game + "mods/" + id, project);
    loadLibrary();

    EXPECT_EQ(backUp(id), backupCreated);
    EXPECT_EQ(uninstall(id), uninstalled);
    EXPECT_EQ(restore(backups + listedBackups().value(0)), installed);
    EXPECT_EQ(filesOf(id), files);
    // The uninstall may take away the link in the game folder, but not the files that it leads to.
    EXPECT_EQ(readTree(project), files);
}

TEST_F(Backups, AreNamedAndDescribedAfterTheirMod)
{
    addMod(id, bridge);
    writeTree(root + "steamapps/workshop/content/0/123456", bridge);
    writeTree(game + "userdata/staging_area/ann_draft_1", bridge);
    loadLibrary();

    // The signs "*" and "?" cannot stand in a Windows file name and are dropped from the key; the
    // workshop mod also gets a further "_1", so "*123456_1" becomes "123456_1_1".
    for (const auto& [key, name] : {std::pair<QString, QString>{id, id},
                                    {"*123456_1", "123456_1_1"},
                                    {"?ann_draft_1", "ann_draft_1"}}) {
        SCOPED_TRACE(key.toStdString());
        EXPECT_EQ(backUp(key), backupCreated);
        const QString zip = recordOf(key).aux.backup.filename;
        const QJsonObject description = QJsonDocument::fromJson(readFile(backups + zip + ".backup")).object();
        const qint64 time = description["time"].toInteger();

        // The name is rebuilt from the description's `time`, which proves that both hold the same
        // second.
        EXPECT_EQ(zip,
                  name + QDateTime::fromSecsSinceEpoch(time, Qt::UTC).toString(".yyyyMMdd-HHmmss.'zip'"));
        EXPECT_EQ(description, (QJsonObject{{"name", "Bridge"},
                                            {"version", "1.4"},
                                            {"author", "Ann, Bob"},
                                            {"vlm_id", key},
                                            {"filename", zip},
                                            {"time", time},
                                            {"size", readFile(backups + zip).size()},
                                            {"checksum", text::md5(readFile(backups + zip))}}));
    }
    EXPECT_TRUE(progressTexts(windowMain::ProgressRow::mod).contains("Create backup of Bridge..."));
    EXPECT_EQ(backUp("ann_unknown_1"), "");
    EXPECT_EQ(listedBackups().size(), 3);
}

TEST_F(Backups, TakeTheNextFreeStamp)
{
    addMod(id, bridge);
    loadLibrary();
    settings::setInteger("backup", "after_install", 1);
    const QString archive = modArchive(id, modFiles("Bridge", 5));

    // With the coming minutes taken, both backups ask for a stamp that is, however slow the machine.
    constexpr int secondsTaken = 200;
    const QDateTime now = QDateTime::currentDateTime();
    // Treats the local clock's reading as UTC, so that adding seconds never jumps at a change to
    // or from summer time.
    const auto nameAfter = [&](int seconds) {
        return id +
               QDateTime(now.date(), now.time(), Qt::UTC).addSecs(seconds).toString(".yyyyMMdd-HHmmss.'zip'");
    };
    for (int seconds = 0; seconds < secondsTaken; ++seconds)
        writeFile(backups + nameAfter(seconds), "taken");
    install(archive);

    settings::setInteger("backup", "after_install", 0);
    // The stamps of seconds 0 to 199 are taken, so the backup of the files from before the install
    // got second 200, and the one of the newly installed files second 201.
    EXPECT_EQ(restore(backups + nameAfter(secondsTaken)), installed);
    EXPECT_EQ(filesOf(id), bridge);
    EXPECT_EQ(restore(backups + nameAfter(secondsTaken + 1)), installed);
    EXPECT_EQ(filesOf(id), modFiles("Bridge", 5));
}

TEST_F(Backups, OfAnUnchangedModAreKeptOnce)
{
    addMod(id, bridge);
    loadLibrary();
    backUp(id);
    backUp(id);

    const QString newer = recordOf(id).aux.backup.filename;
    // Making a backup does not look for copies: two zips and two descriptions lie here until the
    // listing below removes the older pair.
    EXPECT_EQ(entriesOf(backups).size(), 4);
    EXPECT_THAT(listedBackups(), ElementsAre(newer));
    EXPECT_THAT(entriesOf(backups), ElementsAre(newer, newer + ".backup"));
}

TEST_F(Backups, TheCleanUpBelievesNoDescription)
{
    writeFile(game + "QORDA/mods.json", "{}");
    // "b copy.zip" has the same bytes as this one and is older (8 against 9), so it goes. "c
    // lookalike.zip" merely claims the same checksum and stays. The file names given in those two
    // descriptions point at other files, which must not be deleted in their place.
    addBackup("a newest.zip", "same", R"({"time": 9, "checksum": "1"})");
    addBackup("b copy.zip", "same", R"({"time": 8, "checksum": "1", "filename": "d bystander.zip"})");
    addBackup("c lookalike.zip", "SAME", R"({"time": 7, "checksum": "1", "filename": "../mods.json"})");
    addBackup("d bystander.zip", "other", R"({"time": 6})");
    addBackup("e target.zip", "linked", R"({"time": 1})");
    // Reads the same as its target but is no copy of it: deleting the target as the older
    // duplicate would leave a link to nothing.
    makeLink(backups + "f link.zip", "e target.zip");

    EXPECT_THAT(listedBackups(), ElementsAre("a newest.zip", "c lookalike.zip", "d bystander.zip",
                                             "e target.zip", "f link.zip"));
    EXPECT_FALSE(files::exists(backups + "b copy.zip"));
    EXPECT_TRUE(files::exists(game + "QORDA/mods.json"));
}

TEST_F(Backups, TheCopyThatIsKeptTakesOverADescriptionThatItLacks)
{
    addBackup(
        "ann_bridge_1.20240101-120000.zip", "same",
        R"({"name": "Bridge", "version": "1.4", "author": "Ann, Bob", "vlm_id": "ann_bridge_1", "time": 5})");
    // Without a description, this copy counts with a time of its own, later than the 5 above, so
    // it is the one kept. The older copy's name, version, author and id must pass to it before
    // that one is deleted.
    writeTree(backups, {{"copied.zip", "same"}});
    addBackup("bob_road_1.1.zip", "road", R"({"name": "Road", "version": "2.0", "time": 5})");
    // Has a version already, so it keeps "2.1" and does not take the "2.0" of the older copy.
    addBackup("bob_road_1.2.zip", "road", R"({"name": "Road", "version": "2.1", "time": 6})");

    // The second round shows that the adopted description was stored and not just returned, as the
    // older copy is gone by then.
    for (int listing = 0; listing < 2; ++listing) {
        const QList<mods::backupListEntry> list = mods::getBackupList({});
        ASSERT_EQ(list.size(), 2);
        EXPECT_THAT((QStringList{list[0].filename, list[0].name, list[0].version}),
                    ElementsAre("bob_road_1.2.zip", "Road", "2.1"));
        EXPECT_THAT(
            (QStringList{list[1].filename, list[1].name, list[1].version, list[1].author, list[1].vlm_id}),
            ElementsAre("copied.zip", "Bridge", "1.4", "Ann, Bob", "ann_bridge_1"));
        EXPECT_GT(list[1].time, 5);
    }
    EXPECT_THAT(entriesOf(backups), ElementsAre("bob_road_1.2.zip", "bob_road_1.2.zip.backup", "copied.zip",
                                                "copied.zip.backup"));
}

TEST_F(Backups, TheCleanUpCompletesDescriptionsAndDeletesOnlyItsOwnLeftovers)
{
    // A zip without bytes is not listed, but the file stays and loses just its description.
    addBackup("empty.zip", {}, "{}");
    writeTree(backups, {{"bob_road_2.old.ZIP", "bytes"},
                        {"gone.zip.backup", "{}"},
                        {"savegame.backup", "x"},
                        {"download.zip.part", "x"}});

    const QList<mods::backupListEntry> list = mods::getBackupList({});
    ASSERT_EQ(list.size(), 1);
    EXPECT_GT(list[0].time, 0);
    // With no description to read, name and id both come from the file name up to its first dot,
    // and size and checksum from the content, here 5 bytes.
    EXPECT_EQ(mods::backupInfo(list[0]),
              (mods::backupInfo{"bob_road_2", "", "", "bob_road_2", "bob_road_2.old.ZIP", list[0].time, 5,
                                text::md5("bytes")}));
    // "gone.zip.backup" is deleted because its zip is missing. "savegame.backup" stays, since what
    // precedes its ending is no zip's name.
    EXPECT_THAT(entriesOf(backups), ElementsAre("bob_road_2.old.ZIP", "bob_road_2.old.ZIP.backup",
                                                "download.zip.part", "empty.zip", "savegame.backup"));
}

TEST_F(Backups, AreFilteredAndDeletedByTheirPlainName)
{
    addMod(id, bridge);
    loadLibrary();
    addBackup("first.zip", "1", R"({"vlm_id": "ann_bridge_1", "name": "Viaduct"})");
    addBackup("second.zip", "2", R"({"vlm_id": "bob_road_1", "author": "Modder", "version": "viaduct"})");

    // Blanks around a filter and upper or lower case do not count: " MOD " finds the author
    // "Modder". A blank filter matches everything, the version is not searched, and "*" is a plain
    // character.
    const std::pair<QString, QString> filters[] = {{"  ", "first.zip second.zip"}, {" MOD ", "second.zip"},
                                                   {"viaduct", "first.zip"},       {"bob_", "second.zip"},
                                                   {"first", "first.zip"},         {"*", ""}};
    for (const auto& [filter, expected] : filters)
        EXPECT_EQ(listedBackups(filter).join(' '), expected) << filter.toStdString();
    EXPECT_TRUE(mods::getBackupList("first").at(0).installed);
    EXPECT_FALSE(mods::getBackupList("second").at(0).installed);

    // "../backups/first.zip" does lead to an existing backup and is still refused, because it is a
    // path and not a plain name.
    for (const char* name : {"", ".", "..", "../backups/first.zip", "../../Velmora", "missing.zip"})
        EXPECT_FALSE(mods::deleteBackup(name)) << name;
    EXPECT_TRUE(mods::deleteBackup("second.zip"));
    EXPECT_THAT(entriesOf(backups), ElementsAre("first.zip", "first.zip.backup"));

    main::gameDirectory.set({});
    EXPECT_FALSE(mods::deleteBackup("first.zip"));
    EXPECT_THAT(listedBackups(), IsEmpty());
}

TEST_F(Backups, WhileOneIsMadeTheWindowIsRefusedAndAMoveWaits)
{
    addMod(id, bridge);
    addBackup("earlier.zip", "1", "{}");
    loadLibrary();
    holdSevenZip();
    mods::backupMod(id);
    // The move must not be asked for before the backup is really under way, or it would have
    // nothing to wait for.
    ASSERT_TRUE(waitUntilSevenZipIsHeld());
    // On a thread of the pool: on Windows, one that ends can fault in the teardown of its thread-local data.
    const auto move = std::make_shared<std::promise<bool>>();
    std::future<bool> moved = move->get_future();
    // The move blocks until the backup ends. Called on this thread, it would never let the test
    // reach `releaseSevenZip`.
    ASSERT_TRUE(threads::start([move, to = elsewhere] { move->set_value(mods::moveBackupFolder(to)); }));

    EXPECT_TRUE(mods::backupRunning);
    EXPECT_THAT(listedBackups(), IsEmpty());
    EXPECT_FALSE(mods::deleteBackup("earlier.zip"));
    // The unfinished backup must not show under a name that ends in ".zip" yet.
    EXPECT_THAT(QDir(backups).entryList({"*.zip"}), ElementsAre("earlier.zip"));

    releaseSevenZip();
    EXPECT_TRUE(moved.get());
    EXPECT_FALSE(mods::backupRunning);
    EXPECT_EQ(listedBackups().size(), 2);
    EXPECT_THAT(entriesOf(backups), IsEmpty());
}

TEST_F(Backups, MoveToAFolderWithoutFiles)
{
    EXPECT_TRUE(mods::moveBackupFolder(root + "before the first backup"));
    const QString first = mods::getBackupFolder();
    EXPECT_EQ(first, QDir::toNativeSeparators(root + "before the first backup/"));

    // Zips move whatever the case of their ending, and descriptions with them; other files stay
    // behind.
    const Tree moving = {{"a.zip", "1"}, {"a.zip.backup", "{}"}, {"B.ZIP", "2"}};
    writeTree(first, with(moving, {{"notes.txt", "stay"}}));
    writeFile(root + "occupied/.hidden", "x");
    // One hidden file is enough to make a folder count as occupied. The next three targets are a
    // path below a file, the present backup folder itself and one within the game's
    // "QORDA/install".
    EXPECT_FALSE(mods::moveBackupFolder(root + "occupied"));
    EXPECT_FALSE(mods::moveBackupFolder(root + "occupied/.hidden/below a file"));
    EXPECT_FALSE(mods::moveBackupFolder(first));
    EXPECT_FALSE(mods::moveBackupFolder(game + "QORDA/install/backups"));

    EXPECT_TRUE(mods::moveBackupFolder(elsewhere));
    EXPECT_EQ(settings::getString("backup", "folder"), QDir::toNativeSeparators(elsewhere));
    EXPECT_EQ(readTree(elsewhere), moving);
    EXPECT_THAT(entriesOf(first), ElementsAre("notes.txt"));
}

TEST_F(Backups, ThatCannotBeWrittenSayWhy)
{
    addMod(id, bridge);
    const QString zips = root + "zips/";
    writeFile(zips + "kept.zip.qorda-part", "left over");
    // A file cannot be renamed over a folder, so this attempt gets as far as putting the finished
    // zip in place.
    writeFile(zips + "taken.zip/inside", "a folder where the zip would go");
    // Comes after the files are written. Root may write to a folder regardless of its permissions,
    // which would let the second attempt succeed.
    dropPrivileges();

    EXPECT_FALSE(archive::pack(zips + "taken.zip", game + "mods/" + id));
    EXPECT_TRUE(logged("archive::pack() - Error: Cannot replace archive {" + zips + "taken.zip}"));

    // The left-over part file has to go before a new one is written, and a folder without write
    // permission does not let it be deleted.
    const Unwritable folder(zips, "kept.zip.qorda-part");
    EXPECT_FALSE(archive::pack(zips + "kept.zip", game + "mods/" + id));
    EXPECT_TRUE(logged("archive::pack() - Error: Cannot delete {" + zips + "kept.zip.qorda-part}"));
}

TEST_F(Backups, AMoveThatFailsPutsTheFilesBack)
{
    const Tree files = {{"a.zip", "1"}, {"a.zip.backup", "{}"}, {"b.zip", "2"}, {"c.zip", "3"}};
    writeTree(backups, files);

    // An empty folder in the way of "b.zip": the target holds no files, so the move starts and
    // fails partway, when "a.zip" may already have been moved.
    QDir().mkpath(elsewhere + "b.zip");
    EXPECT_FALSE(mods::moveBackupFolder(elsewhere));
    EXPECT_TRUE(logged("mods::moveBackupFolder() - ERROR: failed to move file b.zip"));
    EXPECT_EQ(readTree(backups), files);

    // All files get there, but the setting cannot be stored.
    files::remove(elsewhere);
    // The settings file now lies in a folder that does not exist, so storing the new location
    // fails after the files have moved.
    settings::setFilename(root + "missing/QORDA.ini");
    EXPECT_FALSE(mods::moveBackupFolder(elsewhere));
    EXPECT_EQ(readTree(backups), files);
    EXPECT_THAT(entriesOf(elsewhere), IsEmpty());
    // The setting must still name the old folder, or the files put back there would no longer be
    // found.
    EXPECT_EQ(mods::getBackupFolder(), QDir::toNativeSeparators(backups));
}

} // namespace
} // namespace qorda::test
