/*
 * Checks that installs, uninstalls and loads run one after another while their caller goes on,
 * that each keeps to the game folder it was asked for in, and that the cache on disk follows the
 * model. Most tests of the order hold 7-Zip to stop a job midway, ask for more or change the game
 * folder, then release it. finishJobs() has to come before the results are looked at.
 */
#include "foundation/files.h"
#include "foundation/module_main.h"
#include "foundation/module_settings.h"
#include "library/fixture.h"
#include "library/module_mods_cache.h"
#include "library/module_mods_load.h"
#include "library/module_mods_queue.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

namespace qorda::test {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

class Queue : public LibraryTest {
protected:
    // Puts a mod with the same id but another name into each of two game folders, so that a record
    // or a file tells which game it came from. The first game is the one loaded.
    Queue()
    {
        addMod(id, modFiles("First game"));
        makeGameFolder(otherGame);
        writeTree(otherGame + "mods/" + id, modFiles("Other game"));
        loadLibrary();
    }

    void changeGameFolder() const
    {
        main::gameDirectory.set(otherGame);
        mods::freeAll();
    }

    const QString id = "ann_bridge_1";
    const QString otherGame = root + "other/";
};

TEST_F(Queue, RunsJobsInTheOrderOfAskingAndNobodyWaitsForThem)
{
    settings::setInteger("backup", "after_install", 1);
    const QString archive = modArchive("bob_road_1", modFiles("Road"));
    holdSevenZip();
    mods::install(archive);
    ASSERT_TRUE(waitUntilSevenZipIsHeld());

    mods::install(root + "missing.zip");
    mods::uninstall("bob_road_1");
    mods::load();
    // Asking for a load clears the flag at once, though the load itself still waits behind the
    // held install.
    EXPECT_FALSE(mods::libraryLoaded.isSet());
    EXPECT_THAT(installedKeys(), ElementsAre(id));

    releaseSevenZip();
    finishJobs();
    EXPECT_THAT(progressTexts(windowMain::ProgressRow::mod).join('|').toStdString(),
                testing::EndsWith("Mod successfully installed|Mod uninstalled|Load library|Library loaded"));
    // The backup that follows the install has its turn only after the uninstall, and so finds its
    // mod gone.
    EXPECT_TRUE(logged("mods::doBackup() - ERROR: cannot find mod {bob_road_1}"));
    EXPECT_EQ(timesLogged("mods::handleQueue()"), 1);
}

TEST_F(Queue, AnInstallEndsInTheGameFolderThatItBeganIn)
{
    settings::setInteger("backup", "after_install", 1);
    const Tree untouched = readTree(otherGame);
    const QString archive = modArchive(id, modFiles("Update"));
    holdSevenZip();
    mods::install(archive);
    mods::uninstall(id);
    mods::load();
    ASSERT_TRUE(waitUntilSevenZipIsHeld());

    changeGameFolder();
    releaseSevenZip();
    finishJobs();

    // The install had begun and is completed in the old folder. The uninstall and the load had
    // not, and are dropped: the updated files are still there, and the model stays empty.
    EXPECT_EQ(filesOf(id), modFiles("Update"));
    EXPECT_EQ(files::list(backups, platform::EntryKind::file).value().size(), 2);
    EXPECT_EQ(readTree(otherGame), untouched);
    EXPECT_THAT(installedKeys(), IsEmpty());
    EXPECT_FALSE(mods::libraryLoaded.isSet());
    EXPECT_EQ(timesLogged("the game folder has changed"), 3);
}

TEST_F(Queue, AnUninstallDoesNotTouchTheModOfTheSameNameInTheNewGameFolder)
{
    // The backup makes 7-Zip run before anything is deleted, which gives the test a point at which
    // to hold the uninstall.
    settings::setInteger("backup", "before_uninstall", 1);
    holdSevenZip();
    mods::uninstall(id);
    ASSERT_TRUE(waitUntilSevenZipIsHeld());

    changeGameFolder();
    mods::load();
    releaseSevenZip();
    finishJobs();

    EXPECT_THAT(entriesOf(game + "mods"), IsEmpty());
    EXPECT_EQ(recordOf(id).name, "Other game");
}

TEST_F(Queue, ALoadThatIsOvertakenLeavesTheNewModelAndItsFlagAlone)
{
    // Begun for the first game and run by hand after the change, this job is out of date from its
    // first step.
    const mods::Job overtaken = mods::Job::begin(mods::GameFolder::inUse()).value();
    changeGameFolder();
    mods::doLoad(overtaken);
    EXPECT_THAT(installedKeys(), IsEmpty());
    EXPECT_FALSE(mods::libraryLoaded.isSet());

    // With no mods to read, it does not notice the change before its very end.
    files::remove(game + "mods");
    loadLibrary();
    mods::doLoad(overtaken);
    EXPECT_EQ(recordOf(id).name, "Other game");
    EXPECT_TRUE(mods::libraryLoaded.isSet());
}

TEST_F(Queue, SavesTheCacheAfterEachJobThatChangedTheModel)
{
    const QString cache = game + "QORDA/mods.json";
    const auto cached = [&] { return QJsonDocument::fromJson(readFile(cache)).object(); };
    EXPECT_TRUE(cached().contains(id)) << "after the load";

    const QString archive = modArchive("bob_road_1", modFiles("Road"));
    writeFile(archive + ".meta", R"({"source": "doduze", "id": 12, "installSource": "doduze/12/3"})");
    ASSERT_EQ(install(archive), installed);
    const QJsonObject aux = cached().value("bob_road_1").toObject().value("aux").toObject();
    EXPECT_EQ(aux.value("installSource"), "doduze/12/3");
    EXPECT_EQ(aux.value("installDate").toInteger(), recordOf("bob_road_1").aux.installDate);

    // Serves as a marker: any save would replace it with the model's mods.
    writeFile(cache, "{}");
    mods::update("bob_road_1");
    EXPECT_EQ(uninstall("nobody_nothing_1"), "");
    EXPECT_EQ(readFile(cache), "{}") << "unchanged by jobs that changed nothing";

    EXPECT_EQ(uninstall(id), uninstalled);
    // A save writes the whole model, so bob_road_1 is back although the marker had wiped it from
    // the file.
    EXPECT_EQ(cached().keys(), QStringList{"bob_road_1"});
}

TEST_F(Queue, TheSaveOnTheWayOutKeepsWhatAJobCommitsWhileItWrites)
{
#ifndef __linux__
    GTEST_SKIP() << "Only on Linux can the C library's call that renames be replaced";
#endif
    QProcess program;
    program.start(LATE_COMMITTER, {game});
    ASSERT_TRUE(program.waitForFinished(-1));
    // Checked first because the exit code means nothing after a crash.
    ASSERT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);

    const QJsonObject cached = QJsonDocument::fromJson(readFile(game + "QORDA/mods.json")).object();
    // One mod was there from the start, the other is committed while the program is already
    // saving.
    EXPECT_EQ(cached.keys(), QStringList({id, "bob_road_1"}));
    EXPECT_EQ(cached.value("bob_road_1").toObject().value("aux").toObject().value("installSource"),
              "doduze/12/3");
}

TEST_F(Queue, DropsJobsWhileNoGameFolderIsSet)
{
    main::gameDirectory.set({});
    EXPECT_EQ(install(modArchive("bob_road_1", modFiles("Road"))), "");
    EXPECT_EQ(uninstall(id), "");
    EXPECT_EQ(timesLogged("no game folder is set"), 2);
    EXPECT_FALSE(mods::saveList());
}

} // namespace
} // namespace qorda::test
